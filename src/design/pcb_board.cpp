/*
 * Moves a board's settings, layers and layer pairs between these objects and the board editor,
 * through the PcbApi wrappers. One direction byte, D, goes down every transfer: 1 reads from the
 * editor into the fields, and other values send the fields out. The board's Transfer runs the
 * whole exchange and hands each layer its own part. Layers link to each other by number through
 * PreviousLayer and NextLayer, and the stack walk at the end follows those links to find copper
 * positions, which in turn decide how layer pairs are named. A wrapper whose entry point is absent
 * answers its default and leaves the fields passed to it untouched.
 */
#include "design/pcb_board.h"

#include "design/pcb_objects.h"

namespace design {

QL_DEFINE_CLASS(TLayerObject, classlib::TObject)
QL_DEFINE_CLASS(TInternalPlane, TLayerObject)
QL_DEFINE_CLASS(TPcbBoard, classlib::TObject)

TLayerObject::TLayerObject(int32_t BoardHandle, uint8_t LayerNumber)
    : BoardHandle(BoardHandle), LayerNumber(LayerNumber) {
  // The bound check keeps a number past the table from indexing cLayerStrings; such a layer starts
  // with an empty name.
  Name.Set(LayerNumber < cV6_LayerCount ? cLayerStrings[LayerNumber] : "");
  DielectricMaterial.Set("FR-4");
}

// Both Transfer versions call this after their own query, so planes and ordinary layers exchange
// dielectric data alike.
int32_t TLayerObject::TransferDielectric(uint8_t D) {
  return PcbApi_QueryLayerDielectric(D, LayerNumber, BoardHandle, &DielectricMaterial, &DielectricType,
                                     &DielectricConstant, &DielectricHeight);
}

int32_t TLayerObject::Transfer(uint8_t D) {
  int32_t r = PcbApi_QueryLayer(D, LayerNumber, BoardHandle, &Name, &CopperThickness, &LayerByte1, &LayerByte2,
                                &PreviousLayer, &NextLayer, &LayerByte3);
  // The dielectric's own result is not passed on: the caller gets the code of the layer query
  // alone.
  TransferDielectric(D);
  return r;
}

TInternalPlane::TInternalPlane(int32_t BoardHandle, uint8_t LayerNumber) : TLayerObject(BoardHandle, LayerNumber) {
  NetName.Set("(No Net)");
}

// Planes use a separate entry point that carries NetName where the plain layer query carries
// LayerByte3, so LayerByte3 is not exchanged for a plane.
int32_t TInternalPlane::Transfer(uint8_t D) {
  int32_t r = PcbApi_QueryInternalPlane(D, LayerNumber, BoardHandle, &Name, &CopperThickness, &LayerByte1,
                                        &LayerByte2, &PreviousLayer, &NextLayer, &NetName);
  TransferDielectric(D);
  return r;
}

// 48 layers in all: 1 to 32, and 39 to 54, the same numbers for which the board constructor builds
// TInternalPlane objects. The two ranges must stay in step.
TV6_LayerSet CopperLayerSet() {
  TV6_LayerSet s;
  for (int l = 1; l <= 32; ++l) s.set(l);
  for (int l = 39; l <= 54; ++l) s.set(l);
  return s;
}

TPcbBoard::TPcbBoard(int32_t Handle) : Handle(Handle) {
  // Fills every slot from 1 to 82, because Transfer and FirstLayerInStack dereference them without
  // a null check.
  for (uint8_t l = 1; l <= 82; ++l) {
    if (l >= 39 && l <= 54) LayerObjects[l] = std::make_unique<TInternalPlane>(Handle, l);
    else LayerObjects[l] = std::make_unique<TLayerObject>(Handle, l);
  }
}

int32_t TPcbBoard::Transfer(uint8_t D) {
  // The editor takes a TV7_Layer while the board keeps the V6 number, so a local carries the value
  // in and is converted back after the call, whichever the direction.
  TV7_Layer current = FromV6Layer(CurrentLayer);
  int32_t r = PcbApi_QueryBoard(D, Handle, &BoardValue1, &BoardText, &BoardByte1, &BoardValue2, &BoardValue3,
                                &BoardValue4, &BoardValue5, &BoardByte2, &current, &BoardValue6);
  CurrentLayer = static_cast<uint8_t>(ToV6Layer(current));
  for (uint8_t l = 1; l <= 82; ++l) {
    uint8_t unused1 = 0, unused2 = 0;  // the board keeps neither; a write passes zeros
    PcbApi_QueryBoardLayerInfo(D, Handle, l, &unused1, &unused2, &LayerInfo[l]);
  }
  // Must come before TransferLayerPairs, which on a read builds pair names from the layers' names
  // and stack links.
  for (int l = 1; l <= 82; ++l) LayerObjects[l]->Transfer(D);
  PcbApi_QueryBoardSplitPlaneMode(D, Handle, &SplitPlaneMode);
  PcbApi_QueryBoardGridsEx(D, Handle, &GridByte4, &GridByte1, &GridByte2, &GridByte3, &GridValue[0], &GridValue[1],
                           &GridValue[2], &GridValue[3], &GridInteger1, &GridByte5, &GridValue[4], &GridValue[5],
                           &GridValue[6], &GridValue[7]);
  // These copies are refreshed after the call in both directions and are not sent themselves, so a
  // change made only to a copy is overwritten here.
  GridCopy1 = GridValue[2];
  GridCopy2 = GridValue[6];
  uint8_t* o = OutputByte;
  PcbApi_QueryBoardOutputOptions(D, Handle, &OutputValue1, &OutputValue2, o, o + 1, o + 2, o + 3, o + 4, o + 5,
                                 o + 6, o + 7, o + 8, o + 9, o + 10, o + 11, o + 12, o + 13, o + 14, o + 15, o + 16,
                                 o + 17, o + 18, o + 19, o + 20, o + 21);
  for (uint8_t p = 1; p <= cPlotLayerCount; ++p) PcbApi_QueryBoardOutputOptionsPlotLayers(D, Handle, p, &PlotLayers[p]);
  for (uint8_t p = 1; p <= cPlotLayerCount; ++p) PcbApi_QueryBoardOutputOptionsFlipLayers(D, Handle, p, &FlipLayers[p]);
  uint8_t* g = GerberByte;  // g[i] is GerberByte(i + 1)
  int32_t* v = GerberValue;
  // The bytes do not go in array order: g + 6 comes before g + 4 and g + 5, and g + 8 comes last.
  // They share one pointer type, so the compiler would not notice a swap.
  PcbApi_QueryBoardGerberOptions(D, Handle, g, g + 1, g + 2, g + 3, g + 6, g + 4, g + 5, v, v + 1, v + 2, v + 3,
                                 v + 4, &GerberText, v + 5, g + 7, g + 9, v + 6, v + 7, g + 8);
  uint8_t* b = PrinterByte;
  double* f = PrinterReal;
  PcbApi_QueryBoardPrinterOptions(D, Handle, &PrinterText[0], &PrinterText[1], &PrinterText[2], b, b + 1, b + 2,
                                  b + 3, b + 4, b + 5, &PrinterValue[0], f, f + 1, f + 2, &PrinterRecord, b + 6, b + 7,
                                  f + 3, f + 4, f + 5, &PrinterValue[1], &PrinterValue[2], b + 8, b + 9, b + 10,
                                  b + 11, b + 12);
  for (uint8_t n = 1; n <= 8; ++n) PcbApi_QueryBoardPrinterOptionsPlotterPen(D, Handle, n, &PenA[n], &PenB[n]);
  for (uint8_t l = 1; l <= 82; ++l)
    PcbApi_QueryBoardPrinterOptionsCompositeLayer(D, Handle, l, &CompositeA[l], &CompositeB[l], &CompositeC[l],
                                                  &CompositeD[l]);
  PcbApi_QueryBoardAdvancedPlacerOptions(D, Handle, &PlacerText1, &PlacerText2, &PlacerByte[0], &PlacerByte[1],
                                         &PlacerByte[2], &PlacerByte[3]);
  PcbApi_QueryBoardEngineeringChangeOrderOptions(D, Handle, &EcoByte, &EcoText);
  TransferLayerPairs(D);
  PcbApi_QueryBoardExternalDielectrics(D, Handle, &TopDielectric.Material, &TopDielectric.Type,
                                       &TopDielectric.Constant, &TopDielectric.Height, &BottomDielectric.Material,
                                       &BottomDielectric.Type, &BottomDielectric.Constant, &BottomDielectric.Height);
  // Reports the first board query only; the results of the later calls are not checked.
  return r;
}

std::string TPcbBoard::LayerNameOf(TV7_Layer L) {
  int32_t n = ToV6Layer(L);
  TLayerObject* o = LayerObject(n);
  return o ? o->Name.Get() : cLayerStrings[n];
}

// A layer without an object gets 0, the same answer as a layer outside the copper set.
int32_t TPcbBoard::PositionOf(TV7_Layer L) {
  TLayerObject* o = LayerObject(ToV6Layer(L));
  return o ? GetCopperLayerPosition(CopperLayerSet(), o) : 0;
}

void TPcbBoard::TransferLayerPairs(uint8_t D) {
  if (D == 1) {
    LayerPairs.clear();
    int32_t count = 0;
    // A nonzero result counts as failure and leaves the list empty, as does an absent entry point,
    // since count starts at 0.
    if (PcbApi_QueryBoardLayerPairsCount(Handle, &count, 1) != 0) count = 0;
    for (int32_t i = 0; i < count; ++i) {
      auto pair = std::make_unique<TPcblayerPair>();
      PcbApi_QueryBoardLayerPairAt(D, Handle, i, &pair->LayerA, &pair->LayerB, &pair->PairByte2, &pair->PairByte1);
      // The layer nearer the top comes first; LayerB on a tie.
      std::string a = LayerNameOf(pair->LayerA), b = LayerNameOf(pair->LayerB);
      // With a stack of 1, 39, 32, a pair with LayerA 32 and LayerB 1 has positions 3 and 1, so
      // LayerB's name leads. A layer that is not copper has position 0 and so goes ahead of a
      // copper one.
      std::string name = PositionOf(pair->LayerA) >= PositionOf(pair->LayerB) ? b + " - " + a : a + " - " + b;
      pair->Name = TPcbString<255>::CutText(name, 255);
      LayerPairs.push_back(std::move(pair));
    }
  } else {
    // The count is sent before the pairs. The loop tests the list's own size, so a value the call
    // might leave in count cannot alter it. Names are not sent.
    int32_t count = static_cast<int32_t>(LayerPairs.size());
    PcbApi_QueryBoardLayerPairsCount(Handle, &count, D);
    for (int32_t i = 0; i < static_cast<int32_t>(LayerPairs.size()); ++i) {
      TPcblayerPair& p = *LayerPairs[i];
      PcbApi_QueryBoardLayerPairAt(D, Handle, i, &p.LayerA, &p.LayerB, &p.PairByte2, &p.PairByte1);
    }
  }
}

TLayerObject* TPcbBoard::FirstLayerInStack() {
  // Several layers may have no predecessor; the lowest number wins.
  for (int l = 1; l <= 82; ++l)
    if (LayerObjects[l]->PreviousLayer == 0) return LayerObjects[l].get();
  return nullptr;
}

TLayerObject* TPcbBoard::NextLayerInStack(TLayerObject* O) { return O ? LayerObject(O->NextLayer) : nullptr; }

// Gives the 1-based place of O among the layers of S, counted down the stack, or 0 when O is null
// or not in S. Layers outside S are walked but not counted: for 1, 60, 39 with the copper set,
// layer 39 has position 2. If the walk never meets O, the result is the number of S layers it
// passed.
int32_t TPcbBoard::GetCopperLayerPosition(const TV6_LayerSet& S, TLayerObject* O) {
  if (!O || O->LayerNumber >= cV6_LayerCount || !S.test(O->LayerNumber)) return 0;
  // Indexed by layer number up to 82; it ends the walk if the links form a loop.
  bool visited[83] = {};
  int32_t count = 0;
  for (TLayerObject* l = FirstLayerInStack(); l && !visited[l->LayerNumber]; l = NextLayerInStack(l)) {
    visited[l->LayerNumber] = true;
    if (S.test(l->LayerNumber)) ++count;
    if (l == O) break;
  }
  return count;
}

}  // namespace design
