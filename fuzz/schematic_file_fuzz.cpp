// The stand-in schematic editor's file reader: any text either gives a sheet or is refused with
// ESchematicFileError naming the file and a line. A sheet read is written as a save writes it, and that text
// reads back to the same text (or the writer refuses, naming the file).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "host/sch/sch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string file = "fuzz.qsch";
  schhost::TSchematic schematic;
  try {
    schematic = schhost::ParseSchematic(text, file);
  } catch (const schhost::ESchematicFileError& e) {
    fuzz::Check(e.Message().rfind(file + ":", 0) == 0);
    return 0;
  }
  fuzz::Check(schematic.Sheet.Get() != nullptr);
  std::string saved;
  try {
    saved = schhost::SchematicText(schematic, file);
  } catch (const schhost::ESchematicFileError& e) {
    fuzz::Check(e.Message().rfind(file + ":", 0) == 0);
    return 0;
  }
  const schhost::TSchematic back = schhost::ParseSchematic(saved, file);
  fuzz::Check(back.Objects.size() == schematic.Objects.size());
  fuzz::Check(schhost::SchematicText(back, file) == saved);
  return 0;
}
