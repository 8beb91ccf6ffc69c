// The DelphiScript tokenizer with directives: any text scans to its end without crashing or hanging; errors
// are exceptions of the engine's own kind.
#include <cstdint>
#include <string>

#include "script/module_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  script::TDCIncludeParser parser;  // no main file: includes look in the working folder and fail cleanly
  parser.SetSource(text.c_str());
  try {
    for (size_t guard = 0; guard <= size + 1; ++guard) {
      if (parser.NextToken() == script::ttEndOfText) break;
      (void)parser.TokenText();
      if (guard % 7 == 0) {
        parser.PushState();
        parser.NextNonComment();
        parser.PopState();
      }
    }
  } catch (const classlib::Exception&) {
  }
  std::string colours(1, '\0');
  script::TModuleParser colouring;
  try {
    colouring.ColourLine(text.substr(0, text.find('\0')), 0, colours);
  } catch (const classlib::Exception&) {
  }
  return 0;
}
