#pragma once
// UTF-8 text, as the system keeps it, and the 16-bit text that the edits and the type-ahead work on.
// Unpaired surrogates and broken byte sequences become U+FFFD.

#include <string>
#include <string_view>

namespace classlib {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace classlib
