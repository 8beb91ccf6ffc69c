/*
 * Moves the properties of board objects between local fields and the board editor through the
 * PcbApi calls, and works out the corners of rotated rectangles from those fields. The Transfer
 * methods read with direction 1 and write with direction 0, passing the bit fields first and then
 * the record of the kind. A write sends the fields as they stand, so an object has to be read
 * before it is changed and written, or defaults go out in place of its real values.
 * CreatePcbObject picks the kind from the object id behind a handle and does that first read.
 */
#include "design/pcb_objects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace design {

namespace {

// Ties go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// rounded value must fit in 32 bits, because the cast has no defined result beyond them.
int32_t RoundHalfEven(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

constexpr double cDegree = std::numbers::pi / 180.0;

}  // namespace

// Indexed by the V6 layer number, so the order is fixed: 1 is TopLayer, 2 .. 31 the mid layers, 32
// BottomLayer, 39 .. 54 the internal planes, 57 .. 72 the mechanical layers and 82 ViaHoleLayer.
// An entry added or dropped in the middle would shift the names of all layers after it.
const char* const cLayerStrings[cV6_LayerCount] = {
#define L(n) "MidLayer" #n
    "NoLayer",        "TopLayer",       L(1),           L(2),           L(3),           L(4),
    L(5),             L(6),             L(7),           L(8),           L(9),           L(10),
    L(11),            L(12),            L(13),          L(14),          L(15),          L(16),
    L(17),            L(18),            L(19),          L(20),          L(21),          L(22),
    L(23),            L(24),            L(25),          L(26),          L(27),          L(28),
    L(29),            L(30),            "BottomLayer",  "TopOverlay",   "BottomOverlay", "TopPaste",
    "BottomPaste",    "TopSolder",      "BottomSolder",
#undef L
#define P(n) "InternalPlane" #n
    P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), P(11), P(12), P(13), P(14), P(15), P(16),
#undef P
    "DrillGuide", "KeepOutLayer",
#define M(n) "Mechanical" #n
    M(1), M(2), M(3), M(4), M(5), M(6), M(7), M(8), M(9), M(10), M(11), M(12), M(13), M(14), M(15), M(16),
#undef M
    "DrillDrawing", "MultiLayer", "ConnectLayer", "BackGroundLayer", "DRCErrorLayer", "HighlightLayer",
    "GridColor1", "GridColor10", "PadHoleLayer", "ViaHoleLayer"};

// ---- corners ----

int32_t RotatedCorner(int Which, bool XValue, double CX, double CY, int64_t W, int64_t H, double Theta) {
  // Works in polar form: r is half the diagonal and t the angle between the diagonal and the
  // vertical axis, so a rotation only shifts the angle. With W = 6, H = 8 and the centre at 0, r
  // is 5; corner 0 lies at (-3, -4) for Theta = 0 and at (4, -3) for Theta = 90.
  double w = static_cast<double>(W), h = static_cast<double>(H);
  double r = std::sqrt((w / 2) * (w / 2) + (h / 2) * (h / 2));
  // H = 0 lies on the long axis: the angle is a right angle with the sign of W (the centre when W is 0 too).
  double t = H == 0 ? (W == 0 ? 0 : std::copysign(std::numbers::pi / 2, w)) : std::atan(w / h);
  double a = t - Theta * cDegree;                 // t - theta
  double b = (90 - Theta) * cDegree - t;          // (90 - theta) - t
  double v = 0;
  // Before the rotation, corner 0 has the low X and low Y, 1 the high X and low Y, 2 the low X and
  // high Y; any other number gives the corner with both high. Corners 0 and 3 use angle a and
  // corners 1 and 2 angle b, since the rotation brings one diagonal nearer to the vertical while
  // it takes the other away.
  switch (Which) {
    case 0: v = XValue ? CX - r * std::sin(a) : CY - r * std::cos(a); break;
    case 1: v = XValue ? CX + r * std::cos(b) : CY - r * std::sin(b); break;
    case 2: v = XValue ? CX - r * std::cos(b) : CY + r * std::sin(b); break;
    default: v = XValue ? CX + r * std::sin(a) : CY + r * std::cos(a); break;
  }
  return RoundHalfEven(v);
}

