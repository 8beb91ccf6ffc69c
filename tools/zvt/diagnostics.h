#pragma once
// What zvt prints: standard output through one buffer (commands, their output, progress lines), and its own
// messages on standard error as one-line diagnostics that the build executor turns into host messages:
//   zvt E2: ["makefile" 12] No rule to make 'x.h', needed by 'x.o'

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/exception.h"

namespace zvt {

// A place in a makefile: the index of the makefile (as TOutput::AddFileName gave it) and the 1-based line.
// Line 0 means no place.
struct TLocation {
  uint32_t File = 0;
  uint32_t Line = 0;
};

enum TExitCode { ecSuccess = 0, ecCommandFailed = 1, ecMakefileError = 2 };

// Message words. F: fatal, the run ends; E: error; W: warning; I: information.
namespace words {
inline constexpr const char* Usage = "F1";            // bad command line or option file
inline constexpr const char* MakefileRead = "F2";     // a makefile or folder that cannot be read
inline constexpr const char* Stopped = "F3";          // ended by a signal
inline constexpr const char* Record = "F4";           // a command record (.zvt_log) that cannot be used or kept
inline constexpr const char* Syntax = "E1";           // makefile text that cannot be understood
inline constexpr const char* NoRule = "E2";           // a name that is neither a file nor a target
inline constexpr const char* CommandFailed = "E3";    // a command ended with an error
inline constexpr const char* Circular = "E4";         // a target that depends on itself
inline constexpr const char* CommandsReplaced = "W1"; // a second rule with commands for one target
inline constexpr const char* NotLearned = "W2";       // a dependency file that is not in make's form
inline constexpr const char* ErrorIgnored = "I1";     // a "-" command that failed
inline constexpr const char* Removed = "I2";          // a target that stopped commands had begun to write
}  // namespace words

// A failure with its message word, its place and the exit code it leads to.
class EZvtError : public classlib::Exception {
 public:
  EZvtError(const char* word, std::string message, TLocation where = {}, int exitCode = ecMakefileError)
      : Exception(std::move(message)), FWord(word), FWhere(where), FExitCode(exitCode) {}
  const char* Word() const { return FWord; }
  TLocation Where() const { return FWhere; }
  int ExitCode() const { return FExitCode; }

 private:
  const char* FWord;
  TLocation FWhere;
  int FExitCode;
};

class TOutput {
 public:
  TOutput(int outFd = 1, int errFd = 2) : FOut(outFd), FErr(errFd) {}
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;
  ~TOutput() { Flush(); }

  uint32_t AddFileName(std::string name);
  const std::string& FileName(uint32_t index) const { return FFileNames[index]; }

  void Write(std::string_view text);
  void Flush();
  // The diagnostic goes to standard error after everything written before it.
  void Diagnostic(std::string_view word, TLocation where, std::string_view text);
  void Diagnostic(const EZvtError& e) { Diagnostic(e.Word(), e.Where(), e.Message()); }
  // How many diagnostics were written.
  uint32_t Diagnostics() const { return FDiagnostics; }

 private:
  int FOut;
  int FErr;
  std::string FBuffer;
  std::vector<std::string> FFileNames;
  uint32_t FDiagnostics = 0;
};

// Writes all of text to a file descriptor; false when the descriptor takes no more (a closed pipe).
bool WriteAll(int fd, std::string_view text);

// 'name' in single quotes, as messages show names; a control character but the tab as "\xNN".
std::string Quoted(std::string_view name);

}  // namespace zvt
