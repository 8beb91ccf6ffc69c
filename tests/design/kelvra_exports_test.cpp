// The stand-in board editor's exported family over boards read from .qbd files, driven through the
// design library's own proxies. Both sides follow the same argument lists, so these tests show that the
// two agree and that the board file's values arrive where its keys say; the expected texts and values
// are worked out by hand from the fixtures.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "design/board_objects.h"
#include "design/pcb_board.h"
#include "design/pcb_objects.h"
#include "host/kelvra/board_file.h"
#include "host/kelvra/pcb_exports.h"
#include "host/outputs/layer_stack_report.h"
#include "host/stub/client.h"
#include "rtl/client.h"
#include "rtl/folders.h"
#include "rtl/host_api.h"
#include "tests/support/locales.h"

namespace {

using namespace design;

const std::string cFour = QUILL_TEST_DATA "/boards/four.qbd";
const std::string cTen = QUILL_TEST_DATA "/boards/ten.qbd";

// Runs the design proxies against the editor linked into the test binary: SetUp points the name
// lookup at kelvra's own export table and binds, and TearDown takes both back. Open boards, the
// logging switch and the log outlive a single test, so TearDown clears them to keep handles and
// log lines out of the next one.
class KelvraExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resolver answers for one module name and gives null for others. It has to be in place
    // before BindPcbApi, which looks the exports up through it.
    rtl::SetExportResolver([](const std::string& Module, const std::string& Name) -> void* {
      return Module == "Kelvra.dll" ? kelvra::ExportAddress(Name) : nullptr;
    });
    BindPcbApi();
  }
  void TearDown() override {
    kelvra::CloseAllBoards();
    kelvra::SetCallLogging(false);
    kelvra::ClearCallLog();
    rtl::SetExportResolver(nullptr);
    // Binding once more, with the resolver gone, replaces the function pointers that SetUp bound;
    // without it the design library would go on calling this in-process editor after the fixture
    // has ended.
    BindPcbApi();
  }
  // F must be the export's exact function type, since the cast checks nothing. Name must exist
  // too: ExportAddress gives null for an unknown name, and the callers use the result unchecked.
  template <class F>
  static F* Export(const char* Name) {
    return reinterpret_cast<F*>(kelvra::ExportAddress(Name));
  }
};

TEST_F(KelvraExports, TheFamilyInItsOrderAndTheControlExportOnly) {
  int count = 0;
  const kelvra::TExportEntry* table = kelvra::ExportTable(count);
  // A wrong count ends the test here, before the loop uses the same index on cPcbApiNames.
  // Comparing by position makes the order part of the contract, so two swapped entries fail even
  // though both names are still there.
  ASSERT_EQ(count, 278);
  for (int i = 0; i < count; ++i) EXPECT_STREQ(table[i].Name, cPcbApiNames[i]);
  EXPECT_NE(kelvra::ExportAddress("KelvraControl"), nullptr);
  EXPECT_EQ(kelvra::ExportAddress("PcbApi_Nothing"), nullptr);
  EXPECT_EQ(kelvra::ExportAddress("GetQuillmarkObj"), nullptr);
  EXPECT_NE(PcbApi().PcbApiModule, nullptr);
}

TEST_F(KelvraExports, NamesNobodyCallsAnswerOneAndAreLogged) {
  kelvra::SetCallLogging(true);
  // These are called through a type without parameters, hence the empty parentheses in the log.
  // The log keeps the order of the calls and the spelling of each exported name, capitals
  // included.
  for (const char* name : {"PcbApi_SendCommand", "PCBAPI_GetUnaryRuleForPrimitive", "PcbApi_CreateObject"})
    EXPECT_EQ(Export<int32_t()>(name)(), 1) << name;
  EXPECT_EQ(kelvra::CallLog(), (std::vector<std::string>{"PcbApi_SendCommand() = 1",
                                                         "PCBAPI_GetUnaryRuleForPrimitive() = 1",
                                                         "PcbApi_CreateObject() = 1"}));
}