int32_t TPCBObject::Corner(int Which, bool XValue, int32_t E) {
  // Held in 64 bits so that the difference of two far apart coordinates, and the expansion added
  // to it, cannot overflow.
  int64_t x1 = GetX(), y1 = GetY(), x2 = GetX2(), y2 = GetY2();
  // E widens the rectangle on both sides, hence twice: X from 100 to 300 with E = 10 gives a width
  // of 220. The absolute value makes the order of the two points irrelevant.
  int64_t w = std::llabs(x2 - x1) + 2 * int64_t(E), h = std::llabs(y2 - y1) + 2 * int64_t(E);
  int64_t cx = x1 / 2 + x2 / 2, cy = y1 / 2 + y2 / 2;
  // Without height the shape is a horizontal line: both Y answers are the centre, corners 0 and 2
  // share the left end and 1 and 3 the right end. The rotation is not applied here.
  if (h == 0) {
    if (!XValue) return static_cast<int32_t>(cy);
    double half = static_cast<double>(w) / 2;
    return RoundHalfEven(Which == 0 || Which == 2 ? cx - half : cx + half);
  }
  return RotatedCorner(Which, XValue, double(cx), double(cy), w, h, GetRotation());
}

int32_t TPCBObject::GetCornerOnLayer(uint8_t L, int Which, bool XValue, int32_t E) {
  // The 0 for an object that is not on L is also a possible coordinate, so a caller that must tell
  // them apart has to check the layer first.
  return OnOwnLayer(L) ? Corner(Which, XValue, E) : 0;
}

int32_t TPcbPad::GetCornerOnLayer(uint8_t L, int Which, bool XValue, int32_t E) {
  // A pad is described by its centre and a size that may differ per layer, so the corners come
  // from X, Y and the size on L rather than from two points. There is no check that the pad lies
  // on L.
  int64_t w = int64_t(GetXSizeOnLayer(L)) + 2 * int64_t(E), h = int64_t(GetYSizeOnLayer(L)) + 2 * int64_t(E);
  return RotatedCorner(Which, XValue, X, Y, w, h, Rotation);
}

int32_t TPcbPad::AxisEnd(uint8_t L, bool Second, bool XValue) {
  // Finds an end of the pad's long axis, drawn in by half the short side, which is where the
  // centre of a round end lies. For a size of 100 by 60 without rotation the halves are 50 and 30,
  // so the ends are at X - 20 and X + 20.
  int32_t hx = GetXSizeOnLayer(L) / 2, hy = GetYSizeOnLayer(L) / 2;
  // With equal halves the axis shrinks to a point and both ends are the centre.
  if (hx == hy) return XValue ? X : Y;
  double sign = Second ? 1 : -1, dx, dy;
  if (hy < hx) {
    double d = double(hx) - hy;
    dx = std::cos(Rotation * cDegree) * d;
    dy = std::sin(Rotation * cDegree) * d;
  } else {
    double d = double(hy) - hx;
    // The long side is the vertical one here, so the axis is turned by a right angle. Without
    // rotation dx is 0 and dy is -d: the first end lies above the centre in Y and the second below
    // it.
    dx = std::cos((90 - Rotation) * cDegree) * d;
    dy = -std::sin((90 - Rotation) * cDegree) * d;
  }
  return RoundHalfEven(XValue ? X + sign * dx : Y + sign * dy);
}

// ---- base operations ----

void TPCBObject::TransferBitFields(uint8_t Direction) {
  // The answers of both calls are dropped, so a failure here does not show in the status that a
  // Transfer returns.
  PcbApi_GetObjectBitField2(Direction, Handle, &BitField2);
  PcbApi_GetObjectBitField3(Direction, Handle, &BitField3);
}

