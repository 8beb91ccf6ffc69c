#pragma once
// Lists of the files a tool read, in make's form, as gcc (-MD), GNU as (--MD) and GNU ld
// (--dependency-file) write them: "TARGETS: FILE FILE ...", lines continued by a backslash, a blank of a name
// after a backslash, "$$" for "$", "\#" for "#".

#include <string>
#include <vector>

namespace qgcc {

struct TList {
  std::vector<std::string> Targets;  // of the first rule
  std::vector<std::string> Files;    // the prerequisites of every rule, in order, as the file system names them
};

// False, with why naming the line, when the text holds a NUL byte (no name holds one).
bool ReadList(const std::string& text, TList& list, std::string& why);

// A name in make's form.
std::string MakeForm(const std::string& name);

// The list as a rule of targets and files, each file also as a target of its own without prerequisites
// when phony is set (as -MP writes them): the form gcc's own list would have.
std::string ListText(const std::vector<std::string>& targets, const std::vector<std::string>& files, bool phony);

}  // namespace qgcc
