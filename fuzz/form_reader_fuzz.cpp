// The form-file reader, text and binary: any input either reads into a tree or is refused with a form error
// that names the file and a place; nothing else escapes and no input exhausts the stack. Whatever else comes
// out (the class library's plain read error among them) is written out and counts as a finding.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "classlib/form_reader.h"

namespace {

// "fuzz.dfm(<line>): " or "fuzz.dfm(offset <n>): ", then a message.
bool NamesFileAndPlace(const std::string& m) {
  const std::string file = "fuzz.dfm(";
  if (m.rfind(file, 0) != 0) return false;
  size_t p = file.size();
  if (m.compare(p, 7, "offset ") == 0) p += 7;
  const size_t digits = p;
  while (p < m.size() && std::isdigit(static_cast<unsigned char>(m[p]))) ++p;
  return p > digits && m.compare(p, 3, "): ") == 0 && m.size() > p + 3;
}

[[noreturn]] void Finding(const char* kind, const std::string& message) {
  std::fprintf(stderr, "form reader: %s escaped: %s\n", kind, message.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    classlib::ParseForm(bytes, "fuzz.dfm");
  } catch (const classlib::EFormError& e) {
    if (!NamesFileAndPlace(e.Message())) Finding("a form error without its place", e.Message());
  } catch (const classlib::Exception& e) {
    Finding(e.ClassName().c_str(), e.Message());
  } catch (const std::exception& e) {
    Finding("a C++ exception", e.what());
  }
  return 0;
}
