#include "toolchain/build_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "classlib/classlib.h"
#include "platform/stop_request.h"

namespace toolchain {

TBuildLock::~TBuildLock() {
  if (FFd >= 0) ::close(FFd);  // closing lets go of the lock
}

bool TBuildLock::Acquire(const std::function<void()>& onWait) {
  std::error_code ec;
  std::filesystem::create_directories(FFolder, ec);
  FFd = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FFd < 0) return true;
  bool told = false;
  for (;;) {
    if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;  // a file system without locks: as before there were any
    if (!told) {
      told = true;
      if (onWait) onWait();
    }
    classlib::ProcessMessages();
    if (platform::StopRequested()) {
      ::close(FFd);
      FFd = -1;
      return false;
    }
    const timespec pause{0, 50 * 1000 * 1000};
    ::clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
  }
}

}  // namespace toolchain
