#pragma once
// What the fpga tests share: the message boxes a test provoked, a scratch folder, fixture paths.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/classlib.h"

namespace fpgatest {

namespace fs = std::filesystem;

inline std::string DataPath(const std::string& Relative) { return std::string(QUILL_TEST_DATA) + "/" + Relative; }

inline std::string ReadText(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const fs::path& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

// Records every message box (answered with its default) and gives each test a scratch folder.
class BoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("qm-fpga-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    classlib::SetMessageBoxHook([this](const std::string&, const std::string& text, classlib::TMsgDlgType, unsigned,
                                       int defaultButton) {
      Boxes.push_back(text);
      return defaultButton;
    });
  }
  void TearDown() override {
    classlib::SetMessageBoxHook(nullptr);
    fs::remove_all(Dir);
  }
  fs::path Dir;
  std::vector<std::string> Boxes;
};

}  // namespace fpgatest