TEST_F(KelvraExports, TheBoardProxyReadsTheFile) {
  const int32_t handle = kelvra::OpenBoard(cFour);
  TPcbString<255> name;
  name.Set(cFour);
  ASSERT_EQ(PcbApi_GetBoardHandleFromFullFileName(&name), handle);
  TPcbBoard board(handle);
  // Transfer(1) fills the proxy from the editor and Transfer(0) writes it back; 0 means success
  // for both.
  ASSERT_EQ(board.Transfer(1), 0);
  EXPECT_EQ(board.BoardText.Get(), cFour);
  EXPECT_EQ(board.CurrentLayer, 1);
  EXPECT_EQ(board.GerberByte[0], 3);
  EXPECT_EQ(board.LayerObject(1)->Name.Get(), "Top");
  // Lengths count 10000 units to the mil: 14000 here is the 1.4mil of the report below, and
  // Bottom's 126000 is its 12.6mil.
  EXPECT_EQ(board.LayerObject(1)->CopperThickness, 14000);
  EXPECT_EQ(board.LayerObject(1)->DielectricConstant, 4.2);
  EXPECT_EQ(board.LayerObject(39)->Name.Get(), "GND");
  // The cast is unchecked and fits only the layer numbers of internal planes, such as 39 and 40
  // here.
  EXPECT_EQ(static_cast<TInternalPlane*>(board.LayerObject(39))->NetName.Get(), "GND");
  EXPECT_EQ(static_cast<TInternalPlane*>(board.LayerObject(40))->NetName.Get(), "(No Net)");  // not given
  EXPECT_EQ(board.LayerObject(32)->DielectricMaterial.Get(), "FR-4");
  EXPECT_EQ(board.LayerObject(57)->Name.Get(), "Mechanical1");  // not given: the default name
  std::vector<int> walk;
  // The walk follows the physical stack from top to bottom and ends on null, so the numbers do not
  // ascend: the planes 39 and 40 come before the bottom layer, 32.
  for (TLayerObject* o = board.FirstLayerInStack(); o; o = board.NextLayerInStack(o)) walk.push_back(o->LayerNumber);
  EXPECT_EQ(walk, (std::vector<int>{1, 39, 40, 32}));
  ASSERT_EQ(board.LayerPairs.size(), 1u);
  EXPECT_EQ(board.LayerPairs[0]->Name, "Top - Bottom");  // LayerA (bottom) lies below LayerB
  EXPECT_EQ(board.LayerPairs[0]->PairByte1, 1);
  // What the file leaves out of a layer the editor answers as a new board has it: Bottom's dielectric.
  EXPECT_EQ(board.LayerObject(32)->DielectricType, 1);
  EXPECT_EQ(board.LayerObject(32)->DielectricConstant, 4.8);
  EXPECT_EQ(board.LayerObject(32)->DielectricHeight, 126000);
  EXPECT_EQ(board.LayerObject(2)->CopperThickness, 14000);  // a layer the file does not name
  // The report numbers layers by their place in the stack and not by layer number, so GND, layer
  // 39, is printed as "Layer 2". Only the four layers of the stack appear.
  EXPECT_EQ(outputs::LayerStackLines(board),
            (std::vector<std::string>{"Layer stack of " + cFour,
                                      "Layer 1 (Top): copper 1.4mil thick; dielectric Core, 10mil thick, constant 4.2",
                                      "Layer 2 (GND): copper 0.7mil thick; dielectric Prepreg, 20mil thick, constant 4.5",
                                      "Layer 3 (PWR): copper 0.7mil thick; dielectric Core, 10mil thick, constant 4.2",
                                      "Layer 4 (Bottom): copper 1.4mil thick; dielectric FR-4, 12.6mil thick, constant 4.8",
                                      "Drill pair: Top - Bottom"}));
}

