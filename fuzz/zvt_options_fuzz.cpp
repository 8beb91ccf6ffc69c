// zvt's make-option file (-m) on any content: the options either read or are refused with F1, and a
// refusal is one line that shows no control character raw (names from the file are escaped), so that a
// terminal shows what the file holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "zvt/diagnostics.h"
#include "zvt/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Names in the file are taken from its folder, so that a file can name itself.
  const std::string path = fuzz::Folder("zvt_options_fuzz") + "/build.opm";
  fuzz::WriteFile(path, data, size);
  try {
    const zvt::TOptions options = zvt::ParseArguments({"-m", path});
    fuzz::Check(options.Jobs >= 1);
  } catch (const zvt::EZvtError& e) {
    fuzz::Check(std::string(e.Word()) == zvt::words::Usage);
    for (char c : e.Message()) fuzz::Check(static_cast<unsigned char>(c) >= 0x20 || c == '\t');
  }
  return 0;
}
