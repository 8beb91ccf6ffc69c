#pragma once
// An example output generator: writes the board's layer stack (copper positions, dielectrics) and its
// drill layer pairs to a text file in the target folder.

#include "design/output_generator.h"

namespace outputs {

// The report's one setting: the record name that its parameter text carries.
class TLayerStackSettings : public design::TOutputSettings {
 public:
  using design::TOutputSettings::TOutputSettings;
  void SetState_Default() override { Record = "LayerStack"; }
  void Export_ToParameters(std::string& Buffer) override;
  void Import_FromParameters(const std::string& Buffer) override;
  std::string Record;
};

class TLayerStackFileMaker : public design::TOutputFileMaker {
 public:
  using design::TOutputFileMaker::TOutputFileMaker;
  void Generate() override;
};

// The report's lines for a board.
std::vector<std::string> LayerStackLines(design::TPcbBoard& Board);

// A generator with the report's factories filled.
classlib::IPtr<design::TOutputGenerator> CreateLayerStackReport();

}  // namespace outputs
