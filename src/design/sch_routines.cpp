/*
 * Turns schematic values into text and back, and does the coordinate, grid and interrupt
 * arithmetic that goes with them. Names come from tables indexed by enum value, so lookups in both
 * directions rely on table order matching the enums. Coordinates are 32-bit integers at 10000 to
 * the mil; scaling functions convert them, while UnitText and StringToCoordUnit write and read the
 * unit word. Auto units are resolved to a concrete unit before a value is scaled. The interrupt
 * builder packs the settings of 32 interrupts into three bit fields and exchanges them as
 * comma-separated hexadecimal.
 */
#include "design/sch_routines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "classlib/exception.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "design/board_units.h"
#include "rtl/system_utils.h"

namespace design::sch {

using classlib::ERangeError;

namespace {

template <size_t N>
std::string FromTable(const char* const (&Table)[N], int32_t I) {
  // A value outside the table, negative ones included, gives an empty text instead of an error. N
  // is deduced from the array, so the bound follows the table when entries are added.
  return I >= 0 && static_cast<size_t>(I) < N ? Table[I] : "";
}

template <size_t N>
int32_t IndexIn(const char* const (&Table)[N], std::string_view S, int32_t Default) {
  // The first match wins and its position is returned as the enum value, so entries must stay in
  // enum order. Text that matches nothing gives Default, which the caller cannot tell from a real
  // match on that value.
  for (size_t i = 0; i < N; ++i)
    if (classlib::SameText(Table[i], S)) return static_cast<int32_t>(i);
  return Default;
}

const char* const cObjectNames[] = {
  "", "", "Note", "Probe", "Rectangle", "Line", "Connection Line", "Bus Entry", "Arc", "Elliptical Arc",
  "Round Rectangle", "Image", "Pie", "Text Frame", "Ellipse", "Junction", "Polygon", "Line", "Wire", "Bus",
  "Bezier", "Text String", "Net Label", "Designator", "Part", "Parameter", "Parameter Set", "Parameter List",
  "Sheet Name", "Sheet File Name", "Sheet", "Library", "IEEE Symbol", "No ERC", "Error Marker", "Pin", "Port",
  "Power Object", "Sheet Entry", "Sheet Symbol", "Template", "Process Container", "MapDefiner",
  "ImplementationMap", "Implementation", "ImplementationsList", "Off Sheet Connector", "Compile Mask",
  "Pellivar Component", "Pellivar Link", "Pellivar Designator", "Harness Connector", "Harness Entry",
  "Harness Connector Type", "Signal Harness", "Pellivar Port", "Code Symbol", "Code Entry",
  "Pellivar Pin Group", "Blanket", ""};
const char* const cObjectPlurals[] = {
  "", "", "Notes", "Probes", "Rectangles", "Lines", "Connection Lines", "Bus Entries", "Arcs",
  "Elliptical Arcs", "Round Rectangles", "Images", "Pies", "Text Frames", "Ellipses", "Junctions", "Polygons",
  "Lines", "Wires", "Buses", "Beziers", "Text Strings", "Net Labels", "Designators", "Parts", "Parameters",
  "Parameter Sets", "Parameter Lists", "Sheet Names", "Sheet File Names", "Sheets", "Libraries",
  "IEEE Symbols", "No ERCs", "Error Markers", "Pins", "Ports", "Power Objects", "Sheet Entries",
  "Sheet Symbols", "Templates", "Process Containers", "MapDefiners", "ImplementationMaps", "Implementations",
  "ImplementationsLists", "Off Sheet Connectors", "Compile Masks", "Pellivar Components", "Pellivar Links",
  "Pellivar Designators", "Harness Connectors", "Harness Entries", "Harness Connector Types",
  "Signal Harnesses", "Pellivar Ports", "Code Symbols", "Code Entries", "Pellivar Pin Groups", "Blankets", ""};
// Both tables are indexed by object id up to eLastObjectId, so an id added without a name in each
// of them stops the build here.
static_assert(std::size(cObjectNames) == eLastObjectId + 1 && std::size(cObjectPlurals) == eLastObjectId + 1);

const char* const cHorizontalAlign[] = {"Center", "Left", "Right"};
const char* const cIeeeSymbol[] = {
  "No Symbol", "Dot", "Right Left Signal Flow", "Clock", "Active Low Input", "Analog Signal In",
  "Not Logic Connection", "Shift Right", "Postponed Output", "Open Collector", "Hiz", "High Current", "Pulse",
  "Schmitt", "Delay", "Group Line", "Group Bin", "Active Low Output", "PiSymbol", "GreaterThan/Equal",
  "Less Than/Equal", "Sigma", "Open Collector Pull Up", "Open Emitter", "Open Emitter Pull Up",
  "Digital Signal In", "And", "Invertor", "Or", "Xor", "Shift Left", "Input/Output", "Open Output",
  "Left Right Signal Flow", "Bidirectional Signal Flow"};
const char* const cLeftRightSide[] = {"Left", "Right", "Top", "Bottom"};
const char* const cLineStyle[] = {"Solid", "Dashed", "Dotted"};
const char* const cLineShape[] = {"None", "Arrow", "SolidArrow", "Tail", "SolidTail", "Circle", "Square"};
const char* const cPinElectrical[] = {"Input", "I/O", "Output", "Open Collector", "Passive", "HiZ",
                                      "Open Emitter", "Power"};
const char* const cPortArrowStyle[] = {"None (Horizontal)", "Left", "Right", "Left & Right", "None (Vertical)",
                                       "Top", "Bottom", "Top & Bottom"};
const char* const cPortIO[] = {"Unspecified", "Output", "Input", "Bidirectional"};
const char* const cPowerObjectStyle[] = {"Circle", "Arrow", "Bar", "Wave", "Power Ground", "Signal Ground",
                                         "Earth"};
const char* const cCrossSheetConnectorStyle[] = {"Left", "Right"};
const char* const cRotationBy90[] = {"0 Degrees", "90 Degrees", "180 Degrees", "270 Degrees"};
// Rows run from bottom to top in threes, so index / 3 is the row and index % 3 the column: 5,
// "CenterRight", is row 1, column 2. The justification functions below depend on this layout.
const char* const cJustification[] = {"BottomLeft", "BottomCenter", "BottomRight", "CenterLeft", "Center",
                                      "CenterRight", "TopLeft", "TopCenter", "TopRight"};
const char* const cColumns[] = {"Left", "Center", "Right"};
const char* const cRows[] = {"Bottom", "Center", "Top"};
const char* const cSheetStyle[] = {"A4", "A3", "A2", "A1", "A0", "A", "B", "C", "D", "E", "Letter", "Legal",
                                   "Tabloid", "Orcad A", "Orcad B", "Orcad C", "Orcad D", "Orcad E"};
const char* const cSheetReferenceZoneStyle[] = {"Default: Alpha Top to Bottom, Numeric Left to Right",
                                                "ASME Y14.1: Alpha Bottom to Top, Numeric Right to Left"};
const char* const cSize[] = {"Smallest", "Small", "Medium", "Large"};
const char* const cPortType[] = {"Unspecified", "Master", "Slave"};
const char* const cComponentKind[] = {"Processor", "Arbiter",   "Interconnect", "Peripheral",
                                      "Memory",    "Connector", "Terminator"};
const char* const cInterfaceType[] = {"Pins", "Signal Harnesses"};
const char* const cArrowKind[] = {"Block & Triangle", "Triangle", "Arrow", "Arrow Tail"};
const char* const cBusTextStyle[] = {"Full", "Prefix"};
const char* const cSheetSymbolType[] = {"Normal", "Device Sheet", "Design Item"};

// Suffixes in unit order; eQel has none.
const char* const cUnitSuffix[] = {"mil", "mm", "in", "cm", "", "m", "AutoImperial", "AutoMetric"};

bool Justification(int32_t N) { return N >= eJustify_BottomLeft && N <= eJustify_TopRight; }

// v rounded to the nearest coordinate, halves to even; ERangeError beyond 32 bits.
int32_t ToCoord(long double v) {
  // The bounds lie one beyond the 32-bit range on either side, so 2147483647.4 passes and is
  // judged after rounding. They also keep the cast to int64_t defined, as does turning away NaN
  // and infinity.
  if (!std::isfinite(v) || v < -2147483649.0L || v > 2147483648.0L) throw ERangeError("Range check error");
  return design::CheckedCoord(static_cast<int64_t>(std::nearbyint(v)));
}

// Auto units resolved by the coordinate's size.
int32_t ResolveUnit(int32_t C, int32_t U) {
  // Widened first, because the absolute value of the lowest 32-bit integer does not fit in 32
  // bits.
  int64_t a = std::llabs(static_cast<int64_t>(C));
  // 5000000 is 500 mil: a smaller size is shown in mils, the rest in inches.
  if (U == eAutoImperial) return a < 5000000 ? eMil : eIN;
  // 39370078 is about 100 mm and 393700786 about 1 m, so sizes below the first are shown in
  // millimetres, those above the second in metres and those between in centimetres.
  if (U == eAutoMetric) return a > 393700786 ? eM : a < 39370078 ? eMM : eCM;
  return U;
}

double CoordToUnit(int32_t C, int32_t U) {
  switch (U) {
    case eMM: return CoordToMMs(C);
    case eIN: return CoordToInches(C);
    case eCM: return CoordToCMs(C);
    case eQel: return CoordToQels(C);
    case eM: return CoordToMs(C);
    // Mils end up here together with values not listed above. An unresolved auto unit would be
    // scaled as mils too, so callers pass the unit through ResolveUnit first.
    default: return CoordToMils(C);
  }
}

int32_t FixedDecimals(int32_t U) { return U == eMM || U == eCM || U == eM ? 2 : 3; }

std::string Suffix(int32_t U) { return U >= eMil && U <= eAutoMetric ? cUnitSuffix[U] : ""; }

// Trailing zeros after the point go while more than K characters follow it (all of them for K <= 0); a
// point left at the end goes too.
std::string StripZeros(std::string s, int32_t K) {
  // A text without a point is returned as it is, so the zeros of "100" stay. "12.500" becomes
  // "12.5" for K = 0 and "12.50" for K = 2, and "3.000" with K = 0 ends as "3". Nothing is padded:
  // "12.5" stays so for K = 3.
  size_t p = s.find('.');
  if (p == std::string::npos) return s;
  while (s.size() > p + 1 && s.back() == '0' && (K <= 0 || s.size() - p - 1 > static_cast<size_t>(K)))
    s.pop_back();
  if (s.size() == p + 1) s.pop_back();
  return s;
}

std::string Fixed(double v, int32_t Decimals) { return classlib::FloatToStrF(v, classlib::ffFixed, 18, Decimals); }

std::string UnitText(int32_t C, int32_t U, int32_t K, bool WithSuffix) {
  // The unit is resolved once, so that the number, its decimals and the suffix agree. With
  // eAutoImperial, 10000000 resolves to inches, formats as "1.000" and comes out as "1in".
  U = ResolveUnit(C, U);
  std::string s = StripZeros(Fixed(CoordToUnit(C, U), FixedDecimals(U)), K);
  return WithSuffix ? s + Suffix(U) : s;
}

// The system's unit word at the end of S (already upper-cased): S cut before it and true.
bool CutUnitWord(std::string& S, std::initializer_list<int32_t> Units) {
  // Words are tried in the order given, so a longer word must precede one it ends with: with "M"
  // before "MM", "5MM" would be cut to "5M". A unit with an empty suffix must not be passed, as it
  // would match at once.
  for (int32_t u : Units) {
    std::string w = classlib::UpperCase(cUnitSuffix[u]);
    if (S.size() >= w.size() && S.compare(S.size() - w.size(), w.size(), w) == 0) {
      S.resize(S.size() - w.size());
      return true;
    }
  }
  return false;
}

// Exactly one hexadecimal number of at most MaxDigits digits, with an optional "0x"; else 0.
uint64_t HexItem(std::string_view s, size_t MaxDigits) {
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  // The length is taken after the prefix and counts leading zeros. The callers allow at most 16
  // digits, so v cannot overflow 64 bits.
  if (s.empty() || s.size() > MaxDigits) return 0;
  uint64_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // One bad character discards the whole item: "12G" gives 0, not 18.
    if (d < 0) return 0;
    v = v * 16 + static_cast<uint64_t>(d);
  }
  return v;
}

void CheckInterrupt(int32_t I) {
  // A larger index would shift by the full width of the bit fields or more, which C++ leaves
  // undefined, so the accessors call this before shifting.
  if (I < 0 || I > 31)
    throw ERangeError(classlib::Format("Interrupt index %d is outside 0..31", {I}));
}

void CheckValue(const char* What, int32_t Value, int32_t Max) {
  // Max is the highest value the setting may take; a larger one could spill into the bits of the
  // neighbouring interrupt.
  if (Value < 0 || Value > Max)
    throw ERangeError(classlib::Format("Interrupt %s %d is outside 0..%d", {What, Value, Max}));
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string GetStateString_ObjectId(int32_t N) { return FromTable(cObjectNames, N); }
std::string GetStateString_ObjectIdPlural(int32_t N) { return FromTable(cObjectPlurals, N); }
std::string GetStateString_HorizontalAlign(int32_t N) { return FromTable(cHorizontalAlign, N); }
std::string GetStateString_IeeeSymbol(int32_t N) { return FromTable(cIeeeSymbol, N); }
std::string GetStateString_LeftRightSide(int32_t N) { return FromTable(cLeftRightSide, N); }
std::string GetStateString_LineStyle(int32_t N) { return FromTable(cLineStyle, N); }
std::string GetStateString_LineShape(int32_t N) { return FromTable(cLineShape, N); }
std::string GetStateString_PinElectrical(int32_t N) { return FromTable(cPinElectrical, N); }
std::string GetStateString_PortArrowStyle(int32_t N) { return FromTable(cPortArrowStyle, N); }
std::string GetStateString_PortIO(int32_t N) { return FromTable(cPortIO, N); }
std::string GetStateString_PowerObjectStyle(int32_t N) { return FromTable(cPowerObjectStyle, N); }
std::string GetStateString_CrossSheetConnectorStyle(int32_t N) { return FromTable(cCrossSheetConnectorStyle, N); }
std::string GetStateString_RotationBy90(int32_t N) { return FromTable(cRotationBy90, N); }
std::string GetStateString_Justification(int32_t N) { return FromTable(cJustification, N); }
std::string GetStateString_HorizontalJustification(int32_t N) {
  // The range test comes first because % keeps the sign in C++: -1 % 3 is -1, which lies outside
  // cColumns.
  return Justification(N) ? cColumns[N % 3] : "";
}
std::string GetStateString_VerticalJustification(int32_t N) { return Justification(N) ? cRows[N / 3] : ""; }
std::string GetStateString_SheetStyle(int32_t N) { return FromTable(cSheetStyle, N); }
std::string GetStateString_SheetReferenceZoneStyle(int32_t N) { return FromTable(cSheetReferenceZoneStyle, N); }
std::string GetStateString_Size(int32_t N) { return FromTable(cSize, N); }
std::string GetStateString_DisplayMode(uint8_t N) {
  return N == 0 ? "Normal" : "Alternate " + classlib::IntToStr(N);
}
std::string PellivarPortTypeToString(int32_t AValue) { return FromTable(cPortType, AValue); }
std::string PellivarComponentKindToString(int32_t AValue) { return FromTable(cComponentKind, AValue); }
std::string PellivarComponentInterfaceTypeToString(int32_t AValue) { return FromTable(cInterfaceType, AValue); }

// ---------------------------------------------------------------- parsing

int32_t StringToLineStyle(std::string_view Value) { return IndexIn(cLineStyle, Value, eLineStyleSolid); }
int32_t StringToLineShape(std::string_view Value) { return IndexIn(cLineShape, Value, eLineShapeNone); }
int32_t StringToSize(std::string_view Value) { return IndexIn(cSize, Value, eSmall); }
int32_t GetArrowKindFromString(std::string_view AString, int32_t ADefault) {
  return IndexIn(cArrowKind, AString, ADefault);
}
int32_t GetBusTextStyleFromString(std::string_view AString, int32_t ADefault) {
  return IndexIn(cBusTextStyle, AString, ADefault);
}
int32_t GetSheetSymbolTypeFromString(std::string_view AString, int32_t ADefault) {
  return IndexIn(cSheetSymbolType, AString, ADefault);
}
// For this and the next two functions, unknown text gives 0, the first table entry: "Unspecified",
// "Processor" or "Pins".
int32_t StringToPellivarPortType(std::string_view AValue) { return IndexIn(cPortType, AValue, 0); }
int32_t StringToPellivarComponentKind(std::string_view AValue) { return IndexIn(cComponentKind, AValue, 0); }
int32_t StringToPellivarComponentInterfaceType(std::string_view AValue) {
  return IndexIn(cInterfaceType, AValue, 0);
}

// ---------------------------------------------------------------- other routines

int32_t GetDefaultSchSheetStyle() { return rtl::CurrentLocaleIsUS() ? eSheetA : eSheetA4; }

std::string GetStateString_Location(TLocation N) {
  return "(" + classlib::IntToStr(N.X) + "," + classlib::IntToStr(N.Y) + ")";
}

std::string GetStateString_LocationUnit(TLocation N, int32_t U) {
  // Builds the same text as GetDisplayStringFromLocation but passes it through ShortText. Auto
  // units are resolved for each coordinate on its own, so X = 10000 and Y = 10000000 with
  // eAutoImperial give "(1mil,1in)".
  return design::ShortText("(" + CoordUnitToString(N.X, U) + "," + CoordUnitToString(N.Y, U) + ")");
}

std::string GetDisplayStringFromLocation(TLocation ALocation, int32_t AUnit) {
  return "(" + CoordUnitToString(ALocation.X, AUnit) + "," + CoordUnitToString(ALocation.Y, AUnit) + ")";
}

// Results are grouped by the direction of the drag, so opposite corners share a value. The harness
// connector's primary left and right go with the vertical group, and its top and bottom with the
// horizontal one. A result not listed gives 0.
int32_t HitTestResultToCursor(int32_t T) {
  switch (T) {
    case eHitTest_Move:
    case eHitTest_Resize_Any: return -22;
    case eHitTest_InPlaceEdit: return -4;
    case eHitTest_CopyPaste: return -16;
    case eHitTest_Resize_EndAngle:
    case eHitTest_Resize_CornerTopLeft:
    case eHitTest_Resize_CornerBottomRight:
    case eHitTest_Resize_SE_NW: return -8;
    case eHitTest_Resize_StartAngle:
    case eHitTest_Resize_CornerTopRight:
    case eHitTest_Resize_CornerBottomLeft:
    case eHitTest_Resize_SW_NE: return -6;
    case eHitTest_Resize_SecondaryRadius:
    case eHitTest_Resize_SideTop:
    case eHitTest_Resize_SideBottom:
    case eHitTest_Resize_Vertical:
    case eHitTest_Resize_VerticalFromOrigin:
    case eHitTest_Resize_HarnessConnectorPrimaryLeft:
    case eHitTest_Resize_HarnessConnectorPrimaryRight: return -7;
    case eHitTest_Resize_Radius:
    case eHitTest_Resize_SideLeft:
    case eHitTest_Resize_SideRight:
    case eHitTest_Resize_Horizontal:
    case eHitTest_Resize_HorizontalFromOrigin:
    case eHitTest_Resize_HarnessConnectorPrimaryTop:
    case eHitTest_Resize_HarnessConnectorPrimaryBottom: return -9;
    default: return 0;
  }
}

// An invalid N makes this and the five tests after it false, so "neither left nor centre" does not
// imply right.
bool IsJustified_Left(int32_t N) { return Justification(N) && N % 3 == 0; }
bool IsJustified_HCenter(int32_t N) { return Justification(N) && N % 3 == 1; }
bool IsJustified_Right(int32_t N) { return Justification(N) && N % 3 == 2; }
bool IsJustified_Bottom(int32_t N) { return Justification(N) && N / 3 == 0; }
bool IsJustified_VCenter(int32_t N) { return Justification(N) && N / 3 == 1; }
bool IsJustified_Top(int32_t N) { return Justification(N) && N / 3 == 2; }

void GetOrdinalValueFromHorizontalJustification(int32_t J, int32_t& I) {
  if (Justification(J)) I = J % 3;
}
void GetOrdinalValueFromVerticalJustification(int32_t J, int32_t& I) {
  if (Justification(J)) I = J / 3;
}
void GetHorizontalJustificationFromOrdinalValue(int32_t I, int32_t& J) {
  // J is both input and output: its row is kept and its column replaced. J = 7 (top centre) with I
  // = 2 gives 7 / 3 * 3 + 2 = 8, top right. If either value is out of range, J stays unchanged.
  if (I >= 0 && I <= 2 && Justification(J)) J = J / 3 * 3 + I;
}
void GetVerticalJustificationFromOrdinalValue(int32_t I, int32_t& J) {
  // Here the column is kept and the row replaced: J = 7 with I = 0 gives 0 + 1 = 1, bottom centre.
  if (I >= 0 && I <= 2 && Justification(J)) J = 3 * I + J % 3;
}

// ---------------------------------------------------------------- coordinates and units

void GetWholeAndFractionalPart_QelTarvSP2_To_QelTarvSP1(int32_t ACoord, int32_t& AWholePart,
                                                        int32_t& AFractionalPart) {
  // Division truncates toward zero, so both parts carry the sign: -250000 splits into -2 and
  // -50000, which the function below joins to the same value again.
  AWholePart = ACoord / 100000;
  AFractionalPart = ACoord % 100000;
}

int32_t GetCoord_QelTarvSP1_To_QelTarvSP2(int32_t AWholePart, int32_t AFractionalPart) {
  // Multiplied in 64 bits, since a whole part of 30000 already gives 3000000000, more than 32 bits
  // hold.
  return design::CheckedCoord(static_cast<int64_t>(AWholePart) * 100000 + AFractionalPart);
}

// The imperial conversions round to 3 digits and the metric ones to 5, so converting back need not
// return the same coordinate: 12346 becomes 1.235 mil, and that is 12350.
double CoordToMils(int32_t C) { return RoundToFractionalDigits(C / 10000.0, 3); }
double CoordToQels(int32_t C) { return RoundToFractionalDigits(C / 100000.0, 3); }
double CoordToInches(int32_t C) { return RoundToFractionalDigits(C / 10000000.0, 3); }
double CoordToMMs(int32_t C) { return RoundToFractionalDigits(C * 0.0254 / 10000, 5); }
double CoordToCMs(int32_t C) { return RoundToFractionalDigits(C * 0.0254 / 100000, 5); }
double CoordToMs(int32_t C) { return RoundToFractionalDigits(C * 0.0254 / 10000000, 5); }
// The product is formed in long double and rounded once, in ToCoord, which raises ERangeError when
// the result does not fit a coordinate.
int32_t MilsToCoord(double M) { return ToCoord(static_cast<long double>(M) * 10000); }
int32_t QelsToCoord(double M) { return ToCoord(static_cast<long double>(M) * 10 * 10000); }
int32_t InchesToCoord(double M) { return ToCoord(static_cast<long double>(M) * 1000 * 10000); }
// A mil is 0.0254 mm, so 25.4 mm gives 25.4 * 10000 / 0.0254 = 10000000, the same as one inch.
int32_t MMsToCoord(double M) { return ToCoord(static_cast<long double>(M) * 10000 / 0.0254L); }
int32_t CMsToCoord(double M) { return ToCoord(static_cast<long double>(M) * 10 * 10000 / 0.0254L); }
int32_t MsToCoord(double M) { return ToCoord(static_cast<long double>(M) * 1000 * 10000 / 0.0254L); }

bool MetricString(std::string& S, int32_t DefaultUnits) {
  // S stays upper-cased for the caller, even when no unit word is found.
  S = classlib::UpperCase(S);
  bool answer = DefaultUnits == eMM || DefaultUnits == eCM || DefaultUnits == eM || DefaultUnits == eAutoMetric;
  // The cut stands on the left of || so that it runs even when the default already decides the
  // answer; swapped, the unit word would stay in S.
  return CutUnitWord(S, {eMM, eCM, eM}) || answer;
}

bool ImperialString(std::string& S, int32_t DefaultUnits) {
  S = classlib::UpperCase(S);
  bool answer =
      DefaultUnits == eMil || DefaultUnits == eIN || DefaultUnits == eQel || DefaultUnits == eAutoImperial;
  // As in MetricString, the cut comes first so that the default cannot keep it from running.
  return CutUnitWord(S, {eMil, eIN}) || answer;
}

bool ExtractValueAndUnitFromString(std::string_view AInString, int32_t ADefaultUnit, std::string& AValue,
                                   int32_t& AUnit) {
  AValue = std::string(AInString);
  // The fallback when no unit word is found: an auto unit becomes its smallest concrete one, mils
  // or millimetres.
  AUnit = ADefaultUnit == eAutoImperial ? eMil : ADefaultUnit == eAutoMetric ? eMM : ADefaultUnit;
  std::string upper = classlib::UpperCase(AInString);
  for (int32_t u = eMil; u <= eAutoMetric; ++u) {
    // The Qel suffix is empty and would be found at position 0 of every text.
    if (u == eQel) continue;
    size_t p = upper.find(classlib::UpperCase(cUnitSuffix[u]));
    if (p == std::string::npos) continue;
    // For "2.5mm", "MIL" is not found but "MM" is, at position 3, so the value is "2.5" and the
    // unit eMM. "MM" and "CM" come before "M" in unit order, otherwise metres would claim them.
    // The value is cut from the upper-cased text, while an unmatched text keeps its case.
    AValue = upper.substr(0, p);
    AUnit = u;
    return true;
  }
  return false;
}

bool StringToCoordUnit(std::string_view S, int32_t& C, int32_t ADefaultUnit) {
  // C is set first, so the early returns below leave 0. Spaces are then dropped throughout, which
  // makes "1 000 mil" the same as "1000mil".
  C = 0;
  std::string s;
  for (char c : S)
    if (c != ' ') s += c;
  bool letter = !s.empty() && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
  if (s.empty() || letter) return false;
  std::string text;
  int32_t unit = eMil;
  // A text without a unit word is read in ADefaultUnit, so "1" means one inch when that is eIN and
  // one millimetre when it is eAutoMetric.
  ExtractValueAndUnitFromString(s, ADefaultUnit, text, unit);
  double v = 0;
  // One decimal number and nothing else: "1x0mm" is no length.
  if (text.empty() || text[0] == '$' || classlib::Val(text, v) != 0 || !std::isfinite(v)) return false;
  try {
    switch (unit) {
      case eMM:
      case eAutoMetric: C = MMsToCoord(v); break;
      case eIN: C = InchesToCoord(v); break;
      case eCM: C = CMsToCoord(v); break;
      case eQel: C = QelsToCoord(v); break;
      case eM: C = MsToCoord(v); break;
      default: C = MilsToCoord(v); break;
    }
  } catch (const ERangeError&) {
    // A length too large for a coordinate is reported as unreadable text, not as an exception:
    // "300in" would need 3000000000.
    C = 0;
    return false;
  }
  return true;
}

std::string CoordUnitToString(int32_t C, int32_t U) { return UnitText(C, U, 0, true); }
std::string CoordUnitToStringFixedDecimals(int32_t C, int32_t U, int32_t AFixedDecimals) {
  // AFixedDecimals limits how many trailing zeros are cut. 25000 in mils formats as "2.500", and
  // with 2 it becomes "2.50mil", where CoordUnitToString gives "2.5mil".
  return UnitText(C, U, AFixedDecimals, true);
}
std::string CoordUnitToStringNoUnit(int32_t C, int32_t U) { return UnitText(C, U, 0, false); }

std::string CoordUnitToStringWithAccuracy(int32_t ACoord, int32_t AUnit, int32_t ARounding,
                                          int32_t AFixedDecimals) {
  int32_t u = ResolveUnit(ACoord, AUnit);
  // The caller sets the decimals here, and a negative ARounding means 2. CoordToUnit has already
  // rounded the value, so a large ARounding adds zeros but no precision.
  std::string s = Fixed(CoordToUnit(ACoord, u), ARounding < 0 ? 2 : ARounding);
  return StripZeros(s, AFixedDecimals) + Suffix(u);
}

// ---------------------------------------------------------------- object kinds

void StringToObjectKinds(std::string_view Value, TObjectSet& ObjectKinds) {
  ObjectKinds = 0;
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    size_t comma = Value.find(',', start);
    // After a comma the blanks are skipped, but blanks before one stay in the item, so "Pin ,
    // Port" does not match "Pin". Names that match no kind are ignored.
    items.emplace_back(Value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
    while (start < Value.size() && Value[start] == ' ') ++start;
  }
  for (int32_t id = eFirstObjectID; id <= eLastObjectId; ++id)
    for (const std::string& item : items)
      if (classlib::SameText(cObjectNames[id], item)) {
        // The 1 is given the set's own type because ids run up to 60, too far for a shift of a
        // plain int.
        ObjectKinds |= TObjectSet{1} << id;
        break;
      }
  // A set with lines also includes polylines, which ObjectKindsToString leaves out of its text.
  if (ObjectKinds & MkSet(eLine)) ObjectKinds |= MkSet(ePolyline);
}

std::string ObjectKindsToString(TObjectSet ObjectKinds, bool Plural) {
  std::vector<std::string> names;
  for (int32_t id = eFirstObjectID; id <= eLastObjectId; ++id) {
    // Polylines are not named, so a set holding nothing else gives an empty text. Ids with an
    // empty name are skipped too, as name.back() below needs at least one character.
    if (id == ePolyline || !(ObjectKinds & (TObjectSet{1} << id)) || !*cObjectNames[id]) continue;
    std::string name = cObjectNames[id];
    if (Plural) {
      // Plurals are formed from the singular here, not read from cObjectPlurals: "Bus" becomes
      // "Buses", "Bus Entry" becomes "Bus Entries" and "Pin" becomes "Pins".
      if (name.back() == 's')
        name += "es";
      else if (name.back() == 'y')
        name = name.substr(0, name.size() - 1) + "ies";
      else
        name += "s";
    }
    names.push_back(name);
  }
  // The names are listed alphabetically, not by id.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return classlib::CompareText(a, b) < 0; });
  std::string r;
  for (const std::string& n : names) r += (r.empty() ? "" : ", ") + n;
  return r;
}

// ---------------------------------------------------------------- grid

int32_t AlignToGridIncrease(int32_t AValue, int32_t AGridSize) {
  // A grid of zero or less means no grid; this also keeps the division below from dividing by
  // zero.
  if (AGridSize <= 0) return AValue;
  int64_t a = std::llabs(static_cast<int64_t>(AValue));
  // Works on the size without the sign, so the value moves away from zero: -7 on a grid of 5 gives
  // (7 + 4) / 5 * 5 = 10 and returns -10.
  int64_t r = (a + AGridSize - 1) / AGridSize * AGridSize;
  return design::CheckedCoord(AValue < 0 ? -r : r);
}

int32_t AlignToGridClosest(int32_t AValue, int32_t AGridSize) {
  if (AGridSize <= 0) return AValue;
  int64_t v = AValue;
  int64_t g = AGridSize;
  // Floor division, then the remainder decides; a remainder of exactly half goes to the even multiple.
  int64_t q = v / g;
  int64_t rem = v % g;
  // Division truncates toward zero, so a negative remainder is corrected to get the floor: -7 on a
  // grid of 5 gives q = -1, rem = -2, which become q = -2, rem = 3. As 6 > 5, q then rises to -1
  // and the result is -5.
  if (rem < 0) {
    rem += g;
    --q;
  }
  // On a grid of 10, both 15 and 25 give 20: q = 1 is odd and rises, q = 2 is even and stays.
  if (2 * rem > g || (2 * rem == g && (q & 1))) ++q;
  return design::CheckedCoord(q * g);
}

int32_t AlignToGridDecrease(int32_t AValue, int32_t AGridSize) {
  if (AGridSize <= 0) return AValue;
  int64_t a = std::llabs(static_cast<int64_t>(AValue));
  // The remainder is cut from the size, so the value moves toward zero: -7 on a grid of 5 gives
  // -5.
  int64_t r = a / AGridSize * AGridSize;
  return design::CheckedCoord(AValue < 0 ? -r : r);
}

// ---------------------------------------------------------------- exported interrupts

QL_DEFINE_CLASS(TPellivarExportedInterruptsBuilder, classlib::TObject)

TPellivarExportedInterruptsBuilder::TPellivarExportedInterruptsBuilder(std::string_view AEncodedString) {
  std::vector<std::string> items = classlib::SplitDelimited(AEncodedString, ',');
  // With fewer than three items nothing is read and the fields keep their initial values. Items
  // after the third are ignored, and an unreadable one counts as 0.
  if (items.size() < 3) return;
  FExportTypes = HexItem(items[0], 16);
  FKinds = static_cast<uint32_t>(HexItem(items[1], 8));
  FPolarities = static_cast<uint32_t>(HexItem(items[2], 8));
}

std::string TPellivarExportedInterruptsBuilder::GetEncodedString() const {
  // The widths match the digit limits of the constructor, so the text can be read back. Export
  // type 1 on interrupt 1 alone gives "0000000000000004,00000000,00000000".
  return classlib::IntToHex(static_cast<int64_t>(FExportTypes), 16) + "," + classlib::IntToHex(FKinds, 8) + "," +
         classlib::IntToHex(FPolarities, 8);
}

int32_t TPellivarExportedInterruptsBuilder::GetMask_Control() const {
  uint32_t m = 0;
  // Each interrupt has two bits in FExportTypes, and its mask bit is set when they are not both
  // zero. For 0x24, interrupts 1 and 2 hold 1 and 2, so the mask is 6.
  for (int i = 0; i < 32; ++i)
    if ((FExportTypes >> (2 * i)) & 3) m |= uint32_t{1} << i;
  return static_cast<int32_t>(m);
}

int32_t TPellivarExportedInterruptsBuilder::GetMask_Kinds() const {
  // Kind bits of interrupts whose export type is 0 are masked out. With interrupt 31 in the mask
  // the signed result is negative, so test its bits and not its size.
  return static_cast<int32_t>(static_cast<uint32_t>(GetMask_Control()) & FKinds);
}

int32_t TPellivarExportedInterruptsBuilder::GetMask_EdgeKinds() const {
  // An interrupt counts here when it has an export type and both its kind and polarity bits are
  // set.
  return static_cast<int32_t>(static_cast<uint32_t>(GetMask_Control()) & FKinds & FPolarities);
}

int32_t TPellivarExportedInterruptsBuilder::GetMask_LevelKinds() const {
  // The kind bit must be clear here, but the polarity bit must still be set, so this mask and
  // GetMask_EdgeKinds never overlap and together can miss exported interrupts.
  return static_cast<int32_t>(static_cast<uint32_t>(GetMask_Control()) & ~FKinds & FPolarities);
}

int32_t TPellivarExportedInterruptsBuilder::GetInterruptExportType(int32_t I) const {
  CheckInterrupt(I);
  return static_cast<int32_t>((FExportTypes >> (2 * I)) & 3);
}

void TPellivarExportedInterruptsBuilder::SetInterruptExportType(int32_t I, int32_t Value) {
  CheckInterrupt(I);
  CheckValue("export type", Value, ietExportedAsInput);
  // Both bits are cleared before the new value is put in, otherwise old and new would mix. For
  // interrupt 2, bits 4 and 5 are replaced. The 64-bit constants matter, as the shift goes up to
  // 62.
  FExportTypes = (FExportTypes & ~(uint64_t{3} << (2 * I))) | (static_cast<uint64_t>(Value) << (2 * I));
}

int32_t TPellivarExportedInterruptsBuilder::GetInterruptKind(int32_t I) const {
  CheckInterrupt(I);
  return static_cast<int32_t>((FKinds >> I) & 1);
}

void TPellivarExportedInterruptsBuilder::SetInterruptKind(int32_t I, int32_t Value) {
  CheckInterrupt(I);
  CheckValue("kind", Value, ikEdge);
  // The old bit is cleared first, so that writing 0 takes effect as well.
  FKinds = (FKinds & ~(uint32_t{1} << I)) | (static_cast<uint32_t>(Value) << I);
}

int32_t TPellivarExportedInterruptsBuilder::GetInterruptPolarity(int32_t I) const {
  CheckInterrupt(I);
  return static_cast<int32_t>((FPolarities >> I) & 1);
}

void TPellivarExportedInterruptsBuilder::SetInterruptPolarity(int32_t I, int32_t Value) {
  CheckInterrupt(I);
  CheckValue("polarity", Value, ipPositive);
  FPolarities = (FPolarities & ~(uint32_t{1} << I)) | (static_cast<uint32_t>(Value) << I);
}

}  // namespace design::sch
