#pragma once
// What the end-to-end tests share: a child's run read to its end, a file's text, whether windows can be tested.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// The lines, each ended by a line break.
inline std::string Joined(const std::vector<std::string>& Lines) {
  std::string text;
  for (const auto& line : Lines) text += line + "\n";
  return text;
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

// The colours of pixels of a picture (a screenshot), as "#RRGGBB" each: one read of the picture for all of them.
inline std::vector<std::string> Pixels(const std::filesystem::path& Picture, const std::vector<std::pair<int, int>>& Points) {
  std::string format;
  for (const auto& [x, y] : Points) format += "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}] ";
  const std::string command = "convert '" + Picture.string() + "' -depth 8 -format '" + format + "' info: 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string text;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
  ::pclose(pipe);
  std::vector<std::string> out;
  std::istringstream words(text);
  for (std::string w; words >> w;) out.push_back("#" + w.substr(0, 6));
  return out;
}

// The environment of a qhost that keeps its per-user state in Root: HOME, the XDG folders (the runtime
// folder made, private) and the registry store below it.
inline std::vector<std::string> PrivateEnvironment(const std::filesystem::path& Root) {
  std::filesystem::create_directories(Root / "run");
  std::filesystem::permissions(Root / "run", std::filesystem::perms::owner_all);
  std::vector<std::string> environment = platform::CurrentEnvironment();
  platform::SetEnvironmentValue(environment, "HOME", Root.string());
  platform::SetEnvironmentValue(environment, "XDG_CONFIG_HOME", (Root / "config").string());
  platform::SetEnvironmentValue(environment, "XDG_CACHE_HOME", (Root / "cache").string());
  platform::SetEnvironmentValue(environment, "XDG_RUNTIME_DIR", (Root / "run").string());
  platform::SetEnvironmentValue(environment, "QUILLMARK_REGISTRY", (Root / "registry").string());
  return environment;
}

// The environment of a qhost that builds with the machine's gcc, its per-user state in Root: the C locale,
// and none of the variables through which the environment would give gcc include folders or take its list
// of what it read.
inline std::vector<std::string> CompilerEnvironment(const std::filesystem::path& Root) {
  std::vector<std::string> environment = PrivateEnvironment(Root);
  platform::SetEnvironmentValue(environment, "LC_ALL", "C");
  for (const char* variable : {"CPATH", "C_INCLUDE_PATH", "DEPENDENCIES_OUTPUT", "SUNPRO_DEPENDENCIES"})
    std::erase_if(environment, [&](const std::string& e) { return e.rfind(std::string(variable) + "=", 0) == 0; });
  return environment;
}

// A copy of the build's demo in Root/demo whose project names the build's product by its full path (so
// that the copy can live anywhere); the project's text, empty when the demo has no product line. The copy is
// the demo as shipped: what a build of it left (scripts/demo builds it in place) stays behind.
inline std::string CopyDemo(const std::filesystem::path& Root) {
  const std::string build = QUILL_BUILD_DIR;
  std::filesystem::copy(build + "/demo", Root / "demo", std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(Root / "demo" / "out");
  std::string project = ReadFile(Root / "demo" / "demo.qprj");
  const std::string relative = "ProductDir=../product";
  const size_t at = project.find(relative);
  if (at == std::string::npos) return {};
  project.replace(at, relative.size(), "ProductDir=" + build + "/product");
  std::ofstream(Root / "demo" / "demo.qprj", std::ios::binary) << project;
  return project;
}

}  // namespace e2e
