#pragma once
// TVFS_Stream: a class-library stream over one of the host's file-system streams. Every operation
// forwards to the host's stream export; a host without them gives a handle of 0, and then reads and writes
// move nothing and seeks answer -1.

#include <cstdint>
#include <string>

#include "classlib/stream.h"

namespace rtl {

class TVFS_Stream : public classlib::TStream {
  QL_DECLARE_CLASS(TVFS_Stream)
 public:
  // Mode: the class library's open modes (fmCreate, fmOpenRead, ...); an empty name gives a stream in memory.
  TVFS_Stream(const std::string& FileName, uint16_t Mode);
  ~TVFS_Stream() override;
  TVFS_Stream(const TVFS_Stream&) = delete;
  TVFS_Stream& operator=(const TVFS_Stream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, classlib::TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);

  uintptr_t Handle() const { return FHandle; }

 private:
  uintptr_t FHandle = 0;
};

}  // namespace rtl
