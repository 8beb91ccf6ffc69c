// What scripts see of the design-data library.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bindings/bindings.h"
#include "bindings/design/design_bindings.h"
#include "classlib/classlib.h"
#include "design/design.h"
#include "fpga/fpga.h"
#include "host/kelvra/kelvra.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "rtl/client.h"
#include "rtl/rtl.h"
#include "script/registry.h"
#include "script/script.h"
#include "script/scripter.h"
#include "tests/bindings/script_runs.h"
#include "toolchain/toolchain.h"

namespace {

using classlib::IPtr;
using classlib::MakeInterfaced;
using script::Variant;

// The libraries in the module's order, the ones with Qt left out.
class BindingsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    classlib::Initialize();
    platform::Initialize();
    script::Initialize();
    rtl::Initialize();
    toolchain::Initialize();
    fpga::Initialize();
    design::Initialize();
    bindings::Initialize();
  }
  void TearDown() override {
    bindings::Finalize();
    design::Finalize();
    fpga::Finalize();
    toolchain::Finalize();
    rtl::Finalize();
    script::Finalize();
    platform::Finalize();
    classlib::Finalize();
  }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new BindingsEnvironment);

using bindings_test::RunMain;

int32_t IntegerOf(const std::string& expression) {
  return RunMain("function Main; begin Result := " + expression + "; end;").AsInteger();
}

