// The binding libraries register when something first needs them: every lookup, asked first in a start
// that put them off, answers as it does after they registered at once, and a later registration of one of
// their names still finds them registered before it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bindings/bindings.h"
#include "classlib/sysutils.h"
#include "script/delphi_runner.h"
#include "script/registry.h"
#include "script/script.h"
#include "tests/support/child_run.h"

namespace {

using script::TMethodInfo;

// A fresh engine registry with the bindings put off (or registered at once, as before the deferral).
void Restart(bool putOff) {
  script::Finalize();
  script::Initialize();
  bindings::Initialize();
  if (!putOff) script::RunDeferredRegistrations();
}

std::string UnitName(const script::TRegisteredClassInfo* unit) { return unit ? unit->Class->Name : "-"; }

std::string Routine(const TMethodInfo* m) {
  if (!m) return "none";
  return m->Name + "(" + std::to_string(m->ParamCount) + ") kind " + std::to_string(m->Kind) + " unit " +
         UnitName(m->Unit) + (m->ResultType.IsNone() ? "" : " function");
}

std::string Constant(const script::TRegisteredConstInfo* c) {
  if (!c) return "none";
  return c->Value.AsString() + " unit " + UnitName(c->Unit);
}

std::string ClassNamed(const classlib::TClass* c) { return c ? c->Name : "none"; }

std::string Global(const std::string& name) { return Routine(script::FindScriptMethod(nullptr, name)); }
std::string GlobalConstant(const std::string& name) { return Constant(script::FindScriptConstant(name)); }
std::string ClassByName(const std::string& name) { return ClassNamed(script::FindRegisteredClassByName(name)); }
std::string Member(const std::string& cls, const std::string& name) {
  const classlib::TClass* c = script::FindRegisteredClassByName(cls);
  return c ? Routine(script::FindScriptMethod(c, name)) : "no class";
}
std::string Property(const std::string& cls, const std::string& name) {
  const classlib::TClass* c = script::FindRegisteredClassByName(cls);
  const script::TPropertyInfo* p = c ? script::FindScriptProperty(c, name) : nullptr;
  return p ? p->Name + " " + p->TypeName + (p->Writer ? " read-write" : " read-only") : "none";
}
std::string UnitRoutine(const std::string& unit, const std::string& name) {
  const classlib::TClass* u = script::FindNativeUnit(unit);
  return u ? Routine(script::FindScriptMethod(u, name)) : "no unit";
}
std::string UnitConstant(const std::string& unit, const std::string& name) {
  const classlib::TClass* u = script::FindNativeUnit(unit);
  return u ? Constant(script::FindUnitConstant(u, name)) : "no unit";
}
std::string InterfaceMethod(const std::string& intf, const std::string& name) {
  for (script::TRegisteredIntfInfo* e : script::RegisteredInterfaces())
    if (e->Type && classlib::SameText(e->Type->Name, intf)) {
      const script::TIntfMethodInfo* m = script::FindInterfaceMethod(e, name);
      return m ? Routine(m) + " slot " + std::to_string(m->Entry) : "none";
    }
  return "no interface";
}
std::string RunnerRoutine(const std::string& name) {
  return Routine(script::FindRunnerRoutine(script::TDelphiRunner::StaticClass(), name));
}
std::string Twice() {
  std::string all;
  for (const std::string& n : bindings::NamesRegisteredTwice()) all += n + ";";
  return all;
}
std::string Known(const std::string& name) { return script::IsRegisteredScriptName(name) ? "known" : "unknown"; }

struct TLookupCase {
  const char* What;
  std::function<std::string()> Ask;
  int StagesLeft;  // of the five put off (SysUtils, Classes, the host layer, design, device): those still put off
};

// Runs the lookup first thing in a start that put the bindings off, then after an eager start; the child
// writes both answers and how many stages the first left put off.
std::string LazyAndEager(const TLookupCase& c) {
  return childrun::RunInChild([&] {
           Restart(true);
           const std::string lazy = c.Ask();
           const int left = script::DeferredRegistrationStages();
           Restart(false);
           const std::string eager = c.Ask();
           std::printf("%s\n%s\n%d", lazy.c_str(), eager.c_str(), left);
           std::fflush(stdout);
           _exit(0);
         })
      .first;
}

TEST(DeferredBindings, EveryLookupAnswersAsAfterAnEagerStart) {
  const TLookupCase cases[] = {
      // the engine's own names answer without the bindings
      {"runner routine", [] { return RunnerRoutine("Writeln"); }, 5},
      {"runner routine, upper case", [] { return RunnerRoutine("WRITELN"); }, 5},
      {"global routine of the engine", [] { return Global("MkSet"); }, 5},
      {"engine's routine asked as a constant", [] { return GlobalConstant("Copy"); }, 5},
      {"engine's routine asked as a class", [] { return ClassByName("Length"); }, 5},
      {"engine's routine asked as a variable",
       [] { return std::string(script::FindScriptVariable("Pos") ? "variable" : "none"); }, 5},
      {"engine's class", [] { return ClassByName("TCustomForm"); }, 5},
      {"engine's name known", [] { return Known("Writeln"); }, 5},
      {"property of the global scope", [] {
         const script::TPropertyInfo* p = script::FindScriptProperty(nullptr, "Writeln");
         return std::string(p ? "property" : "none");
       }, 5},
      // the libraries' names: routines, constants, classes and members, units, interfaces
      {"class library routine", [] { return Global("IntToStr"); }, 4},
      {"class library routine, upper case", [] { return Global("INTTOSTR"); }, 4},
      {"routine with defaults", [] { return Global("BoolToStr"); }, 4},
      {"class library class", [] { return ClassByName("TStringList"); }, 3},
      {"method along the parents", [] { return Member("TStringList", "Add"); }, 0},
      {"property along the parents", [] { return Property("TStringList", "Count"); }, 0},
      {"method of TObject", [] { return Member("TStringList", "ClassName"); }, 0},
      {"host layer routine", [] { return Global("StringsEqual"); }, 2},
      {"host layer constant", [] { return GlobalConstant("eBusKindHighValueFirst"); }, 2},
      {"host layer constant, upper case", [] { return GlobalConstant("EBUSKINDHIGHVALUEFIRST"); }, 2},
      {"layer constant made from a number", [] { return GlobalConstant("cMidLayer12"); }, 1},
      {"design routine", [] { return Global("GetStateString_ObjectId"); }, 1},
      {"record factory", [] { return Global("TCoordRect"); }, 1},
      {"device library routine", [] { return Global("GetInternalXilinxFamilyName"); }, 0},
      {"unit", [] { return ClassByName("Rt_Schematic"); }, 1},
      {"unit, upper case", [] { return ClassNamed(script::FindNativeUnit("RT_SCHEMATIC")); }, 1},
      {"interface method", [] { return InterfaceMethod("ISch_ServerInterface", "GetSchDocumentByPath"); }, 0},
      {"interface method of the parent", [] { return InterfaceMethod("ISch_Document", "GetState_ObjectId"); }, 0},
      {"host interface method", [] { return InterfaceMethod("IProject", "DM_LogicalDocuments"); }, 0},
      {"library name known", [] { return Known("IntToStr"); }, 4},
      {"member name known", [] { return Known("CommaText"); }, 0},
      // two registrations of one name: the first wins, the second unit keeps its own
      {"name registered twice, first wins", [] { return Global("GetLocaleData"); }, 2},
      {"the loser in its unit", [] { return UnitRoutine("RT_PCBProcs", "GetLocaleData"); }, 0},
      {"the winner in its unit", [] { return UnitRoutine("Rt_Util", "GetLocaleData"); }, 0},
      {"constant registered twice", [] { return GlobalConstant("eMetric"); }, 1},
      {"constant of the later unit", [] { return UnitConstant("Rt_Schematic", "eMetric"); }, 0},
      {"routine of the later unit", [] { return UnitRoutine("Rt_Schematic", "CoordUnitToString"); }, 0},
      {"names registered twice", [] { return Twice(); }, 0},
      // no name at all
      {"unknown routine", [] { return Global("NoSuchRoutineAnywhere"); }, 0},
      {"unknown constant", [] { return GlobalConstant("NoSuchConstantAnywhere"); }, 0},
  };
  for (const TLookupCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string out = LazyAndEager(c);
    const size_t first = out.find('\n'), second = out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, first), out.substr(first + 1, second - first - 1));
    EXPECT_EQ(out.substr(second + 1), std::to_string(c.StagesLeft));
  }
}

