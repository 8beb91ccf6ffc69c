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
  void SetUp() override { FFile = LoadSchematic(QUILL_TEST_DATA "/design/sch/board.qsch"); }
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
  sch::FindAllObjectsByIDAndDepth(FFile.Sheet.Get(), sch::ePin, sch::eIterateAllLevels, deep);
  EXPECT_EQ(deep, (sch::TObjectList{At("U1/1"), At("U1/2"), At("U1/A3"), At("Lib1/C?/1")}));

  EXPECT_EQ(reinterpret_cast<uintptr_t>(DataOf(sch::FindPinByDesignator(u1.Get(), "a3").Get())), At("U1/A3"));
  std::string text;
  sch::FindParameterByName(u1.Get(), "VALUE")->GetState_Text(text);
  EXPECT_EQ(text, "10k");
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
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { ParseSchematic(c.Text, "f.qsch"); }), std::string("ESchematicFileError: ") + c.Message)
        << c.Text;
  EXPECT_EQ(ErrorOf([] { LoadSchematic("/nonexistent/x.qsch"); }),
            "ESchematicFileError: /nonexistent/x.qsch: cannot be read");
}

}  // namespace
}  // namespace schhost
