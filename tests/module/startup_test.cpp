#include "module/startup.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include "classlib/object.h"
#include "rtl/parameter_list.h"

TEST(StartUp, RunsTheLibrariesAndStopsThemAgain) {
  EXPECT_FALSE(module::IsStarted());
  module::ShutDown();  // nothing started: nothing to stop
  module::StartUp();
  EXPECT_TRUE(module::IsStarted());
  EXPECT_NE(classlib::FindClass("TStringList"), nullptr);  // the class library registered its classes
  std::string v;
  EXPECT_TRUE(rtl::GetState_Parameter("A=1", "A", v));
  int parses = rtl::ParameterCacheParseCount();
  module::StartUp();  // a second start changes nothing
  EXPECT_TRUE(rtl::GetState_Parameter("A=1", "A", v));
  EXPECT_EQ(rtl::ParameterCacheParseCount(), parses);  // the kept text survived

  module::ShutDown();
  EXPECT_FALSE(module::IsStarted());
  EXPECT_EQ(classlib::FindClass("TStringList"), nullptr);
  EXPECT_TRUE(rtl::GetState_Parameter("A=1", "A", v));
  EXPECT_EQ(rtl::ParameterCacheParseCount(), parses + 1);  // released at shut-down: parsed anew

  module::StartUp();  // and it starts again
  EXPECT_NE(classlib::FindClass("TStringList"), nullptr);
  module::ShutDown();
}

// The libraries' start-ups register their script bindings; a shut-down frees them, so an engine started
// again holds no more than one started once.
TEST(StartUp, ARestartHoldsNoMoreThanTheFirstStart) {
  auto inUse = [] { return ::mallinfo2().uordblks; };
  module::StartUp();
  module::ShutDown();
  const size_t afterFirst = inUse();
  for (int i = 0; i < 3; ++i) {
    module::StartUp();
    module::ShutDown();
  }
  EXPECT_EQ(inUse(), afterFirst);
}