TEST(DesignBindings, ConstantsAsScriptsReceiveThem) {
  struct {
    const char* Name;
    int32_t Value;
  } cases[] = {
      {"cNoLayer", 0}, {"cMidLayer1", 3}, {"cMidLayer30", 32}, {"eV7_MidLayer30", 32}, {"cInternalPlane16", 55},
      {"eV7_Mechanical1", 58}, {"cDRCDetailLayer", 79}, {"cMechanicalLayers", 92}, {"eV7_DRCDetailLayer", 26},
      {"eMechanicalLayers", 5}, {"eBoardOutlineObject", 26}, {"eRadialDiameterDimension", 10},
      {"MID_LAYER_FLAGS", 258}, {"MAX_INTERNAL_PLANE_LAYER_K3V", 16}, {"IgnoreLayers", 0},
      // legacy numbers, under both names
      {"cV6_MaxWarehouseLayer", 75}, {"cMaxWarehouseLayer", 75}, {"V6_kMinInternalPlane", 39},
      {"kMinInternalPlane", 39}, {"eV6_IgnoreLayer", 0}, {"eIgnoreLayer", 0}, {"MaxLayer", 82},
      // partition sets: the compact set, shifted down by whole bytes from the lowest member's byte
      {"V7_FullLayerSet", 0x07FFFFFF}, {"V7_AllLayers", 0x1FFFE}, {"V7_MechanicalLayers", 0x20},
      {"V7_NonEditableLayers", 0x4FF}, {"V7_SolderMaskLayers", 0x0C}, {"V7_PasteMaskLayers", 0x03},
      {"V7_MultiLayer", 0x80}, {"cAlwaysVisibleLayers", 0x0A},
      // legacy sets within four bytes, shifted the same way
      {"V6_cMidLayers", static_cast<int32_t>(0xFFFFFFFC)}, {"cMidLayers", static_cast<int32_t>(0xFFFFFFFC)},
      {"V6_InternalPlanes", 0x7FFF80}, {"V6_MechanicalLayers", 0x1FFFE}, {"V6_OverlayLayers", 0x06},
      {"SolderMaskLayers", 0x60}, {"V6_MultiLayers", 0x40001},
  };
  for (const auto& c : cases) EXPECT_EQ(IntegerOf(c.Name), c.Value) << c.Name;
  EXPECT_TRUE(RunMain("function Main; begin Result := TRUE_FAMILY_AWARE; end;").AsBoolean());

  // wider legacy sets in the large-set form: the bytes, last one first
  auto* signal = script::FindScriptConstant("V6_SignalLayers");
  ASSERT_TRUE(signal);
  EXPECT_EQ(signal->Value.AsString(), std::string("\x01\xFF\xFF\xFF\xFE", 5));
  auto* all = script::FindScriptConstant("AllLayers");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->Value.AsString(), std::string("\x0F\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 10));
}

TEST(DesignBindings, LayersCrossAsIntegersOrRecords) {
  EXPECT_TRUE(RunMain("function Main; begin Result := TPCB_LayerSetBase.Create(V6_SignalLayers).Contains(32); end;")
                  .AsBoolean());
  EXPECT_EQ(RunMain("function Main; var L; begin L := TV7_Layer; L.ID := 16842792; "
                    "Result := L.Flags * 1000000 + L.Species * 1000 + L.Genus; end;")
                .AsInteger(),
            257040001);
  EXPECT_TRUE(RunMain("function Main; begin Result := LayerSetUtils.SingleLayer(-65536).IsAllLayers; end;").AsBoolean());
  // a record sets its fields through the overlaid ones
  EXPECT_EQ(RunMain("function Main; var L; begin L := TV7_Layer; L.Family := 4; L.N := 20; "
                    "Result := LayerSetUtils.MechanicalLayers.Contains(L); end;")
                .AsBoolean(),
            true);
  EXPECT_EQ(IntegerOf("LayerUtils.FirstLayerInRange(eMechanicalLayers, LayerSetUtils.SingleLayer(57))"), 58);
  EXPECT_EQ(RunMain("function Main; begin Result := ILayer.ToString(59); end;").AsString(), "Mechanical Layer 3");
  EXPECT_EQ(IntegerOf("PCBFactory.FromPartitions(2).GetFirstLayer"), 1);
  EXPECT_THROW(RunMain("function Main; begin Result := LayerSetUtils.AllLayers.LayerIterator; end;"),
               classlib::Exception);
}

TEST(DesignBindings, BoardObjectsThroughTheServer) {
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  IPtr<kelvra::TServer> pcb = kelvra::AddBoardEditor(*client);
  pcb->Board().ElectricalStack = {design::cV7_TopLayer, design::MidLayer(1), design::MidLayer(2),
                                  design::cV7_BottomLayer};
  const std::string source =
      "function Main; var P, M; begin\n"
      "  P := PCBServer.PCBObjectFactory(eViaObject, eNoDimension, 0);\n"
      "  M := TLayerToLayer.Create(False, 8, 0);\n"
      "  GetMirrorLayers(PCBServer.GetCurrentPCBBoard, M);\n"
      "  Result := M.GetLayerValue(2) * 100 + M.GetLayerValue(3);\n"
      "  M.Free;\n"
      "end;";
  IPtr<rtl::IPCB_ServerInterface> server = design::PCBServer();
  ASSERT_TRUE(server);
  EXPECT_EQ(RunMain(source).AsInteger(), 302);
  IPtr<rtl::IPCB_Primitive> made;
  server->GetObjectByHandle(1, made);
  ASSERT_TRUE(made);
  rtl::TObjectId kind = rtl::eNoObject;
  made->GetState_ObjectId(kind);
  EXPECT_EQ(kind, rtl::eViaObject);
  rtl::SetClient(nullptr);
}

// A script's values stand for objects only as handles: FreeValues frees what the handle table knows and
// leaves other numbers alone.
TEST(DesignBindings, FreeValuesFromAScriptFreesHandlesOnly) {
  const std::string source =
      "function Main; var H, M; begin\n"
      "  H := TLayerHash.Create(False, 8, 0);\n"
      "  M := TLayerToLayer.Create(False, 8, 0);\n"
      "  H.SetLayerValue(1, Obj2Int(M));\n"
      "  H.SetLayerValue(2, -7);\n"
      "  H.FreeValues;\n"
      "  Result := H.Count * 1000 + H.GetLayerValue(1) * 100 + H.GetLayerValue(2);\n"
      "  H.Free;\n"
      "end;";
  EXPECT_EQ(RunMain(source).AsInteger(), 2 * 1000 + 0 - 7);
}

// Global names that more than one registration claims; the first stays. None so far.
TEST(DesignBindings, NamesRegisteredTwice) { EXPECT_EQ(bindings::NamesRegisteredTwice(), std::vector<std::string>{}); }

TEST(DesignBindings, CompactSetConstants) {
  EXPECT_EQ(bindings::CompactSetConstant({}).AsInteger(), 0);
  EXPECT_EQ(bindings::CompactSetConstant({0, 31}).AsInteger(), static_cast<int32_t>(0x80000001));
  EXPECT_EQ(bindings::CompactSetConstant({8, 39}).AsInteger(), static_cast<int32_t>(0x80000001));
  EXPECT_EQ(bindings::CompactSetConstant({7, 39}).AsString(), std::string("\x80\0\0\0\x80", 5));
}

#ifdef QUILL_DSRUN
TEST(DesignBindings, ScriptFileThroughDsrun) {
  const std::string data = QUILL_TEST_DATA;
  const bindings_test::TRun run = bindings_test::RunScriptFile(QUILL_DSRUN, data + "/design/layers.pas");
  const std::string& output = run.Output;
  const std::string expected = bindings_test::FileText(data + "/design/layers.out");
  // the last statement iterates all layers: the run ends with that error
  EXPECT_EQ(run.ExitCode, 1);
  ASSERT_GE(output.size(), expected.size()) << output;
  EXPECT_EQ(output.substr(0, expected.size()), expected);
  EXPECT_NE(output.find("Iterating an infinite layer set", expected.size()), std::string::npos) << output;
}
#endif

}  // namespace
