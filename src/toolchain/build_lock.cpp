#include "toolchain/build_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "classlib/classlib.h"
#include "platform/stop_request.h"

namespace toolchain {

TBuildLock::~TBuildLock() {
  // The folders it made, deepest first, while the lock still keeps other builds out; one that holds
  // anything stays.
  for (auto it = FMade.rbegin(); it != FMade.rend(); ++it) ::rmdir(it->c_str());
  if (FFd >= 0) ::close(FFd);  // closing lets go of the lock
}

void TBuildLock::MakeFolder() {
  namespace fs = std::filesystem;
  // The levels not there yet, outermost first.
  std::vector<std::string> missing;
  std::error_code ec;
  for (fs::path level = fs::path(FFolder).lexically_normal();
       !level.empty() && !fs::exists(fs::symlink_status(level, ec)); level = level.parent_path()) {
    missing.insert(missing.begin(), level.string());
    if (level == level.parent_path()) break;
  }
  fs::create_directories(FFolder, ec);
  for (const std::string& level : missing)
    if (fs::is_directory(fs::symlink_status(level, ec)) && std::find(FMade.begin(), FMade.end(), level) == FMade.end())
      FMade.push_back(level);
}

bool TBuildLock::StillNamed() const {
  struct stat held {}, named {};
  return ::fstat(FFd, &held) == 0 && ::stat(FFolder.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

bool TBuildLock::Acquire(const std::function<void()>& onWait) {
  bool told = false;
  for (;;) {
    MakeFolder();
    FFd = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FFd < 0) return true;
    for (;;) {
      if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) break;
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
    // The build before, refused, took away the folder it had made: the lock is on a folder that is gone.
    if (StillNamed()) return true;
    ::close(FFd);
    FFd = -1;
  }
}

}  // namespace toolchain
