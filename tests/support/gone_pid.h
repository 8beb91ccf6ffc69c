// A process number that no process has or can be given: one above the system's largest. Tests of what is
// left behind by processes that are gone name such leftovers with it. The number of a child that has ended
// will not do: on a busy machine the system may give it to another process before the sweep looks.
#pragma once

#include <sys/types.h>

#include <fstream>

namespace testpid {

inline pid_t GonePid() {
  long largest = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> largest;
  // 4194304 is the most the system allows, should the setting not be readable
  return static_cast<pid_t>((largest > 0 ? largest : 4194304) + 1);
}

}  // namespace testpid
