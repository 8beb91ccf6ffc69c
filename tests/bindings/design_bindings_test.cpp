// What scripts see of the design-data library.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <sstream>

#include "bindings/bindings.h"
#include "bindings/design/design_bindings.h"
#include "classlib/classlib.h"
#include "classlib/sysutils.h"
#include "classlib/thread.h"
#include "design/design.h"
#include "design/output_generator.h"
#include "design/library_accessors.h"
#include "design/supplier_search.h"
#include "host/stub/client.h"
#include "host/cobbleton/stub_supplier.h"
#include "fpga/fpga.h"
#include "host/kelvra/kelvra.h"
#include "host/kelvra/pcb_exports.h"
#include "host/sch/sch_editor.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "rtl/client.h"
#include "rtl/host_api.h"
#include "rtl/rtl.h"
#include "script/binding.h"
#include "script/registry.h"
#include "script/script.h"
#include "script/scripter.h"
#include "tests/bindings/script_runs.h"
#include "tests/support/stub_server.h"
#include "toolchain/toolchain.h"
#include "toolchain/script_interface.h"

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
    // a project's creation registers the toolchain's script interface, after every binding
    toolchain::RegisterScriptInterface();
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

TEST(DesignBindings, LayerStringsIndexedByLegacyNumber) {
  EXPECT_EQ(RunMain("function Main; var Names; begin Names := cLayerStrings; "
                    "Result := Names[0] + ',' + Names[39] + ',' + Names[82]; end;")
                .AsString(),
            "NoLayer,InternalPlane1,ViaHoleLayer");
}