int32_t TPCBObject::Transfer(uint8_t Direction) {
  TransferBitFields(Direction);
  return PcbApi_QueryPrimitive(Direction, Handle, &Flags, &ObjectWord, &Layer, &ObjectValue1, &ObjectValue2,
                               &ObjectByte);
}

int32_t TPCBObject::QueryBoundingRectangle(int32_t& A, int32_t& B, int32_t& C, int32_t& D) {
  return PcbApi_QueryObjectBoundingRectangle(Handle, &A, &B, &C, &D);
}

void TPCBObject::MoveBy(int32_t DX, int32_t DY) {
  // Changes the fields only; the editor sees the move after a Transfer(0).
  X += DX;
  Y += DY;
}

// The editor answers a status where 0 means success, which becomes True here.
bool TPCBObject::ImportFromUser() { return PcbApi_QueryObjectImport_FromUser(Handle) == 0; }
int32_t TPCBObject::GraphicallyInvalidate() { return PcbApi_QueryObjectGraphicallyInvalidate(Handle); }

void TPCBObject::SetFlag0008(bool B) {
  // The write that follows sends the whole object and not just this bit, so the other fields must
  // be up to date as well.
  SetBit(0x0008, B);
  Transfer(0);
}

void TPCBObject::SetNotFlag0100(bool B) {
  // The bit holds the opposite of B: True clears 0x0100 and False sets it.
  SetBit(0x0100, !B);
  Transfer(0);
}

int32_t TPCBObject::GetBoundingRectangle(int I) {
  int32_t v[4] = {};
  QueryBoundingRectangle(v[0], v[1], v[2], v[3]);
  return I >= 1 && I <= 4 ? v[I - 1] : 0;
}

// ---- kinds ----

int32_t TPcbArc::Transfer(uint8_t D) {
  TransferBitFields(D);
  // The arguments are matched by position and their order differs between kinds: ObjectByte comes
  // before ObjectValue2 here but after it in PcbApi_QueryPrimitive.
  return PcbApi_QueryArc(D, Handle, &Flags, &ObjectWord, &Layer, &ObjectValue1, &ObjectByte, &ObjectValue2, &X,
                         &Y, &IntValue4, &RealValue1, &RealValue2, &IntValue5, &IntValue1);
}

int32_t TPcbPad::Transfer(uint8_t D) {
  TransferBitFields(D);
  int32_t r = PcbApi_QueryPad(D, Handle, &Flags, &ObjectWord, &Layer, &ObjectValue1, &ObjectByte, &ObjectValue2,
                              &X, &Y, &PadValue[0], &PadValue[1], &PadValue[2], &PadValue[3], &PadValue[4],
                              &PadValue[5], &PadValue[6], &PadByte[0], &PadByte[1], &PadByte[2], &Name, &PadByte4,
                              &PadByte5, &Rotation, &PadText1, &PadText2, &PadValue8, &PadText3, &PadByte6,
                              &PadByte7, &PadValue9, &PadReal, &PadValue10, &PadValue11, &PadValue12, &PadViaFlag1,
                              &PadViaFlag2);
  // When the main record fails, the stack mode and the layer values are neither read nor written.
  if (r != 0) return r;
  // Must come before the loop, whose write branch depends on StackMode.
  PcbApi_QueryPadStackMode(D, Handle, &StackMode);
  for (uint8_t L = 0; L < cV6_LayerCount; ++L) {
    if (D == 1) {
      PcbApi_QueryPadOrViaShapeOnLayer(Handle, L, &ShapeOnLayer[L]);
      PcbApi_QueryPadOrViaSizeOnLayer(Handle, L, &XSizeOnLayer[L], &YSizeOnLayer[L]);
      PcbApi_QueryPadCornerRadiusOnLayer(Handle, L, &CornerRadiusOnLayer[L]);
      PcbApi_QueryPadCRPercentageOnLayer(Handle, L, &CornerPercentOnLayer[L]);
      // Condenses the layers into three percentages for pads without a full stack. Each mid layer
      // overwrites the one before, so CornerPercentMid ends with the value of layer 31.
      if (L == 1) CornerPercentTop = CornerPercentOnLayer[L];
      else if (L >= 2 && L <= 31) CornerPercentMid = CornerPercentOnLayer[L];
      else if (L == 32) CornerPercentBottom = CornerPercentOnLayer[L];
    } else if (StackMode == ePadMode_ExternalStack) {
      // With an external stack each layer has its own shape, size and corner percentage, so they
      // are written layer by layer from the arrays.
      PcbApi_SetPadShapeOnLayer(Handle, L, ShapeOnLayer[L]);
      PcbApi_SetPadSizeOnLayer(Handle, L, XSizeOnLayer[L], YSizeOnLayer[L]);
      PcbApi_SetCRPctOnLayer(Handle, L, CornerPercentOnLayer[L]);
    } else if (ShapeOnLayer[L] == eRoundedRectangular) {
      // Other stack modes take only the top, bottom and mid percentages, with layer 2 standing for
      // the mid layers. One rounded layer is enough to send all three; further ones repeat the
      // same values.
      PcbApi_SetCRPctOnLayer(Handle, 1, CornerPercentTop);
      PcbApi_SetCRPctOnLayer(Handle, 32, CornerPercentBottom);
      PcbApi_SetCRPctOnLayer(Handle, 2, CornerPercentMid);
    }
  }
  return 0;
}

