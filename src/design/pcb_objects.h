/*
 * Keeps in-memory copies of board objects and gives them one common interface. The base class
 * declares a wide set of virtual getters and setters with neutral answers, and the derived classes
 * add the fields of their kind and override the accessors that reach them. A proxy built directly
 * from a handle holds defaults until Transfer reads it with direction 0, whereas CreatePcbObject
 * chooses the class and returns it already read. The inline setters change the proxy alone, so an
 * edit reaches the editor only after a Transfer with direction 1. Fields without an accessor are
 * public and are used directly through the derived type.
 */
#pragma once
// Proxies of the board editor's objects: each caches one editor object, known by its handle, and moves that
// state to (direction 0) or from (direction 1) the editor through the editor's query function for its kind.

#include <memory>
#include <string>
#include <vector>

#include "classlib/object.h"
#include "design/board_units.h"
#include "design/pcb_api.h"

namespace design {

// The default names of the legacy layers 0 .. 82.
extern const char* const cLayerStrings[cV6_LayerCount];

using rtl::eArcObject, rtl::ePadObject, rtl::eViaObject, rtl::eTrackObject, rtl::eTextObject, rtl::eFillObject,
    rtl::eConnectionObject, rtl::eNetObject, rtl::eComponentObject, rtl::ePolyObject, rtl::eRegionObject,
    rtl::eComponentBodyObject, rtl::eDimensionObject, rtl::eCoordinateObject, rtl::eClassObject, rtl::eRuleObject,
    rtl::eDifferentialPairObject, rtl::eViolationObject, rtl::eEmbeddedObject, rtl::eEmbeddedBoardObject,
    rtl::eSplitPlaneObject, rtl::eBoardOutlineObject;
constexpr uint8_t ePadMode_ExternalStack = 2;

// Callers can ask an object of unknown kind for any property without a cast. The price is that a
// property the kind lacks reads as 0, false or empty text and its setter drops the value, so a
// zero answer does not prove that the property exists.
class TPCBObject : public classlib::TObject {
 public:
  // Inside the initialiser the parenthesised Handle is the parameter, which hides the member of
  // the same name. Nothing is read here: position and flags stay 0, and ObjectId stays 0 unless a
  // derived constructor sets it.
  explicit TPCBObject(int32_t Handle) : Handle(Handle) {}

  virtual int32_t Transfer(uint8_t Direction);
  virtual int32_t QueryBoundingRectangle(int32_t& A, int32_t& B, int32_t& C, int32_t& D);
  virtual void MoveBy(int32_t DX, int32_t DY);
  virtual bool ImportFromUser();
  virtual int32_t GraphicallyInvalidate();

  // Flag and bit operations.
  virtual bool GetFlag0010() { return Flags & 0x0010; }
  // BitField2 has getters here but no setters, and bits 2 and 7 have no accessor at all. With
  // BitField2 = 0x18, this getter and GetBitField2Bit3 answer true and the other four answer
  // false.
  virtual bool GetBitField2Bit4() { return BitField2 & 0x10; }
  virtual bool GetBitField2Bit0() { return BitField2 & 0x01; }
  virtual bool GetBitField2Bit1() { return BitField2 & 0x02; }
  virtual bool GetBitField2Bit3() { return BitField2 & 0x08; }
  virtual bool GetBitField2Bit5() { return BitField2 & 0x20; }
  virtual bool GetBitField2Bit6() { return BitField2 & 0x40; }
  virtual void SetFlag0010(bool B) { SetBit(0x0010, B); }
  virtual bool GetFlag0008() { return Flags & 0x0008; }
  virtual void SetFlag0008(bool B);
  // The sense is inverted: the answer is true while bit 0x0100 is clear. A fresh proxy with Flags
  // = 0 therefore answers true, unlike the plain flag getters around it, which answer false.
  virtual bool GetNotFlag0100() { return !(Flags & 0x0100); }
  virtual void SetNotFlag0100(bool B);
  // True when either of bits 1 and 2 is set, whereas SetBitField3Both writes the two together.
  // Reading this value and writing it back is thus not neutral: 0x0002 reads as true and comes
  // back as 0x0006. Use the single-bit accessors to keep the two apart.
  virtual bool GetBitField3Any() { return BitField3 & 0x0006; }
  virtual void SetBitField3Both(bool B) { BitField3 = B ? (BitField3 | 0x0006) : (BitField3 & ~0x0006); }
  virtual bool GetBitField3Bit1() { return BitField3 & 0x0002; }
  virtual void SetBitField3Bit1(bool B) { BitField3 = B ? (BitField3 | 0x0002) : (BitField3 & ~0x0002); }
  virtual bool GetBitField3Bit2() { return BitField3 & 0x0004; }
  virtual void SetBitField3Bit2(bool B) { BitField3 = B ? (BitField3 | 0x0004) : (BitField3 & ~0x0004); }
  virtual bool GetFlag0800() { return Flags & 0x0800; }
  virtual void SetFlag0800(bool B) { SetBit(0x0800, B); }
  virtual bool GetFlag2000() { return Flags & 0x2000; }
  virtual void SetFlag2000(bool B) { SetBit(0x2000, B); }
  // The base has no storage for this flag or the next one. Pads and vias override both pairs, and
  // for other kinds the answer stays false whatever was set.
  virtual bool GetPadViaFlag1() { return false; }
  virtual void SetPadViaFlag1(bool) {}
  virtual bool GetPadViaFlag2() { return false; }
  virtual void SetPadViaFlag2(bool) {}
  virtual bool GetFlag1000() { return Flags & 0x1000; }
  virtual void SetFlag1000(bool B) { SetBit(0x1000, B); }
  virtual bool GetFlag4000() { return Flags & 0x4000; }
  virtual void SetFlag4000(bool B) { SetBit(0x4000, B); }
  virtual bool GetFlag8000() { return Flags & 0x8000; }
  virtual void SetFlag8000(bool B) { SetBit(0x8000, B); }

