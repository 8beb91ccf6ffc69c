#include "design/output_generator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/outputs/layer_stack_report.h"
#include "host/stub/host.h"
#include "host/stub/workspace.h"
#include "pcb_fake_editor.h"
#include "rtl/rtl.h"

namespace design_test {
namespace {

using namespace design;
namespace fs = std::filesystem;
using classlib::E_UNEXPECTED;
using classlib::MakeInterfaced;
using classlib::S_OK;

// Notified is passed as a plain function and can hold no state, so its record and its answer live
// in globals that SetUp resets for each test.
std::vector<std::string> gNotes;
HRESULT gNotifyAnswer = S_OK;
// Records one callback as handle:code:data, for example 33:2:a.txt. Codes 2 and 3 mark the
// beginning and end of an output file, 4 and 5 those of a document being rendered. Data must not
// be null, since it is appended to a string.
HRESULT Notified(int32_t Handle, int32_t Code, const char* Data) {
  gNotes.push_back(std::to_string(Handle) + ":" + std::to_string(Code) + ":" + Data);
  return gNotifyAnswer;
}

// The stand-in host for the client side, the fake board editor for "Kelvra.dll".
class OutputGenerator : public ::testing::Test {
 protected:
  // The order matters: the export resolver is in place before the bindings are reset and made
  // again, so they are looked up through it, and the generator is created after the client side
  // has been initialized.
  void SetUp() override {
    UseFakeEditor(true);
    rtl::TExportResolver host = host::THost::Resolver();
    rtl::SetExportResolver([host](const std::string& Module, const std::string& Name) -> void* {
      if (Module == "Kelvra.dll") {
        auto it = TFakeEditor::Get().Exports.find(Name);
        // An export the fake does not have comes back as null, the same as a missing function in a
        // real module.
        return it == TFakeEditor::Get().Exports.end() ? nullptr : it->second;
      }
      return host(Module, Name);
    });
    rtl::ResetHostApiBinding();
    rtl::Initialize();
    BindPcbApi();
    gNotes.clear();
    gNotifyAnswer = S_OK;
    // The process ID in the folder name keeps test processes running at the same time apart.
    Dir = fs::temp_directory_path() / ("qm_outputs_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    Gen = MakeInterfaced<TOutputGenerator>();
    Gen->Name = "Report";
  }
  // Undoes SetUp with the generator first, so that it is released while the client side and the
  // bindings still exist. BindPcbApi runs again after the resolver is gone, so the bindings do not
  // keep pointing at the fake.
  void TearDown() override {
    Gen = nullptr;
    Host.CurrentOutputGenerator = nullptr;
    rtl::Finalize();
    rtl::SetExportResolver(nullptr);
    rtl::ResetHostApiBinding();
    BindPcbApi();
    fs::remove_all(Dir);
  }
  host::THost Host;
  fs::path Dir;
  IPtr<TOutputGenerator> Gen;
};

struct TFakeWizard : TOutputWizard {
  using TOutputWizard::TOutputWizard;
  // The answer and the call record are static because the wizard is made by the factory during
  // RunWizard, and the test holds no pointer to it.
  static inline int32_t Answer = mrOk;
  static inline std::vector<std::string> Calls;
  int32_t ShowModal() override {
    Calls.push_back("show " + Caption() + " at " + std::to_string(StartX) + "," + std::to_string(StartY));
    return Answer;
  }
  void SetState_Controls() override { Calls.push_back("set"); }
  void GetState_Controls() override { Calls.push_back("get"); }
};

TEST_F(OutputGenerator, MissingFactoriesGiveTheNeutralResults) {
  ASSERT_EQ(Gen->Initialize(nullptr, 0, nullptr, "", "/b/board.qbd"), S_OK);
  // Output values start with something other than the expected result here and below, so a call
  // that forgets to write one is noticed.
  WordBool b = 5;
  EXPECT_EQ(Gen->RunGenerator(b), S_OK);
  EXPECT_EQ(b, 0);
  b = 5;
  EXPECT_EQ(Gen->RunPropertiesForm(b), S_OK);
  EXPECT_EQ(b, 0);
  b = 5;
  EXPECT_EQ(Gen->RunPreferencesForm(b), S_OK);
  EXPECT_EQ(b, 0);
  int32_t r = 9;
  // The wizard is the exception among the missing factories: it reports a failure, and its result
  // is 1, the same as for a cancelled dialog.
  EXPECT_EQ(Gen->RunWizard(1, 2, r), E_UNEXPECTED);
  EXPECT_EQ(r, 1);
  int32_t pages = 9;
  EXPECT_EQ(Gen->GeneratePages(TPrintBlocks{}, pages), S_OK);
  EXPECT_EQ(pages, 0);
  uintptr_t h = 7;
  EXPECT_EQ(Gen->GetPageHandle(-1, h), S_OK);
  EXPECT_EQ(h, 0u);
  h = 7;
  EXPECT_EQ(Gen->GetPageHandle(0, h), S_OK);
  EXPECT_EQ(h, 0u);
  IPtr<IGeneratedPage> page;
  EXPECT_EQ(Gen->GetPageInterface(0, page), S_OK);
  EXPECT_FALSE(page);
  // Without the editor's board the generator still has its board proxy with the defaults.
  TPcbBoard* board = nullptr;
  Gen->GetBoard(board);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->SplitPlaneMode, 1);
  TOutputSettings* settings = nullptr;
  Gen->GetOutputSettings(settings);
  EXPECT_NE(settings, nullptr);
}

TEST_F(OutputGenerator, WizardResultsByModalAnswer) {
  Gen->WizardFactory = [](TOutputSettings* S, int32_t X, int32_t Y) { return std::make_unique<TFakeWizard>(S, X, Y); };
  Gen->Initialize(nullptr, 0, nullptr, "", "/b/board.qbd");
  // OK gives 0, No gives 2, and Cancel or closing without an answer gives 1.
  const std::pair<int32_t, int32_t> cases[] = {{mrOk, 0}, {mrNo, 2}, {mrCancel, 1}, {mrNone, 1}};
  for (auto [answer, want] : cases) {
    TFakeWizard::Answer = answer;
    TFakeWizard::Calls.clear();
    int32_t r = -5;
    EXPECT_EQ(Gen->RunWizard(10, 20, r), S_OK);
    EXPECT_EQ(r, want) << answer;
    // The controls are filled before the dialog shows. They are read back for OK and No but not
    // after a cancel, so a cancelled wizard leaves the settings untouched. The caption has the
    // file name without its folder.
    std::vector<std::string> calls{"set", "show Report Output [board.qbd] at 10,20"};
    if (want != 1) calls.push_back("get");
    EXPECT_EQ(TFakeWizard::Calls, calls) << answer;
  }
}

struct TRecordSettings : TOutputSettings {
  using TOutputSettings::TOutputSettings;
  std::string Record = "Report";
  std::vector<std::string> Imported;
  // The long filler makes the text far bigger than a usual fixed buffer, to show that the transfer
  // does not cut it.
  void Export_ToParameters(std::string& Buffer) override { Buffer = "Record=" + Record + "|Size=" + std::string(200000, 'x'); }
  void Import_FromParameters(const std::string& Buffer) override { Imported.push_back(Buffer); }
};

TEST_F(OutputGenerator, ParameterTransfer) {
  Gen->SettingsFactory = [](TOutputGenerator* G) { return std::make_unique<TRecordSettings>(G); };
  Gen->Initialize(nullptr, 0, nullptr, "", "/b/board.qbd");
  int32_t n = 4;
  std::string v = "x";
  // Parameter calls are valid only between ParameterTransferBegin and ParameterTransferEnd;
  // outside that span they fail, and the count is set to 0.
  EXPECT_EQ(Gen->GetParameterCount(n), E_UNEXPECTED);  // no transfer open
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Gen->AddParameter("a"), E_UNEXPECTED);
  EXPECT_EQ(Gen->ParameterTransferEnd(), E_UNEXPECTED);

