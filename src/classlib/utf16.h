#pragma once
// UTF-8 text, as the system keeps it, and the 16-bit text that the edits and the type-ahead work on.
// Unpaired surrogates and broken byte sequences become U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>

namespace classlib {

// Appends one code point in UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// The lenient conversions of the script engine and its stored programs: a byte that is no valid UTF-8
// stands for the code point of its value (as Latin-1 would), and a lone surrogate is written as its three
// bytes.
std::string LenientUtf16ToUtf8(std::u16string_view text);
std::u16string LenientUtf8ToUtf16(std::string_view text);
int32_t LenientUtf16Length(std::string_view text);  // the code units LenientUtf8ToUtf16 gives

}  // namespace classlib
