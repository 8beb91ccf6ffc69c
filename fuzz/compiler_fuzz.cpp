// The DelphiScript compiler: any text compiles or is refused with an error of the engine's own kind; no text
// crashes it, runs it out of stack (deep nesting included) or makes it hang.
#include <cstdint>
#include <string>

#include "classlib/exception.h"
#include "script/hal_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (bool syntaxCheck : {false, true}) {
    script::THalCompiler compiler(text, "", nullptr);  // no main file: includes look in the working folder
    compiler.SyntaxCheck = syntaxCheck;
    try {
      compiler.Compile();
    } catch (const classlib::Exception&) {
    }
  }
  return 0;
}
