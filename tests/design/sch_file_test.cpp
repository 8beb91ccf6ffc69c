/*
 * Checks how schematic text turns into a tree of objects and back. The fixture tests load one
 * board file, look objects up by their slash-separated paths and run the design::sch routines over
 * them. The error tests parse short strings and compare the whole message. The saving tests change
 * a parsed tree in memory, write it, and read the result again, so that reader and writer have to
 * agree on order, defaults and escapes.
 */
#include "host/sch/sch_file.h"

#include <gtest/gtest.h>

#include "design/sch_server.h"

#include "error_of.h"

namespace schhost {
namespace {

using design_test::ErrorOf;
namespace sch = design::sch;

class SchematicFile : public ::testing::Test {
 protected:
  // The macro has to be a string literal, because it is joined to the path at compile time. The
  // file is loaded anew for each test, so changes do not carry over.
  void SetUp() override { FFile = LoadSchematic(QUILL_TEST_DATA "/design/sch/board.qsch"); }
  // The object lists hold addresses as integers. Expected values take the same way through DataOf,
  // since a pointer to one of an object's interfaces need not equal the address of its data.
  uintptr_t At(const std::string& Path) { return reinterpret_cast<uintptr_t>(DataOf(FFile.Objects.at(Path).Get())); }
  TSchematic FFile;
};

TEST_F(SchematicFile, IterationAndFindsOverTheFixture) {
  auto u1 = FFile.Get<sch::ISch_Component>("U1");
  ASSERT_TRUE(u1);
  EXPECT_EQ(sch::GetState_AllPins(u1.Get()), (sch::TObjectList{At("U1/1"), At("U1/2"), At("U1/A3")}));
  // U1 shows display mode 1: pin 1 belongs to mode 0 only.
  EXPECT_EQ(sch::GetState_PinsForCurrentMode(u1.Get()), (sch::TObjectList{At("U1/2"), At("U1/A3")}));
  EXPECT_EQ(sch::GetState_AllParameters(u1.Get()), (sch::TObjectList{At("U1/Value")}));
  EXPECT_EQ(sch::GetState_AllImplementations(u1.Get()), (sch::TObjectList{At("U1/RES0603")}));
  EXPECT_EQ(sch::GetState_AllComponents(FFile.Get<sch::ISch_Lib>("Lib1").Get()),
            (sch::TObjectList{At("Lib1/R?"), At("Lib1/C?")}));
  sch::TObjectList deep;
  // The walk starts at the sheet and also goes into the library, so the pin of Lib1/C? follows the
  // three of U1.
  sch::FindAllObjectsByIDAndDepth(FFile.Sheet.Get(), sch::ePin, sch::eIterateAllLevels, deep);
  EXPECT_EQ(deep, (sch::TObjectList{At("U1/1"), At("U1/2"), At("U1/A3"), At("Lib1/C?/1")}));

  EXPECT_EQ(reinterpret_cast<uintptr_t>(DataOf(sch::FindPinByDesignator(u1.Get(), "a3").Get())), At("U1/A3"));
  std::string text;
  sch::FindParameterByName(u1.Get(), "VALUE")->GetState_Text(text);
  EXPECT_EQ(text, "10k");
  // Pin A3 has a harness entry; pin 1 has none to show and answers with its designator.
  EXPECT_EQ(sch::GetState_PellivarPin_HarnessEntry(FFile.Get<sch::ISch_Pin>("U1/A3").Get()), "ADR_I");
  EXPECT_EQ(sch::GetState_PellivarPin_HarnessEntry(FFile.Get<sch::ISch_Pin>("U1/1").Get()), "1");
}

TEST_F(SchematicFile, BusPortsAndPinGroups) {
  auto m0 = FFile.Get<sch::IPellivar_Port>("U5/m0");
  auto terminal = sch::FindTerminalPellivarPort(m0.Get(), 0);
  ASSERT_TRUE(terminal);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(DataOf(terminal.Get())), At("U6/s0"));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(DataOf(sch::FindTerminalPellivarComponent(m0.Get(), 0).Get())), At("U6"));
  EXPECT_EQ(sch::GetPellivarPortKind(FFile.Get<sch::IPellivar_Port>("J1/s").Get()), sch::pvpkConnectorSlave);
  // The name is the component's designator, an underscore and the suffix of the group. The nested
  // group below yields U6, the designator of the component around it.
  EXPECT_EQ(sch::GetPellivarPinGroup_PortName(FFile.Get<sch::IPellivar_PinGroup>("U6/G").Get()), "U6_S0");
  EXPECT_EQ(sch::GetPellivarPinGroup_HarnessType(FFile.Get<sch::IPellivar_PinGroup>("U6/G/Inner").Get()), "U6");
}