  // Getters.
  virtual int32_t GetHandle() { return Handle; }
  virtual uint8_t GetObjectId() { return ObjectId; }
  virtual int32_t GetX() { return X; }
  virtual int32_t GetY() { return Y; }
  // A kind without a second point reports its first point again, so the rectangle spanned by the
  // two points shrinks to that point and grows only by E. The virtual GetX is called so that an
  // override of it is followed.
  virtual int32_t GetX2() { return GetX(); }
  virtual int32_t GetY2() { return GetY(); }
  virtual uint16_t GetFlags() { return Flags; }
  virtual uint16_t GetObjectWord() { return ObjectWord; }
  // The layer is stored in its V7 form and converted to the legacy number on each read. SetLayer
  // converts the other way, so callers of this pair deal only in legacy numbers.
  virtual uint8_t GetLayer() { return static_cast<uint8_t>(ToV6Layer(Layer)); }
  virtual uint8_t GetObjectByte() { return ObjectByte; }
  virtual int32_t GetObjectValue1() { return ObjectValue1; }
  virtual int32_t GetObjectValue2() { return ObjectValue2; }
  virtual int32_t GetIntValue1() { return 0; }
  virtual int32_t GetIntValue2() { return 0; }
  virtual int32_t GetIntValue3() { return 0; }
  // The index counts from 1, not 0. Pads back all seven values and vias only number 7; elsewhere
  // the answer is 0.
  virtual int32_t GetPadValue(int) { return 0; }  // 1 .. 7
  virtual uint8_t GetPadByte(int) { return 0; }   // 1 .. 3
  virtual std::string GetName() { return ""; }
  virtual double GetRotation() { return 0; }
  virtual int32_t GetWidth() { return 0; }
  virtual uint8_t GetShape() { return 0; }
  virtual int32_t GetSize() { return 0; }
  // Both axes fall back to the single size. A kind with one size, such as a via or a text,
  // overrides GetSize alone and gets matching X and Y sizes from it.
  virtual int32_t GetXSize() { return GetSize(); }
  virtual int32_t GetYSize() { return GetSize(); }
  virtual bool GetBoolValue1() { return false; }
  virtual bool GetBoolValue2() { return false; }
  virtual int32_t GetIntValue4() { return 0; }
  virtual double GetRealValue1() { return 0; }
  virtual double GetRealValue2() { return 0; }
  virtual int32_t GetIntValue5() { return 0; }
  // 1 .. 4: asked anew on every read.
  virtual int32_t GetBoundingRectangle(int I);
  virtual int32_t GetIntValue6() { return 0; }
  virtual bool GetBoolValue3() { return false; }
  virtual std::string GetText() { return ""; }
  virtual bool GetBoolValue4() { return false; }
  virtual bool GetBoolValue5() { return false; }

  // Corners of the rectangle spanned by the two points, grown by E and turned by the rotation.
  virtual int32_t GetBottomLeftX(int32_t E) { return Corner(0, true, E); }
  virtual int32_t GetBottomLeftY(int32_t E) { return Corner(0, false, E); }
  virtual int32_t GetBottomRightX(int32_t E) { return Corner(1, true, E); }
  virtual int32_t GetBottomRightY(int32_t E) { return Corner(1, false, E); }
  virtual int32_t GetTopLeftX(int32_t E) { return Corner(2, true, E); }
  virtual int32_t GetTopLeftY(int32_t E) { return Corner(2, false, E); }
  virtual int32_t GetTopRightX(int32_t E) { return Corner(3, true, E); }
  virtual int32_t GetTopRightY(int32_t E) { return Corner(3, false, E); }

