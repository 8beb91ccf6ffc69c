#pragma once
// Shared helpers of the toolchain tests: message boxes recorded instead of shown, temporary folders.

#include <filesystem>
#include <string>
#include <vector>

#include "classlib/classlib.h"

namespace toolchain_test {

// Records every message box shown while it lives; each box is answered with its default button.
class MessageRecorder {
 public:
  struct Box {
    std::string Caption, Text;
  };
  MessageRecorder() {
    classlib::SetMessageBoxHook([this](const std::string& caption, const std::string& text, classlib::TMsgDlgType,
                                       unsigned, int defaultButton) {
      Boxes.push_back({caption, text});
      return defaultButton;
    });
  }
  ~MessageRecorder() { classlib::SetMessageBoxHook(nullptr); }
  std::vector<Box> Boxes;
};

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& relative) const { return FPath + "/" + relative; }
  void Write(const std::string& relative, const std::string& text) const;

 private:
  std::string FPath;
};

std::string ReadFile(const std::string& path);
// The text with every `from` replaced by `to`.
std::string Replace(std::string text, const std::string& from, const std::string& to);

}  // namespace toolchain_test
