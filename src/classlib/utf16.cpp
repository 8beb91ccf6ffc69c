#include "classlib/utf16.h"

namespace classlib {

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

void AppendUtf16(std::u16string& out, uint32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// The code point at text[i] and its byte length; 0 for a byte that starts no valid sequence.
size_t DecodeUtf8(std::string_view text, size_t i, uint32_t& c) {
  const unsigned char b = static_cast<unsigned char>(text[i]);
  const size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  c = len == 1 ? b : b & (0x7Fu >> len);
  for (size_t k = 1; k < len; ++k) {
    const unsigned char n = static_cast<unsigned char>(text[i + k]);
    if ((n & 0xC0) != 0x80) return 0;
    c = (c << 6) | (n & 0x3F);
  }
  return len;
}

// A surrogate pair at text[i] as one code point (i moves to its second half); any other unit as it is.
uint32_t CodePointAt(std::u16string_view text, size_t& i) {
  uint32_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    ++i;
  }
  return c;
}

// A byte that starts no valid sequence becomes U+FFFD, or (lenient) the code point of its value.
std::u16string ToUtf16(std::string_view text, bool lenient) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    uint32_t c;
    size_t len = DecodeUtf8(text, i, c);
    AppendUtf16(out, len ? c : lenient ? static_cast<unsigned char>(text[i]) : 0xFFFD);
    i += len ? len : 1;
  }
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = CodePointAt(text, i);
    AppendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) { return ToUtf16(text, false); }

std::string LenientUtf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) AppendUtf8(out, CodePointAt(text, i));
  return out;
}

std::u16string LenientUtf8ToUtf16(std::string_view text) { return ToUtf16(text, true); }

int32_t LenientUtf16Length(std::string_view text) {
  int32_t n = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t c;
    size_t len = DecodeUtf8(text, i, c);
    n += len && c >= 0x10000 ? 2 : 1;
    i += len ? len : 1;
  }
  return n;
}

}  // namespace classlib
