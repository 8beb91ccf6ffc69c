/*
 * Loads program images from hex, ELF or raw binary files, either into a caller's array or as
 * chunks handed to a callback. The extension picks hex, the leading bytes pick ELF, and everything
 * else is read as raw bytes. In the raw path each array element carries one byte, so sizes count
 * bytes and indexes act as addresses. The helper at the end runs a chunk loader and merges its
 * chunks into one zero-filled block with a base address.
 */
#include "fpga/program_loaders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "fpga/elf_file.h"
#include "fpga/hex_loader.h"
#include "rtl/message_dialogs.h"

namespace fpga {

namespace {

// An open file descriptor, closed on every way out.
struct TFd {
  // Negative when the open failed, so callers test it before use.
  int Fd;
  // Non-blocking, so that a pipe or a device name cannot hold the load up.
  explicit TFd(const std::string& FileName) : Fd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~TFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

bool IsHexName(const std::string& FileName) { return classlib::SameText(classlib::ExtractFileExt(FileName), ".hex"); }

// Reads the file into values from index 0; counts one error when it cannot be opened or read in full, or
// holds more bytes than the image.
void ReadBinary(const std::string& FileName, TDynamicLongWordArray& Image, int64_t& Size, int32_t& ErrorCount) {
  TFd file(FileName);
  struct stat st {};
  // Only a regular file has a size that can serve as the read length below.
  if (file.Fd < 0 || ::fstat(file.Fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ++ErrorCount;
    return;
  }
  int64_t length = st.st_size;
  uint8_t buffer[65536];
  while (Size < length) {
    ssize_t got = ::read(file.Fd, buffer, sizeof buffer);
    // A file that shrank after the size was taken ends here, as a zero read before the expected
    // length.
    if (got <= 0) {
      ++ErrorCount;
      return;
    }
    // Checked before the copy so nothing lands past the image. With full reads, 150000 bytes into
    // 100000 elements stores 65536, then counts an error because 131072 would not fit.
    if (Size + got > static_cast<int64_t>(Image.size())) {
      ++ErrorCount;
      return;
    }
    std::copy(buffer, buffer + got, Image.begin() + Size);
    Size += got;
  }
}

}  // namespace

int64_t FileSizeOf(const std::string& FileName) {
  TFd file(FileName);
  struct stat st {};
  if (file.Fd < 0 || ::fstat(file.Fd, &st) != 0) return -1;
  return st.st_size;
}

bool IsElfFile(const std::string& FileName) {
  TFd file(FileName);
  char magic[4];
  // The literal is split because E would otherwise be taken as another digit of the hex escape.
  return file.Fd >= 0 && ::read(file.Fd, magic, 4) == 4 && std::string_view(magic, 4) == "\x7F" "ELF";
}

bool LoadBinFile(const std::string& FileName, TDynamicLongWordArray& Image, int64_t& Size, int32_t& ErrorCount) {
  Size = 0;
  ErrorCount = 0;
  // A missing file returns false with no dialog and an error count of 0.
  if (!classlib::FileExists(FileName)) return false;
  ReadBinary(FileName, Image, Size, ErrorCount);
  if (ErrorCount == 0) return true;
  rtl::ShowError("Errors Found When Loading Bin File: " + classlib::ExtractFileName(FileName) +
                 "\r\r    Number of Errors: " + std::to_string(ErrorCount));
  return false;
}

bool LoadBinFileInChunks(const std::string& FileName, const TChunkHandler& Handler) {
  // The failure value -1 becomes an empty array, and LoadBinFile then decides the outcome.
  TDynamicLongWordArray values(static_cast<size_t>(std::max<int64_t>(FileSizeOf(FileName), 0)));
  int64_t size = 0;
  int32_t errors = 0;
  if (!LoadBinFile(FileName, values, size, errors)) return false;
  if (Handler) Handler(values.data(), size, 0);
  return true;
}

bool LoadProgramFile(const std::string& FileName, TDynamicLongWordArray* Image, int64_t& Size, bool SizeOnly,
                     int32_t& ErrorCount) {
  Size = 0;
  ErrorCount = 0;
  if (IsHexName(FileName)) return LoadHexFile(FileName, Image, Size, SizeOnly, ErrorCount);
  // Only the hex loader is handed a null image or the size-only flag.
  if (!Image) return false;
  if (IsElfFile(FileName)) return LoadElfFile(FileName, *Image, Size, ErrorCount);
  return LoadBinFile(FileName, *Image, Size, ErrorCount);
}

bool LoadProgramFileInChunks(const std::string& FileName, const TChunkHandler& Handler) {
  if (IsHexName(FileName)) return LoadHexFileInChunks(FileName, Handler);
  if (IsElfFile(FileName)) return LoadElfFileInChunks(FileName, Handler);
  return LoadBinFileInChunks(FileName, Handler);
}

// ---------------------------------------------------------------- collecting chunks

bool TLoadFileCallBackHelper::Load(const std::string& FileName) {
  FData.clear();
  FBase = 0;
  FTooWide = false;
  bool ok = FLoader(FileName, [this](const uint32_t* values, int64_t count, int64_t start) {
    AddChunk(values, count, start);
  });
  if (ok && FTooWide) {
    rtl::ShowError("The data of " + FileName + " spans more than " + std::to_string(cMaxSpan >> 20) + " MiB");
    FData.clear();
    return false;
  }
  return ok;
}

// Grows the block to cover both old and new ranges, and later chunks overwrite earlier ones where
// they overlap. With 4 values at 100, a chunk of 2 at 94 puts six zeros in front, moves the base
// to 94 and leaves 96 to 99 zero.
void TLoadFileCallBackHelper::AddChunk(const uint32_t* Values, int64_t Count, int64_t StartAddress) {
  if (Count <= 0 || FTooWide) return;
  if (FData.empty()) FBase = StartAddress;
  int64_t first = std::min(FBase, StartAddress);
  int64_t end = std::max<int64_t>(FBase + static_cast<int64_t>(FData.size()), StartAddress + Count);
  // Tested before any growth, so two distant chunks cannot force a huge allocation; the flag then
  // makes later chunks be ignored until Load reports it.
  if (end - first > cMaxSpan) {
    FTooWide = true;
    return;
  }
  if (first < FBase) FData.insert(FData.begin(), static_cast<size_t>(FBase - first), 0u);
  FBase = first;
  if (end - first > static_cast<int64_t>(FData.size())) FData.resize(static_cast<size_t>(end - first), 0u);
  std::copy(Values, Values + Count, FData.begin() + (StartAddress - FBase));
}

}  // namespace fpga
