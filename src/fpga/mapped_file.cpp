/*
 * Maps a regular file read-only when constructed and unmaps it when destroyed; the descriptor is
 * closed as soon as the mapping stands, because a mapping does not need it.
 */
#include "fpga/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/stream.h"

namespace fpga {

TMappedFile::TMappedFile(const std::string& FileName) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer before the type test can
  // refuse it.
  int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    throw classlib::EFOpenError("Cannot open file \"" + FileName + "\"");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw classlib::EFOpenError(classlib::NotRegularFileText(FileName));
  }
  FSize = static_cast<size_t>(st.st_size);
  // mmap refuses a length of 0, so an empty file keeps a null FData.
  if (FSize) {
    FData = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (FData == MAP_FAILED) {
      FData = nullptr;
      ::close(fd);
      throw classlib::EFOpenError("Cannot open file \"" + FileName + "\"");
    }
  }
  ::close(fd);
}

TMappedFile::~TMappedFile() {
  if (FData) ::munmap(FData, FSize);
}

}  // namespace fpga
