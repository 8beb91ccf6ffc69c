// Every event a script form's controls publish: a form file links each one to a script routine, and the
// control's event (a synthetic Qt event, offscreen) runs that routine with the parameters scripts expect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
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
#include "form_fixture.h"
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
  // Pasted unchanged between the parentheses of the routine's header, so it has to agree with what
  // the engine passes for that event, var parameters included.
  const char* Params;
  // A script expression of type String, appended to the 'Control.Event' text. Apart from the empty
  // one of Notify, these expressions start with a blank, and the tests rely on that blank to tell
  // where the event's name ends in a logged line.
  const char* Logged;
};
// Routine looks the kind up with at(), so a kind named in kEventKinds but absent here throws
// std::out_of_range while the fixture is being written, before any script is compiled.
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
    {"StartDrag", {"Sender: TObject; var DragObject: TDragObject", "' ' + BoolText(Assigned(DragObject))"}},
    {"DragOver", {"Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean",
                  "' ' + Source.Name + ' ' + Num(X) + ' ' + Num(Y) + ' ' + Num(State) + ' ' + BoolText(Accept)"}},
    {"DragDrop", {"Sender, Source: TObject; X, Y: Integer", "' ' + Source.Name + ' ' + Num(X) + ' ' + Num(Y)"}},
    {"EndDrag", {"Sender, Target: TObject; X, Y: Integer", "' ' + NameOf(Target) + ' ' + Num(X) + ' ' + Num(Y)"}},
    {"StartDock", {"Sender: TObject; var DragObject: TDragDockObject", "' ' + BoolText(Assigned(DragObject))"}},
    {"DockOver", {"Sender: TObject; Source: TDragDockObject; X, Y: Integer; State: TDragState; var Accept: Boolean",
                  "' ' + Source.Control.Name + ' ' + Num(X) + ' ' + Num(Y) + ' ' + Num(State) + ' ' + "
                  "BoolText(Accept)"}},
    {"DockDrop", {"Sender: TObject; Source: TDragDockObject; X, Y: Integer",
                  "' ' + Source.Control.Name + ' ' + Num(X) + ' ' + Num(Y)"}},
    // the area's size, and the mouse from its corner: both in screen coordinates
    {"GetSiteInfo", {"Sender: TObject; DockClient: TControl; var InfluenceRect: TRect; MousePos: TPoint; "
                     "var CanDock: Boolean",
                     "' ' + DockClient.Name + ' ' + Num(InfluenceRect.Right - InfluenceRect.Left) + ' ' + "
                     "Num(InfluenceRect.Bottom - InfluenceRect.Top) + ' ' + Num(MousePos.X - InfluenceRect.Left) + "
                     "' ' + Num(MousePos.Y - InfluenceRect.Top) + ' ' + BoolText(CanDock)"}},
    {"UnDock", {"Sender: TObject; Client: TControl; NewTarget: TWinControl; var Allow: Boolean",
                "' ' + Client.Name + ' ' + NameOf(NewTarget) + ' ' + BoolText(Allow)"}},
    {"ContextPopup", {"Sender: TObject; MousePos: TPoint; var Handled: Boolean",
                      "' ' + Signed(MousePos.X) + ' ' + Signed(MousePos.Y) + ' ' + BoolText(Handled)"}},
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
    {"OnCloseQuery", "CloseQuery"}, {"OnTimer", "Notify"}, {"OnStartDrag", "StartDrag"}, {"OnDragOver", "DragOver"},
    {"OnDragDrop", "DragDrop"}, {"OnEndDrag", "EndDrag"}, {"OnStartDock", "StartDock"}, {"OnEndDock", "EndDrag"},
    {"OnDockOver", "DockOver"}, {"OnDockDrop", "DockDrop"}, {"OnGetSiteInfo", "GetSiteInfo"}, {"OnUnDock", "UnDock"},
    {"OnContextPopup", "ContextPopup"}, {"OnMoved", "Notify"},
};

// What a handler does besides logging: the var parameters some rows look at afterwards.
const std::map<std::string, std::string> kBodies = {
    {"ListBox1_OnDrawItem", "Control.Canvas.Brush.Color := $0000FF; Control.Canvas.FillRect(Rect);"},
    {"ExtPanel1_OnPaint", "ExtPanel1.Canvas.Brush.Color := $00FF00; ExtPanel1.Canvas.FillRect(Rect(0, 0, 10, 10));"},
    {"TreeList1_OnCanChangeCellContents", "Allow := False;"},
    {"TreeList1_OnReadCellData", "CellData := 'read';"},
    {"Panel1_OnConstrainedResize", "MaxWidth := 120;"},
};

// The namespace-scope tables of this file are initialised from top to bottom, and later ones are
// built from earlier ones through With. A list has to stay above the tables that use it, or they
// would copy a vector that is not yet constructed.
const std::vector<std::string> kUsual = {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                                         "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"};
// Takes the first list by value, so the shared constant passed in stays as it was, and appends the
// second in order. Duplicates are kept: an event named in both lists would give the object two
// links and the script two routines of the same name.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The controls of the form and the events each publishes.
struct TControl {
  // Name becomes the component's name, the first half of its routine names and the prefix of its
  // log lines. Props holds form-file lines separated by newlines, without one at the end because
  // WriteObject adds it.
  std::string Name, Class, Props;
  // Drives both the generated links and the rows of the big test, so an event added here is linked
  // and tested at once.
  std::vector<std::string> Events;
  // Written inside the parent's object block, which makes the parent their container. The default
  // lets table rows without children leave the field out.
  std::vector<TControl> Children = {};
};
// A control that is dragged and dropped on, and docks elsewhere; a dock site besides.
const std::vector<std::string> kDrag = {"OnDragDrop", "OnDragOver", "OnEndDrag", "OnStartDrag"};
// The controls that carry these events are also listed by name in TUndock, which puts them back
// after a dock. A further control given this list needs an entry there too, or it stays wherever a
// row docked it.
const std::vector<std::string> kDock = With(kDrag, {"OnEndDock", "OnStartDock"});
// For the two controls whose properties set DockSite = True. DragRow uses each of them as the
// other's counterpart, so a third site would need a choice there as well.
const std::vector<std::string> kSite = With(kDock, {"OnDockDrop", "OnDockOver", "OnGetSiteInfo", "OnUnDock"});
// Has no OnDblClick: the check box adds that event for itself, the button goes without.
const std::vector<std::string> kButtonEvents = With({"OnClick", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                                                     "OnMouseEnter", "OnMouseLeave", "OnEnter", "OnExit",
                                                     "OnKeyDown", "OnKeyPress", "OnKeyUp"},
                                                    kDock);
