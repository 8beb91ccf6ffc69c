#pragma once
// What the window tests share: reading a file whole, and whether the tools that drive a window under a
// private X server are there (scripts/install-deps installs them; without them the tests skip).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "platform/process.h"

namespace e2e {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool HaveTools(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    if (platform::FindProgram(tool, std::getenv("PATH")).empty()) return false;
  return true;
}

}  // namespace e2e