// What the editor keeps of a board's reals, and the defaults it answers for what the file leaves out, cross its
// exports as they are in every locale, and the layer-stack report writes them with a ".".
TEST_F(KelvraExports, RealsCrossTheExportsAlikeInEveryLocale) {
  // An ASSERT inside the lambda returns from the lambda alone, so a failure in one locale ends
  // that round and not the test. A board left open by such a round is closed in TearDown.
  const std::string missing = testlocale::InEveryOtherPointLocale([&](const testlocale::TLocale&) {
    TPcbBoard board(kelvra::OpenBoard(cFour));
    ASSERT_EQ(board.Transfer(1), 0);
    std::vector<double> constants;
    for (TLayerObject* o = board.FirstLayerInStack(); o; o = board.NextLayerInStack(o))
      constants.push_back(o->DielectricConstant);
    EXPECT_EQ(constants, (std::vector<double>{4.2, 4.5, 4.2, 4.8}));
    const std::vector<std::string> report = outputs::LayerStackLines(board);
    // The six lines are the heading, four layers and one drill pair. The assertion protects the
    // index below, where report[2] is the second layer because the heading takes index 0.
    ASSERT_EQ(report.size(), 6u);
    EXPECT_EQ(report[2], "Layer 2 (GND): copper 0.7mil thick; dielectric Prepreg, 20mil thick, constant 4.5");
    // written back through the exports and read again
    board.LayerObject(1)->DielectricConstant = 3.75;
    // Only this layer object is written, then the whole board is read again, so the 3.75 compared
    // below has crossed the exports in both directions. It has an exact binary form, so comparing
    // with == is sound.
    ASSERT_EQ(board.LayerObject(1)->Transfer(0), 0);
    ASSERT_EQ(board.Transfer(1), 0);
    EXPECT_EQ(board.LayerObject(1)->DielectricConstant, 3.75);
    // The 3.75 lives only in the open board, not in the file. The board is closed before the next
    // locale opens the file, as that round expects 4.2 for layer 1 again.
    kelvra::CloseAllBoards();
  });
  // GTEST_SKIP returns from the function it stands in, so it has to be here and not in the lambda
  // to mark the whole test as skipped.
  if (!missing.empty()) GTEST_SKIP() << missing;
}

TEST_F(KelvraExports, BoardsKeepApartAndAClosedOneIsGone) {
  const int32_t four = kelvra::OpenBoard(cFour), ten = kelvra::OpenBoard(cTen);
  EXPECT_NE(four, ten);
  // The board opened last is the current one, though the first stays open and can still be found
  // by its file name.
  EXPECT_EQ(kelvra::CurrentBoard()->FileName(), cTen);
  TPcbString<255> name;
  // The pairs must all have one type for the braced list to compile, which the plain int 0
  // satisfies as int32_t. That last pair is a name that was not opened, for which the lookup gives
  // handle 0.
  for (auto [file, handle] : {std::pair{cFour, four}, std::pair{cTen, ten}, std::pair{cFour + "x", 0}}) {
    name.Set(file);
    EXPECT_EQ(PcbApi_GetBoardHandleFromFullFileName(&name), handle) << file;
  }
  TPcbBoard board(ten);
  board.Transfer(1);
  ASSERT_EQ(board.LayerPairs.size(), 2u);
  EXPECT_EQ(board.LayerPairs[0]->Name, "TopLayer - BottomLayer");
  EXPECT_EQ(board.LayerPairs[1]->Name, "MidLayer1 - MidLayer4");
  EXPECT_TRUE(kelvra::CloseBoard(four));
  // Closing is not repeatable: the second call finds no such handle and says so with false.
  EXPECT_FALSE(kelvra::CloseBoard(four));
  name.Set(cFour);
  EXPECT_EQ(PcbApi_GetBoardHandleFromFullFileName(&name), 0);
  EXPECT_EQ(GetPcbObjectText(7), "");  // the track went with its board
}

