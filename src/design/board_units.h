#pragma once
// Board units: coordinates (1/10000 mil) to and from mils and millimetres, the text forms of lengths,
// areas, distances and angles, angle normalising and point rotation, the names of pad shapes, units and
// display modes, the legacy layer to plot-layer maps, the locale tests and the encoded wide text.
//
// Every text is UTF-8 and counts characters, not bytes. Length and area texts are stored and read back
// (StringToCoordUnit, UnitStrToSqrCoords), and angle texts are written as lengths are: they use "." whatever
// the locale, so that what one machine writes another reads (UnitStrToSqrCoords also takes the locale's
// separator, as a person types it). The distance dimension text and GetStringFromRealEx are only shown:
// they use the locale's decimal separator (rtl::GetLocaleDecimalSeparator). Intermediates are 64-bit: a
// coordinate that does not fit 32 bits raises ERangeError "Range check error"; a NaN or infinite angle raises
// EInvalidOp.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "design/layer.h"

namespace design {

enum TUnit : int32_t { eMetric = 0, eImperial = 1 };
enum TDimensionUnit : int32_t {
  eMils, eInches, eMillimeters, eCentimeters, eDegrees, eRadians, eAutomaticUnit
};
using rtl::TDimensionKind;
enum TShape : int32_t {
  eNoShape, eRounded, eRectangular, eOctagonal, eCircleShape, eArcShape, eTerminator, eRoundRectShape,
  eRotatedRectShape, eRoundedRectangular
};
enum TModelDisplayMode : int32_t { dmSolid, dmTransparent, dmWireframe, dmHide, dmNotAssigned };

// Left, Bottom, Right, Top; also x1, y1, x2, y2.
struct TCoordRect {
  int32_t Left = 0;
  int32_t Bottom = 0;
  int32_t Right = 0;
  int32_t Top = 0;
};

// Legacy plot layers: 0 the null plot, 1 .. 54 the layers of the same number, 55 .. 72 the drill-guide
// plots (72 the special one), 73 keep-out, 74 .. 89 mechanical 1 .. 16, 90 .. 107 the drill-drawing plots
// (107 the special one), 108 and 109 the pad masters.
using TV6_PlotLayer = int32_t;
constexpr TV6_PlotLayer eV6_NullPlot = 0;
constexpr TV6_PlotLayer eV6_DrillGuide_SpecialPlot = 72;
constexpr TV6_PlotLayer eV6_KeepOutLayerPlot = 73;
constexpr TV6_PlotLayer eV6_Mechanical1Plot = 74;
constexpr TV6_PlotLayer eV6_DrillDrawing_SpecialPlot = 107;
constexpr TV6_PlotLayer eV6_TopPadMasterPlot = 108;
constexpr TV6_PlotLayer eV6_BottomPadMasterPlot = 109;
constexpr int32_t cV6_PlotLayerCount = 110;

// ---- shared number-text helpers (the schematic routines use them too) ----
// v rounded at D fractional digits: the integer part truncated toward zero, the fraction rounded half to
// even at D digits.
double RoundToFractionalDigits(double v, int D);
// Fixed-point text of v with Decimals decimals and "."; trailing zeros and a bare trailing "." removed.
// With no decimals there is no point and nothing is stripped.
std::string FixedTrimmed(double v, int Decimals);
// Cut at Count characters; ShortText at 255.
std::string CutChars(std::string s, size_t Count);
std::string ShortText(std::string s);

// ---- settings ----
// The previous digits of that unit; Digits are brought into 3..4 (mils) or 3..5 (mm).
int32_t SetFractionalDigits(TUnit U, int32_t Digits);
int32_t FractionalDigits(TUnit U);
// Reads "FractionalDigits_mm" of the board editor's system options; 5 without a client, options manager or
// reader.
void LoadFractionalDigits();

// ---- conversions ----
double RealToMils(double C);
double RealToMMs(double C);
double CoordToMils(int32_t C);
double CoordToMMs(int32_t C);
double CoordToMMs_FullPrecision(int32_t C);
int32_t MilsToCoord(double M);
int32_t MMsToCoord(double M);
double MilsToRealCoord(double M);
double MMsToRealCoord(double M);
double Degrees2Radians(double Angle);
void NormalizeAngle(double& Angle);
void RotateCoordsAroundXY(int32_t& x, int32_t& y, int32_t Xr, int32_t Yr, double Angle);
bool CoordsEqual(double c1, double c2);
// The rotation on 64-bit coordinates, for callers whose points may lie beyond the board before turning.
void RotateAround(int64_t& x, int64_t& y, int64_t Xr, int64_t Yr, double Angle);
// v as a coordinate; ERangeError "Range check error" when it does not fit 32 bits.
int32_t CheckedCoord(int64_t v);

// ---- text forms ----
std::string CoordUnitToString(int32_t C, TUnit U);
std::string RealUnitToString(double R, TUnit U);
std::string RealUnitToStringExtraDigits(double R, TUnit U, int32_t ExtraDigits);
bool MetricString(std::string& S, TUnit DefaultUnits);
bool ImperialString(std::string& S, TUnit DefaultUnits);
void StringToCoordUnit(std::string S, int32_t& C, TUnit& U);
void StringToRealUnit(std::string S, double& R, TUnit& U);
std::string SqrCoordToUnitString(double Area, TUnit U, uint32_t DecDigits);
double UnitStrToSqrCoords(std::string_view S, TUnit U);
std::string AngleToFormattedString(double TextValue, std::string_view TextFormat, TDimensionUnit TextDimensionUnit,
                                   int32_t TextPrecision, std::string_view TextPrefix,
                                   std::string_view TextSuffix, bool UseTTFonts);
std::string DistanceToFormattedString(double TextValue, std::string_view TextFormat,
                                      TDimensionUnit TextDimensionUnit, int32_t TextPrecision,
                                      std::string_view TextPrefix, std::string_view TextSuffix, TUnit DisplayUnit,
                                      TDimensionKind DimensionKind, bool UseTTFonts);
std::string GetStringFromRealEx(double N);

// ---- names and tables ----
std::string ShapeToString(int32_t S);
TShape StringToShape(std::string_view S);
std::string UnitToString(int32_t U);
TUnit StringToUnit(std::string_view S);
std::string DisplayModeToName(int32_t DisplayMode);
TV6_PlotLayer LayerTypeToPlot(TV6_Layer L);
TV6_Layer PlotTypeToLayer(TV6_PlotLayer L);
std::string Layer2String(TV6_Layer Layer);
TV6_Layer String2Layer(std::string_view Layer);
std::string GetIniFileName();

// ---- locale ----
// The primary language of the system default locale in the Windows numbering (0x09 English, 0x11
// Japanese, 0x04 Chinese, 0x12 Korean); from rtl's locale settings unless a test sets a source.
void SetLocaleLanguageSource(std::function<int32_t()> Source);
constexpr uint32_t LOCALE_SENGLANGUAGE = 0x1001;
// The English name of the locale's language for LOCALE_SENGLANGUAGE, empty for every other kind.
std::string GetLocaleData(uint32_t AID, uint32_t AFlag);
bool IsLocaleLanguageJapanese();
bool IsLocaleLanguageEnglish();
bool IsLocaleLanguageAsian();

// ---- wide text ----
std::string StringToWideString(std::string_view Str);
// Decimal UTF-16 codes joined by ","; a pair of surrogates reads as one character. A code that is no
// integer, a lone surrogate or a code above 0x10FFFF raises EConvertError.
std::string ConvertEncodedText2WideString(std::string_view EncodedText);
std::string ConvertWideString2EncodedText(std::string_view WString);

}  // namespace design
