#pragma once
// Shared helpers of the control tests: the look and the system colours put back after each test.

#include "controls/look.h"
#include "rtl/colors.h"

namespace controls::test {

class TLookGuard {
 public:
  explicit TLookGuard(int look) {
    TLookEnvironment env;
    env.ThemesActive = look == 2;
    SetUseXPStyle(look == 1);
    SetLookEnvironment(env);
  }
  ~TLookGuard() {
    rtl::ResetSysColors();
    SetUseXPStyle(true);
    SetLookEnvironment(TLookEnvironment{});
  }
};

}  // namespace controls::test
