// Dragging, docking and aligning the controls of a script form: what a drop or a dock does besides its
// events (a target that refuses, a site that keeps its control or is closed, the sheet and the floating
// window a dock makes), aligned controls with the splitters between them, and controls that size themselves
// when resized.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <fstream>

#include "controls/win_xp_page_control.h"
#include "form_fixture.h"

using namespace controls;
namespace {

class ScriptFormDrag : public ScriptFormTest {
 public:
  // Writes a form file and its script, compiles them and shows the form.
  void Load(const std::string& dfm, const std::string& pas) {
    S.reset();
    std::ofstream(FFolder / "Unit1.dfm") << dfm;
    std::ofstream(FFolder / "Unit1.pas") << pas;
    ASSERT_NO_FATAL_FAILURE(Compile("Unit1.pas"));
    Form->show();
  }
  void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // Presses on Source1 and moves the pressed mouse to (5, 6) of a control; then releases it there or
  // presses Escape.
  void Drag(const std::string& to, bool escape = false) {
    Mouse(W("Source1"), QEvent::MouseButtonPress, {3, 4}, Qt::LeftButton, Qt::LeftButton);
    Mouse(W(to), QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::LeftButton);
    if (escape) {
      QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
      QApplication::sendEvent(W(to), &e);
    } else {
      Mouse(W(to), QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
    }
  }
};

const char* const kLogUnit =
    "var L: String;\n"
    "var Welcoming, KeepDocked, SiteClosed, SiteRefuses: Boolean;\n"
    "procedure Log(S: String);\nbegin\n  L := L + S + #10;\nend;\n"
    "function TakeLog: String;\nbegin\n  Result := L;\n  L := '';\nend;\n"
    "function Num(I: Integer): String;\nbegin\n  Result := Chr(48 + I mod 10);\n  I := I div 10;\n"
    "  while I > 0 do\n  begin\n    Result := Chr(48 + I mod 10) + Result;\n    I := I div 10;\n  end;\nend;\n"
    "function NameOf(O: TObject): String;\nbegin\n  if Assigned(O) then Result := O.Name else Result := '-';\nend;\n";

const char* const kDragForm = R"(object Form1: TDragForm
  Caption = 'Drag'
  ClientWidth = 400
  ClientHeight = 300
  object Source1: TXPBitBtn
    Left = 8
    Top = 8
    Width = 75
    Height = 25
    Caption = 'Source'
    DragMode = dmAutomatic
    OnEndDrag = Source1EndDrag
    OnEndDock = Source1EndDock
  end
  object Plain1: TXPEdit
    Left = 8
    Top = 50
    Width = 100
  end
  object Refuser1: TXPEdit
    Left = 8
    Top = 80
    Width = 100
    OnDragOver = Refuser1DragOver
    OnDragDrop = Refuser1DragDrop
  end
  object Site1: TXPExtPanel
    Left = 150
    Top = 8
    Width = 100
    Height = 80
    DockSite = True
    OnGetSiteInfo = Site1GetSiteInfo
    OnDockOver = Site1DockOver
    OnUnDock = Site1UnDock
  end
  object Pages1: TWinXPPageControl
    Left = 150
    Top = 120
    Width = 200
    Height = 120
    DockSite = True
  end
end
)";

const char* const kDragScript = R"(
procedure Welcome;
begin
  Welcoming := True;
end;

procedure KeepIt;
begin
  KeepDocked := True;
end;

procedure CloseSite;
begin
  SiteClosed := True;
end;

procedure RefuseDocks;
begin
  SiteRefuses := True;
end;

procedure Source1EndDrag(Sender, Target: TObject; X, Y: Integer);
begin
  Log('EndDrag ' + NameOf(Target) + ' ' + Num(X) + ' ' + Num(Y));
end;

procedure Source1EndDock(Sender, Target: TObject; X, Y: Integer);
begin
  Log('EndDock ' + NameOf(Target) + ' ' + Num(X) + ' ' + Num(Y));
end;

procedure Refuser1DragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
begin
  Log('Over ' + Num(State));
  if not Welcoming then Accept := False;
end;

procedure Refuser1DragDrop(Sender, Source: TObject; X, Y: Integer);
begin
  Log('Drop ' + Num(X) + ' ' + Num(Y));
end;

procedure Site1GetSiteInfo(Sender: TObject; DockClient: TControl; var InfluenceRect: TRect; MousePos: TPoint;
  var CanDock: Boolean);
begin
  if SiteClosed then CanDock := False;
end;

procedure Site1DockOver(Sender: TObject; Source: TDragDockObject; X, Y: Integer; State: TDragState;
  var Accept: Boolean);
begin
  if SiteRefuses then Accept := False;
end;

procedure Site1UnDock(Sender: TObject; Client: TControl; NewTarget: TWinControl; var Allow: Boolean);
begin
  Log('UnDock ' + NameOf(NewTarget));
  if KeepDocked then Allow := False;
end;

begin
end.
)";