TEST(SchematicFileErrors, NameTheFileAndLine) {
  struct Case {
    const char* Text;
    const char* Message;
  };
  const Case cases[] = {
      {"[Pin:U9/1]\n", "f.qsch:1: the parent of \"U9/1\" comes before it or not at all"},
      {"[Component:U1]\nColour=red\n", "f.qsch:2: unknown key \"Colour\" in [Component]"},
      {"\n[Wire:W1]\n", "f.qsch:2: unknown section [Wire:W1]"},
      {"[U1]\n", "f.qsch:1: unknown section [U1]"},
      {"[BusComponent:U5]\nKind=Robot\n", "f.qsch:2: Kind \"Robot\" is unknown"},
      {"[BusComponent:U5]\n", "f.qsch:1: Kind \"\" is unknown"},
      {"[BusComponent:U5]\nKind=Memory\n[Port:U5/p]\nType=Master\n[Link:L]\nIn=U5/p\nOut=U5/q\n",
       "f.qsch:7: Out \"U5/q\" is no port"},
      {"[Component:U1]\n[Component:U1]\n", "f.qsch:2: \"U1\" is there twice"},
      {"Text=1\n", "f.qsch:1: key outside a section"},
      {"[Component:U1]\nDisplayMode=x\n", "f.qsch:2: DisplayMode \"x\" is not a display mode (0..255)"},
      {"[Component:U1\n", "f.qsch:1: section header without \"]\""},
      {"[Component:U1]\nDisplayMode\n", "f.qsch:2: line without \"=\""},
      {"[Component:U1]\nDisplayMode=1\nDisplayMode=2\n", "f.qsch:3: key \"DisplayMode\" is there twice"},
      {"[Component:U1]\n[Port:U1/p]\nType=Master\n", "f.qsch:2: port \"U1/p\" outside a bus component"},
      {"[Component:U1]\n[Parameter:U1/V]\nHidden=yes\n", "f.qsch:3: Hidden \"yes\" is unknown"},
      {"[Component:U1]\n[Parameter:U1/V]\nReadOnly=All\n", "f.qsch:3: ReadOnly \"All\" is unknown"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { ParseSchematic(c.Text, "f.qsch"); }), std::string("ESchematicFileError: ") + c.Message)
        << c.Text;
  EXPECT_EQ(ErrorOf([] { LoadSchematic("/nonexistent/x.qsch"); }),
            "ESchematicFileError: /nonexistent/x.qsch: cannot be read");
}

// A file read and saved again keeps every object; what the editor changed is in it.
TEST(SchematicFileSaving, WritesTheSheetInTreeOrder) {
  const std::string text =
      "[BusComponent:U5]\nKind=Memory\n[Port:U5/s]\nType=Slave\n[PinGroup:U5/G]\nSuffix=S0\nHarness=\n"
      "[BusComponent:J1]\nKind=Connector\n[Port:J1/m]\nType=Master\n"
      "[Link:L1]\nIn=J1/m\nOut=U5/s\n"
      "[Component:U1]\nDisplayMode=1\n[Pin:U1/1]\nMode=0\n[Pin:U1/2]\n"
      "[Parameter:U1/Value]\nText=10k\n[Implementation:U1/RES0603]\nType=PCBLIB\n"
      "[Library:Lib1]\n[Component:Lib1/R?]\n";
  TSchematic file = ParseSchematic(text, "f.qsch");
  auto u1 = file.Get<sch::ISch_Component>("U1");
  // The name holds blanks and the value one backslash. The file doubles the backslash, and reading
  // has to turn the pair back into one.
  auto p = classlib::MakeInterfaced<TParameter>("Supplier Part Number 1", "S-100\\x");
  p->IsHidden = true;
  p->ReadOnlyState = sch::eReadOnly_NameAndValue;
  u1->AddSchObject(p.Get());
  // The link moves to the end although it stood before U1. The added parameter comes last among
  // the children of U1, ahead of the library. R? gets an explicit DisplayMode=0, while pin U1/2,
  // read without a Mode, is written without one.
  EXPECT_EQ(SchematicText(file, "f.qsch"),
            "[BusComponent:U5]\nKind=Memory\n\n[Port:U5/s]\nType=Slave\n\n[PinGroup:U5/G]\nSuffix=S0\nHarness=\n"
            "\n[BusComponent:J1]\nKind=Connector\n\n[Port:J1/m]\nType=Master\n"
            "\n[Component:U1]\nDisplayMode=1\n\n[Pin:U1/1]\nMode=0\n\n[Pin:U1/2]\n"
            "\n[Parameter:U1/Value]\nText=10k\n\n[Implementation:U1/RES0603]\nType=PCBLIB\n"
            "\n[Parameter:U1/Supplier Part Number 1]\nText=S-100\\\\x\nHidden=True\nReadOnly=NameAndValue\n"
            "\n[Library:Lib1]\n\n[Component:Lib1/R?]\nDisplayMode=0\n"
            "\n[Link:L1]\nIn=J1/m\nOut=U5/s\n");
  // And it reads back as it was written.
  TSchematic again = ParseSchematic(SchematicText(file, "f.qsch"), "f.qsch");
  auto* saved = dynamic_cast<TParameter*>(again.Objects.at("U1/Supplier Part Number 1").Get());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Text, "S-100\\x");
  EXPECT_TRUE(saved->IsHidden);
  EXPECT_EQ(saved->ReadOnlyState, sch::eReadOnly_NameAndValue);
}

TEST(SchematicFileSaving, RefusesWhatTheFileCannotHoldAndKeepsTheOldFile) {
  std::string path = ::testing::TempDir() + "/saving.qsch";
  TSchematic file = ParseSchematic("[Component:U1]\n", path);
  SaveSchematic(file, path);
  // A slash separates the levels of a path, so "a/b" under U1 would read back as an object b below
  // U1/a.
  file.Get<sch::ISch_Component>("U1")->AddSchObject(classlib::MakeInterfaced<TParameter>("a/b", "1").Get());
  EXPECT_EQ(ErrorOf([&] { SaveSchematic(file, path); }),
            "ESchematicFileError: " + path + ": cannot save the name \"a/b\" under \"U1\" (empty, or holding \"/\")");
  // The failed save must leave the earlier contents in place: U1 is still there, without the
  // parameter.
  EXPECT_EQ(SchematicText(LoadSchematic(path), path), "[Component:U1]\nDisplayMode=0\n");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace schhost
