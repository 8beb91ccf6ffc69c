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
#include "classlib/value_stream.h"
#include "script/instructions.h"
#include "script/variant.h"

namespace script {

// The tagged values of the class library, with the script's values on top.
using enum classlib::TValueTag;
using classlib::DoubleToExtended;
using classlib::ExtendedToDouble;
using classlib::JoinTextList;
using classlib::SplitTextList;
using classlib::TValueTag;

class TValueWriter : public classlib::TValueWriter {
 public:
  using classlib::TValueWriter::TValueWriter;
  void WriteValue(const Variant& v);  // "Stream write error" for arrays and objects
};

class TValueReader : public classlib::TValueReader {
 public:
  using classlib::TValueReader::TValueReader;
  // A constant: int8 reads as an Integer, UTF-8 as an 8-bit text, every other tag by the generic reader.
  Variant ReadValue();
};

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