  ASSERT_EQ(Gen->ParameterTransferBegin(), S_OK);
  EXPECT_EQ(Gen->GetParameterCount(n), S_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Gen->GetParameterValue(0, v), S_OK);
  // The parts are "Record=" with 7 characters, "Report" with 6, "|Size=" with 6 and the filler.
  EXPECT_EQ(v.size(), 7u + 6 + 6 + 200000);  // the whole text: no fixed buffer cuts it
  EXPECT_EQ(Gen->GetParameterValue(1, v), E_UNEXPECTED);
  EXPECT_EQ(v, "");
  Gen->AddParameter("Other=1");
  Gen->AddParameter("Record=Second");
  // A second Begin without an End throws away the two added texts and exports the settings again,
  // which leaves a count of 1.
  ASSERT_EQ(Gen->ParameterTransferBegin(), S_OK);  // starts over
  Gen->GetParameterCount(n);
  EXPECT_EQ(n, 1);
  // Beginning a transfer has put the exported text in the list. It has to be cleared, or it would
  // stand beside the texts added here.
  Gen->ClearParameters();
  Gen->AddParameter("Other=1");
  Gen->AddParameter("Record=Second|A=2");
  EXPECT_EQ(Gen->ParameterTransferEnd(), S_OK);
  TOutputSettings* s = nullptr;
  Gen->GetOutputSettings(s);
  // Of the two texts, the one starting with Record= reaches the settings, and Other=1 is passed
  // over. The cast is valid because the factory above makes this type.
  EXPECT_EQ(static_cast<TRecordSettings*>(s)->Imported, std::vector<std::string>{"Record=Second|A=2"});
  EXPECT_EQ(Gen->GetParameterCount(n), E_UNEXPECTED);  // closed again
}

struct TMaker : TOutputFileMaker {
  using TOutputFileMaker::TOutputFileMaker;
  static inline bool Status = true;
  // Static, as the maker is made within RunGenerator; Medium keeps what the maker saw for the test
  // to read.
  static inline std::string Medium;
  void Generate() override {
    Medium = OutputMediumType;
    Notify_BeginGeneratingOutputFile("a.txt");
    Notify_FinishGeneratingOutputFile("a.txt");
    SetOutputStatus(Status);
  }
};

TEST_F(OutputGenerator, RunGeneratorNotifiesAndAnswersTheMakersStatus) {
  Gen->FileMakerFactory = [](TOutputSettings* S) { return std::make_unique<TMaker>(S); };
  Gen->Initialize(&Notified, 33, nullptr, "", "/b/board.qbd");
  Gen->SetOutputMediumType("Paper");
  WordBool b = 0;
  EXPECT_EQ(Gen->RunGenerator(b), S_OK);
  // True is -1, all bits set, in a WordBool, so comparing it with 1 would fail.
  EXPECT_EQ(b, -1);
  EXPECT_EQ(TMaker::Medium, "Paper");
  EXPECT_EQ(gNotes, (std::vector<std::string>{"33:2:a.txt", "33:3:a.txt"}));
  TMaker::Status = false;
  EXPECT_EQ(Gen->RunGenerator(b), S_OK);
  EXPECT_EQ(b, 0);
  // The maker reports success again, so the failure that follows can come from the callback alone.
  TMaker::Status = true;
  gNotifyAnswer = E_UNEXPECTED;  // a failing callback fails the run
  EXPECT_EQ(Gen->RunGenerator(b), E_UNEXPECTED);
  EXPECT_EQ(b, 0);
  // Called directly, a notifying method hands the callback's result on unchanged.
  EXPECT_EQ(Gen->Notify_BeginPrintingDocument("d"), E_UNEXPECTED);
}

TEST_F(OutputGenerator, TheBoardComesFromTheEditorByFullFileName) {

  // The plus turns the lambda into a plain function pointer, which can then be cast to the untyped
  // export address. That works only while the lambda captures nothing.
  TFakeEditor::Get().Exports["PcbApi_GetBoardHandleFromFullFileName"] =
      reinterpret_cast<void*>(+[](TPcbString<255>* Name) -> int32_t {
        LogCall("lookup " + Name->Get());
        return Name->Get() == "/b/board.qbd" ? 12 : 0;
      });
  ASSERT_EQ(Gen->Initialize(nullptr, 0, nullptr, "", "/b/board.qbd"), S_OK);
  int32_t h = 0;
  Gen->GetBoardHandle(h);
  EXPECT_EQ(h, 12);
  // The handle is looked up first and then used to query the board, which is why 12 appears in the
  // second entry.
  EXPECT_EQ(TFakeEditor::Get().Log[0], "lookup /b/board.qbd");
  EXPECT_EQ(TFakeEditor::Get().Log[1].rfind("PcbApi_QueryBoard(1, 12,", 0), 0u);

  // The document path is a short text: a longer one is kept, and looked up, as its first 255 characters.
  TFakeEditor::Get().Log.clear();
  const std::string longPath = "/" + std::string(300, 'p') + ".qbd";
  Gen->SetDocumentPath(longPath);
  // Loading again looks up the shortened path. The fake does not know it and answers 0, and the
  // board is still queried, now with handle 0.
  EXPECT_EQ(Gen->CreateAndLoadPCB(), S_OK);
  Gen->GetBoardHandle(h);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(TFakeEditor::Get().Log[0], "lookup " + longPath.substr(0, 255));
  EXPECT_EQ(TFakeEditor::Get().Log[1].rfind("PcbApi_QueryBoard(1, 0,", 0), 0u);
}

// The document path, the predefined output and the target folder hold 255 characters, however they are set,
// and are never cut inside a character.
TEST_F(OutputGenerator, PathFieldsHoldTheirFirst255Characters) {
  // One slash and 299 letters make 300 characters, 45 more than the field holds.
  const std::string doc = "/" + std::string(299, 'd');          // 300
  const std::string predefined = std::string(300, 'o');
  ASSERT_EQ(Gen->Initialize(nullptr, 0, nullptr, predefined, doc), S_OK);
  EXPECT_EQ(Gen->DocumentPath, doc.substr(0, 255));
  EXPECT_EQ(Gen->PredefinedOutput, predefined.substr(0, 255));
  std::string read;
  const std::string other = "/" + std::string(299, 'x');
  EXPECT_EQ(Gen->SetDocumentPath(other), S_OK);
  EXPECT_EQ(Gen->GetDocumentPath(read), S_OK);
  EXPECT_EQ(read, other.substr(0, 255));
  // 254 characters and a two-byte letter: the letter does not fit and goes whole
  const std::string accented = "/" + std::string(253, 'a') + "\xC3\xA9";
  // The slash and 253 letters take 254 bytes, and the accented letter needs two more, 256 in all.
  // A plain cut at 255 would keep half of that letter, so the text ends at 254.
  Gen->SetDocumentPath(accented);
  Gen->GetDocumentPath(read);
  EXPECT_EQ(read, accented.substr(0, 254));
  // an output folder longer than 255 characters is kept as its first 255 too
  const fs::path deep = Dir / std::string(255 - Dir.string().size() - 1, 'f');
  fs::create_directories(deep);
  ASSERT_EQ(deep.string().size(), 255u);
  // With "/gone" the path has 260 characters and names no folder, but its first 255 name one that
  // exists. The path is thus cut before its existence is checked; the other way round, the
  // fallback to the document's folder would apply.
  EXPECT_EQ(Gen->SetOutputPath(deep.string() + "/gone"), S_OK);
  EXPECT_EQ(Gen->TargetFolder, deep.string());
}

TEST_F(OutputGenerator, OutputFileNames) {
  Gen->Initialize(nullptr, 0, nullptr, "", "/docs/board.qbd");
  EXPECT_EQ(Gen->SetOutputPath(Dir.string()), S_OK);
  EXPECT_EQ(Gen->TargetFolder, Dir.string());
  Gen->SetOutputPath((Dir / "missing").string());
  // A folder that does not exist is not kept: the document's own folder takes its place, with its
  // closing slash.
  EXPECT_EQ(Gen->TargetFolder, "/docs/");
  Gen->SetOutputPath(Dir.string());

  TPcbBoard* board = nullptr;
  Gen->GetBoard(board);
  board->BoardText.Set("/boards/" + std::string(59, 'b'));  // with the prefix: 60 characters
  // The maker works on settings owned by the generator, so the generator has to outlive it.
  TMaker maker(Gen->OutputSettings.get());
  EXPECT_EQ(maker.GetFolderPath(), Dir.string());
  // The file name is limited to 50 characters with its extension, and the name gives way. Here "P"
  // and 45 letters make 46, and ".txt" adds 4. In the next check the dot and 49 letters already
  // take up all 50, so nothing of the name is left.
  EXPECT_EQ(maker.MakeAddressForOutputFile("P", "txt"), Dir.string() + "/P" + std::string(45, 'b') + ".txt");
  EXPECT_EQ(maker.MakeAddressForOutputFile("P", std::string(49, 'e')), Dir.string() + "/." + std::string(49, 'e'));
  // An empty name falls back to the document's name, board, and not to the board text set above.
  EXPECT_EQ(maker.MakeOutputFilename("", "gbr"), Dir.string() + "/board.gbr");
  // The folder and the old extension are replaced, and the new extension may come with or without
  // its dot.
  EXPECT_EQ(maker.MakeOutputFilename("/x/top.old", ".drl"), Dir.string() + "/top.drl");
  EXPECT_EQ(maker.MakeOutputFilename("/x/top.old", ""), Dir.string() + "/top");
  EXPECT_EQ(maker.MakeOutputFilenameFromExtension("csv"), Dir.string() + "/board.csv");
  EXPECT_EQ(maker.MakeOutputFilenameFromName("/x/y/z.txt"), Dir.string() + "/z.txt");
  std::string folder;
  EXPECT_TRUE(maker.PrepareOutputFolder("sub", folder));
  EXPECT_EQ(folder, Dir.string() + "/sub");
  EXPECT_TRUE(fs::is_directory(Dir / "sub"));
  // One missing level is created, but a missing parent is not: the call fails and leaves the
  // result as it was.
  EXPECT_FALSE(maker.PrepareSubFolder((Dir / "no" / "such").string(), "sub", folder));
  EXPECT_EQ(folder, Dir.string() + "/sub");  // unchanged
}

struct TTestRenderer : TPageRenderer {
  using TPageRenderer::TPageRenderer;
  static inline std::vector<std::string> Calls;
  // The base method runs first, and its answer tells whether there is a document to lay out. The
  // overrides then give the first document a grid of 2 by 2 and the second a single page, so they
  // need two documents. The values 0xA0 and 0xA1 mark whose record a page carries.
  bool PreProcessJob() override {
    bool any = TPageRenderer::PreProcessJob();
    if (any) {
      Layout[0].SetColumnsRows(2, 2);
      Layout[0].Record[0] = 0xA0;
      Layout[1].SetColumnsRows(1, 1);
      Layout[1].Record[0] = 0xA1;
    }
    return any;
  }
  void RenderPage(TGeneratedPage* P, int32_t C, int32_t R, int32_t D, int32_t S, int32_t N, int32_t T) override {
    // Notes whether the page is open at the moment of drawing, which cannot be seen once the job
    // is done.
    Calls.push_back(Format(C, R, D, S, N, T) + (P->Open ? " open" : " closed"));
  }
  static std::string Format(int32_t C, int32_t R, int32_t D, int32_t S, int32_t N, int32_t T) {
    return "c" + std::to_string(C) + "r" + std::to_string(R) + " d" + std::to_string(D) + " s" + std::to_string(S) +
           " p" + std::to_string(N) + "/" + std::to_string(T);
  }
};

TEST_F(OutputGenerator, RendererWalksRowsFromTheLast) {
  auto project = MakeInterfaced<host::TProject>((Dir / "p.qprj").string(), host::TProjectFile{});
  // The documents are added out of order and with a file of another kind between them, so both the
  // sorting and the filter have something to do.
  project->AddDocument("/d/zeta.qbd");
  project->AddDocument("/d/main.c");
  project->AddDocument("/d/Alpha.qbd");
  Host.CurrentOutputGenerator = static_cast<IOutputGenerator*>(Gen.Get());
  Gen->PageRendererFactory = [](TOutputSettings* S, const std::string& D, const TPrintBlocks& B, TPageList* P) {
    auto r = std::make_unique<TTestRenderer>(S, D, B, P);
    r->OnReturnDocumentKind = [] { return "pcb"; };
    return r;
  };
  ASSERT_EQ(Gen->Initialize(&Notified, 1, project.Get(), "", "/d/zeta.qbd"), S_OK);
  std::array<uint8_t, 62> input{};
  input[8] = 100, input[12] = 50, input[53] = 1, input[61] = 0x77;
  TTestRenderer::Calls.clear();
  int32_t count = 0;
  ASSERT_EQ(Gen->GeneratePages(TPrintBlocks{input.data(), nullptr, nullptr, nullptr}, count), S_OK);
  // Four pages of the 2 by 2 document and one of the 1 by 1 document.
  ASSERT_EQ(count, 5);
  // Rows run from the last to the first and columns from left to right, so page 1 is row 1, column
  // 0. The page number runs on across documents, and the total is already known when the first
  // page is drawn.
  EXPECT_EQ(TTestRenderer::Calls, (std::vector<std::string>{
                                      "c0r1 d0 s0 p1/5 open", "c1r1 d0 s0 p2/5 open", "c0r0 d0 s0 p3/5 open",
                                      "c1r0 d0 s0 p4/5 open", "c0r0 d1 s0 p5/5 open"}));
  // Sorted by file name, case ignored: Alpha before zeta.
  EXPECT_EQ(gNotes, (std::vector<std::string>{"1:4:/d/Alpha.qbd", "1:5:/d/Alpha.qbd", "1:4:/d/zeta.qbd",
                                              "1:5:/d/zeta.qbd"}));
  IPtr<IGeneratedPage> page;
  // Pages are indexed from 0, so 4 is page 5, which belongs to the second document and carries its
  // mark 0xA1.
  ASSERT_EQ(Gen->GetPageInterface(4, page), S_OK);
  std::array<uint8_t, 48> data{};
  page->GetDocumentData(data);
  EXPECT_EQ(data[0], 0xA1);
  std::array<uint8_t, 62> values{};
  page->GetInputValues(values);
  EXPECT_EQ(values[61], 0x77);
  // Pages are open while they are drawn and closed afterwards.
  EXPECT_FALSE(Gen->RenderedPages[0]->Open);
  uintptr_t h0 = 0, h4 = 0;
  Gen->GetPageHandle(0, h0);
  Gen->GetPageHandle(4, h4);
  EXPECT_NE(h0, 0u);
  EXPECT_NE(h0, h4);
  // A handle is not just a number: it leads back to the page object it was given out for.
  EXPECT_EQ(TGeneratedPage::FromHandle(h4), Gen->RenderedPages[4].get());
  Gen->GetPageHandle(5, h4);
  EXPECT_EQ(h4, 0u);

  // An empty document kind renders nothing. The pages do not count references: drop the interface first.
  page = nullptr;
  Gen->PageRendererFactory = [](TOutputSettings* S, const std::string& D, const TPrintBlocks& B, TPageList* P) {
    return std::make_unique<TTestRenderer>(S, D, B, P);
  };
  ASSERT_EQ(Gen->GeneratePages(TPrintBlocks{input.data(), nullptr, nullptr, nullptr}, count), S_OK);
  EXPECT_EQ(count, 0);
}

struct TStackFixture {
  // Indexed by V6 layer number, 0 to 82. Static, because the replacement functions below capture
  // nothing and can reach no local data.
  static inline uint8_t Prev[83], Next[83];
};

TEST_F(OutputGenerator, LayerStackReportWritesTheStackAndThePairs) {
  std::fill(std::begin(TStackFixture::Prev), std::end(TStackFixture::Prev), 0);
  std::fill(std::begin(TStackFixture::Next), std::end(TStackFixture::Next), 0);
  // Top -> InternalPlane1 -> Bottom; every other layer names layer 1 before it, so it is off the stack.
  for (int l = 2; l <= 82; ++l) TStackFixture::Prev[l] = 1;
  // Only the forward links form the chain: 1 leads to 39, then 32, where 0 ends it. The loop above
  // starts at 2, so nothing comes before the top layer.
  TStackFixture::Next[1] = 39, TStackFixture::Next[39] = 32;
  Replace("PcbApi_QueryLayer", +[](uint8_t, uint8_t L, int32_t, PS255, PI, PB, PB, PB P, PB N, PB) -> int32_t {
    *P = TStackFixture::Prev[L], *N = TStackFixture::Next[L];
    return 0;
  });
  // Planes are asked through their own query. The thickness of 7000 appears in the report as
  // 0.7mil, ten thousand units to the mil, while the other layers, whose query sets no thickness,
  // show 1.4mil.
  Replace("PcbApi_QueryInternalPlane", +[](uint8_t, uint8_t L, int32_t, PS255, PI T, PB, PB, PB P, PB N, PS255) -> int32_t {
    *P = TStackFixture::Prev[L], *N = TStackFixture::Next[L];
    *T = 7000;
    return 0;
  });
  Replace("PcbApi_QueryBoard", +[](uint8_t, int32_t, PI, PS255 Text, PB, PI, PI, PI, PI, PB, PL, PI) -> int32_t {
    Text->Set("/b/demo.qbd");
    return 0;
  });
  Replace("PcbApi_QueryBoardLayerPairsCount", +[](int32_t, PI C, uint8_t) -> int32_t {
    *C = 1;
    return 0;
  });
  // The pair is handed over with the bottom layer first; the report still writes it from top to
  // bottom.
  Replace("PcbApi_QueryBoardLayerPairAt", +[](uint8_t, int32_t, int32_t, PL A, PL B, PB, PB) -> int32_t {
    *A = FromV6Layer(32), *B = FromV6Layer(1);
    return 0;
  });
  IPtr<TOutputGenerator> report = outputs::CreateLayerStackReport();
  // Initialize loads the board, so the replaced queries have to be in place before it.
  ASSERT_EQ(report->Initialize(&Notified, 8, nullptr, "", "/b/demo.qbd"), S_OK);
  report->SetOutputPath(Dir.string());

  ASSERT_EQ(report->ParameterTransferBegin(), S_OK);
  std::string v;
  report->GetParameterValue(0, v);
  EXPECT_EQ(v, "Record=LayerStack");
  report->AddParameter("Record=Custom");
  // The new record reaches the settings when the transfer ends, not when the parameter is added.
  report->ParameterTransferEnd();
  TOutputSettings* s = nullptr;
  report->GetOutputSettings(s);
  EXPECT_EQ(static_cast<outputs::TLayerStackSettings*>(s)->Record, "Custom");

  WordBool ok = 0;
  ASSERT_EQ(report->RunGenerator(ok), S_OK);
  EXPECT_EQ(ok, -1);
  const std::string file = (Dir / "demo.txt").string();
  EXPECT_EQ(gNotes, (std::vector<std::string>{"8:2:" + file, "8:3:" + file}));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "Layer stack of /b/demo.qbd\n"
            "Layer 1 (TopLayer): copper 1.4mil thick; dielectric FR-4, 12.6mil thick, constant 4.8\n"
            "Layer 2 (InternalPlane1): copper 0.7mil thick; dielectric FR-4, 12.6mil thick, constant 4.8\n"
            "Layer 3 (BottomLayer): copper 1.4mil thick; dielectric FR-4, 12.6mil thick, constant 4.8\n"
            "Drill pair: TopLayer - BottomLayer\n");
}

