#pragma once
// What made each target: a hash of its commands as they ran, expanded, kept in the file ".zvt_log" in the
// folder of the (first) makefile. A target whose commands have changed since it was made (an option, a
// define, an include folder, a file more or less to link) is out of date although it is newer than its
// prerequisites; so is one that zvt never made, or whose commands failed the last time.
//
// The file: a first line "# zvt log 1", then one line per target made, "HASH NAME": 16 hexadecimal digits
// ("-" for a target whose commands failed) and the target as the makefile names it; a later line for a
// name replaces an earlier one. A file of another form counts as empty and is written anew.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zvt {

// The hash of a target's commands: their expanded lines, each followed by "\n".
uint64_t CommandsHash(std::string_view lines);

class TCommandLog {
 public:
  TCommandLog() = default;
  TCommandLog(const TCommandLog&) = delete;
  TCommandLog& operator=(const TCommandLog&) = delete;
  ~TCommandLog();

  // The log kept beside a makefile.
  static std::string PathBeside(const std::string& makefile);

  // Reads the log; a missing or unreadable file is an empty log.
  void Load(const std::string& path);
  // Whether the target was made last by commands of this hash.
  bool MadeBy(std::string_view target, uint64_t hash) const;
  // Notes that the target was made by commands of this hash, or that its commands failed. The first note
  // writes the file anew when it has grown to many times its targets; a log that cannot be written is
  // given up without a word (the next build then remakes what it does not name).
  void Made(std::string_view target, uint64_t hash);
  void Failed(std::string_view target);

 private:
  struct TEntry {
    uint64_t Hash = 0;
    bool Known = false;  // false: the commands failed
  };
  void Note(std::string_view target, TEntry entry);
  bool Open();
  bool Rewrite();
  static void AppendLine(std::string& out, std::string_view target, TEntry entry);

  std::string FPath;
  std::string FText;                  // the file as read: the names of FEntries point into it
  std::deque<std::string> FNewNames;  // names noted since
  std::unordered_map<std::string_view, TEntry> FEntries;
  size_t FLines = 0;     // of the file as read, after the first
  bool FWellFormed = true;
  int FFile = -1;        // open to append; -1 before the first note
  bool FBroken = false;  // could not be written
};

}  // namespace zvt