// Where Source1 ends up.
enum TWhere { onForm, inSite, onSheet, floating };

TEST_F(ScriptFormDrag, DropsAndDocksThatTargetsRefuseOrSitesKeep) {
  struct TCase {
    const char* Name;
    const char* Setup;  // a routine run first, or none
    bool Dock;
    bool DockFirst;  // docked into Site1 before the drag
    const char* To;
    bool Escape;
    std::vector<std::string> Log;
    TWhere Where;
  } cases[] = {
      // no OnDragOver: nothing accepts, nothing drops, the end has no target
      {"no handler", nullptr, false, false, "Plain1", false, {"EndDrag - 0 0"}, onForm},
      {"refused", nullptr, false, false, "Refuser1", false, {"Over 0", "Over 1", "EndDrag - 0 0"}, onForm},
      {"accepted", "Welcome", false, false, "Refuser1", false, {"Over 0", "Drop 5 6", "EndDrag Refuser1 5 6"}, onForm},
      {"escape", "Welcome", false, false, "Refuser1", true, {"Over 0", "Over 1", "EndDrag - 0 0"}, onForm},
      {"docked", nullptr, true, false, "Site1", false, {"EndDock Site1 5 6"}, inSite},
      {"docked, escape", nullptr, true, false, "Site1", true, {"EndDock - 0 0"}, onForm},
      // the page control gives the control a sheet of its own
      {"moved to the pages", nullptr, true, true, "Pages1", false, {"UnDock Pages1", "EndDock Pages1 5 6"}, onSheet},
      {"kept by its site", "KeepIt", true, true, "Pages1", false, {"UnDock Pages1", "EndDock - 0 0"}, inSite},
      // no site takes it: it floats, and its site lets it go to no new one
      {"closed site", "CloseSite", true, false, "Site1", false, {"EndDock - 0 0"}, floating},
      {"refusing site", "RefuseDocks", true, false, "Site1", false, {"EndDock - 0 0"}, floating},
      {"undocked to float", nullptr, true, true, "Plain1", false, {"UnDock -", "EndDock - 0 0"}, floating},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(kDragForm, std::string(kLogUnit) + kDragScript);
    classlib::TComponent* source = S->Module()->FindComponent("Source1");
    source->ClassType()->FindMember("DragKind")->Set(source, std::string(c.Dock ? "dkDock" : "dkDrag"));
    if (c.DockFirst) {
      Drag("Site1");
      ASSERT_EQ(W("Source1")->parentWidget(), W("Site1"));
      TakeLog();
    }
    if (c.Setup) Call(c.Setup);
    Drag(c.To, c.Escape);
    EXPECT_EQ(TakeLog(), c.Log);
    QWidget* w = W("Source1");
    auto* pages = static_cast<TWinXPPageControl*>(W("Pages1"));
    switch (c.Where) {
      case onForm: EXPECT_EQ(w->parentWidget(), Form); break;
      case inSite:
        EXPECT_EQ(w->parentWidget(), W("Site1"));
        EXPECT_EQ(w->pos(), QPoint(5, 6));  // where it was let go
        break;
      case onSheet:
        ASSERT_EQ(pages->PageCount(), 1);
        EXPECT_EQ(w->parentWidget(), pages->GetPage(0));
        EXPECT_EQ(pages->GetPage(0)->Caption(), "Source");
        EXPECT_EQ(w->geometry(), pages->GetPage(0)->rect());  // the sheet filled
        break;
      case floating:
        EXPECT_NE(w->window(), Form);
        EXPECT_TRUE(w->window()->windowFlags() & Qt::Tool);
        EXPECT_EQ(w->window()->size(), QSize(75, 25));
        break;
    }
    // a floating control docked again leaves no empty window behind
    if (c.Where == floating) {
      QWidget* window = w->window();
      QPointer<QWidget> alive(window);
      Mouse(w, QEvent::MouseButtonPress, {3, 4}, Qt::LeftButton, Qt::LeftButton);
      Mouse(W("Pages1"), QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::LeftButton);
      Mouse(W("Pages1"), QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
      EXPECT_EQ(w->parentWidget(), pages->GetPage(pages->PageCount() - 1));
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(alive.isNull());
    }
  }
}

const char* const kAlignForm = R"(object Form1: TAlignForm
  Caption = 'Align'
  ClientWidth = 300
  ClientHeight = 200
  object Top1: TPanel
    Align = alTop
    Height = 20
  end
  object TopSplit: TXPSplitter
    Top = 20
    Height = 4
    Align = alTop
  end
  object Bottom1: TPanel
    Align = alBottom
    Height = 30
  end
  object Left1: TPanel
    Align = alLeft
    Width = 50
  end
  object LeftSplit: TXPSplitter
    Left = 50
    Width = 5
  end
  object Right1: TPanel
    Left = 260
    Width = 40
    Align = alRight
  end
  object RightSplit: TXPSplitter
    Left = 255
    Width = 5
    Align = alRight
  end
  object Client1: TPanel
    Align = alClient
  end
end
)";

