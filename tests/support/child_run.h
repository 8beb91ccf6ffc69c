#pragma once
// Runs a routine in a forked child (test mode ends the process it runs in) and answers what the child
// wrote to standard output and its exit code; 99 when the routine returned.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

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

}  // namespace childrun