TEST(DesignBindings, OutputRoutinesReachTheHost) {
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  RunMain("function Main; begin SetStatus1('one'); SetStatus2('two'); "
          "Notify_BeginGeneratingOutputFile('a.txt'); Notify_FinishGeneratingOutputFile('a.txt'); Result := 0; end;");
  const auto& calls = client->GUIManager().Calls();
  ASSERT_EQ(calls.size(), 2u);  // no current generator: the notifications do nothing
  EXPECT_EQ(calls[0].Code, 0);
  EXPECT_EQ(calls[0].Text, "one");
  EXPECT_EQ(calls[1].Code, 1);
  EXPECT_EQ(calls[1].Text, "two");
  rtl::SetClient(nullptr);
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

TEST(DesignBindings, SchematicRoutinesFromAScript) {
  auto text = [](const std::string& expression) {
    return RunMain("function Main; begin Result := " + expression + "; end;").AsString();
  };
  EXPECT_EQ(text("CoordUnitToStringWithAccuracy(1000000, eMil, 0, 0)"), "100mil");
  EXPECT_EQ(text("CoordUnitToStringNoUnit(5000000, eAutoImperial)"), "0.5");
  EXPECT_EQ(text("CoordUnitToStringFixedDecimals(10000, eAutoMetric, 2)"), "0.03mm");
  EXPECT_EQ(text("GetStateString_DisplayMode(2)"), "Alternate 2");
  EXPECT_EQ(text("GetStateString_ObjectIdPlural(eBusEntry)"), "Bus Entries");
  EXPECT_EQ(text("cPellivarPin_HarnessEntry_ParameterName"), "PELLIVAR~HarnessEntry");
  // The board's routine has the name: 2.54 mil written in millimetres at five decimals.
  EXPECT_EQ(text("CoordUnitToString(25400, eMil)"), "0.06452mm");
  EXPECT_EQ(IntegerOf("StringToSize('large')"), 3);
  EXPECT_EQ(text("EncodeSupplierNameParameterName(0)"), "Supplier 1");
  EXPECT_EQ(text("EncodeManufacturerNameParameterName(-1)"), "DigiKey Manufacturer");
  EXPECT_EQ(IntegerOf("DecodeSupplierCurrencyParameterName(EncodeSupplierCurrencyParameterName(2))"), 2);
  EXPECT_EQ(text("ChangeEncodedParameterIndex('Supplier Part Number 3', 2, 1)"), "Supplier Part Number 2");
  EXPECT_EQ(IntegerOf("CM_SUPPLIER_ENDSEARCHBYKEYWORD"), 33179);
  EXPECT_EQ(text("cSupplierName_DigiKey"), "Digi-Key");
  // No library module and no host in this process.
  EXPECT_EQ(text("ConvertSheetFileNameToFullPath_DeviceSheet('Power.qsch')"), "Power.qsch");
  EXPECT_EQ(text("ConvertFileName_VexoToQelTarv('/p/a.h', 'TEXT')"), "/p/a.h");
  for (const char* accessor : {"QuorinLibraryManager", "DeviceSheetManager", "SchServer", "SupplierManager"}) {
    script::Variant v = RunMain(std::string("function Main; begin Result := ") + accessor + "; end;");
    EXPECT_TRUE(v.IsInterface() && !v.RawUnknown()) << accessor;
  }
  EXPECT_EQ(IntegerOf("AlignToGridIncrease(-12, 5)"), -15);
  EXPECT_EQ(IntegerOf("InchesToCoord(0.5)"), 5000000);
  EXPECT_EQ(RunMain("function Main; var W, F; begin\n"
                    "  GetWholeAndFractionalPart_QelTarvSP2_To_QelTarvSP1(-150000, W, F);\n"
                    "  Result := W * 1000000 + F;\n"
                    "end;").AsInteger(),
            -1 * 1000000 - 50000);
  const std::string extract = "function Main; var V, U, Found; begin\n"
                              "  Found := ExtractValueAndUnitFromString('3cm', eMil, V, U);\n";
  EXPECT_EQ(RunMain(extract + "  Result := Found; end;").AsBoolean(), true);
  EXPECT_EQ(RunMain(extract + "  Result := V; end;").AsString(), "3");
  EXPECT_EQ(RunMain(extract + "  Result := U; end;").AsInteger(), 3);  // eCM
}

// A script asks the library module's supplier "Stub" (pointed at the stub server here) and reads what it found.
TEST(DesignBindings, SuppliersFromAScript) {
  void* module = dlopen(QUILL_COBBLETON, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(module) << dlerror();
  reinterpret_cast<void (*)(void*)>(dlsym(module, "QuillShareMessageHub"))(classlib::MessageHub());
  {
    teststub::TStubServer server(QUILL_TEST_DATA "/supplier");
    IPtr<design::ISupplier> stub;
    design::SupplierManager()->GetSupplierByName("Stub", stub);
    auto settings = classlib::Supports<cobbleton::IStubSupplierSettings>(stub);
    ASSERT_TRUE(settings);
    settings->SetState_BaseURL(server.BaseURL());
    EXPECT_EQ(RunMain("function Main; var M, S, R, P, T; begin\n"
                      "  M := SupplierManager;\n"
                      "  S := M.GetSupplierByName('STUB');\n"
                      "  R := S.SearchByKeyword('10k', 10, 0, '');\n"
                      "  P := R.GetSupplierSourceRelationship(1);\n"
                      "  T := R.GetSearchStatistics;\n"
                      "  Result := S.SupplierName + ' ' + IntToStr(M.GetSupplierCount) + ' ' + IntToStr(R.Count) + ' ' +\n"
                      "    P.GetState_SupplierPartNumber + ' ' + P.GetState_Description + ' ' +\n"
                      "    GetPricingParameterValueForSourceRelationship(P) + ' ' + IntToStr(T.RecordCount);\n"
                      "end;")
                  .AsString(),
              "Stub 1 2 S-101 Resistor 10k 1% 0805 10=0.05 (EUR) 2");
    EXPECT_THROW(RunMain("function Main; begin Result := SupplierManager.GetSupplierByName('Stub')."
                         "SearchByKeyword('r', 1, 0, '').GetSupplierSourceRelationship(5); end;"),
                 classlib::Exception);
    // the first part's price breaks are 1 at 0.1 and 100 at 0.025; its one parameter is its tolerance; it has
    // no photo and no preview
    EXPECT_EQ(RunMain("function Main; var P; begin\n"
                      "  P := SupplierManager.GetSupplierByName('Stub').SearchByKeyword('10k', 10, 0, '')"
                      ".GetSupplierSourceRelationship(0);\n"
                      "  Result := FloatToStr(P.GetState_UnitPrice(1)) + ' ' + IntToStr(P.GetState_BreakQuantity(1)) + ' ' +\n"
                      "    FloatToStr(P.GetState_UnitPriceForQuantity(150)) + ' ' + FloatToStr(P.GetState_UnitPriceForQuantity(99))"
                      " + ' ' + IntToStr(P.GetState_ParametersCount) + ' ' + P.GetState_ParameterAt(0).GetState_Name + '=' +\n"
                      "    P.GetState_ParameterByName('Tolerance').GetState_Value + ' [' + P.GetState_ProductPhotoURL +"
                      " P.GetState_PreviewHTML + ']';\n"
                      "end;")
                  .AsString(),
              "0.025 100 0.025 0.1 1 Tolerance=1% []");
  }
  dlclose(module);
}

// What a drag from the supplier search carries, as a script reads it: two data-sheet addresses and one
// parameter; an index past the end is the script's error.
class TDraggedSheets : public classlib::TInterfacedObject,
                       public design::IDragDropDataSheets,
                       public design::IDragDropParameters,
                       public design::IItemParameter {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IDragDropDataSheets, design::IDragDropParameters,
                          design::IItemParameter)
 public:
  classlib::HRESULT GetDataSheetURL(int32_t I, std::string& R) override {
    if (I < 0 || I > 1) return classlib::E_INVALIDARG;
    return R = "https://example.com/ds" + std::to_string(I) + ".pdf", classlib::S_OK;
  }
  classlib::HRESULT DataSheetCount(int32_t& R) override { return R = 2, classlib::S_OK; }
  classlib::HRESULT GetParameter(int32_t I, IPtr<design::IItemParameter>& R) override {
    if (I != 0) return classlib::E_INVALIDARG;
    return R = this, classlib::S_OK;
  }
  classlib::HRESULT ParameterCount(int32_t& R) override { return R = 1, classlib::S_OK; }
  classlib::HRESULT GetState_Name(std::string& R) override { return R = "Tolerance", classlib::S_OK; }
  classlib::HRESULT GetState_Value(std::string& R) override { return R = "5%", classlib::S_OK; }
};

// The library module's managers as a script asks them for a design item's device sheet: the item "PSU"
// has a revision whose sheet lies at /lib/psu.SchDoc; the sheet manager knows the same sheet by file name.
class TDeviceSheets : public classlib::TInterfacedObject,
                      public design::IQuorinLibraryManager,
                      public design::IDItemRevision,
                      public design::IDeviceSheet,
                      public design::IDeviceSheetManager {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IQuorinLibraryManager, design::IDItemRevision,
                          design::IDeviceSheet, design::IDeviceSheetManager)
 public:
  classlib::HRESULT GetDItemRevisionByDesignItemId(int32_t, const std::string&, const std::string& Id,
                                                   IPtr<design::IDItemRevision>& R) override {
    R = Id == "PSU" ? static_cast<design::IDItemRevision*>(this) : nullptr;
    return classlib::S_OK;
  }
  classlib::HRESULT GetState_DeviceSheet(IPtr<design::IDeviceSheet>& R) override { return R = this, classlib::S_OK; }
  classlib::HRESULT Get_FilePath(std::string& R) override { return R = "/lib/psu.SchDoc", classlib::S_OK; }
  classlib::HRESULT FindDeviceSheetPath(const std::string& Name, std::string& R) override {
    R = classlib::SameText(Name, "psu.SchDoc") ? "/lib/psu.SchDoc" : "";
    return classlib::S_OK;
  }
};

