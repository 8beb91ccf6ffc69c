/*
 * Runs echo, del and mkdir inside zvt's own process, so these commands need no program lookup;
 * their text and exit code go back to the caller, which handles them like an ended command's.
 */
#include "builtins.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "classlib/file_sysutils.h"
#include "diagnostics.h"

namespace zvt {

namespace {

int Echo(const std::vector<std::string>& args, std::string& output) {
  // Index 0 is the command's own name: echo with a and b gives "a b" and a newline, echo alone
  // just the newline.
  for (size_t i = 1; i < args.size(); ++i) {
    if (i > 1) output += ' ';
    output += args[i];
  }
  output += '\n';
  return 0;
}

int Del(const std::vector<std::string>& args, std::string& output) {
  int code = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string path = classlib::NativePath(args[i]);
    // A file already gone counts as removed; another failure makes the code 1, yet the remaining
    // names are still tried.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      output += "del: cannot remove " + Quoted(args[i]) + ": " + std::strerror(errno) + "\n";
      code = 1;
    }
  }
  return code;
}

int MkDir(const std::vector<std::string>& args, std::string& output) {
  if (args.size() < 2) {
    output += "mkdir: no folder named\n";
    return 1;
  }
  int code = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    if (!classlib::ForceDirectories(args[i])) {
      // A file in the way leaves errno at EEXIST, which would read as success.
      int error = classlib::FileExists(args[i]) ? ENOTDIR : errno;
      output += "mkdir: cannot make " + Quoted(args[i]) + ": " + std::strerror(error) + "\n";
      code = 1;
    }
  }
  return code;
}

}  // namespace

// Needs at least one argument; on false, output and code are untouched.
bool RunBuiltin(const std::vector<std::string>& args, std::string& output, int& code) {
  const std::string& name = args[0];
  if (name == "echo")
    code = Echo(args, output);
  else if (name == "del")
    code = Del(args, output);
  else if (name == "mkdir")
    code = MkDir(args, output);
  else
    return false;
  return true;
}

}  // namespace zvt
