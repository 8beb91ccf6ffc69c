#include "module/startup.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include "classlib/exception.h"
#include "classlib/object.h"
#include "rtl/workspace_interfaces.h"
#include "rtl/parameter_list.h"
#include "script/registry.h"
#include "script/script.h"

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

// The libraries' start-ups register their script bindings at the engine's first use; a shut-down frees
// them, so an engine started again holds no more than before. The first few starts fill caches that live
// for the process.
TEST(StartUp, ARestartHoldsNoMoreThanTheStartBefore) {
  auto inUse = [] { return ::mallinfo2().uordblks; };
  auto cycle = [] {
    module::StartUp();
    script::RunDeferredRegistrations();
    module::ShutDown();
  };
  for (int i = 0; i < 6; ++i) cycle();
  const size_t settled = inUse();
  // Some library state is made once, on a later start (a few hundred bytes, once); what a restart keeps
  // for good would grow with every restart: 16 restarts leaking even 64 bytes each pass the bound.
  for (int i = 0; i < 16; ++i) cycle();
  EXPECT_LT(inUse(), settled + 1024);
}

// A start registers no script binding: the bindings, and the host's interfaces after them, come when the
// engine's registries are first asked, and answer then as a start that registered them would.
TEST(StartUp, TheScriptBindingsComeAtTheFirstNeed) {
  module::StartUp();
  EXPECT_GT(script::DeferredRegistrationStages(), 0);
  const script::TMethodInfo* routine = script::FindScriptMethod(nullptr, "GetWorkspace");
  ASSERT_NE(routine, nullptr);
  EXPECT_EQ(routine->ParamCount, 0);
  script::TRegisteredIntfInfo* project = script::FindRegisteredInterface(rtl::IProject::IID);
  ASSERT_NE(project, nullptr);
  EXPECT_NE(script::FindInterfaceMethod(project, "DM_LogicalDocuments"), nullptr);
  EXPECT_EQ(script::DeferredRegistrationStages(), 0);
  module::ShutDown();
}

// A registration put off that fails where it is first needed is reported as a failed start is (the host
// client layer taken for out of reach), and the failure goes on to what needed it.
TEST(StartUp, APutOffRegistrationThatFailsIsReportedAsAFailedStart) {
  std::vector<std::string> reports;
  module::StartUp([&](const std::string& reason, bool hostClientRunning) {
    reports.push_back(reason + (hostClientRunning ? " (host reachable)" : " (host out of reach)"));
  });
  script::DeferRegistrations({[] { throw classlib::Exception("no room for the bindings"); }});
  EXPECT_TRUE(reports.empty());
  EXPECT_THROW(script::FindScriptMethod(nullptr, "NoSuchRoutine"), classlib::Exception);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "no room for the bindings (host out of reach)");
  module::ShutDown();
  // A start without a report has nobody to tell.
  module::StartUp();
  script::DeferRegistrations({[] { throw classlib::Exception("no room again"); }});
  EXPECT_THROW(script::FindScriptMethod(nullptr, "NoSuchRoutine"), classlib::Exception);
  EXPECT_EQ(reports.size(), 1u);
  module::ShutDown();
}

// A start registers nothing with the script engine: its own routines and runners and the toolchain's script
// interface come when its registries are first used, before the bindings, and a restarted engine has them
// again.
TEST(StartUp, TheEnginesOwnRoutinesAndTheToolchainInterfaceComeAtTheFirstUse) {
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "restart");
    module::StartUp();
    EXPECT_TRUE(script::Initialized());
    EXPECT_FALSE(script::RegistriesMade());
    // the runners are known without the bindings: asking for one runs none of them
    const classlib::TClass* runner = script::FindScriptRunner("pas");
    ASSERT_NE(runner, nullptr);
    EXPECT_TRUE(script::RegistriesMade());
    EXPECT_GT(script::DeferredRegistrationStages(), 0);
    EXPECT_NE(script::FindRunnerRoutine(runner, "Round"), nullptr);
    EXPECT_NE(script::FindScriptMethod(nullptr, "InSet"), nullptr);
    EXPECT_NE(script::FindRegisteredClassByName("TScriptGlobalVariable"), nullptr);
    EXPECT_NE(script::FindScriptMethod(nullptr, "GetWorkspace"), nullptr);
    module::ShutDown();
    EXPECT_FALSE(script::RegistriesMade());
  }
}

// What the engine registers at its first use and fails is reported as a failed start is, once.
TEST(StartUp, ARegistrationAtTheEnginesFirstUseThatFailsIsReportedAsAFailedStart) {
  std::vector<std::string> reports;
  module::StartUp([&](const std::string& reason, bool hostClientRunning) {
    reports.push_back(reason + (hostClientRunning ? " (host reachable)" : " (host out of reach)"));
  });
  script::RegisterAtMaking([] { throw classlib::Exception("no room for the engine's routines"); });
  EXPECT_TRUE(reports.empty());
  EXPECT_THROW(script::FindScriptRunner("pas"), classlib::Exception);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "no room for the engine's routines (host out of reach)");
  EXPECT_NE(script::FindScriptRunner("pas"), nullptr);  // what came before it stands
  EXPECT_EQ(reports.size(), 1u);
  module::ShutDown();
}
