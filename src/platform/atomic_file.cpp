#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "classlib/exception.h"

namespace platform {

TAtomicFile::TAtomicFile(const std::string& fileName, bool followLink) : FFileName(fileName) {
  if (followLink) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(fileName.c_str(), resolved))
      FFileName = resolved;
  }
  // Created with the usual permissions (the umask applies), under a name nobody else uses.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%04x~", random(), counter++ & 0xFFFF);
    FTemp = FFileName + suffix;
    FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FFd < 0 && errno != EEXIST) break;
  }
  if (FFd < 0) {
    int error = errno;
    FTemp.clear();
    throw classlib::EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
  }
}

TAtomicFile::~TAtomicFile() {
  if (FFd >= 0) ::close(FFd);
  if (!FTemp.empty()) ::unlink(FTemp.c_str());
}

void TAtomicFile::Fail(int error) {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  ::unlink(FTemp.c_str());
  FTemp.clear();
  throw classlib::EWriteError("Cannot write file \"" + FFileName + "\". " + std::strerror(error));
}

void TAtomicFile::Write(const void* data, size_t count) {
  if (FFd < 0) Fail(EBADF);
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = ::write(FFd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : EIO);
    p += n;
    count -= static_cast<size_t>(n);
  }
}

void TAtomicFile::Commit() {
  if (FFd < 0) Fail(EBADF);
  struct stat old {};
  if (::lstat(FFileName.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(FFd, old.st_mode & 07777);
  if (::fsync(FFd) != 0) Fail(errno);
  int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) Fail(errno);
  if (::rename(FTemp.c_str(), FFileName.c_str()) != 0) Fail(errno);
  FTemp.clear();
}

void WriteFileAtomically(const std::string& fileName, std::string_view data) {
  TAtomicFile file(fileName, true);
  file.Write(data.data(), data.size());
  file.Commit();
}

}  // namespace platform
