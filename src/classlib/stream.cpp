/*
 * Implements byte streams over a file descriptor, a byte vector and a string. The base class
 * builds exact-count transfers, copying and a default size on the virtual Read, Write and Seek
 * that each stream supplies. File writes go through WriteFully, whose error code the stream keeps
 * so that a short write can be reported with its cause. The two memory-backed streams share three
 * templates that work on a buffer and a position.
 */
#include "classlib/stream.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"

namespace classlib {

QL_DEFINE_CLASS(TStream, TObject)
QL_DEFINE_CLASS(TFileStream, TStream)
QL_DEFINE_CLASS(TMemoryStream, TStream, [](TClass& c) { c.Factory = [] { return new TMemoryStream; }; })
QL_DEFINE_CLASS(TStringStream, TStream, [](TClass& c) { c.Factory = [] { return new TStringStream; }; })

int64_t TStream::Size() {
  // Measures by seeking to the end and back, so the stream has to be seekable; the caller's
  // position is restored.
  int64_t pos = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) RaiseWriteError();
}

void TStream::RaiseWriteError() { throw EWriteError("Stream write error"); }

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  int64_t total = count;
  // Moves blocks of at most 61440 bytes: 150000 bytes go as 61440, 61440 and 27120. If the source
  // ends early, ReadBuffer throws after the earlier blocks have already been written.
  std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(count, 61440)));
  while (count > 0) {
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return total;
}

