#pragma once
// Intel HEX records and the streaming HEX loader.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "classlib/object.h"
#include "fpga/mapped_file.h"
#include "fpga/program_loaders.h"

namespace fpga {

class THexRecord : public classlib::TObject {
 public:
  // Every field must be there in full (two digits a byte), the checksum must make the sum 0 and nothing
  // but blanks may follow it. A line's trailing CR and blanks are not part of it.
  bool Parse(std::string_view Line);

  uint32_t ByteCount = 0;
  uint32_t Address = 0;
  uint8_t RecordType = 5;
  uint8_t Data[256] = {};
  uint8_t Checksum = 0;
};

// Reads the file's records one line at a time, without keeping them.
class THexLoader : public classlib::TObject {
 public:
  // Buffer mode; Image may be nil for a size-only pass.
  THexLoader(const std::string& FileName, TDynamicLongWordArray* Image);
  // Chunk mode.
  THexLoader(const std::string& FileName, TChunkHandler Handler);

  bool LoadIntoImage(bool SizeOnly);
  bool LoadInChunks();
  // The same on bytes already in memory (fuzzing, tests).
  bool LoadIntoImageFromText(std::string_view Text, bool SizeOnly);
  bool LoadInChunksFromText(std::string_view Text);

  int64_t Size() const { return FSize; }
  int32_t ErrorCount() const { return FErrorCount; }

 private:
  // The file mapped; nil (after an error box) when it is missing or cannot be read.
  std::unique_ptr<TMappedFile> ReadFile();
  // Counts a bad line; the first is named in an error box.
  void BadLine(int64_t LineNumber);
  // Calls Visit(record, lineNumber) for every valid record; False when a line was bad.
  template <class Visit>
  bool WalkRecords(std::string_view Text, Visit&& Visit_);

  std::string FFileName;
  TDynamicLongWordArray* FImage = nullptr;
  int64_t FSize = 0;
  int32_t FErrorCount = 0;
  TChunkHandler FHandler;
};

}  // namespace fpga