int32_t TPcbVia::Transfer(uint8_t D) {
  TransferBitFields(D);
  // The editor's call takes the layer as a V6 byte, so Layer is converted into a local variable
  // and back after the call, for reads and writes alike.
  uint8_t legacy = static_cast<uint8_t>(ToV6Layer(Layer));
  int32_t r = PcbApi_QueryVia(D, Handle, &Flags, &ObjectWord, &legacy, &ObjectValue1, &ObjectByte, &ObjectValue2,
                              &X, &Y, &Size, &PadValue7, &BoolValue1, &BoolValue2, &PadViaFlag1, &PadViaFlag2);
  Layer = FromV6Layer(legacy);
  return r;
}

int32_t TPcbVia::GetSizeOnLayer(uint8_t L) {
  // Asks the editor on each call instead of using a stored field. Only the X size is returned, and
  // 0 when the query fails.
  int32_t x = 0, y = 0;
  return PcbApi_QueryPadOrViaSizeOnLayer(Handle, L, &x, &y) == 0 ? x : 0;
}

uint8_t TPcbVia::GetShapeOnLayer(uint8_t L) {
  uint8_t shape = 0;
  return PcbApi_QueryPadOrViaShapeOnLayer(Handle, L, &shape) == 0 ? shape : 0;
}

int32_t TPcbTrack::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryTrack(D, Handle, &Flags, &ObjectWord, &Layer, &ObjectValue1, &ObjectByte, &ObjectValue2, &X,
                           &Y, &X2, &Y2, &Width, &IntValue1, &IntValue2, &IntValue3);
}

void TPcbTrack::MoveBy(int32_t DX, int32_t DY) {
  // The second end has to shift by the same amount, or the track would change its length and
  // direction.
  TPCBObject::MoveBy(DX, DY);
  X2 += DX;
  Y2 += DY;
}

TPcbText::TPcbText(int32_t H) : TPCBObject(H) {
  ObjectId = eTextObject;
  FontName.Set("Arial");
}

