#pragma once
// What the tests of files written whole or not at all share: the words that run a program under a file-size
// limit (ulimit -f), and a folder's entries, to see that nothing was left beside a file that could not be
// written.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"

namespace testlimit {

// prlimit with its options, to stand before a command that may then write at most Bytes to any one file;
// empty where prlimit is not installed.
inline std::vector<std::string> FileSizeLimit(long Bytes) {
  const std::string prlimit = platform::FindProgram("prlimit", std::getenv("PATH"));
  if (prlimit.empty()) return {};
  return {prlimit, "--fsize=" + std::to_string(Bytes), "--"};
}

// Every entry below Folder, sorted.
inline std::vector<std::string> Entries(const std::filesystem::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testlimit
