// The engine is process-wide: one start-up for the whole test binary, as the module does at load.
#include <gtest/gtest.h>

#include "classlib/classlib.h"
#include "script/script.h"

namespace {
class ScriptEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    classlib::Initialize();
    script::Initialize();
  }
  void TearDown() override {
    script::Finalize();
    classlib::Finalize();
  }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ScriptEnvironment);
}  // namespace