// A document of a physical sheet: its key adds the instance path.
class TPhysicalDocument : public host::TDocument {
 public:
  using host::TDocument::TDocument;
  // The comma expression sets the result and then returns S_OK.
  HRESULT DM_IsPhysicalDocument(bool& Result) override { return Result = true, S_OK; }
  HRESULT DM_PhysicalInstancePath(std::string& Result) override { return Result = "U1/U7", S_OK; }
};

TEST_F(OutputGenerator, SchematicKeysAreThePathAndThePhysicalInstance) {
  auto logical = MakeInterfaced<host::TDocument>("/p/sheet.qsch", "SCH", nullptr);
  auto physical = MakeInterfaced<TPhysicalDocument>("/p/sheet.qsch", "SCH", nullptr);
  EXPECT_EQ(GetSchUniqueKey(logical.Get()), "/p/sheet.qsch");
  // A question mark separates the instance path, so two instances of one sheet file get different
  // keys, and a logical sheet's key is the bare path.
  EXPECT_EQ(GetSchUniqueKey(physical.Get()), "/p/sheet.qsch?U1/U7");
  EXPECT_EQ(GetSchUniqueKey(nullptr), "");
}

// A release that runs takes the outputer's messages; otherwise they are shown as error and warning boxes.
class TRunningRelease : public host::TReleaseManager {
 public:
  // Reads the flag at each call, which lets the test end the release while the manager stays
  // attached.
  HRESULT IsReleaseRunning(bool& Result) override { return Result = Running, S_OK; }
  bool Running = true;
};

