/*
 * Takes the two filter expression lists, recent and favourite, through creating, editing, freeing
 * and creating again, and compares the result with the option sections and text files behind them.
 * The lists are shared by the whole process: CreateExpressionLists loads them, RecentExpressions
 * and FavoriteExpressions reach them, and the saved sections are examined after
 * FreeExpressionLists. A free followed by a create is therefore a round trip through the store,
 * and references taken before the free must not be used after it. Other tests call the text
 * encoding and highlight parameter functions directly, without the lists.
 */
#include "design/recent_expressions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "design/design.h"
#include "host/kelvra/kelvra.h"
#include "host/stub/client.h"
#include "rtl/client.h"
#include "rtl/folders.h"

namespace design {
namespace {

namespace fs = std::filesystem;
using classlib::IPtr;
using classlib::MakeInterfaced;
using TSection = std::map<std::string, std::string>;

const char* const kRecent = "Recent PCB Filter Expressions";
const char* const kFavorite = "Favorite PCB Filter Expressions";

// A host with the board editor as the current server, its options store, and private folders for the
// per-user files and the installation.
class FilterExpressions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps test processes running side by side out of each other's
    // folders.
    FRoot = fs::temp_directory_path() / ("filters_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FRoot / "inst" / "System");
    // Set before the preference locations are reset, so that locations worked out after the reset
    // see this test's folder.
    setenv("XDG_CONFIG_HOME", (FRoot / "config").c_str(), 1);
    rtl::ResetPreferenceLocations();
    rtl::SetInstallationFolder((FRoot / "inst").string() + "/");
    rtl::SetClient(FClient.Get());
    FPcb = kelvra::AddBoardEditor(*FClient);
    rtl::SetServer(FPcb.Get());
  }
  // The lists go first, while server and client are still set, because freeing them saves into the
  // options reached through the client. HighlightParameters never creates the lists and another
  // test has already freed them, so FreeExpressionLists must accept having none.
  void TearDown() override {
    FreeExpressionLists();
    rtl::SetServer(nullptr);
    rtl::SetClient(nullptr);
    rtl::SetInstallationFolder("");
    fs::remove_all(FRoot);
  }
  // Gives the live map, not a copy: tests write through it to prepare input, and indexing a
  // missing section creates it empty.
  std::map<std::string, TSection>& Store() { return FClient->OptionsManager().Values("PCB"); }
  // Binary mode keeps the line ends exactly as given, which the old-format tests depend on. The
  // temporary stream closes at the end of the statement, so the file is complete on return.
  static void WriteFile(const fs::path& Path, const std::string& Text) {
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
  }
  static std::vector<std::string> Expressions(const TRecentExpressionList& L) {
    std::vector<std::string> r;
    for (int32_t i = 0; i < L.Count(); ++i) r.push_back(L.Strings(i));
    return r;
  }

