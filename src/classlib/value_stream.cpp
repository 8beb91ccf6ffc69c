/*
 * Turns values into tag-and-data bytes and back. The writer gathers bytes in its buffer through
 * WriteRaw and hands them on when the buffer is full or flushed, so the stream lags behind until
 * Flush runs. The reader fills its buffer ahead of need, and Finish moves the stream back by the
 * unread rest, so it must run before anyone else uses that stream. Decoding is left to the
 * valuecodec templates, which call back into ReadByte, ReadRaw and LengthFits.
 */
#include "classlib/value_stream.h"

#include <algorithm>
#include <cmath>

namespace classlib {

// ---------------------------------------------------------------- 80-bit extended

void DoubleToExtended(double d, uint8_t out[10]) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  uint32_t sign = static_cast<uint32_t>(bits >> 63);
  int32_t exp = static_cast<int32_t>((bits >> 52) & 0x7FF);
  uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mant = 0;
  uint32_t e = 0;
  if (exp == 0 && frac == 0) {
    // zero keeps only its sign
  } else if (exp == 0x7FF) {
    e = 0x7FFF;
    mant = (uint64_t{1} << 63) | (frac << 11);
    if (frac != 0) mant |= uint64_t{1} << 62;  // a quiet NaN
  } else if (exp == 0) {
    // a denormal double is a normal extended
    int32_t x = 1 - 1023;
    uint64_t m = frac;
    // Ends because frac is not zero here. The smallest denormal, frac 1, takes 52 shifts and
    // leaves x at -1074.
    while (!(m & (uint64_t{1} << 52))) {
      m <<= 1;
      --x;
    }
    e = static_cast<uint32_t>(x + 16383);
    mant = m << 11;
  } else {
    e = static_cast<uint32_t>(exp - 1023 + 16383);
    mant = (uint64_t{1} << 63) | (frac << 11);
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mant >> (8 * i));
  uint32_t se = (sign << 15) | e;
  out[8] = static_cast<uint8_t>(se);
  out[9] = static_cast<uint8_t>(se >> 8);
}

double ExtendedToDouble(const uint8_t in[10]) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<uint64_t>(in[i]) << (8 * i);
  uint32_t se = static_cast<uint32_t>(in[8]) | static_cast<uint32_t>(in[9]) << 8;
  bool negative = (se >> 15) != 0;
  int32_t e = static_cast<int32_t>(se & 0x7FFF);
  double r;
  if (e == 0x7FFF) {
    r = (mant & ~(uint64_t{1} << 63)) == 0 ? HUGE_VAL : std::nan("");
  } else if (mant == 0) {
    r = 0.0;
  } else {
    // value = mant * 2^(e - 16383 - 63); the integer conversion rounds to 53 bits, half to even
    int32_t shift = (e == 0 ? 1 : e) - 16383 - 63;
    r = std::ldexp(static_cast<double>(mant), shift);
  }
  return negative ? -r : r;
}

// ---------------------------------------------------------------- text lists

std::string JoinTextList(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) {
    s += l;
    s += "\r\n";
  }
  return s;
}

std::vector<std::string> SplitTextList(std::string_view text, size_t expected) {
  std::vector<std::string> lines;
  lines.reserve(expected);
  ForEachTextLine(text, [&](std::string_view l) { lines.emplace_back(l); });
  return lines;
}

// ---------------------------------------------------------------- writer

TValueWriter::~TValueWriter() {
  // An exception leaving a destructor would end the program, so a failed write goes unnoticed
  // here; call Flush first to see it.
  try {
    Flush();
  } catch (...) {
  }
}

void TValueWriter::Flush() {
  if (FUsed) FStream.WriteBuffer(FBuffer, static_cast<int64_t>(FUsed));
  FUsed = 0;
}

void TValueWriter::WriteRaw(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  while (n > 0) {
    // Flushes only once more bytes are waiting: 5000 bytes into an empty buffer write 4096 and
    // leave 904 held.
    if (FUsed == sizeof(FBuffer)) Flush();
    size_t k = std::min(n, sizeof(FBuffer) - FUsed);
    std::memcpy(FBuffer + FUsed, b, k);
    FUsed += k;
    b += k;
    n -= k;
  }
}

