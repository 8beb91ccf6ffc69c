// What scripts see of the board units: routines with their var parameters, the record and the enumerations.
// The libraries are started by the environment of design_bindings_test.cpp, in the same binary.
#include <gtest/gtest.h>

#include <string>

#include "classlib/exception.h"
#include "classlib/interfaces.h"
#include "host/kelvra/kelvra.h"
#include "rtl/client.h"
#include "script/scripter.h"

namespace {

using script::Variant;

// Compiles and runs a DelphiScript source and returns what its Main function yields. Script errors
// arrive through the OnError callback, so they are collected there and thrown again as one C++
// exception once CallFunction is back; without that a failed script would look like one that
// returned an empty result.
Variant Run(const std::string& source) {
  script::TDCScripter s;
  s.SetLanguage("DelphiScript");
  std::string error;
  s.OnError = [&](script::TDCScripter*, const script::TExcepInfo& info, int32_t, int32_t line, bool& handled) {
    // Keeps the first error only, so a follow-on error cannot hide where the trouble began.
    if (error.empty()) error = "line " + std::to_string(line) + ": " + info.Description;
    handled = true;
  };
  s.SetScriptText(source);
  Variant result;
  s.CallFunction("Main", result);
  if (!error.empty()) throw classlib::Exception(error);
  return result;
}

// Wraps statements as the body of Main, with the seven scratch variables the cases share. The body
// has to assign Result. Everything sits on one source line, and the value is compared as text, so
// a number such as 270 is expected as "270".
std::string Text(const std::string& body) {
  return Run("function Main; var S, C, U, R, X, Y, A; begin " + body + " end;").AsString();
}

TEST(BoardUnitsBindings, RoutinesVarParametersRecordAndEnumerations) {
  struct {
    const char* Body;
    const char* Want;
  } cases[] = {
      {"Result := CoordUnitToString(100000, eImperial);", "10mil"},
      {"Result := RealUnitToStringExtraDigits(12346, eImperial, 1);", "1.2346mil"},
      {"U := eImperial; StringToCoordUnit('0.254 mm', C, U); Result := C;", "100000"},
      {"U := eImperial; StringToCoordUnit('0.254 mm', C, U); Result := U;", "0"},
      {"U := eMetric; StringToRealUnit('10mil', R, U); Result := R;", "100000"},
      {"U := eMetric; StringToRealUnit('10mil', R, U); Result := U;", "1"},
      {"S := '1.5mil'; if not MetricString(S, eMetric) then Result := S;", "1.5"},
      {"S := '2mil'; if ImperialString(S, eMetric) then Result := S;", "2"},
      {"A := -90; NormalizeAngle(A); Result := A;", "270"},
      {"X := 10; Y := 0; RotateCoordsAroundXY(X, Y, 0, 0, 90); Result := X;", "0"},
      {"X := 10; Y := 0; RotateCoordsAroundXY(X, Y, 0, 0, 90); Result := Y;", "10"},
      {"Result := AngleToFormattedString(45.5, '10*10*', eDegrees, 0, '', '', False);", "45\u00B030'"},
      {"Result := DistanceToFormattedString(10000000, '10 (mil)', eInches, 2, '', '', eMetric, "
       "eLinearDimension, False);",
       "1.00 (in)"},
      {"Result := SqrCoordToUnitString(200000000, eImperial, 4);", "2 sq. mils"},
      {"Result := UnitStrToSqrCoords('2 sq. mils', eMetric);", "200000000"},
      {"Result := ShapeToString(StringToShape('roundrect'));", "RoundRect"},
      {"Result := UnitToString(StringToUnit('metric (mm)'));", "Metric (mm)"},
      {"Result := DisplayModeToName(dmHide);", "Hidden"},
      {"Result := Layer2String(String2Layer('Mechanical Layer 3'));", "Mechanical Layer 3"},
      {"Result := LayerTypeToPlot(56);", "73"},
      {"Result := PlotTypeToLayer(eV6_DrillGuide_SpecialPlot);", "55"},
      {"Result := ConvertWideString2EncodedText(ConvertEncodedText2WideString('65, 66'));", "65,66"},
      {"Result := GetStringFromRealEx(2.5);", "2.50"},
      {"Result := MilsToCoord(1.5);", "15000"},
      {"Result := CoordToMils(12346);", "1.235"},
      {"if CoordsEqual(1, 1.00005) then Result := 'equal';", "equal"},
      {"Result := GetLocaleData(0, 4097);", "English"},
      {"R := TCoordRect; R.Left := 1; R.y1 := 2; Result := R.x1 * 10 + R.Bottom;", "12"},
      {"R := TCoordRect; R.x2 := 3; R.Top := 4; Result := R.Right * 10 + R.y2;", "34"},
      {"Result := eAutomaticUnit * 100 + eRoundedRectangular * 10 + dmNotAssigned;", "694"},
      {"Result := eV6_Mechanical16Plot * 1000 + eV6_BottomPadMasterPlot;", "89109"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.Body), c.Want) << c.Body;
}

// 1e300 mils is far beyond any integer coordinate, and 55357 (0xD83D) is a high surrogate that
// stands for no character without its partner.
TEST(BoardUnitsBindings, ErrorsReachTheScript) {
  EXPECT_THROW(Text("Result := MilsToCoord(1e300);"), classlib::Exception);
  EXPECT_THROW(Text("Result := ConvertEncodedText2WideString('55357');"), classlib::Exception);
}

TEST(BoardUnitsBindings, BoardObjectsAndRecords) {
  auto client = classlib::MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  auto pcb = kelvra::AddBoardEditor(*client);
  uintptr_t fill;
  // The fill is centred on (50, 25) and turned by 90 degrees. With a margin of 10 its bottom left
  // corner lies at (-60, -35) from the centre, which turns to (35, -60) and lands on (85, -35);
  // the top right corner (60, 35) turns to (-35, 60), giving x = 15.
  pcb->Board().AddRectangle(rtl::eFillObject, 0, 0, 100, 50, 90)->GetState_Handle(fill);
  const std::string h = std::to_string(fill);
  // Both coordinates are packed into one number: 85 * 1000 - 35 = 84965.
  EXPECT_EQ(Text("Result := GetFillBLX(" + h + ", 10) * 1000 + GetFillBLY(" + h + ", 10);"), "84965");  // 85, -35
  EXPECT_EQ(Text("Result := GetFillTRX(" + h + ", 10);"), "15");
  EXPECT_EQ(Text("Result := Board_IsEmbeddedArray(" + std::to_string(kelvra::TBoard::cHandle) + ");"), "False");
  // Without the workspace module there is no workspace: the zoom rectangle stays as it was.
  EXPECT_EQ(Text("R := TCoordRect; C := TCoordRect; A := TCoordRect; A.Left := 7; FindZoomRect(R, C, A); "
                 "Result := A.Left;"),
            "7");
  // The third argument is a plain number where the call above passes a TCoordRect.
  EXPECT_THROW(Text("R := TCoordRect; FindZoomRect(R, R, 5);"), classlib::Exception);
  EXPECT_EQ(Text("Result := GetLocalizedFontName('');"), "");
  // Clears the process-wide client, since the local one ends with this test.
  rtl::SetClient(nullptr);
}

}  // namespace
