#pragma once
// Program-file loaders: Intel HEX, big-endian 32-bit ELF and raw binary, into a program image (buffer
// mode) or handed to a chunk handler (chunk mode). Every failure is a False result with an error box.

#include <cstdint>
#include <functional>
#include <string>

#include "classlib/object.h"
#include "rtl/device_routines.h"

namespace fpga {

using rtl::TDynamicLongWordArray;

// Receives one run of values (one per byte) and its start address; the values live only during the call.
using TChunkHandler = std::function<void(const uint32_t* Values, int64_t Count, int64_t StartAddress)>;
// A chunk-mode loader routine.
using TChunkLoader = std::function<bool(const std::string& FileName, const TChunkHandler& Handler)>;

// Buffer mode. Image may be nil only for a size-only HEX pass. Data beyond the image is an error.
bool LoadHexFile(const std::string& FileName, TDynamicLongWordArray* Image, int64_t& Size, bool SizeOnly,
                 int32_t& ErrorCount);
// ErrorCount is 1 when the ELF load fails (the file, or its text beyond the image), so that it agrees with
// the boxes shown.
bool LoadElfFile(const std::string& FileName, TDynamicLongWordArray& Image, int64_t& Size, int32_t& ErrorCount);
bool LoadBinFile(const std::string& FileName, TDynamicLongWordArray& Image, int64_t& Size, int32_t& ErrorCount);
// ".hex" (case ignored) goes to the HEX reader, an ELF magic to the ELF reader, anything else is binary.
bool LoadProgramFile(const std::string& FileName, TDynamicLongWordArray* Image, int64_t& Size, bool SizeOnly,
                     int32_t& ErrorCount);

// Chunk mode.
bool LoadHexFileInChunks(const std::string& FileName, const TChunkHandler& Handler);
bool LoadElfFileInChunks(const std::string& FileName, const TChunkHandler& Handler);
bool LoadBinFileInChunks(const std::string& FileName, const TChunkHandler& Handler);
bool LoadProgramFileInChunks(const std::string& FileName, const TChunkHandler& Handler);

bool IsElfFile(const std::string& FileName);
// The size of the file; -1 when it cannot be opened.
int64_t FileSizeOf(const std::string& FileName);

// Collects the chunks of a chunk-mode load into one array laid out from the lowest chunk address (gaps
// read 0; a later chunk overwrites an earlier one where they overlap).
class TLoadFileCallBackHelper : public classlib::TObject {
 public:
  // The largest span the collected values may cover.
  static constexpr int64_t cMaxSpan = int64_t(256) << 20;

  explicit TLoadFileCallBackHelper(TChunkLoader LoaderRoutine) : FLoader(std::move(LoaderRoutine)) {}
  // False when the loader fails, or when the chunks span more than cMaxSpan bytes (an error box).
  bool Load(const std::string& FileName);
  const TDynamicLongWordArray& GetData() const { return FData; }
  // The address of GetData()[0]; 0 when nothing was collected.
  int64_t BaseAddress() const { return FBase; }
  void AddChunk(const uint32_t* Values, int64_t Count, int64_t StartAddress);

 private:
  TChunkLoader FLoader;
  TDynamicLongWordArray FData;
  int64_t FBase = 0;
  bool FTooWide = false;
};

}  // namespace fpga