// The top ones, the bottom one, the left ones (by their Left), the right ones (the rightmost first), then the
// client fill the form's 300 x 200 and follow it to 400 x 250.
TEST_F(ScriptFormDrag, AlignedControlsFillTheFormInTurn) {
  Load(kAlignForm, std::string(kLogUnit) + "begin\nend.\n");
  const struct {
    const char* Name;
    QRect Small, Large;
  } expected[] = {
      {"Top1", {0, 0, 300, 20}, {0, 0, 400, 20}},
      {"TopSplit", {0, 20, 300, 4}, {0, 20, 400, 4}},
      {"Bottom1", {0, 170, 300, 30}, {0, 220, 400, 30}},
      {"Left1", {0, 24, 50, 146}, {0, 24, 50, 196}},
      {"LeftSplit", {50, 24, 5, 146}, {50, 24, 5, 196}},
      {"Right1", {260, 24, 40, 146}, {360, 24, 40, 196}},
      {"RightSplit", {255, 24, 5, 146}, {355, 24, 5, 196}},
      {"Client1", {55, 24, 200, 146}, {55, 24, 300, 196}},
  };
  for (const auto& e : expected) EXPECT_EQ(W(e.Name)->geometry(), e.Small) << e.Name;
  Form->resize(400, 250);
  for (const auto& e : expected) EXPECT_EQ(W(e.Name)->geometry(), e.Large) << e.Name;
}