TEST_F(KelvraExports, ATrackReadIsLoggedByPosition) {
  kelvra::OpenBoard(cFour);
  // Logging starts after the board is open, so the expected log holds the track's read alone.
  kelvra::SetCallLogging(true);
  TPcbTrack track(7);
  ASSERT_EQ(track.Transfer(1), 0);
  // One Transfer makes three calls, in this order. Arguments passed by pointer are logged with the
  // values they hold after the call: the flags 8, the layer 1, the ends 100, 200 and 300, 400, and
  // the width 10. A direction or handle passed by value stands as given.
  EXPECT_EQ(kelvra::CallLog(),
            (std::vector<std::string>{"PcbApi_GetObjectBitField2(1, 7, 0) = 0", "PcbApi_GetObjectBitField3(1, 7, 0) = 0",
                                      "PcbApi_QueryTrack(1, 7, 8, 0, 1, 0, 0, 0, 100, 200, 300, 400, 10, 0, 0, 0) = 0"}));
  EXPECT_TRUE(track.GetFlag0008());
  EXPECT_EQ(track.GetLayer(), 1);
}

TEST_F(KelvraExports, AWriteIsWhatTheNextReadSees) {
  kelvra::OpenBoard(cFour);
  TPcbTrack track(7);
  track.Transfer(1);
  // The setters change the proxy only; the board learns of it at Transfer(0). MoveBy shifts both
  // ends, so 100, 200 becomes 105, 195 and 300, 400 becomes 305, 395.
  track.MoveBy(5, -5);
  track.SetWidth(12);
  track.SetLayer(32);
  ASSERT_EQ(track.Transfer(0), 0);
  // A second proxy is needed for the check, since the first would show its own values even if the
  // write had not reached the board.
  TPcbTrack again(7);
  again.Transfer(1);
  EXPECT_EQ(std::vector<int32_t>({again.GetX(), again.GetY(), again.GetX2(), again.GetY2(), again.GetWidth(),
                                  again.GetLayer()}),
            std::vector<int32_t>({105, 195, 305, 395, 12, 32}));

  TPcbPad pad(10);
  pad.Transfer(1);
  EXPECT_EQ(pad.GetName(), "P1");
  // The pad's arrays are indexed by layer number, so 1 is the top layer and 32 the bottom, which
  // reads as 0 here.
  EXPECT_EQ(pad.XSizeOnLayer[1], 600);
  EXPECT_EQ(pad.YSizeOnLayer[1], 400);
  EXPECT_EQ(pad.CornerPercentOnLayer[1], 50);
  EXPECT_EQ(pad.XSizeOnLayer[32], 0);
}

TEST_F(KelvraExports, ClassMembersAndPolygonSegments) {
  kelvra::OpenBoard(cFour);
  TPCBObjectClass c(8);
  c.Transfer(1);
  EXPECT_EQ(c.Name.Get(), "Power");
  EXPECT_EQ(c.Members, (std::vector<std::string>{"GND", "VCC"}));
  // Writing replaces the whole member list, so GND is dropped rather than kept beside the new
  // list.
  c.Members = {"VCC"};
  c.Transfer(0);
  TPCBObjectClass again(8);
  again.Transfer(1);
  EXPECT_EQ(again.Members, (std::vector<std::string>{"VCC"}));

  TPcbPolygon poly(9);
  poly.Transfer(1);
  // The proxy holds 5001 entries after a read, however few the polygon uses. The used ones come
  // first and the rest are blank, as entry 2 shows with its vx of 0.
  EXPECT_EQ(poly.Segments.size(), 5001u);
  EXPECT_EQ(poly.Segments[1].Kind, ePolySegmentArc);
  EXPECT_EQ(poly.Segments[1].vx, 10);
  EXPECT_EQ(poly.Segments[1].Radius, 5);
  EXPECT_EQ(poly.Segments[1].Angle2, 90);
  EXPECT_EQ(poly.Segments[2].vx, 0);
  poly.Segments[2].vx = 7;  // a third segment
  poly.Transfer(0);
  // This looks into the editor's own object and not through a proxy. Of the 5001 entries written
  // it keeps 3: one nonzero field made entry 2 count, and the blank tail is left off.
  EXPECT_EQ(kelvra::CurrentBoard()->ObjectByHandle(9)->Segments.size(), 3u);
}