std::string TStream::ReadString(int64_t count) {
  std::string s(static_cast<size_t>(std::max<int64_t>(count, 0)), '\0');
  int64_t got = s.empty() ? 0 : Read(s.data(), count);
  // Read may deliver less than asked, so the string is cut to what came. A negative count gives an
  // empty string.
  s.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  return s;
}

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : FFileName(fileName) {
  // Only a regular file is opened: a FIFO would wait for its other end, a device would never end, and
  // neither is made anew by fmCreate.
  const bool create = (mode & 0xFF00) == fmCreate;
  int flags = O_RDWR | O_CREAT | O_TRUNC;
  if (!create) {
    // The two lowest bits choose the access, which leaves the share flags without effect: 0x0042
    // gives 2, read and write. The value 3 falls to read-only.
    switch (mode & 3) {
      case fmOpenWrite: flags = O_WRONLY; break;
      case fmOpenReadWrite: flags = O_RDWR; break;
      default: flags = O_RDONLY; break;
    }
  }
  FHandle = OpenIfRegular(fileName, flags);
  if (FHandle >= 0) return;
  if (FHandle == kNotRegularFile) {
    FHandle = -1;
    if (create) throw EFCreateError(NotRegularOpenText(fileName, true));
    throw EFOpenError(NotRegularOpenText(fileName));
  }
  if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<char*>(buffer);
  // Joins short reads until count is reached or the file ends. An error other than an interruption
  // ends the loop too, so the caller sees it as a short read.
  while (done < count) {
    ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  size_t done = 0;
  // A later successful write sets the code back to 0, and RaiseWriteError then falls back on the
  // general message.
  FWriteError = WriteFully(FHandle, buffer, static_cast<size_t>(count), &done);
  return static_cast<int64_t>(done);
}

void TFileStream::RaiseWriteError() {
  if (FWriteError == 0) TStream::RaiseWriteError();
  throw EWriteError("Cannot write file \"" + FFileName + "\". " + std::strerror(FWriteError));
}

int64_t TFileStream::Size() {
  // what the system keeps for the file: a /proc file, which cannot be sought to its end, has 0
  struct stat st {};
  // fstat leaves the file position alone; the seeking method of the base is the fallback when it
  // fails.
  return ::fstat(FHandle, &st) == 0 ? static_cast<int64_t>(st.st_size) : TStream::Size();
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : (origin == soCurrent ? SEEK_CUR : SEEK_END);
  off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

void TFileStream::SetSize(int64_t newSize) {
  int64_t pos = Position();
  // Carries errno past the guard, whose destructor makes system calls that can overwrite it.
  int error = 0;
  {
    // a size past the file-size limit raises SIGXFSZ as a write does
    const TFileSizeSignalHeld held;
    if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) error = errno;
  }
  if (error != 0) {
    errno = error;
    RaiseLastOSError();
  }
  // ftruncate does not move the file offset. Left past the new end, it would make the next write
  // leave a gap of zeros.
  if (pos > newSize) Seek(newSize, soBeginning);
}

// ---------------------------------------------------------------- writes under the file-size limit

namespace {
bool FileSizeSignalPending() {
  sigset_t pending;
  return ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
}
}  // namespace

TFileSizeSignalHeld::TFileSizeSignalHeld() {
  sigemptyset(&FSet);
  sigaddset(&FSet, SIGXFSZ);
  ::pthread_sigmask(SIG_BLOCK, &FSet, &FOld);
  // Checked after blocking, so that a signal arriving between the two steps stays pending and
  // counts as an earlier one.
  FWasPending = FileSizeSignalPending();
}

TFileSizeSignalHeld::~TFileSizeSignalHeld() {
  // Ordinary signals do not queue, so a new SIGXFSZ merges with one that was pending before and
  // cannot be taken apart from it.
  if (!FWasPending && FileSizeSignalPending()) {
    // The zero timeout makes sigtimedwait a poll: it takes the signal if it is still there and
    // does not wait otherwise.
    const timespec now{0, 0};
    while (::sigtimedwait(&FSet, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
}

int WriteFully(int fd, const void* data, size_t count, size_t* written) {
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  int error = 0;
  {
    const TFileSizeSignalHeld held;
    // If the first call takes 6 of 10 bytes, done becomes 6 and the next call offers the 4 bytes
    // from p + 6.
    while (done < count) {
      const ssize_t n = ::write(fd, p + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that returns 0 sets no errno, so EIO stands in for it and the failure does not
        // look like success.
        error = n < 0 ? errno : EIO;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  if (written) *written = done;
  return error;
}

// ---------------------------------------------------------------- memory-backed streams

namespace {
// A negative target becomes 0, but nothing caps it at the size: in a 10-byte buffer, soEnd with
// offset 5 gives position 15, where reads return 0 and a write enlarges the buffer.
template <class Buffer>
int64_t SeekIn(Buffer& data, int64_t& position, int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : (origin == soCurrent ? position : static_cast<int64_t>(data.size()));
  int64_t target = base + offset;
  if (target < 0) target = 0;
  position = target;
  return position;
}

template <class Buffer>
int64_t ReadFrom(Buffer& data, int64_t& position, void* buffer, int64_t count) {
  if (count <= 0 || position >= static_cast<int64_t>(data.size())) return 0;
  // With 10 bytes and position 8, a request for 5 yields 2.
  int64_t n = std::min<int64_t>(count, static_cast<int64_t>(data.size()) - position);
  std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
  position += n;
  return n;
}

template <class Buffer>
int64_t WriteTo(Buffer& data, int64_t& position, const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t end = position + count;
  // resize fills a gap with zeros: 3 bytes written at position 15 of a 10-byte buffer make it 18
  // long, with bytes 10 to 14 zero. A write that ends inside the data does not shorten it.
  if (end > static_cast<int64_t>(data.size())) data.resize(static_cast<size_t>(end));
  std::memcpy(data.data() + position, buffer, static_cast<size_t>(count));
  position = end;
  return count;
}
}  // namespace

int64_t TMemoryStream::Read(void* buffer, int64_t count) { return ReadFrom(FData, FPosition, buffer, count); }
int64_t TMemoryStream::Write(const void* buffer, int64_t count) { return WriteTo(FData, FPosition, buffer, count); }
int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) { return SeekIn(FData, FPosition, offset, origin); }

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  FData.resize(static_cast<size_t>(newSize));
  if (FPosition > newSize) FPosition = newSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  int64_t size = stream.Size();
  // A failed seek shows up as a negative size, which the cast to size_t below would turn into a
  // huge length.
  if (size < 0) throw EReadError("Stream read error");
  FData.assign(static_cast<size_t>(size), 0);
  if (size) stream.ReadBuffer(FData.data(), size);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  // read to the end, not by the size: a /proc file has none, and is bounded
  TFileStream f(fileName, fmOpenRead);
  std::string data = ReadOpenFile(f.Handle(), fileName);
  // The old content is replaced after the whole file has been read, so a failed open or read
  // leaves the stream as it was.
  FData.assign(data.begin(), data.end());
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& stream) {
  // Writes the whole buffer whatever FPosition is, at the target's own current position.
  if (!FData.empty()) stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

int64_t TStringStream::Read(void* buffer, int64_t count) { return ReadFrom(FData, FPosition, buffer, count); }
int64_t TStringStream::Write(const void* buffer, int64_t count) { return WriteTo(FData, FPosition, buffer, count); }
int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin) { return SeekIn(FData, FPosition, offset, origin); }

void TStringStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  FData.resize(static_cast<size_t>(newSize));
  if (FPosition > newSize) FPosition = newSize;
}

}  // namespace classlib
