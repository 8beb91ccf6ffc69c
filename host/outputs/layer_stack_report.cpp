#include "host/outputs/layer_stack_report.h"

#include <fstream>

#include "rtl/parameter_list.h"

namespace outputs {

using namespace design;

void TLayerStackSettings::Export_ToParameters(std::string& Buffer) { Buffer = "Record=" + Record; }

void TLayerStackSettings::Import_FromParameters(const std::string& Buffer) {
  rtl::TParameterList parameters;
  parameters.SetState_FromString(Buffer);
  parameters.GetState_ParameterAsString("Record", Record);
}

std::vector<std::string> LayerStackLines(TPcbBoard& Board) {
  std::vector<std::string> lines{"Layer stack of " + Board.BoardText.Get()};
  const TV6_LayerSet copper = CopperLayerSet();
  bool seen[83] = {};
  for (TLayerObject* o = Board.FirstLayerInStack(); o && !seen[o->LayerNumber]; o = Board.NextLayerInStack(o)) {
    seen[o->LayerNumber] = true;
    char constant[32];
    std::snprintf(constant, sizeof constant, "%g", o->DielectricConstant);
    lines.push_back(std::to_string(Board.GetCopperLayerPosition(copper, o)) + " " + o->Name.Get() + " copper " +
                    std::to_string(o->CopperThickness) + " dielectric " + o->DielectricMaterial.Get() + " " +
                    constant + " " + std::to_string(o->DielectricHeight));
  }
  for (const auto& pair : Board.LayerPairs) lines.push_back("Pair " + pair->Name);
  return lines;
}

void TLayerStackFileMaker::Generate() {
  TPcbBoard* board = Board();
  std::string file = MakeOutputFilename("", "txt");
  Notify_BeginGeneratingOutputFile(file);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (board)
    for (const std::string& line : LayerStackLines(*board)) out << line << '\n';
  out.close();
  SetOutputStatus(board && static_cast<bool>(out));
  // Only a file that was written is announced as made.
  if (!out)
    ShowError("Cannot write " + file);
  else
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