TEST_F(KelvraExports, ACallTheObjectDoesNotServeFails) {
  kelvra::OpenBoard(cFour);
  // The export is called directly because a case needs a direction of 2, and others need handles
  // that are not tracks.
  auto* query = Export<pcbapi_types::PcbApi_QueryTrack_Fn>("PcbApi_QueryTrack");
  uint16_t w = 0, f = 0;
  TV7_Layer l;
  int32_t i[11] = {};
  uint8_t b = 0;
  struct TCase {
    uint8_t Dir;
    int32_t Handle;
    int32_t Want;
  } cases[] = {{1, 7, 0}, {1, 8, 1}, {1, 999, 1}, {2, 7, 1}, {1, static_cast<int32_t>(kelvra::CurrentBoard()->Handle), 1}};
  for (const TCase& c : cases)
    EXPECT_EQ(query(c.Dir, c.Handle, &f, &w, &l, i, &b, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7, i + 8, i + 9),
              c.Want)
        << int(c.Dir) << " " << c.Handle;
  // Unlike the track query, this lookup also takes the board's own handle. An unknown handle gives
  // 0 and no error.
  EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(8), rtl::eClassObject);
  EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(static_cast<int32_t>(kelvra::CurrentBoard()->Handle)), rtl::eBoardObject);
  EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(999), 0);
}

TEST_F(KelvraExports, TheControlExportOpensClosesAndReportsTheLog) {
  auto* control = Export<int32_t(int32_t, int32_t, const char*, char*, int32_t)>("KelvraControl");
  char buffer[512];
  const std::string missing = testing::TempDir() + "no-such-board.qbd";
  // A failed open returns 0, which is therefore no valid handle, and leaves the reason in the
  // buffer.
  EXPECT_EQ(control(kelvra::cControlOpen, 0, missing.c_str(), buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), missing + ": cannot be read");
  const std::string bad = testing::TempDir() + "bad-board.qbd";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the editor reads it. Width is on the third line, hence the ":3:" in the message.
  std::ofstream(bad) << "[Object 3]\nKind=Track\nWidth=wide\n";
  EXPECT_EQ(control(kelvra::cControlOpen, 0, bad.c_str(), buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), bad + ":3: \"wide\" is no 32-bit integer");
  std::remove(bad.c_str());
  const int32_t h = control(kelvra::cControlOpen, 0, cFour.c_str(), buffer, sizeof buffer);
  EXPECT_NE(h, 0);
  EXPECT_EQ(control(kelvra::cControlLog, 1, nullptr, nullptr, 0), 0);
  EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(7), rtl::eTrackObject);
  // The answer is the size needed with the terminating zero: the line has 42 characters, its
  // newline included, so 43.
  EXPECT_EQ(control(kelvra::cControlReadLog, 0, nullptr, buffer, sizeof buffer), 43);
  EXPECT_EQ(std::string(buffer), "PcbApi_GetObjectIdFromObjectHandle(7) = 4\n");
  // A short buffer still gets a terminated text, 9 characters and the zero in 10 bytes, while the
  // result stays 43 so that the caller can tell it was cut. The earlier read did not empty the
  // log.
  EXPECT_EQ(control(kelvra::cControlReadLog, 0, nullptr, buffer, 10), 43);
  EXPECT_EQ(std::string(buffer), "PcbApi_Ge");  // cut to the buffer
  // Here 0 means closed and 1 means there was no such board, the reverse of the bool that
  // CloseBoard returns.
  EXPECT_EQ(control(kelvra::cControlClose, h, nullptr, nullptr, 0), 0);
  EXPECT_EQ(control(kelvra::cControlClose, h, nullptr, nullptr, 0), 1);
}