int32_t TPcbText::Transfer(uint8_t D) {
  TransferBitFields(D);
  PcbApi_QueryText(D, Handle, &Flags, &ObjectWord, &Layer, &ObjectValue1, &ObjectByte, &ObjectValue2, &X, &Y,
                   &Size, &IntValue6, &Rotation, &BoolValue3, &Text, &Width, &IntValue2, &IntValue3);
  int32_t r = PcbApi_QueryTrueTypeTextInfo(D, Handle, &FontFlag, &FontName, &FontByte1, &FontByte2, &FontByte3,
                                           &FontValue);
  // The display string is fetched in both directions, as it is only ever read from the editor. It
  // arrives in a 255 character buffer and is cut to the 254 that the field holds.
  TPcbString<255> display;
  PcbApi_GetDesignatorDisplayString(&display, Handle);
  DisplayString = TPcbString<254>::CutText(display.Get(), 254);
  // An answer of 1 from the bar code call overrides the status of the TrueType call; any other
  // answer leaves that status as it is.
  if (PcbApi_QueryBarCodeTextInfo(D, Handle, &BarCodeFlag, &BarCodeByte1, &BarCodeByte2, &BarCodeByte3) == 1) r = 1;
  return r;
}

int32_t TPcbFill::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryFill(D, Handle, &Flags, &ObjectWord, &Layer, &ObjectValue1, &ObjectByte, &ObjectValue2, &X,
                          &Y, &X2, &Y2, &IntValue1, &Rotation);
}

void TPcbFill::MoveBy(int32_t DX, int32_t DY) {
  TPCBObject::MoveBy(DX, DY);
  X2 += DX;
  Y2 += DY;
}

int32_t TPcbFromTo::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryFromTo(D, Handle, &ObjectWord, &X, &Y, &BoolValue4, &X2, &Y2, &BoolValue5, &ObjectValue1);
}

int32_t TPcbNet::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryNet(D, Handle, &ObjectWord, &Name, &NetByte1, &NetByte2);
}

int32_t TPcbComponent::Transfer(uint8_t D) {
  TransferBitFields(D);
  PcbApi_QueryComponentChannelOffset(D, Handle, &ChannelOffset);
  PcbApi_QueryComponentKind(D, Handle, &ComponentKind);
  // Same conversion to a V6 byte and back as in the via.
  uint8_t legacy = static_cast<uint8_t>(ToV6Layer(Layer));
  int32_t r = PcbApi_QueryComponent(D, Handle, &Flags, &ObjectWord, &legacy, &ObjectByte, &NameTextHandle,
                                    &ComponentValue1, &ComponentText, &ComponentByte1, &ComponentByte2, &X, &Y,
                                    &ComponentValue2, &Rotation, &ComponentByte3);
  Layer = FromV6Layer(legacy);
  PcbApi_QueryComponentEx(D, Handle, &ComponentValue3, &ComponentByte4, &ComponentByte5, &ComponentValue4);
  PcbApi_QueryComponentSourceLinks(D, Handle, &SourceLink[0], &SourceLink[1], &SourceLink[2], &SourceLink[3],
                                   &SourceLink[4], &SourceLink[5], &SourceLink[6], &SourceLink[7]);
  PcbApi_QueryDefaultPCB3DModel(D, Handle, &Default3DModel);
  return r;
}

std::string TPcbComponent::GetName() {
  // The name is a text object of its own, known here by its handle. A temporary proxy reads it
  // anew on each call, so NameTextHandle must have been filled by an earlier read of the
  // component.
  TPcbText text(NameTextHandle);
  text.Transfer(1);
  return text.GetText();
}

int32_t TPcbPolygon::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryPolygon(D, Handle, &Flags, &ObjectWord, &Layer, &ObjectValue1, &ObjectByte, &PolygonByte2,
                             &PolygonByte3, &PolygonByte4, &PolygonValue1, &PolygonValue2, &PolygonByte5,
                             &PolygonWord, &PolygonValue3, &PolygonByte1, &PolygonValue4, Segments.data());
}

int32_t TPCBRegion::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryRegion(D, Handle, &RegionByte, &Flags, &ObjectWord, &Layer, &ObjectValue1, &ObjectByte,
                            &ObjectValue2, &RegionValue6, &RegionValue5, &RegionValue1, &RegionValue2, &RegionValue3,
                            &RegionValue4);
}