TEST(DesignBindings, AScriptFindsADesignItemsDeviceSheet) {
  IPtr<TDeviceSheets> sheets = MakeInterfaced<TDeviceSheets>();
  script::bind::RegisterRoutine("TestLibraryManager", [sheets] { return IPtr<design::IQuorinLibraryManager>(sheets.Get()); });
  script::bind::RegisterRoutine("TestSheetManager", [sheets] { return IPtr<design::IDeviceSheetManager>(sheets.Get()); });
  EXPECT_EQ(RunMain("function Main; var L; begin\n"
                    "  L := TestLibraryManager;\n"
                    "  Result := L.GetDItemRevisionByDesignItemId(0, 'Power.IntLib', 'PSU').GetState_DeviceSheet.Get_FilePath"
                    " + ' ' + BoolToStr(L.GetDItemRevisionByDesignItemId(0, 'Power.IntLib', 'LDO') = nil, True) + ' ' +\n"
                    "    TestSheetManager.FindDeviceSheetPath('PSU.SCHDOC') + ' [' + TestSheetManager.FindDeviceSheetPath('x') + ']';\n"
                    "end;")
                .AsString(),
            "/lib/psu.SchDoc True /lib/psu.SchDoc []");
}

TEST(DesignBindings, AScriptReadsWhatADragCarries) {
  IPtr<TDraggedSheets> drag = MakeInterfaced<TDraggedSheets>();
  script::bind::RegisterRoutine("TestDraggedSheets", [drag] { return IPtr<design::IDragDropDataSheets>(drag.Get()); });
  script::bind::RegisterRoutine("TestDraggedParameters", [drag] { return IPtr<design::IDragDropParameters>(drag.Get()); });
  EXPECT_EQ(RunMain("function Main; var D, P; begin\n"
                    "  D := TestDraggedSheets; P := TestDraggedParameters;\n"
                    "  Result := IntToStr(D.DataSheetCount) + ' ' + D.GetDataSheetURL(1) + ' ' + IntToStr(P.ParameterCount) +"
                    " ' ' + P.GetParameter(0).GetState_Name + '=' + P.GetParameter(0).GetState_Value;\n"
                    "end;")
                .AsString(),
            "2 https://example.com/ds1.pdf 1 Tolerance=5%");
  EXPECT_THROW(RunMain("function Main; begin Result := TestDraggedSheets.GetDataSheetURL(2); end;"), classlib::Exception);
}

