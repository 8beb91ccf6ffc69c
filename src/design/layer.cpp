/*
 * Converts board layers between the packed TV7_Layer value, constant codes, legacy numbers, a
 * saved integer and display names. The constructors turn a number into a layer value and throw or
 * assert on what they cannot map, and the other conversions into a layer lean on them. In the
 * other direction Partition and PartitionIndex split a layer into its kind and its number within
 * that kind, which the legacy, save and name conversions build on. The functions keep no state and
 * read constant tables whose order must match the values that index them. The rest turns object
 * kind sets into text and back and defines named layer sets.
 */
#include "design/layer.h"

#include <algorithm>
#include <vector>

#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/string_utils.h"

namespace design {

using classlib::IntToStr;
using classlib::SameText;
using classlib::UIntToStr;

QL_DEFINE_CLASS(ELayerException, classlib::Exception)

namespace {

// Indexed by TLayerPartition, so the order must follow that enum. The three numbered families end
// in a space because LayerName appends a number directly and LayerFromName uses the same entries
// as prefixes.
const std::string kPartitionNames[cPartitionCount] = {
    "No Layer", "Top Layer", "Mid Layer ", "Bottom Layer", "Internal Plane ", "Mechanical Layer ", "Top Overlay",
    "Bottom Overlay", "Top Paste", "Bottom Paste", "Top Solder Mask", "Bottom Solder Mask", "Drill Guide",
    "Keep Out Layer", "Drill Drawing", "Multi Layer", "Connect Layer", "BackGround", "DRC Errors", "Highlight Layer",
    "Grid Color 1", "Grid Color 10", "Pad Hole Layer", "Via Hole Layer", "Top Pad Master", "Bottom Pad Master",
    "DRC Details"};

// Indexed by constant code minus cV7_MidLayers: code 87 gives "Mid Layers" and code 92 gives
// "Mechanical Layers".
const std::string kGroupNames[6] = {"Mid Layers",         "All Layers",        "Signal Layers",
                                    "Internal Plane Layers", "Electrical Layers", "Mechanical Layers"};

// The position of a name is its bit number in a TObjectSet, so reordering the entries changes what
// a set means as text.
const char* const kObjectKindNames[cObjectKindCount] = {
    "No", "Arc", "Pad", "Via", "Track", "Text", "Fill", "Connection", "Net", "Component", "Poly", "Region",
    "ComponentBody", "Dimension", "Coordinate", "Class", "Rule", "FromTo", "DifferentialPair", "Violation",
    "Embedded", "EmbeddedBoard", "SplitPlane", "Trace", "SpareVia", "Board", "BoardOutline"};

// PartitionName and GroupName return references, so an out-of-range argument needs an object that
// outlives the call.
const std::string kEmpty;

bool InRange(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

}  // namespace

// ---------------------------------------------------------------- constructors

TV7_Layer SignalLayer(int64_t N) {
  // Numbers 1 to 31 keep their standard IDs, and 65535 stands for the bottom layer, ID 32. That
  // leaves 32 free as an ordinary extended number: SignalLayer(32) gives 0x01010020, a mid layer,
  // and not the bottom layer.
  if (N == 1) return cV7_TopLayer;
  if (N == 65535) return cV7_BottomLayer;
  if (N >= 2 && N <= 31) return TV7_Layer(static_cast<uint32_t>(N));
  if (N >= 0 && N <= 65535) return TV7_Layer(0x01010000u + static_cast<uint32_t>(N));
  throw ELayerException("Creating SignalLayer(" + IntToStr(N) + ")");
}

// Mid layers count from 1 just below the top layer, so mid layer N is signal layer N + 1:
// MidLayer(1) gives ID 2 and MidLayer(31) gives the extended value 0x01010020. The upper bound
// keeps N + 1 from overflowing.
TV7_Layer MidLayer(int64_t N) {
  if (N > INT64_MIN + 1 && N < INT64_MAX) return SignalLayer(N + 1);
  throw ELayerException("Creating SignalLayer(" + IntToStr(N) + ")");
}

// The first 16 planes take the standard IDs 39 to 54; from 17 on the number goes into the low 16
// bits under the plane flags, so plane 17 is 0x01040011.
TV7_Layer InternalPlaneLayer(int64_t N) {
  if (N >= 1 && N <= 16) return TV7_Layer(static_cast<uint32_t>(N + 38));
  if (N >= 17 && N <= 65535) return TV7_Layer(0x01040000u + static_cast<uint32_t>(N));
  throw ELayerException("Creating InternalPlaneLayer(" + IntToStr(N) + ")");
}

// Same split as for planes: 1 to 16 become IDs 57 to 72, and 17 becomes 0x04000011 in the
// mechanical family.
TV7_Layer MechanicalLayer(int64_t N) {
  if (N >= 1 && N <= 16) return TV7_Layer(static_cast<uint32_t>(N + 56));
  if (N >= 17 && N <= 65535) return TV7_Layer(0x04000000u + static_cast<uint32_t>(N));
  throw ELayerException("Creating MechanicalLayer(" + IntToStr(N) + ")");
}

// Undoes Partition for the single-layer kinds. Mid, plane and mechanical partitions hold many
// layers, so they give their group value instead.
TV7_Layer PartitionLayer(int32_t P) {
  switch (P) {
    case eV7_NoLayer: return cV7_NoLayer;
    case eV7_TopLayer: return cV7_TopLayer;
    case eMidLayers: return cGroup_Mid;
    case eV7_BottomLayer: return cV7_BottomLayer;
    case eInternalPlaneLayers: return cGroup_InternalPlanes;
    case eMechanicalLayers: return cGroup_Mechanical;
    case eV7_TopPadMasterPlot: return cV7_TopPadMaster;
    case eV7_BottomPadMasterPlot: return cV7_BottomPadMaster;
    case eV7_DRCDetailLayer: return cV7_DRCDetailLayer;
    default: break;
  }
  // The standard IDs leave gaps for the numbered families, so each run of partitions has its own
  // offset: top overlay 6 becomes 33, drill drawing 14 becomes 73 and via hole 23 becomes 82.
  if (P >= 6 && P <= 11) return TV7_Layer(static_cast<uint32_t>(P + 27));
  if (P == eV7_DrillGuide) return TV7_Layer(55);
  if (P == eV7_KeepOutLayer) return TV7_Layer(56);
  if (P >= 14 && P <= 23) return TV7_Layer(static_cast<uint32_t>(P + 59));
  QL_ASSERT(false, "");
}

// Codes run one above the standard ID because cIgnoreLayer takes code 1. The numbered families go
// through their constructors: code 40 is plane 1, which is ID 39.
TV7_Layer LayerFromConstant(int32_t Code) {
  if (Code == cNoLayer || Code == cIgnoreLayer) return cV7_NoLayer;
  if (Code == cTopLayer) return cV7_TopLayer;
  if (Code >= cMidLayer1 && Code <= cMidLayer30) return MidLayer(Code - 2);
  if (Code == cBottomLayer) return cV7_BottomLayer;
  if (Code >= cTopOverlay && Code <= cBottomSolder) return TV7_Layer(static_cast<uint32_t>(Code - 1));
  if (Code >= cInternalPlane1 && Code <= cInternalPlane16) return InternalPlaneLayer(Code - 39);
  if (Code == cDrillGuide || Code == cKeepOutLayer) return TV7_Layer(static_cast<uint32_t>(Code - 1));
  if (Code >= cMechanical1 && Code <= cMechanical16) return MechanicalLayer(Code - 57);
  if (Code >= cDrillDrawing && Code <= cDRCErrorLayer) return TV7_Layer(static_cast<uint32_t>(Code - 1));
  if (Code == cDRCDetailLayer) return cV7_DRCDetailLayer;
  // cDRCDetailLayer takes code 79 but has no standard ID, so the codes after it run two above:
  // cHighlightLayer, 80, gives ID 78.
  if (Code >= cHighlightLayer && Code <= cViaHoleLayer) return TV7_Layer(static_cast<uint32_t>(Code - 2));
  switch (Code) {
    case cTopPadMasterPlot: return cV7_TopPadMaster;
    case cBottomPadMasterPlot: return cV7_BottomPadMaster;
    case cV7_MidLayers: return cGroup_Mid;
    case cAllLayers: return cGroup_All;
    case cSignalLayers: return cGroup_Signal;
    case cInternalPlaneLayers: return cGroup_InternalPlanes;
    case cElectricalLayers: return cGroup_Electrical;
    case cMechanicalLayers: return cGroup_Mechanical;
    default: break;
  }
  QL_ASSERT(false, "");
}

// Each branch ends with an ID equal to L; for example 40 becomes plane 2, which is ID 40.
// ToV6Layer relies on this numbering for the way back.
TV7_Layer FromV6Layer(TV6_Layer L) {
  QL_ASSERT(L >= 0 && L < cV6_LayerCount, "");
  if (L == 0) return cV7_NoLayer;
  if (L == 1) return SignalLayer(1);
  if (L >= 2 && L <= 31) return MidLayer(L - 1);
  if (L == 32) return SignalLayer(65535);
  if (L >= 39 && L <= 54) return InternalPlaneLayer(L - 38);
  if (L >= 57 && L <= 72) return MechanicalLayer(L - 56);
  return TV7_Layer(static_cast<uint32_t>(L));
}

// ---------------------------------------------------------------- queries

TLayerPartition Partition(TV7_Layer L) {
  // Only the exact IDs 1 and 32 are top and bottom. An extended signal layer counts as a mid layer
  // even when its low bits are 32.
  if (IsSignalLayer(L)) return L.ID == 1 ? eV7_TopLayer : L.ID == 32 ? eV7_BottomLayer : eMidLayers;
  if (IsInternalPlaneLayer(L)) return eInternalPlaneLayers;
  if (IsMechanicalLayer(L)) return eMechanicalLayers;
  // Signal, plane and mechanical layers have been handled by now, so a layer still in a nonzero
  // family does not belong to a partition. Group values such as cGroup_Signal are among these.
  QL_ASSERT(L.Family() == 0, "Could not find layer partition ID=" + UIntToStr(L.ID));
  // The pad master and DRC detail values carry their partition number in the low byte: 0x00010018
  // gives 24, eV7_TopPadMasterPlot.
  if (L.Flags() != 0) return static_cast<TLayerPartition>(L.DEBUG_V6_LAYER());
  const uint32_t v = L.ID;
  if (InRange(v, 33, 38)) return static_cast<TLayerPartition>(v - 27);
  if (v == 55) return eV7_DrillGuide;
  if (v == 56) return eV7_KeepOutLayer;
  if (InRange(v, 73, 82)) return static_cast<TLayerPartition>(v - 59);
  return eV7_NoLayer;
}

// Gives the number the matching constructor takes, except that a mid layer gives its signal
// number, one above its mid number. The bottom layer gives 65535, so that SignalLayer can restore
// it. Layers outside the numbered families give their partition number.
int32_t PartitionIndex(TV7_Layer L) {
  if (L.Family() != 0) return L.Species();
  if (L.Flags() == 0) {
    if (IsMechanicalLayer(L)) return static_cast<int32_t>(L.ID) - 56;
    if (IsSignalLayer(L)) return L.ID == 32 ? 65535 : static_cast<int32_t>(L.ID);
    if (IsInternalPlaneLayer(L)) return static_cast<int32_t>(L.ID) - 38;
  }
  return Partition(L);
}

// A legacy number exists only for the standard IDs, so extended layers fail on their index: mid
// index 32 and plane 17 are both refused. Pad masters and DRC detail are refused by partition.
bool IsValidV6Layer(TV7_Layer L) {
  const TLayerPartition p = Partition(L);
  const int32_t index = PartitionIndex(L);
  switch (p) {
    case eMidLayers: return index >= 2 && index <= 31;
    case eInternalPlaneLayers:
    case eMechanicalLayers: return index >= 1 && index <= 16;
    case eV7_TopPadMasterPlot:
    case eV7_BottomPadMasterPlot:
    case eV7_DRCDetailLayer: return false;
    default: return true;
  }
}

// ---------------------------------------------------------------- conversions

TV6_Layer ToV6Layer(TV7_Layer L) {
  QL_ASSERT(IsValidV6Layer(L), "TV7_Layer.Implicit(" + LayerName(L) + ")");
  const TLayerPartition p = Partition(L);
  switch (p) {
    case eV7_NoLayer: return 0;
    case eV7_TopLayer: return 1;
    case eMidLayers: return PartitionIndex(L);
    case eV7_BottomLayer: return 32;
    case eInternalPlaneLayers: return PartitionIndex(L) + 38;
    case eMechanicalLayers: return PartitionIndex(L) + 56;
    case eV7_DrillGuide: return 55;
    case eV7_KeepOutLayer: return 56;
    default: break;
  }
  // These two offsets mirror the ones in Partition: 6 gives 33 and 14 gives 73. Partitions 24 to
  // 26 would land past the last legacy number, which is why the assertion comes first.
  if (p >= 6 && p <= 11) return p + 27;
  return p + 59;  // 14 .. 23
}

// Packs a marker bit, a kind code in bits 16 to 23 and a 16-bit value. Mechanical layer 3 becomes
// 0x01020003, the bottom layer 0x0100FFFF and the top overlay, partition 6, 0x01030006. The codes
// and group numbers must stay in step with CreateFromInteger_ForSave.
uint32_t ToInteger_ForSave(TV7_Layer L) {
  uint32_t code = 0, value = 0;
  if (IsSignalLayer(L)) {
    code = 0;
    value = static_cast<uint32_t>(PartitionIndex(L));
  } else if (IsInternalPlaneLayer(L)) {
    code = 1;
    value = static_cast<uint32_t>(PartitionIndex(L));
  } else if (IsMechanicalLayer(L)) {
    code = 2;
    value = static_cast<uint32_t>(PartitionIndex(L));
  } else if (L == cGroup_Electrical) {
    code = 0x80, value = 1;
  } else if (L == cGroup_Mechanical) {
    code = 0x80, value = 2;
  } else if (L == cGroup_InternalPlanes) {
    code = 0x80, value = 3;
  } else if (L == cGroup_Signal) {
    code = 0x80, value = 4;
  } else if (L == cGroup_All) {
    code = 0x80, value = 5;
  } else if (L == cGroup_Mid) {
    code = 0x80, value = 6;
  } else {
    // What is left is saved by partition number, which is defined only for family 0; an unknown
    // group value must not get here.
    QL_ASSERT(L.Family() == 0 && !IsLayerGroup(L), "ID = " + UIntToStr(L.ID));
    code = 3;
    value = static_cast<uint32_t>(PartitionIndex(L));
  }
  return 0x01000000u + code * 0x10000u + (value & 0xFFFF);
}

// Reads the low 32 bits of N. A missing marker bit throws, and so does a plane or mechanical
// number the constructors reject, whereas an unknown kind code or group number gives cV7_NoLayer.
TV7_Layer CreateFromInteger_ForSave(int64_t N) {
  const auto n = static_cast<uint32_t>(N);
  if ((n & 0x01000000u) == 0) throw ELayerException("CreateFromInteger_ForSave(" + IntToStr(N) + ")");
  const uint32_t code = (n >> 16) & 0xFF;
  const uint32_t value = n & 0xFFFF;
  switch (code) {
    case 0: return SignalLayer(value);
    case 1: return InternalPlaneLayer(value);
    case 2: return MechanicalLayer(value);
    case 3: return PartitionLayer(static_cast<int32_t>(value & 0xFF));
    case 0x80:
      switch (value) {
        case 1: return cGroup_Electrical;
        case 2: return cGroup_Mechanical;
        case 3: return cGroup_InternalPlanes;
        case 4: return cGroup_Signal;
        case 5: return cGroup_All;
        case 6: return cGroup_Mid;
        default: return cV7_NoLayer;
      }
    default: return cV7_NoLayer;
  }
}

// Climbs one step in the group tree. From mid layer ID 6 the path is mid, signal, electrical, all,
// then cV7_NoLayer. A caller that walks upward must stop there, because the parent of cV7_NoLayer
// is cGroup_All again.
TV7_Layer ParentLayer(TV7_Layer L) {
  const uint32_t v = L.ID;
  if (L == cGroup_Electrical || L == cGroup_Mechanical) return cGroup_All;
  if (L == cGroup_Mid) return cGroup_Signal;
  if (L == cGroup_Signal || L == cGroup_InternalPlanes) return cGroup_Electrical;
  if (L == cGroup_All) return cV7_NoLayer;
  if (L.Flags() == 0) {
    if (v == 1 || v == 32) return cGroup_Signal;
    if (InRange(v, 2, 31)) return cGroup_Mid;
    if (InRange(v, 39, 54)) return cGroup_InternalPlanes;
    if (InRange(v, 57, 72)) return cGroup_Mechanical;
    if (v <= 82) return cGroup_All;  // no layer and the other standard layers
    return cV7_NoLayer;
  }
  // Only values with nonzero flags get this far, so these tests place the extended layers; pad
  // masters and DRC detail then fall under cGroup_All through family 0.
  if (IsMidLayer(L)) return cGroup_Mid;
  if (IsMechanicalLayer(L)) return cGroup_Mechanical;
  if (IsInternalPlaneLayer(L)) return cGroup_InternalPlanes;
  if (L.Family() == 0) return cGroup_All;
  return cV7_NoLayer;
}

// ---------------------------------------------------------------- names

const std::string& PartitionName(int32_t P) {
  return P >= 0 && P < cPartitionCount ? kPartitionNames[P] : kEmpty;
}

const std::string& GroupName(int32_t Code) {
  return Code >= cV7_MidLayers && Code <= cMechanicalLayers ? kGroupNames[Code - cV7_MidLayers] : kEmpty;
}

std::string LayerName(TV7_Layer L) {
  if (IsLayerGroup(L)) {
    if (L == cGroup_Electrical) return GroupName(cElectricalLayers);
    if (L == cGroup_Mechanical) return GroupName(cMechanicalLayers);
    if (L == cGroup_InternalPlanes) return GroupName(cInternalPlaneLayers);
    if (L == cGroup_Signal) return GroupName(cSignalLayers);
    if (L == cGroup_All) return GroupName(cAllLayers);
    if (L == cGroup_Mid) return GroupName(cV7_MidLayers);
  }
  if (IsMechanicalLayer(L)) return kPartitionNames[eMechanicalLayers] + IntToStr(PartitionIndex(L));
  // PartitionIndex counts signal layers, so one is taken off: ID 2 is named "Mid Layer 1".
  if (IsMidLayer(L)) return kPartitionNames[eMidLayers] + IntToStr(PartitionIndex(L) - 1);
  if (IsInternalPlaneLayer(L)) return kPartitionNames[eInternalPlaneLayers] + IntToStr(PartitionIndex(L));
  return PartitionName(Partition(L));
}

// Tries numbered names first, then single layers, then groups. An unmatched name gives
// cV7_NoLayer, the same result as "No Layer", so callers cannot tell the two apart. A mechanical
// or plane number out of range throws from its constructor.
TV7_Layer LayerFromName(std::string_view Name) {
  const std::string upper = classlib::UpperCase(Name);
  int32_t n = 0;
  if (rtl::TryGetNumberAfterPrefix(upper, kPartitionNames[eMechanicalLayers], n)) return MechanicalLayer(n);
  if (rtl::TryGetNumberAfterPrefix(upper, kPartitionNames[eMidLayers], n)) return MidLayer(n);
  if (rtl::TryGetNumberAfterPrefix(upper, kPartitionNames[eInternalPlaneLayers], n)) return InternalPlaneLayer(n);
  for (int32_t p = 0; p < cPartitionCount; ++p) {
    // These entries are bare prefixes without a number and do not name a layer.
    if (p == eMidLayers || p == eInternalPlaneLayers || p == eMechanicalLayers) continue;
    if (SameText(upper, kPartitionNames[p])) return PartitionLayer(p);
  }
  for (int32_t code = cV7_MidLayers; code <= cMechanicalLayers; ++code)
    if (SameText(upper, GroupName(code))) return LayerFromConstant(code);
  return cV7_NoLayer;
}

// ---------------------------------------------------------------- object kinds

std::string GetStateString_PcbObjectId(int32_t N) {
  return N >= 0 && N < cObjectKindCount ? kObjectKindNames[N] : std::string();
}

// Replaces the old contents of ObjectKinds. "Arc,Via" sets bits 1 and 3, giving 0x0A; unknown
// names are skipped and repeated ones set the same bit again. Only the singular table names are
// compared, so plural output from ObjectKindsToString is not read back.
void StringToObjectKinds(const std::string& Value, TObjectSet& ObjectKinds) {
  ObjectKinds = 0;
  const std::vector<std::string> items = classlib::SplitDelimited(Value, ',');
  for (int32_t k = 0; k < cObjectKindCount; ++k)
    if (std::any_of(items.begin(), items.end(), [&](const std::string& s) { return SameText(s, kObjectKindNames[k]); }))
      ObjectKinds |= 1u << static_cast<uint32_t>(k);
}

std::string ObjectKindsToString(TObjectSet ObjectKinds, bool Plural) {
  std::vector<std::string> names;
  for (int32_t k = 0; k < cObjectKindCount; ++k) {
    if ((ObjectKinds & (1u << static_cast<uint32_t>(k))) == 0) continue;
    std::string name = kObjectKindNames[k];
    if (Plural) {
      // The rule for a final y would give "Polies", so this kind is handled first. The others
      // follow their ending: "Class" becomes "Classes" and "ComponentBody" becomes
      // "ComponentBodies".
      if (k == rtl::ePolyObject) name = "Polygons";
      else if (name.back() == 's') name += "es";
      else if (name.back() == 'y') name = name.substr(0, name.size() - 1) + "ies";
      else name += "s";
    }
    names.push_back(std::move(name));
  }
  // The list is ordered by the finished names, plural endings included, and not by bit number.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return classlib::CompareText(a, b) < 0; });
  std::string result;
  for (const std::string& n : names) result += (result.empty() ? "" : ", ") + n;
  return result;
}

// ---------------------------------------------------------------- name tables and constants

const char* const cExtendedHoleTypeNames[3] = {"Round", "Square", "Slot"};
// A const at namespace scope has internal linkage by default; the extern declarations in the
// header make these tables visible elsewhere. They also fix the lengths, so a new entry means
// changing both places.
const char* const cExtendedDrillTypeNames[4] = {"Drilled", "Punched", "Laser Drilled", "Plasma Drilled"};
const char* const c3DModelTypeNames[4] = {"Extruded", "Generic Step Model", "Cylinder", "Sphere"};
const char* const cModelDisplayModeNames[5] = {"Solid", "Transparent", "Wireframe", "Hidden", "Not Assigned"};
const char* const cBoardServerMessageNames[19] = {
    "Null", "Begin Modify", "Board Registration", "End Modify", "Cancel Modify", "Create", "Destroy",
    "Process Start", "Process End", "Process Cancel", "Yield To Robots", "Cycle End", "Cycle Start",
    "System InValid", "System Valid", "View Update", "Undo Register", "Store Robot State", "Recall Robot State"};
const char* const cComponentSideFilterNames[4] = {"Top Side Components", "Bottom Side Components",
                                                  "Inside Board Components", "Outside Board Components"};

namespace {
constexpr TLayerPartitionSet B(TLayerPartition p) { return PartitionBit(p); }
// Bits 1, 2 and 3, that is 0x0E. Adding the plane bit, 0x10, gives the electrical set 0x1E.
constexpr TLayerPartitionSet kSignal = B(eV7_TopLayer) | B(eMidLayers) | B(eV7_BottomLayer);
}  // namespace

// One bit covers a whole partition, so these sets cannot tell one mid, plane or mechanical layer
// from another. PartitionRange includes both ends and depends on the enum order; a partition
// inserted in the middle would shift the ranges.
const TNamedPartitionSet cPartitionSetConstants[] = {
    {"V7_FullLayerSet", PartitionRange(0, 26)},
    {"V7_AllLayers", PartitionRange(1, 16)},
    {"V7_EditableLayers", PartitionRange(1, 15)},
    {"V7_NonEditableLayers", PartitionRange(16, 23) | B(eV7_DRCDetailLayer)},
    {"V7_SignalLayers", kSignal},
    {"V7_cWidthRuleLayers", kSignal},
    {"V7_PadstackLayers", kSignal},
    {"V7_MidLayers", B(eMidLayers)},
    {"V7_InternalPlanes", B(eInternalPlaneLayers)},
    {"V7_InternalPlaneLayers", B(eInternalPlaneLayers)},
    {"V7_ElectricalLayers", kSignal | B(eInternalPlaneLayers)},
    {"V7_MechanicalLayers", B(eMechanicalLayers)},
    {"V7_MultiLayer", B(eV7_MultiLayer)},
    {"V7_MultiLayers", B(eV7_KeepOutLayer) | B(eV7_MultiLayer)},
    {"V7_OverlayLayers", B(eV7_TopOverlay) | B(eV7_BottomOverlay)},
    {"V7_SilkscreenLayers", B(eV7_TopOverlay) | B(eV7_BottomOverlay)},
    {"V7_SolderMaskLayers", B(eV7_TopSolder) | B(eV7_BottomSolder)},
    {"V7_PasteMaskLayers", B(eV7_TopPaste) | B(eV7_BottomPaste)},
    {"V7_InvertedLayers",
     B(eInternalPlaneLayers) | B(eV7_TopPaste) | B(eV7_BottomPaste) | B(eV7_TopSolder) | B(eV7_BottomSolder)},
    {"V7_MiscLayers", B(eV7_NoLayer) | PartitionRange(6, 26)},
    {"V7_PolygonLayers", kSignal | B(eMechanicalLayers) | PartitionRange(6, 15)},
    {"V7_ActiveIn3D", kSignal | B(eInternalPlaneLayers) | B(eV7_TopOverlay) | B(eV7_BottomOverlay) |
                          B(eV7_TopSolder) | B(eV7_BottomSolder) | B(eV7_ConnectLayer)},
    {"V7_NotActiveIn3D", B(eMechanicalLayers) | B(eV7_TopPaste) | B(eV7_BottomPaste) | B(eV7_DrillGuide) |
                             B(eV7_KeepOutLayer) | B(eV7_DrillDrawing) | B(eV7_MultiLayer)},
    // the top and bottom layers: never hidden
    {"cAlwaysVisibleLayers", B(eV7_TopLayer) | B(eV7_BottomLayer)},
};
// The header declares the array without a length, so other sources need this count to walk it.
const int32_t cPartitionSetConstantCount = sizeof cPartitionSetConstants / sizeof cPartitionSetConstants[0];

// The sets use legacy numbers, which equal the standard IDs: planes are 39 to 54 and mechanical
// layers 57 to 72. V6_MultiLayers is not contiguous, so it is the range 56 to 56 plus the extra
// member 74.
const TLegacyConstant cLegacyConstants[] = {
    {"cV6_MinLayer_WidthRule", 1, -1, -1},
    {"cV6_MaxLayer_WidthRule", 32, -1, -1},
    {"cV6_MaxWarehouseLayer", 75, -1, -1},
    {"cV6_WidthRuleLayers", 1, 32, -1},
    {"V6_MinLayer", 1, -1, -1},
    {"V6_MaxLayer", 82, -1, -1},
    {"V6_MaxBoardLayer", 74, -1, -1},
    {"V6_MaxRouteLayer", 32, -1, -1},
    {"V6_kMinInternalPlane", 39, -1, -1},
    {"V6_kMaxInternalPlane", 54, -1, -1},
    {"V6_cMaxEditableLayer", 74, -1, -1},
    {"V6_AllLayers", 1, 75, -1},
    {"V6_xAllLayers", 1, 74, -1},
    {"V6_MinMechanicalLayer", 57, -1, -1},
    {"V6_MaxMechanicalLayer", 72, -1, -1},
    {"V6_MultiLayers", 56, 56, 74},
    {"V6_SignalLayers", 1, 32, -1},
    {"V6_cMidLayers", 2, 31, -1},
    {"V6_InternalPlanes", 39, 54, -1},
    {"V6_MechanicalLayers", 57, 72, -1},
    {"V6_OverlayLayers", 33, 34, -1},
    {"V6_SolderMaskLayers", 37, 38, -1},
    {"eV6_IgnoreLayer", 0, -1, -1},
};
const int32_t cLegacyConstantCount = sizeof cLegacyConstants / sizeof cLegacyConstants[0];

// Fills Value to Last inclusive, so V6_OverlayLayers sets bits 33 and 34. An entry that is a plain
// number has Last at -1, which skips the loop and gives an empty set. Members must stay below
// cV6_LayerCount, as bitset::set throws beyond its size.
TV6_LayerSet LegacySet(const TLegacyConstant& C) {
  TV6_LayerSet s;
  for (int32_t i = C.Value; i <= C.Last; ++i) s.set(static_cast<size_t>(i));
  if (C.Extra >= 0) s.set(static_cast<size_t>(C.Extra));
  return s;
}

}  // namespace design
