#pragma once
// Saves that die half-way, as by kill -9: a forked child begins them, writes part of the text and ends
// without finishing or cleaning up, so their temporaries stay beside the file as a real crash leaves them.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/atomic_file.h"

namespace deadsave {

// The paths of the temporaries Count saves of File left (all begun in one child, so that none clears
// another's away); empty when the child failed.
inline std::vector<std::string> LeaveTemporaries(const std::string& File, const std::string& Text, int Count = 1) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(File).parent_path();
  std::set<std::string> before;
  for (const auto& entry : fs::directory_iterator(folder)) before.insert(entry.path().string());
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    for (int i = 0; i < Count; ++i) {
      auto* save = new platform::TAtomicFile(File, true);  // never finished, never freed
      save->Write(Text.data(), Text.size());
    }
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder))
    if (!before.count(entry.path().string())) left.push_back(entry.path().string());
  return left;
}

}  // namespace deadsave
