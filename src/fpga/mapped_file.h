#pragma once
// A file's bytes mapped read-only into memory: program files are read whole, often twice, and can be tens
// of megabytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace fpga {

class TMappedFile {
 public:
  // Raises classlib::EFOpenError naming the file when it cannot be opened or is no regular file.
  explicit TMappedFile(const std::string& FileName);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  std::string_view Bytes() const { return {static_cast<const char*>(FData), FSize}; }

 private:
  void* FData = nullptr;
  size_t FSize = 0;
};

}  // namespace fpga