int32_t TPcbDimension::Transfer(uint8_t D) {
  TransferBitFields(D);
  int32_t r1 = PcbApi_QueryDimension(D, Handle, &Flags, &ObjectWord, &ObjectByte, &X, &Y, &DimValue[0],
                                     &DimValue[1], &Layer, &DimValue[2], &DimValue[3], &DimValue[4], &DimValue[5],
                                     &DimValue[6], &DimByte);
  PcbApi_References_Count(D, Handle, &ReferenceCount);
  // The record has room for 200 references; an editor answering more (or fewer than none) is held to it.
  ReferenceCount = std::clamp(ReferenceCount, 0, cMaxReferences);
  // Runs in both directions, after the count has been passed: a read fills the four values of each
  // reference and a write sends them.
  for (int32_t i = 0; i < ReferenceCount; ++i)
    PcbApi_References_At(D, Handle, i, &References[i][0], &References[i][1], &References[i][2], &References[i][3]);
  int32_t r2 = PcbApi_QueryExtDimension(D, Handle, &DimensionKind, &ExtValue1, &ExtValue2, &ExtValue3, &ExtByte1,
                                        &ExtValue4, &ExtText1, &ExtByte2, &ExtValue5, &ExtText2, &ExtText3, &ExtReal,
                                        &ExtValue6, &ExtValue7, &ExtValue8, &ExtByte3, &ExtValue9, &ExtValue10,
                                        &ExtValue11);
  return r1 & r2;
}

int32_t TPcbCoordinate::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryCoordinate(D, Handle, &Flags, &ObjectWord, &ObjectByte, &X, &Y, &Layer, &CoordinateValue[0],
                                &CoordinateValue[1], &CoordinateValue[2], &CoordinateValue[3], &CoordinateValue[4],
                                &CoordinateValue[5]);
}

int32_t TPCBObjectClass::Transfer(uint8_t D) {
  TransferBitFields(D);
  int32_t r = PcbApi_QueryClass(D, Handle, &ObjectWord, &ClassByte1, &ClassByte2, &Name);
  if (D == 1) {
    // A read replaces the list (appending made a second read double it), and ends at the first answer other
    // than 0, so an editor that never says 1 cannot run the index past its range.
    Members.clear();
    for (int32_t i = 0;; ++i) {
      TPcbString<255> member;
      r = PcbApi_GetMemberFromClassAt(Handle, i, &member);
      if (r != 0) break;
      Members.push_back(member.Get());
      // Stops before the increment would overflow the index.
      if (i == INT32_MAX) break;
    }
  } else {
    // A write empties the editor's list and adds the members again in their order, so the editor's
    // class ends up with the names in Members and no older ones.
    r = PcbApi_RemoveAllMembersFromClass(Handle);
    for (const std::string& m : Members) {
      TPcbString<255> member;
      member.Set(m);
      r = PcbApi_AddMemberToClass(Handle, &member);
    }
  }
  // After a read this is the answer that ended the member loop, and after a write that of the last
  // member added, or of the removal when Members is empty. The status of PcbApi_QueryClass is
  // replaced in both cases.
  return r;
}

int32_t TPcbRule::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryRule(D, Handle, &RuleByte[0], &RuleByte[1], &RuleByte[2], &RuleByte[3], &RuleByte[4],
                          &RuleByte[5], &RuleByte[6], &RuleText[0], &RuleText[1], &RuleText[2], &RuleText[3],
                          &RuleByte[7], &RuleByte[8], &RuleValue[0], &RuleValue[1], &RuleValue[2], &RuleValue[3],
                          &RuleText[4], &RuleText[5], &RuleText[6], &RuleText[7], &RuleText[8], &RuleText[9]);
}

int32_t TPcbManualFromTo::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryManualFromTo(D, Handle, &ObjectWord, &ManualText1, &ManualText2, &ManualText3, &ManualValue);
}

