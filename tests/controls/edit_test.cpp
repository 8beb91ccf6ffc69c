/*
 * Checks single-line text editing, first in the model alone, then in the widgets around it. The
 * model tests send key codes through KeyDown and characters through KeyPress, with an in-memory
 * clipboard and a change counter attached, and compare text, selection and scroll position.
 * Without a font the model counts 8 pixels a character; other widths come in through MeasureWidth.
 * Most widget tests fix a look before building the widget, then check rendered pixels, the text
 * area or the button.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "controls/edit_model.h"
#include "controls/xp_edit.h"
#include "controls/skins.h"
#include "test_support.h"

using namespace controls;

namespace {

// Widens byte by byte without decoding UTF-8, so it suits plain ASCII text.
std::u16string U(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

class TFakeClipboard : public IEditClipboard {
 public:
  std::u16string Text;
  bool Has = false;
  bool HasText() const override { return Has; }
  std::u16string GetText() const override { return Text; }
  void SetText(const std::u16string& t) override {
    Text = t;
    Has = true;
  }
};

// The model holds a pointer to clip and a callback that captures this, so a fixture must not be
// copied or moved: the copy would use the first one's clipboard and counter.
struct EditFixture {
  TXPEditModel m;
  TFakeClipboard clip;
  int changes = 0;
  explicit EditFixture(const char* text = "") {
    m.Clipboard = &clip;
    m.OnChange = [this] { ++changes; };
    m.SetText(U(text));
    // The assignment above runs with the callback already attached; the reset lets tests count
    // from zero.
    changes = 0;
  }
  void Type(const char* s) {
    for (const char* p = s; *p; ++p) m.KeyPress(static_cast<char16_t>(*p));
  }
};

TEST(EditModel, KeysTable) {
  struct Case {
    const char* what;
    const char* text;
    int caret;       // caret (collapsed) before the key
    int key;
    TShiftState shift;
    const char* wantText;
    // The start is the lower end of the selection, whichever way the caret moved: Shift+Left from
    // 3 gives start 2, length 1. With length 0 it is the caret.
    int wantSelStart, wantSelLength;
  } cases[] = {
      {"End", "hello", 1, vkEnd, 0, "hello", 5, 0},
      {"Shift+End", "hello", 1, vkEnd, ssShift, "hello", 1, 4},
      {"Home", "hello", 3, vkHome, 0, "hello", 0, 0},
      {"Left", "hello", 3, vkLeft, 0, "hello", 2, 0},
      {"Shift+Left", "hello", 3, vkLeft, ssShift, "hello", 2, 1},
      {"Right at the end stays", "hello", 5, vkRight, 0, "hello", 5, 0},
      {"Ctrl+Right inside one", "one  two", 1, vkRight, ssCtrl, "one  two", 5, 0},
      {"Ctrl+Left from two", "one  two", 5, vkLeft, ssCtrl, "one  two", 0, 0},
      {"Ctrl+Shift+Right", "one two", 0, vkRight, ssCtrl | ssShift, "one two", 0, 4},
      {"Delete", "hello", 1, vkDelete, 0, "hllo", 1, 0},
      {"Delete at the end", "hello", 5, vkDelete, 0, "hello", 5, 0},
      {"Shift+Delete cuts (nothing selected)", "hello", 1, vkDelete, ssShift, "hello", 1, 0},
      {"Ctrl+Delete does nothing", "hello", 1, vkDelete, ssCtrl, "hello", 1, 0},
  };
  for (const Case& c : cases) {
    EditFixture f(c.text);
    f.m.MoveCaret(c.caret, false);
    f.m.KeyDown(c.key, c.shift);
    EXPECT_EQ(f.m.Text(), U(c.wantText)) << c.what;
    EXPECT_EQ(f.m.SelStart(), c.wantSelStart) << c.what;
    EXPECT_EQ(f.m.SelLength(), c.wantSelLength) << c.what;
  }
}

TEST(EditModel, CharactersAndClipboard) {
  EditFixture f("abc");
  f.m.SelectAll();
  f.m.KeyPress(3);  // Ctrl+C
  EXPECT_EQ(f.clip.Text, U("abc"));
  // Drops the selection left by SelectAll; otherwise Backspace would delete the whole text, not
  // just the c.
  f.m.MoveCaret(3, false);
  f.m.KeyPress(8);  // Backspace
  EXPECT_EQ(f.m.Text(), U("ab"));
  f.m.KeyPress(22);  // Ctrl+V
  EXPECT_EQ(f.m.Text(), U("ababc"));
  f.m.MoveCaret(0, false);
  f.m.MoveCaret(2, true);
  f.m.KeyPress(24);  // Ctrl+X
  EXPECT_EQ(f.m.Text(), U("abc"));
  EXPECT_EQ(f.clip.Text, U("ab"));
  // Tab, Enter, Escape and Ctrl+A arrive as characters and must insert nothing. Code 1 does not
  // select either: the next paste puts "ab" before "abc" instead of replacing it.
  for (char16_t c : {char16_t(9), char16_t(13), char16_t(27), char16_t(1)}) f.m.KeyPress(c);
  EXPECT_EQ(f.m.Text(), U("abc"));
  f.m.KeyDown(vkInsert, ssShift);  // paste
  EXPECT_EQ(f.m.Text(), U("ababc"));
  f.m.SelectAll();
  f.m.KeyDown(vkInsert, ssCtrl);  // copy
  EXPECT_EQ(f.clip.Text, U("ababc"));
  f.m.KeyDown(vkDelete, ssShift);  // cut
  EXPECT_EQ(f.m.Text(), U(""));
}

TEST(EditModel, MaxLengthCountsWhatRemainsAfterTheSelection) {
  EditFixture f("abcd");
  f.m.MaxLength = 5;
  f.m.SetSelStart(1);
  f.m.SetSelLength(2);
  // Two of the four characters are selected, so 5 - 2 = 3 new ones fit: w is dropped and the caret
  // ends at 1 + 3 = 4. Text that is too long is cut, not refused.
  f.m.InsertText(U("xyzw"));
  EXPECT_EQ(f.m.Text(), U("axyzd"));
  EXPECT_EQ(f.m.Caret(), 4);
  f.m.InsertText(U("q"));  // full
  EXPECT_EQ(f.m.Text(), U("axyzd"));
}

TEST(EditModel, PastedControlCharactersBecomeBlanks) {
  EditFixture f;
  f.clip.SetText(u"a\tb\r\n");
  f.m.PasteFromClipboard();
  EXPECT_EQ(f.m.Text(), U("a b  "));
}

TEST(EditModel, UndoTogglesBetweenTheAssignedAndTheTypedText) {
  EditFixture f("abc");
  f.m.MoveCaret(3, false);
  f.Type("de");
  EXPECT_EQ(f.m.Text(), U("abcde"));
  EXPECT_TRUE(f.m.CanUndo());
  // Code 26 is Ctrl+Z. One undo takes back both typed characters, and the next one, by
  // Alt+Backspace, swaps them in again.
  f.m.KeyPress(26);
  EXPECT_EQ(f.m.Text(), U("abc"));
  EXPECT_EQ(f.m.SelLength(), 3);  // undo selects all
  f.m.KeyDown(vkBack, ssAlt);
  EXPECT_EQ(f.m.Text(), U("abcde"));
  f.m.Undo();
  EXPECT_EQ(f.m.Text(), U("abc"));
  f.m.SetText(U("new"));  // an assignment clears the undo state
  EXPECT_FALSE(f.m.CanUndo());
  f.m.ReadOnly = true;
  f.Type("x");
  EXPECT_EQ(f.m.Text(), U("new"));
}

TEST(EditModel, DoubleClickWordRules) {
  // A position among blanks selects the word before them; the search goes forward when no word
  // precedes. The position may equal the text length, as 9 does in the fourth case.
  struct Case {
    const char* text;
    int pos;
    int start, length;
  } cases[] = {
      {"one two", 1, 0, 3},      // inside a word
      {"one two", 3, 0, 3},      // on the blank between: the word before
      {"  one", 0, 2, 3},        // leading blanks: the word after
      {"one two  ", 9, 4, 3},    // at the end: the last word, trailing blanks out
      {"one   two", 4, 0, 3},
  };
  for (const Case& c : cases) {
    EditFixture f(c.text);
    f.m.SelectWordAt(c.pos);
    EXPECT_EQ(f.m.SelStart(), c.start) << c.text << " @" << c.pos;
    EXPECT_EQ(f.m.SelLength(), c.length) << c.text << " @" << c.pos;
    EXPECT_EQ(f.m.Caret(), c.start + c.length);
  }
}

TEST(EditModel, ShiftEndAfterAClickSelectsToTheEnd) {
  EditFixture f("abcdef");  // 8 pixels a character without a font
  // The click puts the caret and the anchor at 2, so Shift+End selects from 2 to 6. A plain End
  // then drops the selection.
  f.m.MouseDown(17, false);  // 17 px: past a and b, then less than half of c is left
  f.m.MouseUp();
  EXPECT_EQ(f.m.Caret(), 2);
  f.m.KeyDown(vkEnd, ssShift);
  EXPECT_EQ(f.m.SelStart(), 2);
  EXPECT_EQ(f.m.SelLength(), 4);
  f.m.KeyDown(vkEnd, 0);
  EXPECT_EQ(f.m.SelLength(), 0);
}

TEST(EditModel, ChangeNotification) {
  EditFixture f("ab");
  f.m.MoveCaret(2, false);
  f.Type("c");
  EXPECT_EQ(f.changes, 1);
  f.m.SetTextW(U("xyz"));  // a programmatic change notifies too
  EXPECT_EQ(f.changes, 2);
  f.m.SetTextW(U("xyz"));  // unchanged text: nothing
  EXPECT_EQ(f.changes, 2);
  // While the lock is nonzero an edit raises no notification, and releasing it does not deliver
  // one late: the count is still 2 at the end.
  f.m.ChangeLock = 1;
  f.Type("q");
  EXPECT_EQ(f.changes, 2);
  f.m.ChangeLock = 0;
  f.m.Clear();  // clears without notification
  EXPECT_EQ(f.changes, 2);
  EXPECT_TRUE(f.m.Text().empty());
}

TEST(EditModel, ViewScrollsToKeepTheCaretVisible) {
  EditFixture f;
  // Set before the text, because the assignment scrolls to the caret at the end: 10 - 5 = 5 comes
  // first. Moving to 2, left of the view, scrolls back just until 2 is first.
  f.m.UsableWidth = 40;  // five characters of 8 pixels
  f.m.SetText(U("abcdefghij"));
  EXPECT_EQ(f.m.Caret(), 10);
  EXPECT_EQ(f.m.FirstVisible(), 5);
  f.m.MoveCaret(2, false);
  EXPECT_EQ(f.m.FirstVisible(), 2);
  EXPECT_EQ(f.m.FullyVisibleCount(), 5);
  // x counts from the left edge of the view, where character 2 stands: 9 px is one character on,
  // -9 one back.
  EXPECT_EQ(f.m.CharAtX(9), 3);
  EXPECT_EQ(f.m.CharAtX(-9), 1);
}

// The first visible character after a scroll to the caret is the smallest one from which the text up to the
// caret fits, in a font of uneven widths, and in one that sets a run narrower than its characters one by one.
TEST(EditModel, ScrollToCaretFindsTheSmallestFirstCharacterThatFits) {
  // 'i' 3 pixels, 'm' 12, anything else 8.
  auto width = [](char16_t c) { return c == u'i' ? 3 : c == u'm' ? 12 : 8; };
  auto uneven = [&](std::u16string_view s) {
    int w = 0;
    for (char16_t c : s) w += width(c);
    return w;
  };
  // Every pair "mm" one pixel closer.
  auto kerned = [&](std::u16string_view s) {
    // A run is narrower than the sum of its characters, so the model has to measure whole runs.
    // Adding single widths gives 48 for "mmmm" instead of 45, and the view would start one
    // character late.
    int w = uneven(s);
    for (size_t k = 1; k < s.size(); ++k)
      if (s[k - 1] == u'm' && s[k] == u'm') --w;
    return w;
  };
  const struct {
    const char* What;
    std::function<int(std::u16string_view)> Measure;
    const char* Text;
    // A run exactly as wide as this still fits. "ammmm" needs 8 + 45 = 53, so at 52 the view
    // starts at 2 and at 53 it starts at 1.
    int Usable;
    int First;  // worked out by hand from the widths
  } cases[] = {
      // From the end: m m m = 36, + i = 39, + i = 42 > 40: the last i and the three m.
      {"uneven", uneven, "aaaaiiiimmm", 40, 7},
      {"uneven, all fit", uneven, "iiiimmm", 48, 0},
      // "mmmm" kerned: 48 - 3 = 45 fits in 45, one by one 48 would not.
      {"kerned", kerned, "aammmm", 45, 2},
      {"kerned, one more does not fit", kerned, "aammmm", 52, 2},
      {"kerned, one more fits", kerned, "aammmm", 53, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TXPEditModel m;
    m.MeasureWidth = c.Measure;
    m.UsableWidth = c.Usable;
    m.SetText(U(c.Text));  // the caret at the end, scrolled to
    EXPECT_EQ(m.FirstVisible(), c.First);
  }
}

TEST(EditModel, CaseAndSnapshot) {
  EditFixture f("abc");
  f.m.SetCharCase(ecUpperCase);
  EXPECT_EQ(f.m.Text(), U("ABC"));
  f.Type("d");
  EXPECT_EQ(f.m.Text(), U("ABCD"));
  f.m.SaveValue();
  EXPECT_FALSE(f.m.IsValueModified());
  f.Type("e");
  EXPECT_TRUE(f.m.IsValueModified());
  // Nothing is selected, so Cut is off, while the typing has left something to undo.
  TXPEditModel::TMenuState s = f.m.MenuState();
  EXPECT_TRUE(s.Undo);
  EXPECT_FALSE(s.Cut);
  EXPECT_TRUE(s.SelectAll);
}

// ---- the widget ----

class TEllipsisEdit : public TXPCustomButtonEdit {
 public:
  using TXPCustomButtonEdit::TXPCustomButtonEdit;
  QImage GetButtonGlyph(TXPEditButton*) const override { return SkinImage(GetEllipsisGlyph()); }
};

TEST(EditWidget, EmulatedLookBorderMarginAndHeight) {
  // Declared before the widget, so the look is in force from its construction until after its
  // destruction.
  test::TLookGuard look(1);
  TCustomXPEdit e;
  e.resize(100, e.height());
  EXPECT_EQ(e.height(), QFontMetrics(e.font()).height() + 8);
  QImage img = e.RenderToImage();
  // The hexadecimal values in these comments have blue in the top byte: 0xB99D7F is blue 185,
  // green 157, red 127.
  EXPECT_EQ(img.pixel(0, 0), qRgb(127, 157, 185));  // 0xB99D7F
  EXPECT_EQ(img.pixel(99, e.height() - 1), qRgb(127, 157, 185));
  EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255));  // the margin in the window colour
  e.SetReadOnly(true);
  img = e.RenderToImage();
  EXPECT_EQ(img.pixel(1, 1), qRgb(241, 241, 237));  // button highlight 0xEDF1F1
  e.setEnabled(false);
  img = e.RenderToImage();
  EXPECT_EQ(img.pixel(0, 0), qRgb(196, 195, 191));  // shadow 0xBFC3C4
}

TEST(EditWidget, ClassicLookHasASunkenFrame) {
  test::TLookGuard look(0);
  TCustomXPEdit e;
  EXPECT_EQ(e.BorderWidth(), 0);
  EXPECT_EQ(e.InnerMargin(), 1);
  EXPECT_EQ(e.height(), QFontMetrics(e.font()).height() + 8);
  QImage img = e.RenderToImage();
  EXPECT_EQ(img.pixel(0, 0), qRgb(128, 128, 128));  // button shadow
  EXPECT_EQ(img.pixel(1, 1), qRgb(64, 64, 64));     // dark shadow
  EXPECT_EQ(img.pixel(2, 2), qRgb(255, 255, 255));  // window
}

TEST(EditWidget, TextPropertyIsUtf8AndButtonEditLeavesRoomForItsButton) {
  test::TLookGuard look(1);
  TEllipsisEdit e;
  e.SetText("h\xC3\xA9llo");
  EXPECT_EQ(e.Model().Text().size(), 5u);
  EXPECT_EQ(e.Text(), "h\xC3\xA9llo");
  EXPECT_EQ(e.width(), 145);
  int clicks = 0;
  e.OnButtonClick = [&] { ++clicks; };
  e.ClickButton();
  EXPECT_EQ(clicks, 1);
  // 19 + 1 - 2 = 18 pixels are kept for the button, so the text ends at 145 - 1 - 2 - 18 = 124.
  EXPECT_EQ(e.GetTextRect().Right, 145 - 1 - 2 - (19 + 1 - 2));
  e.SetShowButton(false);
  e.ClickButton();
  EXPECT_EQ(clicks, 1);
}

TEST(EditWidget, TransparentButtonShowsOnlyWhenFocusedOrHovered) {
  test::TLookGuard look(1);
  TEllipsisEdit e;
  e.SetTransparent(true);
  // The widget is not shown, so it has neither focus nor hover, and transparency hides the button
  // although the second argument is true. Without transparency the answer follows that argument.
  EXPECT_FALSE(e.ButtonShouldShow(e.Button(), true));
  e.SetTransparent(false);
  EXPECT_TRUE(e.ButtonShouldShow(e.Button(), true));
  EXPECT_FALSE(e.ButtonShouldShow(e.Button(), false));
}

TEST(EditWidget, ValueSnapshotMessage) {
  TCustomXPEdit e;
  e.SetText("a");
  // The text differs from the initial value, so the query answers 1. Taking a snapshot makes the
  // current text the reference, and the answer becomes 0.
  EXPECT_EQ(SendValueSnapshot(&e, TXPCustomControl::SnapshotQuery), 1);
  SendValueSnapshot(&e, TXPCustomControl::SnapshotTake);
  EXPECT_EQ(SendValueSnapshot(&e, TXPCustomControl::SnapshotQuery), 0);
}

}  // namespace
