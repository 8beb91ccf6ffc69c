#pragma once
// Tagged values of the component-stream encoding: each value a tag byte and its data, integers in their
// smallest form, 80-bit extended floats, UTF-8 for non-ASCII texts. Read and written through a
// 4096-byte buffer over a class-library stream. Compiled programs and component properties use them.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "classlib/exception.h"
#include "classlib/stream.h"
#include "classlib/utf16.h"

namespace classlib {

// Value tags.
enum TValueTag : uint8_t {
  vaNull = 0x00,
  vaInt8 = 0x02,
  vaInt16 = 0x03,
  vaInt32 = 0x04,
  vaExtended = 0x05,
  vaString = 0x06,
  vaFalse = 0x08,
  vaTrue = 0x09,
  vaLString = 0x0C,
  vaNil = 0x0D,
  vaSingle = 0x0F,
  vaCurrency = 0x10,
  vaDate = 0x11,
  vaWString = 0x12,
  vaInt64 = 0x13,
  vaUTF8String = 0x14,
};

// 80-bit extended floats, converted by hand (the platform's long double is not assumed to be one).
void DoubleToExtended(double d, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);

// Calls line for each line of a text list: CR, LF and CR LF end a line; a last line may go without.
template <class F>
void ForEachTextLine(std::string_view text, F line) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // the line ends at the first CR or LF
    const char* e = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!e) e = end;
    if (const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(e - p)))) e = cr;
    line(std::string_view(p, static_cast<size_t>(e - p)));
    if (e == end) return;
    p = e + (*e == '\r' && e + 1 < end && e[1] == '\n' ? 2 : 1);
  }
}

// Splits a text list written by WriteTextList (lines each followed by CR LF) back into its lines.
std::vector<std::string> SplitTextList(std::string_view text, size_t expected = 0);  // room for expected lines
std::string JoinTextList(const std::vector<std::string>& lines);

// Writes tagged values through a 4096-byte buffer; Flush (or destruction) leaves the stream just behind
// what was written.
class TValueWriter {
 public:
  explicit TValueWriter(TStream& stream) : FStream(stream) {}
  ~TValueWriter();
  TValueWriter(const TValueWriter&) = delete;
  TValueWriter& operator=(const TValueWriter&) = delete;
  void WriteInteger(int64_t v);  // the smallest of int8, int16, int32 (int64 beyond)
  void WriteBoolean(bool b);
  void WriteString(std::string_view s);      // an 8-bit text
  void WriteWideString(std::string_view s);  // a wide text (held as UTF-8)
  void WriteTextList(const std::vector<std::string>& lines);
  void WriteRaw(const void* p, size_t n);
  void WriteTag(uint8_t tag) { WriteRaw(&tag, 1); }
  // A number as its little-endian bytes.
  template <class T>
  void WriteLE(T v) {
    uint8_t b[sizeof(T)];
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    WriteRaw(b, sizeof(T));
  }
  void Flush();

 private:
  TStream& FStream;
  uint8_t FBuffer[4096];
  size_t FUsed = 0;
};

// Reads tagged values through a 4096-byte buffer; Finish (or destruction) puts the stream just behind what
// was read. A wrong tag or an early end raises EReadError.
class TValueReader {
 public:
  explicit TValueReader(TStream& stream) : FStream(stream) {}
  ~TValueReader();
  TValueReader(const TValueReader&) = delete;
  TValueReader& operator=(const TValueReader&) = delete;
  uint8_t PeekTag();
  int32_t ReadInteger();
  bool ReadBoolean();
  std::string ReadString();
  std::vector<std::string> ReadTextList();
  void ReadRaw(void* p, size_t n);
  uint8_t ReadByte();
  bool LengthFits(int64_t n);  // a length the stream can hold
  void Finish();

 private:
  [[noreturn]] void Fail() const;
  TStream& FStream;
  uint8_t FBuffer[4096];
  size_t FPos = 0, FEnd = 0;
  bool FFinished = false;
};

// The decoding of tagged values for any reader R with ReadByte, ReadRaw and LengthFits (the stream reader
// above, or a reader over bytes in memory).
namespace valuecodec {

template <class T, class R>
T GetLE(R& r) {
  uint8_t b[sizeof(T)];
  r.ReadRaw(b, sizeof(T));
  std::make_unsigned_t<T> u = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    u |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(b[i]) << (8 * i));
  return static_cast<T>(u);
}

// A reader with a ReadFailure of its own says where it failed (a form file names itself and the offset);
// any other raises the plain read error.
template <class R>
[[noreturn]] void ReadFailure(R& r) {
  if constexpr (requires { r.ReadFailure(); })
    r.ReadFailure();
  else
    throw EReadError("Stream read error");
}

template <class R>
[[gnu::always_inline]] inline int32_t DecodeInteger(R& r) {
  switch (r.ReadByte()) {
    case vaInt8: return GetLE<int8_t>(r);
    case vaInt16: return GetLE<int16_t>(r);
    case vaInt32: return GetLE<int32_t>(r);
    default: ReadFailure(r);
  }
}

template <class R>
bool DecodeBoolean(R& r) {
  switch (r.ReadByte()) {
    case vaFalse: return false;
    case vaTrue: return true;
    default: ReadFailure(r);
  }
}

// The bytes of an 8-bit or UTF-8 text (tag already read).
template <class R>
std::string DecodeBytes(R& r, uint8_t tag) {
  int64_t n = tag == vaString ? r.ReadByte() : GetLE<int32_t>(r);
  if (!r.LengthFits(n)) ReadFailure(r);
  std::string s(static_cast<size_t>(n), '\0');
  r.ReadRaw(s.data(), s.size());
  return s;
}

template <class R>
std::string DecodeString(R& r) {
  uint8_t tag = r.ReadByte();
  switch (tag) {
    case vaString:
    case vaLString:
    case vaUTF8String: return DecodeBytes(r, tag);
    case vaWString: {
      int32_t n = GetLE<int32_t>(r);
      if (!r.LengthFits(static_cast<int64_t>(n) * 2)) ReadFailure(r);
      std::u16string w(static_cast<size_t>(n), u'\0');
      for (auto& c : w) c = static_cast<char16_t>(GetLE<uint16_t>(r));
      return LenientUtf16ToUtf8(w);
    }
    default: ReadFailure(r);
  }
}

}  // namespace valuecodec

}  // namespace classlib
