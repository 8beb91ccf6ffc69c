#include "host/outputs/layer_stack_report.h"

#include <charconv>

#include "classlib/exception.h"
#include "design/board_units.h"
#include "platform/atomic_file.h"
#include "rtl/parameter_list.h"

namespace outputs {

using namespace design;

void TLayerStackSettings::Export_ToParameters(std::string& Buffer) { Buffer = "Record=" + Record; }

void TLayerStackSettings::Import_FromParameters(const std::string& Buffer) {
  rtl::TParameterList parameters;
  parameters.SetState_FromString(Buffer);
  parameters.GetState_ParameterAsString("Record", Record);
}

namespace {

std::string LayerLine(int32_t Position, const TLayerObject& Layer) {
  // Six significant digits as %g writes them, with "." as the lengths beside it have, whatever the locale.
  char constant[32];
  const auto end = std::to_chars(constant, constant + sizeof constant, Layer.DielectricConstant,
                                 std::chars_format::general, 6).ptr;
  return "Layer " + std::to_string(Position) + " (" + Layer.Name.Get() + "): copper " +
         CoordUnitToString(Layer.CopperThickness, eImperial) + " thick; dielectric " + Layer.DielectricMaterial.Get() +
         ", " + CoordUnitToString(Layer.DielectricHeight, eImperial) + " thick, constant " +
         std::string(constant, end);
}

}  // namespace

std::vector<std::string> LayerStackLines(TPcbBoard& Board) {
  std::vector<std::string> lines{cLayerStackHeading + Board.BoardText.Get()};
  const TV6_LayerSet copper = CopperLayerSet();
  bool seen[83] = {};
  for (TLayerObject* o = Board.FirstLayerInStack(); o && !seen[o->LayerNumber]; o = Board.NextLayerInStack(o)) {
    seen[o->LayerNumber] = true;
    lines.push_back(LayerLine(Board.GetCopperLayerPosition(copper, o), *o));
  }
  for (const auto& pair : Board.LayerPairs) lines.push_back(cDrillPair + pair->Name);
  return lines;
}

void TLayerStackFileMaker::Generate() {
  TPcbBoard* board = Board();
  std::string file = MakeOutputFilename("", "txt");
  Notify_BeginGeneratingOutputFile(file);
  std::string text;
  if (board)
    for (const std::string& line : LayerStackLines(*board)) text += line + '\n';
  // Written whole or not at all: a report that an earlier run wrote stays as it was when this one cannot be
  // written (a full disk, a file-size limit), and only a file that was written is announced as made.
  try {
    platform::WriteFileAtomically(file, text);
  } catch (const classlib::EStreamError& e) {
    SetOutputStatus(false);
    ShowError(e.Message());
    return;
  }
  SetOutputStatus(board != nullptr);
  Notify_FinishGeneratingOutputFile(file);
}

classlib::IPtr<TOutputGenerator> CreateLayerStackReport() {
  auto g = classlib::MakeInterfaced<TOutputGenerator>();
  g->Name = "Layer Stack Report";
  g->SettingsFactory = [](TOutputGenerator* G) -> std::unique_ptr<TOutputSettings> {
    auto s = std::make_unique<TLayerStackSettings>(G);
    s->SetState_Default();
    return s;
  };
  g->FileMakerFactory = [](TOutputSettings* S) -> std::unique_ptr<TOutputFileMaker> {
    return std::make_unique<TLayerStackFileMaker>(S);
  };
  return g;
}

}  // namespace outputs
