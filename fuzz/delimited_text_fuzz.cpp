// The delimited-text rule: splitting never fails, and what JoinDelimited writes splits back to the same items.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  char delimiter = static_cast<char>(data[0]);
  if (delimiter == '"' || delimiter == '\0' || static_cast<unsigned char>(delimiter) <= 32) delimiter = ',';
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto items = classlib::SplitDelimited(text, delimiter);
  // NULs end the text, so they cannot survive a round trip: leave them out of the check.
  for (const auto& item : items)
    if (item.find('\0') != std::string::npos) return 0;
  auto again = classlib::SplitDelimited(classlib::JoinDelimited(items, delimiter), delimiter);
  if (again != items) std::abort();
  return 0;
}