TEST_F(OutputGenerator, OutputerMessagesGoToARunningReleaseOrToBoxes) {
  std::ostringstream shown;
  Host.UseConsoleDialogs(host::TDialogAnswer::Default, shown);
  Log_OutputerError("no board");
  Log_OutputerWarning("no layers");
  auto release = MakeInterfaced<TRunningRelease>();
  host::TServerModule* workspace = Host.Client().FindModule("Brackwold");
  ASSERT_TRUE(workspace);
  workspace->SetReleaseManager(release.Get());
  Log_OutputerError("late");
  Log_OutputerWarning("later");
  release->Running = false;
  // The manager is still attached, but its release no longer runs, so the message goes to a box:
  // what counts is the state at the time of the call.
  Log_OutputerWarning("boxed again");
  // Detached before the local release object goes out of scope, so the workspace is not left with
  // it.
  workspace->SetReleaseManager(nullptr);
  // Five messages were sent: three were shown, and the two sent during the release are in its log
  // and not among the boxes.
  ASSERT_EQ(Host.Dialogs().size(), 3u);
  EXPECT_EQ(Host.Dialogs()[0].Caption + ": " + Host.Dialogs()[0].Text, "Error: no board");
  EXPECT_EQ(Host.Dialogs()[1].Caption + ": " + Host.Dialogs()[1].Text, "Warning: no layers");
  EXPECT_EQ(Host.Dialogs()[2].Caption + ": " + Host.Dialogs()[2].Text, "Warning: boxed again");
  EXPECT_EQ(release->Log(), (std::vector<std::string>{"late", "later"}));
}

}  // namespace
}  // namespace design_test