// OnCanResize and OnConstrainedResize have no generic action. A control given this list needs rows
// of its own for them in the table of special cases, as Panel1 and ExtPanel1 have.
const std::vector<std::string> kPanelEvents = {"OnClick",  "OnDblClick", "OnMouseDown", "OnMouseMove",
                                               "OnMouseUp", "OnEnter",    "OnExit",      "OnResize",
                                               "OnCanResize", "OnConstrainedResize"};
// The single source for the form file, the script, the rows of the big test and the widgets of the
// input storm. A new event needs a kind in kEventKinds and an action from the special rows,
// DragRow or Generic; without an action the test fails with "has no action". Positions matter too:
// the form's own mouse events are sent to a point at (590, 350) that has to stay free of controls.
const std::vector<TControl> kControls = {
    {"Button1", "TXPBitBtn", "Left = 8\nTop = 8\nWidth = 75\nHeight = 25\nCaption = 'Button'", kButtonEvents},
    {"CheckBox1", "TXPCheckBox", "Left = 90\nTop = 8\nWidth = 100\nHeight = 17\nCaption = 'Check'",
     With(kButtonEvents, {"OnDblClick"})},
    {"UpDown1", "TXPUpDown", "Left = 200\nTop = 8",
     {"OnUpClick", "OnDownClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnClick", "OnDblClick"}},
    {"Edit1", "TXPEdit", "Left = 8\nTop = 40\nWidth = 120\nText = 'abc'", With(With(kUsual, {"OnChange"}), kDock)},
    {"ButtonEdit1", "TXPButtonEdit", "Left = 140\nTop = 40\nWidth = 140",
     With(With(kUsual, {"OnChange", "OnButtonClick"}), kDock)},
    {"DirectoryEdit1", "TXPDirectoryEdit", "Left = 290\nTop = 40\nWidth = 140\nAcceptFiles = True",
     With(With(kUsual, {"OnChange", "OnButtonClick", "OnDropFiles"}), kDock)},
    {"FileNameEdit1", "TXPFileNameEdit", "Left = 440\nTop = 40\nWidth = 140\nAcceptFiles = True",
     With(With(kUsual, {"OnChange", "OnButtonClick", "OnDropFiles"}), kDock)},
    {"Label1", "TLabel", "Left = 8\nTop = 70\nWidth = 80\nHeight = 17\nCaption = 'Label'",
     {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnMouseEnter", "OnMouseLeave"}},
    {"Panel1", "TPanel", "Left = 100\nTop = 70\nWidth = 100\nHeight = 40", kPanelEvents},
    {"ProgressBar1", "TXPProgressBar", "Left = 210\nTop = 70\nWidth = 100\nHeight = 18",
     With({"OnMouseDown", "OnMouseMove", "OnMouseUp", "OnEnter", "OnExit", "OnContextPopup"}, kDock)},
    {"ScrollBar1", "TXPScrollBar", "Left = 320\nTop = 70\nWidth = 120\nHeight = 17",
     {"OnChange", "OnScroll", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"}},
    {"ListBox1", "TXPListBox",
     "Left = 8\nTop = 120\nWidth = 120\nHeight = 80\nStyle = lbOwnerDrawFixed\nUseCheckBoxes = True\n"
     "Items.Strings = (\n'alpha'\n'beta'\n'gamma')",
     With(With(kUsual, {"OnClickCheck", "OnDrawItem", "OnSelectionChanged"}), kDock)},
    {"ComboBox1", "TXPComboBox",
     "Left = 140\nTop = 120\nWidth = 120\nStyle = csOwnerDrawFixed\nItems.Strings = (\n'Alpha'\n'Beta')",
     With(With(kUsual, {"OnChange", "OnButtonClick", "OnButton2Click", "OnCloseUp", "OnDrawItem", "OnDropDown",
                        "OnSelect"}),
          kDock)},
    {"ExtPanel1", "TXPExtPanel", "Left = 270\nTop = 120\nWidth = 100\nHeight = 60\nDockSite = True",
     With(With(kPanelEvents, {"OnPaint", "OnContextPopup"}), kSite)},
    {"TreeList1", "TXPTreeList", "Left = 380\nTop = 120\nWidth = 200\nHeight = 100",
     With(kUsual, {"OnChangeNode", "OnEditedAndChanged", "OnCanChangeCellContents", "OnCanDeleteSelection",
                   "OnCanOverwriteSelection", "OnReadCellData", "OnWriteCellData", "OnUpdateNodeFromColumnStrings"})},
    {"GridCombo1", "TXPDXCombobox", "Left = 8\nTop = 230\nWidth = 120", With(kUsual, {"OnChange"})},
    {"Inspector1", "TInspector", "Left = 140\nTop = 230\nWidth = 150\nHeight = 80", kUsual},
    {"PageControl1",
     "TWinXPPageControl",
     "Left = 300\nTop = 230\nWidth = 200\nHeight = 120\nDockSite = True",
     With({"OnChange", "OnChanging", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize",
           "OnContextPopup"},
          kSite),
     {{"TabSheet1", "TWinXPTabSheet", "Caption = 'One'",
       With({"OnShow", "OnHide", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize"}, kDrag)},
      {"TabSheet2", "TWinXPTabSheet", "Caption = 'Two'",
       With({"OnShow", "OnHide", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize"}, kDrag)}}},
    // a splitter between two aligned panels
    {"SplitPanel",
     "TPanel",
     "Left = 8\nTop = 360\nWidth = 300\nHeight = 36",
     {},
     {{"Panel2", "TPanel", "Align = alLeft\nWidth = 80", {}},
      {"Splitter1", "TXPSplitter", "Left = 80\nWidth = 4", {"OnMoved"}},
      {"Panel3", "TPanel", "Align = alClient", {}}}},
    {"Timer1", "TTimer", "Interval = 1\nEnabled = False", {"OnTimer"}},
};
// These are linked on the form object but are not turned into rows. TheFormsOwnEvents goes through
// them by hand, so an event added here is compiled into the script yet stays untested until a step
// is added there.
const std::vector<std::string> kFormEvents = {
    "OnCreate",   "OnShow",    "OnHide",      "OnActivate", "OnDeactivate", "OnResize",    "OnClose",
    "OnCloseQuery", "OnClick", "OnDblClick",  "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnKeyDown",
    "OnKeyPress", "OnKeyUp"};

// Builds one handler as script text. For Edit1 and OnKeyPress it gives a procedure
// Edit1_OnKeyPress(Sender: TObject; var Key: Char) whose body logs 'Edit1.OnKeyPress' followed by
// a blank and the character's code.
std::string Routine(const std::string& control, const std::string& event) {
  // The same control_event pattern is spelled out again where the form file's links are written,
  // and the key in kBodies follows it too. The places have to change together, or the links would
  // name routines the script does not have.
  const std::string name = control + "_" + event;
  // Both lookups throw for an unknown name, so an event missing from kEventKinds stops the fixture
  // at once instead of producing a script with a hole in it.
  const TKind& kind = kKinds.at(kEventKinds.at(event));
  // Most events have no entry here and get a handler that does nothing but log.
  auto body = kBodies.find(name);
  // The log call comes before the extra body, so a line shows the parameters as they arrived and
  // not as the handler leaves them. TreeList1_OnCanChangeCellContents logs True for Allow and then
  // sets it to False; the row checks both.
  return "procedure " + name + "(" + kind.Params + ");\nbegin\n  Log('" + control + "." + event + "' + " + kind.Logged +
         ");\n  " + (body == kBodies.end() ? std::string() : body->second) + "\nend;\n\n";
}

// Writes one control to both outputs in step, then recurses for its children. In the form file the
// children are nested; in the script their routines simply follow the parent's, since script
// procedures are flat.
void WriteObject(std::ostream& dfm, std::ostream& pas, const TControl& c) {
  dfm << "object " << c.Name << ": " << c.Class << "\n" << c.Props << "\n";
  for (const std::string& e : c.Events) {
    // The link is by routine name alone. The routine is written in the same pass, so no link is
    // left without its procedure.
    dfm << e << " = " << c.Name << "_" << e << "\n";
    pas << Routine(c.Name, e);
  }
  // Has to come before the closing end, which would otherwise make the children siblings of this
  // control rather than its contents.
  for (const TControl& child : c.Children) WriteObject(dfm, pas, child);
  dfm << "end\n";
}

// The form file and the script, written from the tables above.
void WriteFixture(const fs::path& folder) {
  // Both texts are built in memory and saved at the end, because each event adds to the two of
  // them at the same time.
  std::ostringstream dfm, pas;
  // The helpers come first so that the handlers below can call them. L collects one line per
  // event, ended by #10. TakeLog hands it over and empties it, PeekLog leaves it in place. Num
  // builds digits from the right: 116 gives '6', then '16', then '116', and 0 gives '0' because
  // the first digit is produced before the loop. Signed exists for the -1 of a keyboard context
  // menu. The two Resize procedures let a test change a width from inside the script.
  pas << "var L: String;\n\nprocedure Log(S: String);\nbegin\n  L := L + S + #10;\nend;\n\n"
         "function TakeLog: String;\nbegin\n  Result := L;\n  L := '';\nend;\n\n"
         "function PeekLog: String;\nbegin\n  Result := L;\nend;\n\n"
         "function BoolText(B: Boolean): String;\nbegin\n  if B then Result := 'True' else Result := 'False';\nend;\n\n"
         "function NameOf(O: TObject): String;\nbegin\n  if Assigned(O) then Result := O.Name else Result := '-';\nend;\n\n"
         "function NodeText(N: TdxTreeListNode): String;\nbegin\n  if Assigned(N) then Result := N.Strings[0] else "
         "Result := '-';\nend;\n\n"
         // the engine alone has no IntToStr: the numbers the handlers receive are small and not negative
         "function Num(I: Integer): String;\nbegin\n  Result := Chr(48 + I mod 10);\n  I := I div 10;\n"
         "  while I > 0 do\n  begin\n    Result := Chr(48 + I mod 10) + Result;\n    I := I div 10;\n  end;\nend;\n\n"
         "function Signed(I: Integer): String;\nbegin\n  if I < 0 then Result := '-' + Num(-I) else Result := Num(I);\nend;\n\n"
         "procedure ResizePanel;\nbegin\n  Panel1.Width := 150;\nend;\n\n"
         "procedure ResizeExtPanel;\nbegin\n  ExtPanel1.Width := 150;\nend;\n\n";
  // Opens the form's object; its end is written after all controls, so that they nest inside it.
  // The client area of 600 by 400 leaves the lower right corner free for clicks on the form
  // itself.
  dfm << "object Form1: TEventsForm\nCaption = 'Events'\nClientWidth = 600\nClientHeight = 400\n";
  for (const std::string& e : kFormEvents) {
    dfm << e << " = Form1_" << e << "\n";
    pas << Routine("Form1", e);
  }
  for (const TControl& c : kControls) WriteObject(dfm, pas, c);
  dfm << "end\n";
  // The main block is empty: the script consists of routines that events or CallFunction start.
  pas << "begin\nend.\n";
  // Each stream is a temporary that is flushed and closed at the end of its statement, so both
  // files are complete on disk before the script is compiled. They share a base name, and the
  // compile call is given just the .pas.
  std::ofstream(folder / "Events.dfm") << dfm.str();
  std::ofstream(folder / "Events.pas") << pas.str();
}

// ---- synthetic input ----

QWidget* MouseTarget(QWidget* w) {
  // A scroll area takes its mouse input on its viewport, a child widget, so events sent to the
  // area itself would miss the normal path. Other widgets are returned as they are. Key and focus
  // events still go to the control and do not pass through here.
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  return area ? area->viewport() : w;
}

// The position is in the coordinates of the given widget. As in Qt, button is the one that changed
// and buttons is what is held after the event: a left press has both set, its release has the left
// button and none held, and a move has no button but may have some held.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, mods);
  // Delivery is direct and synchronous: the script routine has run and logged by the time this
  // returns, and the event can live on the stack. No window or hit testing is involved, so the
  // caller picks the exact receiver.
  QApplication::sendEvent(w, &e);
}
void Click(QWidget* w, QPoint at) {
  Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
// The order Qt itself uses: a full click, then the double-click event in place of a second press,
// then a release. A control may therefore log click and button lines as well; the tests pick out
// the event they are looking at.
void DoubleClick(QWidget* w, QPoint at) {
  Click(w, at);
  Mouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
// Key code and text are independent. A function key has a code but no text; a letter needs its
// text for a character to reach the control.
void Key(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text) {
  QKeyEvent e(type, key, mods, text);
  QApplication::sendEvent(w, &e);
}
// One full keystroke. Rows that want just one half of it, such as OnKeyUp, call Key directly.
void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  Key(w, QEvent::KeyPress, key, mods, text);
  Key(w, QEvent::KeyRelease, key, mods, text);
}
// Integer division rounds down: a 75 by 25 button gives (37, 12).
QPoint Center(QWidget* w) { return {w->width() / 2, w->height() / 2}; }
// A file dragged from outside and dropped on the widget.
void DropFile(QWidget* w) {
  // The events keep a pointer to this object and do not own it, so it has to outlive both of them.
  QMimeData data;
  // Nothing here creates that file; the drop carries its URL and no content.
  data.setUrls({QUrl::fromLocalFile("/tmp/dropped")});
  // A drag enters a widget before it drops there, and the control gets its chance to accept at
  // that point. The drop is sent afterwards whatever the answer was.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
}

// GoogleTest constructs a new fixture for each test, so every test here has its own folder, its
// own compiled form and an untouched log. Within one test the form is shared by all steps and its
// state carries over.
class ScriptFormEvents : public ScriptFormTest {
 public:
  void SetUp() override {
    // Has to be first: it registers the form classes and creates the folder that the files are
    // written into.
    ScriptFormTest::SetUp();
    WriteFixture(FFolder);
    // The assertions inside Compile merely return from Compile. The wrapper makes a failure there
    // end this set-up too, before the form is used.
    ASSERT_NO_FATAL_FAILURE(Compile("Events.pas"));
    // the tree list's nodes (no form-file form for them)
    auto* tree = qobject_cast<TXPTreeList*>(W("TreeList1"));
    // The columns are defined first, then two nodes without a parent. Node 0 shows "a" in its
    // first cell and node 1 shows "b"; the expected lines of the tree list's rows are written in
    // terms of these texts.
    tree->SetColumns({"Name", "Value"});
    tree->Model().AddNode(nullptr, {"a", "1"});
    tree->Model().AddNode(nullptr, {"b", "2"});
    // Called once, after both nodes are in the model, so that the view catches up with it.
    tree->NodesChanged();
  }
  // Shows tab `from`, forgets what that logged, then turns to tab `to`.
  void Turn(int from, int to) {
    auto* pages = static_cast<TWinXPPageControl*>(W("PageControl1"));
    // Puts the pages in a known state first. If the target tab were already showing, the second
    // switch would change nothing and log nothing.
    pages->SetTabIndex(from);
    TakeLog();
    // What this switch logs is left in the log for the caller: the hide of one sheet, the show of
    // the other and the page control's own change events.
    pages->SetTabIndex(to);
  }
  // Shows the form and makes it the active window, so that focus changes reach the controls.
  void Activate() {
    // what is pending first (a combo's list shown and hidden may still be on its way to the window system)
    QApplication::processEvents();
    Form->show();
    // Done both before and after the queued events are processed, so that the form is the active
    // window on return even if that processing moved the activation.
    QApplication::setActiveWindow(Form);
    QApplication::processEvents();
    QApplication::setActiveWindow(Form);
  }
};

// One row: a control's event, what makes it happen, and the lines its routine logs (after the
// "Control.Event" it starts with).
struct TRow {
  // The two names joined by a dot are also the prefix by which this row's lines are found in the
  // log.
  std::string Control, Event;
  // Receives the fixture and the control's widget. For Timer1 the widget is null, so that row must
  // use the fixture alone.
  std::function<void(ScriptFormEvents&, QWidget*)> Action;
  // An empty vector and a vector with one empty string differ. Empty means "take the lines from
  // GenericLog"; {""} means exactly one line without parameters.
  std::vector<std::string> Logged;
};

// The action that fires an event on any control, for the events every control fires alike.
std::function<void(ScriptFormEvents&, QWidget*)> Generic(const std::string& event) {
  // Unknown events fall through to the null function at the end, which the collecting code reports
  // as a missing action. An event handled here normally needs its expected line in GenericLog as
  // well, unless it logs no parameters.
  if (event == "OnMouseDown")
    return [](ScriptFormEvents&, QWidget* w) {
      QWidget* t = MouseTarget(w);
      // Shift held with the left button gives the shift state 1 + 8 = 9 in the log.
      Mouse(t, QEvent::MouseButtonPress, {3, 4}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
      // The release keeps the control from staying pressed into the next row. Its own log line
      // belongs to OnMouseUp and is filtered out.
      Mouse(t, QEvent::MouseButtonRelease, {3, 4}, Qt::LeftButton, Qt::NoButton);
    };
  if (event == "OnMouseUp")
    return [](ScriptFormEvents&, QWidget* w) {
      QWidget* t = MouseTarget(w);
      // The right button this time, so the logged button is 1. At the release no button is held
      // any more, which leaves Ctrl alone in the shift state: 4.
      Mouse(t, QEvent::MouseButtonPress, {3, 4}, Qt::RightButton, Qt::RightButton);
      Mouse(t, QEvent::MouseButtonRelease, {3, 4}, Qt::RightButton, Qt::NoButton, Qt::ControlModifier);
    };
  if (event == "OnMouseMove")
    return [](ScriptFormEvents&, QWidget* w) {
      // A move reports no changed button, yet the left one is held, hence the shift state 8.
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
  // The character comes from the text "q" and not from the key code: the log shows 113, the
  // lower-case letter.
  if (event == "OnKeyPress")
    return [](ScriptFormEvents&, QWidget* w) { Key(w, QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q"); };
  if (event == "OnEnter" || event == "OnExit")
    return [event](ScriptFormEvents& f, QWidget* w) {
      // Focus events need an active window, so the form is shown and activated first. Those steps
      // may log focus lines of their own.
      f.Activate();
      // the focus comes from a control beside it and goes back there
      QWidget* other = f.W(w == f.W("Button1") ? "CheckBox1" : "Button1");
      // Parks the focus elsewhere, so that giving it to the control is a real change even when the
      // control already had it. The log is then emptied, which leaves one enter and one exit.
      other->setFocus();
      f.TakeLog();
      w->setFocus();
      // Entering and leaving happen in the same action, which therefore serves both events; the
      // row's prefix selects the line that counts.
      other->setFocus();
    };
  // One pixel wider than now, whatever the size is, because Qt sends no resize event for an
  // unchanged size. The control stays wider afterwards, so rows that depend on a size set it
  // themselves.
  if (event == "OnResize") return [](ScriptFormEvents&, QWidget* w) { w->resize(w->width() + 1, w->height()); };
  return nullptr;
}

// What the generic actions log: mouse at (3, 4) and (5, 6) of the widget that takes the mouse, in the
// control's coordinates; F5 is key 116; ssShift 1, ssCtrl 4, ssLeft 8; mbLeft 0, mbRight 1; 'q' is 113.
std::vector<std::string> GenericLog(const std::string& event, QWidget* w) {
  // The mouse goes to the viewport while scripts see coordinates of the control. With a viewport
  // inset by 2 pixels, a press at (3, 4) is expected in the log as 5 6; for controls without a
  // viewport the offset is zero.
  const QPoint off = MouseTarget(w) == w ? QPoint() : MouseTarget(w)->pos();
  auto at = [&](int x, int y) { return std::to_string(x + off.x()) + " " + std::to_string(y + off.y()); };
  if (event == "OnMouseDown") return {" 0 9 " + at(3, 4)};
  if (event == "OnMouseUp") return {" 1 4 " + at(3, 4)};
  if (event == "OnMouseMove") return {" 8 " + at(5, 6)};
  if (event == "OnKeyDown") return {" 116 1"};
  if (event == "OnKeyUp") return {" 116 4"};
  if (event == "OnKeyPress") return {" 113"};
  // Everything else is a notification with no parameters beyond the sender: one line, nothing
  // after the event's name.
  return {""};
}

// ---- dragging and docking ----

// Sets how a control drags, as a form file would.
void SetDrag(ScriptFormEvents& f, const std::string& name, const std::string& mode, const std::string& kind) {
  // Goes through the published members by name and sets them from text, so no C++ type of the
  // control is needed. The control has to publish DragMode.
  classlib::TComponent* c = f.S->Module()->FindComponent(name);
  c->ClassType()->FindMember("DragMode")->Set(c, mode);
  // DragKind is set where the class publishes it and left alone elsewhere, so the same helper
  // works for controls that can be dragged but not docked.
  if (const classlib::TPublishedMember* k = c->ClassType()->FindMember("DragKind")) k->Set(c, kind);
}

// A left press on a control and the pressed mouse moved to a point of another (the list box starts its drag
// with a move of its own first); released there when asked.
void DragTo(ScriptFormEvents& f, const std::string& from, const std::string& to, QPoint at, bool release) {
  // Press and move go to different widgets, each in its own coordinates, since the events are sent
  // directly and not routed by position.
  QWidget* source = MouseTarget(f.W(from));
  QWidget* target = MouseTarget(f.W(to));
  Mouse(source, QEvent::MouseButtonPress, {3, 4}, Qt::LeftButton, Qt::LeftButton);
  if (from == "ListBox1") Mouse(source, QEvent::MouseMove, {4, 5}, Qt::NoButton, Qt::LeftButton);
  Mouse(target, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  // Without the release the drag is still under way on return. The caller then has to end it, as
  // the rows here do with Escape, or it would reach into the next row.
  if (release) Mouse(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Puts the controls a dock moved back where the form file had them, and takes the sheets docks made away.
class TUndock {
 public:
  // Remembers parent and geometry before any dock happens, so it has to be constructed ahead of
  // the drag. The names are the controls whose event lists include the docking events.
  explicit TUndock(ScriptFormEvents& f) : F(f) {
    for (const char* name : {"Button1", "ExtPanel1", "PageControl1", "Edit1", "ButtonEdit1", "DirectoryEdit1",
                             "FileNameEdit1", "ProgressBar1", "ListBox1", "ComboBox1", "CheckBox1"}) {
      QWidget* w = f.W(name);
      FPlaces.push_back({name, w, w->parentWidget(), w->geometry()});
    }
  }
  // The order matters. Controls go back to their old parents first; deleting a sheet or floating
  // window while a control is still docked in it would delete that control too, because Qt widgets
  // own their children.
  ~TUndock() {
    for (const TPlace& p : FPlaces) {
      // Reparenting hides a widget, which is why it is shown again below. Controls still under
      // their old parent skip this step.
      if (p.Widget->parentWidget() != p.Parent) p.Widget->setParent(p.Parent);
      auto* face = dynamic_cast<TControlFace*>(F.S->Module()->FindComponent(p.Name));
      // Comes before the geometry, so that the saved rectangle has the last word on where the
      // control ends up.
      face->SetAlign(0);
      p.Widget->setGeometry(p.Geometry);
      p.Widget->show();
    }
    // The form file defines two sheets, at indexes 0 and 1, so whatever sits from index 2 onwards
    // was added by a dock. Deleting a page takes it out of the count, which is what ends the loop.
    auto* pages = static_cast<TWinXPPageControl*>(F.W("PageControl1"));
    while (pages->PageCount() > 2) delete pages->GetPage(2);
    // Floating windows are recognised by a property they carry. The form and the windows of other
    // tests lack it and are left alone.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->property("quill_float_host").toBool()) delete top;
    QApplication::processEvents();  // the sheets and windows a dock left empty
  }

 private:
  // The pointers are borrowed: the widgets and their parents belong to the form, which outlives
  // the guard.
  struct TPlace {
    std::string Name;
    QWidget* Widget;
    QWidget* Parent;
    QRect Geometry;
  };
  ScriptFormEvents& F;
  std::vector<TPlace> FPlaces;
};

// Just the press, with the character 27 as its text. It is how rows call off a drag that was not
// released.
void Escape(QWidget* w) { Key(w, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b"); }

// The row of a drag, dock or context-menu event: the source is another control for a target's events, the
// target a button (the check box for the button) for a source's, the dock site the extended panel (the page
// control for the panel) for a docked control's, and the button is docked into a site for the site's events.
bool DragRow(const std::string& control, const std::string& event, TRow& row) {
  // A control cannot stand in for its own counterpart, so the button is paired with the check box
  // and everything else with the button.
  const std::string other = control == "Button1" ? "CheckBox1" : "Button1";
  const std::string site = control == "ExtPanel1" ? "PageControl1" : "ExtPanel1";
  const std::string otherSite = control == "ExtPanel1" ? "PageControl1" : "ExtPanel1";
  using F = ScriptFormEvents;
  // Wraps the steps of a drag with what they need around them. Everything is captured by value,
  // because the rows are run long after this function has returned.
  auto drag = [](std::string source, std::string kind, std::function<void(F&)> steps) {
    return [source, kind, steps](F& f, QWidget*) {
      f.Form->show();
      // Restores the layout when the action ends, after the steps and the reset of the drag mode,
      // even for a row that merely drags and docks nothing.
      TUndock undock(f);
      SetDrag(f, source, "dmAutomatic", kind);
      // Showing the form and setting the mode may log lines; they are dropped so that the row sees
      // the drag alone.
      f.TakeLog();
      steps(f);
      // With an automatic drag mode left on, the plain presses of later rows would start drags of
      // this control.
      SetDrag(f, source, "dmManual", "dkDrag");
    };
  };
  // Two different points, so that the lines for entering and for moving can be told apart by their
  // coordinates.
  const QPoint at(5, 6), on(6, 7);
  if (event == "OnStartDrag" || event == "OnStartDock") {
    row = {control, event, drag(control, event == "OnStartDrag" ? "dkDrag" : "dkDock", [control](F& f) {
             // The control is dragged over itself, as the start of the drag is all that is of
             // interest. Escape then ends it. The logged False says that DragObject arrives
             // unassigned, for the handler to fill.
             DragTo(f, control, control, {3, 4}, false);
             Escape(f.W(control));
           }),
           {" False"}};
  } else if (event == "OnDragOver" || event == "OnDockOver") {
    // A dock is done with Button1 as the source, a plain drag with the counterpart chosen above.
    // The dock events are published by ExtPanel1 and PageControl1, so the button is not its own
    // site.
    const bool dock = event == "OnDockOver";
    const std::string source = dock ? "Button1" : other;
    row = {control, event, drag(source, dock ? "dkDock" : "dkDrag", [source, control, at, on](F& f) {
             DragTo(f, source, control, at, false);
             Mouse(MouseTarget(f.W(control)), QEvent::MouseMove, on, Qt::NoButton, Qt::LeftButton);
             Escape(f.W(control));
           }),
           // entering (0), moving (2), left by the Escape (1) where the mouse was last
           {" " + source + " 5 6 0 True", " " + source + " 6 7 2 True", " " + source + " 6 7 1 True"}};
  } else if (event == "OnDragDrop" || event == "OnDockDrop") {
    // Same pairing as for dragging over, but the mouse is released on the target, which is what
    // makes it a drop.
    const bool dock = event == "OnDockDrop";
    const std::string source = dock ? "Button1" : other;
    row = {control, event, drag(source, dock ? "dkDock" : "dkDrag", [source, control, at](F& f) {
             DragTo(f, source, control, at, true);
           }),
           {" " + source + " 5 6"}};
  } else if (event == "OnEndDrag" || event == "OnEndDock") {
    // Here the control itself is the source, and the line names the target it was released on with
    // the point inside that target. A dock ends on a site, a drag on the counterpart.
    const bool dock = event == "OnEndDock";
    const std::string target = dock ? site : other;
    row = {control, event, drag(control, dock ? "dkDock" : "dkDrag", [control, target, at](F& f) {
             DragTo(f, control, target, at, true);
           }),
           {" " + target + " 5 6"}};
  } else if (event == "OnGetSiteInfo") {
    // the site's rectangle and 10 pixels around it; the mouse at (5, 6) of the site
    const QSize size = control == "ExtPanel1" ? QSize(100, 60) : QSize(200, 120);
    // The area is the site grown by 10 pixels on each side. For ExtPanel1 at 100 by 60 that makes
    // 120 by 80, and for PageControl1 at 200 by 120 it makes 220 by 140. The mouse at (5, 6) of
    // the site lies at (15, 16) from the corner of the area.
    row = {control, event, drag("Button1", "dkDock", [control, at, size](F& f) {
             // Earlier rows changed the widths of these controls, and the expected numbers are
             // computed from the form file's sizes.
             f.W(control)->resize(size);
             DragTo(f, "Button1", control, at, false);
             Escape(f.W(control));
           }),
           {" Button1 " + std::to_string(size.width() + 20) + " " + std::to_string(size.height() + 20) + " 15 16 True"}};
  } else if (event == "OnUnDock") {
    const std::string to = control == "ExtPanel1" ? "PageControl1" : "ExtPanel1";
    row = {control, event, drag("Button1", "dkDock", [control, to, at](F& f) {
             // The button has to be docked in the site before it can leave it. The log of that
             // first dock is dropped, and the second drag to the other site raises the event under
             // test, which names the new target.
             DragTo(f, "Button1", control, at, true);
             f.TakeLog();
             DragTo(f, "Button1", to, at, true);
           }),
           {" Button1 " + to + " True"}};
    (void)otherSite;
  } else if (event == "OnContextPopup") {
    // The same event twice, with two reasons. A menu asked for by mouse hands over the point; one
    // asked for by keyboard has no point, and the script receives -1 -1 whatever position the
    // event carried.
    row = {control, event, [](F&, QWidget* w) {
             QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(3, 4), w->mapToGlobal(QPoint(3, 4)));
             QApplication::sendEvent(w, &mouse);
             QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(0, 0), w->mapToGlobal(QPoint(0, 0)));
             QApplication::sendEvent(w, &keyboard);
           },
           {" 3 4 False", " -1 -1 False"}};
  } else if (event == "OnMoved") {
    // the splitter 20 pixels to the right: the panel before it 20 wider
    row = {control, event, [](F& f, QWidget* w) {
             f.Form->show();
             Mouse(w, QEvent::MouseButtonPress, {1, 5}, Qt::LeftButton, Qt::LeftButton);
             Mouse(w, QEvent::MouseMove, {21, 5}, Qt::NoButton, Qt::LeftButton);
             Mouse(w, QEvent::MouseButtonRelease, {21, 5}, Qt::LeftButton, Qt::NoButton);
             // Pressed at x = 1 and moved to x = 21, the splitter travels 20 pixels, so the panel
             // goes from 80 to 100. The 80 is the form file's width, so this holds for the first
             // move on a freshly compiled form.
             EXPECT_EQ(f.W("Panel2")->width(), 100);
           },
           {""}};
  } else {
    // Leaves the row untouched; the caller goes on to the generic actions.
    return false;
  }
  return true;
}

TEST_F(ScriptFormEvents, EveryPublishedEventRunsItsRoutine) {
  // Adapts an action that needs nothing but the widget to the signature rows have.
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
         // A row under the mouse could be drawn with another state, which would show in the logged
         // numbers.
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
         // Opening and closing in one action serves this row and the next one: each reads its own
         // event's line from the same log.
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
         // Clearing the index changes the text once and the choice changes it again, hence two
         // expected lines.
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
         // Clears the current item, so that both rows are drawn with state 0. The list is rendered
         // straight into an image and does not have to be dropped down.
         c->SetItemIndex(-1);
         c->PopupList()->RenderToImage();
       }),
       {" 0 16 0", " 1 16 0"}},
      {"ExtPanel1", "OnPaint", run([](QWidget* w) { static_cast<TXPExtPanel*>(w)->RenderToImage(); }), {""}},
      {"ScrollBar1", "OnChange", run([](QWidget* w) { static_cast<TCustomXPScrollBar*>(w)->SetPosition(3); }), {""}},
      // the second arrow: scLineDown (1) to position 4, and scEndScroll (8) at the release
      {"ScrollBar1", "OnScroll", run([](QWidget* w) {
         auto* bar = static_cast<TCustomXPScrollBar*>(w);
         // A known starting position: one step of the arrow then leads to 4 whatever earlier rows
         // did.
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
         // Clears the current node so that the old one is reported as none, which NodeText writes
         // as '-'. The log is emptied again because this change is an event too.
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
         // The change of text lies between the start and the end of the edit, and the one line
         // expected is for the end, when the cell already reads "z".
         m.Node(0)->SetText(0, "z");
         m.EndEdit();
         // Puts the text back for the rows that follow, which expect "a". As it is set outside an
         // edit, it logs nothing.
         m.Node(0)->SetText(0, "a");
       }),
       {" z"}},
      // the events the grid never raises: what a caller hands them reaches the script, and back
      {"TreeList1", "OnCanChangeCellContents", run([](QWidget* w) {
         TXPTreeListModel& m = static_cast<TXPTreeList*>(w)->Model();
         // Starts as the opposite of what the handler sets, so the False afterwards proves that
         // the var parameter came back from the script.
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
         // False here, True in the row before: the two lines show that the value logged is the one
         // handed in and not a default.
         bool allow = false;
         static_cast<TXPTreeList*>(w)->Model().OnCanOverwriteSelection(allow);
       }),
       {" False"}},
      {"TreeList1", "OnReadCellData", run([](QWidget* w) {
         TXPTreeListModel& m = static_cast<TXPTreeList*>(w)->Model();
         // The routine logs [old] on entry and then assigns 'read', so the row checks the value on
         // its way in and on its way out.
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
         // Two strings are handed over: the script logs their count 2, the first one x and the
         // target column 1.
         m.OnUpdateNodeFromColumnStrings(m.Node(1), {"x", "y"}, 1);
       }),
       {" b 2 x 1"}},
      {"Timer1", "OnTimer", [](ScriptFormEvents& f, QWidget*) {
         // A timer has no widget, so it is found as a component and switched through its published
         // Enabled member.
         classlib::TComponent* timer = f.S->Module()->FindComponent("Timer1");
         timer->ClassType()->FindMember("Enabled")->Set(timer, true);
         // Until the timer's own line is there (a late line of an earlier row is no tick), one pass of the
         // loop at a time: a pass fires a due timer once, a timed run of the loop fires a 1 ms timer again.
         auto ticked = [&f] {
           // Reads the log without emptying it, since the line found here is the one the row is
           // checked on afterwards.
           script::Variant log;
           f.S->CallFunction("PeekLog", log);
           return log.AsString().find("Timer1.OnTimer") != std::string::npos;
         };
         // The limit of 1000 passes keeps a timer that does not fire from repeating the loop for
         // ever. Between checks the loop sleeps until an event arrives.
         for (int i = 0; i < 1000 && !ticked(); ++i) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
         // Switched off at once, because the row expects exactly one tick.
         timer->ClassType()->FindMember("Enabled")->Set(timer, false);
       },
       {""}},
  };
  std::vector<TRow> rows;
  // Looks for an action in a fixed order: the special rows first, then drag and dock, then the
  // generic ones. A special row thus overrides the generic action, as the list box's OnClick does.
  auto add = [&](const std::string& control, const std::string& event) {
    for (const TRow& r : special)
      if (r.Control == control && r.Event == event) return rows.push_back(r);
    if (TRow r; DragRow(control, event, r)) return rows.push_back(r);
    auto action = Generic(event);
    // The assertion returns from this lambda alone. The test is marked as failed, but the
    // remaining events are still collected and run.
    ASSERT_TRUE(action) << control << "." << event << " has no action";
    rows.push_back({control, event, action, {}});
  };
  // A std::function and not auto, because the lambda calls itself for the children and needs a
  // name that already has a type.
  std::function<void(const TControl&)> collect = [&](const TControl& c) {
    for (const std::string& e : c.Events) add(c.Name, e);
    for (const TControl& child : c.Children) collect(child);
  };
  for (const TControl& c : kControls) collect(c);
  // Guards against a table that has lost its contents: with few or no rows the loop below would
  // pass without testing much.
  ASSERT_GT(rows.size(), 150u);

  // All rows share one form and run in the order of kControls, so a row has to set up what it
  // depends on and undo what would disturb the later ones.
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Control + "." + row.Event);
    // W leads to a widget, which the timer does not have.
    QWidget* w = row.Control == "Timer1" ? nullptr : W(row.Control);
    // a sheet's events need it shown
    static_cast<TWinXPPageControl*>(W("PageControl1"))->SetTabIndex(row.Control == "TabSheet2" ? 1 : 0);
    // Drops what the tab switch logged, so that it is not counted as the row's.
    TakeLog();
    row.Action(*this, w);
    // Evaluated after the action, because the generic lines depend on where the viewport sits in
    // the control.
    const std::vector<std::string> expected = row.Logged.empty() ? GenericLog(row.Event, w) : row.Logged;
    std::vector<std::string> seen;
    const std::string prefix = row.Control + "." + row.Event;
    // The prefix has to be followed by the end of the line or a blank. Otherwise
    // "ListBox1.OnClickCheck" would be taken for a line of "ListBox1.OnClick", since it starts
    // with the same text.
    for (const std::string& line : TakeLog())
      if (line.rfind(prefix, 0) == 0 && (line.size() == prefix.size() || line[prefix.size()] == ' '))
        seen.push_back(line.substr(prefix.size()));
    // Compares number and order as well as content, so an event fired twice fails just like one
    // not fired.
    EXPECT_EQ(seen, expected);
    // a list left down by the row goes up again
    for (const char* name : {"ComboBox1", "GridCombo1"})
      if (auto* c = qobject_cast<TXPCustomComboBox*>(W(name)); c && c->DroppedDown()) c->Combo().CloseUp(false);
  }
  // what the handlers drew on the controls' canvases, and the constraint that came back
  QImage list = static_cast<TXPListBox*>(W("ListBox1"))->RenderToImage();
  // Script colours keep red in the low byte, so $0000FF is red. The point lies in the first row,
  // which the handler filled.
  EXPECT_EQ(list.pixel(40, 2 + 8), qRgb(255, 0, 0));
  QImage panel = static_cast<TXPExtPanel*>(W("ExtPanel1"))->RenderToImage();
  // The handler filled the square from (0, 0) to (10, 10) with $00FF00, and the point is inside
  // it.
  EXPECT_EQ(panel.pixel(5, 5), qRgb(0, 255, 0));
  // The script asked for 150, and the handler lowered the maximum to 120 before the size was
  // applied. OnConstrainedResize is the last of the panel's rows, so no later one changes the
  // width again.
  EXPECT_EQ(W("Panel1")->width(), 120);
}

}  // namespace

namespace {

// The form's own events: its window shown, activated, resized, clicked, typed at while it has the focus,
// deactivated and closed.
TEST_F(ScriptFormEvents, TheFormsOwnEvents) {
  // Empties the whole log and returns the lines of one event, without the prefix. The check of the
  // next character keeps "Form1.OnCloseQuery" out of the lines for OnClose.
  auto lines = [this](const std::string& event) {
    std::vector<std::string> seen;
    const std::string prefix = "Form1." + event;
    for (const std::string& line : TakeLog())
      if (line.rfind(prefix, 0) == 0 && (line.size() == prefix.size() || line[prefix.size()] == ' '))
        seen.push_back(line.substr(prefix.size()));
    return seen;
  };
  // The event happened while the set-up compiled the script, so its line is read before the first
  // step empties the log.
  EXPECT_EQ(lines("OnCreate"), std::vector<std::string>{""});
  const QPoint free(590, 350);  // no control there
  // A second window for the activation to go to and come from.
  QWidget other;
  // The steps build on one another and run in this order: the form is shown first, and the last
  // ones close it.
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
         // Drops what was logged while the other window took over, leaving the form's own
         // activation.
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
         // The key steps need the focus on the form; the two that follow rely on it still being
         // there.
         Form->setFocus();
         // 113 is the code of F2 here, three below the 116 of F5. That the letter q has the same
         // number in GenericLog is a coincidence: one is a key code, the other a character.
         Key(Form, QEvent::KeyPress, Qt::Key_F2, Qt::ControlModifier, {});
       },
       {" 113 4"}},
      {"OnKeyPress", [&] { Key(Form, QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w"); }, {" 119"}},
      {"OnKeyUp", [&] { Key(Form, QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier, {}); }, {" 113 0"}},
      {"OnDeactivate",
       [&] {
         // The form has to be active before it can lose the activation.
         Activate();
         TakeLog();
         QApplication::setActiveWindow(&other);
       },
       {""}},
      // the close: CanClose starts True, Action caHide (1)
      {"OnCloseQuery", [&] { Form->close(); }, {" True"}},
      {"OnHide",
       [&] {
         // The step before has closed the window, and closing a hidden one would hide nothing.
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
    // Delivers what the action left in the queue before the log is read.
    QApplication::processEvents();
    EXPECT_EQ(lines(step.Event), step.Logged);
  }
  // Closing hides the window and leaves the object alive: the pointer is still good here and in
  // the steps that show the form again.
  EXPECT_FALSE(Form->isVisible());
}

}  // namespace

namespace {

// What key handlers change: a character the edit then types instead, a key cleared before the list box
// moves, and the form's handlers first while it previews its controls' keys.
class ScriptFormKeys : public ::testing::Test {
 protected:
  // Needs no folder of its own, because the script comes from the test data. The scripter is a
  // local of the test and is gone before the classes are unregistered, the same order the other
  // fixture keeps.
  void SetUp() override { RegisterScriptForms(); }
  void TearDown() override { UnregisterScriptForms(); }
};

TEST_F(ScriptFormKeys, HandlersChangeOrClearTheKeyBeforeTheControl) {
  script::TDCScripter s;
  // QUILL_TEST_DATA is a macro for the data folder, supplied by the build.
  s.SetScriptFile(std::string(QUILL_TEST_DATA) + "/script_forms/KeyHooks.pas");
  ASSERT_NO_THROW(s.Compile());
  auto* edit = qobject_cast<TCustomXPEdit*>(WidgetOf(s.Module()->FindComponent("Edit1")));
  auto* list = qobject_cast<TXPListBox*>(WidgetOf(s.Module()->FindComponent("ListBox1")));
  // The casts give null for a missing control or one of another class; the test stops here before
  // using them.
  ASSERT_TRUE(edit && list);
  auto call = [&](const std::string& routine) {
    script::Variant r;
    s.CallFunction(routine, r);
  };
  for (auto [key, text] : {std::pair{Qt::Key_A, "a"}, {Qt::Key_B, "b"}, {Qt::Key_1, "1"}, {Qt::Key_Z, "z"}})
    Press(edit, key, Qt::NoModifier, text);
  // a and b upper-cased by their codes, 1 refused, z replaced by the text 'Z'
  EXPECT_EQ(edit->Text(), "ABZ");

  // The first item is current from the start, which the single step to 1 depends on.
  ASSERT_EQ(list->ItemIndex(), 0);
  Press(list, Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 1);
  // From here on the script's handler clears Down. The Up further on still works, so it is the key
  // that is blocked and not the list.
  call("BlockDown");
  Press(list, Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 1);  // the handler cleared the key first
  Press(list, Qt::Key_Up);
  EXPECT_EQ(list->ItemIndex(), 0);

  // the form's handler sees the controls' keys only while it previews them
  Press(edit, Qt::Key_Home);
  call("PreviewKeys");
  // Home has put the cursor before the A, so a Delete that got through would remove it. The
  // unchanged text shows that the form's handler took the key first.
  Press(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->Text(), "ABZ");
  Press(list, Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 0);  // the form took Down too
  call("StopPreview");
  // The same key at the same cursor position as before: with the preview off it reaches the edit
  // and removes the A.
  Press(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->Text(), "BZ");
}

}  // namespace

namespace {

// A seeded storm of clicks, moves, keys and focus changes over every control of the form: every handler
// runs without failing, and the script still answers afterwards.
TEST_F(ScriptFormEvents, ASeededStormOfInput) {
  // Without an active window the focus changes in the storm would not reach the controls.
  Activate();
  std::vector<QWidget*> widgets;
  for (const TControl& c : kControls) {
    // The timer has no widget to send input to.
    if (c.Class == "TTimer") continue;
    widgets.push_back(W(c.Name));
    // Goes one level down, which is as deep as the table nests.
    for (const TControl& child : c.Children) widgets.push_back(W(child.Name));
  }
  const int keys[] = {Qt::Key_A, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Backspace,
                      Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_Tab, Qt::Key_Space, Qt::Key_F4};
  // The fixed seed gives the same series of numbers in each run, so a failure can be repeated.
  std::mt19937 random(44);
  for (int step = 0; step < 400; ++step) {
    QWidget* w = widgets[random() % widgets.size()];
    QWidget* t = MouseTarget(w);
    // The lower bound of 1 avoids a division by zero for a widget that has no width or height; the
    // point is then 0 on that axis.
    const QPoint at(static_cast<int>(random() % std::max(1, t->width())), static_cast<int>(random() % std::max(1, t->height())));
    switch (random() % 5) {
      case 0: Click(t, at); break;
      case 1: DoubleClick(t, at); break;
      case 2: Mouse(t, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); break;
      case 3: {
        const int key = keys[random() % std::size(keys)];
        // About one key in three is sent with Alt, which brings in combinations such as Alt with
        // Down or F4.
        const auto mods = random() % 3 == 0 ? Qt::AltModifier : Qt::NoModifier;
        // The letter is the one key with a text; the others arrive as bare key codes.
        Press(w, key, mods, key == Qt::Key_A ? "a" : QString());
        break;
      }
      default: w->setFocus(); break;
    }
    // Queued work is let through at step 0 and every 50 steps after it, so input also piles up
    // between passes.
    if (step % 50 == 0) QApplication::processEvents();
    // An open list is closed about half the time, so part of the input meets a combo that is still
    // dropped down. The random number is drawn just for an open list, which means a change in the
    // controls' behaviour also shifts the rest of the series.
    for (const char* name : {"ComboBox1", "GridCombo1"})
      if (auto* c = qobject_cast<TXPCustomComboBox*>(W(name)); c && c->DroppedDown() && random() % 2) c->Combo().CloseUp(false);
  }
  // Two calls on purpose. The first shows that handlers ran and that the script still answers; the
  // second finds the log emptied by the first.
  EXPECT_FALSE(TakeLog().empty());
  EXPECT_TRUE(TakeLog().empty());
}

}  // namespace
