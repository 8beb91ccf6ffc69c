#pragma once
// Runs a routine in a forked child (test mode ends the process it runs in) and answers what the child
// wrote to standard output and its exit code; 99 when the routine returned.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "platform/registry_store.h"

namespace childrun {

inline std::pair<std::string, int> RunInChild(const std::function<void()>& routine) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {"", -1};
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    routine();
    _exit(99);  // the routine did not end the process
  }
  close(pipeFds[1]);
  std::string output;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The same in test mode: the child's registry is a folder of its own in which the test-mode key exists.
inline std::pair<std::string, int> RunInTestMode(const std::function<void()>& routine) {
  namespace fs = std::filesystem;
  const fs::path registry = fs::temp_directory_path() / ("qm-testmode-" + std::to_string(::getpid()));
  fs::create_directories(registry);
  std::ofstream(registry / "HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
  auto result = RunInChild([&] {
    setenv("QUILLMARK_REGISTRY", registry.c_str(), 1);
    platform::ClearRegistryCache();
    routine();
  });
  fs::remove_all(registry);
  return result;
}

}  // namespace childrun
