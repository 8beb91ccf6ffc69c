/*
 * Checks routines that work on board objects given by handle, and others that compute a zoom
 * rectangle, list fonts and copy string lists. The fixture makes a stub client with a board editor
 * the process-wide client, and the handle routines find their objects through it. A test therefore
 * puts objects on Board(), asks each for its handle and passes that on. Setting the client to null
 * partway through a test exercises the path on which there is no editor.
 */
#include "design/board_objects.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "classlib/interfaces.h"
#include "host/kelvra/kelvra.h"
#include "host/stub/client.h"
#include "host/stub/workspace.h"
#include "rtl/client.h"

#include "error_of.h"

namespace design {
namespace {

namespace fs = std::filesystem;
using classlib::IPtr;
using classlib::MakeInterfaced;

using design_test::ErrorOf;

// GoogleTest builds a new fixture for each test, so every test starts with a new client and board,
// and the board's iterator counters start afresh.
class BoardObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::SetClient(FClient.Get());
    FPcb = kelvra::AddBoardEditor(*FClient);
  }
  // GoogleTest calls this before it destroys the fixture, so the process-wide client is cleared
  // while FClient still holds its object.
  void TearDown() override { rtl::SetClient(nullptr); }
  // FPcb is filled in SetUp, so this works only from then on.
  kelvra::TBoard& Board() { return FPcb->Board(); }

  IPtr<host::TClient> FClient = MakeInterfaced<host::TClient>();
  IPtr<kelvra::TServer> FPcb;
};