  fs::path FRoot;
  // Built before SetUp runs, and declared before FPcb so that the server reference is released
  // first.
  IPtr<host::TClient> FClient = MakeInterfaced<host::TClient>();
  IPtr<kelvra::TServer> FPcb;
};

// Key numbers are the list index plus one. The all-entry takes number 1 in the recent list and is
// counted, but has no keys of its own, so "IsPad" at index 1 is saved under 2. The favourites have
// no all-entry and start at 1.
TEST_F(FilterExpressions, SavedKeysAsWorkedOutByHand) {
  CreateExpressionLists();
  TRecentExpressionList& recent = *RecentExpressions();
  ASSERT_EQ(recent.Count(), 1);  // the all-entry
  EXPECT_TRUE(recent.GetExpression(0)->AllEntry);
  EXPECT_EQ(recent.GetExpression(0)->Description, "(All)");
  EXPECT_EQ(FavoriteExpressions()->Count(), 0);
  recent.AddExpression("IsPad", "pads", cHighlightMask | cHighlightZoom | cHighlightSelect, true);
  // In the plain form a bar is doubled and a CR LF becomes a single bar, which gives "Net =
  // 'A||B'|And IsVia".
  recent.AddExpression("Net = 'A|B'\r\nAnd IsVia", "vias", cHighlightMask, false);
  // An empty text is not added, so the count below is the all-entry plus two.
  recent.AddExpression("", "ignored", 0, false);
  FavoriteExpressions()->AddExpression("IsTrack", "", cHighlightZoom, true);
  EXPECT_EQ(recent.Count(), 3);
  FreeExpressionLists();
  EXPECT_EQ(RecentExpressions(), nullptr);

  TSection wantRecent = {
      {"NewFileFormat", "True"},
      {"ReversibleExpressions", "True"},
      {"RecentExpressionCount", "3"},
      {"RecentExpression2", "IsPad"},
      {"RecentDescription2", "pads"},
      {"RecentHighlightParams2", "Select=True|Zoom=True|Clear=True|Mask=True"},
      {"RecentExpression3", "Net = 'A||B'|And IsVia"},
      {"RecentDescription3", "vias"},
      {"RecentHighlightParams3", "Select=False|Zoom=False|Clear=False|Mask=True"},
  };
  TSection wantFavorite = {
      {"NewFileFormat", "True"},
      {"ReversibleExpressions", "True"},
      {"FavoriteExpressionCount", "1"},
      {"FavoriteExpression1", "IsTrack"},
      {"FavoriteDescription1", ""},
      {"FavoriteHighlightParams1", "Select=False|Zoom=True|Clear=True|Mask=False"},
  };
  // Whole sections are compared, so a surplus key fails as surely as a missing one.
  EXPECT_EQ(Store()[kRecent], wantRecent);
  EXPECT_EQ(Store()[kFavorite], wantFavorite);

  CreateExpressionLists();
  EXPECT_EQ(Expressions(*RecentExpressions()),
            (std::vector<std::string>{"", "IsPad", "Net = 'A|B'\r\nAnd IsVia"}));
  const TRecentExpression* e = RecentExpressions()->GetExpression(2);
  EXPECT_EQ(e->Description, "vias");
  EXPECT_EQ(e->HighlightFlags, cHighlightMask);
  EXPECT_FALSE(e->ClearExisting);
  EXPECT_TRUE(RecentExpressions()->GetExpression(1)->ClearExisting);  // "Clear" is read back
  // An index outside the list gives null here, whereas Move and Delete throw.
  EXPECT_EQ(RecentExpressions()->GetExpression(3), nullptr);
  EXPECT_EQ(RecentExpressions()->GetExpression(-1), nullptr);
  EXPECT_EQ(FavoriteExpressions()->GetExpression(0)->HighlightFlags, cHighlightZoom);
}

TEST_F(FilterExpressions, EveryTextOfBarsLineBreaksAndLettersComesBack) {
  // All texts of up to 8 pieces, each "a", "|" or CR LF.
  std::vector<std::string> texts = {""};
  size_t from = 0;
  for (int len = 1; len <= 8; ++len) {
    // The end is fixed before the inner loop appends, so each round extends just the texts that
    // are one piece shorter.
    size_t to = texts.size();
    for (size_t i = from; i < to; ++i)
      for (const char* piece : {"a", "|", "\r\n"}) texts.push_back(texts[i] + piece);
    from = to;
  }
  // 1 + 3 + 9 + ... + 6561 = (3^9 - 1) / 2 = 9841.
  ASSERT_EQ(texts.size(), 9841u);
  size_t partForm = 0;
  for (const std::string& t : texts) {
    std::string stored = EncodeExpressionReversibly(t);
    ASSERT_EQ(DecodeExpressionReversibly(stored), t) << stored;
    // Where the plain form survives its own round trip, the reversible form must be identical to
    // it; the percent form is for the rest.
    if (DecodeExpression(EncodeExpression(t)) == t) {
      ASSERT_EQ(stored, EncodeExpression(t));
      ++partForm;
    }
  }
  // Guards against the comparison above never having run.
  EXPECT_GT(partForm, 0u);
  // The texts the plain form cannot carry, by hand.
  EXPECT_EQ(EncodeExpression("|\r\n"), "|||");
  // In an odd run of bars the first reads as the line break, so "|\r\n" and "\r\n|" share the
  // stored text "|||" and only the second comes back.
  EXPECT_EQ(DecodeExpression("|||"), "\r\n|");
  // A leading "%" marks the percent form; after it the bar, CR and LF are written as %7C, %0D and
  // %0A.
  EXPECT_EQ(EncodeExpressionReversibly("|\r\n"), "%%7C%0D%0A");
  // Two breaks store as two bars, which would read back as one literal bar.
  EXPECT_EQ(EncodeExpression("\r\n\r\n"), "||");
  EXPECT_EQ(EncodeExpressionReversibly("\r\n\r\n"), "%%0D%0A%0D%0A");
  // A text that itself starts with "%" must take the percent form, or its first character would
  // pass for the marker. Its own percent sign becomes %25.
  EXPECT_EQ(EncodeExpressionReversibly("%x|"), "%%25x%7C");
  EXPECT_EQ(EncodeExpressionReversibly("\r\n|"), "|||");  // the plain form decodes right here

  // Through the store, a few of the hard ones.
  CreateExpressionLists();
  const std::vector<std::string> hard = {"|\r\n", "\r\n\r\n", "a|\r\na", "%7C", "||", "\r\n"};
  for (const std::string& t : hard) FavoriteExpressions()->AddExpression(t, "", 0, false);
  FreeExpressionLists();
  CreateExpressionLists();
  EXPECT_EQ(Expressions(*FavoriteExpressions()), hard);
}

// Without the ReversibleExpressions key the texts go through the plain decoding, so "%7C" stays
// three literal characters. The empty fifth expression is dropped although the count includes it.
TEST_F(FilterExpressions, UnmarkedSectionsReadAsThePlainFormSays) {
  Store()[kRecent] = {{"NewFileFormat", "true"},
                      {"RecentExpressionCount", "5"},
                      {"RecentExpression2", "a||b|c"},
                      {"RecentExpression3", "|||"},
                      {"RecentExpression4", "%7C"},
                      {"RecentHighlightParams4", "Zoom=TRUE|ClearExisting=True"},
                      {"RecentExpression5", ""}};
  CreateExpressionLists();
  const TRecentExpressionList& recent = *RecentExpressions();
  EXPECT_EQ(Expressions(recent), (std::vector<std::string>{"", "a|b\r\nc", "\r\n|", "%7C"}));
  // without parameters: mask, zoom and select, clear existing
  EXPECT_EQ(recent.GetExpression(1)->HighlightFlags, 7);
  EXPECT_TRUE(recent.GetExpression(1)->ClearExisting);
  // The value "TRUE" is accepted whatever its case, and "ClearExisting" stands in when "Clear" is
  // absent.
  EXPECT_EQ(recent.GetExpression(3)->HighlightFlags, cHighlightZoom);
  EXPECT_TRUE(recent.GetExpression(3)->ClearExisting);
}

// Empty parameters mean all three flags and clearing. Once anything is given, a name left out
// counts as false, as does a value other than true, such as "yes".
TEST_F(FilterExpressions, HighlightParameters) {
  struct {
    const char* Params;
    uint8_t Flags;
    bool Clear;
  } cases[] = {
      {"", 7, true},
      {"Select=True|Zoom=False|Clear=True|Mask=False", cHighlightSelect, true},
      {"Select=False|Zoom=True|Clear=False|Mask=True", cHighlightZoom | cHighlightMask, false},
      {"Mask=true|Zoom=yes", cHighlightMask, false},
      {"ClearExisting=True", 0, true},
      {"Clear=False|ClearExisting=True", 0, false},  // "Clear" first
      {"Select=True", cHighlightSelect, false},
  };
  for (auto& c : cases) {
    // Both start with values the case does not expect, so a function that left either one
    // unwritten would fail.
    uint8_t flags = 99;
    bool clear = !c.Clear;
    StringToHighlightParams(c.Params, flags, clear);
    EXPECT_EQ(flags, c.Flags) << c.Params;
    EXPECT_EQ(clear, c.Clear) << c.Params;
  }
  EXPECT_EQ(HighlightParamsToString(7, false), "Select=True|Zoom=True|Clear=False|Mask=True");
}

TEST_F(FilterExpressions, OldFormatFileAndExampleFile) {
  // Options exist for the editor but the section is not in the new format: the list's own file is read.
  Store()["Other"]["x"] = "1";
  const std::string appData = rtl::SpecialFolder_QuorinApplicationData();
  // A blank line separates expressions, and several in a row, or some at the start, add no empty
  // entries. Line breaks inside an expression come back as CR LF even from a file with bare LF.
  WriteFile(fs::path(appData) / "PCBRecentFilters.Txt", "IsPad\r\nAnd IsTop\r\n\r\nIsVia");
  WriteFile(fs::path(appData) / "PCBFavoriteFilters.Txt", "\n\nOne\nTwo\n\n\nThree\n");
  CreateExpressionLists();
  EXPECT_EQ(Expressions(*RecentExpressions()), (std::vector<std::string>{"", "IsPad\r\nAnd IsTop", "IsVia"}));
  const TRecentExpression* e = RecentExpressions()->GetExpression(2);
  // The old file holds texts only, so the description is empty and the highlight settings take
  // their defaults.
  EXPECT_EQ(e->Description, "");
  EXPECT_EQ(e->HighlightFlags, 7);
  EXPECT_TRUE(e->ClearExisting);
  EXPECT_EQ(Expressions(*FavoriteExpressions()), (std::vector<std::string>{"One\r\nTwo", "Three"}));
  // Freed before the store is cleared, since the save would otherwise put the sections back and
  // the next create would read them.
  FreeExpressionLists();

  // No options at all: the recent list takes the example file, the favourites stay empty.
  Store().clear();
  WriteFile(FRoot / "inst" / "System" / "ExamplePCBFilters.Txt", "IsArc\n\nIsFill\n");
  CreateExpressionLists();
  // The test does not remove the two older files, yet their entries must not appear: with no
  // options present they are not consulted.
  EXPECT_EQ(Expressions(*RecentExpressions()), (std::vector<std::string>{"", "IsArc", "IsFill"}));
  EXPECT_EQ(FavoriteExpressions()->Count(), 0);
  FreeExpressionLists();

  // Neither file: only the all-entry.
  Store().clear();
  fs::remove(FRoot / "inst" / "System" / "ExamplePCBFilters.Txt");
  CreateExpressionLists();
  EXPECT_EQ(RecentExpressions()->Count(), 1);
}

// The limit is 100 entries, the all-entry included, so 99 additions fill the recent list. When
// full, the recent list drops its oldest entry after the all-entry, while the favourites refuse
// the new one.
TEST_F(FilterExpressions, AFullListMakesRoom) {
  CreateExpressionLists();
  TRecentExpressionList& recent = *RecentExpressions();
  TRecentExpressionList& favorite = *FavoriteExpressions();
  for (int i = 1; i <= 99; ++i) recent.AddExpression("e" + std::to_string(i), "", 7, true);
  for (int i = 1; i <= 100; ++i) favorite.AddExpression("f" + std::to_string(i), "", 7, true);
  ASSERT_EQ(recent.Count(), 100);
  recent.AddExpression("new", "", 7, true);
  EXPECT_EQ(recent.Count(), 100);
  EXPECT_TRUE(recent.GetExpression(0)->AllEntry);
  EXPECT_EQ(recent.Strings(1), "e2");  // the oldest went
  EXPECT_EQ(recent.Strings(99), "new");
  favorite.AddExpression("new", "", 7, true);
  EXPECT_EQ(favorite.Count(), 100);
  EXPECT_EQ(favorite.Strings(99), "f100");
}

TEST_F(FilterExpressions, MoveDeleteAndClear) {
  CreateExpressionLists();
  TRecentExpressionList& favorite = *FavoriteExpressions();
  for (const char* e : {"a", "b", "c"}) favorite.AddExpression(e, std::string("d") + e, 7, true);
  int calls = 0;
  favorite.AddChangeHandler([&](TRecentExpressionList* L) {
    EXPECT_EQ(L, &favorite);
    ++calls;
  });
  // The target is the index after removal: taking "a" out leaves b, c, and putting it at 2 gives
  // b, c, a. The description travels with its text.
  favorite.Move(0, 2);
  EXPECT_EQ(Expressions(favorite), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(favorite.GetExpression(2)->Description, "da");
  favorite.Move(1, 1);
  // Moving an entry onto its own place still notifies the handlers.
  EXPECT_EQ(calls, 2);
  EXPECT_THROW(favorite.Move(0, 3), classlib::EListError);
  favorite.Delete(0);
  EXPECT_EQ(Expressions(favorite), (std::vector<std::string>{"c", "a"}));
  // Two entries remain, so 1 is the last valid index.
  EXPECT_THROW(favorite.Delete(2), classlib::EListError);
  favorite.Clear();
  EXPECT_EQ(favorite.Count(), 0);
}

// Initialize installs the two procedure pointers and Finalize clears them, so both are called in
// between.
TEST_F(FilterExpressions, HooksAndTheScriptPackKeys) {
  design::Initialize();
  ASSERT_NE(CreateExpressionListsProc, nullptr);
  CreateExpressionListsProc();
  EXPECT_NE(RecentExpressions(), nullptr);
  RecentExpressions()->AddExpression("IsPad", "", 7, true);
  FreeExpressionListsProc();
  EXPECT_EQ(RecentExpressions(), nullptr);
  EXPECT_EQ(Store()[kRecent]["RecentExpression2"], "IsPad");
  design::Finalize();
  EXPECT_EQ(CreateExpressionListsProc, nullptr);

  TScriptPackRegistryKeys keys = ScriptPackRegistryKeys();
  EXPECT_EQ(keys.Root, rtl::SpecialKey_SoftwareQuorinApp() + " (Dream VCL)\\");
  EXPECT_EQ(keys.ReportDesigner, keys.Root + "Instant Report\\Version 4.11");
}

}  // namespace
}  // namespace design
