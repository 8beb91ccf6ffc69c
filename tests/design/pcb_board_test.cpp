/*
 * Checks how the board object exchanges its settings with the editor's exports: a test runs one
 * transfer against the fake editor, then compares fields or log lines. Direction 1 reads and
 * direction 2 writes. The fixture binds recording exports before each test, and a test swaps in
 * its own export where it needs chosen answers or a failure. Layers are transferred before layer
 * pairs, because a pair's name is built from the layers' names and their places in the stack.
 * Expected values contain call numbers, so an added or dropped logged call shifts them.
 */
#include "design/pcb_board.h"

#include <gtest/gtest.h>

#include "design/pcb_objects.h"
#include "error_of.h"
#include "pcb_fake_editor.h"

namespace design_test {
namespace {

using namespace design;

using PcbBoard = WithFakeEditor;

TEST_F(PcbBoard, WithoutTheEditorAReadKeepsTheDefaults) {
  UseFakeEditor(false);
  TPcbBoard b(5);
  EXPECT_EQ(b.Transfer(1), 0);
  EXPECT_EQ(b.LayerObject(1)->Name.Get(), "TopLayer");
  // Planes take the sixteen numbers 39 to 54, so 39 tests the lower end and 55, which must not
  // cast, the first number past the upper end.
  auto* plane = dynamic_cast<TInternalPlane*>(b.LayerObject(39));
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->Name.Get(), "InternalPlane1");
  EXPECT_EQ(plane->NetName.Get(), "(No Net)");
  EXPECT_EQ(dynamic_cast<TInternalPlane*>(b.LayerObject(55)), nullptr);
  for (int l = 1; l <= 82; ++l) {
    TLayerObject* o = b.LayerObject(l);
    EXPECT_EQ(o->CopperThickness, 14000);
    EXPECT_EQ(o->DielectricMaterial.Get(), "FR-4");
    EXPECT_EQ(o->DielectricType, 1);
    EXPECT_DOUBLE_EQ(o->DielectricConstant, 4.8);
    EXPECT_EQ(o->DielectricHeight, 126000);
  }
  // Layer objects start at 1; number 0 answers null, so a caller has to test the result before
  // using it.
  EXPECT_EQ(b.LayerObject(0), nullptr);
  EXPECT_EQ(b.TopDielectric.Material.Get(), "FR-4");
  EXPECT_EQ(b.BottomDielectric.Height, 126000);
  EXPECT_EQ(b.SplitPlaneMode, 1);
  EXPECT_TRUE(b.LayerPairs.empty());
}

TEST_F(PcbBoard, WriteRunsTheTwelveStepsInOrder) {
  TPcbBoard b(5);
  b.CurrentLayer = 33;
  b.BoardValue1 = 1, b.BoardText.Set("bt"), b.BoardByte1 = 2, b.BoardValue2 = 3, b.BoardValue3 = 4;
  b.BoardValue4 = 5, b.BoardValue5 = 6, b.BoardByte2 = 7, b.BoardValue6 = 8;
  // Each Gerber field gets its own number, so two swapped arguments show up in the logged line.
  for (int i = 0; i < 10; ++i) b.GerberByte[i] = static_cast<uint8_t>(i + 1);
  for (int i = 0; i < 8; ++i) b.GerberValue[i] = 101 + i;
  b.GerberText.Set("g");
  auto pair = std::make_unique<TPcblayerPair>();
  pair->LayerA = FromV6Layer(1), pair->LayerB = FromV6Layer(32), pair->PairByte1 = 61, pair->PairByte2 = 62;
  b.LayerPairs.push_back(std::move(pair));
  b.Transfer(2);

  const std::vector<std::string>& log = Log();
  // The terms follow the steps: board, 82 layer infos, two calls for each of 82 layers, split
  // planes, grids, output options, 109 plot layers, 109 flip layers, Gerber, printer, 8 pens, 82
  // composite layers, placer, change orders, the pair count with its one pair, and dielectrics.
  ASSERT_EQ(log.size(), 1u + 82 + 164 + 1 + 1 + 1 + 109 + 109 + 1 + 1 + 8 + 82 + 1 + 1 + 2 + 1);
  EXPECT_EQ(log[0], "PcbApi_QueryBoard(2, 5, 1, 'bt', 2, 3, 4, 5, 6, 7, L33, 8)");
  EXPECT_EQ(log[1], "PcbApi_QueryBoardLayerInfo(2, 5, 1, 0, 0, 0)");
  EXPECT_EQ(log[82], "PcbApi_QueryBoardLayerInfo(2, 5, 82, 0, 0, 0)");
  EXPECT_EQ(log[83], "PcbApi_QueryLayer(2, 1, 5, 'TopLayer', 14000, 0, 0, 0, 0, 0)");
  EXPECT_EQ(log[84], "PcbApi_QueryLayerDielectric(2, 1, 5, 'FR-4', 1, 4.8, 126000)");
  // Layer L's own call sits at index 83 + 2 (L - 1), so plane 39 is at 159. A plane goes through a
  // different export, which carries the net name as well.
  EXPECT_EQ(log[83 + 2 * 38], "PcbApi_QueryInternalPlane(2, 39, 5, 'InternalPlane1', 14000, 0, 0, 0, 0, '(No Net)')");
  size_t i = 83 + 164;
  EXPECT_EQ(log[i++], "PcbApi_QueryBoardSplitPlaneMode(2, 5, 1)");
  // Searching backwards from position 0 tests for a prefix, so the option values after the handle
  // are left unchecked here.
  EXPECT_EQ(log[i++].rfind("PcbApi_QueryBoardGridsEx(2, 5,", 0), 0u);
  EXPECT_EQ(log[i++].rfind("PcbApi_QueryBoardOutputOptions(2, 5,", 0), 0u);
  EXPECT_EQ(log[i], "PcbApi_QueryBoardOutputOptionsPlotLayers(2, 5, 1, 0)");
  i += 109;
  EXPECT_EQ(log[i], "PcbApi_QueryBoardOutputOptionsFlipLayers(2, 5, 1, 0)");
  i += 109;
  EXPECT_EQ(log[i++], "PcbApi_QueryBoardGerberOptions(2, 5, 1, 2, 3, 4, 7, 5, 6, 101, 102, 103, 104, 105, 'g', 106, 8, "
                      "10, 107, 108, 9)");
  EXPECT_EQ(log[i++].rfind("PcbApi_QueryBoardPrinterOptions(2, 5, '', '', '',", 0), 0u);
  EXPECT_EQ(log[i], "PcbApi_QueryBoardPrinterOptionsPlotterPen(2, 5, 1, 0, 0)");
  i += 8;
  EXPECT_EQ(log[i], "PcbApi_QueryBoardPrinterOptionsCompositeLayer(2, 5, 1, 0, 0, 0, 0)");
  i += 82;
  EXPECT_EQ(log[i++], "PcbApi_QueryBoardAdvancedPlacerOptions(2, 5, '', '', 0, 0, 0, 0)");
  EXPECT_EQ(log[i++], "PcbApi_QueryBoardEngineeringChangeOrderOptions(2, 5, 0, '')");
  EXPECT_EQ(log[i++], "PcbApi_QueryBoardLayerPairsCount(5, 1, 2)");
  // PairByte2 is passed ahead of PairByte1, hence 62 before 61.
  EXPECT_EQ(log[i++], "PcbApi_QueryBoardLayerPairAt(2, 5, 0, L1, L32, 62, 61)");
  EXPECT_EQ(log[i++], "PcbApi_QueryBoardExternalDielectrics(2, 5, 'FR-4', 1, 4.8, 126000, 'FR-4', 1, 4.8, 126000)");
}

TEST_F(PcbBoard, ReadCopiesTheGridsAndConvertsTheCurrentLayer) {
  TFakeEditor::Get().Fill = true;
  // With Fill on, the recording export would answer a count in the hundreds of thousands, so a
  // fixed count of 2 stands in. It writes no log line and so takes no call number.
  Replace("PcbApi_QueryBoardLayerPairsCount", +[](int32_t, PI C, uint8_t) -> int32_t {
    *C = 2;
    return 0;
  });
  TPcbBoard b(5);
  b.Transfer(1);
  EXPECT_EQ(b.CurrentLayer, 11);  // the layer at position 11 of the board call
  EXPECT_EQ(b.BoardText.Get(), "c1p4");
  // That is board, 82 layer infos, 164 layer calls, split planes and then the grids: call 249. The
  // doubles are therefore 249.09 and 249.15, and the Integer at position 11 is 249011.
  const size_t grids = 1 + 82 + 164 + 1 + 1;  // the call number of the grid call
  EXPECT_DOUBLE_EQ(b.GridCopy1, grids + 0.09);  // GridValue3 sits at position 9
  EXPECT_DOUBLE_EQ(b.GridCopy2, grids + 0.15);  // GridValue7 at position 15
  EXPECT_EQ(b.GridByte4, 3);
  EXPECT_EQ(b.GridInteger1, static_cast<int32_t>(grids * 1000 + 11));
  EXPECT_EQ(b.SplitPlaneMode, 3);
  ASSERT_EQ(b.LayerPairs.size(), 2u);
  // Each pair call fills LayerA and LayerB from positions 4 and 5, PairByte2 and PairByte1 from 6 and 7.
  // Layer L's own call is number 84 + 2 (L - 1) and fills its name from position 4; every layer names a
  // previous one (position 8), so the stack is empty, both positions are 0 and LayerB comes first.
  EXPECT_EQ(b.LayerPairs[1]->Name, "c92p4 - c90p4");
  EXPECT_EQ(b.FirstLayerInStack(), nullptr);
  EXPECT_EQ(b.LayerPairs[1]->PairByte1, 7);
  EXPECT_EQ(b.LayerPairs[1]->PairByte2, 6);
}

// The replaced exports are lambdas without captures, since they must convert to plain function
// pointers; the data they answer from therefore has to be static. It outlives a test, so the test
// using it sets all of it first.
struct TStack {
  static inline uint8_t Prev[83], Next[83];
  static inline int32_t PairCount, CountAnswer;
  static inline uint8_t PairA[4], PairB[4];
};

TEST_F(PcbBoard, PairNamesPutTheUpperLayerFirstAndTheStackWalkEnds) {
  std::fill(std::begin(TStack::Prev), std::end(TStack::Prev), 0);
  std::fill(std::begin(TStack::Next), std::end(TStack::Next), 0);
  // Top -> MidLayer1 -> Bottom.
  TStack::Next[1] = 2, TStack::Prev[2] = 1, TStack::Next[2] = 32, TStack::Prev[32] = 2;
  const uint8_t a[] = {32, 2, 57, 0}, bb[] = {1, 32, 58, 1};
  std::copy(a, a + 4, TStack::PairA);
  std::copy(bb, bb + 4, TStack::PairB);
  TStack::PairCount = 4, TStack::CountAnswer = 0;
  Replace("PcbApi_QueryLayer", +[](uint8_t, uint8_t L, int32_t, PS255, PI, PB, PB, PB P, PB N, PB) -> int32_t {
    *P = TStack::Prev[L], *N = TStack::Next[L];
    return 0;
  });
  Replace("PcbApi_QueryBoardLayerPairsCount", +[](int32_t, PI C, uint8_t) -> int32_t {
    *C = TStack::PairCount;
    return TStack::CountAnswer;
  });
  // The index picks one entry of PairA and PairB. Both arrays hold four, so PairCount must not
  // exceed 4.
  Replace("PcbApi_QueryBoardLayerPairAt", +[](uint8_t, int32_t, int32_t I, PL A, PL B, PB, PB) -> int32_t {
    *A = FromV6Layer(TStack::PairA[I]), *B = FromV6Layer(TStack::PairB[I]);
    return 0;
  });
  TPcbBoard b(5);
  b.Transfer(1);
  ASSERT_EQ(b.LayerPairs.size(), 4u);
  // The pair arrived as layers 32 and 1. Their positions in the chain are 3 and 1, so the lower
  // position is named first.
  EXPECT_EQ(b.LayerPairs[0]->Name, "TopLayer - BottomLayer");
  EXPECT_EQ(b.LayerPairs[1]->Name, "MidLayer1 - BottomLayer");
  EXPECT_EQ(b.LayerPairs[2]->Name, "Mechanical2 - Mechanical1");  // both at 0: LayerB first
  EXPECT_EQ(b.LayerPairs[3]->Name, "NoLayer - TopLayer");       // no object: its default name, position 0
  EXPECT_EQ(b.GetCopperLayerPosition(CopperLayerSet(), b.LayerObject(32)), 3);
  EXPECT_EQ(b.GetCopperLayerPosition(CopperLayerSet(), b.LayerObject(57)), 0);
  EXPECT_EQ(b.FirstLayerInStack(), b.LayerObject(1));

  // A second read replaces the pairs; a failing count reads none.
  TStack::CountAnswer = 3;
  // The export still writes 4 into the count, but its answer of 3 makes the read ignore that and
  // drop the old pairs.
  b.Transfer(1);
  EXPECT_TRUE(b.LayerPairs.empty());

  // A stack that runs in a circle is walked once; a neighbour past 82 ends it.
  b.LayerObject(2)->NextLayer = 1;
  // The chain is now 1, 2, 1 and so on. Plane 39 is not in it, and its answer is the 2 layers
  // counted before the walk came round.
  EXPECT_EQ(b.GetCopperLayerPosition(CopperLayerSet(), b.LayerObject(39)), 2);
  b.LayerObject(2)->NextLayer = 90;
  EXPECT_EQ(b.NextLayerInStack(b.LayerObject(2)), nullptr);
  // The first layer has to be one without a previous layer; once all 82 name one, there is no
  // start and the answer is null.
  for (int l = 1; l <= 82; ++l) b.LayerObject(l)->PreviousLayer = 1;
  EXPECT_EQ(b.FirstLayerInStack(), nullptr);
}

TEST_F(PcbBoard, ACurrentLayerWithoutLegacyNumberEndsTheTransfer) {
  // The legacy numbers hold mechanical layers 1 to 16, so 17 cannot be converted when the board
  // call returns it.
  Replace("PcbApi_QueryBoard", +[](uint8_t, int32_t, PI, PS255, PB, PI, PI, PI, PI, PB, PL L, PI) -> int32_t {
    *L = MechanicalLayer(17);
    return 0;
  });
  TPcbBoard b(5);
  EXPECT_EQ(ErrorOf([&] { b.Transfer(1); }).rfind("EAssertionFailed: TV7_Layer.Implicit(Mechanical Layer 17)", 0), 0u);
  // The replaced board call logs nothing, so an empty log means that the error came before the
  // first layer call.
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace design_test
