#pragma once
// What the end-to-end tests share: a child's run read to its end, a file's text, whether windows can be tested.

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process.h"

namespace e2e {

struct TRun {
  int ExitCode = -1;   // -1 when the child did not end in time
  std::string Output;  // standard output and standard error together
};

// Reads the child's output until it ends or Seconds have passed; Output is what was read of it before. With
// EndGroup, whatever the child left running in its process group (a server started in the background) is
// killed before the child is reaped.
inline TRun Collect(platform::TProcess& P, int Seconds, std::string Output = {}, bool EndGroup = false) {
  TRun run;
  run.Output = std::move(Output);
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (!P.OutputEnded() && std::chrono::steady_clock::now() < deadline) {
    if (size_t n = P.ReadOutput(buffer, sizeof buffer)) {
      run.Output.append(buffer, n);
    } else {
      if (P.HasEnded()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  while (size_t n = P.ReadOutput(buffer, sizeof buffer)) run.Output.append(buffer, n);
  if (EndGroup) ::kill(-P.Pid(), SIGKILL);
  if (P.WaitForEnd(5000)) {
    P.Reap();
    run.ExitCode = P.ExitCode();
  }
  return run;
}

// Runs its arguments on an X server of their own: private_display.sh [-s SERVER_ARGUMENTS] COMMAND...
inline const std::string kPrivateDisplay = QUILL_SOURCE_DIR "/tests/support/private_display.sh";

inline std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Xvfb, xauth, xdotool and import (ImageMagick) are there: scripts/install-deps installs them.
inline bool HaveWindowTools() {
  for (const char* tool : {"Xvfb", "xauth", "xdotool", "import"})
    if (platform::FindProgram(tool, std::getenv("PATH")).empty()) return false;
  return true;
}

}  // namespace e2e
