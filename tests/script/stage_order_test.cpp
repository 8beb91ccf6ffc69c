// Registrations put off as stages: a global lookup of a name registered before a stage answers without it,
// so a stage that would change such an answer (the name again in another kind, a variable or class of it,
// a property or field of the global scope, a runner) is refused when it runs; a routine or constant of the
// name again loses to the first, as it always did.
#include <gtest/gtest.h>

#include <string>

#include "classlib/exception.h"
#include "script/registry.h"
#include "script/script.h"
#include "tests/support/child_run.h"

namespace {

using script::Variant;

void Routine(const char* name) {
  script::RegisterOpenRoutine(nullptr, name, [](int32_t, Variant*, Variant& r) { r = Variant(1); }, false);
}

struct TStageCase {
  const char* What;
  void (*Before)();  // registered before the stages are put off
  void (*First)();   // the stages
  void (*Second)();
  const char* Asked;     // the name looked up, which runs the stages
  const char* Expected;  // what the lookup and the registries answered
};

// What a global lookup of the name gives: routine, constant (its value) or nothing, or the refusal.
std::string LookUpAfterStages(const TStageCase& c) {
  return childrun::RunInChild([&] {
           std::string out;
           try {
             if (c.Before) c.Before();
             script::DeferRegistrations(c.Second ? std::vector<void (*)()>{c.First, c.Second}
                                                 : std::vector<void (*)()>{c.First});
             script::TRegisteredConstInfo* k = script::FindScriptConstant(c.Asked);
             script::TMethodInfo* m = script::FindScriptMethod(nullptr, c.Asked);
             script::RunDeferredRegistrations();
             out = std::string(m ? "routine" : "no routine") + ", " +
                   (k ? "constant " + k->Value.AsString() : std::string("no constant"));
           } catch (const classlib::Exception& e) {
             out = e.Message();
           }
           std::printf("%s", out.c_str());
           std::fflush(stdout);
           _exit(0);
         })
      .first;
}

TEST(DeferredRegistrationStages, AStageMayNotChangeWhatANameRegisteredBeforeItAnswers) {
  const TStageCase cases[] = {
      {"a routine again loses", [] { Routine("StageOne"); }, [] { Routine("StageOne"); }, nullptr, "StageOne",
       "routine, no constant"},
      {"a constant again loses", [] { script::RegisterScriptConstant("StageTwo", Variant(1)); },
       [] { script::RegisterScriptConstant("StageTwo", Variant(2)); }, nullptr, "StageTwo",
       "no routine, constant 1"},
      {"a new name of a stage", nullptr, [] { script::RegisterScriptConstant("StageThree", Variant(3)); }, nullptr,
       "StageThree", "no routine, constant 3"},
      {"a constant of a routine's name",
       [] { Routine("StageFour"); }, [] { script::RegisterScriptConstant("StageFour", Variant(4)); }, nullptr,
       "StageFour", "A put-off registration stage registers the name StageFour again, which lookups answered without it"},
      {"a routine of a constant's name", [] { script::RegisterScriptConstant("StageFive", Variant(5)); },
       [] { Routine("StageFive"); }, nullptr, "StageFive",
       "A put-off registration stage registers the name StageFive again, which lookups answered without it"},
      {"a variable of a constant's name", [] { script::RegisterScriptConstant("StageSix", Variant(6)); },
       [] { script::RegisterScriptVariable("StageSix", {}, {}); }, nullptr, "StageSix",
       "A put-off registration stage registers the name StageSix again, which lookups answered without it"},
      {"an earlier stage's name in another kind", nullptr, [] { Routine("StageSeven"); },
       [] { script::RegisterScriptConstant("StageSeven", Variant(7)); }, "StageSeven",
       "A put-off registration stage registers the name StageSeven again, which lookups answered without it"},
      {"a property of the global scope", nullptr,
       [] { script::RegisterScriptProperty(nullptr, "StageEight", {}, {}, "Integer"); }, nullptr, "StageEight",
       "A put-off registration stage registers a property of the global scope, which lookups answered without it"},
      {"a runner", nullptr, [] { script::RegisterScriptRunner(nullptr, "stg", "Staged", {}); }, nullptr,
       "StageNine", "A put-off registration stage registers a script runner, which lookups answered without it"},
  };
  for (const TStageCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(LookUpAfterStages(c), c.Expected);
  }
}

// Registrations at the making of the registries (the engine's own, the toolchain's) come before every stage
// and may register what a stage may not (a runner), whether the registries are made after them or before.
struct TMakingCase {
  const char* What;
  bool MadeBefore;  // the registries made (by a lookup) before the registration at the making is asked for
  void (*AtMaking)();
  const char* Expected;  // made or not when asked, the runner, the constant, the stages left, or the failure
};

void RunnerAndConstant() {
  script::RegisterScriptRunner(nullptr, "mk", "Made", {});
  script::RegisterScriptConstant("AtMaking", Variant(1));
}

std::string AfterMaking(const TMakingCase& c) {
  return childrun::RunInChild([&] {
           std::string out;
           // a fresh engine, whatever the tests before this one used
           script::Finalize();
           script::Initialize();
           try {
             if (c.MadeBefore) script::FindScriptConstant("NothingOfThat");
             script::DeferRegistrations({[] { script::RegisterScriptConstant("AtMaking", Variant(2)); }});
             script::RegisterAtMaking(c.AtMaking);
             out = script::RegistriesMade() ? "made" : "not made";
             bool runner = false;
             for (const script::TRunnerEntry* e : script::RunnerEntries())
               runner |= e->Values.at("ScriptRun.Extension") == "mk";
             out += runner ? ", runner" : ", no runner";
           } catch (const classlib::Exception& e) {
             out += ", " + e.Message();
           }
           script::TRegisteredConstInfo* k = script::FindScriptConstant("AtMaking");
           out += ", " + (k ? "constant " + k->Value.AsString() : std::string("no constant")) + ", " +
                  std::to_string(script::DeferredRegistrationStages()) + " stage left";
           std::printf("%s", out.c_str());
           std::fflush(stdout);
           _exit(0);
         })
      .first;
}

TEST(DeferredRegistrationStages, RegistrationsAtTheMakingComeBeforeEveryStage) {
  const TMakingCase cases[] = {
      {"made at the first lookup", false, &RunnerAndConstant, "not made, runner, constant 1, 1 stage left"},
      {"made already: run at once", true, &RunnerAndConstant, "made, runner, constant 1, 1 stage left"},
      // taken off the list before it runs: the next lookup makes nothing of it again, and the stage follows
      {"a failing registration", false, [] { throw classlib::Exception("no room at the making"); },
       "not made, no room at the making, constant 2, 0 stage left"},
  };
  for (const TMakingCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(AfterMaking(c), c.Expected);
  }
}

}  // namespace
