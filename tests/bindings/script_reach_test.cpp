// What scripts reach of the libraries besides the plain routines of the corpus (tests/data/scripts/bindings):
// routines that take the host's objects, the archive wrapper's events, the PDF reader's and the mail
// composer's routines, the board server's factory and handles, a script renderer's page layout, the
// supplier manager and a document's supplier links. Every script runs freshly compiled and again from its
// program saved and loaded.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classlib/component.h"
#include "classlib/date_time.h"
#include "classlib/stream.h"
#include "classlib/thread.h"
#include "design/output_generator.h"
#include "design/recent_expressions.h"
#include "design/supplier_links.h"
#include "host/kelvra/kelvra.h"
#include "host/stub/client.h"
#include "host/stub/host.h"
#include "host/stub/workspace.h"
#include "platform/registry_store.h"
#include "rtl/client.h"
#include "rtl/device_interfaces.h"
#include "rtl/device_routines.h"
#include "rtl/host_api.h"
#include "rtl/pdf_documents.h"
#include "rtl/system_utils.h"
#include "rtl/xceed_zip.h"
#include "script/binding.h"
#include "script/scripter.h"
#include "tests/bindings/script_runs.h"
#include "tests/support/wait_until.h"
#include "tests/rtl/helper/host_in_process.h"