  // Layer operations: 0 unless the layer is the object's own.
  virtual int32_t GetSizeOnLayer(uint8_t L) { return OnOwnLayer(L) ? GetSize() : 0; }
  // The value comes from the virtual getter without a layer, so a kind that overrides GetXSize or
  // GetSize is served here too. A 0 can mean a foreign layer as well as a real size of 0.
  virtual int32_t GetXSizeOnLayer(uint8_t L) { return OnOwnLayer(L) ? GetXSize() : 0; }
  virtual int32_t GetYSizeOnLayer(uint8_t L) { return OnOwnLayer(L) ? GetYSize() : 0; }
  virtual uint8_t GetShapeOnLayer(uint8_t L) { return OnOwnLayer(L) ? GetShape() : 0; }
  virtual int32_t GetWidthOnLayer(uint8_t L) { return OnOwnLayer(L) ? GetWidth() : 0; }
  // Corner 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right.
  virtual int32_t GetCornerOnLayer(uint8_t L, int Corner, bool XValue, int32_t E);
  virtual int32_t GetXOnLayer(uint8_t L) { return OnOwnLayer(L) ? GetX() : 0; }
  virtual int32_t GetYOnLayer(uint8_t L) { return OnOwnLayer(L) ? GetY() : 0; }
  virtual int32_t GetX2OnLayer(uint8_t L) { return OnOwnLayer(L) ? GetX2() : 0; }
  virtual int32_t GetY2OnLayer(uint8_t L) { return OnOwnLayer(L) ? GetY2() : 0; }

  // Setters.
  virtual void SetHandle(int32_t V) { Handle = V; }
  // Changes the cached kind number only. The C++ class of the proxy, and with it the Transfer that
  // runs, stays the same.
  virtual void SetObjectId(uint8_t V) { ObjectId = V; }
  virtual void SetX(int32_t V) { X = V; }
  virtual void SetY(int32_t V) { Y = V; }
  // The value is dropped for kinds without a second point, and GetX2 goes on returning X. Tracks,
  // fills and from-tos override this pair.
  virtual void SetX2(int32_t) {}
  virtual void SetY2(int32_t) {}
  virtual void SetFlags(uint16_t V) { Flags = V; }
  virtual void SetObjectWord(uint16_t V) { ObjectWord = V; }
  // Takes a legacy layer number and stores its V7 form. There is no range test here, unlike in
  // OnOwnLayer, so the caller must pass a number from 0 to 82.
  virtual void SetLayer(uint8_t V) { Layer = FromV6Layer(V); }
  virtual void SetObjectByte(uint8_t V) { ObjectByte = V; }
  virtual void SetObjectValue1(int32_t V) { ObjectValue1 = V; }
  virtual void SetObjectValue2(int32_t V) { ObjectValue2 = V; }
  virtual void SetIntValue1(int32_t) {}
  virtual void SetIntValue2(int32_t) {}
  virtual void SetIntValue3(int32_t) {}
  virtual void SetPadValue(int, int32_t) {}
  virtual void SetPadByte(int, uint8_t) {}
  virtual void SetName(const std::string&) {}
  virtual void SetRotation(double) {}
  virtual void SetWidth(int32_t) {}
  virtual void SetShape(uint8_t) {}
  virtual void SetSize(int32_t) {}
  virtual void SetXSize(int32_t) {}
  virtual void SetYSize(int32_t) {}
  virtual void SetBoolValue1(bool) {}
  virtual void SetBoolValue2(bool) {}
  virtual void SetIntValue4(int32_t) {}
  virtual void SetRealValue1(double) {}
  virtual void SetRealValue2(double) {}
  virtual void SetIntValue5(int32_t) {}
  virtual void SetIntValue6(int32_t) {}
  virtual void SetBoolValue3(bool) {}
  virtual void SetText(const std::string&) {}
  virtual void SetBoolValue4(bool) {}
  virtual void SetBoolValue5(bool) {}

  // SetHandle replaces this without touching the cached fields. Until the next read they still
  // describe the object of the earlier handle, and a write would send those values under the new
  // one.
  int32_t Handle = 0;
  uint8_t ObjectId = 0;
  int32_t X = 0, Y = 0;
  // The accessors name their bit by its hexadecimal mask. Assigning the whole word through
  // SetFlags also replaces the bits that have no accessor of their own, so prefer the single
  // setters for a small change.
  uint16_t Flags = 0;
  uint8_t BitField2 = 0;
  uint16_t BitField3 = 0;
  uint16_t ObjectWord = 0;
  uint8_t ObjectByte = 0;
  int32_t ObjectValue1 = 0, ObjectValue2 = 0;
  // The layer tests compare this V7 value directly, while GetLayer and SetLayer translate it for
  // callers that use legacy numbers.
  TV7_Layer Layer;

