/*
 * Reads Intel HEX text line by line and either stores its bytes in an image or hands them to a
 * callback in chunks. Both modes go through WalkRecords, which counts a line as bad when parsing
 * or the visitor refuses it, then carries on. Address records set a base that is added to the
 * offsets of the data records after them. Image mode stores while it reads, so a failed load can
 * leave part of the data behind; chunk mode checks the whole text before its first delivery.
 */
#include "fpga/hex_loader.h"

#include <algorithm>
#include <cstring>

#include "classlib/file_sysutils.h"
#include "classlib/exception.h"
#include "rtl/message_dialogs.h"

namespace fpga {

namespace {

constexpr int64_t cAddressLimit = int64_t(1) << 32;
// One segment of the chunk mode: a 64 KiB offset range and the longest record beyond its end.
constexpr size_t cChunkBufferSize = 66048;
// Larger than an offset in the buffer can be, so the first record lowers it and an unused range
// has highest below lowest.
constexpr int64_t cNoLowest = 2147483647;

// The value of every pair of characters read as two hexadecimal digits, -1 for a pair that is not; one
// lookup a byte keeps the parser quick on files of tens of megabytes.
struct THexPairs {
  int16_t Value[65536];
  THexPairs() {
    auto digit = [](int c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b) {
        // The first character is the low byte of the index: "1A" is looked up at 0x4131 and gives
        // 1 * 16 + 10 = 26.
        int hi = digit(a), lo = digit(b);
        Value[a | b << 8] = static_cast<int16_t>((hi | lo) < 0 ? -1 : hi * 16 + lo);
      }
  }
};
const THexPairs& HexPairs() {
  static const THexPairs pairs;
  return pairs;
}

// Two hexadecimal digits at p; -1 when either is missing or no digit.
inline int HexByte(const int16_t* Pairs, const char* p) {
  return Pairs[static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8];
}

// The new base of an address record; False for a record of another shape.
bool BaseOf(const THexRecord& R, int64_t& Base) {
  if (R.ByteCount != 2) return false;
  int64_t v = R.Data[0] * 256 + R.Data[1];
  // Type 4 gives the upper 16 bits, type 2 a paragraph number: data 08 00 becomes 0x08000000 for
  // the first and 0x8000 for the second.
  Base = R.RecordType == 4 ? v << 16 : v << 4;
  return true;
}

bool IsAddressRecord(const THexRecord& R) { return R.RecordType == 2 || R.RecordType == 4; }

}  // namespace

// On False the fields may be half filled, so the record is not to be used. An empty line fails too
// and counts as bad.
bool THexRecord::Parse(std::string_view Line) {
  RecordType = 5;
  while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ' || Line.back() == '\t')) Line.remove_suffix(1);
  if (Line.size() < 11 || Line[0] != ':') return false;
  const int16_t* pairs = HexPairs().Value;
  const char* p = Line.data() + 1;
  int count = HexByte(pairs, p), hi = HexByte(pairs, p + 2), lo = HexByte(pairs, p + 4), type = HexByte(pairs, p + 6);
  if ((count | hi | lo | type) < 0) return false;
  // The length must match exactly, which also keeps the reads below inside the line: 16 data bytes
  // need 11 + 32 = 43 characters.
  if (Line.size() != 11 + 2 * static_cast<size_t>(count)) return false;
  ByteCount = static_cast<uint32_t>(count);
  Address = static_cast<uint32_t>(hi * 256 + lo);
  RecordType = static_cast<uint8_t>(type);
  unsigned sum = static_cast<unsigned>(count + hi + lo + type);
  p += 8;
  for (int i = 0; i < count; ++i, p += 2) {
    int b = HexByte(pairs, p);
    if (b < 0) return false;
    Data[i] = static_cast<uint8_t>(b);
    sum += static_cast<unsigned>(b);
  }
  int check = HexByte(pairs, p);
  if (check < 0) return false;
  Checksum = static_cast<uint8_t>(check);
  // The low byte of the sum decides: :0100000001FE adds up to 1 + 1 + 0xFE = 0x100 and passes.
  return ((sum + Checksum) & 0xFF) == 0;
}

THexLoader::THexLoader(const std::string& FileName, TDynamicLongWordArray* Image)
    : FFileName(FileName), FImage(Image) {}

THexLoader::THexLoader(const std::string& FileName, TChunkHandler Handler)
    : FFileName(FileName), FHandler(std::move(Handler)) {}

std::unique_ptr<TMappedFile> THexLoader::ReadFile() {
  if (!classlib::FileExists(FFileName)) {
    rtl::ShowError("File " + FFileName + " Not Found");
    return nullptr;
  }
  try {
    return std::make_unique<TMappedFile>(FFileName);
  } catch (const classlib::EFOpenError& e) {
    rtl::ShowError(e.Message());
    return nullptr;
  }
}

void THexLoader::BadLine(int64_t LineNumber) {
  if (FErrorCount++ == 0) rtl::ShowError("Hex File Error : Line " + std::to_string(LineNumber));
}

template <class Visit>
bool THexLoader::WalkRecords(std::string_view Text, Visit&& Visit_) {
  bool ok = true;
  THexRecord record;
  int64_t lineNumber = 0;
  size_t pos = 0;
  while (pos < Text.size()) {
    const char* start = Text.data() + pos;
    const void* nl = std::memchr(start, '\n', Text.size() - pos);
    size_t len = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : Text.size() - pos;
    // Steps over the line feed; after a last line without one, pos ends up past the text and the
    // loop stops.
    pos += len + 1;
    ++lineNumber;
    if (!record.Parse(std::string_view(start, len)) || !Visit_(record)) {
      BadLine(lineNumber);
      ok = false;
    }
  }
  return ok;
}

bool THexLoader::LoadIntoImage(bool SizeOnly) {
  FSize = 0;
  FErrorCount = 0;
  auto file = ReadFile();
  return file && LoadIntoImageFromText(file->Bytes(), SizeOnly);
}

bool THexLoader::LoadIntoImageFromText(std::string_view Text, bool SizeOnly) {
  FSize = 0;
  FErrorCount = 0;
  if (!FImage && !SizeOnly) return false;
  if (FImage) rtl::ClearProgramImage(*FImage);
  const int64_t imageSize = FImage ? static_cast<int64_t>(FImage->size()) : cAddressLimit;
  int64_t base = 0;
  return WalkRecords(Text, [&](const THexRecord& r) {
    if (IsAddressRecord(r)) return BaseOf(r, base);
    if (r.RecordType != 0) return true;
    // Summed in 64 bits, so that an address near 4 GiB does not wrap round before the limit test.
    int64_t first = base + r.Address, end = first + r.ByteCount;
    // Data past the 32-bit address space or the image is a bad line, stored nowhere.
    if (end > cAddressLimit || (!SizeOnly && end > imageSize)) return false;
    if (!SizeOnly) {
      uint32_t* out = FImage->data() + first;
      for (uint32_t i = 0; i < r.ByteCount; ++i) out[i] = r.Data[i];
    }
    // Size is the end of the highest data, not the number of bytes: 16 bytes at 0x100 give 272.
    if (r.ByteCount) FSize = std::max(FSize, end);
    return true;
  });
}

bool THexLoader::LoadInChunks() {
  FErrorCount = 0;
  if (!FHandler) return false;
  auto file = ReadFile();
  return file && LoadInChunksFromText(file->Bytes());
}

bool THexLoader::LoadInChunksFromText(std::string_view Text) {
  FErrorCount = 0;
  if (!FHandler) return false;
  // A first pass checks every line, so that a bad file delivers nothing.
  int64_t base = 0;
  auto check = [&](const THexRecord& r) {
    if (IsAddressRecord(r)) return BaseOf(r, base);
    return r.RecordType != 0 || base + r.Address + r.ByteCount <= cAddressLimit;
  };
  if (!WalkRecords(Text, check)) return false;

  TDynamicLongWordArray buffer(cChunkBufferSize, 0);
  int64_t lowest = cNoLowest, highest = 0;
  base = 0;
  auto deliver = [&] {
    // Records of no bytes make no chunk.
    if (highest > lowest) {
      // The handler has to use or copy the words during the call, since they are zeroed right
      // after it. Gaps inside a chunk arrive as zeros: 16 bytes each at 0x100 and 0x120 make one
      // chunk of 48 words.
      FHandler(buffer.data() + lowest, highest - lowest, base + lowest);
      std::fill(buffer.begin() + lowest, buffer.begin() + highest, 0u);
    }
    lowest = cNoLowest;
    highest = 0;
  };
  WalkRecords(Text, [&](const THexRecord& r) {
    if (IsAddressRecord(r)) {
      // Goes out before BaseOf changes the base, which is still needed for the chunk's address.
      deliver();
      return BaseOf(r, base);
    }
    if (r.RecordType == 0) {
      // A record at 0xFFFF can run on to offset 65789, still inside the buffer.
      for (uint32_t i = 0; i < r.ByteCount; ++i) buffer[r.Address + i] = r.Data[i];
      highest = std::max<int64_t>(highest, r.Address + r.ByteCount);
      lowest = std::min<int64_t>(lowest, r.Address);
    }
    return true;
  });
  // The last segment has no address record after it to send it off.
  deliver();
  return true;
}

// ---------------------------------------------------------------- wrappers

namespace {
void ShowHexErrors(const std::string& FileName, int32_t ErrorCount) {
  rtl::ShowError("Errors Found When Loading Hex File: " + classlib::ExtractFileName(FileName) +
                 "\r\r     Lines With Errors: " + std::to_string(ErrorCount));
}
}  // namespace

// Size and ErrorCount are set on failure too; the count stays 0 when the file could not be opened.
bool LoadHexFile(const std::string& FileName, TDynamicLongWordArray* Image, int64_t& Size, bool SizeOnly,
                 int32_t& ErrorCount) {
  THexLoader loader(FileName, Image);
  bool ok = loader.LoadIntoImage(SizeOnly);
  Size = loader.Size();
  ErrorCount = loader.ErrorCount();
  if (!ok) ShowHexErrors(FileName, ErrorCount);
  return ok;
}

bool LoadHexFileInChunks(const std::string& FileName, const TChunkHandler& Handler) {
  THexLoader loader(FileName, Handler);
  bool ok = loader.LoadInChunks();
  if (!ok) ShowHexErrors(FileName, loader.ErrorCount());
  return ok;
}

}  // namespace fpga
