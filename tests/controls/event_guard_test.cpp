// Nothing thrown inside an event handler leaves it: the edges of the controls' and forms' event paths report
// it through the application's exception handling (an error box, or the host's error report for the classes
// the host reports) and the window goes on.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <sstream>

#include "../rtl/helper/host_in_process.h"
#include "classlib/exception.h"
#include "controls/event_guard.h"
#include "controls/inspector.h"
#include "controls/server_dialog.h"
#include "controls/xp_tree_list.h"

using namespace controls;

namespace {

class TThrowingControl : public TXPCustomControl {
 protected:
  void Paint(TCanvas&) override {}
  void keyPressEvent(QKeyEvent*) override { throw classlib::Exception("control failed"); }
};

class TThrowingForm : public TForm {
 protected:
  void keyPressEvent(QKeyEvent*) override { throw classlib::EListError("form failed"); }
};

class TThrowingTree : public TXPTreeList {
 protected:
  void mousePressEvent(QMouseEvent*) override { throw classlib::Exception("tree failed"); }
};

struct TReports {
  hostinprocess::THostInProcess bound;
  std::ostringstream boxes;
  TReports() { bound.Host.UseConsoleDialogs(host::TDialogAnswer::Default, boxes); }
};

void Press(QWidget* target, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

void Click(QWidget* target, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

TEST(EventGuard, AThrowingHandlerIsReportedAndTheWidgetGoesOn) {
  TReports r;
  TThrowingControl control;
  Press(&control, Qt::Key_A);
  Press(&control, Qt::Key_B);
  EXPECT_EQ(r.boxes.str(), "Error: control failed [OK]\nError: control failed [OK]\n");

  // A class the host reports goes to the host's error report instead of a box.
  TThrowingForm form;
  Press(&form, Qt::Key_Return);
  EXPECT_EQ(r.bound.Host.HandledExceptions, std::vector<std::string>{"EListError: form failed"});
  EXPECT_EQ(r.bound.Host.ErrorMessage, "form failed");

  // A view's mouse arrives at its viewport.
  TThrowingTree tree;
  tree.SetColumns({"Name"});
  tree.resize(200, 100);
  Click(tree.viewport(), {10, 10});
  EXPECT_NE(r.boxes.str().find("Error: tree failed [OK]\n"), std::string::npos) << r.boxes.str();
}

// An inspector row's owner fails while a check row is clicked (an observer's script, say).
TEST(EventGuard, ARowHandlerFailingInAClick) {
  TReports r;
  TInspector view;
  TInspectorRow* general = view.Model().AddRow(nullptr, irkCategory, "General");
  general->Expanded = true;
  TInspectorRow* check = view.Model().AddRow(general, irkCheck, "Warnings");
  check->SetText("False");
  check->OnToggle = [](TInspectorRow&, bool) { throw classlib::Exception("script failed"); };
  view.resize(300, 200);
  view.RowsChanged();
  Click(view.viewport(), view.visualRect(view.ItemModel().IndexOf(check, 1)).center());
  EXPECT_EQ(r.boxes.str(), "Error: script failed [OK]\n");
  EXPECT_EQ(check->Text(), "False");
}

// Slots on signals of Qt's own objects: the guarded slot reports and the emitter goes on.
TEST(EventGuard, AGuardedSlot) {
  TReports r;
  QAction action;
  int calls = 0;
  QObject::connect(&action, &QAction::triggered, Guarded([&] {
                     ++calls;
                     throw std::runtime_error("slot failed");
                   }));
  bool checked = false;
  QObject::connect(&action, &QAction::triggered, Guarded([&](bool on) { checked = on; }));
  action.trigger();
  action.trigger();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(r.boxes.str(), "Error: slot failed [OK]\nError: slot failed [OK]\n");
  EXPECT_FALSE(checked);
}

// A view hands the keys it does not use to the host's hot keys; a host that refuses them (the stand-in host
// has no hot keys) is no error: nothing is reported and nothing is thrown.
TEST(EventGuard, AViewsKeyToAHostWithoutHotKeys) {
  TReports r;
  TServerViewForm view;
  for (int key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_A, Qt::Key_F5}) Press(&view, key);
  QKeyEvent shifted(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
  QApplication::sendEvent(&view, &shifted);
  EXPECT_EQ(r.boxes.str(), "");
  EXPECT_TRUE(r.bound.Host.HandledExceptions.empty());
  EXPECT_EQ(r.bound.Host.ErrorMessage, "");
}

}  // namespace
