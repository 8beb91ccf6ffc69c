// The option definition reader with command generation: any text reads or fails with a located error;
// the generated lines never hold a line break or an empty line, whatever the values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/exception.h"
#include "fpga/fpga_options.h"

namespace {
bool Clean(const std::vector<std::string>& Lines) {
  for (const auto& line : Lines)
    if (line.empty() || line.find_first_of("\r\n") != std::string::npos) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fpga::SetDeviceLookup([](const std::string&) { return classlib::IPtr<rtl::IDeviceInformation>(); });
  std::string text(reinterpret_cast<const char*>(data), size);
  fpga::TFPGAOptions options;
  try {
    options.LoadFromXmlText(text, "fuzz.xml");
  } catch (const classlib::Exception& e) {
    if (e.Message().rfind("fuzz.xml(", 0) != 0) std::abort();
    return 0;
  }
  for (const char* fileName : {"run.tcl", "run.cmd"}) {
    options.CommandFileName = fileName;
    for (const char* value : {"", "a b", "[x] $y {z} \"q\" ; # \\"}) {
      for (int i = 0; i < options.Count(); ++i) {
        options.Items(i)->Value = value;
        options.Items(i)->HasStoredValue = i % 2 == 0;
      }
      std::vector<std::string> lines;
      options.BuildCommandLines(lines, "device");
      if (!Clean(lines)) std::abort();
      options.BuildScript(lines, "device");
      for (const auto& line : lines)
        if (line.empty()) std::abort();
      options.EvaluateConditions();
      options.SetState(options.GetState());
    }
  }
  return 0;
}