int32_t TPcbViolation::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryViolation(D, Handle, &ViolationText1, &ViolationText2, &ViolationValue1, &ViolationValue2,
                               &ViolationValue3);
}

int32_t TPcbEmbedded::Transfer(uint8_t D) {
  TransferBitFields(D);
  // The call receives a bare pointer without a length, so Data must already have room for what the
  // editor delivers.
  return PcbApi_QueryEmbedded(D, Handle, &Name, Data.data());
}

int32_t TPcbEmbeddedBoard::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QueryEmbeddedBoard(D, Handle, &Flags, &ObjectWord, &ObjectByte, &X, &Y, &BoardText,
                                   &EmbeddedValue[0], &EmbeddedValue[1], &EmbeddedValue[2], &EmbeddedValue[3],
                                   &EmbeddedReal, &BoolValue3, &EmbeddedByte);
}

int32_t TPcbSplitPlane::Transfer(uint8_t D) {
  TransferBitFields(D);
  return PcbApi_QuerySplitPlane(D, Handle, &Flags, &ObjectWord, &Layer, &ObjectValue1, &ObjectByte,
                                &SplitPlaneWord, &SplitPlaneValue, Segments.data());
}

// ---- routines ----

std::unique_ptr<TPCBObject> CreatePcbObject(int32_t Handle) {
  // The numbers are the editor's object ids. Ids without a case, such as 23 .. 25, give nil, so
  // callers have to test the result, which they then own.
  std::unique_ptr<TPCBObject> o;
  switch (PcbApi_GetObjectIdFromObjectHandle(Handle)) {
    case 1: o = std::make_unique<TPcbArc>(Handle); break;
    case 2: o = std::make_unique<TPcbPad>(Handle); break;
    case 3: o = std::make_unique<TPcbVia>(Handle); break;
    case 4: o = std::make_unique<TPcbTrack>(Handle); break;
    case 5: o = std::make_unique<TPcbText>(Handle); break;
    case 6: o = std::make_unique<TPcbFill>(Handle); break;
    case 7: o = std::make_unique<TPcbFromTo>(Handle); break;
    case 8: o = std::make_unique<TPcbNet>(Handle); break;
    case 9: o = std::make_unique<TPcbComponent>(Handle); break;
    case 10: o = std::make_unique<TPcbPolygon>(Handle); break;
    case 11: o = std::make_unique<TPCBRegion>(Handle); break;
    case 12: o = std::make_unique<TPcbComponentBody>(Handle); break;
    case 13: o = std::make_unique<TPcbDimension>(Handle); break;
    case 14: o = std::make_unique<TPcbCoordinate>(Handle); break;
    case 15: o = std::make_unique<TPCBObjectClass>(Handle); break;
    case 16: o = std::make_unique<TPcbRule>(Handle); break;
    case 17: o = std::make_unique<TPcbManualFromTo>(Handle); break;
    case 18: o = std::make_unique<TPcbDifferentialPair>(Handle); break;
    case 19: o = std::make_unique<TPcbViolation>(Handle); break;
    case 20: o = std::make_unique<TPcbEmbedded>(Handle); break;
    case 21: o = std::make_unique<TPcbEmbeddedBoard>(Handle); break;
    case 22: o = std::make_unique<TPcbSplitPlane>(Handle); break;
    case 26: o = std::make_unique<TPcbBoardOutline>(Handle); break;
    default: return nullptr;
  }
  // The status is not passed on: when the read fails the caller still gets an object, with
  // whatever its fields held before.
  o->Transfer(1);
  return o;
}

std::string GetPcbObjectText(int32_t Handle) {
  // Handle 0 means no object and is answered without asking the editor. A handle of an unknown
  // kind gives an empty text too.
  if (Handle == 0) return "";
  std::unique_ptr<TPCBObject> o = CreatePcbObject(Handle);
  return o ? o->GetText() : "";
}

}  // namespace design