// A script supplies a library report's operations through event links; one it does not supply fails.
TEST(DesignBindings, LibraryReportOperationsFromAScript) {
  IPtr<host::TClient> client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  const std::string library = ::testing::TempDir() + "/report.IntLib";
  std::ofstream(library) << "library\n";
  {
    auto report = MakeInterfaced<design::TLibraryReportInfo>(library);
    script::TDCScripter s;
    s.SetLanguage("DelphiScript");
    s.SetScriptText("function Title: String; begin Result := 'Parts of the library'; end;\n"
                    "function Count: Integer; begin Result := 2; end;\n"
                    "function Name(I: Integer): String; begin Result := 'P' + IntToStr(I + 1); end;\n");
    for (auto [event, routine] : {std::pair{"OnGetTitle", "Title"}, {"OnGetParameterCount", "Count"},
                                  {"OnGetParameterName", "Name"}})
      ASSERT_TRUE(s.AddEventLink(report.Get(), event, false, routine)->Linked) << event;
    IPtr<design::ILibraryReportInfo> info(report.Get());
    std::string text;
    int32_t count = 0;
    EXPECT_EQ(info->GetTitle(text), classlib::S_OK);
    EXPECT_EQ(text, "Parts of the library");
    EXPECT_EQ(info->GetParameterCount(count), classlib::S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(info->GetParameterName(1, text), classlib::S_OK);
    EXPECT_EQ(text, "P2");
    EXPECT_EQ(info->GetDocumentKind(text), classlib::E_UNEXPECTED);
    EXPECT_EQ(classlib::TakeErrorInfoMessage(), "Abstract Error");
    EXPECT_EQ(text, "");
  }
  rtl::SetClient(nullptr);
  std::remove(library.c_str());
}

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

// ---------------------------------------------------------------- board units

std::string Text(const std::string& body) {
  return RunMain("function Main; var S, C, U, R, X, Y, A; begin " + body + " end;").AsString();
}

TEST(BoardUnitsBindings, RoutinesVarParametersRecordAndEnumerations) {
  struct {
    const char* Body;
    const char* Want;
  } cases[] = {
      {"Result := CoordUnitToString(100000, eImperial);", "10mil"},
      {"Result := RealUnitToStringExtraDigits(12346, eImperial, 1);", "1.2346mil"},
      {"U := eImperial; StringToCoordUnit('0.254 mm', C, U); Result := C;", "100000"},
      {"U := eImperial; StringToCoordUnit('0.254 mm', C, U); Result := U;", "0"},
      {"U := eMetric; StringToRealUnit('10mil', R, U); Result := R;", "100000"},
      {"U := eMetric; StringToRealUnit('10mil', R, U); Result := U;", "1"},
      {"S := '1.5mil'; if not MetricString(S, eMetric) then Result := S;", "1.5"},
      {"S := '2mil'; if ImperialString(S, eMetric) then Result := S;", "2"},
      {"A := -90; NormalizeAngle(A); Result := A;", "270"},
      {"X := 10; Y := 0; RotateCoordsAroundXY(X, Y, 0, 0, 90); Result := X;", "0"},
      {"X := 10; Y := 0; RotateCoordsAroundXY(X, Y, 0, 0, 90); Result := Y;", "10"},
      {"Result := AngleToFormattedString(45.5, '10*10*', eDegrees, 0, '', '', False);", "45\u00B030'"},
      {"Result := DistanceToFormattedString(10000000, '10 (mil)', eInches, 2, '', '', eMetric, "
       "eLinearDimension, False);",
       "1.00 (in)"},
      // a diameter: the prefix gives way to the sign and a blank
      {"Result := DistanceToFormattedString(10000000, '10', 0, 0, 'ABCD', '', 1, 9, False);", "\u00F8 1000"},
      {"Result := SqrCoordToUnitString(200000000, eImperial, 4);", "2 sq. mils"},
      {"Result := UnitStrToSqrCoords('2 sq. mils', eMetric);", "200000000"},
      {"Result := ShapeToString(StringToShape('roundrect'));", "RoundRect"},
      {"Result := UnitToString(StringToUnit('metric (mm)'));", "Metric (mm)"},
      {"Result := DisplayModeToName(dmHide);", "Hidden"},
      {"Result := Layer2String(String2Layer('Mechanical Layer 3'));", "Mechanical Layer 3"},
      {"Result := LayerTypeToPlot(56);", "73"},
      {"Result := PlotTypeToLayer(eV6_DrillGuide_SpecialPlot);", "55"},
      {"Result := ConvertWideString2EncodedText(ConvertEncodedText2WideString('65, 66'));", "65,66"},
      {"Result := GetStringFromRealEx(2.5);", "2.50"},
      {"Result := MilsToCoord(1.5);", "15000"},
      {"Result := CoordToMils(12346);", "1.235"},
      {"if CoordsEqual(1, 1.00005) then Result := 'equal';", "equal"},
      // GetLocaleData is the host client layer's, registered first (see NamesRegisteredTwice)
      {"R := TCoordRect; R.Left := 1; R.y1 := 2; Result := R.x1 * 10 + R.Bottom;", "12"},
      {"R := TCoordRect; R.x2 := 3; R.Top := 4; Result := R.Right * 10 + R.y2;", "34"},
      {"Result := eAutomaticUnit * 100 + eRoundedRectangular * 10 + dmNotAssigned;", "694"},
      {"Result := eV6_Mechanical16Plot * 1000 + eV6_BottomPadMasterPlot;", "89109"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.Body), c.Want) << c.Body;
}

// A script's generator reads the board of its document from the board editor: the board is an object the
// script holds (and compares), nil before the generator is set up and after it lets the board go.
TEST(BoardUnitsBindings, AGeneratorHandsItsBoardToTheScript) {
  auto client = classlib::MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  const int32_t board = kelvra::AddOpenBoard(MakeInterfaced<kelvra::TBoard>("/boards/main.qbd"));
  // the editor's exports as the host process would offer them
  rtl::SetExportResolver([](const std::string& Module, const std::string& Name) -> void* {
    return classlib::SameText(Module, "Kelvra.dll") ? kelvra::ExportAddress(Name) : nullptr;
  });
  const std::string handle = std::to_string(board);
  EXPECT_EQ(Text("S := TOutputGenerator.Create; Result := BoolToStr(S.GetBoard = nil, True) + ' ' +"
                 " BoolToStr(S.Board = nil, True);"),
            "True True");
  EXPECT_EQ(Text("S := TOutputGenerator.Create; S.Initialize(0, nil, '', '/boards/main.qbd');"
                 " Result := IntToStr(S.GetBoardHandle) + ' ' + BoolToStr(S.GetBoard <> nil, True) + ' ' +"
                 " BoolToStr(S.Board = S.GetBoard, True); S.UnloadAndFreePCB;"
                 " Result := Result + ' ' + BoolToStr(S.GetBoard = nil, True) + ' ' + IntToStr(S.BoardHandle);"),
            handle + " True True True 0");
  kelvra::CloseBoard(board);
  rtl::SetExportResolver(nullptr);
  rtl::SetClient(nullptr);
}

// The board a generator hands a script, as a script generator uses it: its layer stack walked with each
// layer's place among the copper layers, a layer and an internal plane changed and written back to the board
// editor, and the board read again. The four-layer board file: Top, the planes GND and PWR, Bottom.
TEST(BoardUnitsBindings, AScriptWalksAndWritesTheBoardItsGeneratorHolds) {
  rtl::SetExportResolver([](const std::string& Module, const std::string& Name) -> void* {
    return classlib::SameText(Module, "Kelvra.dll") ? kelvra::ExportAddress(Name) : nullptr;
  });
  const std::string file = QUILL_TEST_DATA "/boards/four.qbd";
  const int32_t handle = kelvra::OpenBoard(file);
  const std::string open = "S := TOutputGenerator.Create; S.Initialize(0, nil, '', '" + file + "'); C := S.Board;";
  const std::string walk =
      " U := C.FirstLayerInStack; for Y := 1 to 8 do if U <> nil then begin"
      "  Result := Result + IntToStr(U.LayerNumber) + ':' + U.Name + '@' +"
      "   IntToStr(C.GetCopperLayerPosition(V6_SignalLayers, U)) +"
      "   IntToStr(C.GetCopperLayerPosition(AllLayers, U)) + ' ';"
      "  U := C.NextLayerInStack(U); end;";
  // a layer's place counts the layers of the set from the top down to it (signal layers 1 to 32, then every
  // layer); 0 when it is not in the set
  EXPECT_EQ(Text(open + walk + " Result := Result + IntToStr(C.Handle - S.BoardHandle) + ' ' + C.BoardText;"),
            "1:Top@11 39:GND@02 40:PWR@03 32:Bottom@24 0 " + file);
  EXPECT_EQ(Text(open + " U := C.NextLayerInStack(C.FirstLayerInStack);"
                        " Result := IntToStr(U.PreviousLayer) + ' ' + IntToStr(U.NextLayer) + ' ' + U.NetName + ' ' +"
                        " U.DielectricMaterial + ' ' + IntToStr(U.CopperThickness) + ' ' + IntToStr(U.DielectricHeight) +"
                        " ' ' + FloatToStr(U.DielectricConstant) + ' ' + IntToStr(U.DielectricType);"),
            "1 40 GND Prepreg 7000 200000 4.5 1");
  // written through the layer objects, the editor keeps the new values: a second generator reads them
  EXPECT_EQ(Text(open + " U := C.FirstLayerInStack; U.Name := 'Signal'; U.CopperThickness := 21000;"
                        " U.DielectricMaterial := 'Rogers'; U.DielectricType := 2; U.DielectricConstant := 3.5;"
                        " U.DielectricHeight := 50000; Result := IntToStr(U.Transfer(0));"
                        " U := C.NextLayerInStack(U); U.NetName := 'VCC'; Result := Result + IntToStr(U.Transfer(0));"),
            "00");
  EXPECT_EQ(Text(open + " U := C.FirstLayerInStack;"
                        " Result := U.Name + ' ' + IntToStr(U.CopperThickness) + ' ' + U.DielectricMaterial + ' ' +"
                        " IntToStr(U.DielectricType) + ' ' + FloatToStr(U.DielectricConstant) + ' ' +"
                        " IntToStr(U.DielectricHeight) + ' ' + C.NextLayerInStack(U).NetName;"),
            "Signal 21000 Rogers 2 3.5 50000 VCC");
  // the board itself goes back and is read again: a name changed in the cache but not written is gone
  EXPECT_EQ(Text(open + " U := C.FirstLayerInStack; U.Name := 'Cached'; Result := IntToStr(C.Transfer(1)) + ' ' +"
                        " C.FirstLayerInStack.Name;"),
            "0 Signal");
  // what a script cannot give is refused with the routine's name
  for (const auto& [body, error] : std::vector<std::pair<std::string, std::string>>{
           {" C.NextLayerInStack(nil);", "NextLayerInStack needs an object"},
           {" C.Transfer(256);", "Transfer: the direction is a byte (256)"},
           {" C.FirstLayerInStack.DielectricType := -1;", "DielectricType is a byte: 0 to 255 (-1)"}}) {
    std::string got;
    try {
      Text(open + body);
    } catch (const std::exception& e) {
      got = e.what();
    }
    EXPECT_NE(got.find(error), std::string::npos) << body << ": " << got;
  }
  kelvra::CloseBoard(handle);
  rtl::SetExportResolver(nullptr);
}

// A 300-character document path as the host sets it (Initialize, SetDocumentPath) and as a script sets the
// field: read back through the field and through GetDocumentPath, it is its first 255 characters each way.
TEST(BoardUnitsBindings, AGeneratorsPathsHold255CharactersEveryWay) {
  EXPECT_EQ(Text("S := TOutputGenerator.Create; X := '/' + StringOfChar('p', 299);"
                 " S.Initialize(0, nil, StringOfChar('o', 300), X);"
                 " Result := IntToStr(Length(S.DocumentPath)) + ' ' + IntToStr(Length(S.GetDocumentPath)) + ' ' +"
                 " IntToStr(Length(S.PredefinedOutput));"
                 " S.SetDocumentPath(X + 'q');"
                 " Result := Result + ' ' + IntToStr(Length(S.DocumentPath)) + ' ' + IntToStr(Length(S.GetDocumentPath));"
                 " S.DocumentPath := X + 'r';"
                 " Result := Result + ' ' + IntToStr(Length(S.DocumentPath)) + ' ' + IntToStr(Length(S.GetDocumentPath));"
                 " if S.GetDocumentPath = Copy(X, 1, 255) then Result := Result + ' prefix';"),
            "255 255 255 255 255 255 255 prefix");
}

// A script walks the schematic editor's objects through the methods the schematic routines use: the
// document's unit system and the preferences' defaults, a new parameter put into the document, and a bus
// processor's port linked to a peripheral's.
TEST(SchematicObjectsBindings, AScriptAsksTheEditorsObjects) {
  auto client = classlib::MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  auto server = schhost::AddSchematicEditor(*client);
  server->DefaultUnit = 4;
  server->DefaultUnitSystem = 1;
  auto sheet = MakeInterfaced<schhost::TSheet>("/s/bus.SchDoc");
  sheet->UnitSystem = 1;
  server->OpenDocument(sheet);
  auto cpu = schhost::Add(sheet, MakeInterfaced<schhost::TBusComponent>("U1", design::sch::pvckProcessor));
  auto master = cpu->AddPort(design::sch::pvptMaster);
  auto uart = schhost::Add(sheet, MakeInterfaced<schhost::TBusComponent>("U7", design::sch::pvckPeripheral));
  auto slave = uart->AddPort(design::sch::pvptSlave);
  schhost::Add(sheet, MakeInterfaced<schhost::TBusLink>(master.Get(), slave.Get()));
  script::bind::RegisterRoutine("TestBusProcessor", [cpu] { return IPtr<design::sch::IPellivar_Component>(cpu.Get()); });

  struct {
    const char* Body;
    const char* Want;
  } cases[] = {
      {"Result := IntToStr(SchServer.GetCurrentSchDocument.GetState_UnitSystem) + ' ' +"
       " IntToStr(SchServer.GetPreferences.Get_DefaultUnit) + ' ' + IntToStr(SchServer.GetPreferences.Get_DefaultUnitSystem);",
       "1 4 1"},
      // a parameter the factory makes belongs to the document once the document takes it
      {"S := SchServer.GetCurrentSchDocument; C := SchServer.SchObjectFactory(eParameter, 0);"
       " Result := BoolToStr(C.GetState_SchBasicContainer = nil, True); S.AddSchObject(C);"
       " Result := Result + ' ' + C.GetState_SchBasicContainer.GetState_Text;",
       "True /s/bus.SchDoc"},
      // the processor (kind 0) has one master port (type 1) whose link ends at the peripheral's slave (2)
      {"C := TestBusProcessor; U := C.GetState_SchPorts; X := U.GetPortsSch(0); A := X.GetState_SchLink;"
       " Result := IntToStr(C.GetState_Kind) + ' ' + C.GetState_Designator.GetState_Text + ' ' + IntToStr(U.GetCount)"
       " + ' ' + IntToStr(X.GetState_PortType) + ' ' + IntToStr(A.GetState_PortIn.GetState_PortType) + ' ' +"
       " IntToStr(A.GetState_PortOut.GetState_PortType) + ' ' + BoolToStr(X.GetState_SchOwner.GetState_ObjectId = C.GetState_ObjectId, True);",
       "0 U1 1 1 1 2 True"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.Body), c.Want) << c.Body;
  // the factory refuses a kind it does not know: the script's error
  EXPECT_THROW(Text("C := SchServer.SchObjectFactory(9999, 0);"), classlib::Exception);
  rtl::SetClient(nullptr);
}

TEST(BoardUnitsBindings, ErrorsReachTheScript) {
  EXPECT_THROW(Text("Result := MilsToCoord(1e300);"), classlib::Exception);
  EXPECT_THROW(Text("Result := ConvertEncodedText2WideString('55357');"), classlib::Exception);
}

TEST(BoardUnitsBindings, BoardObjectsAndRecords) {
  auto client = classlib::MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  auto pcb = kelvra::AddBoardEditor(*client);
  uintptr_t fill;
  pcb->Board().AddRectangle(rtl::eFillObject, 0, 0, 100, 50, 90)->GetState_Handle(fill);
  const std::string h = std::to_string(fill);
  EXPECT_EQ(Text("Result := GetFillBLX(" + h + ", 10) * 1000 + GetFillBLY(" + h + ", 10);"), "84965");  // 85, -35
  EXPECT_EQ(Text("Result := GetFillTRX(" + h + ", 10);"), "15");
  EXPECT_EQ(Text("Result := Board_IsEmbeddedArray(" + std::to_string(kelvra::TBoard::cHandle) + ");"), "False");
  // Without the workspace module there is no workspace: the zoom rectangle stays as it was.
  EXPECT_EQ(Text("R := TCoordRect; C := TCoordRect; A := TCoordRect; A.Left := 7; FindZoomRect(R, C, A); "
                 "Result := A.Left;"),
            "7");
  EXPECT_THROW(Text("R := TCoordRect; FindZoomRect(R, R, 5);"), classlib::Exception);
  EXPECT_EQ(Text("Result := GetLocalizedFontName('');"), "");
  rtl::SetClient(nullptr);
}

// A script that declares no classes supplies a generator's file maker through the OnGenerate event link,
// reads the default layer names and drives the generator through IOutputGenerator.
std::vector<std::string> gNotified;
classlib::HRESULT Heard(int32_t Handle, int32_t Code, const char* Data) {
  gNotified.push_back(std::to_string(Handle) + " " + std::to_string(Code) + " " + Data);
  return classlib::S_OK;
}

TEST(DesignBindings, AScriptRunsAGeneratorWithTheFileMakerItSupplies) {
  script::TDCScripter s;
  std::string error;
  bindings_test::UseDelphiScript(s, error);
  s.SetScriptText(
      "procedure MakeFile(Maker);\n"
      "var F, Names;\n"
      "begin\n"
      "  Names := cLayerStrings;\n"
      "  F := Maker.DocumentPath + '.lst';\n"
      "  Maker.Notify_BeginGeneratingOutputFile(F);\n"
      "  Maker.TargetFilename := F + ' ' + Names[1] + ' ' + Names[32];\n"
      "  Maker.SetOutputStatus(Names[82] = 'ViaHoleLayer');\n"
      "  Maker.Notify_FinishGeneratingOutputFile(Maker.TargetFilename);\n"
      "end;\n"
      "function Run(G);\n"
      "begin\n"
      "  Result := G.GetDocumentPath + ' ' + IntToStr(Ord(G.RunGenerator));\n"
      "end;\n");
  // The host initializes the generator (no board editor here) and hands it to the script.
  auto g = MakeInterfaced<design::TOutputGenerator>();
  ASSERT_EQ(g->Initialize(&Heard, 7, nullptr, "", "/boards/main.qbd"), classlib::S_OK);
  gNotified.clear();
  ASSERT_TRUE(s.AddEventLink(g.Get(), "OnGenerate", false, "MakeFile")->Linked);
  Variant arg = script::bind::ToScript(IPtr<design::IOutputGenerator>(g.Get()));
  Variant result;
  s.CallFunctionEx("Run", 1, result, &arg);
  ASSERT_EQ(error, "");
  // The status is what the script set.
  EXPECT_EQ(result.AsString(), "/boards/main.qbd 1");
  EXPECT_EQ(gNotified, (std::vector<std::string>{"7 2 /boards/main.qbd.lst",
                                                 "7 3 /boards/main.qbd.lst TopLayer BottomLayer"}));
  // Without the link the generator has no file maker: False and no notification.
  s.RenameEventHandler("MakeFile", "");
  gNotified.clear();
  design::WordBool made = -1;
  EXPECT_EQ(g->RunGenerator(made), classlib::S_OK);
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(gNotified.empty());
}

}  // namespace

