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

// A method or property of a registered interface, by the interface's name.
bool InterfaceMember(const std::string& intf, const std::string& member) {
  for (script::TRegisteredIntfInfo* info : script::RegisteredInterfaces())
    if (info->Type && info->Type->Name == intf &&
        (script::FindInterfaceMethod(info, member) || info->Properties.count(member)))
      return true;
  return false;
}

// A routine, constant, variable, class or unit in the global scope, or a method, property or field of a
// registered class, or a method or property of a registered interface.
bool Reachable(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos)
    return script::IsRegisteredScriptName(name) || script::FindScriptMethod(nullptr, name) ||
           script::FindRegisteredClassByName(name) || script::FindNativeUnit(name);
  const classlib::TClass* cls = script::FindRegisteredClassByName(name.substr(0, dot));
  const std::string member = name.substr(dot + 1);
  if (!cls) return InterfaceMember(name.substr(0, dot), member);
  return script::FindScriptMethod(cls, member) || script::FindScriptProperty(cls, member) ||
         script::FindScriptField(cls, member);
}

class Inventory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // every library registers now, not at its first use
    script::RunDeferredRegistrations();
    script::RunDeferredInterfaceRegistrations();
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