// A splitter dragged with the mouse resizes the control of its alignment that it touches: no smaller than
// MinSize (30), and leaving MinSize to the client: 300 - 30 - (50 + 5 + 40 + 5) + 50 = 220 across,
// 200 - 30 - (20 + 4 + 30) + 20 = 136 down.
TEST_F(ScriptFormDrag, ASplitterResizesTheControlItTouches) {
  const struct {
    const char* Splitter;
    QPoint By;
    const char* Control;
    int Size;  // its width, or its height for the top splitter
  } cases[] = {
      {"LeftSplit", {30, 0}, "Left1", 80},     {"LeftSplit", {-40, 0}, "Left1", 30},
      {"LeftSplit", {500, 0}, "Left1", 220},   {"RightSplit", {-20, 0}, "Right1", 60},
      {"RightSplit", {15, 0}, "Right1", 30},   {"TopSplit", {0, 10}, "Top1", 30},
      {"TopSplit", {0, 300}, "Top1", 136},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Splitter) + " " + std::to_string(c.By.x()) + "," + std::to_string(c.By.y()));
    Load(kAlignForm, std::string(kLogUnit) + "begin\nend.\n");
    QWidget* splitter = W(c.Splitter);
    Mouse(splitter, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
    Mouse(splitter, QEvent::MouseMove, QPoint(1, 1) + c.By, Qt::NoButton, Qt::LeftButton);
    Mouse(splitter, QEvent::MouseButtonRelease, QPoint(1, 1) + c.By, Qt::LeftButton, Qt::NoButton);
    const bool down = std::string(c.Splitter) == "TopSplit";
    EXPECT_EQ(down ? W(c.Control)->height() : W(c.Control)->width(), c.Size);
    // the client takes what is left, and the splitter stays at the control's edge
    const QRect control = W(c.Control)->geometry(), split = splitter->geometry(), client = W("Client1")->geometry();
    if (std::string(c.Splitter) == "LeftSplit") {
      EXPECT_EQ(split.left(), control.right() + 1);
      EXPECT_EQ(client.left(), split.right() + 1);
    } else if (std::string(c.Splitter) == "RightSplit") {
      EXPECT_EQ(split.right() + 1, control.left());
      EXPECT_EQ(client.right() + 1, split.left());
    } else {
      EXPECT_EQ(split.top(), control.bottom() + 1);
      EXPECT_EQ(client.top(), split.bottom() + 1);
    }
  }
}

// A panel whose OnResize sizes the panel itself: the size the handler gives does not run the handler again
// (else it would run without end and overflow the stack); the next size from outside runs it again. (The
// form's showing runs it once before the rounds.)
TEST_F(ScriptFormDrag, AResizeHandlerThatSizesItsOwnControlRunsOncePerResize) {
  const struct {
    const char* Name;
    const char* Align;
    const char* Body;  // after the handler's log line
    int Width;         // the panel's width after each of the two resizes to 150
  } cases[] = {
      {"grows", "alNone", "Panel1.Width := Panel1.Width + 7;", 157},
      {"flips", "alNone", "if Panel1.Width = 90 then Panel1.Width := 80 else Panel1.Width := 90;", 90},
      // the form's alignment takes the width back, and the handler gives it again
      {"aligned", "alRight", "Panel1.Width := Panel1.Width + 7;", 157},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(std::string("object Form1: TResizeForm\n  ClientWidth = 300\n  ClientHeight = 200\n"
                     "  object Panel1: TPanel\n    Left = 8\n    Top = 8\n    Width = 100\n    Height = 40\n"
                     "    Align = ") + c.Align + "\n    OnResize = Panel1Resize\n  end\nend\n",
         std::string(kLogUnit) + "procedure Panel1Resize(Sender: TObject);\nbegin\n  Log('resize ' + Num(Panel1.Width));\n  " +
             c.Body + "\nend;\nprocedure Size150;\nbegin\n  Panel1.Width := 150;\nend;\nbegin\nend.\n");
    TakeLog();
    for (int round = 0; round < 2; ++round) {
      Call("Size150");
      EXPECT_EQ(TakeLog(), std::vector<std::string>{"resize 150"}) << round;
      EXPECT_EQ(W("Panel1")->width(), c.Width) << round;
    }
  }
}

}  // namespace
