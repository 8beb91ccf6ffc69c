/*
 * Drives the inspector's row model without a view. Rows form a tree; an edit is opened on one row,
 * its text waits in EditText, and it is then posted into the row or cancelled. Buttons, pick items
 * and check boxes also go through the model, which returns false when it refuses. The fixture logs
 * what the callbacks report, so a test can compare both the outcome and the exact events, and it
 * counts change notices separately.
 */
#include "controls/inspector_model.h"

#include <gtest/gtest.h>

using namespace controls;

namespace {

// Two categories, General with four rows and Linker with one. The pick and check callbacks store
// the new text themselves. The callbacks hold a pointer to the fixture, so it must not be copied
// or moved.
struct TInspector {
  TInspectorModel m;
  std::vector<std::string> log;
  // OnChanged is connected before the rows are built, so a test sets this to 0 before it counts.
  int changes = 0;
  TInspectorRow *general, *text, *memo, *pick, *check, *sub, *inner;
  TInspector() {
    m.OnChanged = [this] { ++changes; };
    m.OnEditing = [this](TInspectorRow& r) { log.push_back("editing " + r.Caption); };
    m.OnEdited = [this](TInspectorRow& r) { log.push_back("edited " + r.Caption + "=" + r.Text()); };
    general = m.AddRow(nullptr, irkCategory, "General");
    text = m.AddRow(general, irkText, "Defines");
    text->ButtonCount = 2;
    text->OnButtonClick = [this](TInspectorRow& r, int n) {
      log.push_back(r.Caption + " button " + std::to_string(n));
    };
    memo = m.AddRow(general, irkMemo, "Command line");
    memo->SetReadOnly(true);
    pick = m.AddRow(general, irkPick, "Level");
    pick->Items = {"None", "Size", "Speed"};
    pick->OnValueChange = [this](TInspectorRow& r, const std::string& t) {
      r.SetText(t);
      log.push_back("pick " + t);
    };
    check = m.AddRow(general, irkCheck, "Warnings");
    check->SetText("False");
    check->OnToggle = [this](TInspectorRow& r, bool on) {
      r.SetText(on ? r.CheckedText : r.UncheckedText);
      log.push_back(std::string("toggle ") + (on ? "on" : "off"));
    };
    sub = m.AddRow(nullptr, irkCategory, "Linker");
    inner = m.AddRow(sub, irkText, "Map file");
  }
};

std::vector<std::string> Captions(const std::vector<TInspectorRow*>& rows) {
  std::vector<std::string> r;
  for (auto* row : rows) r.push_back(row->Caption);
  return r;
}

TEST(InspectorModel, RowsInDisplayOrder) {
  TInspector i;
  EXPECT_EQ(Captions(i.m.DisplayedRows()), (std::vector<std::string>{"General", "Linker"}));
  i.general->Expanded = true;
  // Linker is still collapsed, so its Map file row is absent here although AllRows() includes it.
  EXPECT_EQ(Captions(i.m.DisplayedRows()),
            (std::vector<std::string>{"General", "Defines", "Command line", "Level", "Warnings", "Linker"}));
  EXPECT_EQ(i.m.AllRows().size(), 7u);
  // Deleting a category takes its rows along, so the fixture's pointers to them are not to be used
  // after this.
  i.m.DeleteRow(i.general);
  EXPECT_EQ(Captions(i.m.AllRows()), (std::vector<std::string>{"Linker", "Map file"}));
  i.m.Clear();
  EXPECT_EQ(i.m.Count(), 0);
}

TEST(InspectorModel, EditingAndRowEvents) {
  // One fixture serves all the steps, so their order matters: the buttons are clicked before
  // Defines turns read-only, and the step that disables the whole model comes last.
  TInspector i;
  struct {
    const char* what;
    std::function<bool(TInspector&)> act;
    bool accepted;
    std::vector<std::string> log;
  } steps[] = {
      {"a category is not edited", [](TInspector& t) { return t.m.BeginEdit(t.general); }, false, {}},
      {"a read-only row is not edited", [](TInspector& t) { return t.m.BeginEdit(t.memo); }, false, {}},
      {"edit and post",
       [](TInspector& t) {
         bool ok = t.m.BeginEdit(t.text);
         t.m.EditText = "DEBUG=1";
         t.m.PostEdit();
         return ok && t.text->Text() == "DEBUG=1" && !t.m.EditingRow();
       },
       true,
       {"editing Defines", "edited Defines=DEBUG=1"}},
      {"a cancelled edit leaves the row",
       [](TInspector& t) {
         t.m.BeginEdit(t.inner);
         t.m.EditText = "x.map";
         t.m.CancelEdit();
         t.m.PostEdit();  // nothing open: nothing happens
         // The log for this step shows the edit opening but no edited event, as nothing was
         // posted.
         return t.inner->Text().empty();
       },
       true,
       {"editing Map file"}},
      {"button 1", [](TInspector& t) { return t.m.ClickButton(t.text, 1); }, true, {"Defines button 1"}},
      {"no button 2", [](TInspector& t) { return t.m.ClickButton(t.text, 2); }, false, {}},
      {"a pick item", [](TInspector& t) { return t.m.ChoosePickItem(t.pick, "Speed"); }, true, {"pick Speed"}},
      {"no other text", [](TInspector& t) { return t.m.ChoosePickItem(t.pick, "Fast"); }, false, {}},
      {"toggle", [](TInspector& t) { return t.m.ToggleCheck(t.check); }, true, {"toggle on"}},
      {"toggle back", [](TInspector& t) { return t.m.ToggleCheck(t.check); }, true, {"toggle off"}},
      {"a read-only check is greyed and stays",
       [](TInspector& t) {
         t.check->SetReadOnly(true);
         // Joined with ||, so the step passes only if the toggle is refused and the box is also
         // reported as disabled.
         return t.m.ToggleCheck(t.check) || t.check->CheckBoxEnabled();
       },
       false,
       {}},
      {"a read-only text row has no buttons",
       [](TInspector& t) {
         t.text->SetReadOnly(true);
         // Button 0 exists on this row, so the refusal comes from the read-only state and not from
         // the number.
         return t.m.ClickButton(t.text, 0);
       },
       false,
       {}},
      {"a disabled inspector edits nothing",
       [](TInspector& t) {
         t.m.Enabled = false;
         return t.m.BeginEdit(t.inner) || t.m.ChoosePickItem(t.pick, "None");
       },
       false,
       {}},
  };
  for (auto& s : steps) {
    // Cleared for each step, so the log holds that step's events alone.
    i.log.clear();
    EXPECT_EQ(s.act(i), s.accepted) << s.what;
    EXPECT_EQ(i.log, s.log) << s.what;
  }
}

TEST(InspectorModel, ReadOnlyEndsAnOpenEditAndUpdatesAreToldOnce) {
  TInspector i;
  ASSERT_TRUE(i.m.BeginEdit(i.inner));
  i.inner->SetReadOnly(true);
  EXPECT_EQ(i.m.EditingRow(), nullptr);
  // Forgets the notices from building the rows and from the edit above.
  i.changes = 0;
  // Until the matching EndUpdate() the notices are held back: two new texts and a new row end in
  // one call, not three.
  i.m.BeginUpdate();
  i.text->SetText("a");
  i.pick->SetText("Size");
  i.m.AddRow(i.sub, irkText, "More");
  EXPECT_EQ(i.changes, 0);
  i.m.EndUpdate();
  EXPECT_EQ(i.changes, 1);
  i.m.BeginUpdate();
  i.m.EndUpdate();  // nothing changed: nothing told
  EXPECT_EQ(i.changes, 1);
  i.text->SetText("a");  // the same text is no change
  EXPECT_EQ(i.changes, 1);
}

// A spin row takes whole numbers within its limits; with both limits 0 any whole number.
TEST(InspectorModel, ASpinRowTakesWholeNumbersWithinItsLimits) {
  TInspectorModel m;
  TInspectorRow* limited = m.AddRow(nullptr, irkSpin, "Fanout");
  // Both limits are themselves allowed: -5 and 100 are taken, -6 and 101 are not.
  limited->SpinMin = -5;
  limited->SpinMax = 100;
  // Its limits stay as created. The case -2147483649 is one below the smallest 32-bit integer, so
  // the number must not be squeezed into 32 bits.
  TInspectorRow* open = m.AddRow(nullptr, irkSpin, "Size");
  struct {
    TInspectorRow* Row;
    const char* Text;
    bool Taken;
  } cases[] = {
      {limited, "100", true},  {limited, "-5", true},   {limited, "101", false}, {limited, "-6", false},
      {limited, "abc", false}, {limited, "1.5", false}, {limited, "", false},    {limited, " 5", false},
      {open, "-2147483649", true}, {open, "7", true},   {open, "7x", false},
  };
  for (const auto& c : cases) {
    // Puts a known valid text back, so a refused entry shows as the 1 that is still there.
    c.Row->SetText("1");
    ASSERT_TRUE(m.BeginEdit(c.Row));
    m.EditText = c.Text;
    m.PostEdit();
    EXPECT_EQ(c.Row->Text(), c.Taken ? c.Text : "1") << c.Text;
    // The edit closes even when the text is refused, so the user is not held in the row.
    EXPECT_EQ(m.EditingRow(), nullptr);
  }
}

}  // namespace