TEST_F(KelvraExports, APolygonOfMoreThan5001SegmentsIsRefused) {
  std::string text = "[Object 1]\nKind=Poly\n";
  for (int i = 1; i <= 5002; ++i) text += "Segment" + std::to_string(i) + "=Line," + std::to_string(i) + ",0,0,0,0,0,0\n";
  try {
    kelvra::ParseBoardFile(text, "big.qbd");
    FAIL() << "accepted";
  } catch (const kelvra::EBoardFileError& e) {
    EXPECT_EQ(e.Message(), "big.qbd:5004: a polygon has at most 5001 segments");
  }
  // Cutting off the last line leaves exactly 5001 segments, the largest count that is accepted.
  text.resize(text.rfind("Segment5002"));
  EXPECT_EQ(kelvra::ParseBoardFile(text, "big.qbd")->ObjectByHandle(1)->Segments.size(), 5001u);
}

// The module itself, found by the design library only among the loaded modules: missing at first, bound
// at the first call after something loaded it, and gone again once unloaded and bound anew.
TEST(KelvraModule, LoadedLaterBindsAtTheNextCall) {
  rtl::SetExportResolver(nullptr);
  BindPcbApi();
  ASSERT_EQ(PcbApi().PcbApiModule, nullptr);
  EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(7), 0);  // the default
  // RTLD_LOCAL keeps the module's symbols out of the global scope, so the control export is
  // fetched from this handle with dlsym.
  void* module = ::dlopen(QUILL_KELVRA, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << ::dlerror();
  auto* control = reinterpret_cast<int32_t (*)(int32_t, int32_t, const char*, char*, int32_t)>(
      ::dlsym(module, "KelvraControl"));
  ASSERT_NE(control, nullptr);
  char error[256] = {};
  const int32_t handle = control(kelvra::cControlOpen, 0, cFour.c_str(), error, sizeof error);
  ASSERT_NE(handle, 0) << error;
  // There is no BindPcbApi before this call: the earlier lookup that found nothing must not be
  // remembered as final.
  EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(7), rtl::eTrackObject);
  EXPECT_NE(PcbApi().PcbApiModule, nullptr);
  EXPECT_EQ(control(kelvra::cControlClose, handle, nullptr, nullptr, 0), 0);
  ::dlclose(module);
  // After dlclose the bound pointers may lead into code that is no longer mapped, so they must be
  // replaced before another export is called.
  BindPcbApi();
  EXPECT_EQ(PcbApi().PcbApiModule, nullptr);
}

