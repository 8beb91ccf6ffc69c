/*
 * Checks layer values and the conversions around them: from index, V6 number and constant to a
 * layer ID, and from there to partition, stored integer, name and parent layer. Three number forms
 * run side by side: short IDs up to 82, long IDs made of a family base plus an index, and the
 * stored integers, which use bases of their own. Tables pin down single values, and a round trip
 * over the numbered families, standard layers and groups shows that integers and names lead back
 * to the same ID. The last test covers names and bit sets of object kinds.
 */
#include "design/layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "error_of.h"

namespace design {
namespace {

using classlib::EAssertionFailed;

// Every single layer: each index of each numbered family, the standard layers, the pad masters, the DRC
// details; then the six groups.
std::vector<TV7_Layer> EverySingleLayer() {
  std::vector<TV7_Layer> all;
  // Index 0 is left out because SignalLayer(0) is accepted but gives the signal group, 0x01010000,
  // rather than a single layer.
  for (int64_t i = 1; i <= 65535; ++i) all.push_back(SignalLayer(i));
  for (int64_t i = 1; i <= 65535; ++i) all.push_back(InternalPlaneLayer(i));
  for (int64_t i = 1; i <= 65535; ++i) all.push_back(MechanicalLayer(i));
  for (uint32_t v : {0u, 33u, 34u, 35u, 36u, 37u, 38u, 55u, 56u, 73u, 74u, 75u, 76u, 77u, 78u, 79u, 80u, 81u, 82u})
    all.push_back(TV7_Layer(v));
  for (uint32_t v : {0x00010018u, 0x00010019u, 0x0001001Au}) all.push_back(TV7_Layer(v));
  return all;
}
const TV7_Layer kGroups[] = {cGroup_Electrical, cGroup_Signal, cGroup_Mid, cGroup_InternalPlanes, cGroup_Mechanical,
                             cGroup_All};

using design_test::ErrorOf;

// Low indexes map to short IDs and the rest to base plus index. Planes 1 to 16 are 39 to 54, and
// plane 17 is 0x01040000 + 0x11. Signal layers stay short up to 31; index 32 becomes 0x01010020,
// because the short ID 32 is the bottom layer, reached by index 65535. Mid layers count one
// behind, so MidLayer(31) is signal layer 32.
TEST(Layer, ConstructorsMapIndexesToValues) {
  struct {
    TV7_Layer Got;
    uint32_t Want;
  } cases[] = {
      {SignalLayer(1), 1},           {SignalLayer(2), 2},           {SignalLayer(31), 31},
      {SignalLayer(32), 0x01010020}, {SignalLayer(65535), 32},      {SignalLayer(0), 0x01010000},
      {MidLayer(30), 31},            {MidLayer(31), 0x01010020},    {InternalPlaneLayer(1), 39},
      {InternalPlaneLayer(16), 54},  {InternalPlaneLayer(17), 0x01040011}, {MechanicalLayer(1), 57},
      {MechanicalLayer(16), 72},     {MechanicalLayer(65535), 0x0400FFFF}, {PartitionLayer(eMidLayers), 0x01020000},
      {PartitionLayer(12), 55},      {PartitionLayer(14), 73},      {PartitionLayer(23), 82},
      {PartitionLayer(26), 0x0001001A}, {LayerFromConstant(cIgnoreLayer), 0}, {LayerFromConstant(5), 4},
      {LayerFromConstant(cInternalPlane16), 54}, {LayerFromConstant(cDRCDetailLayer), 0x0001001A},
      {LayerFromConstant(cHighlightLayer), 78}, {LayerFromConstant(cViaHoleLayer), 82},
      {LayerFromConstant(cMechanicalLayers), 0x04000000}, {FromV6Layer(32), 32}, {FromV6Layer(40), 40},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got.ID, c.Want) << std::hex << c.Want;
}

TEST(Layer, ConstructorsRefuseOutOfRangeIndexes) {
  EXPECT_EQ(ErrorOf([] { SignalLayer(65536); }), "ELayerException: Creating SignalLayer(65536)");
  EXPECT_EQ(ErrorOf([] { SignalLayer(-1); }), "ELayerException: Creating SignalLayer(-1)");
  // Planes refuse index 0, while signal layers refuse values below 0 and above 65535.
  EXPECT_EQ(ErrorOf([] { InternalPlaneLayer(0); }), "ELayerException: Creating InternalPlaneLayer(0)");
  EXPECT_EQ(ErrorOf([] { MechanicalLayer(65536); }), "ELayerException: Creating MechanicalLayer(65536)");
  EXPECT_EQ(ErrorOf([] { CreateFromInteger_ForSave(5); }), "ELayerException: CreateFromInteger_ForSave(5)");
  EXPECT_THROW(PartitionLayer(27), EAssertionFailed);
  EXPECT_THROW(LayerFromConstant(93), EAssertionFailed);
  // Finding the expected text at position 0 compares the beginning alone, leaving whatever follows
  // in the assertion message open.
  EXPECT_EQ(ErrorOf([] { Partition(cGroup_Signal); }).rfind("EAssertionFailed: Could not find layer partition ID=16842752", 0), 0u);
  // Mechanical layers have V6 numbers up to index 16, which is 72, so 17 has none.
  EXPECT_EQ(ErrorOf([] { ToV6Layer(MechanicalLayer(17)); }).rfind("EAssertionFailed: TV7_Layer.Implicit(Mechanical Layer 17)", 0), 0u);
  EXPECT_EQ(ErrorOf([] { ToInteger_ForSave(TV7_Layer(0x02000005)); }).rfind("EAssertionFailed: ID = 33554437", 0), 0u);
}

TEST(Layer, QueriesAndPartitions) {
  EXPECT_TRUE(IsLayerGroup(cGroup_All));
  EXPECT_FALSE(IsLayerGroup(cV7_NoLayer));
  EXPECT_TRUE(IsSignalLayer(TV7_Layer(32)));
  EXPECT_TRUE(IsMidLayer(SignalLayer(40)));
  EXPECT_FALSE(IsMidLayer(cV7_BottomLayer));
  EXPECT_TRUE(IsInternalPlaneLayer(TV7_Layer(0x01040011)));
  EXPECT_TRUE(IsElectricalLayer(TV7_Layer(40)));
  EXPECT_TRUE(IsMechanicalLayer(TV7_Layer(60)));
  EXPECT_FALSE(IsSignalLayer(cGroup_Signal));
  EXPECT_EQ(Partition(TV7_Layer(5)), eMidLayers);
  EXPECT_EQ(Partition(TV7_Layer(32)), eV7_BottomLayer);
  EXPECT_EQ(Partition(TV7_Layer(74)), eV7_MultiLayer);
  EXPECT_EQ(Partition(cV7_BottomPadMaster), eV7_BottomPadMasterPlot);
  // The bottom layer answers 65535, not 32, so it sorts behind any mid layer. For a standard layer
  // the index is its partition number, as with 74, which gives 15.
  EXPECT_EQ(PartitionIndex(TV7_Layer(32)), 65535);
  EXPECT_EQ(PartitionIndex(TV7_Layer(59)), 3);
  EXPECT_EQ(PartitionIndex(TV7_Layer(0x0104002A)), 42);
  EXPECT_EQ(PartitionIndex(TV7_Layer(74)), 15);
  EXPECT_TRUE(IsValidV6Layer(TV7_Layer(82)));
  EXPECT_FALSE(IsValidV6Layer(cV7_DRCDetailLayer));
  // Signal layer 32 has the ID 0x01010020; it must not be confused with the short ID 32, the
  // bottom layer, which is valid.
  EXPECT_FALSE(IsValidV6Layer(SignalLayer(32)));
}

// The upper half of a stored integer names the kind: 0x0100 signal, 0x0101 plane, 0x0102
// mechanical, 0x0103 standard, 0x0180 group. The lower half is the index, so ID 39, plane 1, is
// stored as 0x01010001 and signal layer 300 as 0x0100012C. These bases overlap with those of the
// long IDs, so a stored integer must be converted before it is used as an ID.
TEST(Layer, StoredIntegersOfTheExamples) {
  struct {
    TV7_Layer Layer;
    uint32_t Stored;
  } cases[] = {{cV7_TopLayer, 0x01000001},     {cV7_BottomLayer, 0x0100FFFF},   {TV7_Layer(2), 0x01000002},
               {TV7_Layer(39), 0x01010001},    {TV7_Layer(59), 0x01020003},     {cV7_MultiLayer, 0x0103000F},
               {cV7_NoLayer, 0x01030000},      {cGroup_All, 0x01800005},        {cGroup_Mid, 0x01800006},
               {cV7_DRCDetailLayer, 0x0103001A}, {SignalLayer(300), 0x0100012C}, {cGroup_Electrical, 0x01800001}};
  for (const auto& c : cases) EXPECT_EQ(ToInteger_ForSave(c.Layer), c.Stored) << std::hex << c.Layer.ID;
}

TEST(Layer, EverySingleLayerAndGroupRoundTrips) {
  std::vector<TV7_Layer> all = EverySingleLayer();
  all.insert(all.end(), std::begin(kGroups), std::end(kGroups));
  for (TV7_Layer L : all) {
    // ASSERT ends the test at the first mismatch; with nearly two hundred thousand layers, EXPECT
    // could flood the output.
    ASSERT_EQ(CreateFromInteger_ForSave(ToInteger_ForSave(L)).ID, L.ID) << std::hex << L.ID;
    ASSERT_EQ(LayerFromName(LayerName(L)).ID, L.ID) << LayerName(L);
  }
  for (TV6_Layer v = 0; v < cV6_LayerCount; ++v) ASSERT_EQ(ToV6Layer(FromV6Layer(v)), v);
}

TEST(Layer, NamesAndNameLookup) {
  EXPECT_EQ(LayerName(TV7_Layer(2)), "Mid Layer 1");
  EXPECT_EQ(LayerName(TV7_Layer(0x01040014)), "Internal Plane 20");
  EXPECT_EQ(LayerName(TV7_Layer(59)), "Mechanical Layer 3");
  EXPECT_EQ(LayerName(cV7_NoLayer), "No Layer");
  EXPECT_EQ(LayerName(SignalLayer(65535)), "Bottom Layer");
  EXPECT_EQ(LayerName(TV7_Layer(38)), "Bottom Solder Mask");
  EXPECT_EQ(LayerName(cGroup_Electrical), "Electrical Layers");
  EXPECT_EQ(LayerFromName("mid layer 3").ID, 4u);
  EXPECT_EQ(LayerFromName("top overlay").ID, 33u);
  EXPECT_EQ(LayerFromName("All Layers").ID, cGroup_All.ID);
  EXPECT_EQ(LayerFromName("INTERNAL PLANE LAYERS").ID, cGroup_InternalPlanes.ID);
  // A family name without its number is simply unknown and gives layer 0, as does any unknown
  // name. "Internal Plane 0" is recognised, and its index is then refused with an exception.
  EXPECT_EQ(LayerFromName("Mid Layer").ID, 0u);
  EXPECT_EQ(LayerFromName("Nothing of the kind").ID, 0u);
  EXPECT_THROW(LayerFromName("Internal Plane 0"), ELayerException);
}

// Parents form a chain that can be followed through the table: 7 leads to 0x01020000, then
// 0x01010000, 0x01000000, 0xFFFF0000 and finally 0. Standard layers such as 33 go straight to
// 0xFFFF0000.
TEST(Layer, ParentLayers) {
  struct {
    uint32_t Layer, Parent;
  } cases[] = {{0, 0xFFFF0000},          {33, 0xFFFF0000},         {1, 0x01010000},          {32, 0x01010000},
               {7, 0x01020000},          {40, 0x01040000},         {60, 0x04000000},         {0x01020000, 0x01010000},
               {0x01010000, 0x01000000}, {0x01040000, 0x01000000}, {0x01000000, 0xFFFF0000}, {0x04000000, 0xFFFF0000},
               {0xFFFF0000, 0},          {0x01010040, 0x01020000}, {0x04000020, 0x04000000}, {0x01040020, 0x01040000},
               {0x00010018, 0xFFFF0000}};
  for (const auto& c : cases) EXPECT_EQ(ParentLayer(TV7_Layer(c.Layer)).ID, c.Parent) << std::hex << c.Layer;
}

TEST(Layer, ObjectKinds) {
  EXPECT_EQ(GetStateString_PcbObjectId(0), "No");
  EXPECT_EQ(GetStateString_PcbObjectId(26), "BoardOutline");
  EXPECT_EQ(GetStateString_PcbObjectId(27), "");
  const char* names[] = {"No", "Arc", "Pad", "Via", "Track", "Text", "Fill", "Connection", "Net", "Component",
                         "Poly", "Region", "ComponentBody", "Dimension", "Coordinate", "Class", "Rule", "FromTo",
                         "DifferentialPair", "Violation", "Embedded", "EmbeddedBoard", "SplitPlane", "Trace",
                         "SpareVia", "Board", "BoardOutline"};
  // The position of a name in the list is its kind number, and the bit set uses that number as the
  // bit, so "Via" at position 3 gives 8.
  for (int32_t k = 0; k < 27; ++k) {
    TObjectSet kinds = 0;
    StringToObjectKinds(names[k], kinds);
    EXPECT_EQ(kinds, 1u << k) << names[k];
  }
  // Starting with every bit set shows that the call replaces the old value instead of adding to
  // it. Commas, blanks and quotes separate names, and an unknown name is passed over.
  TObjectSet kinds = 0xFFFFFFFF;
  StringToObjectKinds("track, \"arc\" Pad,Nonsense", kinds);
  EXPECT_EQ(kinds, (1u << rtl::eArcObject) | (1u << rtl::ePadObject) | (1u << rtl::eTrackObject));
  // The result is sorted by the written names, not by kind number: the polygon kind has a higher
  // number than the track kind but comes first. Plurals are not formed by adding an s alone, as
  // Polygons and Classes show.
  EXPECT_EQ(ObjectKindsToString((1u << rtl::eArcObject) | (1u << rtl::eTrackObject) | (1u << rtl::ePolyObject), true),
            "Arcs, Polygons, Tracks");
  EXPECT_EQ(ObjectKindsToString(1u << rtl::eViaObject, true), "Vias");
  EXPECT_EQ(ObjectKindsToString(1u << rtl::eViaObject, false), "Via");
  EXPECT_EQ(ObjectKindsToString(1u << rtl::eBoardObject, true), "Boards");
  EXPECT_EQ(ObjectKindsToString((1u << rtl::eClassObject) | (1u << rtl::eBoardOutlineObject), true),
            "BoardOutlines, Classes");
  EXPECT_EQ(ObjectKindsToString(1u << rtl::eEmbeddedBoardObject, false), "EmbeddedBoard");
  EXPECT_EQ(ObjectKindsToString(0, true), "");
}

}  // namespace
}  // namespace design