namespace {

// A schematic location as a record a script fills in, as text in the schematic's units (1/10000 mil: 10000
// is 1 mil, 25400 is 2.54 mil; in millimetres 0.0254 and 0.064516, written with two decimals); and the
// destruction of a schematic object, which needs the schematic server: without one it is an error.
TEST(DesignBindings, SchematicLocationsAndDestruction) {
  EXPECT_EQ(RunMain("function Main; var L; begin L := TLocation; L.X := 10000; L.Y := 25400;\n"
                    "  Result := GetStateString_Location(L) + ' ' + GetStateString_LocationUnit(L, 0) + ' ' +\n"
                    "    GetStateString_LocationUnit(L, 1) + ' ' + GetDisplayStringFromLocation(L, 0); end;")
                .AsString(),
            "(10000,25400) (1mil,2.54mil) (0.03mm,0.06mm) (1mil,2.54mil)");
  for (const char* routine : {"DestroySchComponent", "DestroySchImplementation", "DestroySchParameter"})
    EXPECT_EQ(RunMain(std::string("function Main; var P; begin P := TNotificationWithCode.Create(1); Result := 'none'; try ") +
                      routine + "(P); except Result := ExceptionMessage; end; end;")
                  .AsString(),
              "Exception\r\nNo schematic server is running")  // the class, then the message
        << routine;
}

}  // namespace
