// Running dsrun from the script tests: a command line in a folder, its exit code and what it printed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dsrun_support {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

// Runs a command line in dir (env: assignments or a wrapper put before it), its output caught in files there.
inline TRun RunIn(const std::string& command, const fs::path& dir, const std::string& env = "") {
  fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  std::string cmd = "cd '" + dir.string() + "' && " + env + " " + command + " >" + out.string() + " 2>" + err.string() + " </dev/null";
  int status = std::system(cmd.c_str());
  TRun r;
  r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadFile(out);
  r.Err = ReadFile(err);
  return r;
}

// A wrapper for RunIn's env that ends a program that never ends. It is stopped by the processor time it used,
// which a busy machine does not spend for it, so a slow run on a loaded machine is not taken for a hang; the
// wall-clock limit behind it only ends a program that waits for something that never comes. env: assignments
// put before the program.
inline std::string Bounded(int cpuSeconds, const std::string& env = "") {
  return "ulimit -t " + std::to_string(cpuSeconds) + " && " + env + " timeout 240";
}

// env: assignments put before dsrun's name
inline TRun Dsrun(const std::string& args, const fs::path& dir, const std::string& env = "") {
  return RunIn(std::string(QUILL_DSRUN) + " " + args, dir, env);
}

}  // namespace dsrun_support