void TValueWriter::WriteInteger(int64_t v) {
  if (v >= -128 && v <= 127) {
    WriteTag(vaInt8);
    WriteLE<int8_t>(static_cast<int8_t>(v));
  } else if (v >= -32768 && v <= 32767) {
    WriteTag(vaInt16);
    WriteLE<int16_t>(static_cast<int16_t>(v));
  } else if (v >= INT32_MIN && v <= INT32_MAX) {
    WriteTag(vaInt32);
    WriteLE<int32_t>(static_cast<int32_t>(v));
  } else {
    WriteTag(vaInt64);
    WriteLE<int64_t>(v);
  }
}

void TValueWriter::WriteBoolean(bool b) { WriteTag(b ? vaTrue : vaFalse); }

void TValueWriter::WriteString(std::string_view s) {
  bool ascii = true;
  for (char c : s)
    if (static_cast<unsigned char>(c) > 127) ascii = false;
  if (!ascii) {
    WriteTag(vaUTF8String);
    WriteLE<int32_t>(static_cast<int32_t>(s.size()));
  } else if (s.size() <= 255) {
    WriteTag(vaString);
    WriteLE<uint8_t>(static_cast<uint8_t>(s.size()));
  } else {
    WriteTag(vaLString);
    WriteLE<int32_t>(static_cast<int32_t>(s.size()));
  }
  WriteRaw(s.data(), s.size());
}

void TValueWriter::WriteWideString(std::string_view s) {
  int32_t chars = LenientUtf16Length(s);
  // UTF-8 is taken when it is strictly shorter than two bytes per unit: abc is 3 against 6. An
  // empty text is 0 against 0 and goes out wide.
  if (static_cast<int64_t>(s.size()) < 2 * static_cast<int64_t>(chars)) {
    WriteString(s);
    return;
  }
  WriteTag(vaWString);
  WriteLE<int32_t>(chars);
  for (char16_t unit : LenientUtf8ToUtf16(s)) WriteLE<uint16_t>(static_cast<uint16_t>(unit));
}

void TValueWriter::WriteTextList(const std::vector<std::string>& lines) { WriteString(JoinTextList(lines)); }

// ---------------------------------------------------------------- reader

TValueReader::~TValueReader() {
  try {
    Finish();
  } catch (...) {
  }
}

void TValueReader::Finish() {
  if (FFinished) return;
  // Set before the seek, so that the destructor does not repeat a seek that threw. Nothing may be
  // read through this reader afterwards, as its read-ahead would no longer be given back.
  FFinished = true;
  if (FEnd > FPos) FStream.Seek(-static_cast<int64_t>(FEnd - FPos), soCurrent);
  FPos = FEnd = 0;
}

void TValueReader::Fail() const { throw EReadError("Stream read error"); }

uint8_t TValueReader::ReadByte() {
  if (FPos == FEnd) {
    FPos = 0;
    FEnd = static_cast<size_t>(FStream.Read(FBuffer, sizeof(FBuffer)));
    if (FEnd == 0) Fail();
  }
  return FBuffer[FPos++];
}

void TValueReader::ReadRaw(void* p, size_t n) {
  auto* b = static_cast<uint8_t*>(p);
  while (n > 0) {
    if (FPos == FEnd) {
      FPos = 0;
      FEnd = static_cast<size_t>(FStream.Read(FBuffer, sizeof(FBuffer)));
      if (FEnd == 0) Fail();
    }
    size_t k = std::min(n, FEnd - FPos);
    std::memcpy(b, FBuffer + FPos, k);
    FPos += k;
    b += k;
    n -= k;
  }
}

uint8_t TValueReader::PeekTag() {
  uint8_t t = ReadByte();
  // ReadByte has just moved FPos past a byte of the current buffer, so stepping back stays inside
  // it even after a refill.
  --FPos;
  return t;
}

// Compares with the whole stream, not the rest of it: enough to keep a broken length from causing
// a huge allocation, while ReadRaw still catches an early end.
bool TValueReader::LengthFits(int64_t n) { return n >= 0 && n <= FStream.Size(); }

int32_t TValueReader::ReadInteger() { return valuecodec::DecodeInteger(*this); }

bool TValueReader::ReadBoolean() { return valuecodec::DecodeBoolean(*this); }

std::string TValueReader::ReadString() { return valuecodec::DecodeString(*this); }

std::vector<std::string> TValueReader::ReadTextList() { return SplitTextList(ReadString()); }

}  // namespace classlib
