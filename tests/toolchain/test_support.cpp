#include "test_support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

namespace toolchain_test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "quill-tc-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  FPath = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
  std::filesystem::path p = File(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace toolchain_test
