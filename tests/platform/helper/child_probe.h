#pragma once
// What the process tests ask about the children they started: whether a process is gone, and the ids that
// the child tool's "family" mode leaves in its file.

#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "../../support/wait_until.h"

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

// Waits for a process to go (a killed grandchild is collected by init some time after): as long as the
// tests' deadline, which only a failing test reaches, since a loaded machine may take its time.
inline bool ProcessGoneSoon(pid_t pid) {
  return testwait::WaitUntil([pid] { return ProcessGone(pid); });
}

// The "<child> <grandchild>" ids that the family mode writes; waits for the file to appear ({0, 0} if it
// does not within the tests' deadline).
inline std::pair<pid_t, pid_t> ReadFamily(const std::string& file) {
  std::pair<pid_t, pid_t> ids{0, 0};
  testwait::WaitUntil([&] {
    std::ifstream in(file);
    int a = 0, b = 0;
    if (!(in >> a >> b)) return false;
    ids = {a, b};
    return true;
  });
  return ids;
}

// A fresh folder under the system's temporary folder, removed by its owner.
inline std::string MakeTempFolder() {
  std::string tmpl = std::string(P_tmpdir) + "/quill-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) return {};
  return tmpl;
}

}  // namespace childprobe