 protected:
  // The two bit-field reads that open every primitive's transfer.
  void TransferBitFields(uint8_t Direction);
  // The range test comes first and short-circuits, so a number of 83 or more is never passed to
  // FromV6Layer. The comparison is made in V7 form, which avoids depending on the conversion of
  // the object's layer back to a legacy number.
  bool OnOwnLayer(uint8_t L) { return L < cV6_LayerCount && FromV6Layer(L) == Layer; }
  // The public corner getters are thin wrappers around this. The numbering pairs up: 0 and 1 are
  // the bottom corners, 2 and 3 the top ones, and the odd numbers are on the right.
  int32_t Corner(int Which, bool XValue, int32_t E);

 private:
  // Bits outside the mask are preserved. For example, clearing 0x0010 in Flags = 0x0018 leaves
  // 0x0008. The arithmetic runs in int, and the assignment keeps the low 16 bits, so the upper
  // ones that ~Bit sets do no harm.
  void SetBit(uint16_t Bit, bool B) { Flags = B ? (Flags | Bit) : (Flags & ~Bit); }
};

// Corner Which (0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right) of a W x H rectangle about (CX, CY)
// turned by Theta degrees; results rounded half to even.
int32_t RotatedCorner(int Which, bool XValue, double CX, double CY, int64_t W, int64_t H, double Theta);

// An arc keeps its extra values in the generic IntValue and RealValue slots. It overrides neither
// GetWidth nor GetSize, so both answer 0 for it.
class TPcbArc : public TPCBObject {
 public:
  // The kind number is set at construction, here and in most of the other classes, so GetObjectId
  // is meaningful even before the first read.
  explicit TPcbArc(int32_t H) : TPCBObject(H) { ObjectId = eArcObject; }
  int32_t Transfer(uint8_t Direction) override;
  int32_t GetIntValue4() override { return IntValue4; }
  double GetRealValue1() override { return RealValue1; }
  double GetRealValue2() override { return RealValue2; }
  int32_t GetIntValue5() override { return IntValue5; }
  int32_t GetIntValue1() override { return IntValue1; }
  void SetIntValue4(int32_t V) override { IntValue4 = V; }
  void SetRealValue1(double V) override { RealValue1 = V; }
  void SetRealValue2(double V) override { RealValue2 = V; }
  void SetIntValue5(int32_t V) override { IntValue5 = V; }
  void SetIntValue1(int32_t V) override { IntValue1 = V; }
  int32_t IntValue4 = 0;
  double RealValue1 = 0, RealValue2 = 0;
  int32_t IntValue5 = 0, IntValue1 = 0;
};

// A pad answers the per-layer questions from tables with one entry for each legacy layer, where
// the base answers for the object's own layer only. GetSize and GetWidth without a layer are not
// overridden and give 0, so sizes have to be asked for by layer.
class TPcbPad : public TPCBObject {
 public:
  explicit TPcbPad(int32_t H) : TPCBObject(H) { ObjectId = ePadObject; }
  int32_t Transfer(uint8_t Direction) override;
  // Maps the index 1 .. 7 to array slots 0 .. 6: index 7 reads PadValue[6], while 0 and 8 read
  // nothing and give 0.
  int32_t GetPadValue(int I) override { return I >= 1 && I <= 7 ? PadValue[I - 1] : 0; }
  void SetPadValue(int I, int32_t V) override {
    // An index outside 1 .. 7 is ignored without notice, which keeps the write inside the array.
    if (I >= 1 && I <= 7) PadValue[I - 1] = V;
  }
  uint8_t GetPadByte(int I) override { return I >= 1 && I <= 3 ? PadByte[I - 1] : 0; }
  void SetPadByte(int I, uint8_t V) override {
    if (I >= 1 && I <= 3) PadByte[I - 1] = V;
  }
  std::string GetName() override { return Name.Get(); }
  void SetName(const std::string& V) override { Name.Set(V); }
  double GetRotation() override { return Rotation; }
  void SetRotation(double V) override { Rotation = V; }
  bool GetPadViaFlag1() override { return PadViaFlag1; }
  void SetPadViaFlag1(bool B) override { PadViaFlag1 = B; }
  bool GetPadViaFlag2() override { return PadViaFlag2; }
  void SetPadViaFlag2(bool B) override { PadViaFlag2 = B; }
  // Per-layer values for any layer 0 .. 82; 0 outside.
  int32_t GetXSizeOnLayer(uint8_t L) override { return L < cV6_LayerCount ? XSizeOnLayer[L] : 0; }
  // L can be as high as 255 but the table ends at 82, so the test must stay ahead of the access.
  int32_t GetYSizeOnLayer(uint8_t L) override { return L < cV6_LayerCount ? YSizeOnLayer[L] : 0; }
  uint8_t GetShapeOnLayer(uint8_t L) override { return L < cV6_LayerCount ? ShapeOnLayer[L] : 0; }
  // The width of a pad on a layer is its shorter side: 60 by 40 gives 40. Both getters already
  // answer 0 outside the layer range, so no further test is needed here.
  int32_t GetWidthOnLayer(uint8_t L) override { return std::min(GetXSizeOnLayer(L), GetYSizeOnLayer(L)); }
  int32_t GetCornerOnLayer(uint8_t L, int Corner, bool XValue, int32_t E) override;
  // These four getters do not return the pad's own X and Y as the base does. They ask AxisEnd for
  // one of two end points on the layer: the first bool selects the second end, the other selects X
  // over Y.
  int32_t GetXOnLayer(uint8_t L) override { return AxisEnd(L, false, true); }
  int32_t GetYOnLayer(uint8_t L) override { return AxisEnd(L, false, false); }
  int32_t GetX2OnLayer(uint8_t L) override { return AxisEnd(L, true, true); }
  int32_t GetY2OnLayer(uint8_t L) override { return AxisEnd(L, true, false); }
  // This getter is introduced here and not in TPCBObject, so it can be called only through a
  // TPcbPad, not through a base pointer.
  virtual int32_t GetCornerRadiusOnLayer(uint8_t L) { return L < cV6_LayerCount ? CornerRadiusOnLayer[L] : 0; }