// What a later registration claims of the libraries' names: it comes after them, as in an eager start.
TEST(DeferredBindings, ALaterRegistrationComesAfterTheLibraries) {
  auto later = [](bool putOff) {
    return childrun::RunInChild([putOff] {
      Restart(putOff);
      // a constant and a routine of names the libraries hold lose; a new name wins; a unit of theirs keeps
      // its number and their lines
      script::RegisterScriptConstant("eMetric", script::Variant(99));
      script::RegisterScriptConstant("LaterOnlyConstant", script::Variant(7));
      script::RegisterOpenRoutine(nullptr, "IntToStr", [](int32_t, script::Variant*, script::Variant&) {}, false);
      script::BeginUnit("Rt_Schematic");
      script::RegisterScriptConstant("LaterUnitConstant", script::Variant(5));
      script::EndUnit();
      std::printf("%s|%s|%s|%s|%s|%s", GlobalConstant("eMetric").c_str(), GlobalConstant("LaterOnlyConstant").c_str(),
                  Global("IntToStr").c_str(), UnitRoutine("Rt_Schematic", "CoordUnitToString").c_str(),
                  GlobalConstant("LaterUnitConstant").c_str(), Twice().c_str());
      std::fflush(stdout);
      _exit(0);
    }).first;
  };
  const std::string lazy = later(true);
  EXPECT_EQ(lazy, later(false));
  // worked out: eMetric is the board units' 0, IntToStr the class library's one-parameter function, and
  // the later registrations of both are listed after the libraries' own names registered twice
  EXPECT_NE(lazy.find("0 unit RT_PCBProcs|7 unit -|IntToStr(1) kind 0 unit SysUtils function|"), std::string::npos)
      << lazy;
  EXPECT_NE(lazy.find("|5 unit Rt_Schematic|"), std::string::npos) << lazy;
  EXPECT_NE(lazy.find("CoordUnitToString;eMetric;IntToStr;"), std::string::npos) << lazy;
}

}  // namespace
