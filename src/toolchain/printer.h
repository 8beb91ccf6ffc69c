#pragma once
// The line writer that the makefile and the dumps are written through.

#include <memory>
#include <string>

#include "classlib/string_list.h"

namespace toolchain {

class TPrinter : public classlib::TObject {
  QL_DECLARE_CLASS(TPrinter)
 public:
  TPrinter();
  classlib::TStringList& Lines() { return *FLines; }

  virtual void WriteLine(const std::string& text);
  // Continues the last line; the first text written becomes the first line.
  virtual void Write(const std::string& text);

 private:
  std::unique_ptr<classlib::TStringList> FLines;
};

}  // namespace toolchain
