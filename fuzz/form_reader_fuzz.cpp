// The form-file reader, text and binary: any input either reads into a tree or is refused with a form error
// that names the file and a place; nothing else escapes and no input exhausts the stack.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/form_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    classlib::ParseForm(bytes, "fuzz.dfm");
  } catch (const classlib::EFormError& e) {
    if (e.Message().rfind("fuzz.dfm(", 0) != 0) std::abort();
  }
  return 0;
}
