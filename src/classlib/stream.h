#pragma once
// Streams: the abstract TStream, files, memory and strings. Sizes and positions are 64-bit.

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/object.h"

namespace classlib {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// File open modes; the share flags of the original are accepted and have no effect here.
constexpr unsigned fmCreate = 0xFF00;
constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmOpenWrite = 0x0001;
constexpr unsigned fmOpenReadWrite = 0x0002;
constexpr unsigned fmShareCompat = 0x0000;
constexpr unsigned fmShareExclusive = 0x0010;
constexpr unsigned fmShareDenyWrite = 0x0020;
constexpr unsigned fmShareDenyRead = 0x0030;
constexpr unsigned fmShareDenyNone = 0x0040;

class TStream : public TObject {
  QL_DECLARE_CLASS(TStream)
 public:
  // Read and Write move up to count bytes and return how many moved.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t newSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  // Raise EReadError "Stream read error" / EWriteError when short (RaiseWriteError).
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source at its position (count 0: all of source from its start).
  int64_t CopyFrom(TStream& source, int64_t count);
  std::string ReadString(int64_t count);
  void WriteString(const std::string& s) { WriteBuffer(s.data(), static_cast<int64_t>(s.size())); }

 protected:
  // What a short write raises: EWriteError "Stream write error", or the stream's own words for why.
  [[noreturn]] virtual void RaiseWriteError();
};

class TFileStream : public TStream {
  QL_DECLARE_CLASS(TFileStream)
 public:
  // Raises EFCreateError 'Cannot create file "%s". %s' or EFOpenError 'Cannot open file "%s". %s'. Only a
  // regular file is opened (OpenIfRegular): anything else in the file's place is refused with the
  // reason "Not a regular file", even with fmCreate.
  TFileStream(const std::string& fileName, unsigned mode);
  ~TFileStream() override;
  int64_t Size() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  const std::string& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

 protected:
  // EWriteError 'Cannot write file "%s". %s' with the reason the last write failed.
  [[noreturn]] void RaiseWriteError() override;

 private:
  std::string FFileName;
  int FHandle = -1;
  int FWriteError = 0;  // errno of the last write that failed
};

// A write past the file-size limit (ulimit -f) raises SIGXFSZ at the writing thread, whose default ends the
// process without a word and leaves the file cut. Held back for the writes in its scope, the signal leaves
// their EFBIG, so such a write fails as one on a full disk does; the signal they raised is taken before the
// thread's mask is restored. One that was pending before is not ours and stays.
class TFileSizeSignalHeld {
 public:
  TFileSizeSignalHeld();
  ~TFileSizeSignalHeld();
  TFileSizeSignalHeld(const TFileSizeSignalHeld&) = delete;
  TFileSizeSignalHeld& operator=(const TFileSizeSignalHeld&) = delete;

 private:
  sigset_t FSet, FOld;
  bool FWasPending = false;
};

// Writes count bytes at fd's position, going on after interruptions and short writes, with SIGXFSZ held
// back: 0, or the errno of the write that failed. written (when given) receives the bytes written.
int WriteFully(int fd, const void* data, size_t count, size_t* written = nullptr);

class TMemoryStream : public TStream {
  QL_DECLARE_CLASS(TMemoryStream)
 public:
  TMemoryStream() = default;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t newSize) override;
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& fileName);
  uint8_t* Memory() { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

class TStringStream : public TStream {
  QL_DECLARE_CLASS(TStringStream)
 public:
  explicit TStringStream(std::string data = {}) : FData(std::move(data)) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t newSize) override;
  const std::string& DataString() const { return FData; }

 private:
  std::string FData;
  int64_t FPosition = 0;
};

}  // namespace classlib
