#pragma once
// zvt's command line. "-m FILE" reads FILE's lines (double quotes group, as on a command line) and puts
// the options found there where "-m FILE" stands.

#include <cstdint>
#include <string>
#include <vector>

namespace zvt {

// An option file holds a few lines of options (the build writes five and the user's own); a file larger than
// this is not one. The module refuses to write a larger one.
constexpr int64_t kMaxOptionFileSize = int64_t{1} << 20;

struct TOptions {
  std::vector<std::string> Makefiles;  // -f, in order
  std::string Directory;               // -G: where to work
  bool KeepGoing = false;              // -k
  bool Silent = false;                 // -s
  bool KeepTemporaryFiles = false;     // -K: zvt makes no temporary files, so there is nothing to keep
  bool AlwaysMake = false;             // -a
  bool DryRun = false;                 // -n
  bool NoDialog = false;               // -h: zvt never shows a dialog
  bool NoBuiltinRules = false;         // -r: zvt has no built-in rules
  int Jobs = 1;                        // -j
  std::vector<std::string> Targets;
};

// Raises EZvtError F1 on an unknown option, a missing or bad option value or an unreadable option file.
TOptions ParseArguments(const std::vector<std::string>& arguments);

}  // namespace zvt