namespace {

namespace fs = std::filesystem;
using classlib::HRESULT;
using classlib::IPtr;
using classlib::MakeInterfaced;
using classlib::S_OK;
using script::Variant;

// Links a scripter's events before it runs (nothing for a script that needs none).
using TLink = std::function<void(script::TDCScripter&)>;

// The script's function Main, freshly compiled, then from its program saved and loaded into a second
// scripter; both results as texts (an error, with its line, is raised).
std::vector<std::string> FreshAndSaved(const std::string& source, const TLink& link = {}) {
  std::vector<std::string> results;
  classlib::TMemoryStream saved;
  // the scripter prepared by load, linked and run; what it gave added to the results
  auto run = [&](script::TDCScripter& s, const char* how, const std::function<void(script::TDCScripter&)>& load) {
    std::string error;
    bindings_test::UseDelphiScript(s, error);
    load(s);
    if (link) link(s);
    Variant r;
    s.CallFunction("Main", r);
    if (!error.empty()) throw classlib::Exception(std::string(how) + ": " + error);
    results.push_back(r.AsString());
  };
  {
    script::TDCScripter fresh;
    run(fresh, "fresh", [&](script::TDCScripter& s) { s.SetScriptText(source); });
    fresh.SaveCompiledToStream(saved);
  }
  saved.Seek(0, classlib::soBeginning);
  script::TDCScripter loaded;
  run(loaded, "saved", [&](script::TDCScripter& s) { s.LoadCompiledFromStream(saved); });
  return results;
}

void ExpectFreshAndSaved(const std::string& source, const std::string& expected, const TLink& link = {}) {
  const std::vector<std::string> results = FreshAndSaved(source, link);
  EXPECT_EQ(results[0], expected) << "fresh";
  EXPECT_EQ(results[1], expected) << "saved";
}

// A device as its driver describes it; with an identification code it is a device of the chain too.
class TDevice : public classlib::TInterfacedObject, public rtl::IOrlixDevice {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixDevice, rtl::IDeviceInformation)
 public:
  TDevice(std::string Vendor, std::string Package, uint32_t IdCode = 0)
      : FVendor(std::move(Vendor)), FPackage(std::move(Package)), FIdCode(IdCode) {}
  HRESULT GetDeviceIdCode(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetDeviceName(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetDeviceDescription(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetFamilyName(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetBaseName(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetPackageId(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetPackageName(std::string& R) override { return R = FPackage, S_OK; }
  HRESULT GetSpeedGradeId(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetSpeedGradeName(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetVendorName(std::string& R) override { return R = FVendor, S_OK; }
  HRESULT GetDeviceDisplayName(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetDownloadFileExtensions(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetIdCode(uint32_t& R) override { return R = FIdCode, S_OK; }
  HRESULT ResetDevice(bool& R) override { return R = false, S_OK; }
  HRESULT GetDeviceState(int32_t& R) override { return R = 0, S_OK; }
  HRESULT ProgramDevice(const std::string&, int32_t& R) override { return R = 0, S_OK; }
  HRESULT JTagIndex(int32_t& R) override { return R = 0, S_OK; }
  HRESULT OrlixDriver(IPtr<rtl::IOrlixDriver>& R) override { return R = nullptr, S_OK; }
  HRESULT JTagChannel(IPtr<rtl::IJTagChannel>& R) override { return R = nullptr, S_OK; }

 private:
  std::string FVendor, FPackage;
  uint32_t FIdCode;
};

// A processor placed on a schematic, with no configurator of its own.
class TProcessor : public classlib::TInterfacedObject, public rtl::ISch_Component {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::ISch_Component)
 public:
  HRESULT GetState_ConfiguratorName(std::string& R) override { return R = "NONE", S_OK; }
  HRESULT GetParameters(std::string& R) override { return R.clear(), S_OK; }
  HRESULT GetState_DesignItemId(std::string& R) override { return R = "PSU-5V", S_OK; }
};

// Pins by vendor and package, board controllers by code, and a processor's device name, from objects the
// host would give a script.
TEST(ScriptReach, RoutinesOverTheHostsDevices) {
  IPtr<TDevice> quad = MakeInterfaced<TDevice>("XILINX", "TQ144");
  IPtr<TDevice> grid = MakeInterfaced<TDevice>("Xilinx", "fg456");
  IPtr<TDevice> actel = MakeInterfaced<TDevice>("ACTEL", "PQ208");
  IPtr<TDevice> board = MakeInterfaced<TDevice>("Quorin", "", rtl::cVelmorantIdCodes[3] | 0x70000000);
  IPtr<TProcessor> processor = MakeInterfaced<TProcessor>();
  script::bind::RegisterRoutine("TestQuadXilinx", [quad] { return IPtr<rtl::IDeviceInformation>(quad.Get()); });
  script::bind::RegisterRoutine("TestGridXilinx", [grid] { return IPtr<rtl::IDeviceInformation>(grid.Get()); });
  script::bind::RegisterRoutine("TestActel", [actel] { return IPtr<rtl::IDeviceInformation>(actel.Get()); });
  script::bind::RegisterRoutine("TestBoard", [board] { return IPtr<rtl::IOrlixDevice>(board.Get()); });
  script::bind::RegisterRoutine("TestProcessor", [processor] { return IPtr<rtl::ISch_Component>(processor.Get()); });
  ExpectFreshAndSaved(
      "function Main; begin\n"
      "  Result := GetFPGAPinNumber('12', TestQuadXilinx) + ' ' + GetFPGAPinNumber('12', TestGridXilinx) + ' ' +\n"
      "    GetFPGASchPinNumber('P12', TestQuadXilinx) + ' ' + GetFPGAVendorPinNumber('P12', TestQuadXilinx) + ' ' +\n"
      "    GetFPGAVendorPinNumber('P7', TestActel) + ' ' + BoolToStr(DeviceIsVelmorantController(TestBoard), True) +\n"
      "    ' ' + GetDeviceNameForProcessor(TestProcessor) + ' ' +\n"
      "    BoolToStr(Assigned(GetDeviceMemoryInfoForProcessor(TestProcessor)), True);\n"
      "end;",
      "P12 12 12 P12 7 True PSU-5V False");
  // a non-numeric pin of a numbered package is the integer conversion's error
  EXPECT_THROW(FreshAndSaved("function Main; begin Result := GetFPGAPinNumber('1B', TestQuadXilinx); end;"),
               classlib::Exception);
}

// The reader's DDE command, the one-time warning about an old reader and mail with attachments reach the
// channel, the form and the composer that the host installs.
TEST(ScriptReach, TheReaderAndTheMailComposer) {
  const fs::path registry = fs::temp_directory_path() / ("qm-reach-" + std::to_string(::getpid()));
  fs::create_directories(registry);
  setenv("QUILLMARK_REGISTRY", registry.c_str(), 1);
  platform::ClearRegistryCache();
  std::vector<std::string> commands;
  std::vector<std::vector<std::string>> started;
  int warnings = 0;
  rtl::SetPDFReaderCommandChannel([&](const std::string& Text) {
    commands.push_back(Text);
    return true;
  });
  rtl::SetProgramLauncher([&](const std::vector<std::string>& Argv) {
    started.push_back(Argv);
    return true;
  });
  // the person ticks "Don't show this again"
  rtl::SetAcrobatReaderWarningForm([&] {
    ++warnings;
    return true;
  });
  ExpectFreshAndSaved(
      "function Main; var L; begin\n"
      "  SendPDFReaderCommand('[DocGoTo(NULL, 2)]');\n"
      "  ShowAcrobatReaderWarning;\n"
      "  ShowAcrobatReaderWarning;\n"
      "  L := TStringList.Create;\n"
      "  L.Add('out\\report.pdf');\n"
      "  L.Add('');\n"
      "  SendEmail('team@example.org', 'Report', 'See the attachment', L);\n"
      "  SendEmail('-oops', 'Report', 'None', nil);\n"
      "  L.Free;\n"
      "  Result := 'sent';\n"
      "end;",
      "sent");
  EXPECT_EQ(commands, (std::vector<std::string>{"[DocGoTo(NULL, 2)]", "[DocGoTo(NULL, 2)]"}));
  EXPECT_EQ(warnings, 1);  // once, until the box was ticked: the second run finds it off as well
  const std::vector<std::string> mail = {"xdg-email", "--utf8", "--subject", "Report", "--body", "See the attachment",
                                         "--attach", "out/report.pdf", "team@example.org"};
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{mail, mail}));
  rtl::SetPDFReaderCommandChannel(nullptr);
  rtl::SetProgramLauncher(nullptr);
  rtl::SetAcrobatReaderWarningForm(nullptr);
  unsetenv("QUILLMARK_REGISTRY");
  platform::ClearRegistryCache();
  fs::remove_all(registry);
}

// A script's routines linked as the archive wrapper's events hear the progress and the end of a zip,
// with the status as a record, and may abort it through the sender.
TEST(ScriptReach, TheArchiveWrappersEvents) {
  const fs::path dir = fs::temp_directory_path() / ("qm-reach-zip-" + std::to_string(::getpid()));
  fs::create_directories(dir / "src");
  std::ofstream(dir / "src/a.txt") << "alpha";
  std::ofstream(dir / "src/b.txt") << "beta";
  const std::string source =
      "var Last, Done;\n"
      "procedure Progress(Sender, Status); begin Last := Status.Percent; end;\n"
      "procedure Stop(Sender, Status); begin Last := -1; Sender.Abort; end;\n"
      "procedure Completed(Sender, Status);\n"
      "begin\n"
      "  Done := IntToStr(Status.ReportType) + ' ' + IntToStr(Status.Result) + ' ' + IntToStr(Status.FilesProcessed) +\n"
      "    ' ' + ExtractFileName(Status.ZipFileName);\n"
      "end;\n"
      "function Main; begin Result := IntToStr(Last) + ' ' + Done; end;\n";
  int run = 0;
  for (const char* progress : {"Progress", "Stop"}) {
    SCOPED_TRACE(progress);
    ExpectFreshAndSaved(source, std::string(progress) == "Progress" ? "100 12 0 2 pack.zip" : "-1 12 32 0 pack.zip",
                        [&](script::TDCScripter& s) {
                          rtl::TXCeedZip zip((dir / ("run" + std::to_string(++run)) / "pack.zip").string());
                          fs::create_directories(dir / ("run" + std::to_string(run)));
                          zip.AddFilesToProcess((dir / "src/*.txt").string());
                          zip.SetPreservePaths(false);
                          ASSERT_TRUE(s.AddEventLink(&zip, "OnGlobalStatus", false, progress)->Linked);
                          ASSERT_TRUE(s.AddEventLink(&zip, "OnProcessCompleted", false, "Completed")->Linked);
                          zip.Zip();
                        });
  }
  fs::remove_all(dir);
}

// The board editor's factory and an object's handle, which takes the server back to the object.
TEST(ScriptReach, TheBoardServersFactoryAndHandles) {
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  IPtr<kelvra::TServer> pcb = kelvra::AddBoardEditor(*client);
  ExpectFreshAndSaved(
      "function Main; var P, Q; begin\n"
      "  P := PCBServer.PCBObjectFactory(eViaObject, eNoDimension, 0);\n"
      "  Q := PCBServer.GetObjectByHandle(P.GetState_Handle);\n"
      "  Result := BoolToStr(Q.GetState_ObjectId = eViaObject, True) + ' ' +\n"
      "    BoolToStr(Q.GetState_Handle = P.GetState_Handle, True) + ' ' + BoolToStr(P.GetState_Handle > 0, True);\n"
      "end;",
      "True True True");
  rtl::SetClient(nullptr);
}

// A script stores a server module as this module's server and clears it with nil; the reference it stores
// stays after the script's own values are gone.
TEST(ScriptReach, AScriptSetsAndClearsTheServerReference) {
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  client->AddServerModule(MakeInterfaced<host::TServerModule>(client.Get(), "Kelvra"));
  ExpectFreshAndSaved(
      "function Main; var Cleared; begin\n"
      "  SetServer(nil);\n"
      "  Cleared := BoolToStr(Server = nil, True);\n"
      "  SetServer(Client.GetServerModuleByName('Kelvra'));\n"
      "  Result := Cleared + ' ' + Server.GetModuleName;\n"
      "end;",
      "True Kelvra");
  IPtr<rtl::IServerModule> stored = rtl::Server();
  ASSERT_TRUE(stored);
  std::string name;
  ASSERT_EQ(stored->GetModuleName(name), S_OK);
  EXPECT_EQ(name, "Kelvra");
  stored = nullptr;
  rtl::SetServer(nullptr);
  rtl::SetClient(nullptr);
}

// A script's renderer sets the page sets and each document's columns and rows once the documents are laid
// out; its pages then come in the order of the documents, page sets, rows from the last and columns.
TEST(ScriptReach, AScriptRendererSetsThePageLayout) {
  const fs::path dir = fs::temp_directory_path() / ("qm-reach-pages-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  host::THost h;
  rtl::SetExportResolver(host::THost::Resolver());
  rtl::ResetHostApiBinding();
  rtl::SetAllClientApiProcedures();
  auto project = MakeInterfaced<host::TProject>((dir / "p.qprj").string(), host::TProjectFile{});
  project->AddDocument("/d/b.qbd");
  project->AddDocument("/d/main.c");
  project->AddDocument("/d/a.qbd");
  const std::string source =
      "function Kind(Renderer): String; begin Result := 'PCB'; end;\n"
      "procedure Setup(Renderer);\n"
      "var I;\n"
      "begin\n"
      "  Renderer.PageSetCount := 2;\n"
      "  for I := 0 to Renderer.DocumentCount - 1 do begin\n"
      "    Renderer.PageColumns[I] := I + 1;\n"
      "    Renderer.PageRows[I] := 1;\n"
      "  end;\n"
      "end;\n"
      "procedure Render(Renderer, Page, Column, Row, DocumentIndex, PageSetIndex, PageNumber, TotalPages);\n"
      "begin\n"
      "  Page.UniqueKey := IntToStr(DocumentIndex) + IntToStr(PageSetIndex) + IntToStr(Column) + IntToStr(Row) + ' ' +\n"
      "    IntToStr(PageNumber) + '/' + IntToStr(TotalPages) + ' ' + IntToStr(Renderer.PageColumns[DocumentIndex]);\n"
      "end;\n"
      "function Main; begin Result := 'rendered'; end;\n";
  std::vector<std::string> keys;
  ExpectFreshAndSaved(source, "rendered", [&](script::TDCScripter& s) {
    auto g = MakeInterfaced<design::TOutputGenerator>();
    h.CurrentOutputGenerator = IPtr<classlib::IInterface>(static_cast<design::IOutputGenerator*>(g.Get()));
    ASSERT_EQ(g->Initialize(nullptr, 0, project.Get(), "", "/d/a.qbd"), S_OK);
    for (auto [event, routine] : {std::pair{"OnReturnDocumentKind", "Kind"}, {"OnSetupPageParameters", "Setup"},
                                  {"OnRenderPage", "Render"}})
      ASSERT_TRUE(s.AddEventLink(g.Get(), event, false, routine)->Linked) << event;
    std::array<uint8_t, 62> input{};
    int32_t count = 0;
    ASSERT_EQ(g->GeneratePages(design::TPrintBlocks{input.data(), nullptr, nullptr, nullptr}, count), S_OK);
    EXPECT_EQ(count, 6);
    keys.clear();
    for (const auto& page : g->RenderedPages) keys.push_back(page->UniqueKey);
    h.CurrentOutputGenerator = nullptr;
  });
  // a.qbd (one column) and b.qbd (two), two page sets each
  EXPECT_EQ(keys, (std::vector<std::string>{"0000 1/6 1", "0100 2/6 1", "1000 3/6 2", "1010 4/6 2", "1100 5/6 2",
                                            "1110 6/6 2"}));
  rtl::SetExportResolver(nullptr);
  rtl::ResetHostApiBinding();
  rtl::SetAllClientApiProcedures();
  fs::remove_all(dir);
}

// A document that takes supplier data, as the host's schematic documents do.
class TLinkDocument : public classlib::TInterfacedObject, public design::ISupplierLinkDocument {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::ISupplierLinkDocument)
 public:
  std::vector<std::string> Actions;
  HRESULT GetState_AddSupplierLinks(IInterface* D, bool& E, bool& C, bool& V, std::string& A) override {
    return State("Add Supplier Links", D, E, C, V, A);
  }
  HRESULT GetState_AddSupplierLinksAndParameters(IInterface* D, bool& E, bool& C, bool& V, std::string& A) override {
    return State("Add Supplier Links and Parameters", D, E, C, V, A);
  }
  HRESULT GetState_ImportSupplierSourceRelationships(IInterface* D, bool& E, bool& C, bool& V,
                                                     std::string& A) override {
    return State("Import", D, E, C, V, A);
  }
  HRESULT GetState_AddSupplierParameters(IInterface* D, bool& E, bool& C, bool& V, std::string& A) override {
    return State("Add Parameters", D, E, C, V, A);
  }
  HRESULT GetState_AddSupplierDataSheetLinks(IInterface* D, bool& E, bool& C, bool& V, std::string& A) override {
    return State("Add Data Sheets", D, E, C, V, A);
  }
  HRESULT AddSupplierLinks(IInterface*) override { return Did("links"); }
  HRESULT AddSupplierLinksAndParameters(IInterface*) override { return Did("links and parameters"); }
  HRESULT ImportSupplierSourceRelationships(IInterface*) override { return Did("import"); }
  HRESULT AddSupplierParameters(IInterface*) override { return Did("parameters"); }
  HRESULT AddSupplierDataSheetLinks(IInterface*) override { return Did("data sheets"); }

 private:
  // Offered for a dragged object only; checked never.
  static HRESULT State(const char* Caption, IInterface* D, bool& E, bool& C, bool& V, std::string& A) {
    E = D != nullptr;
    C = false;
    V = true;
    A = Caption;
    return S_OK;
  }
  HRESULT Did(const char* What) {
    Actions.push_back(What);
    return S_OK;
  }
};

TEST(ScriptReach, ADocumentsSupplierLinks) {
  auto document = MakeInterfaced<TLinkDocument>();
  script::bind::RegisterRoutine("TestLinkDocument", [document] {
    return IPtr<design::ISupplierLinkDocument>(document.Get());
  });
  ExpectFreshAndSaved(
      "function Main; var D, L, E, C, V, A; begin\n"
      "  D := TestLinkDocument;\n"
      "  L := TStringList.Create;\n"
      "  D.GetState_AddSupplierLinks(L, E, C, V, A);\n"
      "  Result := A + ' ' + BoolToStr(E, True) + BoolToStr(C, True) + BoolToStr(V, True);\n"
      "  D.GetState_AddSupplierDataSheetLinks(nil, E, C, V, A);\n"
      "  Result := Result + ' ' + A + ' ' + BoolToStr(E, True);\n"
      "  D.AddSupplierLinks(L);\n"
      "  D.AddSupplierDataSheetLinks(L);\n"
      "  L.Free;\n"
      "end;",
      "Add Supplier Links TrueFalseTrue Add Data Sheets False");
  EXPECT_EQ(document->Actions, (std::vector<std::string>{"links", "data sheets", "links", "data sheets"}));
}

// The supplier manager of the library module, its methods in their order: the stand-in's windows open
// nothing, and the database editor gives the parameters back as they came.
TEST(ScriptReach, TheSupplierManagersMethods) {
  void* module = dlopen(QUILL_COBBLETON, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(module) << dlerror();
  reinterpret_cast<void (*)(void*)>(dlsym(module, "QuillShareMessageHub"))(classlib::MessageHub());
  ExpectFreshAndSaved(
      "function Main; var M, P, O; begin\n"
      "  M := SupplierManager;\n"
      "  M.BrowseSupplierLinks('10k resistor');\n"
      "  M.EditSupplierLinks(nil);\n"
      "  O := '';\n"
      "  M.EditSupplierLinksDB('Supplier 1=Stub', O);\n"
      "  P := M.CreateSupplierItemPainter;\n"
      "  P.Clear;\n"
      "  Result := O + ' ' + M.GetSuggestedKeywordParameter(0) + ',' + M.GetSuggestedKeywordParameter(2) + ' ' +\n"
      "    IntToStr(M.GetSupplierCount) + ' ' + M.GetSupplier(0).SupplierName + ' ' +\n"
      "    IntToStr(M.GetImportParameterPreferencesCount) + ' ' + M.GetImportParameterPreferences(6).Get_ImportName +\n"
      "    ' ' + M.FindImportParameterPreferences('pricing').Get_ImportName + ' ' +\n"
      "    BoolToStr(M.FindImportParameterPreferences('RoHS').Get_Exclude, True);\n"
      "end;",
      "Supplier 1=Stub Comment,Description 1 Stub 8 Description Supplier Pricing True");
  EXPECT_THROW(FreshAndSaved("function Main; begin Result := SupplierManager.GetSuggestedKeywordParameter(3); end;"),
               classlib::Exception);
  dlclose(module);
}

// Work a script hands to the host's main thread: the module lists what supports IThreadSynchronize until
// the script says it is done, the host keeps it until it is withdrawn, and anything else reaches the host
// as nil. A sorted-interface list made by the script holds the work too.
class TWork : public classlib::TInterfacedObject, public rtl::IThreadSynchronize {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IThreadSynchronize)
};

TEST(ScriptReach, WorkHandedToTheHostsMainThread) {
  hostinprocess::THostInProcess bound;
  IPtr<TWork> work = MakeInterfaced<TWork>();
  script::bind::RegisterRoutine("TestWork", [work] { return IPtr<classlib::IInterface>(static_cast<rtl::IThreadSynchronize*>(work.Get())); });
  script::bind::RegisterRoutine("HostWork", [&bound] { return int32_t(bound.Host.PendingWork.size()); });
  script::bind::RegisterRoutine("ModuleWork", [] { return int32_t(rtl::PendingSynchronizeCount()); });
  ExpectFreshAndSaved(
      "function Main; var W, L, A, B; begin\n"
      "  W := TestWork;\n"
      "  ClientAPI_Synchronize(W);\n"
      "  ClientAPI_Synchronize(TNotificationWithCode.Create(1));\n"
      "  A := IntToStr(HostWork) + IntToStr(ModuleWork);\n"
      "  ClientAPI_DoneSynchronize(W);\n"
      "  B := IntToStr(HostWork) + IntToStr(ModuleWork);\n"
      "  ClientAPI_RemoveSynchronize(W);\n"
      "  ClientAPI_CheckSynchronize;\n"
      "  L := TAdvancedInterfaceList.Create;\n"
      "  Result := A + ' ' + B + ' ' + IntToStr(HostWork) + IntToStr(ModuleWork) + ' ' + IntToStr(L.Add(W)) + ' ' +\n"
      "    IntToStr(L.Add(nil)) + ' ' + IntToStr(L.Add(W)) + ' ' + IntToStr(L.Count);\n"
      "end;",
      "11 10 00 0 -1 1 2");
  EXPECT_EQ(bound.Host.CheckSynchronizeCalls, 2);
  EXPECT_EQ(work->RefCount(), 2);  // ours and the registered routine's
}

// The time and date routines over a clock fixed at 2026-12-15 09:05:07.250, the short date format
// "yyyy/mm/dd" with "-" as separator and the long time format "hh:nn:ss".
classlib::TDateTime FixedClock() { return classlib::EncodeDate(2026, 12, 15) + classlib::EncodeTime(9, 5, 7, 250); }

TEST(ScriptReach, TimesAndDateStampsFromAFixedClock) {
  classlib::SetClockReader(&FixedClock);
  ExpectFreshAndSaved(
      "function Main; var T, E, D, S; begin\n"
      "  GetCurrentTimeRec(T);\n"
      "  GetCurrentDate(D);\n"
      "  Result := GetCurrentDateString + '|' + GetCurrentTimeString + '|' + GetDateAndTimeStamp + '|' +\n"
      "    MakeDateAndTimeStampedFileName('out/report.txt') + '|' + IntToStr(T.Hour) + ':' + IntToStr(T.Minute) + ':' +\n"
      "    IntToStr(T.Second) + '.' + IntToStr(T.MSec) + '|' + DateString(D) + '|' + TimeString(T);\n"
      "end;",
      "2026-12-15|09:05:07|2026-12-15 09-05-07|out/report 2026-12-15 09-05-07.txt|9:5:7.250|2026-12-15|09:05:07");
  classlib::SetClockReader(nullptr);
  // elapsed times and records a script fills in itself
  ExpectFreshAndSaved(
      "function Main; var T, U, E, D1, D2, S; begin\n"
      "  T := TTimeRecord; T.Hour := 23;\n"
      "  U := TTimeRecord; U.Hour := 1;\n"
      "  GetElapsedTime(T, U, E);\n"
      "  Result := TimeString_Elapsed(E);\n"
      "  T.Hour := 10; U.Hour := 11;\n"
      "  D1 := TDateRecord; D1.Year := 2026; D1.Month := 1; D1.Day := 1;\n"
      "  D2 := TDateRecord; D2.Year := 2026; D2.Month := 1; D2.Day := 2;\n"
      "  GetElapsedTimeDate(T, U, E, D1, D2);\n"
      "  Result := Result + '|' + TimeString_Elapsed(E);\n"
      "  T.Hour := 1; T.Minute := 2; T.Second := 3;\n"
      "  TimeRecordToSeconds(T, S);\n"
      "  SecondsToTimeRecord(E, 360000);\n"
      "  Result := Result + '|' + TimeString_Elapsed(T) + '|' + IntToStr(S) + '|' + TimeString_Elapsed(E) + '|';\n"
      "  T.Hour := 25; T.Minute := 61; T.Second := 0;\n"
      "  D1.Month := 2; D1.Day := 30;\n"
      "  Result := Result + TimeString(T) + '|' + DateString(D1) + '|' + DateString(D2);\n"
      "end;",
      "02:00:00|25:00:00|01:02:03|3723|100:00:00|02:01:00||2026-01-02");
}

// Now, Date and Time over the same fixed clock: Date is the day alone, Time the time of day alone.
TEST(ScriptReach, NowDateAndTimeFromAFixedClock) {
  classlib::SetClockReader(&FixedClock);
  ExpectFreshAndSaved(
      "function Main; var H, N, S, Z; begin\n"
      "  DecodeTime(Time, H, N, S, Z);\n"
      "  Result := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', Now) + '|' + FormatDateTime('yyyy-mm-dd hh:nn:ss', Date) +\n"
      "    '|' + IntToStr(Trunc(Time)) + ' ' + IntToStr(H) + ':' + IntToStr(N) + ':' + IntToStr(S) + '.' + IntToStr(Z);\n"
      "end;",
      "2026-12-15 09:05:07.250|2026-12-15 00:00:00|0 9:5:7.250");
  classlib::SetClockReader(nullptr);
}

// A file that a script opens to read or to change must be a regular file: opening a FIFO would wait for its
// other end for ever.
TEST(ScriptReach, AScriptOpensNoFifo) {
  const fs::path dir = fs::temp_directory_path() / ("quill_fifo_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string refused = "EFOpenError\r\nCannot open file \"" + fifo + "\". Not a regular file";
  ExpectFreshAndSaved(
      "function Main; var F, L, M; begin\n"
      "  F := '" + fifo + "';\n"
      "  L := TStringList.Create;\n"
      "  M := TMemoryStream.Create;\n"
      "  try TFileStream.Create(F, fmOpenRead); except Result := ExceptionMessage; end;\n"
      "  try TFileStream.Create(F, fmOpenWrite or fmShareDenyNone); except Result := Result + '|' + ExceptionMessage; end;\n"
      "  try L.LoadFromFile(F); except Result := Result + '|' + ExceptionMessage; end;\n"
      "  try M.LoadFromFile(F); except Result := Result + '|' + ExceptionMessage; end;\n"
      "end;",
      refused + "|" + refused + "|" + refused + "|" + refused);
  fs::remove_all(dir);
}

// OpenFolder hands the folder to the desktop's handler (xdg-open, a fake one on PATH here) as one argument and
// answers True; a path that names nothing, or none, is False and starts nothing.
TEST(ScriptReach, AScriptOpensAFolderWithTheDesktopsHandler) {
  const fs::path dir = fs::temp_directory_path() / ("quill_open_folder_" + std::to_string(::getpid()));
  const fs::path folder = dir / "a folder; $(x)";
  fs::create_directories(folder);
  std::ofstream(dir / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened\"\n";
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.string() + ":" + path).c_str(), 1);
  ExpectFreshAndSaved("function Main; var F; begin\n"
                      "  F := '" + folder.string() + "';\n"
                      "  Result := BoolToStr(OpenFolder(F, 0), True) + ' ' + BoolToStr(OpenFolder(F + '/none', 0), True) +\n"
                      "    ' ' + BoolToStr(OpenFolder('', 0), True);\n"
                      "end;",
                      "True False False");
  ::setenv("PATH", path.c_str(), 1);
  // the handler runs on its own: once for the fresh run and once for the saved one
  const std::string twice = folder.string() + "\n" + folder.string() + "\n";
  EXPECT_TRUE(testwait::WaitUntil([&] { return bindings_test::FileText((dir / "opened").string()) == twice; }))
      << bindings_test::FileText((dir / "opened").string());
  fs::remove_all(dir);
}

// A script runs a console tool and reads its exit code; the environment block it builds (entries ended by #0)
// is the tool's, its PATH finds the tool. Without waiting, Run starts the tool and answers 0. The runner calls
// no script routine for the output lines: a handler other than nil is refused.
TEST(ScriptReach, AScriptRunsAConsoleTool) {
  const fs::path dir = fs::temp_directory_path() / ("quill_console_tool_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "quill-exit-with") << "#!/bin/sh\nexit \"$QUILL_CODE\"\n";
  fs::permissions(dir / "quill-exit-with", fs::perms::owner_all);
  ExpectFreshAndSaved(
      "function Main; var T; begin\n"
      "  T := TConsoleAppWrapper.Create('sh', '-c \"exit 3\"', '', '', nil, nil, True, 0, False);\n"
      "  Result := IntToStr(T.Run(2147483647, False, 0));\n"
      "  T.Free;\n"
      "  T := TConsoleAppWrapper.Create('quill-exit-with', '', 'PATH=" + dir.string() + "' + #0 + 'QUILL_CODE=7' + #0 + #0,\n"
      "    '', nil, nil, True, 0, False);\n"
      "  Result := Result + ' ' + IntToStr(T.Run(2147483647, False, 0));\n"
      "  T.Free;\n"
      "  T := TConsoleAppWrapper.Create('sh', '-c \"exit 4\"', '', '', nil, nil, False, 0, False);\n"
      "  Result := Result + ' ' + IntToStr(T.Run(2147483647, False, 0));\n"
      "  T.Free;\n"
      "  try TConsoleAppWrapper.Create('true', '', '', '', 'Lines', nil, True, 0, False); except\n"
      "    Result := Result + ' | ' + ExceptionMessage; end;\n"
      "end;",
      "3 7 0 | Exception\r\nTConsoleAppWrapper.Create: a script passes nil for OnNewLine and OnLine");
  fs::remove_all(dir);
}

// A script moves only the components it made: a form's component stays the form's. One that it makes with a
// native owner leaves that owner when the script lets go of it.
classlib::TComponent* gNativeForm = nullptr;

TEST(ScriptReach, ComponentsOfANativeOwner) {
  classlib::TComponent form;
  form.SetName("Form1");
  auto* edit = new classlib::TComponent(&form);
  edit->SetName("Edit1");
  gNativeForm = &form;
  script::bind::RegisterRoutine("TestNativeForm", [] { return gNativeForm; });
  ExpectFreshAndSaved(
      "function Main; var F, C, D; begin\n"
      "  F := TestNativeForm;\n"
      "  C := TComponent.Create(nil);\n"
      "  try C.InsertComponent(F.Components[0]); except Result := ExceptionMessage; end;\n"
      "  try F.RemoveComponent(F.Edit1); except Result := Result + '|' + ExceptionMessage; end;\n"
      "  try F.Free; except Result := Result + '|' + ExceptionMessage; end;\n"
      "  D := TComponent.Create(F);\n"
      "  D.Name := 'Made';\n"
      "  Result := Result + '|' + IntToStr(F.ComponentCount) + ' ' + F.Components[1].Name + ' ' + D.Owner.Name + ' ' +\n"
      "    IntToStr(D.ComponentIndex) + ' ' + F.FindComponent('made').Name;\n"
      "end;",
      "Exception\r\nInsertComponent refused: the script did not create this TComponent|"
      "Exception\r\nRemoveComponent refused: the script did not create this TComponent|"
      "Exception\r\nFree refused: the script did not create this TComponent|2 Made Form1 1 Made");
  ASSERT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0), edit);
  EXPECT_EQ(edit->Owner(), &form);
  gNativeForm = nullptr;
}

// Filter-expression lists a script makes for the current editor (the board editor, "PCB") load from the
// host's options store and, freed, write it back: the favourites from number 1, the recent list from 2 (its
// all-entry is not stored); an entry stored without highlight settings has mask, zoom and select and clears.
// The module-wide lists a script creates are the host's until a script frees them.
TEST(ScriptReach, FilterExpressionListsInTheHostsOptionsStore) {
  using TSection = std::map<std::string, std::string>;
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  IPtr<kelvra::TServer> pcb = kelvra::AddBoardEditor(*client);
  rtl::SetServer(pcb.Get());
  auto& store = client->OptionsManager().Values("PCB");
  const TSection favorites = {{"NewFileFormat", "True"},
                              {"FavoriteExpressionCount", "2"},
                              {"FavoriteExpression1", "IsPad"},
                              {"FavoriteDescription1", "pads"},
                              {"FavoriteExpression2", "a||b|c"},
                              {"FavoriteHighlightParams2", "Select=True|Zoom=False|Clear=False|Mask=True"}};
  ExpectFreshAndSaved(
      "function Main; var F, R, A, B; begin\n"
      "  F := TFavoriteExpressionList.Create;\n"
      "  A := F.GetExpression(0); B := F.GetExpression(1);\n"
      "  Result := IntToStr(F.Count) + ' ' + A.Description + ' ' + IntToStr(A.HighlightFlags) + ' ' +\n"
      "    BoolToStr(A.ClearExisting, True) + ' ' + BoolToStr(F.Strings[1] = 'a|b' + #13#10 + 'c', True) + ' ' +\n"
      "    IntToStr(B.HighlightFlags) + ' ' + BoolToStr(B.ClearExisting, True);\n"
      "  F.Move(1, 0);\n"
      "  F.AddExpression('IsVia', 'vias', 4, False);\n"
      "  F.Free;\n"
      "  R := TRecentExpressionList.Create;\n"
      "  Result := Result + ' ' + IntToStr(R.Count);\n"
      "  R.AddExpression('IsArc', '', 2, True);\n"
      "  R.Destroy;\n"
      "  CreateExpressionLists;\n"
      "end;",
      "2 pads 7 True True 5 False 1",
      [&](script::TDCScripter&) {
        store.clear();
        store["Favorite PCB Filter Expressions"] = favorites;
      });
  const TSection savedFavorites = {{"NewFileFormat", "True"},
                                   {"ReversibleExpressions", "True"},
                                   {"FavoriteExpressionCount", "3"},
                                   {"FavoriteExpression1", "a||b|c"},
                                   {"FavoriteDescription1", ""},
                                   {"FavoriteHighlightParams1", "Select=True|Zoom=False|Clear=False|Mask=True"},
                                   {"FavoriteExpression2", "IsPad"},
                                   {"FavoriteDescription2", "pads"},
                                   {"FavoriteHighlightParams2", "Select=True|Zoom=True|Clear=True|Mask=True"},
                                   {"FavoriteExpression3", "IsVia"},
                                   {"FavoriteDescription3", "vias"},
                                   {"FavoriteHighlightParams3", "Select=True|Zoom=False|Clear=False|Mask=False"}};
  const TSection savedRecent = {{"NewFileFormat", "True"},
                                {"ReversibleExpressions", "True"},
                                {"RecentExpressionCount", "2"},
                                {"RecentExpression2", "IsArc"},
                                {"RecentDescription2", ""},
                                {"RecentHighlightParams2", "Select=False|Zoom=True|Clear=True|Mask=False"}};
  EXPECT_EQ(store["Favorite PCB Filter Expressions"], savedFavorites);
  EXPECT_EQ(store["Recent PCB Filter Expressions"], savedRecent);
  // the module-wide lists the script created hold what the store held then
  ASSERT_NE(design::FavoriteExpressions(), nullptr);
  EXPECT_EQ(design::FavoriteExpressions()->Count(), 3);
  EXPECT_EQ(design::FavoriteExpressions()->Strings(2), "IsVia");
  ASSERT_NE(design::RecentExpressions(), nullptr);
  EXPECT_EQ(design::RecentExpressions()->Count(), 2);
  design::RecentExpressions()->AddExpression("IsFill", "", 7, true);
  ExpectFreshAndSaved("function Main; begin FreeExpressionLists; Result := 'freed'; end;", "freed");
  EXPECT_EQ(design::RecentExpressions(), nullptr);
  EXPECT_EQ(design::FavoriteExpressions(), nullptr);
  EXPECT_EQ(store["Recent PCB Filter Expressions"]["RecentExpression3"], "IsFill");
  rtl::SetServer(nullptr);
  rtl::SetClient(nullptr);
}


// The host's exports under their wrappers' names, with the stand-in host bound: a preference set is read
// back, text goes in and comes out through the host's buffers (var parameters too), and the client comes
// back as an interface.
TEST(ScriptReach, TheHostsExportsThroughTheirWrappers) {
  hostinprocess::THostInProcess bound;
  const fs::path dir = fs::temp_directory_path() / ("quill_wrappers_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "b.txt") << "12345";
  const std::string file = (dir / "b.txt").string();
  ExpectFreshAndSaved(
      "function Main; var F, D, P, N, C; begin\n"
      "  F := '" + file + "';\n"
      "  ClientAPI_SetPrefUseLuna(True);\n"
      "  ClientAPI_SetGroupingInDocumentsBar(dbgByProject);\n"
      "  ClientAPI_SetPrefConnectivityLumivexHoverDelay(250);\n"
      "  Result := BoolToStr(ClientAPI_GetPrefUseLuna, True) + ' ' + IntToStr(ClientAPI_GetGroupingInDocumentsBar) + ' ' +\n"
      "    IntToStr(ClientAPI_GetPrefConnectivityLumivexHoverDelay);\n"
      "  Result := Result + ' ' + ExtractFileNameFromPath('/a/b.c') + ' ' + VFS_MakePath('', '/a', 'b.c') + ' ' +\n"
      "    BoolToStr(VFS_FileExists(F), True) + ' ' + IntToStr(GetFileSize(F)) + ' ' + BoolToStr(ExistSpecific(F + 'x'), True);\n"
      "  D := 'x'; P := 'y'; N := 'z';\n"
      "  VFS_ProcessPath('/a/b.c', D, P, N);\n"
      "  Result := Result + ' [' + D + '][' + P + '][' + N + ']';\n"
      "  ClientAPI_GetClientInterface(C);\n"
      "  Result := Result + ' ' + BoolToStr(C <> nil, True);\n"
      "end;",
      "True 2 250 b.c /a/b.c True 5 False [][/a/][b.c] True");
  fs::remove_all(dir);
}

}  // namespace
