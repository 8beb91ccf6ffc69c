#pragma once
// An example output generator: writes the board's layer stack (copper positions and thicknesses,
// dielectrics) and its drill layer pairs to a text file in the target folder.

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

// The report's first line: this, then the board's file.
inline constexpr const char* cLayerStackHeading = "Layer stack of ";
// A drill pair's line: this, then the pair's name.
inline constexpr const char* cDrillPair = "Drill pair: ";

// The report's lines for a board: the heading, a line per layer of the stack from the top, a line per drill
// pair. A layer's line gives its position among the copper layers, its name, the thickness of its copper,
// and its dielectric's material, thickness and dielectric constant (relative permittivity, without unit),
// thicknesses in mil: "Layer 1 (Top): copper 1.4mil thick; dielectric FR-4, 12.6mil thick, constant 4.8".
std::vector<std::string> LayerStackLines(design::TPcbBoard& Board);

// A generator with the report's factories filled.
classlib::IPtr<design::TOutputGenerator> CreateLayerStackReport();

}  // namespace outputs
