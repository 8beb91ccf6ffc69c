#pragma once
// The names a program or shared library exports (nm -D --defined-only); a test that needs it fails without nm.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace hosttest {

inline std::set<std::string> DynamicSymbols(const std::string& file) {
  std::set<std::string> exported;
  FILE* pipe = popen(("nm -D --defined-only " + file).c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "nm is needed for this test";
    return exported;
  }
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    std::string name = text.substr(text.rfind(' ') + 1);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    exported.insert(name);
  }
  EXPECT_EQ(pclose(pipe), 0) << "nm is needed for this test";
  return exported;
}

}  // namespace hosttest
