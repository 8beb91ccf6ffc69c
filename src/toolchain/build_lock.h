#pragma once
// Builds of one project keep out of each other's way: a build holds its output folder from the makefile to
// its result, so that two make tools never compile and link into the same files at once, and a build that
// says it succeeded left its program in place. The lock is the system's lock on the folder itself: nothing
// is left behind, and a build that dies (kill -9 included) lets go of it. A folder the lock made is taken
// away again when nothing was put in it (a build refused before it wrote anything leaves no trace).

#include <functional>
#include <string>
#include <vector>

namespace toolchain {

class TBuildLock {
 public:
  explicit TBuildLock(std::string folder) : FFolder(std::move(folder)) {}
  TBuildLock(const TBuildLock&) = delete;
  TBuildLock& operator=(const TBuildLock&) = delete;
  ~TBuildLock();

  // Takes the folder (making it when missing). While another build holds it, onWait is called once, the
  // host's messages go on being processed, and a stop request ends the wait: false. A folder that cannot
  // be made or opened is not waited for (the build then fails on its own files): true.
  bool Acquire(const std::function<void()>& onWait);
  const std::string& Folder() const { return FFolder; }

 private:
  // Makes the folder's missing levels, noting those it made.
  void MakeFolder();
  // Whether the folder's name still leads to the folder that is locked.
  bool StillNamed() const;

  std::string FFolder;
  int FFd = -1;
  std::vector<std::string> FMade;  // outermost first
};

}  // namespace toolchain
