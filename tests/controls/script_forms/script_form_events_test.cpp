// Every event a script form's controls publish: a form file links each one to a script routine, and the
// control's event (a synthetic Qt event, offscreen) runs that routine with the parameters scripts expect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "../test_support.h"
#include "bindings/classlib/classlib_bindings.h"
#include "controls/inspector.h"
#include "controls/script_forms/script_forms.h"
#include "controls/win_xp_page_control.h"
#include "controls/xp_buttons.h"
#include "controls/xp_combo_box.h"
#include "controls/xp_dx_combo_box.h"
#include "controls/xp_edit.h"
#include "controls/xp_ext_panel.h"
#include "controls/xp_list_box.h"
#include "controls/xp_scroll_bar.h"
#include "controls/xp_tree_list.h"
#include "script/script_unit.h"
#include "script/scripter.h"

using namespace controls;
namespace fs = std::filesystem;

namespace {

// The parameters of each handler type as a script routine declares them, and what the routine logs of them
// after the sender's name.
struct TKind {
  const char* Params;
  const char* Logged;
};
const std::map<std::string, TKind> kKinds = {
    {"Notify", {"Sender: TObject", "''"}},
    {"Mouse", {"Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer",
               "' ' + Num(Button) + ' ' + Num(Shift) + ' ' + Num(X) + ' ' + Num(Y)"}},
    {"MouseMove", {"Sender: TObject; Shift: TShiftState; X, Y: Integer",
                   "' ' + Num(Shift) + ' ' + Num(X) + ' ' + Num(Y)"}},
    {"Key", {"Sender: TObject; var Key: Word; Shift: TShiftState", "' ' + Num(Key) + ' ' + Num(Shift)"}},
    {"KeyPress", {"Sender: TObject; var Key: Char", "' ' + Num(Key)"}},
    {"Changing", {"Sender: TObject; var AllowChange: Boolean", "' ' + BoolText(AllowChange)"}},
    {"Scroll", {"Sender: TObject; ScrollCode: TScrollCode; var ScrollPos: Integer",
                "' ' + Num(ScrollCode) + ' ' + Num(ScrollPos)"}},
    {"CanResize", {"Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean",
                   "' ' + Num(NewWidth) + ' ' + Num(NewHeight) + ' ' + BoolText(Resize)"}},
    {"ConstrainedResize", {"Sender: TObject; var MinWidth, MinHeight, MaxWidth, MaxHeight: Integer",
                           "' ' + Num(MinWidth) + ' ' + Num(MinHeight) + ' ' + Num(MaxWidth) + ' ' + "
                           "Num(MaxHeight)"}},
    {"DrawItem", {"Control: TWinControl; Index: Integer; Rect: TRect; State: TOwnerDrawState",
                  "' ' + Num(Index) + ' ' + Num(Rect.Bottom - Rect.Top) + ' ' + Num(State)"}},
    {"Node", {"Sender: TObject; Node: TdxTreeListNode", "' ' + Node.Strings[0]"}},
    {"ChangeNode", {"Sender: TObject; OldNode, Node: TdxTreeListNode", "' ' + NodeText(OldNode) + ' ' + NodeText(Node)"}},
    {"NodeAllow", {"Sender: TObject; ANode: TdxTreeListNode; AColumn: Integer; var Allow: Boolean",
                   "' ' + ANode.Strings[0] + ' ' + Num(AColumn) + ' ' + BoolText(Allow)"}},
    {"Allow", {"Sender: TObject; var Allow: Boolean", "' ' + BoolText(Allow)"}},
    {"ReadCell", {"Sender: TObject; ANode: TdxTreeListNode; AColumn: Integer; var CellData: String",
                  "' ' + ANode.Strings[0] + ' ' + Num(AColumn) + ' [' + CellData + ']'"}},
    {"WriteCell", {"Sender: TObject; ANode: TdxTreeListNode; AColumn: Integer; CellData: String",
                   "' ' + ANode.Strings[0] + ' ' + Num(AColumn) + ' ' + CellData"}},
    {"UpdateNode", {"Sender: TObject; Node: TdxTreeListNode; ColumnItems: TStrings; TargetColumn: Integer",
                    "' ' + Node.Strings[0] + ' ' + Num(ColumnItems.Count) + ' ' + ColumnItems[0] + ' ' + "
                    "Num(TargetColumn)"}},
    {"Close", {"Sender: TObject; var Action: TCloseAction", "' ' + Num(Action)"}},
    {"CloseQuery", {"Sender: TObject; var CanClose: Boolean", "' ' + BoolText(CanClose)"}},
};

// Each event's handler type.
const std::map<std::string, std::string> kEventKinds = {
    {"OnClick", "Notify"}, {"OnDblClick", "Notify"}, {"OnMouseDown", "Mouse"}, {"OnMouseUp", "Mouse"},
    {"OnMouseMove", "MouseMove"}, {"OnMouseEnter", "Notify"}, {"OnMouseLeave", "Notify"}, {"OnKeyDown", "Key"},
    {"OnKeyUp", "Key"}, {"OnKeyPress", "KeyPress"}, {"OnEnter", "Notify"}, {"OnExit", "Notify"},
    {"OnResize", "Notify"}, {"OnCanResize", "CanResize"}, {"OnConstrainedResize", "ConstrainedResize"},
    {"OnChange", "Notify"}, {"OnChanging", "Changing"}, {"OnDropDown", "Notify"}, {"OnCloseUp", "Notify"},
    {"OnSelect", "Notify"}, {"OnButtonClick", "Notify"}, {"OnButton2Click", "Notify"}, {"OnDropFiles", "Notify"},
    {"OnUpClick", "Notify"}, {"OnDownClick", "Notify"}, {"OnClickCheck", "Notify"}, {"OnSelectionChanged", "Notify"},
    {"OnDrawItem", "DrawItem"}, {"OnScroll", "Scroll"}, {"OnShow", "Notify"}, {"OnHide", "Notify"},
    {"OnPaint", "Notify"}, {"OnChangeNode", "ChangeNode"}, {"OnEditedAndChanged", "Node"},
    {"OnCanChangeCellContents", "NodeAllow"}, {"OnCanDeleteSelection", "Allow"}, {"OnCanOverwriteSelection", "Allow"},
    {"OnReadCellData", "ReadCell"}, {"OnWriteCellData", "WriteCell"}, {"OnUpdateNodeFromColumnStrings", "UpdateNode"},
    {"OnCreate", "Notify"}, {"OnActivate", "Notify"}, {"OnDeactivate", "Notify"}, {"OnClose", "Close"},
    {"OnCloseQuery", "CloseQuery"}, {"OnTimer", "Notify"},
};

// What a handler does besides logging: the var parameters some rows look at afterwards.
const std::map<std::string, std::string> kBodies = {
    {"ListBox1_OnDrawItem", "Control.Canvas.Brush.Color := $0000FF; Control.Canvas.FillRect(Rect);"},
    {"ExtPanel1_OnPaint", "ExtPanel1.Canvas.Brush.Color := $00FF00; ExtPanel1.Canvas.FillRect(Rect(0, 0, 10, 10));"},
    {"TreeList1_OnCanChangeCellContents", "Allow := False;"},
    {"TreeList1_OnReadCellData", "CellData := 'read';"},
    {"Panel1_OnConstrainedResize", "MaxWidth := 120;"},
};

const std::vector<std::string> kUsual = {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                                         "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"};
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The controls of the form and the events each publishes.
struct TControl {
  std::string Name, Class, Props;
  std::vector<std::string> Events;
  std::vector<TControl> Children = {};
};
const std::vector<std::string> kButtonEvents = {"OnClick",      "OnMouseDown",  "OnMouseMove", "OnMouseUp",
                                                "OnMouseEnter", "OnMouseLeave", "OnEnter",     "OnExit",
                                                "OnKeyDown",    "OnKeyPress",   "OnKeyUp"};
const std::vector<std::string> kPanelEvents = {"OnClick",  "OnDblClick", "OnMouseDown", "OnMouseMove",
                                               "OnMouseUp", "OnEnter",    "OnExit",      "OnResize",
                                               "OnCanResize", "OnConstrainedResize"};
const std::vector<TControl> kControls = {
    {"Button1", "TXPBitBtn", "Left = 8\nTop = 8\nWidth = 75\nHeight = 25\nCaption = 'Button'", kButtonEvents},
    {"CheckBox1", "TXPCheckBox", "Left = 90\nTop = 8\nWidth = 100\nHeight = 17\nCaption = 'Check'",
     With(kButtonEvents, {"OnDblClick"})},
    {"UpDown1", "TXPUpDown", "Left = 200\nTop = 8",
     {"OnUpClick", "OnDownClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnClick", "OnDblClick"}},
    {"Edit1", "TXPEdit", "Left = 8\nTop = 40\nWidth = 120\nText = 'abc'", With(kUsual, {"OnChange"})},
    {"ButtonEdit1", "TXPButtonEdit", "Left = 140\nTop = 40\nWidth = 140", With(kUsual, {"OnChange", "OnButtonClick"})},
    {"DirectoryEdit1", "TXPDirectoryEdit", "Left = 290\nTop = 40\nWidth = 140\nAcceptFiles = True",
     With(kUsual, {"OnChange", "OnButtonClick", "OnDropFiles"})},
    {"FileNameEdit1", "TXPFileNameEdit", "Left = 440\nTop = 40\nWidth = 140\nAcceptFiles = True",
     With(kUsual, {"OnChange", "OnButtonClick", "OnDropFiles"})},
    {"Label1", "TLabel", "Left = 8\nTop = 70\nWidth = 80\nHeight = 17\nCaption = 'Label'",
     {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnMouseEnter", "OnMouseLeave"}},
    {"Panel1", "TPanel", "Left = 100\nTop = 70\nWidth = 100\nHeight = 40", kPanelEvents},
    {"ProgressBar1", "TXPProgressBar", "Left = 210\nTop = 70\nWidth = 100\nHeight = 18",
     {"OnMouseDown", "OnMouseMove", "OnMouseUp", "OnEnter", "OnExit"}},
    {"ScrollBar1", "TXPScrollBar", "Left = 320\nTop = 70\nWidth = 120\nHeight = 17",
     {"OnChange", "OnScroll", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"}},
    {"ListBox1", "TXPListBox",
     "Left = 8\nTop = 120\nWidth = 120\nHeight = 80\nStyle = lbOwnerDrawFixed\nUseCheckBoxes = True\n"
     "Items.Strings = (\n'alpha'\n'beta'\n'gamma')",
     With(kUsual, {"OnClickCheck", "OnDrawItem", "OnSelectionChanged"})},
    {"ComboBox1", "TXPComboBox",
     "Left = 140\nTop = 120\nWidth = 120\nStyle = csOwnerDrawFixed\nItems.Strings = (\n'Alpha'\n'Beta')",
     With(kUsual, {"OnChange", "OnButtonClick", "OnButton2Click", "OnCloseUp", "OnDrawItem", "OnDropDown",
                   "OnSelect"})},
    {"ExtPanel1", "TXPExtPanel", "Left = 270\nTop = 120\nWidth = 100\nHeight = 60", With(kPanelEvents, {"OnPaint"})},
    {"TreeList1", "TXPTreeList", "Left = 380\nTop = 120\nWidth = 200\nHeight = 100",
     With(kUsual, {"OnChangeNode", "OnEditedAndChanged", "OnCanChangeCellContents", "OnCanDeleteSelection",
                   "OnCanOverwriteSelection", "OnReadCellData", "OnWriteCellData", "OnUpdateNodeFromColumnStrings"})},
    {"GridCombo1", "TXPDXCombobox", "Left = 8\nTop = 230\nWidth = 120", With(kUsual, {"OnChange"})},
    {"Inspector1", "TInspector", "Left = 140\nTop = 230\nWidth = 150\nHeight = 80", kUsual},
    {"PageControl1",
     "TWinXPPageControl",
     "Left = 300\nTop = 230\nWidth = 200\nHeight = 120",
     {"OnChange", "OnChanging", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize"},
     {{"TabSheet1", "TWinXPTabSheet", "Caption = 'One'",
       {"OnShow", "OnHide", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize"}},
      {"TabSheet2", "TWinXPTabSheet", "Caption = 'Two'",
       {"OnShow", "OnHide", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize"}}}},
    {"Timer1", "TTimer", "Interval = 1\nEnabled = False", {"OnTimer"}},
};
const std::vector<std::string> kFormEvents = {
    "OnCreate",   "OnShow",    "OnHide",      "OnActivate", "OnDeactivate", "OnResize",    "OnClose",
    "OnCloseQuery", "OnClick", "OnDblClick",  "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnKeyDown",
    "OnKeyPress", "OnKeyUp"};

std::string Routine(const std::string& control, const std::string& event) {
  const std::string name = control + "_" + event;
  const TKind& kind = kKinds.at(kEventKinds.at(event));
  auto body = kBodies.find(name);
  return "procedure " + name + "(" + kind.Params + ");\nbegin\n  Log('" + control + "." + event + "' + " + kind.Logged +
         ");\n  " + (body == kBodies.end() ? std::string() : body->second) + "\nend;\n\n";
}

void WriteObject(std::ostream& dfm, std::ostream& pas, const TControl& c) {
  dfm << "object " << c.Name << ": " << c.Class << "\n" << c.Props << "\n";
  for (const std::string& e : c.Events) {
    dfm << e << " = " << c.Name << "_" << e << "\n";
    pas << Routine(c.Name, e);
  }
  for (const TControl& child : c.Children) WriteObject(dfm, pas, child);
  dfm << "end\n";
}

// The form file and the script, written from the tables above.
void WriteFixture(const fs::path& folder) {
  std::ostringstream dfm, pas;
  pas << "var L: String;\n\nprocedure Log(S: String);\nbegin\n  L := L + S + #10;\nend;\n\n"
         "function TakeLog: String;\nbegin\n  Result := L;\n  L := '';\nend;\n\n"
         "function PeekLog: String;\nbegin\n  Result := L;\nend;\n\n"
         "function BoolText(B: Boolean): String;\nbegin\n  if B then Result := 'True' else Result := 'False';\nend;\n\n"
         "function NodeText(N: TdxTreeListNode): String;\nbegin\n  if Assigned(N) then Result := N.Strings[0] else "
         "Result := '-';\nend;\n\n"
         // the engine alone has no IntToStr: the numbers the handlers receive are small and not negative
         "function Num(I: Integer): String;\nbegin\n  Result := Chr(48 + I mod 10);\n  I := I div 10;\n"
         "  while I > 0 do\n  begin\n    Result := Chr(48 + I mod 10) + Result;\n    I := I div 10;\n  end;\nend;\n\n"
         "procedure ResizePanel;\nbegin\n  Panel1.Width := 150;\nend;\n\n"
         "procedure ResizeExtPanel;\nbegin\n  ExtPanel1.Width := 150;\nend;\n\n";
  dfm << "object Form1: TEventsForm\nCaption = 'Events'\nClientWidth = 600\nClientHeight = 360\n";
  for (const std::string& e : kFormEvents) {
    dfm << e << " = Form1_" << e << "\n";
    pas << Routine("Form1", e);
  }
  for (const TControl& c : kControls) WriteObject(dfm, pas, c);
  dfm << "end\n";
  pas << "begin\nend.\n";
  std::ofstream(folder / "Events.dfm") << dfm.str();
  std::ofstream(folder / "Events.pas") << pas.str();
}

// ---- synthetic input ----

QWidget* MouseTarget(QWidget* w) {
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  return area ? area->viewport() : w;
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}
void Click(QWidget* w, QPoint at) {
  Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
void DoubleClick(QWidget* w, QPoint at) {
  Click(w, at);
  Mouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
void Key(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text) {
  QKeyEvent e(type, key, mods, text);
  QApplication::sendEvent(w, &e);
}
void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  Key(w, QEvent::KeyPress, key, mods, text);
  Key(w, QEvent::KeyRelease, key, mods, text);
}
QPoint Center(QWidget* w) { return {w->width() / 2, w->height() / 2}; }
// A file dragged from outside and dropped on the widget.
void DropFile(QWidget* w) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/dropped")});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
}

class ScriptFormEvents : public ::testing::Test {
 public:
  void SetUp() override {
    static const bool classes = (bindings::RegisterClasslibBindings(), true);
    (void)classes;
    RegisterScriptForms();
    char folder[] = "/tmp/quill_form_events_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    FFolder = folder;
    WriteFixture(FFolder);
    S = std::make_unique<script::TDCScripter>();
    S->SetScriptFile((FFolder / "Events.pas").string());
    ASSERT_NO_THROW(S->Compile());
    ASSERT_NE(S->Module(), nullptr);
    Form = WidgetOf(S->Module());
    ASSERT_NE(Form, nullptr);
    // the tree list's nodes (no form-file form for them)
    auto* tree = qobject_cast<TXPTreeList*>(W("TreeList1"));
    tree->SetColumns({"Name", "Value"});
    tree->Model().AddNode(nullptr, {"a", "1"});
    tree->Model().AddNode(nullptr, {"b", "2"});
    tree->NodesChanged();
  }
  void TearDown() override {
    S.reset();
    UnregisterScriptForms();
    fs::remove_all(FFolder);
  }
  QWidget* W(const std::string& name) {
    if (name == "Form1") return Form;
    return WidgetOf(S->Module()->FindComponent(name));
  }
  std::vector<std::string> TakeLog() {
    script::Variant r;
    S->CallFunction("TakeLog", r);
    std::vector<std::string> lines;
    std::istringstream in(r.AsString());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Shows tab `from`, forgets what that logged, then turns to tab `to`.
  void Turn(int from, int to) {
    auto* pages = static_cast<TWinXPPageControl*>(W("PageControl1"));
    pages->SetTabIndex(from);
    TakeLog();
    pages->SetTabIndex(to);
  }
  bool Logged() {
    script::Variant r;
    S->CallFunction("PeekLog", r);
    return !r.AsString().empty();
  }
  void Call(const std::string& routine) {
    script::Variant r;
    S->CallFunction(routine, r);
  }
  // Shows the form and makes it the active window, so that focus changes reach the controls.
  void Activate() {
    // what is pending first (a combo's list shown and hidden may still be on its way to the window system)
    QApplication::processEvents();
    Form->show();
    QApplication::setActiveWindow(Form);
    QApplication::processEvents();
    QApplication::setActiveWindow(Form);
  }
  fs::path FFolder;
  std::unique_ptr<script::TDCScripter> S;
  QWidget* Form = nullptr;
};

// One row: a control's event, what makes it happen, and the lines its routine logs (after the
// "Control.Event" it starts with).
struct TRow {
  std::string Control, Event;
  std::function<void(ScriptFormEvents&, QWidget*)> Action;
  std::vector<std::string> Logged;
};

// The action that fires an event on any control, for the events every control fires alike.
std::function<void(ScriptFormEvents&, QWidget*)> Generic(const std::string& event) {
  if (event == "OnMouseDown")
    return [](ScriptFormEvents&, QWidget* w) {
      QWidget* t = MouseTarget(w);
      Mouse(t, QEvent::MouseButtonPress, {3, 4}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
      Mouse(t, QEvent::MouseButtonRelease, {3, 4}, Qt::LeftButton, Qt::NoButton);
    };
  if (event == "OnMouseUp")
    return [](ScriptFormEvents&, QWidget* w) {
      QWidget* t = MouseTarget(w);
      Mouse(t, QEvent::MouseButtonPress, {3, 4}, Qt::RightButton, Qt::RightButton);
      Mouse(t, QEvent::MouseButtonRelease, {3, 4}, Qt::RightButton, Qt::NoButton, Qt::ControlModifier);
    };
  if (event == "OnMouseMove")
    return [](ScriptFormEvents&, QWidget* w) {
      Mouse(MouseTarget(w), QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::LeftButton);
    };
  if (event == "OnClick") return [](ScriptFormEvents&, QWidget* w) { Click(MouseTarget(w), Center(MouseTarget(w))); };
  if (event == "OnDblClick")
    return [](ScriptFormEvents&, QWidget* w) { DoubleClick(MouseTarget(w), Center(MouseTarget(w))); };
  if (event == "OnMouseEnter")
    return [](ScriptFormEvents&, QWidget* w) {
      QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
      QApplication::sendEvent(w, &e);
    };
  if (event == "OnMouseLeave")
    return [](ScriptFormEvents&, QWidget* w) {
      QEvent e(QEvent::Leave);
      QApplication::sendEvent(w, &e);
    };
  if (event == "OnKeyDown")
    return [](ScriptFormEvents&, QWidget* w) { Key(w, QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier, {}); };
  if (event == "OnKeyUp")
    return [](ScriptFormEvents&, QWidget* w) { Key(w, QEvent::KeyRelease, Qt::Key_F5, Qt::ControlModifier, {}); };
  if (event == "OnKeyPress")
    return [](ScriptFormEvents&, QWidget* w) { Key(w, QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q"); };
  if (event == "OnEnter" || event == "OnExit")
    return [event](ScriptFormEvents& f, QWidget* w) {
      f.Activate();
      // the focus comes from a control beside it and goes back there
      QWidget* other = f.W(w == f.W("Button1") ? "CheckBox1" : "Button1");
      other->setFocus();
      f.TakeLog();
      w->setFocus();
      other->setFocus();
    };
  if (event == "OnResize") return [](ScriptFormEvents&, QWidget* w) { w->resize(w->width() + 1, w->height()); };
  return nullptr;
}

// What the generic actions log: mouse at (3, 4) and (5, 6) of the widget that takes the mouse, in the
// control's coordinates; F5 is key 116; ssShift 1, ssCtrl 4, ssLeft 8; mbLeft 0, mbRight 1; 'q' is 113.
std::vector<std::string> GenericLog(const std::string& event, QWidget* w) {
  const QPoint off = MouseTarget(w) == w ? QPoint() : MouseTarget(w)->pos();
  auto at = [&](int x, int y) { return std::to_string(x + off.x()) + " " + std::to_string(y + off.y()); };
  if (event == "OnMouseDown") return {" 0 9 " + at(3, 4)};
  if (event == "OnMouseUp") return {" 1 4 " + at(3, 4)};
  if (event == "OnMouseMove") return {" 8 " + at(5, 6)};
  if (event == "OnKeyDown") return {" 116 1"};
  if (event == "OnKeyUp") return {" 116 4"};
  if (event == "OnKeyPress") return {" 113"};
  return {""};
}

TEST_F(ScriptFormEvents, EveryPublishedEventRunsItsRoutine) {
  auto run = [](const std::function<void(QWidget*)>& a) { return [a](ScriptFormEvents&, QWidget* w) { a(w); }; };
  // the events that need more than the generic actions, with the lines they log
  std::vector<TRow> special = {
      {"UpDown1", "OnUpClick", run([](QWidget* w) { Click(w, {3, w->height() / 2}); }), {""}},
      {"UpDown1", "OnDownClick", run([](QWidget* w) { Click(w, {w->width() - 3, w->height() / 2}); }), {""}},
      {"Edit1", "OnChange", run([](QWidget* w) { Press(w, Qt::Key_X, Qt::NoModifier, "x"); }), {""}},
      {"ButtonEdit1", "OnChange", run([](QWidget* w) { Press(w, Qt::Key_X, Qt::NoModifier, "x"); }), {""}},
      {"DirectoryEdit1", "OnChange", run([](QWidget* w) { Press(w, Qt::Key_X, Qt::NoModifier, "x"); }), {""}},
      {"FileNameEdit1", "OnChange", run([](QWidget* w) { Press(w, Qt::Key_X, Qt::NoModifier, "x"); }), {""}},
      {"GridCombo1", "OnChange", run([](QWidget* w) { Press(w, Qt::Key_X, Qt::NoModifier, "x"); }), {""}},
      // the button's handler runs instead of its browse dialog
      {"ButtonEdit1", "OnButtonClick",
       run([](QWidget* w) { Click(static_cast<TXPCustomButtonEdit*>(w)->Button(), {5, 5}); }), {""}},
      {"DirectoryEdit1", "OnButtonClick",
       run([](QWidget* w) { Click(static_cast<TXPCustomButtonEdit*>(w)->Button(), {5, 5}); }), {""}},
      {"FileNameEdit1", "OnButtonClick",
       run([](QWidget* w) { Click(static_cast<TXPCustomButtonEdit*>(w)->Button(), {5, 5}); }), {""}},
      {"DirectoryEdit1", "OnDropFiles", run(DropFile), {""}},
      {"FileNameEdit1", "OnDropFiles", run(DropFile), {""}},
      // the script sets the width: the new size is asked for, the constraints too
      {"Panel1", "OnCanResize", [](ScriptFormEvents& f, QWidget* w) { w->resize(100, 40); f.Call("ResizePanel"); },
       {" 150 40 True"}},
      {"Panel1", "OnConstrainedResize",
       [](ScriptFormEvents& f, QWidget* w) { w->resize(100, 40); f.Call("ResizePanel"); }, {" 0 0 0 0"}},
      {"ExtPanel1", "OnCanResize",
       [](ScriptFormEvents& f, QWidget* w) { w->resize(100, 60); f.Call("ResizeExtPanel"); }, {" 150 60 True"}},
      {"ExtPanel1", "OnConstrainedResize",
       [](ScriptFormEvents& f, QWidget* w) { w->resize(100, 60); f.Call("ResizeExtPanel"); }, {" 0 0 0 0"}},
      // the list's own click: a new current item (row 1 of rows 16 high, right of the check boxes)
      {"ListBox1", "OnClick", run([](QWidget* w) { Click(w, {60, 2 + 16 + 8}); }), {""}},
      {"ListBox1", "OnDblClick", run([](QWidget* w) { DoubleClick(w, {60, 2 + 8}); }), {""}},
      {"ListBox1", "OnClickCheck", run([](QWidget* w) { Click(w, {2 + 6, 2 + 8}); }), {""}},
      {"ListBox1", "OnSelectionChanged", run([](QWidget* w) { static_cast<TXPListBox*>(w)->Items().Add("delta"); }),
       {""}},
      // every row, 16 high: the first current and selected (odSelected 1 + odFocused 16)
      {"ListBox1", "OnDrawItem", run([](QWidget* w) {
         QEvent leave(QEvent::Leave);  // no hot item
         QApplication::sendEvent(w, &leave);
         static_cast<TXPListBox*>(w)->RenderToImage();
       }),
       {" 0 16 17", " 1 16 0", " 2 16 0"}},
      {"ComboBox1", "OnButtonClick", run([](QWidget* w) { Click(static_cast<TXPComboBox*>(w)->Button(), {5, 5}); }),
       {""}},
      {"ComboBox1", "OnButton2Click",
       run([](QWidget* w) { Press(w, Qt::Key_Return, Qt::ControlModifier, "\r"); }), {""}},
      // a click on the list style's text drops the list; Down chooses the first item, Escape closes
      {"ComboBox1", "OnDropDown", run([](QWidget* w) {
         Click(w, {5, 5});
         Press(w, Qt::Key_Escape, Qt::NoModifier, "\x1b");
       }),
       {""}},
      {"ComboBox1", "OnCloseUp", run([](QWidget* w) {
         Click(w, {5, 5});
         Press(w, Qt::Key_Escape, Qt::NoModifier, "\x1b");
       }),
       {""}},
      {"ComboBox1", "OnSelect", run([](QWidget* w) {
         Click(w, {5, 5});
         Press(w, Qt::Key_Down);
         Press(w, Qt::Key_Escape, Qt::NoModifier, "\x1b");
       }),
       {""}},
      // the text emptied, then the list's choice
      {"ComboBox1", "OnChange", run([](QWidget* w) {
         static_cast<TXPComboBox*>(w)->SetItemIndex(-1);
         Click(w, {5, 5});
         Press(w, Qt::Key_Down);
         Press(w, Qt::Key_Escape, Qt::NoModifier, "\x1b");
       }),
       {"", ""}},
      // the combo's click: type-ahead makes Beta current
      {"ComboBox1", "OnClick", run([](QWidget* w) { Press(w, Qt::Key_B, Qt::NoModifier, "b"); }), {""}},
      // the list's rows while it shows: no current item
      {"ComboBox1", "OnDrawItem", run([](QWidget* w) {
         auto* c = static_cast<TXPComboBox*>(w);
         c->SetItemIndex(-1);
         c->PopupList()->RenderToImage();
       }),
       {" 0 16 0", " 1 16 0"}},
      {"ExtPanel1", "OnPaint", run([](QWidget* w) { static_cast<TXPExtPanel*>(w)->RenderToImage(); }), {""}},
      {"ScrollBar1", "OnChange", run([](QWidget* w) { static_cast<TCustomXPScrollBar*>(w)->SetPosition(3); }), {""}},
      // the second arrow: scLineDown (1) to position 4, and scEndScroll (8) at the release
      {"ScrollBar1", "OnScroll", run([](QWidget* w) {
         auto* bar = static_cast<TCustomXPScrollBar*>(w);
         bar->SetPosition(3);
         Click(bar, {bar->width() - 3, bar->height() / 2});
       }),
       {" 1 4", " 8 4"}},
      // the pages: from one tab to the other
      {"PageControl1", "OnChanging", [](ScriptFormEvents& f, QWidget*) { f.Turn(0, 1); }, {" True"}},
      {"PageControl1", "OnChange", [](ScriptFormEvents& f, QWidget*) { f.Turn(0, 1); }, {""}},
      {"TabSheet2", "OnShow", [](ScriptFormEvents& f, QWidget*) { f.Turn(0, 1); }, {""}},
      {"TabSheet1", "OnHide", [](ScriptFormEvents& f, QWidget*) { f.Turn(0, 1); }, {""}},
      {"TabSheet1", "OnShow", [](ScriptFormEvents& f, QWidget*) { f.Turn(1, 0); }, {""}},
      {"TabSheet2", "OnHide", [](ScriptFormEvents& f, QWidget*) { f.Turn(1, 0); }, {""}},
      // the grid's node change, from no node to the second
      {"TreeList1", "OnChangeNode", [](ScriptFormEvents& f, QWidget* w) {
         auto* t = static_cast<TXPTreeList*>(w);
         t->setCurrentIndex(QModelIndex());
         f.TakeLog();
         t->setCurrentIndex(t->ItemModel().IndexOf(t->Model().Node(1), 0));
       },
       {" - b"}},
      {"TreeList1", "OnEditedAndChanged", run([](QWidget* w) {
         TXPTreeListModel& m = static_cast<TXPTreeList*>(w)->Model();
         m.SetFocusedNode(m.Node(0), false);
         m.SetFocusedColumn(0, false);
         m.BeginEdit();
         m.Node(0)->SetText(0, "z");
         m.EndEdit();
         m.Node(0)->SetText(0, "a");
       }),
       {" z"}},
      // the events the grid never raises: what a caller hands them reaches the script, and back
      {"TreeList1", "OnCanChangeCellContents", run([](QWidget* w) {
         TXPTreeListModel& m = static_cast<TXPTreeList*>(w)->Model();
         bool allow = true;
         m.OnCanChangeCellContents(m.Node(0), 1, allow);
         EXPECT_FALSE(allow);
       }),
       {" a 1 True"}},
      {"TreeList1", "OnCanDeleteSelection", run([](QWidget* w) {
         bool allow = true;
         static_cast<TXPTreeList*>(w)->Model().OnCanDeleteSelection(allow);
       }),
       {" True"}},
      {"TreeList1", "OnCanOverwriteSelection", run([](QWidget* w) {
         bool allow = false;
         static_cast<TXPTreeList*>(w)->Model().OnCanOverwriteSelection(allow);
       }),
       {" False"}},
      {"TreeList1", "OnReadCellData", run([](QWidget* w) {
         TXPTreeListModel& m = static_cast<TXPTreeList*>(w)->Model();
         std::string data = "old";
         m.OnReadCellData(m.Node(1), 0, data);
         EXPECT_EQ(data, "read");
       }),
       {" b 0 [old]"}},
      {"TreeList1", "OnWriteCellData", run([](QWidget* w) {
         TXPTreeListModel& m = static_cast<TXPTreeList*>(w)->Model();
         m.OnWriteCellData(m.Node(0), 1, "w");
       }),
       {" a 1 w"}},
      {"TreeList1", "OnUpdateNodeFromColumnStrings", run([](QWidget* w) {
         TXPTreeListModel& m = static_cast<TXPTreeList*>(w)->Model();
         m.OnUpdateNodeFromColumnStrings(m.Node(1), {"x", "y"}, 1);
       }),
       {" b 2 x 1"}},
      {"Timer1", "OnTimer", [](ScriptFormEvents& f, QWidget*) {
         classlib::TComponent* timer = f.S->Module()->FindComponent("Timer1");
         timer->ClassType()->FindMember("Enabled")->Set(timer, true);
         QApplication::processEvents(QEventLoop::AllEvents, 50);
         for (int i = 0; i < 100 && !f.Logged(); ++i) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
         timer->ClassType()->FindMember("Enabled")->Set(timer, false);
       },
       {""}},
  };
  std::vector<TRow> rows;
  auto add = [&](const std::string& control, const std::string& event) {
    for (const TRow& r : special)
      if (r.Control == control && r.Event == event) return rows.push_back(r);
    auto action = Generic(event);
    ASSERT_TRUE(action) << control << "." << event << " has no action";
    rows.push_back({control, event, action, {}});
  };
  std::function<void(const TControl&)> collect = [&](const TControl& c) {
    for (const std::string& e : c.Events) add(c.Name, e);
    for (const TControl& child : c.Children) collect(child);
  };
  for (const TControl& c : kControls) collect(c);
  ASSERT_GT(rows.size(), 150u);

  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Control + "." + row.Event);
    QWidget* w = row.Control == "Timer1" ? nullptr : W(row.Control);
    // a sheet's events need it shown
    static_cast<TWinXPPageControl*>(W("PageControl1"))->SetTabIndex(row.Control == "TabSheet2" ? 1 : 0);
    TakeLog();
    row.Action(*this, w);
    const std::vector<std::string> expected = row.Logged.empty() ? GenericLog(row.Event, w) : row.Logged;
    std::vector<std::string> seen;
    const std::string prefix = row.Control + "." + row.Event;
    for (const std::string& line : TakeLog())
      if (line.rfind(prefix, 0) == 0 && (line.size() == prefix.size() || line[prefix.size()] == ' '))
        seen.push_back(line.substr(prefix.size()));
    EXPECT_EQ(seen, expected);
    // a list left down by the row goes up again
    for (const char* name : {"ComboBox1", "GridCombo1"})
      if (auto* c = qobject_cast<TXPCustomComboBox*>(W(name)); c && c->DroppedDown()) c->Combo().CloseUp(false);
  }
  // what the handlers drew on the controls' canvases, and the constraint that came back
  QImage list = static_cast<TXPListBox*>(W("ListBox1"))->RenderToImage();
  EXPECT_EQ(list.pixel(40, 2 + 8), qRgb(255, 0, 0));
  QImage panel = static_cast<TXPExtPanel*>(W("ExtPanel1"))->RenderToImage();
  EXPECT_EQ(panel.pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(W("Panel1")->width(), 120);
}

}  // namespace

namespace {

// The form's own events: its window shown, activated, resized, clicked, typed at while it has the focus,
// deactivated and closed.
TEST_F(ScriptFormEvents, TheFormsOwnEvents) {
  auto lines = [this](const std::string& event) {
    std::vector<std::string> seen;
    const std::string prefix = "Form1." + event;
    for (const std::string& line : TakeLog())
      if (line.rfind(prefix, 0) == 0 && (line.size() == prefix.size() || line[prefix.size()] == ' '))
        seen.push_back(line.substr(prefix.size()));
    return seen;
  };
  EXPECT_EQ(lines("OnCreate"), std::vector<std::string>{""});
  const QPoint free(590, 350);  // no control there
  QWidget other;
  struct TStep {
    std::string Event;
    std::function<void()> Action;
    std::vector<std::string> Logged;
  } steps[] = {
      {"OnShow", [&] { Form->show(); }, {""}},
      {"OnActivate",
       [&] {
         other.show();
         QApplication::processEvents();
         QApplication::setActiveWindow(&other);
         TakeLog();
         QApplication::setActiveWindow(Form);
       },
       {""}},
      {"OnResize", [&] { Form->resize(Form->width() + 1, Form->height()); }, {""}},
      {"OnClick", [&] { Click(Form, free); }, {""}},
      {"OnDblClick", [&] { DoubleClick(Form, free); }, {""}},
      {"OnMouseDown",
       [&] {
         Mouse(Form, QEvent::MouseButtonPress, free, Qt::MiddleButton, Qt::MiddleButton, Qt::AltModifier);
         Mouse(Form, QEvent::MouseButtonRelease, free, Qt::MiddleButton, Qt::NoButton);
       },
       {" 2 34 590 350"}},  // mbMiddle; ssAlt 2 + ssMiddle 32
      {"OnMouseMove", [&] { Mouse(Form, QEvent::MouseMove, free, Qt::NoButton, Qt::NoButton); }, {" 0 590 350"}},
      {"OnMouseUp",
       [&] {
         Mouse(Form, QEvent::MouseButtonPress, free, Qt::LeftButton, Qt::LeftButton);
         Mouse(Form, QEvent::MouseButtonRelease, free, Qt::LeftButton, Qt::NoButton);
       },
       {" 0 0 590 350"}},
      {"OnKeyDown",
       [&] {
         Form->setFocus();
         Key(Form, QEvent::KeyPress, Qt::Key_F2, Qt::ControlModifier, {});
       },
       {" 113 4"}},
      {"OnKeyPress", [&] { Key(Form, QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w"); }, {" 119"}},
      {"OnKeyUp", [&] { Key(Form, QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier, {}); }, {" 113 0"}},
      {"OnDeactivate",
       [&] {
         Activate();
         TakeLog();
         QApplication::setActiveWindow(&other);
       },
       {""}},
      // the close: CanClose starts True, Action caHide (1)
      {"OnCloseQuery", [&] { Form->close(); }, {" True"}},
      {"OnHide",
       [&] {
         Form->show();
         Form->close();
       },
       {""}},
      {"OnClose",
       [&] {
         Form->show();
         Form->close();
       },
       {" 1"}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Event);
    TakeLog();
    step.Action();
    QApplication::processEvents();
    EXPECT_EQ(lines(step.Event), step.Logged);
  }
  EXPECT_FALSE(Form->isVisible());
}

}  // namespace

namespace {

// What key handlers change: a character the edit then types instead, a key cleared before the list box
// moves, and the form's handlers first while it previews its controls' keys.
class ScriptFormKeys : public ::testing::Test {
 protected:
  void SetUp() override { RegisterScriptForms(); }
  void TearDown() override { UnregisterScriptForms(); }
};

TEST_F(ScriptFormKeys, HandlersChangeOrClearTheKeyBeforeTheControl) {
  script::TDCScripter s;
  s.SetScriptFile(std::string(QUILL_TEST_DATA) + "/script_forms/KeyHooks.pas");
  ASSERT_NO_THROW(s.Compile());
  auto* edit = qobject_cast<TCustomXPEdit*>(WidgetOf(s.Module()->FindComponent("Edit1")));
  auto* list = qobject_cast<TXPListBox*>(WidgetOf(s.Module()->FindComponent("ListBox1")));
  ASSERT_TRUE(edit && list);
  auto call = [&](const std::string& routine) {
    script::Variant r;
    s.CallFunction(routine, r);
  };
  for (auto [key, text] : {std::pair{Qt::Key_A, "a"}, {Qt::Key_B, "b"}, {Qt::Key_1, "1"}, {Qt::Key_Z, "z"}})
    Press(edit, key, Qt::NoModifier, text);
  // a and b upper-cased by their codes, 1 refused, z replaced by the text 'Z'
  EXPECT_EQ(edit->Text(), "ABZ");

  ASSERT_EQ(list->ItemIndex(), 0);
  Press(list, Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 1);
  call("BlockDown");
  Press(list, Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 1);  // the handler cleared the key first
  Press(list, Qt::Key_Up);
  EXPECT_EQ(list->ItemIndex(), 0);

  // the form's handler sees the controls' keys only while it previews them
  Press(edit, Qt::Key_Home);
  call("PreviewKeys");
  Press(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->Text(), "ABZ");
  Press(list, Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 0);  // the form took Down too
  call("StopPreview");
  Press(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->Text(), "BZ");
}

}  // namespace

namespace {

// A seeded storm of clicks, moves, keys and focus changes over every control of the form: every handler
// runs without failing, and the script still answers afterwards.
TEST_F(ScriptFormEvents, ASeededStormOfInput) {
  Activate();
  std::vector<QWidget*> widgets;
  for (const TControl& c : kControls) {
    if (c.Class == "TTimer") continue;
    widgets.push_back(W(c.Name));
    for (const TControl& child : c.Children) widgets.push_back(W(child.Name));
  }
  const int keys[] = {Qt::Key_A, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Backspace,
                      Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_Tab, Qt::Key_Space, Qt::Key_F4};
  std::mt19937 random(44);
  for (int step = 0; step < 400; ++step) {
    QWidget* w = widgets[random() % widgets.size()];
    QWidget* t = MouseTarget(w);
    const QPoint at(static_cast<int>(random() % std::max(1, t->width())), static_cast<int>(random() % std::max(1, t->height())));
    switch (random() % 5) {
      case 0: Click(t, at); break;
      case 1: DoubleClick(t, at); break;
      case 2: Mouse(t, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); break;
      case 3: {
        const int key = keys[random() % std::size(keys)];
        const auto mods = random() % 3 == 0 ? Qt::AltModifier : Qt::NoModifier;
        Press(w, key, mods, key == Qt::Key_A ? "a" : QString());
        break;
      }
      default: w->setFocus(); break;
    }
    if (step % 50 == 0) QApplication::processEvents();
    for (const char* name : {"ComboBox1", "GridCombo1"})
      if (auto* c = qobject_cast<TXPCustomComboBox*>(W(name)); c && c->DroppedDown() && random() % 2) c->Combo().CloseUp(false);
  }
  EXPECT_FALSE(TakeLog().empty());
  EXPECT_TRUE(TakeLog().empty());
}

}  // namespace
