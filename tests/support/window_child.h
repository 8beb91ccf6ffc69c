#pragma once
// Runs one test of this binary again in a real window: under its own X server (private_display.sh beside
// this file, so parallel runs get their own display), on Qt's xcb platform, with MARKER set in its
// environment so that the test knows it is the child. Tests that need it skip where Xvfb, xauth or xdotool
// are missing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"

namespace windowchild {

inline bool HaveWindowTools() {
  const char* path = std::getenv("PATH");
  for (const char* tool : {"Xvfb", "xauth", "xdotool"})
    if (platform::FindProgram(tool, path ? path : "").empty()) return false;
  return true;
}

// The child's run of TEST (Suite.Name): passed, or the failure with the child's output.
inline ::testing::AssertionResult RunInRealWindow(const std::string& test, const char* marker) {
  platform::TSpawnOptions options;
  options.Program = QUILL_TEST_DATA "/../support/private_display.sh";
  options.Arguments = {"-s", "-screen 0 1024x768x24",
                       std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + test};
  std::vector<std::string> env = platform::CurrentEnvironment();
  platform::SetEnvironmentValue(env, "QT_QPA_PLATFORM", "xcb");
  platform::SetEnvironmentValue(env, marker, "1");
  options.Environment = env;
  options.CaptureOutput = true;
  auto child = platform::TProcess::Spawn(options);
  std::string output;
  char buffer[4096];
  for (int waited = 0; waited < 60000 && !child->HasEnded(); waited += 10) {
    while (size_t n = child->ReadOutput(buffer, sizeof buffer)) output.append(buffer, n);
    child->WaitForEnd(10);
  }
  while (size_t n = child->ReadOutput(buffer, sizeof buffer)) output.append(buffer, n);
  if (!child->HasEnded()) {
    child->Stop(1000);  // the whole group: the X server goes with it
    return ::testing::AssertionFailure() << "the window's run did not end\n" << output;
  }
  child->Reap();
  if (child->ExitCode() != 0 || output.find("[  PASSED  ] 1 test") == std::string::npos)
    return ::testing::AssertionFailure() << "exit code " << child->ExitCode() << "\n" << output;
  return ::testing::AssertionSuccess();
}

}  // namespace windowchild
