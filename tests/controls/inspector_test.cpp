#include "controls/inspector.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "controls/xp_dx_combo_box.h"
#include "test_support.h"

using namespace controls;

namespace {

struct TView {
  TInspector view;
  std::vector<std::string> log;
  TInspectorRow *general, *text, *memo, *pick, *check, *greyed, *sub, *mapFile;
  TView() {
    TInspectorModel& m = view.Model();
    m.OnEdited = [this](TInspectorRow& r) { log.push_back("edited " + r.Caption + "=" + r.Text()); };
    m.BeginUpdate();
    general = m.AddRow(nullptr, irkCategory, "General");
    text = m.AddRow(general, irkText, "Defines");
    text->SetText("DEBUG");
    text->ButtonCount = 2;
    text->OnButtonClick = [this](TInspectorRow&, int n) { log.push_back("button " + std::to_string(n)); };
    memo = m.AddRow(general, irkMemo, "Command line");
    memo->HeightMultiple = 3;
    memo->SetText("-O2 -g");
    memo->SetReadOnly(true);
    pick = m.AddRow(general, irkPick, "Optimization");
    pick->Items = {"None", "Size", "Speed"};
    pick->SetText("Size");
    pick->OnValueChange = [this](TInspectorRow& r, const std::string& t) {
      r.SetText(t);
      log.push_back("pick " + t);
    };
    check = m.AddRow(general, irkCheck, "Warnings");
    check->SetText("True");
    check->OnToggle = [this](TInspectorRow& r, bool on) {
      r.SetText(on ? r.CheckedText : r.UncheckedText);
      log.push_back(on ? "on" : "off");
    };
    greyed = m.AddRow(general, irkCheck, "Frozen");
    greyed->SetReadOnly(true);
    general->Expanded = true;
    sub = m.AddRow(nullptr, irkCategory, "Linker");
    sub->SetReadOnly(true);
    sub->Expanded = true;
    mapFile = m.AddRow(sub, irkText, "Map file");
    m.EndUpdate();
    view.resize(320, 260);
    view.RowsChanged();
    view.show();
  }
  QWidget* Open(TInspectorRow* row) {
    QModelIndex index = view.ItemModel().IndexOf(row, 1);
    view.setCurrentIndex(index);
    view.edit(index);
    return view.indexWidget(index);
  }
  void Commit(QWidget* editor, TInspectorRow* row) {
    view.itemDelegate()->setModelData(editor, view.model(), view.ItemModel().IndexOf(row, 1));
    emit view.itemDelegate()->closeEditor(editor);
  }
  void Click(TInspectorRow* row) {
    const QPoint at = view.visualRect(view.ItemModel().IndexOf(row, 1)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
  }
};

TEST(Inspector, EditorsByRowKind) {
  TView v;
  EXPECT_EQ(v.Open(v.general), nullptr);  // a category
  EXPECT_EQ(v.Open(v.memo), nullptr);     // read-only
  auto* text = qobject_cast<TInspectorTextEdit*>(v.Open(v.text));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->ButtonCount(), 2);
  EXPECT_EQ(text->TextW(), "DEBUG");
  v.Commit(text, v.text);
  auto* pick = qobject_cast<TXPDXCombobox*>(v.Open(v.pick));
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->Items().Count(), 3);
  EXPECT_EQ(pick->TextW(), "Size");
  v.Commit(pick, v.pick);
  v.memo->SetReadOnly(false);
  auto* memo = qobject_cast<QPlainTextEdit*>(v.Open(v.memo));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->toPlainText(), "-O2 -g");
  EXPECT_EQ(v.view.visualRect(v.view.ItemModel().IndexOf(v.memo, 1)).height(), 3 * v.view.DefaultRowHeight());
}

TEST(Inspector, EditsReachTheRows) {
  TView v;
  auto* text = qobject_cast<TInspectorTextEdit*>(v.Open(v.text));
  ASSERT_NE(text, nullptr);
  text->SetTextW("NDEBUG");
  text->EditButtonClicked(text->ButtonAt(0));
  text->EditButtonClicked(text->ButtonAt(1));
  v.Commit(text, v.text);
  EXPECT_EQ(v.text->Text(), "NDEBUG");

  auto* pick = qobject_cast<TXPDXCombobox*>(v.Open(v.pick));
  ASSERT_NE(pick, nullptr);
  pick->Combo().DropDownRequest();
  pick->Combo().SetItemIndex(2);
  pick->Combo().CloseUp(true);
  v.Commit(pick, v.pick);
  EXPECT_EQ(v.pick->Text(), "Speed");
  // A text that is no item is not taken.
  pick = qobject_cast<TXPDXCombobox*>(v.Open(v.pick));
  ASSERT_NE(pick, nullptr);
  pick->SetTextW("Fast");
  v.Commit(pick, v.pick);
  EXPECT_EQ(v.pick->Text(), "Speed");

  v.Click(v.check);
  v.Click(v.greyed);  // greyed: stays
  v.Click(v.check);
  EXPECT_EQ(v.log, (std::vector<std::string>{"button 0", "button 1", "edited Defines=NDEBUG", "pick Speed",
                                             "edited Optimization=Speed", "off", "on"}));
  EXPECT_EQ(v.greyed->Text(), "");
}

TEST(Inspector, Screenshots) {
  for (int lookMode : {0, 1, 2}) {
    test::TLookGuard look(lookMode);
    TView v;
    test::SaveScreenshot(v.view.RenderToImage(), QString("inspector-look-%1").arg(lookMode));
    QWidget* editor = v.Open(v.text);
    ASSERT_NE(editor, nullptr);
    test::SaveScreenshot(v.view.RenderToImage(), QString("inspector-editing-look-%1").arg(lookMode));
  }
}

}  // namespace

namespace {

TEST(Inspector, TabPutsTheTextIntoTheRowAndLeaves) {
  TView v;
  bool tabbed = false;
  v.view.OnTab = [&] { tabbed = true; };
  auto* text = qobject_cast<TInspectorTextEdit*>(v.Open(v.text));
  ASSERT_NE(text, nullptr);
  text->SetTextW("TABBED");
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(text, &tab);
  EXPECT_TRUE(tabbed);
  EXPECT_EQ(v.text->Text(), "TABBED");
  EXPECT_EQ(v.log, (std::vector<std::string>{"edited Defines=TABBED"}));
  EXPECT_EQ(v.view.indexWidget(v.view.ItemModel().IndexOf(v.pick, 1)), nullptr);  // no edit opened on the next row
}

}  // namespace
