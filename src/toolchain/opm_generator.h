#pragma once
// The make-option file: the options the make tool reads through "-m", one per line, every line ended by
// CR LF, beside the makefile under its name with the extension ".opm". It is written only when its text
// changed, so that an unchanged build keeps the file's time stamp.

#include <cstdint>
#include <string>

#include "classlib/object.h"
#include "classlib/string_list.h"

namespace toolchain {

class TProject;

// The text in double quotes as the make tool reads a quoted argument (command line and option file alike):
// a double quote inside, and backslashes that would otherwise end up in front of a quote, are escaped. An
// ordinary name is just put in double quotes.
std::string QuoteArgument(const std::string& text);

class TOpmGenerator : public classlib::TObject {
  QL_DECLARE_CLASS(TOpmGenerator)
 public:
  explicit TOpmGenerator(TProject* project) : FProject(project) {}

  // The makefile path with the extension ".opm".
  std::string FileName() const;
  // The option lines from the project's build settings.
  void GetLines(classlib::TStrings& lines) const;
  // The bytes of the file the lines make, each ended by CR LF.
  static int64_t FileSize(const classlib::TStrings& lines);
  // Why the lines cannot make an option file the make tool reads as they say (a line break in a line, more
  // than the tool reads); empty when they can.
  static std::string Unwritable(const classlib::TStrings& lines);
  // Writes the file unless it already holds exactly these lines; false when it could not be written, or
  // not as the lines say (then `why` tells why).
  bool Generate(std::string* why = nullptr);

 private:
  TProject* FProject;  // not owned
};

}  // namespace toolchain