// The board server "PCB" that the host's client starts comes from the installed module: the server and
// the exported family are two ways to one board, so what one changes the other sees.
TEST(KelvraModule, TheClientsBoardServerAndTheExportsShareTheBoard) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps test processes that run at the same time out of each
  // other's files.
  const fs::path root = fs::temp_directory_path() / ("qm-one-board-" + std::to_string(::getpid()));
  fs::create_directories(root / "System");
  // The copy makes the folder look like an installation, with the module under System, where
  // StartServer is to find it.
  fs::copy_file(QUILL_KELVRA, root / "System" / "Kelvra.so", fs::copy_options::overwrite_existing);
  const std::string board = (root / "fill.qbd").string();
  std::ofstream(board) << "[Object 5]\nKind=Fill\nX1=100\nY1=200\nX2=300\nY2=400\nRotation=0\n";
  rtl::SetInstallationFolder(root.string());
  rtl::SetExportResolver(nullptr);
  BindPcbApi();
  {
    auto client = classlib::MakeInterfaced<host::TClient>();
    rtl::SetClient(client.Get());
    bool started = false;
    ASSERT_EQ(client->StartServer("PCB", started), classlib::S_OK);
    ASSERT_TRUE(started);
    EXPECT_EQ(client->FindModule("PCB"), nullptr);  // not an in-process editor
    IPtr<rtl::IPCB_ServerInterface> server = design::PCBServer();
    ASSERT_TRUE(server);
    IPtr<rtl::IServerModule> byName;
    client->GetServerModuleByName("pcb", byName);
    // Two interfaces of one object can have different addresses, so the server is first asked for
    // the same interface before the pointers are compared.
    EXPECT_EQ(static_cast<void*>(byName.Get()), static_cast<void*>(classlib::Supports<rtl::IServerModule>(server).Get()));
    // Starting it again, by either name, keeps the one server.
    ASSERT_EQ(client->StartServer("Kelvra", started), classlib::S_OK);
    IPtr<rtl::IServerModule> again;
    client->GetServerModuleByName("PCB", again);
    EXPECT_EQ(again.Get(), byName.Get());

    // With no resolver set, the name is looked up among the loaded modules. Starting the server
    // loaded this one, so the control call reaches the same boards as the server.
    auto* control = reinterpret_cast<int32_t (*)(int32_t, int32_t, const char*, char*, int32_t)>(
        rtl::ResolveExport("Kelvra.dll", "KelvraControl"));
    ASSERT_NE(control, nullptr);
    char error[256] = {};
    const int32_t handle = control(kelvra::cControlOpen, 0, board.c_str(), error, sizeof error);
    ASSERT_NE(handle, 0) << error;
    IPtr<IInterface> current;
    server->GetCurrentPCBBoard(current);
    IPtr<IPCB_Board> served = classlib::Supports<IPCB_Board>(current);
    ASSERT_TRUE(served);
    std::string name;
    served->GetFileName(name);
    EXPECT_EQ(name, board);

    // The file's fill read both ways; a write through the exports seen by the server's corners.
    TPcbFill fill(5);
    ASSERT_EQ(fill.Transfer(1), 0);
    EXPECT_EQ(fill.GetX2(), 300);
    EXPECT_EQ(GetFillTRX(5, 0), 300);
    fill.SetX2(350);
    ASSERT_EQ(fill.Transfer(0), 0);
    EXPECT_EQ(GetFillTRX(5, 0), 350);
    // The second argument is added to the corner: 400 + 10 gives 410, while the 0 above leaves X
    // at 350.
    EXPECT_EQ(GetFillTRY(5, 10), 410);
    // An object made through the server is on the board that the exports read: the next handle, 6.
    IPtr<rtl::IPCB_Primitive> made;
    ASSERT_EQ(server->PCBObjectFactory(rtl::eTrackObject, rtl::TDimensionKind{}, rtl::TObjectCreationMode{}, made),
              classlib::S_OK);
    uintptr_t madeHandle = 0;
    made->GetState_Handle(madeHandle);
    EXPECT_EQ(madeHandle, 6u);
    EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(6), rtl::eTrackObject);
    made = nullptr;

    // Closed, the board is gone from both: the server keeps an empty board of its own.
    EXPECT_EQ(control(kelvra::cControlClose, handle, nullptr, nullptr, 0), 0);
    EXPECT_EQ(PcbApi_GetObjectIdFromObjectHandle(5), 0);
    server->GetCurrentPCBBoard(current);
    classlib::Supports<IPCB_Board>(current)->GetFileName(name);
    EXPECT_EQ(name, "Board.qbd");
    // The remaining interface pointers to the server and its board are let go before the server is
    // stopped, so that none is released after its module has shut down.
    current = nullptr;
    served = nullptr;
    server = nullptr;
    byName = nullptr;
    again = nullptr;
    bool stopped = false;
    ASSERT_EQ(client->StopServer("PCB", true, stopped), classlib::S_OK);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(design::PCBServer());
    // The library holds the client through a plain pointer, so it is cleared before the client
    // goes at the end of this block.
    rtl::SetClient(nullptr);
  }
  BindPcbApi();
  rtl::SetInstallationFolder("");
  fs::remove_all(root);
}

}  // namespace