  // Only these seven values are reachable by index through GetPadValue. PadValue8 to PadValue12
  // are separate fields and must be accessed by name.
  int32_t PadValue[7] = {};
  uint8_t PadByte[3] = {};
  uint8_t CornerPercentTop = 0, CornerPercentMid = 0, CornerPercentBottom = 0;
  TPcbString<20> Name;
  uint8_t PadByte4 = 0;
  double Rotation = 0;
  uint8_t PadByte5 = 0;
  TPcbString<20> PadText1, PadText2;
  int32_t PadValue8 = 0;
  TPcbString<20> PadText3;
  // The per-layer tables run in parallel: the same index, a legacy layer number from 0 to 82,
  // selects the entries of one layer in all of them. Code that changes one layer must use that
  // same index throughout.
  int32_t XSizeOnLayer[cV6_LayerCount] = {}, YSizeOnLayer[cV6_LayerCount] = {};
  uint8_t ShapeOnLayer[cV6_LayerCount] = {};
  int32_t CornerRadiusOnLayer[cV6_LayerCount] = {};
  uint8_t CornerPercentOnLayer[cV6_LayerCount] = {};
  uint8_t StackMode = 0;
  uint8_t PadByte6 = 0, PadByte7 = 0;
  int32_t PadValue9 = 0, PadValue10 = 0, PadValue11 = 0;
  double PadReal = 0;
  int32_t PadValue12 = 0;
  // Held as bytes but offered as bool. Any non-zero byte reads as true, and the setters store
  // exactly 0 or 1.
  uint8_t PadViaFlag1 = 0, PadViaFlag2 = 0;

