#pragma once
// What the process tests ask about the children they started: whether a process is gone, and the ids that
// the child tool's "family" mode leaves in its file.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

namespace childprobe {

inline std::string ChildTool() { return QUILL_CHILD_TOOL; }

// Gone: no such process, or a zombie that nobody needs any more (its parent, init, collects it).
inline bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return true;
  char state = line[close + 2];
  return state == 'Z' || state == 'X';
}

// Waits a little for a process to go (a killed grandchild is collected by init shortly after).
inline bool ProcessGoneSoon(pid_t pid, int ms = 2000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!ProcessGone(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The "<child> <grandchild>" ids that the family mode writes; waits for the file to appear.
inline std::pair<pid_t, pid_t> ReadFamily(const std::string& file, int ms = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::ifstream in(file);
    int a = 0, b = 0;
    if (in >> a >> b) return {a, b};
    if (std::chrono::steady_clock::now() > end) return {0, 0};
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A fresh folder under the system's temporary folder, removed by its owner.
inline std::string MakeTempFolder() {
  std::string tmpl = std::string(P_tmpdir) + "/quill-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) return {};
  return tmpl;
}

}  // namespace childprobe
