// The ordered list editors' logic: parsing, buttons, actions and validity against a base folder.
#include "toolchain/forms/ordered_list_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "classlib/file_sysutils.h"
#include "test_support.h"

using toolchain::TOrderedListModel;

namespace {

// Pins down how a semicolon-separated text becomes an ordered list and back, and how selection,
// entry text and buttons follow each step. Each test builds a model from a kind, a null project, a
// base folder and a list text, drives it through its methods, then reads its text or public state.
// Selection is shared by the editing steps, so in the longer tests each expectation depends on the
// calls before it. The validity tests use real files in a temporary folder, since there the answer
// depends on what is on disk.
std::vector<std::string> Items(const TOrderedListModel& m) {
  std::vector<std::string> items;
  for (int i = 0; i < m.List.Count(); ++i) items.push_back(m.List[i]);
  return items;
}

// Empty pieces vanish, so ";x;" gives one item, and the space after a separator is dropped. Quotes
// are no part of an item: they are put back on writing only where it holds a space, as in "my
// libs".
TEST(OrderedListModel, ParsesAndQuotes) {
  struct {
    const char* text;
    std::vector<std::string> items;
    const char* written;
  } cases[] = {
      {"a;;b", {"a", "b"}, "a;b"},
      {"\"b c\";a", {"b c", "a"}, "\"b c\";a"},
      {"", {}, ""},
      {";x;", {"x"}, "x"},
      {"my libs; lib", {"my libs", "lib"}, "\"my libs\";lib"},
  };
  for (const auto& c : cases) {
    TOrderedListModel m(TOrderedListModel::lkFiles, nullptr, "/", c.text);
    EXPECT_EQ(Items(m), c.items) << c.text;
    EXPECT_EQ(m.Text(), c.written) << c.text;
    // A new model selects its first item and copies it into the entry; an empty list has selection
    // -1 and an empty entry.
    EXPECT_EQ(m.Selected, c.items.empty() ? -1 : 0) << c.text;
    EXPECT_EQ(m.Entry, c.items.empty() ? "" : c.items[0]) << c.text;
  }
}

// Adding needs an entry that is neither empty nor listed, letter case ignored. Replacing needs a
// selection as well, deleting needs just the selection, and deleting invalid ones just a list with
// items.
TEST(OrderedListModel, ButtonStates) {
  struct {
    const char* list;
    int select;
    const char* entry;
    bool replace, add, del, delInvalid;
  } cases[] = {
      {"a;b", 0, "a", false, false, true, true},   // the selected text itself
      {"a;b", 0, "B", false, false, true, true},   // listed in another letter case
      {"a;b", 0, "c", true, true, true, true},
      {"a;b", 0, "", false, false, true, true},
      {"", -1, "c", false, true, false, false},     // an empty list: nothing to replace
      {"a", -1, "c", true, true, false, true},      // no selection
  };
  for (const auto& c : cases) {
    TOrderedListModel m(TOrderedListModel::lkPaths, nullptr, "/", c.list);
    // Construction has already selected item 0 of a list with items, so the row with -1 has to
    // clear that selection here.
    m.Select(c.select);
    m.SetEntry(c.entry);
    EXPECT_EQ(m.ReplaceEnabled, c.replace) << c.list << " / " << c.entry;
    EXPECT_EQ(m.AddEnabled, c.add) << c.list << " / " << c.entry;
    EXPECT_EQ(m.DeleteEnabled, c.del) << c.list << " / " << c.entry;
    EXPECT_EQ(m.DeleteInvalidEnabled, c.delInvalid) << c.list << " / " << c.entry;
  }
}

TEST(OrderedListModel, Actions) {
  TOrderedListModel m(TOrderedListModel::lkFiles, nullptr, "/", "a;b;c");
  m.Select(1);
  m.SetEntry("z");
  m.Replace();
  EXPECT_EQ(m.Text(), "a;z;c");
  m.SetEntry("d");
  m.Add();
  EXPECT_EQ(m.Text(), "a;z;c;d");
  // Add puts the new item at the end and selects it, here index 3 of four.
  EXPECT_EQ(m.Selected, 3);
  m.Select(1);
  m.Delete();
  EXPECT_EQ(m.Text(), "a;c;d");
  // The index stays at 1, which now means "c", the item that followed the deleted "z".
  EXPECT_EQ(m.Selected, 1);  // stays where it was
  m.Select(2);
  m.Delete();
  // Index 2 no longer exists in "a;c", and the selection is cleared rather than moved to the new
  // last item. That is why an item is selected again before Up.
  EXPECT_EQ(m.Selected, -1);  // the last one went
  m.Select(1);
  m.Up();
  EXPECT_EQ(m.Text(), "c;a");
  EXPECT_EQ(m.Selected, 0);
  m.Up();  // the first stays
  EXPECT_EQ(m.Text(), "c;a");
  m.Down();
  EXPECT_EQ(m.Text(), "a;c");
  EXPECT_EQ(m.Selected, 1);
  m.Down();  // the last stays
  EXPECT_EQ(m.Text(), "a;c");
}

// The two items trade places and the one between stays; moving "a" behind "c" would have given
// "b;c;a" instead.
TEST(OrderedListModel, DraggingTheFirstOntoTheThirdSwapsThem) {
  TOrderedListModel m(TOrderedListModel::lkFiles, nullptr, "/", "a;b;c");
  EXPECT_TRUE(m.DragSwap(0, 2));
  EXPECT_EQ(m.Text(), "c;b;a");
  EXPECT_EQ(m.Selected, 2);
  EXPECT_FALSE(m.DragSwap(0, 3));  // off the items
  EXPECT_EQ(m.Text(), "c;b;a");
}

TEST(OrderedListModel, ValidityAgainstTheBaseFolder) {
  toolchain_test::TempDir dir;
  dir.Write("base/x.c", "");
  dir.Write("base/inc/keep", "");
  dir.Write("abs.c", "");
  // Taken before the checks, to show at the end that resolving entries against a base folder
  // leaves the process's current folder as it was.
  const std::string cwd = classlib::GetCurrentDir();
  struct {
    TOrderedListModel::TKind kind;
    std::string base, entry;
    bool valid;
  } cases[] = {
      {TOrderedListModel::lkFiles, dir.File("base"), "x.c", true},
      {TOrderedListModel::lkFiles, dir.File("base"), "\"x.c\"", true},
      {TOrderedListModel::lkFiles, dir.File("base"), "../abs.c", true},
      {TOrderedListModel::lkFiles, dir.File("base"), "inc", false},  // a folder is no file
      {TOrderedListModel::lkPaths, dir.File("base"), "inc", true},
      {TOrderedListModel::lkPaths, dir.File("base"), "x.c", false},
      {TOrderedListModel::lkFiles, dir.File("gone"), "x.c", false},   // the base folder is missing
      {TOrderedListModel::lkFiles, dir.File("gone"), dir.File("abs.c"), true},
      {TOrderedListModel::lkFiles, dir.File("base"), "$(PRODDIR)/x.c", false},  // no project: the macro stays
  };
  for (const auto& c : cases) {
    TOrderedListModel m(c.kind, nullptr, c.base, "");
    // The model's own list is empty here: the answer concerns the text passed in, which need not
    // be an item.
    EXPECT_EQ(m.IsValid(c.entry), c.valid) << c.base << " " << c.entry;
  }
  EXPECT_EQ(classlib::GetCurrentDir(), cwd);
}

TEST(OrderedListModel, DeleteInvalidKeepsTheValidOnes) {
  toolchain_test::TempDir dir;
  dir.Write("base/x.c", "");
  dir.Write("abs.c", "");
  const std::string list = "x.c;missing.c;" + dir.File("abs.c") + ";" + dir.File("nothing.c");
  TOrderedListModel m(TOrderedListModel::lkFiles, nullptr, dir.File("base"), list);
  m.DeleteInvalid();
  // The survivors keep their order and spelling: the relative entry stays relative and the
  // absolute one absolute.
  EXPECT_EQ(Items(m), (std::vector<std::string>{"x.c", dir.File("abs.c")}));
  // Without the base folder every relative entry goes.
  TOrderedListModel gone(TOrderedListModel::lkFiles, nullptr, dir.File("gone"), list);
  gone.DeleteInvalid();
  EXPECT_EQ(Items(gone), (std::vector<std::string>{dir.File("abs.c")}));
}

}  // namespace