// The rectangle is grown by E on each side and then turned about its centre, and a corner keeps
// its name through the turn. In the first case TR is (60, 35) from the centre (50, 25); a quarter
// turn makes that (-35, 60), so TR lands at (15, 85).
TEST_F(BoardObjects, FillCornersGrowAndTurnAboutTheCentre) {
  using Fn = int32_t (*)(uintptr_t, int32_t);
  // The order must match Want: index 5 is GetFillTRY, the y of TR.
  const Fn routines[8] = {GetFillBLX, GetFillBLY, GetFillTLX, GetFillTLY, GetFillTRX, GetFillTRY, GetFillBRX, GetFillBRY};
  struct {
    rtl::TObjectId Kind;
    int32_t X1, Y1, X2, Y2;
    double Rotation;
    int32_t E;
    int32_t Want[8];  // BL, TL, TR, BR; x then y
  } cases[] = {
      // centre (50, 25); BL (-10,-10) is (-60,-35) from it, turned a quarter: (35,-60)
      {rtl::eFillObject, 0, 0, 100, 50, 90, 10, {85, -35, 15, -35, 15, 85, 85, 85}},
      {rtl::eTextObject, 0, 0, 100, 50, 0, 0, {0, 0, 0, 50, 100, 50, 100, 0}},
      {rtl::eFillObject, 0, 0, 100, 50, 180, 0, {100, 50, 100, 0, 0, 0, 0, 50}},
      // odd sums: the centre truncates toward zero, (-1 + 2) div 2 = 0
      {rtl::eFillObject, -1, -1, 2, 2, 90, 0, {1, -1, -2, -1, -2, 2, 1, 2}},
      // the sum of the corners needs 33 bits, the corners do not
      {rtl::eFillObject, 2147483600, 0, 2147483646, 10, 0, 1, {2147483599, -1, 2147483599, 11, 2147483647, 11,
                                                              2147483647, -1}},
      // neither a text nor a fill
      {rtl::eTrackObject, 0, 0, 100, 50, 0, 10, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (auto& c : cases) {
    uintptr_t handle;
    Board().AddRectangle(c.Kind, c.X1, c.Y1, c.X2, c.Y2, c.Rotation)->GetState_Handle(handle);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(routines[i](handle, c.E), c.Want[i]) << c.X1 << " " << c.Rotation << " #" << i;
  }
  // a failed lookup: no object, one without corners, the board, no board editor
  uintptr_t via;
  Board().AddObject(rtl::eViaObject)->GetState_Handle(via);
  for (uintptr_t h : {uintptr_t{9999}, via, kelvra::TBoard::cHandle}) EXPECT_EQ(GetFillTRX(h, 5), 0) << h;
  uintptr_t edge;
  Board().AddRectangle(rtl::eFillObject, 0, 0, 2147483647, 10, 0)->GetState_Handle(edge);
  // The right side is 2147483647 already, and growing it by 1 leaves the 32-bit range. The left
  // side of the same fill still answers, 0 - 1 = -1, so one corner out of range does not spoil the
  // others.
  EXPECT_EQ(ErrorOf([&] { GetFillTRX(edge, 1); }), "ERangeError: Range check error");
  EXPECT_EQ(GetFillBLX(edge, 1), -1);
  rtl::SetClient(nullptr);
  EXPECT_EQ(GetFillBLX(edge, 1), 0);
}

// Each search must destroy the iterator it creates, whether it finds nothing, finds an embedded
// board or is ended by an exception. The two counters are compared after every step for that
// reason.
TEST_F(BoardObjects, EmbeddedArrayAndItsIteratorOnEveryPath) {
  kelvra::TBoard& board = Board();
  Board().AddObject(rtl::eTrackObject);
  EXPECT_FALSE(Board_IsEmbeddedArray(kelvra::TBoard::cHandle));
  EXPECT_EQ(board.IteratorsCreated, 1);
  EXPECT_EQ(board.IteratorsDestroyed, 1);
  // One bit is set, so the search asks for a single kind of object, and the track added above does
  // not count as a hit.
  EXPECT_EQ(board.LastObjectFilter, 1u << 21);
  EXPECT_EQ(board.LastMethod, eProcessFree);
  TV6_LayerSet layers;
  for (int L = 1; L <= 75; ++L) layers.set(L);
  EXPECT_EQ(board.LastLayerFilter, layers);

  Board().AddEmbeddedBoard();
  EXPECT_TRUE(Board_IsEmbeddedArray(kelvra::TBoard::cHandle));
  EXPECT_EQ(board.IteratorsDestroyed, 2);

  board.FailIteration = true;
  // The exception reaches the caller, and the iterator count still balances at three created and
  // three destroyed.
  EXPECT_THROW(Board_IsEmbeddedArray(kelvra::TBoard::cHandle), classlib::EOleError);
  EXPECT_EQ(board.IteratorsCreated, 3);
  EXPECT_EQ(board.IteratorsDestroyed, 3);

  uintptr_t track;
  Board().AddObject(rtl::eTrackObject)->GetState_Handle(track);
  EXPECT_FALSE(Board_IsEmbeddedArray(track));  // not a board: no iterator
  EXPECT_FALSE(Board_IsEmbeddedArray(12345));
  // Still 3: for a handle that is no board the answer comes without a search.
  EXPECT_EQ(board.IteratorsCreated, 3);
}

// The share of the far rectangle to show is (100 - Precision) / 100, so 90 gives a window of 1000
// out of 10000. For the close range 9950 to 10000 a centred window would be 9475 to 10475. It is
// pushed back towards the far rectangle, but only until its right side is at 10100, the close side
// grown by 100, which gives 9100 to 10100.
TEST_F(BoardObjects, ZoomRectangle) {
  auto workspace = MakeInterfaced<host::TWorkspace>();
  const TCoordRect far{0, 0, 10000, 10000};
  struct {
    int32_t Precision;
    TCoordRect Close, Want;
  } cases[] = {
      {100, {4000, 4000, 4100, 4100}, {4000, 4000, 4100, 4100}},  // factor 0: the close rectangle
      // factor 0.1: W = H = 1000, grown by 100, centred at 4050
      {90, {4000, 4000, 4100, 4100}, {3550, 3550, 4550, 4550}},
      // factor 1: the whole far rectangle fits
      {0, {4000, 4000, 4100, 4100}, {0, 0, 10000, 10000}},
      // pushed from each side, never inside the grown close rectangle
      {90, {0, 4000, 100, 4100}, {-100, 3550, 900, 4550}},
      {90, {9950, 4000, 10000, 4100}, {9100, 3550, 10100, 4550}},
      {90, {4000, 0, 4100, 50}, {3550, -100, 4550, 900}},
      {90, {4000, 9990, 4100, 10000}, {3550, 9100, 4550, 10100}},
  };
  // Values no case would produce, so a call that writes anything to zoom shows up.
  TCoordRect zoom{1, 2, 3, 4};
  FindZoomRect(workspace.Get(), far, cases[0].Close, zoom);  // no focused project: untouched
  EXPECT_EQ(zoom.Left + zoom.Bottom + zoom.Right + zoom.Top, 10);
  FindZoomRect(nullptr, far, cases[0].Close, zoom);
  EXPECT_EQ(zoom.Left, 1);

  // From here on there is a project, and the calls reach the computation.
  workspace->AddProject(MakeInterfaced<host::TProject>("/p/a.qprj", host::TProjectFile{}));
  for (auto& c : cases) {
    workspace->NavigationZoomPrecision = c.Precision;
    // Cleared for each case, so a call that writes nothing cannot pass on the result of the case
    // before.
    zoom = {};
    FindZoomRect(workspace.Get(), far, c.Close, zoom);
    EXPECT_EQ(zoom.Left, c.Want.Left) << c.Precision << " " << c.Close.Left << "," << c.Close.Bottom;
    EXPECT_EQ(zoom.Bottom, c.Want.Bottom) << c.Precision << " " << c.Close.Left << "," << c.Close.Bottom;
    EXPECT_EQ(zoom.Right, c.Want.Right) << c.Precision << " " << c.Close.Left << "," << c.Close.Bottom;
    EXPECT_EQ(zoom.Top, c.Want.Top) << c.Precision << " " << c.Close.Left << "," << c.Close.Bottom;
  }
  // A far rectangle the width of the whole coordinate range: W needs 33 bits, the result does not.
  workspace->NavigationZoomPrecision = 0;
  // The lowest 32-bit value is written as a difference because 2147483648 does not fit an int
  // literal.
  const TCoordRect widest{-2147483647 - 1, 0, 2147483647, 10};
  FindZoomRect(workspace.Get(), widest, {0, 0, 10, 10}, zoom);
  EXPECT_EQ(zoom.Left, -2147483647 - 1);
  // The height is 10 at factor 1, and the close rectangle is grown by a tenth of that: 0 - 1 = -1
  // here and 10 + 1 = 11 at the top.
  EXPECT_EQ(zoom.Bottom, -1);
  EXPECT_EQ(zoom.Right, 2147483647);
  EXPECT_EQ(zoom.Top, 11);
  // Grown beyond the range near its edge: the result does not fit.
  EXPECT_EQ(ErrorOf([&] { FindZoomRect(workspace.Get(), widest, {2147483000, 0, 2147483647, 10}, zoom); }),
            "ERangeError: Range check error");
}

// Fonts from a configuration that names only the DejaVu (TrueType) and URW (Type 1, CFF) folders.
class Fonts : public BoardObjects {
 protected:
  void SetUp() override {
    BoardObjects::SetUp();
    // The process number keeps runs apart. The font cache goes into this folder too, so TearDown
    // removes it with the rest.
    FFolder = fs::temp_directory_path() / ("fonts_" + std::to_string(::getpid()));
    fs::create_directories(FFolder);
    std::ofstream(FFolder / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                          << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                                          << "<dir>/usr/share/fonts/type1/urw-base35</dir>\n"
                                          << "<dir>/usr/share/fonts/opentype/urw-base35</dir>\n"
                                          << "<cachedir>" << (FFolder / "cache").string() << "</cachedir>\n"
                                          << "</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (FFolder / "fonts.conf").c_str(), 1);
    // Fontconfig keeps the configuration it has loaded, so it must be reloaded after the variable
    // is set. TearDown likewise unsets the variable first and reloads second, or later tests would
    // keep these folders.
    FcInitReinitialize();
  }
  void TearDown() override {
    unsetenv("FONTCONFIG_FILE");
    FcInitReinitialize();
    fs::remove_all(FFolder);
    BoardObjects::TearDown();
  }
  fs::path FFolder;
};

TEST_F(Fonts, TrueTypeFacesOnly) {
  auto list = MakeInterfaced<kelvra::TWideStrings>();
  const int32_t count = LoadFontNamesW(list.Get());
  EXPECT_EQ(count, static_cast<int32_t>(list->Items.size()));
  // The list is filled inside one update bracket, and that bracket is closed again, also with many
  // names.
  EXPECT_EQ(list->Updates, 1);
  EXPECT_EQ(list->UpdateCount, 0);
  std::set<std::string> names(list->Items.begin(), list->Items.end());
  EXPECT_EQ(names, (std::set<std::string>{"DejaVu Math TeX Gyre", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
  EXPECT_GT(list->Items.size(), names.size());  // duplicates are kept
  EXPECT_EQ(LoadFontNamesW(nullptr), 0);

  classlib::TStringList ansi;
  EXPECT_EQ(LoadFontNamesA(&ansi), static_cast<int>(list->Items.size()));
  EXPECT_EQ(LoadFontNamesA(nullptr), 0);

  auto serif = MakeInterfaced<kelvra::TWideStrings>();
  EnumFontsW(0, "DejaVu Serif", serif.Get());
  // Without this, the loop below would pass on an empty list.
  ASSERT_FALSE(serif->Items.empty());
  for (const std::string& n : serif->Items) EXPECT_EQ(n, "DejaVu Serif");
  auto none = MakeInterfaced<kelvra::TWideStrings>();
  EnumFontsW(0, "Nimbus Sans", none.Get());  // Type 1 and CFF only
  EXPECT_TRUE(none->Items.empty());
  classlib::TStringList mono;
  EnumFontsA(0, "DejaVu Sans Mono", &mono);
  EXPECT_GE(mono.Count(), 1);
}

// A name is looked up without regard to case and comes back in the list's spelling, so "dejavu
// serif" becomes "DejaVu Serif". A name that is not found comes back as given.
TEST_F(Fonts, LocalizedNameThroughTheBoardEditorsList) {
  struct {
    const char* In;
    const char* Want;
  } cases[] = {{"DejaVu Sans", "DejaVu Sans"}, {"dejavu serif", "DejaVu Serif"}, {"Nimbus Roman", "Nimbus Roman"},
               {"No Such Face", "No Such Face"}, {"", ""}};
  for (auto& c : cases) EXPECT_EQ(GetLocalizedFontName(c.In), c.Want) << c.In;
  EXPECT_EQ(kelvra::TWideStrings::Alive, 0);  // every list released
  rtl::SetClient(nullptr);
  // Without an editor there is no list to look in, so the spelling is left alone.
  EXPECT_EQ(GetLocalizedFontName("dejavu serif"), "dejavu serif");
}

// The result is true in every case here, also for null lists and an empty source, so it does not
// tell whether anything was copied.
TEST_F(BoardObjects, StringListCopy) {
  auto wide = MakeInterfaced<kelvra::TWideStrings>();
  classlib::TStringList ansi;
  ansi.Add("old");
  EXPECT_TRUE(StringListCopy(wide.Get(), &ansi));  // an empty wide list copies nothing
  EXPECT_EQ(ansi.Count(), 1);
  wide->Add("\u03A6 one");
  wide->Add("two");
  EXPECT_TRUE(StringListCopy(wide.Get(), &ansi));
  // Two and not three: a copy that has something to copy replaces the old content.
  ASSERT_EQ(ansi.Count(), 2);
  EXPECT_EQ(ansi.Get(0), "\u03A6 one");
  EXPECT_EQ(ansi.Get(1), "two");
  EXPECT_TRUE(StringListCopy(nullptr, &ansi));
  EXPECT_TRUE(StringListCopy(wide.Get(), nullptr));
}

}  // namespace
}  // namespace design
