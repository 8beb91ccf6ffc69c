/*
 * Pins down the schematic helper routines that work on plain values: enumeration texts and their
 * parsing, justification, cursors, coordinates with units, sets of object kinds, grid alignment
 * and the encoded interrupt settings. Most tests are tables run through one loop, with the input
 * added to the failure message. Output variables often start with a value no case expects, which
 * shows whether a routine writes them when it refuses its input. Where a result would leave 32
 * bits, the tests expect either an ERangeError or, for text input, a false result.
 */
#include "design/sch_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "error_of.h"

namespace design::sch {
namespace {

using design_test::ErrorOf;

// One row of the text table. The std::function lets routines for different enumerations share a
// table, as they all take a number and give a string.
struct TextCase {
  const char* Name;
  std::function<std::string(int32_t)> Routine;
  int32_t Value;
  const char* Expected;
};

TEST(SchRoutines, EnumerationTextsAndOutOfRange) {
  // Many groups test the last valid number and the one after it, such as LineStyle 2 and 3. A
  // number outside the enumeration gives an empty text, not an error. eLine and ePolyline share
  // the text "Line", which matters when kinds are parsed from text further down.
  const TextCase cases[] = {
      {"ObjectId", GetStateString_ObjectId, 0, ""},
      {"ObjectId", GetStateString_ObjectId, 1, ""},
      {"ObjectId", GetStateString_ObjectId, 2, "Note"},
      {"ObjectId", GetStateString_ObjectId, eLine, "Line"},
      {"ObjectId", GetStateString_ObjectId, ePolyline, "Line"},
      {"ObjectId", GetStateString_ObjectId, eLabel, "Text String"},
      {"ObjectId", GetStateString_ObjectId, eSchComponent, "Part"},
      {"ObjectId", GetStateString_ObjectId, eTaskHolder, "Process Container"},
      {"ObjectId", GetStateString_ObjectId, eBlanket, "Blanket"},
      {"ObjectId", GetStateString_ObjectId, eLastObjectId, ""},
      {"ObjectId", GetStateString_ObjectId, 61, ""},
      {"ObjectId", GetStateString_ObjectId, -1, ""},
      {"ObjectIdPlural", GetStateString_ObjectIdPlural, eBusEntry, "Bus Entries"},
      {"ObjectIdPlural", GetStateString_ObjectIdPlural, eBus, "Buses"},
      {"ObjectIdPlural", GetStateString_ObjectIdPlural, eSchLib, "Libraries"},
      {"ObjectIdPlural", GetStateString_ObjectIdPlural, eSignalHarness, "Signal Harnesses"},
      {"ObjectIdPlural", GetStateString_ObjectIdPlural, eLastObjectId, ""},
      {"HorizontalAlign", GetStateString_HorizontalAlign, 0, "Center"},
      {"HorizontalAlign", GetStateString_HorizontalAlign, 3, ""},
      {"IeeeSymbol", GetStateString_IeeeSymbol, 34, "Bidirectional Signal Flow"},
      {"IeeeSymbol", GetStateString_IeeeSymbol, 35, ""},
      {"LeftRightSide", GetStateString_LeftRightSide, 3, "Bottom"},
      {"LineStyle", GetStateString_LineStyle, 2, "Dotted"},
      {"LineStyle", GetStateString_LineStyle, 3, ""},
      {"LineStyle", GetStateString_LineStyle, -1, ""},
      {"LineShape", GetStateString_LineShape, 6, "Square"},
      {"LineShape", GetStateString_LineShape, 7, ""},
      {"PinElectrical", GetStateString_PinElectrical, 1, "I/O"},
      {"PortArrowStyle", GetStateString_PortArrowStyle, 3, "Left & Right"},
      {"PortIO", GetStateString_PortIO, 3, "Bidirectional"},
      {"PowerObjectStyle", GetStateString_PowerObjectStyle, 6, "Earth"},
      {"CrossSheetConnectorStyle", GetStateString_CrossSheetConnectorStyle, 2, ""},
      {"RotationBy90", GetStateString_RotationBy90, 3, "270 Degrees"},
      {"Justification", GetStateString_Justification, 8, "TopRight"},
      {"Justification", GetStateString_Justification, 9, ""},
      {"HorizontalJustification", GetStateString_HorizontalJustification, 5, "Right"},
      {"HorizontalJustification", GetStateString_HorizontalJustification, 7, "Center"},
      {"HorizontalJustification", GetStateString_HorizontalJustification, 9, ""},
      {"VerticalJustification", GetStateString_VerticalJustification, 5, "Center"},
      {"VerticalJustification", GetStateString_VerticalJustification, 6, "Top"},
      {"VerticalJustification", GetStateString_VerticalJustification, -1, ""},
      {"SheetStyle", GetStateString_SheetStyle, 17, "Orcad E"},
      {"SheetStyle", GetStateString_SheetStyle, 18, ""},
      {"SheetReferenceZoneStyle", GetStateString_SheetReferenceZoneStyle, 1,
       "ASME Y14.1: Alpha Bottom to Top, Numeric Right to Left"},
      {"Size", GetStateString_Size, 3, "Large"},
      {"Size", GetStateString_Size, 4, ""},
      {"PortType", PellivarPortTypeToString, 2, "Slave"},
      {"PortType", PellivarPortTypeToString, 3, ""},
      {"ComponentKind", PellivarComponentKindToString, 6, "Terminator"},
      {"ComponentKind", PellivarComponentKindToString, 7, ""},
      {"InterfaceType", PellivarComponentInterfaceTypeToString, 1, "Signal Harnesses"},
      {"InterfaceType", PellivarComponentInterfaceTypeToString, 2, ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.Routine(c.Value), c.Expected) << c.Name << "(" << c.Value << ")";
  // Mode 0 has a name of its own; for 2 and 255 the number becomes part of the text.
  EXPECT_EQ(GetStateString_DisplayMode(0), "Normal");
  EXPECT_EQ(GetStateString_DisplayMode(2), "Alternate 2");
  EXPECT_EQ(GetStateString_DisplayMode(255), "Alternate 255");
}

TEST(SchRoutines, ParsingIgnoresCaseAndFallsBackToTheDefault) {
  struct Case {
    const char* Name;
    std::function<int32_t(std::string_view)> Routine;
    const char* Text;
    int32_t Expected;
  };
  // Fixes the second argument of the parsers that take a default, so that they fit the
  // one-argument signature of the table. Both values are captured by copy because the returned
  // function outlives this call.
  auto withDefault = [](int32_t (*f)(std::string_view, int32_t), int32_t d) {
    return [f, d](std::string_view s) { return f(s, d); };
  };
  // Unknown and empty texts give the default: "tiny" becomes eSmall, and "nope" becomes the 2 that
  // was passed in. Case is ignored but blanks are not: "solidarrow" is 2, whereas "Solid Arrow" is
  // no line shape and falls back to 0.
  const Case cases[] = {
      {"Size", StringToSize, "large", eLarge},
      {"Size", StringToSize, "tiny", eSmall},
      {"Size", StringToSize, "SMALLEST", eSmallest},
      {"LineStyle", StringToLineStyle, "DOTTED", 2},
      {"LineStyle", StringToLineStyle, "", 0},
      {"LineShape", StringToLineShape, "solidarrow", 2},
      {"LineShape", StringToLineShape, "Solid Arrow", 0},
      {"ArrowKind", withDefault(GetArrowKindFromString, 0), "arrow tail", 3},
      {"ArrowKind", withDefault(GetArrowKindFromString, 2), "nope", 2},
      {"BusTextStyle", withDefault(GetBusTextStyleFromString, 0), "PREFIX", 1},
      {"SheetSymbolType", withDefault(GetSheetSymbolTypeFromString, 0), "design item", 2},
      {"SheetSymbolType", withDefault(GetSheetSymbolTypeFromString, 1), "", 1},
      {"PortType", StringToPellivarPortType, "slave", pvptSlave},
      {"PortType", StringToPellivarPortType, "x", 0},
      {"ComponentKind", StringToPellivarComponentKind, "memory", pvckMemory},
      {"InterfaceType", StringToPellivarComponentInterfaceType, "signal harnesses", pvcitHarness},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Routine(c.Text), c.Expected) << c.Name << "(\"" << c.Text << "\")";
}

TEST(SchRoutines, JustificationArithmetic) {
  // Columns left, centre, right; rows bottom, centre, top; 9 is none of them.
  const bool left[] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
  const bool hcenter[] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
  const bool right[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  const bool bottom[] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  const bool vcenter[] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 0};
  const bool top[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  // A justification is its row times three plus its column: 7 is row 2, column 1, so top and
  // centre. The value 9 needs a range check first, since 9 modulo 3 is 0 and would pass for the
  // left column.
  for (int32_t n = 0; n <= 9; ++n) {
    EXPECT_EQ(IsJustified_Left(n), left[n]) << n;
    EXPECT_EQ(IsJustified_HCenter(n), hcenter[n]) << n;
    EXPECT_EQ(IsJustified_Right(n), right[n]) << n;
    EXPECT_EQ(IsJustified_Bottom(n), bottom[n]) << n;
    EXPECT_EQ(IsJustified_VCenter(n), vcenter[n]) << n;
    EXPECT_EQ(IsJustified_Top(n), top[n]) << n;
  }
  // The start value is no ordinal, so the first check fails if nothing is written. The last call
  // gets 9, which is no justification, and has to leave the 2 from the call before.
  int32_t i = -5;
  GetOrdinalValueFromHorizontalJustification(eJustify_TopCenter, i);
  EXPECT_EQ(i, 1);
  GetOrdinalValueFromVerticalJustification(eJustify_TopCenter, i);
  EXPECT_EQ(i, 2);
  GetOrdinalValueFromVerticalJustification(9, i);
  EXPECT_EQ(i, 2);
  // Setting one direction keeps the other. Center is 4; column 2 makes it 5, and row 0 then makes
  // it 2, the bottom right. Ordinals 3 and -1 are ignored: row 3 would otherwise give 11.
  int32_t j = eJustify_Center;
  GetHorizontalJustificationFromOrdinalValue(2, j);
  EXPECT_EQ(j, eJustify_CenterRight);
  GetVerticalJustificationFromOrdinalValue(0, j);
  EXPECT_EQ(j, eJustify_BottomRight);
  GetVerticalJustificationFromOrdinalValue(3, j);
  EXPECT_EQ(j, eJustify_BottomRight);
  GetHorizontalJustificationFromOrdinalValue(-1, j);
  EXPECT_EQ(j, eJustify_BottomRight);
}

TEST(SchRoutines, HitTestCursors) {
  // Several hit results share a cursor, as moving and resizing in any direction do. Both
  // eHitTest_NoAction and an unknown number give 0.
  const std::pair<int32_t, int32_t> cases[] = {
      {eHitTest_Move, -22},
      {eHitTest_Resize_Any, -22},
      {eHitTest_InPlaceEdit, -4},
      {eHitTest_CopyPaste, -16},
      {eHitTest_Resize_SE_NW, -8},
      {eHitTest_Resize_CornerTopRight, -6},
      {eHitTest_Resize_HarnessConnectorPrimaryLeft, -7},
      {eHitTest_Resize_HarnessConnectorPrimaryBottom, -9},
      {eHitTest_NoAction, 0},
      {999, 0},
  };
  for (auto [t, cursor] : cases) EXPECT_EQ(HitTestResultToCursor(t), cursor) << t;
}

TEST(SchRoutines, CoordinatesToUnitsAndBack) {
  int32_t whole = 0;
  int32_t fraction = 0;
  // One whole unit is 100000 coordinate steps. The split cuts towards zero and both parts keep the
  // sign: -150000 is -1 and -50000, not -2 and 50000. That lets the way back be a plain sum, -1 *
  // 100000 - 50000.
  GetWholeAndFractionalPart_QelTarvSP2_To_QelTarvSP1(-150000, whole, fraction);
  EXPECT_EQ(whole, -1);
  EXPECT_EQ(fraction, -50000);
  GetWholeAndFractionalPart_QelTarvSP2_To_QelTarvSP1(250001, whole, fraction);
  EXPECT_EQ(whole, 2);
  EXPECT_EQ(fraction, 50001);
  EXPECT_EQ(GetCoord_QelTarvSP1_To_QelTarvSP2(-1, -50000), -150000);

  // A mil is 10000 steps and an inch 10000000. The results are rounded to a number of decimals
  // that depends on the unit: mils keep three, while 0.0254 mm needs four.
  EXPECT_DOUBLE_EQ(CoordToMils(25400), 2.54);
  EXPECT_DOUBLE_EQ(CoordToMils(12346), 1.235);  // 1.2346 at three decimals
  EXPECT_DOUBLE_EQ(CoordToQels(150000), 1.5);
  EXPECT_DOUBLE_EQ(CoordToInches(5000000), 0.5);
  EXPECT_DOUBLE_EQ(CoordToMMs(10000), 0.0254);
  EXPECT_DOUBLE_EQ(CoordToMMs(49213), 0.125);      // 0.12500102
  EXPECT_DOUBLE_EQ(CoordToCMs(3937008), 1.0);      // 1.000000032
  EXPECT_DOUBLE_EQ(CoordToMs(393700787), 1.0);     // 0.99999999898

  EXPECT_EQ(MilsToCoord(2.54), 25400);
  EXPECT_EQ(QelsToCoord(1.5), 150000);
  EXPECT_EQ(InchesToCoord(0.5), 5000000);
  // Conversion rounds to the nearest step, up for 3937007.874 and down for 393700787.4. Cutting
  // off instead would make ten millimetres one step short.
  EXPECT_EQ(MMsToCoord(10), 3937008);     // 3937007.874
  EXPECT_EQ(MMsToCoord(0.0254), 10000);
  EXPECT_EQ(CMsToCoord(1), 3937008);      // 3937007.874
  EXPECT_EQ(MsToCoord(1), 393700787);     // 393700787.4
  // These two are the exact ends of the 32-bit range; one step more is refused below. Six metres
  // would be about 2362204724 steps, also too many.
  EXPECT_EQ(MilsToCoord(214748.3647), 2147483647);
  EXPECT_EQ(MilsToCoord(-214748.3648), -2147483648);
  const std::string range = "ERangeError: Range check error";
  EXPECT_EQ(ErrorOf([] { MilsToCoord(214748.3648); }), range);
  EXPECT_EQ(ErrorOf([] { MsToCoord(6); }), range);
  EXPECT_EQ(ErrorOf([] { InchesToCoord(-1e12); }), range);
  // NaN compares false with both limits, so a check that merely asks whether the value is too
  // large or too small would let it through.
  EXPECT_EQ(ErrorOf([] { MilsToCoord(std::nan("")); }), range);
  EXPECT_EQ(ErrorOf([] { GetCoord_QelTarvSP1_To_QelTarvSP2(30000, 0); }), range);
}

TEST(SchRoutines, UnitWords) {
  struct Case {
    bool Metric;
    const char* Text;
    int32_t Default;
    bool Expected;
    const char* Rest;
  };
  // Each routine answers whether the text is in its system and cuts off a unit it recognises. If
  // it finds no unit of its own, the default decides: "10mil" is metric under eMM and not under
  // eMil, and the unit stays in the text. The leftover text comes back in capitals, hence "10MIL".
  const Case cases[] = {
      {true, "10mm", eMil, true, "10"},
      {true, "3cm", eMil, true, "3"},
      {true, "2m", eMil, true, "2"},
      {true, "10mil", eMil, false, "10MIL"},  // the M of MIL is no metre
      {true, "10mil", eMM, true, "10MIL"},
      {true, "10", eAutoMetric, true, "10"},
      {false, "10in", eMM, true, "10"},
      {false, "5mil", eMM, true, "5"},
      {false, "10mm", eMil, true, "10MM"},
      {false, "10mm", eMM, false, "10MM"},
      {false, "7", eQel, true, "7"},
  };
  for (const Case& c : cases) {
    // The routines change the string they are given, so each case works on its own copy.
    std::string s = c.Text;
    EXPECT_EQ(c.Metric ? MetricString(s, c.Default) : ImperialString(s, c.Default), c.Expected) << c.Text;
    EXPECT_EQ(s, c.Rest) << c.Text;
  }

  struct Extract {
    const char* Text;
    int32_t Default;
    bool Expected;
    const char* Value;
    int32_t Unit;
  };
  // The result says whether the text itself named a unit; value and unit are filled in either way.
  // An automatic default becomes a definite unit, eMil for imperial and eMM for metric. The blank
  // in "5 mil" stays in the value, so a caller has to cope with "5 ".
  const Extract extracts[] = {
      {"10mm", eMil, true, "10", eMM},     {"10", eAutoImperial, false, "10", eMil},
      {"10", eAutoMetric, false, "10", eMM}, {"5 mil", eMM, true, "5 ", eMil},
      {"2m", eMil, true, "2", eM},         {"3Cm", eMil, true, "3", eCM},
      {"1.5in", eMM, true, "1.5", eIN},    {"1e3", eQel, false, "1e3", eQel},
  };
  for (const Extract& c : extracts) {
    std::string value;
    // No unit is expected to be -1, so this shows that the default is written even when the result
    // is false.
    int32_t unit = -1;
    EXPECT_EQ(ExtractValueAndUnitFromString(c.Text, c.Default, value, unit), c.Expected) << c.Text;
    EXPECT_EQ(value, c.Value) << c.Text;
    EXPECT_EQ(unit, c.Unit) << c.Text;
  }
}

TEST(SchRoutines, StringToCoordUnit) {
  struct Case {
    const char* Text;
    int32_t Default;
    bool Expected;
    int32_t Coord;
  };
  // Blanks are dropped before reading, so "1 0 mm" is ten millimetres. Exponents count as part of
  // the number: "-1.5e1mil" is -15 mil, or -150000 steps. A bare number takes the default unit,
  // which makes "10" 100000 steps in mils and 1000000 with eQel.
  const Case cases[] = {
      {"1 0 mm", eMil, true, 3937008},
      {"mm10", eMil, false, 0},
      {"10", eMil, true, 100000},
      {"10", eMM, true, 3937008},
      {"10", eAutoMetric, true, 3937008},
      {"10", eAutoImperial, true, 100000},
      {"10", eQel, true, 1000000},
      {"2.54mil", eMM, true, 25400},
      {"0.5in", eMil, true, 5000000},
      {"1cm", eMil, true, 3937008},
      {"1m", eMil, true, 393700787},
      {"-1.5e1mil", eMM, true, -150000},
      {"10 inch", eMil, true, 100000000},
      {"", eMil, false, 0},
      {"   ", eMil, false, 0},
      // Not one decimal number, or beyond 32 bits: refused, not read as something else.
      {"1x0mm", eMil, false, 0},
      {"1.2.3mil", eMil, false, 0},
      {"$10", eMil, false, 0},
      {"mil", eMM, false, 0},
      {"-mm", eMil, false, 0},
      {"10000000in", eMil, false, 0},
      {"214748.3648", eMil, false, 0},
      {"214748.3647", eMil, true, 2147483647},
  };
  for (const Case& c : cases) {
    // Refused text has to set the coordinate to 0, not leave the caller's old value, here 77.
    int32_t coord = 77;
    EXPECT_EQ(StringToCoordUnit(c.Text, coord, c.Default), c.Expected) << c.Text;
    EXPECT_EQ(coord, c.Coord) << c.Text;
  }
}

TEST(SchRoutines, CoordinateTexts) {
  struct Case {
    int32_t Coord;
    int32_t Unit;
    const char* Expected;
  };
  // Texts have at most two decimals, without trailing zeros. The automatic units change by the
  // size of the coordinate, not by the rounded text: 4999999 prints as 500mil, and one step more
  // gives 0.5in. A hundred millimetres are 39370078.74 steps, and the change to centimetres
  // already comes at 39370078. The sign plays no part in the choice.
  const Case cases[] = {
      {25400, eMil, "2.54mil"},
      {-25400, eMil, "-2.54mil"},
      {0, eMil, "0mil"},
      {10000, eAutoMetric, "0.03mm"},
      {49213, eMM, "0.13mm"},  // 0.125 rounds away from zero
      {5000000, eAutoImperial, "0.5in"},
      {-5000000, eAutoImperial, "-0.5in"},
      {4999999, eAutoImperial, "500mil"},
      {39370077, eAutoMetric, "100mm"},
      {39370078, eAutoMetric, "10cm"},
      {393700786, eAutoMetric, "100cm"},  // 99.999999644 cm
      {393700787, eAutoMetric, "1m"},
      {150000, eQel, "1.5"},
      {10000000, eIN, "1in"},
  };
  for (const Case& c : cases) EXPECT_EQ(CoordUnitToString(c.Coord, c.Unit), c.Expected) << c.Coord;

  // The number of decimals is a minimum. Three pad 2.54 to 2.540, but one does not shorten it to
  // 2.5.
  EXPECT_EQ(CoordUnitToStringFixedDecimals(25400, eMil, 3), "2.540mil");
  EXPECT_EQ(CoordUnitToStringFixedDecimals(25400, eMil, 1), "2.54mil");
  EXPECT_EQ(CoordUnitToStringFixedDecimals(0, eMil, 2), "0.00mil");
  EXPECT_EQ(CoordUnitToStringNoUnit(25400, eMil), "2.54");
  EXPECT_EQ(CoordUnitToStringNoUnit(5000000, eAutoImperial), "0.5");
  // The third argument caps the decimals and the fourth sets how many are kept at least; -1 leaves
  // the usual cap of two. With no decimals the text is "100", and stripping trailing zeros must
  // not eat into it.
  EXPECT_EQ(CoordUnitToStringWithAccuracy(1000000, eMil, 0, 0), "100mil");
  EXPECT_EQ(CoordUnitToStringWithAccuracy(25400, eMil, 1, 0), "2.5mil");
  EXPECT_EQ(CoordUnitToStringWithAccuracy(25400, eMil, -1, 0), "2.54mil");
  EXPECT_EQ(CoordUnitToStringWithAccuracy(1000000, eMil, 2, 2), "100.00mil");

  // The plain form prints raw steps without a unit. The other two convert x and y separately, so
  // each gets its own sign and unit.
  EXPECT_EQ(GetStateString_Location({10, -20}), "(10,-20)");
  EXPECT_EQ(GetStateString_LocationUnit({25400, 10000}, eMil), "(2.54mil,1mil)");
  EXPECT_EQ(GetDisplayStringFromLocation({10000, -10000}, eAutoMetric), "(0.03mm,-0.03mm)");
}

TEST(SchRoutines, ObjectKindsAsText) {
  // Reading "Line" sets both eLine and ePolyline, because the two have the same text.
  const TObjectSet lines = MkSet(eWire) | MkSet(eLine) | MkSet(ePolyline);
  struct Parse {
    const char* Text;
    TObjectSet Expected;
  };
  // A name sets the bits of the kinds whose text equals it, ignoring case. Unknown names are
  // skipped without an error. Empty text is looked up like a name, and therefore yields the kinds
  // that have no text.
  const Parse parses[] = {
      {"Wire, Line", lines},
      {"wire,line", lines},
      {"Wire,   Line", lines},
      {"Line ,Wire", MkSet(eWire)},  // "Line " is no name: only blanks after a comma go
      {"Part, Bogus", MkSet(eSchComponent)},
      {"", MkSet(eFirstObjectID) | MkSet(eClipBoardContainer) | MkSet(eLastObjectId)},
      {"Text String,Net Label", MkSet(eLabel) | MkSet(eNetLabel)},
  };
  for (const Parse& p : parses) {
    // Starting with all bits set shows that the routine replaces the set and does not add to it.
    TObjectSet set = ~TObjectSet{0};
    StringToObjectKinds(p.Text, set);
    EXPECT_EQ(set, p.Expected) << p.Text;
  }

  struct Write {
    TObjectSet Set;
    bool Plural;
    const char* Expected;
  };
  // Names come out in alphabetical order, whatever the order of the bits. Line and polyline
  // together give one "Line", and a polyline alone gives nothing, so a set does not always survive
  // being written and read again. Kinds without a text are left out and leave no stray comma.
  const Write writes[] = {
      {lines, true, "Lines, Wires"},
      {lines, false, "Line, Wire"},
      {MkSet(eBusEntry) | MkSet(eBus) | MkSet(eSchLib), true, "Bus Entries, Buses, Libraries"},
      {MkSet(eNoERC) | MkSet(eLabel), true, "No ERCs, Text Strings"},
      {MkSet(ePolyline), true, ""},
      {MkSet(eFirstObjectID) | MkSet(eLastObjectId), false, ""},
      {0, true, ""},
      {MkSet(eSchComponent) | MkSet(eArc), false, "Arc, Part"},
  };
  for (const Write& w : writes) EXPECT_EQ(ObjectKindsToString(w.Set, w.Plural), w.Expected) << w.Set;
}

TEST(SchRoutines, AlignToGrid) {
  struct Case {
    int32_t Value, Grid, Increase, Closest, Decrease;
  };
  // Increase goes away from zero and decrease towards it, so -12 on a grid of 5 becomes -15 and
  // -10. Values on the grid stay put. Closest takes a tie to the even multiple: 15 and 25 both
  // become 20 on a grid of 10. A grid of zero or less returns the value as it is, which also
  // avoids dividing by zero.
  const Case cases[] = {
      {-12, 5, -15, -10, -10},
      {12, 5, 15, 10, 10},
      {13, 5, 15, 15, 10},
      {10, 5, 10, 10, 10},
      {15, 10, 20, 20, 10},    // 1.5 to even: 2
      {25, 10, 30, 20, 20},    // 2.5 to even: 2
      {-15, 10, -20, -20, -10},
      {0, 7, 0, 0, 0},
      {-12, 0, -12, -12, -12},
      {-12, -5, -12, -12, -12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlignToGridIncrease(c.Value, c.Grid), c.Increase) << c.Value << " " << c.Grid;
    EXPECT_EQ(AlignToGridClosest(c.Value, c.Grid), c.Closest) << c.Value << " " << c.Grid;
    EXPECT_EQ(AlignToGridDecrease(c.Value, c.Grid), c.Decrease) << c.Value << " " << c.Grid;
  }
  // Results beyond 32 bits are refused instead of wrapping round.
  const std::string range = "ERangeError: Range check error";
  // Towards zero there is room: -2147483648 becomes -2147483640. Away from zero it would be
  // -2147483650, which does not fit.
  EXPECT_EQ(AlignToGridDecrease(INT32_MIN, 10), -2147483640);
  EXPECT_EQ(ErrorOf([] { AlignToGridIncrease(INT32_MIN, 10); }), range);
  EXPECT_EQ(ErrorOf([] { AlignToGridIncrease(INT32_MAX, 10); }), range);
  // Half of INT32_MAX ends in .5, and the tie goes up to 1073741824. Doubled, that is 2147483648,
  // one too many. INT32_MIN is even and stays as it is.
  EXPECT_EQ(ErrorOf([] { AlignToGridClosest(INT32_MAX, 2); }), range);
  EXPECT_EQ(AlignToGridClosest(INT32_MIN, 2), INT32_MIN);
}

TEST(SchRoutines, InterruptBuilderDecodesAndMasks) {
  struct Case {
    const char* Text;
    const char* Encoded;
    int32_t Control, Kinds, Edge, Level;
  };
  // The fields are export types with two bits per interrupt, then kinds and polarities with one
  // bit each. In "5 2 3", 5 gives interrupts 0 and 1 type 1, so the control mask is 3. Interrupt 1
  // is edge and interrupt 0 level, hence masks 2 and 1. The edge and level masks need the polarity
  // bit too, and an interrupt that is not exported is masked out of them all, as "zz,1,1" shows.
  const Case cases[] = {
      {"", "0000000000000000,00000000,00000000", 0, 0, 0, 0},
      {"1,2", "0000000000000000,00000000,00000000", 0, 0, 0, 0},
      {"3,1,1", "0000000000000003,00000001,00000001", 1, 1, 1, 0},
      {"0x0C,0x2,0", "000000000000000C,00000002,00000000", 2, 2, 0, 0},
      {"5 2 3", "0000000000000005,00000002,00000003", 3, 2, 2, 1},
      {"4,0,2", "0000000000000004,00000000,00000002", 2, 0, 0, 2},
      {"zz,1,1", "0000000000000000,00000001,00000001", 0, 0, 0, 0},
      {"\"1\",\"0x1\",1,junk", "0000000000000001,00000001,00000001", 1, 1, 1, 0},
      {"FFFFFFFFFFFFFFFF,FFFFFFFF,0", "FFFFFFFFFFFFFFFF,FFFFFFFF,00000000", -1, -1, 0, 0},
      {"10000000000000000,100000000,1", "0000000000000000,00000000,00000001", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Fewer than three fields leave everything at zero, and a fourth is ignored. A field that is
    // no hex number or too wide becomes zero by itself, without spoiling its neighbours.
    TPellivarExportedInterruptsBuilder b(c.Text);
    EXPECT_EQ(b.GetEncodedString(), c.Encoded) << c.Text;
    EXPECT_EQ(b.GetMask_Control(), c.Control) << c.Text;
    EXPECT_EQ(b.GetMask_Kinds(), c.Kinds) << c.Text;
    EXPECT_EQ(b.GetMask_EdgeKinds(), c.Edge) << c.Text;
    EXPECT_EQ(b.GetMask_LevelKinds(), c.Level) << c.Text;
  }
  TPellivarExportedInterruptsBuilder b("3,1,1");
  // The low two bits of 3 are the export type of interrupt 0. Interrupt 1 uses the next two, which
  // are zero.
  EXPECT_EQ(b.GetInterruptExportType(0), ietExportedAsInput);
  EXPECT_EQ(b.GetInterruptKind(0), ikEdge);
  EXPECT_EQ(b.GetInterruptPolarity(0), ipPositive);
  EXPECT_EQ(b.GetInterruptExportType(1), ietNotExported);
}

TEST(SchRoutines, InterruptBuilderWritesOnlyItsOwnBits) {
  TPellivarExportedInterruptsBuilder b;
  // Interrupt 31 has bits 62 and 63, and type 2 sets the upper one. Its control bit is bit 31, the
  // sign bit, so the mask reads as INT32_MIN.
  b.SetInterruptExportType(31, ietExportedAsOutput);
  EXPECT_EQ(b.GetEncodedString(), "8000000000000000,00000000,00000000");
  EXPECT_EQ(b.GetMask_Control(), INT32_MIN);
  // A new type replaces the old bits. Merely adding type 1 to type 2 would leave a leading C
  // instead of 4.
  b.SetInterruptExportType(31, ietInternal);
  b.SetInterruptExportType(0, ietExportedAsInput);
  b.SetInterruptKind(5, ikEdge);
  b.SetInterruptPolarity(0, ipPositive);
  EXPECT_EQ(b.GetEncodedString(), "4000000000000003,00000020,00000001");
  // Going back to zero clears what interrupts 0 and 5 had set, while the type of interrupt 31 and
  // the polarity of interrupt 0 stay.
  b.SetInterruptExportType(0, ietNotExported);
  b.SetInterruptKind(5, ikLevel);
  EXPECT_EQ(b.GetEncodedString(), "4000000000000000,00000000,00000001");

  // Out of range used to land in other interrupts' bits; now refused and nothing changes.
  const std::string before = b.GetEncodedString();
  EXPECT_EQ(ErrorOf([&] { b.SetInterruptExportType(32, 1); }), "ERangeError: Interrupt index 32 is outside 0..31");
  EXPECT_EQ(ErrorOf([&] { b.SetInterruptKind(-1, 1); }), "ERangeError: Interrupt index -1 is outside 0..31");
  // Type 4 needs a third bit, which belongs to interrupt 1.
  EXPECT_EQ(ErrorOf([&] { b.SetInterruptExportType(0, 4); }), "ERangeError: Interrupt export type 4 is outside 0..3");
  EXPECT_EQ(ErrorOf([&] { b.SetInterruptKind(0, 2); }), "ERangeError: Interrupt kind 2 is outside 0..1");
  EXPECT_EQ(ErrorOf([&] { b.SetInterruptPolarity(3, -1); }), "ERangeError: Interrupt polarity -1 is outside 0..1");
  EXPECT_EQ(ErrorOf([&] { b.GetInterruptPolarity(32); }), "ERangeError: Interrupt index 32 is outside 0..31");
  EXPECT_EQ(b.GetEncodedString(), before);
}

}  // namespace
}  // namespace design::sch
