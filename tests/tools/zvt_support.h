#pragma once
// What the tests that run zvt as a program share: a fresh folder, a run of zvt read to its end, a file's text.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"

namespace zvttest {

namespace fs = std::filesystem;

struct TFile {
  std::string Path;  // a trailing "/" makes a folder
  int Age = 100;     // seconds before now
};

struct TRun {
  int Code = -1;  // -1: it did not end within the time it was given (and was killed)
  std::string Output;  // standard output and standard error, as one pipe gives them
};

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "zvt_test_XXXXXX").string();
    FPath = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(FPath, ec);
  }
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

inline void MakeFile(const std::string& folder, const TFile& f) {
  fs::path p = fs::path(folder) / f.Path;
  if (!f.Path.empty() && f.Path.back() == '/') {
    fs::create_directories(p);
    return;
  }
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(f.Age));
}

// zvt started in folder; env adds NAME=value entries to a copy of ours without the progress prefix. With
// a prefix, that program runs zvt (its arguments first): setpriv, prlimit.
inline std::unique_ptr<platform::TProcess> StartZvt(const std::string& folder, const std::vector<std::string>& args,
                                                    const std::vector<std::string>& env = {},
                                                    const std::string& program = QUILL_ZVT,
                                                    const std::vector<std::string>& prefix = {}) {
  platform::TSpawnOptions options;
  options.Program = prefix.empty() ? program : prefix.front();
  if (!prefix.empty()) {
    options.Arguments.assign(prefix.begin() + 1, prefix.end());
    options.Arguments.push_back(program);
  }
  options.Arguments.insert(options.Arguments.end(), args.begin(), args.end());
  options.WorkingDirectory = folder;
  options.CaptureOutput = true;
  std::vector<std::string> environment;
  for (const std::string& e : platform::CurrentEnvironment())
    if (e.rfind("VXQ_PROGRESS_PFX=", 0) != 0 && e.rfind("UNDEFINED_THING=", 0) != 0) environment.push_back(e);
  for (const std::string& e : env) {
    size_t eq = e.find('=');
    platform::SetEnvironmentValue(environment, e.substr(0, eq), e.substr(eq + 1));
  }
  options.Environment = environment;
  return platform::TProcess::Spawn(options);
}

// Reads a started zvt to its end, at most for the given time (then it is killed and Code is -1).
inline TRun Finish(platform::TProcess& process, std::chrono::seconds limit = std::chrono::seconds(120)) {
  TRun run;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    bool ended = process.HasEnded();
    while (size_t n = process.ReadOutput(buffer, sizeof buffer)) run.Output.append(buffer, n);
    if (ended && process.OutputEnded()) break;
    if (std::chrono::steady_clock::now() > deadline) {
      process.SignalGroup(SIGKILL);
      process.WaitForEnd(5000);
      return run;
    }
    process.WaitForEnd(5);
  }
  process.Reap();
  run.Code = process.ExitCode();
  return run;
}

inline TRun RunZvt(const std::string& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {}, const std::string& program = QUILL_ZVT) {
  return Finish(*StartZvt(folder, args, env, program));
}

// Prefixes that run a program (as StartZvt's prefix) where its writes fail as they do for a person: nullopt
// when this machine cannot make that so.
// Past a file-size limit of bytes (prlimit).
inline std::optional<std::vector<std::string>> FileSizeLimit(uintmax_t bytes) {
  const std::string prlimit = platform::FindProgram("prlimit", std::getenv("PATH"));
  if (prlimit.empty()) return std::nullopt;
  return std::vector<std::string>{prlimit, "--fsize=" + std::to_string(bytes), "--"};
}
// In a folder it has no right to write: for root, without the capability to write anything (setpriv).
inline std::optional<std::vector<std::string>> WithoutOverride() {
  if (::geteuid() != 0) return std::vector<std::string>{};
  const std::string setpriv = platform::FindProgram("setpriv", std::getenv("PATH"));
  if (setpriv.empty()) return std::nullopt;
  return std::vector<std::string>{setpriv, "--bounding-set=-dac_override,-dac_read_search", "--"};
}
// On a full disk: a file system of kib KiB mounted on folder for the program alone (in a mount namespace of
// its own, where anyone may mount: unshare), with a copy of the file copy (when not empty) put into it first.
inline std::optional<std::vector<std::string>> FullDiskAt(const std::string& folder, int kib,
                                                          const std::string& copy = {}) {
  const std::string unshare = platform::FindProgram("unshare", std::getenv("PATH"));
  if (unshare.empty()) return std::nullopt;
  std::vector<std::string> prefix = {unshare, "-rm", "sh", "-c",
                                     "mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs \"$0\" || exit 97\n"
                                     "if [ -n \"$1\" ]; then cp -- \"$1\" \"$0\"/ || exit 97; fi\n"
                                     "shift\nexec \"$@\"",
                                     folder, copy};
  if (Finish(*StartZvt("/", {}, {}, "true", prefix)).Code != 0) return std::nullopt;
  return prefix;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace zvttest
