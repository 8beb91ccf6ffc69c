#pragma once
// The compiled-program format: tagged values of the component-stream encoding (smallest integer forms,
// 80-bit extended floats, UTF-8 for non-ASCII texts), the symbol tables the compiler writes, the binary image
// the interpreter loads, and the checks a program read from a stream must pass before it may run.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "classlib/stream.h"
#include "script/instructions.h"
#include "script/variant.h"

namespace script {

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

// Writes tagged values through a 4096-byte buffer; Flush (or destruction) leaves the stream just behind
// what was written.
class TValueWriter {
 public:
  explicit TValueWriter(classlib::TStream& stream) : FStream(stream) {}
  ~TValueWriter();
  void WriteInteger(int64_t v);  // the smallest of int8, int16, int32 (int64 beyond)
  void WriteBoolean(bool b);
  void WriteString(std::string_view s);      // an 8-bit text
  void WriteWideString(std::string_view s);  // a wide text (held as UTF-8)
  void WriteValue(const Variant& v);         // "Stream write error" for arrays and objects
  void WriteTextList(const std::vector<std::string>& lines);
  void WriteRaw(const void* p, size_t n);
  void Flush();

 private:
  classlib::TStream& FStream;
  uint8_t FBuffer[4096];
  size_t FUsed = 0;
};

// Reads tagged values through a 4096-byte buffer; Finish (or destruction) puts the stream just behind what
// was read. A wrong tag or an early end raises EReadError.
class TValueReader {
 public:
  explicit TValueReader(classlib::TStream& stream) : FStream(stream) {}
  ~TValueReader();
  uint8_t PeekTag();
  int32_t ReadInteger();
  bool ReadBoolean();
  std::string ReadString();
  // A constant: int8 reads as an Integer, UTF-8 as an 8-bit text, every other tag by the generic reader.
  Variant ReadValue();
  std::vector<std::string> ReadTextList();
  void ReadRaw(void* p, size_t n);
  uint8_t ReadByte();
  bool LengthFits(int64_t n);  // a length the stream can hold
  void Finish();

 private:
  [[noreturn]] void Fail() const;
  classlib::TStream& FStream;
  uint8_t FBuffer[4096];
  size_t FPos = 0, FEnd = 0;
  bool FFinished = false;
};

// Splits a text list written by WriteTextList (lines each followed by CR LF) back into its lines.
std::vector<std::string> SplitTextList(std::string_view text, size_t expected = 0);  // room for expected lines
std::string JoinTextList(const std::vector<std::string>& lines);

struct TIdentEntry {
  std::string Name;
  int32_t Address = 0;
  int32_t Kind = 0;  // 0 variable, 1 procedure, 2 function
  std::vector<std::string> ParamNames;
  std::vector<int32_t> ParamModes;  // 0 by value, 1 by reference, 2 const
  friend bool operator==(const TIdentEntry&, const TIdentEntry&) = default;
};

struct TLabelEntry {
  bool Referenced = false;
  bool Placed = false;
  int32_t Address = 0;
  friend bool operator==(const TLabelEntry&, const TLabelEntry&) = default;
};

// The symbol tables (version 3 written; version 2 read).
struct TSymbolTables {
  int32_t Version = 3;
  int32_t FrameSize = 0;
  std::vector<TIdentEntry> LabelIdents;
  std::vector<TIdentEntry> Idents;
  std::vector<Variant> Constants;
  std::vector<TLabelEntry> Labels;
  std::vector<TInstrRecord> Instructions;

  void Write(classlib::TStream& stream) const;
  void Read(classlib::TStream& stream);
};

// The binary image.
struct TProgramImage {
  std::vector<Variant> Constants;
  std::vector<std::string> Names;
  std::vector<TInstrRecord> Instructions;
  int32_t GlobalCount = 0;
  int32_t InitStart = 0;

  void Write(classlib::TStream& stream) const;
  void Read(classlib::TStream& stream);
  // The image as bytes, and back.
  std::vector<uint8_t> ToBytes() const;
};

// A compiled program as the DelphiScript runner saves it: the symbol tables, a raw 32-bit length and the
// image bytes. The bytes are kept, so that saving a loaded program writes the image back unchanged.
struct TCompiledProgram {
  TSymbolTables Tables;
  std::vector<uint8_t> ImageBytes;
  TProgramImage Image;

  void SaveToStream(classlib::TStream& stream) const;
  // Reads and checks; a program that fails the checks is refused with EReadError "Invalid stream format".
  void LoadFromStream(classlib::TStream& stream);
};

// A compiled program read for running: the program's bytes are read in one piece and kept as read; of the
// symbol tables only the frame size, the identifiers and the labels are decoded (what running and the checks
// need). Reads and checks as TCompiledProgram does.
struct TLoadedProgram {
  TSymbolTables Tables;  // FrameSize, Version, Idents and Labels
  TProgramImage Image;
  std::unique_ptr<uint8_t[]> Bytes;  // the symbol tables, the image's length and the image
  size_t TablesSize = 0, ImageOffset = 0, ImageSize = 0;

  void LoadFromStream(classlib::TStream& stream);
  // Writes the program again as TCompiledProgram would after loading it: the symbol tables decoded in full
  // and written, the image's bytes as read.
  void SaveToStream(classlib::TStream& stream) const;
};

// The checks a program read from outside must pass before it runs: counts, slot addresses within their
// frames and the globals, jump and call targets, constant, name and identifier indexes, operand records.
// Raises EReadError "Invalid stream format" naming nothing more.
void ValidateProgram(const TSymbolTables& tables, const TProgramImage& image);

}  // namespace script
