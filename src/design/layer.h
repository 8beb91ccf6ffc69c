#pragma once
// The board layer vocabulary: the layer value TV7_Layer (family, genus and species in one 32-bit word),
// its partitions, constructors, queries, the legacy layer numbers, the stored integer form, layer names,
// layer groups, and the name tables of board object kinds and a few other board enumerations.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/exception.h"
#include "rtl/host_interfaces.h"

namespace design {

using classlib::Exception;
QL_EXCEPTION_CLASS(ELayerException, Exception)

// One 32-bit value; the fields overlay it.
struct TV7_Layer {
  uint32_t ID = 0;

  constexpr TV7_Layer() = default;
  constexpr explicit TV7_Layer(uint32_t Value) : ID(Value) {}
  constexpr uint32_t Ord() const { return ID; }
  constexpr uint16_t Species() const { return static_cast<uint16_t>(ID & 0xFFFF); }
  constexpr uint16_t N() const { return Species(); }
  constexpr uint8_t Genus() const { return static_cast<uint8_t>((ID >> 16) & 0xFF); }
  constexpr uint8_t Family() const { return static_cast<uint8_t>(ID >> 24); }
  constexpr uint16_t Flags() const { return static_cast<uint16_t>(ID >> 16); }
  constexpr uint8_t DEBUG_V6_LAYER() const { return static_cast<uint8_t>(ID & 0xFF); }
  constexpr uint16_t DEBUG_V6_LAYER_VALID_IF_ZERO() const { return static_cast<uint16_t>((ID >> 8) & 0xFFFF); }
  friend constexpr bool operator==(TV7_Layer a, TV7_Layer b) { return a.ID == b.ID; }
};

// Family and flags.
constexpr int32_t MISC_LAYER_FAMILY = 0;
constexpr int32_t ELECTRICAL_LAYER_FAMILY = 1;
constexpr int32_t MECHANICAL_LAYER_FAMILY = 4;
constexpr int32_t STANDARD_LAYER_FLAGS = 0;
constexpr int32_t EXTENDED_LAYER_FLAGS = 1;
constexpr int32_t SIGNAL_LAYER_FLAGS = 0x0101;
constexpr int32_t MID_LAYER_FLAGS = 0x0102;
constexpr int32_t INTERNAL_PLANE_LAYER_FLAGS = 0x0104;
constexpr int32_t MECHANICAL_LAYER_FLAGS = 0x0400;
constexpr int32_t MAX_SIGNAL_LAYER_K3V = 32;
constexpr int32_t MAX_INTERNAL_PLANE_LAYER_K3V = 16;

// Well-known layer values.
constexpr TV7_Layer cV7_NoLayer{0};
constexpr TV7_Layer cV7_TopLayer{1};
constexpr TV7_Layer cV7_BottomLayer{32};
constexpr TV7_Layer cV7_TopOverlay{33};
constexpr TV7_Layer cV7_MultiLayer{74};
constexpr TV7_Layer cV7_TopPadMaster{0x00010018};
constexpr TV7_Layer cV7_BottomPadMaster{0x00010019};
constexpr TV7_Layer cV7_DRCDetailLayer{0x0001001A};
constexpr TV7_Layer cGroup_Electrical{0x01000000};
constexpr TV7_Layer cGroup_Signal{0x01010000};
constexpr TV7_Layer cGroup_Mid{0x01020000};
constexpr TV7_Layer cGroup_InternalPlanes{0x01040000};
constexpr TV7_Layer cGroup_Mechanical{0x04000000};
constexpr TV7_Layer cGroup_All{0xFFFF0000};

enum TLayerPartition : int32_t {
  eV7_NoLayer, eV7_TopLayer, eMidLayers, eV7_BottomLayer, eInternalPlaneLayers, eMechanicalLayers,
  eV7_TopOverlay, eV7_BottomOverlay, eV7_TopPaste, eV7_BottomPaste, eV7_TopSolder, eV7_BottomSolder,
  eV7_DrillGuide, eV7_KeepOutLayer, eV7_DrillDrawing, eV7_MultiLayer, eV7_ConnectLayer, eV7_BackGroundLayer,
  eV7_DRCErrorLayer, eV7_HighlightLayer, eV7_GridColor1, eV7_GridColor10, eV7_PadHoleLayer, eV7_ViaHoleLayer,
  eV7_TopPadMasterPlot, eV7_BottomPadMasterPlot, eV7_DRCDetailLayer
};
constexpr int32_t cPartitionCount = 27;
using TLayerPartitionSet = uint32_t;  // bit i: partition i
constexpr TLayerPartitionSet PartitionBit(TLayerPartition P) { return 1u << static_cast<uint32_t>(P); }
constexpr TLayerPartitionSet PartitionRange(int32_t From, int32_t To) {
  TLayerPartitionSet s = 0;
  for (int32_t i = From; i <= To; ++i) s |= 1u << static_cast<uint32_t>(i);
  return s;
}

// Legacy layers: 0 .. 82 in the standard-layer order; a legacy set holds such numbers.
using TV6_Layer = int32_t;
constexpr int32_t cV6_LayerCount = 83;
using TV6_LayerSet = std::bitset<cV6_LayerCount>;
constexpr int32_t cV6_LayerSetBytes = (cV6_LayerCount + 7) / 8;

// Layer constant codes.
enum TLayerConstant : int32_t {
  cNoLayer = 0, cIgnoreLayer = 1, cTopLayer = 2, cMidLayer1 = 3, cMidLayer30 = 32, cBottomLayer = 33,
  cTopOverlay = 34, cBottomOverlay = 35, cTopPaste = 36, cBottomPaste = 37, cTopSolder = 38, cBottomSolder = 39,
  cInternalPlane1 = 40, cInternalPlane16 = 55, cDrillGuide = 56, cKeepOutLayer = 57, cMechanical1 = 58,
  cMechanical16 = 73, cDrillDrawing = 74, cMultiLayer = 75, cConnectLayer = 76, cBackGroundLayer = 77,
  cDRCErrorLayer = 78, cDRCDetailLayer = 79, cHighlightLayer = 80, cGridColor1 = 81, cGridColor10 = 82,
  cPadHoleLayer = 83, cViaHoleLayer = 84, cTopPadMasterPlot = 85, cBottomPadMasterPlot = 86, cV7_MidLayers = 87,
  cAllLayers = 88, cSignalLayers = 89, cInternalPlaneLayers = 90, cElectricalLayers = 91, cMechanicalLayers = 92
};

// Board object kinds.
using rtl::TObjectId;
using TObjectSet = uint32_t;  // bit i: kind i
constexpr int32_t cObjectKindCount = 27;

// ---- constructors (ELayerException outside their ranges) ----
TV7_Layer SignalLayer(int64_t N);
TV7_Layer MidLayer(int64_t N);
TV7_Layer InternalPlaneLayer(int64_t N);
TV7_Layer MechanicalLayer(int64_t N);
TV7_Layer PartitionLayer(int32_t P);
TV7_Layer LayerFromConstant(int32_t Code);
TV7_Layer FromV6Layer(TV6_Layer L);

// ---- queries (inline: the layer sets and hashes ask them for every layer they touch) ----
constexpr bool IsLayerGroup(TV7_Layer L) { return L.Species() == 0 && L.ID != 0; }
constexpr bool IsSignalLayer(TV7_Layer L) {
  return !IsLayerGroup(L) && (L.Flags() == SIGNAL_LAYER_FLAGS ||
                              (L.Flags() == 0 && L.DEBUG_V6_LAYER() >= 1 && L.DEBUG_V6_LAYER() <= 32));
}
constexpr bool IsInternalPlaneLayer(TV7_Layer L) {
  return !IsLayerGroup(L) && (L.Flags() == INTERNAL_PLANE_LAYER_FLAGS ||
                              (L.Flags() == 0 && L.DEBUG_V6_LAYER() >= 39 && L.DEBUG_V6_LAYER() <= 54));
}
constexpr bool IsMechanicalLayer(TV7_Layer L) {
  return !IsLayerGroup(L) && (L.Flags() == MECHANICAL_LAYER_FLAGS ||
                              (L.Flags() == 0 && L.DEBUG_V6_LAYER() >= 57 && L.DEBUG_V6_LAYER() <= 72));
}
constexpr bool IsElectricalLayer(TV7_Layer L) { return IsSignalLayer(L) || IsInternalPlaneLayer(L); }
constexpr bool IsMidLayer(TV7_Layer L) { return IsSignalLayer(L) && L.ID != 1 && L.ID != 32; }
constexpr bool IsStandardLayer(TV7_Layer L) { return L.Family() == 0; }
TLayerPartition Partition(TV7_Layer L);
int32_t PartitionIndex(TV7_Layer L);
bool IsValidV6Layer(TV7_Layer L);

// ---- conversions ----
TV6_Layer ToV6Layer(TV7_Layer L);  // asserts for a layer without a legacy number
uint32_t ToInteger_ForSave(TV7_Layer L);
TV7_Layer CreateFromInteger_ForSave(int64_t N);
TV7_Layer ParentLayer(TV7_Layer L);

// ---- names ----
std::string LayerName(TV7_Layer L);
TV7_Layer LayerFromName(std::string_view Name);
const std::string& PartitionName(int32_t P);
const std::string& GroupName(int32_t Code);  // codes 87 .. 92

// ---- object kinds ----
std::string GetStateString_PcbObjectId(int32_t N);
void StringToObjectKinds(const std::string& Value, TObjectSet& ObjectKinds);
std::string ObjectKindsToString(TObjectSet ObjectKinds, bool Plural);

// ---- name tables of the board enumerations ----
extern const char* const cExtendedHoleTypeNames[3];
extern const char* const cExtendedDrillTypeNames[4];
extern const char* const c3DModelTypeNames[4];
extern const char* const cModelDisplayModeNames[5];
extern const char* const cBoardServerMessageNames[19];
extern const char* const cComponentSideFilterNames[4];

enum TDielectricType : int32_t { eNoDielectric, eCore, ePrePreg, eSurfaceMaterial };

// ---- partition-set and legacy constants ----
struct TNamedPartitionSet {
  const char* Name;
  TLayerPartitionSet Members;
};
extern const TNamedPartitionSet cPartitionSetConstants[];
extern const int32_t cPartitionSetConstantCount;

struct TLegacyConstant {
  const char* Name;  // registered as it stands and without its "V6_"
  int32_t Value;     // the number, or for a set the first member
  int32_t Last;      // a set's last member; -1 for a number
  int32_t Extra;     // a two-member set's second member, else -1
};
extern const TLegacyConstant cLegacyConstants[];
extern const int32_t cLegacyConstantCount;
TV6_LayerSet LegacySet(const TLegacyConstant& C);

}  // namespace design