 private:
  int32_t AxisEnd(uint8_t L, bool Second, bool XValue);
};

// A via has one size, so the X and Y sizes follow from GetSize through the base. Only its size and
// shape have per-layer overrides.
class TPcbVia : public TPCBObject {
 public:
  explicit TPcbVia(int32_t H) : TPCBObject(H) { ObjectId = eViaObject; }
  int32_t Transfer(uint8_t Direction) override;
  int32_t GetSize() override { return Size; }
  void SetSize(int32_t V) override { Size = V; }
  // Index 7 is the one value a via shares with the pad's numbering, so code that handles both
  // kinds can ask for GetPadValue(7) without a cast. Indexes 1 .. 6 give 0.
  int32_t GetPadValue(int I) override { return I == 7 ? PadValue7 : 0; }
  void SetPadValue(int I, int32_t V) override {
    if (I == 7) PadValue7 = V;
  }
  bool GetBoolValue1() override { return BoolValue1; }
  bool GetBoolValue2() override { return BoolValue2; }
  void SetBoolValue1(bool B) override { BoolValue1 = B; }
  void SetBoolValue2(bool B) override { BoolValue2 = B; }
  bool GetPadViaFlag1() override { return PadViaFlag1; }
  void SetPadViaFlag1(bool B) override { PadViaFlag1 = B; }
  bool GetPadViaFlag2() override { return PadViaFlag2; }
  void SetPadViaFlag2(bool B) override { PadViaFlag2 = B; }
  // Replaces the base's own-layer test, since a via passes through the board and is not bound to a
  // single layer.
  int32_t GetSizeOnLayer(uint8_t L) override;
  uint8_t GetShapeOnLayer(uint8_t L) override;
  int32_t Size = 0, PadValue7 = 0;
  uint8_t BoolValue1 = 0, BoolValue2 = 0, PadViaFlag1 = 0, PadViaFlag2 = 0;
};

// The inherited X and Y hold one end of the track, and X2 and Y2 hold the other. Code that changes
// the position through the setters has to update both ends to keep length and direction.
class TPcbTrack : public TPCBObject {
 public:
  explicit TPcbTrack(int32_t H) : TPCBObject(H) { ObjectId = eTrackObject; }
  int32_t Transfer(uint8_t Direction) override;
  // Overridden because the track has a second end, for which the base has no field.
  void MoveBy(int32_t DX, int32_t DY) override;
  int32_t GetX2() override { return X2; }
  int32_t GetY2() override { return Y2; }
  void SetX2(int32_t V) override { X2 = V; }
  void SetY2(int32_t V) override { Y2 = V; }
  int32_t GetWidth() override { return Width; }
  void SetWidth(int32_t V) override { Width = V; }
  int32_t GetIntValue1() override { return IntValue1; }
  int32_t GetIntValue2() override { return IntValue2; }
  int32_t GetIntValue3() override { return IntValue3; }
  void SetIntValue1(int32_t V) override { IntValue1 = V; }
  void SetIntValue2(int32_t V) override { IntValue2 = V; }
  void SetIntValue3(int32_t V) override { IntValue3 = V; }
  int32_t X2 = 0, Y2 = 0, Width = 0, IntValue1 = 0, IntValue2 = 0, IntValue3 = 0;
};

// GetWidth and GetIntValue5 return the same Width field. It is written through SetIntValue5; the
// inherited SetWidth does nothing for a text.
class TPcbText : public TPCBObject {
 public:
  explicit TPcbText(int32_t H);
  int32_t Transfer(uint8_t Direction) override;
  int32_t GetSize() override { return Size; }
  void SetSize(int32_t V) override { Size = V; }
  int32_t GetIntValue6() override { return IntValue6; }
  void SetIntValue6(int32_t V) override { IntValue6 = V; }
  double GetRotation() override { return Rotation; }
  void SetRotation(double V) override { Rotation = V; }
  bool GetBoolValue3() override { return BoolValue3; }
  void SetBoolValue3(bool B) override { BoolValue3 = B; }
  std::string GetText() override { return Text.Get(); }
  void SetText(const std::string& V) override { Text.Set(V); }
  int32_t GetWidth() override { return Width; }
  int32_t GetIntValue5() override { return Width; }
  void SetIntValue5(int32_t V) override { Width = V; }
  int32_t GetIntValue2() override { return IntValue2; }
  int32_t GetIntValue3() override { return IntValue3; }
  void SetIntValue2(int32_t V) override { IntValue2 = V; }
  void SetIntValue3(int32_t V) override { IntValue3 = V; }
  int32_t Size = 0, IntValue6 = 0;
  double Rotation = 0;
  uint8_t BoolValue3 = 0;
  TPcbString<254> Text;
  int32_t Width = 0, IntValue2 = 0, IntValue3 = 0;
  // Kept apart from Text: GetText and SetText work on Text alone, so setting a text does not
  // update this string.
  std::string DisplayString;
  uint8_t FontFlag = 0;
  TPcbString<255> FontName;
  uint8_t FontByte1 = 0, FontByte2 = 0, FontByte3 = 0;
  // Unlike the numeric fields around it, this one starts at a non-zero value, which a proxy that
  // was never read would also write out.
  int32_t FontValue = 200000;
  uint8_t BarCodeFlag = 0, BarCodeByte1 = 0, BarCodeByte2 = 0, BarCodeByte3 = 0;
};

// The two points are opposite corners of the unturned rectangle. Overriding the second point and
// the rotation is enough for the base's corner getters to work on a fill.
class TPcbFill : public TPCBObject {
 public:
  explicit TPcbFill(int32_t H) : TPCBObject(H) { ObjectId = eFillObject; }
  int32_t Transfer(uint8_t Direction) override;
  void MoveBy(int32_t DX, int32_t DY) override;
  int32_t GetX2() override { return X2; }
  int32_t GetY2() override { return Y2; }
  void SetX2(int32_t V) override { X2 = V; }
  void SetY2(int32_t V) override { Y2 = V; }
  int32_t GetIntValue1() override { return IntValue1; }
  void SetIntValue1(int32_t V) override { IntValue1 = V; }
  double GetRotation() override { return Rotation; }
  void SetRotation(double V) override { Rotation = V; }
  int32_t X2 = 0, Y2 = 0, IntValue1 = 0;
  double Rotation = 0;
};

// Its kind number is eConnectionObject, so a search by ObjectId must use that constant.
class TPcbFromTo : public TPCBObject {
 public:
  explicit TPcbFromTo(int32_t H) : TPCBObject(H) { ObjectId = eConnectionObject; }
  int32_t Transfer(uint8_t Direction) override;
  int32_t GetX2() override { return X2; }
  int32_t GetY2() override { return Y2; }
  void SetX2(int32_t V) override { X2 = V; }
  void SetY2(int32_t V) override { Y2 = V; }
  bool GetBoolValue4() override { return BoolValue4; }
  bool GetBoolValue5() override { return BoolValue5; }
  void SetBoolValue4(bool B) override { BoolValue4 = B; }
  void SetBoolValue5(bool B) override { BoolValue5 = B; }
  int32_t X2 = 0, Y2 = 0;
  uint8_t BoolValue4 = 0, BoolValue5 = 0;
};

// Adds no state. It gives nets, components, polygons, dimensions, coordinates and split planes a
// common type, and the inherited constructor leaves ObjectId for the derived class to set.
class TPcbGroupObject : public TPCBObject {
 public:
  using TPCBObject::TPCBObject;
};

// Only the getter for the name is overridden. SetName on a net falls through to the base and does
// nothing, so code that changes the name must use the Name field.
class TPcbNet : public TPcbGroupObject {
 public:
  explicit TPcbNet(int32_t H) : TPcbGroupObject(H) { ObjectId = eNetObject; }
  int32_t Transfer(uint8_t Direction) override;
  std::string GetName() override { return Name.Get(); }
  TPcbString<255> Name;
  uint8_t NetByte1 = 0, NetByte2 = 0;
};

// Rotation and name can be read through the common interface, but their setters are the base's
// empty ones. Code that turns a component in the proxy assigns the Rotation field.
class TPcbComponent : public TPcbGroupObject {
 public:
  explicit TPcbComponent(int32_t H) : TPcbGroupObject(H) { ObjectId = eComponentObject; }
  int32_t Transfer(uint8_t Direction) override;
  // The text of the name's own text object, read through a proxy made for the call.
  std::string GetName() override;
  double GetRotation() override { return Rotation; }
  int32_t ChannelOffset = 0;
  uint32_t ComponentKind = 0;
  int32_t NameTextHandle = 0, ComponentValue1 = 0;
  TPcbString<250> ComponentText;
  uint8_t ComponentByte1 = 0, ComponentByte2 = 0;
  int32_t ComponentValue2 = 0;
  double Rotation = 0;
  uint8_t ComponentByte3 = 0;
  int32_t ComponentValue3 = 0;
  uint8_t ComponentByte4 = 0, ComponentByte5 = 0;
  int32_t ComponentValue4 = 0;
  TPcbString<255> SourceLink[8];
  TPcbString<255> Default3DModel;
};

class TPcbPolygon : public TPcbGroupObject {
 public:
  // The segment records are allocated at construction, before any Transfer, so the vector is at
  // full length from the start. Keep that length when editing entries.
  explicit TPcbPolygon(int32_t H) : TPcbGroupObject(H), Segments(cPolySegmentCount) { ObjectId = ePolyObject; }
  int32_t Transfer(uint8_t Direction) override;
  uint8_t PolygonByte1 = 0, PolygonByte2 = 0, PolygonByte3 = 0, PolygonByte4 = 0;
  int32_t PolygonValue1 = 0, PolygonValue2 = 0, PolygonValue3 = 0, PolygonValue4 = 0;
  // Valid indexes are 0 .. 5000. The vector's size is the fixed capacity and says nothing about
  // how many segments the polygon uses.
  std::vector<TPolySegment> Segments;  // always 5001 records
  uint8_t PolygonByte5 = 0;
  uint16_t PolygonWord = 0;
};

class TPcbBoardOutline : public TPcbPolygon {
 public:
  // The polygon constructor runs first and sets ePolyObject; this assignment then replaces it.
  // Fields and Transfer are those of the polygon.
  explicit TPcbBoardOutline(int32_t H) : TPcbPolygon(H) { ObjectId = eBoardOutlineObject; }
};

// Its values have no accessors, so the generic getters give the base's answers and the fields are
// used through this type.
class TPCBRegion : public TPCBObject {
 public:
  explicit TPCBRegion(int32_t H) : TPCBObject(H) { ObjectId = eRegionObject; }
  int32_t Transfer(uint8_t Direction) override;
  int32_t RegionValue1 = 0, RegionValue2 = 0, RegionValue3 = 0, RegionValue4 = 0;
  uint8_t RegionByte = 0;
  int32_t RegionValue5 = 0, RegionValue6 = 0;
};

// Has no fields and no Transfer of its own, so only the common state of the base is moved for this
// kind.
class TPcbComponentBody : public TPCBObject {
 public:
  explicit TPcbComponentBody(int32_t H) : TPCBObject(H) { ObjectId = eComponentBodyObject; }
};

class TPcbDimension : public TPcbGroupObject {
 public:
  explicit TPcbDimension(int32_t H) : TPcbGroupObject(H) { ObjectId = eDimensionObject; }
  int32_t Transfer(uint8_t Direction) override;
  // The fixed number of rows in References. ReferenceCount must stay between 0 and 200, because
  // the table cannot grow.
  static constexpr int32_t cMaxReferences = 200;
  uint8_t DimensionKind = 8;  // eOriginalDimension
  int32_t ExtValue1 = 0, ExtValue2 = 0;
  int32_t DimValue[7] = {};
  int32_t ExtValue3 = 0;
  uint8_t ExtByte1 = 0;
  int32_t ExtValue4 = 0;
  TPcbString<255> ExtText1;
  uint8_t ExtByte2 = 0;
  int32_t ExtValue5 = 0;
  TPcbString<255> ExtText2, ExtText3;
  double ExtReal = 0;
  int32_t ExtValue6 = 0, ExtValue7 = 0, ExtValue8 = 0;
  uint8_t ExtByte3 = 0;
  int32_t ExtValue9 = 0, ExtValue10 = 0, ExtValue11 = 0;
  uint8_t DimByte = 0;
  int32_t References[cMaxReferences][4] = {};
  int32_t ReferenceCount = 0;
};

class TPcbCoordinate : public TPcbGroupObject {
 public:
  explicit TPcbCoordinate(int32_t H) : TPcbGroupObject(H) { ObjectId = eCoordinateObject; }
  int32_t Transfer(uint8_t Direction) override;
  int32_t CoordinateValue[6] = {};
};

// Members is a growing list of strings owned by the proxy, so unlike the fixed tables elsewhere
// its size is the real number of entries.
class TPCBObjectClass : public TPCBObject {
 public:
  explicit TPCBObjectClass(int32_t H) : TPCBObject(H) { ObjectId = eClassObject; }
  int32_t Transfer(uint8_t Direction) override;
  std::string GetName() override { return Name.Get(); }
  TPcbString<255> Name;
  uint8_t ClassByte1 = 0, ClassByte2 = 0;
  std::vector<std::string> Members;
};

class TPcbRule : public TPCBObject {
 public:
  explicit TPcbRule(int32_t H) : TPCBObject(H) { ObjectId = eRuleObject; }
  int32_t Transfer(uint8_t Direction) override;
  uint8_t RuleByte[9] = {};
  TPcbString<255> RuleText[10];
  int32_t RuleValue[4] = {};
};

class TPcbManualFromTo : public TPCBObject {
 public:
  // Sets no kind number, so ObjectId is still 0 after construction and cannot identify this class.
  explicit TPcbManualFromTo(int32_t H) : TPCBObject(H) {}
  int32_t Transfer(uint8_t Direction) override;
  TPcbString<255> ManualText1, ManualText2, ManualText3;
  int32_t ManualValue = 0;
};

class TPcbDifferentialPair : public TPCBObject {
 public:
  explicit TPcbDifferentialPair(int32_t H) : TPCBObject(H) { ObjectId = eDifferentialPairObject; }
};

class TPcbViolation : public TPCBObject {
 public:
  explicit TPcbViolation(int32_t H) : TPCBObject(H) { ObjectId = eViolationObject; }
  int32_t Transfer(uint8_t Direction) override;
  TPcbString<255> ViolationText1, ViolationText2;
  int32_t ViolationValue1 = 0, ViolationValue2 = 0, ViolationValue3 = 0;
};

class TPcbEmbedded : public TPCBObject {
 public:
  // Creates 4096 zero bytes, not an empty vector with room reserved. Before a read, Data.size() is
  // therefore the buffer length and not the length of any content.
  explicit TPcbEmbedded(int32_t H) : TPCBObject(H), Data(4096) { ObjectId = eEmbeddedObject; }
  int32_t Transfer(uint8_t Direction) override;
  std::string GetName() override { return Name.Get(); }
  TPcbString<255> Name;
  std::vector<uint8_t> Data;
};

class TPcbEmbeddedBoard : public TPCBObject {
 public:
  explicit TPcbEmbeddedBoard(int32_t H) : TPCBObject(H) {
    ObjectId = eEmbeddedBoardObject;
    // Layer belongs to the base, so it cannot be set in the initialiser list and is assigned in
    // the body. It starts at legacy layer 1.
    Layer = FromV6Layer(1);
  }
  int32_t Transfer(uint8_t Direction) override;
  bool GetBoolValue3() override { return BoolValue3; }
  void SetBoolValue3(bool B) override { BoolValue3 = B; }
  TPcbString<255> BoardText;
  int32_t EmbeddedValue[4] = {};
  double EmbeddedReal = 0;
  uint8_t BoolValue3 = 0, EmbeddedByte = 0;
};

// Holds a segment table of the same length as a polygon's but does not derive from TPcbPolygon, so
// a cast to that type fails and changes to the polygon's code do not carry over.
class TPcbSplitPlane : public TPcbGroupObject {
 public:
  explicit TPcbSplitPlane(int32_t H) : TPcbGroupObject(H), Segments(cPolySegmentCount) {
    ObjectId = eSplitPlaneObject;
  }
  int32_t Transfer(uint8_t Direction) override;
  int32_t SplitPlaneValue = 0;
  std::vector<TPolySegment> Segments;
  uint16_t SplitPlaneWord = 0;
};

// The proxy of the kind the editor gives for the handle, read once; nil for a kind without proxy.
std::unique_ptr<TPCBObject> CreatePcbObject(int32_t Handle);
// The text of the object; empty for handle 0 and for a kind without proxy.
std::string GetPcbObjectText(int32_t Handle);

}  // namespace design
