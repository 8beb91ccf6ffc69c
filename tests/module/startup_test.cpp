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
// again holds no more than before. The first few starts fill caches that live for the process.
TEST(StartUp, ARestartHoldsNoMoreThanTheStartBefore) {
  auto inUse = [] { return ::mallinfo2().uordblks; };
  auto cycle = [] {
    module::StartUp();
    module::ShutDown();
  };
  for (int i = 0; i < 6; ++i) cycle();
  const size_t settled = inUse();
  // Some library state is made once, on a later start (a few hundred bytes, once); what a restart keeps
  // for good would grow with every restart: 16 restarts leaking even 64 bytes each pass the bound.
  for (int i = 0; i < 16; ++i) cycle();
  EXPECT_LT(inUse(), settled + 1024);
}
