// Every name the libraries offer scripts (tests/data/bindings/inventory, one file a library, one name a line,
// Class.Member for a member) is either reachable from a script or has a QB_LEFT_OUT line saying why not, so
// a routine added to a library cannot be forgotten by the bindings. Names still waiting for their binding
// are listed apart (not_yet_bound.txt); a name there that becomes reachable must leave that list.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bindings/bindings.h"
#include "bindings/forms/forms_bindings.h"
#include "classlib/sysutils.h"
#include "script/delphi_runner.h"
#include "script/registry.h"

namespace {

namespace fs = std::filesystem;

const fs::path kInventory = fs::path(QUILL_TEST_DATA) / "bindings" / "inventory";

// The names of an inventory file, without blank lines and comments ("#").
std::vector<std::string> NamesOf(const fs::path& file) {
  std::ifstream in(file);
  EXPECT_TRUE(in) << file;
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty() && line[0] != '#') names.push_back(line);
  }
  return names;
}

// A registered interface by its name: only QB_INTERFACE gives an interface one.
script::TRegisteredIntfInfo* InterfaceNamed(const std::string& name) {
  for (script::TRegisteredIntfInfo* info : script::RegisteredInterfaces())
    if (info->Type && classlib::SameText(info->Type->Name, name)) return info;
  return nullptr;
}

// A method or property of the interface or of an interface it descends from, as an object's wrapper finds
// them.
bool InterfaceMember(script::TRegisteredIntfInfo* intf, const std::string& member) {
  if (script::FindInterfaceMethod(intf, member)) return true;
  const std::string key = classlib::UpperCase(member);
  for (int depth = 0; intf && depth < 64; ++depth) {
    if (intf->Properties.count(key)) return true;
    if (!intf->ParentGiven || !intf->ParentType || !intf->ParentType->HasGuid) break;
    intf = script::FindRegisteredInterface(intf->ParentType->Guid);
  }
  return false;
}

// A global name only as scripts reach it unqualified: a routine, constant, variable, property or field of
// the global scope, a routine of the DelphiScript runner, a class or a native unit. A method of some class
// that carries the name does not count.
bool ReachableGlobal(const std::string& name) {
  return script::FindScriptMethod(nullptr, name) || script::FindScriptConstant(name) ||
         script::FindScriptVariable(name) || script::FindScriptProperty(nullptr, name) ||
         script::FindScriptField(nullptr, name) ||
         script::FindRunnerRoutine(script::TDelphiRunner::StaticClass(), name) ||
         script::FindRegisteredClassByName(name) || script::FindNativeUnit(name);
}

// Class.Member only on that class (or what it inherits, as the engine resolves it: registered methods,
// properties and fields, then the class's published properties), or on the interface of that name.
bool ReachableMember(const std::string& owner, const std::string& member) {
  if (const classlib::TClass* cls = script::FindRegisteredClassByName(owner))
    return script::FindScriptMethod(cls, member) || script::FindScriptProperty(cls, member) ||
           script::FindScriptField(cls, member) || cls->FindMember(member);
  script::TRegisteredIntfInfo* intf = InterfaceNamed(owner);
  return intf && InterfaceMember(intf, member);
}

bool Reachable(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return ReachableGlobal(name);
  return ReachableMember(name.substr(0, dot), name.substr(dot + 1));
}

class Inventory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // every library registers now, not at its first use, and the routines of script forms' canvases with them
    script::RunDeferredRegistrations();
    script::RunDeferredInterfaceRegistrations();
    static const bool forms = (bindings::RegisterFormBindings(), true);
    (void)forms;
  }
  static std::set<std::string> LeftOut() {
    std::set<std::string> names;
    for (const bindings::TLeftOut& l : bindings::NamesLeftOut()) {
      EXPECT_FALSE(l.Reason.empty()) << l.Name;
      names.insert(l.Name);
    }
    return names;
  }
};

TEST_F(Inventory, EveryNameIsReachableOrLeftOutWithAReason) {
  const std::set<std::string> leftOut = LeftOut();
  const std::vector<std::string> waiting = NamesOf(kInventory / "not_yet_bound.txt");
  const std::set<std::string> notYetBound(waiting.begin(), waiting.end());
  std::set<std::string> listed;
  for (const char* library : {"rtl", "fpga", "design", "classlib"}) {
    int registered = 0, without = 0, pending = 0;
    for (const std::string& name : NamesOf(kInventory / (std::string(library) + ".txt"))) {
      listed.insert(name);
      const bool reachable = Reachable(name);
      if (notYetBound.count(name)) {
        EXPECT_FALSE(reachable) << name << " is bound now: take it off not_yet_bound.txt";
        EXPECT_FALSE(leftOut.count(name)) << name << " is left out now: take it off not_yet_bound.txt";
        ++pending;
      } else if (leftOut.count(name)) {
        EXPECT_FALSE(reachable) << name << " is reachable although a QB_LEFT_OUT line says it is not";
        ++without;
      } else {
        EXPECT_TRUE(reachable) << library << ": " << name << " is neither reachable nor left out";
        ++registered;
      }
    }
    std::printf("%s: %d registered, %d left out, %d not yet bound\n", library, registered, without, pending);
  }
  for (const std::string& name : notYetBound) EXPECT_TRUE(listed.count(name)) << name << " is in no inventory";
}

// A name counts only where a script reaches it: a method is no global routine, a member of one class or
// interface is none of another's, and what a class or interface inherits is its own.
TEST_F(Inventory, ANameCountsOnlyWhereScriptsReachIt) {
  const struct {
    const char* Name;
    bool Reached;
  } cases[] = {
      {"TDebugger.CreateBreakpoint", true},  // a method of its class...
      {"CreateBreakpoint", false},           // ...is no routine
      {"TPellivarExportedInterruptsBuilder.GetMask_Kinds", true},
      {"GetMask_Kinds", false},
      {"TStringList.CreateBreakpoint", false},  // nor a method of another class
      {"TStringList.Add", true},                // inherited from TStrings
      {"TStringList.Free", true},               // from TObject
      {"ISch_Pin.GetState_Designator", true},
      {"ISch_Pin.GetState_Text", true},           // from ISch_BasicContainer
      {"ISch_Pin.SchLibIterator_Create", false},  // ISch_Lib's
      {"ISch_BasicContainer.GetState_Designator", false},
      {"IntToStr", true},
      {"eSchComponent", true},
      {"TStringList", true},
      {"Rt_Schematic", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Reachable(c.Name), c.Reached) << c.Name;
}

// A QB_LEFT_OUT line names something of the inventory (a misspelt line would hide nothing).
TEST_F(Inventory, EveryLeftOutLineNamesAnInventoryName) {
  std::set<std::string> listed;
  for (const char* library : {"rtl", "fpga", "design", "classlib"})
    for (const std::string& name : NamesOf(kInventory / (std::string(library) + ".txt"))) listed.insert(name);
  for (const bindings::TLeftOut& l : bindings::NamesLeftOut()) EXPECT_TRUE(listed.count(l.Name)) << l.Name;
}

// The README says how many names have no script form.
TEST_F(Inventory, TheReadmeCountsTheNamesLeftOut) {
  std::ifstream in(fs::path(QUILL_TEST_DATA) / ".." / ".." / "README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string expected =
      "- " + std::to_string(bindings::NamesLeftOut().size()) + " routines, classes and members of the libraries have no script form";
  EXPECT_NE(text.str().find(expected), std::string::npos) << expected;
}

}  // namespace
