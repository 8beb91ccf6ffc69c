#pragma once
// Proxies of a whole board held by the board editor: its layers (with their place in the layer stack and
// their dielectrics), its drill layer pairs and its settings and output options.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "classlib/object.h"
#include "design/pcb_api.h"

namespace design {


class TLayerObject : public classlib::TObject {
  QL_DECLARE_CLASS(TLayerObject)

 public:
  TLayerObject(int32_t BoardHandle, uint8_t LayerNumber);
  virtual int32_t Transfer(uint8_t Direction);

  int32_t BoardHandle;
  uint8_t LayerNumber;
  TPcbString<255> Name;
  int32_t CopperThickness = 14000;
  TPcbString<255> DielectricMaterial;
  uint8_t DielectricType = eCore;
  double DielectricConstant = 4.8;
  int32_t DielectricHeight = 126000;
  uint8_t LayerByte1 = 0, LayerByte2 = 0;
  uint8_t PreviousLayer = 0, NextLayer = 0;
  uint8_t LayerByte3 = 0;

 protected:
  int32_t TransferDielectric(uint8_t Direction);
};

class TInternalPlane : public TLayerObject {
  QL_DECLARE_CLASS(TInternalPlane)

 public:
  TInternalPlane(int32_t BoardHandle, uint8_t LayerNumber);
  int32_t Transfer(uint8_t Direction) override;
  TPcbString<255> NetName;
};

class TPcblayerPair : public classlib::TObject {
 public:
  std::string Name;
  TV7_Layer LayerA, LayerB;
  uint8_t PairByte1 = 0, PairByte2 = 0;
};

struct TDielectric {
  TPcbString<255> Material;
  uint8_t Type = eCore;
  double Constant = 4.8;
  int32_t Height = 126000;
  TDielectric() { Material.Set("FR-4"); }
};

class TPcbBoard : public classlib::TObject {
  QL_DECLARE_CLASS(TPcbBoard)

 public:
  static constexpr int cPlotLayerCount = 109;
  using TLayerSetV6 = TV6_LayerSet;

  explicit TPcbBoard(int32_t Handle);
  virtual int32_t Transfer(uint8_t Direction);

  TLayerObject* FirstLayerInStack();
  // Nil when the neighbour is none or lies outside 1 .. 82.
  TLayerObject* NextLayerInStack(TLayerObject* O);
  // How many layers of S the stack walk meets up to and including O; 0 when O's layer is not in S. A stack
  // that runs in a circle is walked once.
  int32_t GetCopperLayerPosition(const TV6_LayerSet& S, TLayerObject* O);
  // 1 .. 82; nil for any other number.
  TLayerObject* LayerObject(int L) { return L >= 1 && L <= 82 ? LayerObjects[L].get() : nullptr; }

  int32_t Handle;
  int32_t BoardValue1 = 0;
  TPcbString<255> BoardText;
  uint8_t BoardByte1 = 0;
  int32_t BoardValue2 = 0, BoardValue3 = 0, BoardValue4 = 0, BoardValue5 = 0;
  uint8_t BoardByte2 = 0;
  uint8_t CurrentLayer = 0;
  int32_t BoardValue6 = 0;
  TDielectric TopDielectric, BottomDielectric;
  std::unique_ptr<TLayerObject> LayerObjects[83];  // index 0 stays empty
  uint32_t LayerInfo[83] = {};
  std::vector<std::unique_ptr<TPcblayerPair>> LayerPairs;
  uint8_t SplitPlaneMode = 1;
  uint8_t GridByte1 = 0, GridByte2 = 0, GridByte3 = 0, GridByte4 = 0, GridByte5 = 0;
  double GridValue[8] = {};
  int32_t GridInteger1 = 0;
  double GridCopy1 = 0, GridCopy2 = 0;
  int32_t OutputValue1 = 0, OutputValue2 = 0;
  uint8_t OutputByte[22] = {};
  uint8_t PlotLayers[cPlotLayerCount + 1] = {}, FlipLayers[cPlotLayerCount + 1] = {};
  uint8_t GerberByte[10] = {};  // GerberByte1 .. GerberByte10
  int32_t GerberValue[8] = {};  // GerberValue1 .. GerberValue8
  TPcbString<255> GerberText;
  TPcbString<255> PrinterText[3];
  uint8_t PrinterByte[13] = {};
  int32_t PrinterValue[3] = {};
  double PrinterReal[6] = {};
  TPcbRecord27 PrinterRecord;
  uint32_t PenA[9] = {}, PenB[9] = {};
  uint32_t CompositeA[83] = {}, CompositeB[83] = {}, CompositeD[83] = {};
  uint8_t CompositeC[83] = {};
  TPcbString<255> PlacerText1, PlacerText2;
  uint8_t PlacerByte[4] = {};
  uint8_t EcoByte = 0;
  TPcbString<255> EcoText;

 private:
  void TransferLayerPairs(uint8_t Direction);
  std::string LayerNameOf(TV7_Layer L);
  int32_t PositionOf(TV7_Layer L);
};

// The copper layers: the signal layers 1 .. 32 and the internal planes 39 .. 54.
TV6_LayerSet CopperLayerSet();

}  // namespace design
