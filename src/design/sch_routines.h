#pragma once
// The schematic toolbox that needs no schematic server: names of object kinds and enumeration values and
// their parsing, text-justification arithmetic, schematic units and coordinates with their text forms,
// object-kind sets as text, grid alignment and the encoded text of a bus component's exported interrupts.
//
// Schematic coordinates share the board's unit (1/10000 mil). Conversions to coordinates work on 64 bits
// and raise ERangeError "Range check error" for a result beyond 32 bits; text-to-value routines never
// raise. Texts use "." whatever the locale.

#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/object.h"

namespace design::sch {

enum TUnit : int32_t { eMil, eMM, eIN, eCM, eQel, eM, eAutoImperial, eAutoMetric };
enum TUnitSystem : int32_t { eImperial, eMetric };

enum TObjectId : int32_t {
  eFirstObjectID, eClipBoardContainer, eNote, eProbe, eRectangle, eLine, eConnectionLine, eBusEntry, eArc,
  eEllipticalArc, eRoundRectangle, eImage, ePie, eTextFrame, eEllipse, eJunction, ePolygon, ePolyline, eWire,
  eBus, eBezier, eLabel, eNetLabel, eDesignator, eSchComponent, eParameter, eParameterSet, eParameterList,
  eSheetName, eSheetFileName, eSheet, eSchLib, eSymbol, eNoERC, eErrorMarker, ePin, ePort, ePowerObject,
  eSheetEntry, eSheetSymbol, eTemplate, eTaskHolder, eMapDefiner, eImplementationMap, eImplementation,
  eImplementationsList, eCrossSheetConnector, eCompileMask, ePellivarComponent, ePellivarLink,
  ePellivarDesignator, eHarnessConnector, eHarnessEntry, eHarnessConnectorType, eSignalHarness, ePellivarPort,
  eHighLevelCodeSymbol, eHighLevelCodeEntry, ePellivarPinGroup, eBlanket, eLastObjectId
};
// Bit I stands for the object kind I.
using TObjectSet = uint64_t;
constexpr TObjectSet MkSet(TObjectId Id) { return TObjectSet{1} << Id; }

enum TTextJustification : int32_t {
  eJustify_BottomLeft, eJustify_BottomCenter, eJustify_BottomRight, eJustify_CenterLeft, eJustify_Center,
  eJustify_CenterRight, eJustify_TopLeft, eJustify_TopCenter, eJustify_TopRight
};

enum TLineStyle : int32_t { eLineStyleSolid, eLineStyleDashed, eLineStyleDotted };
enum TLineShape : int32_t { eLineShapeNone };
enum TSize : int32_t { eSmallest, eSmall, eMedium, eLarge };
enum TSheetStyle : int32_t { eSheetA4 = 0, eSheetA = 5 };

// The editor's hit-test answers that have a cursor of their own; every other value shows the default one.
enum THitTestResult : int32_t {
  eHitTest_NoAction, eHitTest_Move, eHitTest_Resize_Any, eHitTest_InPlaceEdit, eHitTest_CopyPaste,
  eHitTest_Resize_EndAngle, eHitTest_Resize_CornerTopLeft, eHitTest_Resize_CornerBottomRight,
  eHitTest_Resize_SE_NW, eHitTest_Resize_StartAngle, eHitTest_Resize_CornerTopRight,
  eHitTest_Resize_CornerBottomLeft, eHitTest_Resize_SW_NE, eHitTest_Resize_SecondaryRadius,
  eHitTest_Resize_SideTop, eHitTest_Resize_SideBottom, eHitTest_Resize_Vertical,
  eHitTest_Resize_VerticalFromOrigin, eHitTest_Resize_HarnessConnectorPrimaryLeft,
  eHitTest_Resize_HarnessConnectorPrimaryRight, eHitTest_Resize_Radius, eHitTest_Resize_SideLeft,
  eHitTest_Resize_SideRight, eHitTest_Resize_Horizontal, eHitTest_Resize_HorizontalFromOrigin,
  eHitTest_Resize_HarnessConnectorPrimaryTop, eHitTest_Resize_HarnessConnectorPrimaryBottom
};

struct TLocation {
  int32_t X = 0;
  int32_t Y = 0;
};

// Bus system.
enum TPellivarPortType : int32_t { pvptUnspecified, pvptMaster, pvptSlave };
enum TPellivarComponentKind : int32_t {
  pvckProcessor, pvckArbiter, pvckInterconnect, pvckPeripheral, pvckMemory, pvckConnector, pvckTerminator
};
enum TPellivarPortKind : int32_t {
  pvpkPeripheralMaster, pvpkPeripheralSlave, pvpkArbiterMaster, pvpkArbiterSlave, pvpkInterconMaster,
  pvpkInterconSlave, pvpkConnectorMaster, pvpkConnectorSlave
};
enum TPellivarComponentInterfaceType : int32_t { pvcitPin, pvcitHarness };

inline constexpr const char* cPellivarPin_HarnessEntry_ParameterName = "PELLIVAR~HarnessEntry";

// ---- texts of enumeration values (empty for a value outside the enumeration) ----
std::string GetStateString_ObjectId(int32_t N);
std::string GetStateString_ObjectIdPlural(int32_t N);
std::string GetStateString_HorizontalAlign(int32_t N);
std::string GetStateString_IeeeSymbol(int32_t N);
std::string GetStateString_LeftRightSide(int32_t N);
std::string GetStateString_LineStyle(int32_t N);
std::string GetStateString_LineShape(int32_t N);
std::string GetStateString_PinElectrical(int32_t N);
std::string GetStateString_PortArrowStyle(int32_t N);
std::string GetStateString_PortIO(int32_t N);
std::string GetStateString_PowerObjectStyle(int32_t N);
std::string GetStateString_CrossSheetConnectorStyle(int32_t N);
std::string GetStateString_RotationBy90(int32_t N);
std::string GetStateString_Justification(int32_t N);
std::string GetStateString_HorizontalJustification(int32_t N);
std::string GetStateString_VerticalJustification(int32_t N);
std::string GetStateString_SheetStyle(int32_t N);
std::string GetStateString_SheetReferenceZoneStyle(int32_t N);
std::string GetStateString_Size(int32_t N);
std::string GetStateString_DisplayMode(uint8_t N);
std::string PellivarPortTypeToString(int32_t AValue);
std::string PellivarComponentKindToString(int32_t AValue);
std::string PellivarComponentInterfaceTypeToString(int32_t AValue);

// ---- parsing of display texts (ASCII case ignored; the default when nothing matches) ----
int32_t StringToLineStyle(std::string_view Value);
int32_t StringToLineShape(std::string_view Value);
int32_t StringToSize(std::string_view Value);
int32_t GetArrowKindFromString(std::string_view AString, int32_t ADefault);
int32_t GetBusTextStyleFromString(std::string_view AString, int32_t ADefault);
int32_t GetSheetSymbolTypeFromString(std::string_view AString, int32_t ADefault);
int32_t StringToPellivarPortType(std::string_view AValue);
int32_t StringToPellivarComponentKind(std::string_view AValue);
int32_t StringToPellivarComponentInterfaceType(std::string_view AValue);

// ---- other routines ----
int32_t GetDefaultSchSheetStyle();
std::string GetStateString_Location(TLocation N);
std::string GetStateString_LocationUnit(TLocation N, int32_t U);
std::string GetDisplayStringFromLocation(TLocation ALocation, int32_t AUnit);
// The class library's cursor numbers: -22 size-all, -4 I-beam, -16 multi-drag, -8 NW-SE, -6 NE-SW,
// -7 N-S, -9 W-E, 0 default.
int32_t HitTestResultToCursor(int32_t T);

bool IsJustified_Left(int32_t N);
bool IsJustified_HCenter(int32_t N);
bool IsJustified_Right(int32_t N);
bool IsJustified_Bottom(int32_t N);
bool IsJustified_VCenter(int32_t N);
bool IsJustified_Top(int32_t N);
void GetOrdinalValueFromHorizontalJustification(int32_t J, int32_t& I);
void GetOrdinalValueFromVerticalJustification(int32_t J, int32_t& I);
void GetHorizontalJustificationFromOrdinalValue(int32_t I, int32_t& J);
void GetVerticalJustificationFromOrdinalValue(int32_t I, int32_t& J);

// ---- coordinates and units ----
void GetWholeAndFractionalPart_QelTarvSP2_To_QelTarvSP1(int32_t ACoord, int32_t& AWholePart,
                                                        int32_t& AFractionalPart);
int32_t GetCoord_QelTarvSP1_To_QelTarvSP2(int32_t AWholePart, int32_t AFractionalPart);
double CoordToMils(int32_t C);
double CoordToQels(int32_t C);
double CoordToInches(int32_t C);
double CoordToMMs(int32_t C);
double CoordToCMs(int32_t C);
double CoordToMs(int32_t C);
int32_t MilsToCoord(double M);
int32_t QelsToCoord(double M);
int32_t InchesToCoord(double M);
int32_t MMsToCoord(double M);
int32_t CMsToCoord(double M);
int32_t MsToCoord(double M);

// S upper-cased; when it ends in one of the system's unit words ("MM", "CM", "M" or "MIL", "IN"), it is
// cut before that word and the answer is True; otherwise the answer is whether DefaultUnits belongs to
// the system. A unit word counts only at the end, so the "M" of "MIL" is no metre.
bool MetricString(std::string& S, int32_t DefaultUnits);
bool ImperialString(std::string& S, int32_t DefaultUnits);
bool ExtractValueAndUnitFromString(std::string_view AInString, int32_t ADefaultUnit, std::string& AValue,
                                   int32_t& AUnit);
// False and C = 0 for an empty text, one starting with a letter, a value that is not one decimal number
// and a coordinate beyond 32 bits.
bool StringToCoordUnit(std::string_view S, int32_t& C, int32_t ADefaultUnit);
std::string CoordUnitToString(int32_t C, int32_t U);
std::string CoordUnitToStringFixedDecimals(int32_t C, int32_t U, int32_t AFixedDecimals);
std::string CoordUnitToStringNoUnit(int32_t C, int32_t U);
std::string CoordUnitToStringWithAccuracy(int32_t ACoord, int32_t AUnit, int32_t ARounding,
                                          int32_t AFixedDecimals);

// ---- object kinds as text ----
void StringToObjectKinds(std::string_view Value, TObjectSet& ObjectKinds);
std::string ObjectKindsToString(TObjectSet ObjectKinds, bool Plural);

// ---- grid ----
int32_t AlignToGridIncrease(int32_t AValue, int32_t AGridSize);
int32_t AlignToGridClosest(int32_t AValue, int32_t AGridSize);
int32_t AlignToGridDecrease(int32_t AValue, int32_t AGridSize);

// ---- exported interrupts of a bus component ----
enum TPellivarInterruptExportType : int32_t {
  ietNotExported, ietInternal, ietExportedAsOutput, ietExportedAsInput
};
enum TPellivarInterruptKind : int32_t { ikLevel, ikEdge };
enum TPellivarInterruptPolarity : int32_t { ipNegative, ipPositive };

class TPellivarExportedInterruptsBuilder : public classlib::TObject {
  QL_DECLARE_CLASS(TPellivarExportedInterruptsBuilder)
 public:
  // "EXPORTTYPES,KINDS,POLARITIES" in hexadecimal; fewer than three items leave everything 0.
  explicit TPellivarExportedInterruptsBuilder(std::string_view AEncodedString = "");

  std::string GetEncodedString() const;
  int32_t GetMask_Control() const;
  int32_t GetMask_Kinds() const;
  int32_t GetMask_EdgeKinds() const;
  int32_t GetMask_LevelKinds() const;

  // I in 0..31 and a value of the enumeration, else ERangeError naming the bad index or value.
  int32_t GetInterruptExportType(int32_t I) const;
  void SetInterruptExportType(int32_t I, int32_t Value);
  int32_t GetInterruptKind(int32_t I) const;
  void SetInterruptKind(int32_t I, int32_t Value);
  int32_t GetInterruptPolarity(int32_t I) const;
  void SetInterruptPolarity(int32_t I, int32_t Value);

  uint64_t ExportTypes() const { return FExportTypes; }
  uint32_t Kinds() const { return FKinds; }
  uint32_t Polarities() const { return FPolarities; }

 private:
  uint64_t FExportTypes = 0;
  uint32_t FKinds = 0;
  uint32_t FPolarities = 0;
};

}  // namespace design::sch
