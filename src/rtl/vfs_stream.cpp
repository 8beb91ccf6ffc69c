/*
 * Adapts the class library's 64-bit stream calls to the host's 32-bit ones. The constructor
 * obtains a handle, every call passes it on, and the destructor gives it back, so one object owns
 * one handle.
 */
#include "rtl/vfs_stream.h"

#include <limits>

#include "rtl/host_api.h"

namespace rtl {

QL_DEFINE_CLASS(TVFS_Stream, classlib::TStream)

namespace {
// The host's exports count in 32 bits.
int32_t Clamp32(int64_t n) {
  // Limiting instead of casting keeps a large count from wrapping to a negative one. A single call
  // thus moves at most 2147483647 bytes, and callers must go by the returned count.
  if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(n);
}
}  // namespace

TVFS_Stream::TVFS_Stream(const std::string& FileName, uint16_t Mode) : FHandle(VFS_StreamCreate(FileName, Mode)) {}

TVFS_Stream::~TVFS_Stream() { VFS_StreamDestroy(FHandle); }

int64_t TVFS_Stream::Read(void* Buffer, int64_t Count) {
  // A missing export answers -1; a class-library stream reports that nothing moved.
  int32_t n = VFS_StreamRead(FHandle, Buffer, Clamp32(Count));
  return n < 0 ? 0 : n;
}

int64_t TVFS_Stream::Write(const void* Buffer, int64_t Count) {
  int32_t n = VFS_StreamWrite(FHandle, Buffer, Clamp32(Count));
  return n < 0 ? 0 : n;
}

int64_t TVFS_Stream::Seek(int64_t Offset, classlib::TSeekOrigin Origin) {
  // The origin travels as its numeric value, and a negative answer is passed on, unlike in Read
  // and Write.
  return VFS_StreamSeek(FHandle, Clamp32(Offset), static_cast<uint16_t>(Origin));
}

void TVFS_Stream::SetSize(int64_t NewSize) { VFS_StreamSetSize(FHandle, Clamp32(NewSize)); }

void TVFS_Stream::LoadFromFile(const std::string& FileName) { VFS_StreamLoadFromFile(FHandle, FileName); }

void TVFS_Stream::SaveToFile(const std::string& FileName) { VFS_StreamSaveToFile(FHandle, FileName); }

}  // namespace rtl
