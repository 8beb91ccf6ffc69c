#pragma once
// The class name and message of what a call raises, empty when it raises nothing.

#include <functional>
#include <string>

#include "classlib/exception.h"

namespace design_test {

inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const classlib::Exception& e) {
    return e.ClassName() + ": " + e.Message();
  }
  return "";
}

}  // namespace design_test
