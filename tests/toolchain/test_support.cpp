/*
 * Gives tests temporary folders and text helpers, and prepares the process they run in. A global
 * environment makes one such folder, points the home, XDG and registry variables into it, and then
 * starts the libraries, so the variables are in place before any of them runs. Afterwards the
 * libraries are finalized before the folder goes.
 */
#include "test_support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "classlib/classlib.h"
#include "script/script.h"
#include "toolchain/toolchain.h"

namespace toolchain_test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "quill-tc-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so templ holds the real path afterwards.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  FPath = templ;
}

TempDir::~TempDir() {
  // With an error code, a failed removal doesn't throw out of the destructor.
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

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Stepping past the inserted text keeps a replacement that contains `from` from being replaced
  // again. `from` must not be empty.
  for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size()) text.replace(p, from.size(), to);
  return text;
}

}  // namespace toolchain_test

namespace {

// Per-user state of every test lives in a temporary home: the registry store (and with it the test-mode
// key) is empty, and nothing is left behind. The libraries start as the module starts them.
class PrivateHome : public ::testing::Environment {
 public:
  void SetUp() override {
    FHome = std::make_unique<toolchain_test::TempDir>();
    setenv("HOME", FHome->Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", FHome->File("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", FHome->File("cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", FHome->File("run").c_str(), 1);
    setenv("QUILLMARK_REGISTRY", FHome->File("registry").c_str(), 1);
    classlib::Initialize();
    script::Initialize();
    toolchain::Initialize();
  }
  void TearDown() override {
    toolchain::Finalize();
    script::Finalize();
    FHome.reset();
  }

 private:
  std::unique_ptr<toolchain_test::TempDir> FHome;
};

// Registered during static initialization, before the tests run; googletest owns and deletes the
// object.
const auto* const kPrivateHome = ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace
