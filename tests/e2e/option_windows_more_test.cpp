// More of the option windows and the script's boxes as a person uses them, on a private X server: a file's
// page leaves the project's build settings alone; Escape and Return end the project-options window from
// the files-with-options list; a table cell typed at and tabbed through; a long value edited; a command line
// taller than the view scrolled to its end; the command lines following folders typed under Build settings;
// the script's message boxes answered by a click, or printed under --no; the inspector's divider dragged to
// the edge.
// Every step waits for what it needs to see in qhost's widget dump. Screenshots go to <build>/screenshots.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/window_session.h"

namespace fs = std::filesystem;
using namespace windowtest;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;
const std::string kOptions = "Options for demo";
const std::string kProjectOptions = "Options for Project demo";

class MoreOptionWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
    std::string folder = std::string(P_tmpdir) + "/quill-more-windows-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder.data()));
    Root = folder;
    fs::copy(kBuild + "/demo", Root / "demo", fs::copy_options::recursive);
    std::string project = e2e::ReadFile(Root / "demo" / "demo.qprj");
    const std::string relative = "ProductDir=../product";
    const size_t at = project.find(relative);
    ASSERT_NE(at, std::string::npos);
    WriteProject(project.replace(at, relative.size(), "ProductDir=" + kBuild + "/product"));
    Environment = e2e::PrivateEnvironment(Root);
    Server = std::make_unique<TXServer>();
    ASSERT_FALSE(Server->Display().empty()) << "the X server did not start";
  }
  void TearDown() override {
    Session.reset();
    Server.reset();
    if (!Root.empty()) fs::remove_all(Root);
  }

  void WriteProject(const std::string& text) {
    std::ofstream(Root / "demo" / "demo.qprj", std::ios::binary) << text;
    Before = text;
  }
  std::string Project() const { return e2e::ReadFile(Root / "demo" / "demo.qprj"); }

  // qhost started; with a title, its window up and focused (a failure when it never showed).
  bool Open(const std::vector<std::string>& arguments, const std::string& title) {
    Session = std::make_unique<TSession>(*Server, TSessionOptions{arguments, Environment, Root.string(), ""});
    if (title.empty()) return true;
    if (!Session->WaitForWindow(title)) {
      ADD_FAILURE() << "no window \"" << title << "\"\n" << Session->Output();
      return false;
    }
    Session->FocusWindow(*Session->Last.WindowTitled(title));
    Session->Settle();
    return true;
  }

  // What the window showed, for a failure's message.
  std::string Shown() {
    std::string out;
    for (const TWindow& w : Session->Last.Windows) out += "window " + w.Class + " " + w.Name + " \"" + w.Title + "\" " + w.Flags + "\n";
    for (const TWidget& w : Session->Last.Widgets)
      if (w.Name.rfind("qt_", 0) != 0) out += "  " + w.Class + " " + w.Name + " \"" + w.Text + "\" " + w.Flags + "\n";
    for (const TItem& i : Session->Last.Items) out += "  " + i.View + ": \"" + i.Text + "\" " + i.Flags + "\n";
    return out + Session->Output();
  }
  // Waits for the state; a failure names what was awaited and what showed instead.
  bool Expect(const std::function<bool(const TSnapshot&)>& what, const std::string& description) {
    const bool seen = Session->WaitFor(what, 20000);
    EXPECT_TRUE(seen) << description << "\n" << Shown();
    return seen;
  }
  // Copies: the next snapshot replaces what pointers into Session->Last point at.
  TItem Item(const std::string& view, const std::string& text, int column = 0) {
    Expect([&](const TSnapshot& s) { return s.Item(view, text, column) != nullptr; }, view + ": \"" + text + "\"");
    const TItem* item = Session->Last.Item(view, text, column);
    return item ? *item : TItem{};
  }
  TItem Value(const std::string& caption) {
    Expect(
        [&](const TSnapshot& s) {
          const TItem* row = s.Item("Inspector", caption);
          return row && s.Cell(*row, 1);
        },
        "the value of " + caption);
    const TItem* row = Session->Last.Item("Inspector", caption);
    const TItem* value = row ? Session->Last.Cell(*row, 1) : nullptr;
    return value ? *value : TItem{};
  }
  // The inspector's value cell whose text holds the part (the command line's, say).
  static const TItem* ValueHolding(const TSnapshot& s, const std::string& part) {
    for (const TItem& i : s.Items)
      if (i.View == "Inspector" && i.Column == 1 && i.Text.find(part) != std::string::npos) return &i;
    return nullptr;
  }
  TWidget Widget(const std::function<const TWidget*(const TSnapshot&)>& find, const std::string& what) {
    Expect([&](const TSnapshot& s) { return find(s) != nullptr; }, what);
    const TWidget* w = find(Session->Last);
    return w ? *w : TWidget{};
  }
  TWidget Named(const std::string& name) {
    return Widget([&](const TSnapshot& s) { return s.Widget(name); }, name);
  }
  // A button of the window titled so, by its text with or without the accelerator's "&".
  TWidget Button(const std::string& window, const std::string& text) {
    return Widget(
        [&](const TSnapshot& s) -> const TWidget* {
          const TWindow* w = s.WindowTitled(window);
          for (const TWidget& b : s.Widgets)
            if (w && b.Window == w->Index && b.Class == "QPushButton" && (b.Text == text || b.Text == "&" + text))
              return &b;
          return nullptr;
        },
        "the button " + text + " of " + window);
  }
  void Shot(const std::string& title, const std::string& name) {
    const TSnapshot s = Session->Snapshot();
    if (const TWindow* w = s.WindowTitled(title))
      Session->Screenshot(name, &w->Rect);
    else
      ADD_FAILURE() << "no window \"" << title << "\" for " << name;
  }
  // Clicks a row's caption and waits until its value cell is the current one.
  void FocusRow(const std::string& caption) {
    Session->Click(Item("Inspector", caption).Rect);
    Expect([&](const TSnapshot& s) { return Current(s, caption); }, caption + " current");
  }
  // The text of a row's value cell; empty when the row does not show.
  static std::string Value(const TSnapshot& s, const std::string& caption) {
    const TItem* row = s.Item("Inspector", caption);
    const TItem* value = row ? s.Cell(*row, 1) : nullptr;
    return value ? value->Text : "";
  }
  // The row's caption or value cell is the current one.
  static bool Current(const TSnapshot& s, const std::string& caption, const std::string& view = "Inspector") {
    const TItem* row = s.Item(view, caption);
    const TItem* value = row ? s.Cell(*row, 1) : nullptr;
    return (row && row->Has('c')) || (value && value->Has('c'));
  }
  bool Checked(const TSnapshot& s, const std::string& caption) {
    const TItem* row = s.Item("Inspector", caption);
    const TItem* value = row ? s.Cell(*row, 1) : nullptr;
    return value && value->Has('k');
  }
  int ExitCode() {
    const std::optional<int> code = Session->WaitForExit(60000);
    EXPECT_TRUE(code.has_value()) << "qhost did not end\n" << Session->Output();
    return code.value_or(-1);
  }
  // The lines of one section of the project file.
  std::string Section(const std::string& name) {
    const std::string text = Project(), head = "[" + name + "]\n";
    const size_t at = text.find(head);
    if (at == std::string::npos) return "";
    const size_t from = at + head.size(), to = text.find("\n[", from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
  }

  fs::path Root;
  std::vector<std::string> Environment;
  std::unique_ptr<TXServer> Server;
  std::unique_ptr<TSession> Session;
  std::string Before;
};

// On a file's page the build settings are the project's: their check rows take neither a click nor Space, and
// OK (after a change that is the file's) stores nothing of them for the file.
TEST_F(MoreOptionWindows, AFilesPageLeavesTheBuildSettingsAlone) {
  if (!Open({"options", "demo/demo.qprj", "src/main.c"}, kOptions)) return;
  Session->Click(Item("Tree_Group", "Build settings").Rect);
  const std::vector<std::string> checks = {"Stop after the first error", "Silent mode", "Keep temporary files",
                                           "Pass extra options to the make tool"};
  TSnapshot before = Session->Snapshot();
  for (const std::string& row : checks) {
    SCOPED_TRACE(row);
    Value(row);
    before = Session->Last;
    Session->Click(Value(row).Rect);
    Expect([&](const TSnapshot& s) { return Current(s, row); }, row + " current after the click");
    // Space, then Down: once the next row is current, the Space before it has been handled too.
    Session->Key("space Down");
    Expect([&](const TSnapshot& s) { return s.Item("Inspector", row) && !Current(s, row); },
           "the focus moved on from " + row);
    EXPECT_EQ(Checked(Session->Last, row), Checked(before, row)) << "the click or Space changed " << row;
  }
  Shot(kOptions, "qhost-file-options-build-settings");
  // A change that is the file's own, then OK.
  Session->Click(Item("Tree_Group", "C compiler").Rect);
  FocusRow("Extra options for this file");
  Session->Key("F2");
  Expect([](const TSnapshot& s) { return s.Focused() && s.Focused()->Class.find("Edit") != std::string::npos; },
         "the row's edit open");
  Session->Xdotool({"type", "--delay", "20", "ONLY_HERE"});
  Session->Key("Return");
  Expect([&](const TSnapshot& s) { return ValueHolding(s, "ONLY_HERE") != nullptr; }, "the typed options in the row");
  Session->Click(Named("Button_OK").Rect);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
  const std::string file = Section("src/main.c_Options_gnu");
  EXPECT_NE(file.find("CC_FileOptions=ONLY_HERE\n"), std::string::npos) << Project();
  for (const char* key : {"BuildFlags", "StopAfterError", "SilentMode", "KeepTmpFiles", "MakeOptions", "OutputDir"})
    EXPECT_EQ(file.find(std::string(key) + "="), std::string::npos) << key << " stored for the file:\n" << file;
}

// Once the files-with-options list has the focus, Escape cancels the window (nothing written) and Return is
// its OK.
TEST_F(MoreOptionWindows, EscapeAndReturnFromTheFilesList) {
  WriteProject(Before + "[src/main.c_Options_gnu]\nCC_Optimize=CC_O0\n[Options_gnu]\nFileList=src/main.c\n");
  const struct {
    const char* Key;
    int Exit;
  } keys[] = {{"Escape", 1}, {"Return", 0}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Key);
    if (!Open({"project-options", "demo/demo.qprj"}, kProjectOptions)) return;
    Expect([&](const TSnapshot& s) { return s.Tab("Files with Options") != nullptr; }, "the tab");
    Session->Click(Session->Last.Tab("Files with Options")->Rect);
    Session->Click(Item("Tree_Files", "src/main.c").Rect);
    Expect([](const TSnapshot& s) { return s.Focused() && s.Focused()->Name == "Tree_Files"; }, "the list focused");
    Shot(kProjectOptions, std::string("qhost-files-list-before-") + k.Key);
    Session->Key(k.Key);
    EXPECT_EQ(ExitCode(), k.Exit) << Session->Output();
    if (k.Exit == 1) {
      EXPECT_EQ(Project(), Before);
    }
  }
}

// In the table of defines typing starts an edit of the first cell, Tab goes on to the value, and closing the
// popup stores one macro with its value; the command line follows at once, and no warning of Qt's shows.
TEST_F(MoreOptionWindows, ADefineTypedWithTabIsOneMacro) {
  if (!Open({"options", "demo/demo.qprj", "--page", "CC"}, kOptions)) return;
  Expect([&](const TSnapshot& s) { return ValueHolding(s, "-Wall") != nullptr; }, "the command line");
  Session->Click(Value("Defines").Rect);
  Expect([](const TSnapshot& s) { return s.Item("Tree_Table", "", 0) != nullptr; }, "the table's new row");
  Session->Xdotool({"type", "--delay", "20", "NAME"});
  Session->Key("Tab");
  Session->Xdotool({"type", "--delay", "20", "VALUE"});
  Session->Key("Return");
  Expect(
      [](const TSnapshot& s) {
        const TItem* name = s.Item("Tree_Table", "NAME", 0);
        return name && s.Cell(*name, 1) && s.Cell(*name, 1)->Text == "VALUE";
      },
      "NAME and VALUE in one row");
  Session->Screenshot("qhost-defines-table");
  // Another define by the mouse: a double click on the new row's name, a second click on its value.
  const TItem fresh = Item("Tree_Table", "", 0);
  Session->DoubleClick(fresh.Rect.CenterX(), fresh.Rect.CenterY());
  Expect([](const TSnapshot& s) { return s.Focused() && s.Focused()->Class.find("Edit") != std::string::npos; },
         "an edit open after the double click");
  Session->Xdotool({"type", "--delay", "20", "OTHER"});
  Session->Key("Return");
  const TItem other = Item("Tree_Table", "OTHER", 0);
  const TItem* otherValue = Session->Last.Cell(other, 1);
  ASSERT_NE(otherValue, nullptr) << Shown();
  // The two clicks far enough apart not to make a double click, whatever time passes between them.
  const TRect cell = otherValue->Rect;
  Session->Click(cell.X + 6, cell.CenterY());
  Expect(
      [&](const TSnapshot& s) {
        const TItem* row = s.Item("Tree_Table", "OTHER", 0);
        return row && s.Cell(*row, 1) && s.Cell(*row, 1)->Has('c');
      },
      "the value cell current");
  Session->Click(cell.X + cell.W - 6, cell.CenterY());
  Expect([](const TSnapshot& s) { return s.Focused() && s.Focused()->Class.find("Edit") != std::string::npos; },
         "an edit open after the second click");
  Session->Xdotool({"type", "--delay", "20", "2"});
  Session->Key("Return Escape");
  Expect(
      [](const TSnapshot& s) {
        return std::none_of(s.Windows.begin(), s.Windows.end(), [](const TWindow& w) { return w.Name == "Tree_Table"; });
      },
      "the popup closed");
  Expect([](const TSnapshot& s) { return ValueHolding(s, "-DNAME=VALUE -DOTHER=2") != nullptr; },
         "the command line with both defines");
  EXPECT_NE(ValueHolding(Session->Last, "NAME=VALUE,OTHER=2"), nullptr) << Shown();
  Shot(kOptions, "qhost-defines-command-line");
  Session->Click(Named("Button_OK").Rect);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
  EXPECT_NE(Section("DefaultOptions_gnu").find("CC_Defines=NAME=VALUE,OTHER=2\n"), std::string::npos) << Project();
  EXPECT_EQ(Session->Output().find("QAbstractItemView"), std::string::npos) << Session->Output();
  EXPECT_EQ(Session->Output().find("index was invalid"), std::string::npos) << Session->Output();
}

// A value of 5,000 characters edited at its end: End, a key, Return, and the row holds it.
TEST_F(MoreOptionWindows, ALongValueEditedAtItsEnd) {
  const std::string longValue = [] {
    std::string s;
    for (int i = 0; s.size() < 5000; ++i) s += "inc/folder" + std::to_string(i) + ";";
    return s.substr(0, 5000);
  }();
  std::string project = Before;
  project.replace(project.find("CC_Include=.\n"), 13, "CC_Include=" + longValue + "\n");
  WriteProject(project);
  if (!Open({"options", "demo/demo.qprj", "--page", "CC"}, kOptions)) return;
  FocusRow("Include folders (separated by ;)");
  Session->Key("F2");
  Expect([](const TSnapshot& s) { return s.Focused() && s.Focused()->Class.find("Edit") != std::string::npos; },
         "the row's edit open");
  Session->Key("End x y z Return");
  Expect([&](const TSnapshot& s) { return ValueHolding(s, longValue + "xyz") != nullptr; }, "the keys at the end");
  Shot(kOptions, "qhost-options-long-value");
  Session->Click(Named("Button_OK").Rect);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
  EXPECT_NE(Section("DefaultOptions_gnu").find("CC_Include=" + longValue + "xyz\n"), std::string::npos);
}

// The "Command line options" row shows the whole command line, wrapped, in its five rows' height while the
// line fits and taller when it needs more; its tool tip is the line, not the caption. A short line (the
// demo's) and a long one (forty include folders) are looked at in screenshots.
TEST_F(MoreOptionWindows, TheCommandLineRowShowsTheWholeLine) {
  std::string folders;
  for (int i = 1; i <= 40; ++i) folders += (i > 1 ? ";" : "") + std::string("include/folder") + std::to_string(i);
  const struct {
    const char* Name;
    std::string Include;  // CC_Include
    bool Taller;          // the line needs more than five rows' height
  } cases[] = {{"short", ".", false}, {"long", folders, true}};
  const std::string demo = Before;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string project = demo;
    project.replace(project.find("CC_Include=.\n"), 13, "CC_Include=" + c.Include + "\n");
    WriteProject(project);
    if (!Open({"options", "demo/demo.qprj", "--page", "CC"}, kOptions)) return;
    // Room for the whole group, the long line's row too.
    Session->ResizeWindow(*Session->Last.WindowTitled(kOptions), 1000, 740);
    Expect(
        [](const TSnapshot& s) {
          const TWindow* w = s.WindowTitled(kOptions);
          return w && w->Rect.H == 740;
        },
        "the window taller");
    // Five rows' height, or more for the long line, once the rows are laid out at the values' new width.
    Expect(
        [&](const TSnapshot& s) {
          const TItem* caption = s.Item("Inspector", "Command line options");
          const TItem* line = caption ? s.Cell(*caption, 1) : nullptr;
          const TItem* plain = s.Item("Inspector", "Optimisation");
          return line && plain && (line->Rect.H > 5 * plain->Rect.H) == c.Taller && line->Rect.H >= 5 * plain->Rect.H;
        },
        "the command line's row as high as its line needs");
    const TItem line = Value("Command line options");
    EXPECT_TRUE(line.Rect.Inside(Named("Inspector").Rect)) << "the row is not in sight whole";
    EXPECT_NE(line.Text.find("-I" + c.Include.substr(c.Include.rfind(';') + 1)), std::string::npos) << line.Text;
    const TRect caption = Item("Inspector", "Command line options").Rect;
    const TRect row{caption.X, line.Rect.Y, line.Rect.X + line.Rect.W - caption.X, line.Rect.H};
    Session->Screenshot(std::string("qhost-command-line-row-") + c.Name, &row);
    // The pointer resting on the line shows it whole.
    Session->Xdotool({"mousemove", std::to_string(line.Rect.CenterX()), std::to_string(line.Rect.CenterY())});
    Expect(
        [&](const TSnapshot& s) {
          const TWindow* tip = s.WindowOfClass("QTipLabel");
          if (!tip) return false;
          for (const TWidget& w : s.Widgets)
            if (w.Window == tip->Index && w.Text == line.Text) return true;
          return false;
        },
        "a tool tip holding the whole command line");
    Session->Screenshot(std::string("qhost-command-line-tip-") + c.Name);
    Session->Click(Named("Button_Cancel").Rect);
    EXPECT_EQ(ExitCode(), 1) << Session->Output();
    Session.reset();
  }
}

// A command line taller than the view (forty include folders with long names, in the window's own size) is
// read to its end with the mouse wheel: the rows scroll until the row's last line is in sight, and they do not
// jump past it. The screenshot of the rows then shows the end of the line, the last folder's -I.
TEST_F(MoreOptionWindows, ACommandLineTallerThanTheViewScrollsToItsEnd) {
  std::string folders;
  for (int i = 1; i <= 40; ++i)
    folders += (i > 1 ? ";" : "") + std::string("include/a-folder-with-a-longer-name-") + std::to_string(i);
  std::string project = Before;
  project.replace(project.find("CC_Include=.\n"), 13, "CC_Include=" + folders + "\n");
  WriteProject(project);
  if (!Open({"options", "demo/demo.qprj", "--page", "CC"}, kOptions)) return;
  const TWidget inspector = Named("Inspector");
  const auto lineOf = [](const TSnapshot& s) -> const TItem* {
    const TItem* row = s.Item("Inspector", "Command line options");
    return row ? s.Cell(*row, 1) : nullptr;
  };
  const auto endInSight = [&](const TItem& line) {
    const int end = line.Rect.Y + line.Rect.H;
    return end > inspector.Rect.Y && end <= inspector.Rect.Y + inspector.Rect.H;
  };
  // Where the rows that show stand: it stays the same once the rows cannot scroll further.
  const auto rowsShown = [](const TSnapshot& s) {
    std::string shown;
    for (const TItem& i : s.Items)
      if (i.View == "Inspector") shown += std::to_string(i.Rect.Y) + " " + i.Text + "\n";
    return shown;
  };
  // The wheel over the rows' captions, one notch at a time, until the line's end shows or the rows stop.
  Session->Xdotool({"mousemove", std::to_string(inspector.Rect.X + 40), std::to_string(inspector.Rect.CenterY())});
  ASSERT_TRUE(Session->Settle()) << Session->Output();
  std::string shown = rowsShown(Session->Last);
  std::optional<TItem> line;
  for (int notch = 0; notch < 300; ++notch) {
    if (const TItem* l = lineOf(Session->Last)) line = *l;
    if (line && endInSight(*line)) break;
    Session->Xdotool({"click", "5"});
    ASSERT_TRUE(Session->Settle()) << Session->Output();
    const std::string now = rowsShown(Session->Last);
    if (now == shown) break;
    shown = now;
  }
  ASSERT_TRUE(line) << "the command line never showed\n" << Shown();
  EXPECT_GT(line->Rect.H, inspector.Rect.H) << "the line fits the view: nothing to scroll";
  EXPECT_NE(line->Text.find("-Iinclude/a-folder-with-a-longer-name-40"), std::string::npos) << line->Text;
  EXPECT_TRUE(endInSight(*line)) << "the line's end never came into sight: the row at " << line->Rect.Y << "+"
                                 << line->Rect.H << ", the view at " << inspector.Rect.Y << "+" << inspector.Rect.H
                                 << "\n" << Shown();
  // The pointer off the rows: no tool tip over the picture.
  Session->Xdotool({"mousemove", std::to_string(Item("Tree_Group", "C compiler").Rect.CenterX()),
                    std::to_string(Item("Tree_Group", "C compiler").Rect.CenterY())});
  Expect([](const TSnapshot& s) { return !s.WindowOfClass("QTipLabel"); }, "no tool tip");
  Session->Screenshot("qhost-command-line-row-scrolled-to-its-end", &inspector.Rect);
  Session->Click(Named("Button_Cancel").Rect);
  EXPECT_EQ(ExitCode(), 1) << Session->Output();
  EXPECT_EQ(Project(), Before);
}

// A folder typed into "Include folders" and one into "Library folders" under Build settings show at once in
// the command lines of the C compiler and the assembler (-I, after the project's own folders) and of the
// linker (-L), before OK; the include folder holds a blank and is one argument there as in the build. Cancel
// then writes nothing.
TEST_F(MoreOptionWindows, TheCommandLineRowsShowTheFoldersBeforeOK) {
  if (!Open({"options", "demo/demo.qprj"}, kOptions)) return;
  const std::string include = (Root / "new inc").string(), lib = (Root / "newlib").string();
  Session->Click(Item("Tree_Group", "Build settings").Rect);
  for (const auto& [caption, folder] :
       std::vector<std::pair<std::string, std::string>>{{"Include folders", include}, {"Library folders", lib}}) {
    SCOPED_TRACE(caption);
    FocusRow(caption);
    Session->Key("F2");
    Expect([](const TSnapshot& s) { return s.Focused() && s.Focused()->Class.find("Edit") != std::string::npos; },
           "the row's edit open");
    Session->Key("End");
    Session->Type(";" + folder);
    Session->Key("Return");
    Expect([&](const TSnapshot& s) { return Value(s, caption).find(";" + folder) != std::string::npos; },
           caption + " holding the folder");
  }
  const struct {
    const char* Group;
    std::string Argument;
  } rows[] = {{"C compiler", "\"-I" + include + "\""}, {"Assembler", "\"-I" + include + "\""}, {"Linker", "-L" + lib}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Group);
    Session->Click(Item("Tree_Group", r.Group).Rect);
    Expect([&](const TSnapshot& s) { return ValueHolding(s, r.Argument) != nullptr; }, "the command line with the folder");
  }
  Shot(kOptions, "qhost-options-linker-row-with-a-new-folder");
  Session->Click(Named("Button_Cancel").Rect);
  EXPECT_EQ(ExitCode(), 1) << Session->Output();
  EXPECT_EQ(Project(), Before);
}

// The inspector's divider dragged past the left edge stops where every caption still shows its start, and
// goes back when dragged to the right.
TEST_F(MoreOptionWindows, TheDividerKeepsTheCaptionsInSight) {
  if (!Open({"options", "demo/demo.qprj"}, kOptions)) return;
  const TWidget inspector = Named("Inspector");
  const TItem start = Value("Stop after the first error");
  const int y = start.Rect.CenterY();
  auto drag = [&](int from, int to) {
    Session->Xdotool({"mousemove", std::to_string(from), std::to_string(y), "mousedown", "1", "mousemove",
                      std::to_string((from + to) / 2), std::to_string(y), "mousemove", std::to_string(to),
                      std::to_string(y), "mouseup", "1"});
  };
  drag(start.Rect.X - 1, inspector.Rect.X - 100);
  Expect([&](const TSnapshot& s) {
           const TItem* row = s.Item("Inspector", "Stop after the first error");
           return row && s.Cell(*row, 1) && s.Cell(*row, 1)->Rect.X < start.Rect.X;
         },
         "the divider moved left");
  Session->Settle();
  Session->Screenshot("qhost-options-divider-left", &inspector.Rect);
  // Every caption keeps room for its first characters (the demo's captions start with words of four letters
  // or more: at least 30 pixels).
  int captions = 0;
  for (const TItem& i : Session->Last.Items)
    if (i.View == "Inspector" && i.Column == 0) {
      ++captions;
      EXPECT_GE(i.Rect.W, 30) << i.Text;
    }
  EXPECT_GT(captions, 3) << Shown();
  const TItem left = Value("Stop after the first error");
  drag(left.Rect.X - 1, left.Rect.X + 150);
  Expect([&](const TSnapshot& s) {
           const TItem* row = s.Item("Inspector", "Stop after the first error");
           return row && s.Cell(*row, 1) && s.Cell(*row, 1)->Rect.X >= left.Rect.X + 140;
         },
         "the divider back to the right");
  Session->Click(Named("Button_Cancel").Rect);
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_EQ(Project(), Before);
}

// The script's boxes: in the windowed host each is a window answered by a click; under --no each is printed
// with its answer, and the confirmation is No.
class ScriptBoxes : public MoreOptionWindows {
 protected:
  void SetUp() override {
    MoreOptionWindows::SetUp();
    if (IsSkipped()) return;
    std::ofstream(Root / "boxes.pas") << "begin\n"
                                         "  ShowInfo('Hello from the script');\n"
                                         "  if ConfirmNoYes('Delete everything?') then\n"
                                         "    Writeln('deleted')\n"
                                         "  else\n"
                                         "    Writeln('kept');\n"
                                         "  ShowError('The end');\n"
                                         "end.\n";
  }
};

TEST_F(ScriptBoxes, EachBoxIsAWindowAnsweredByAClick) {
  if (!Open({"script", "boxes.pas"}, "Information")) return;
  Expect([](const TSnapshot& s) { return s.WidgetWithText("Hello from the script") != nullptr; }, "the text");
  Shot("Information", "qhost-script-info-box");
  Session->Click(Button("Information", "OK").Rect);
  ASSERT_TRUE(Session->WaitForWindow("Confirm", 20000)) << Shown();
  Expect([](const TSnapshot& s) { return s.WidgetWithText("Delete everything?") != nullptr; }, "the question");
  Shot("Confirm", "qhost-script-confirm-box");
  Session->Click(Button("Confirm", "No").Rect);
  ASSERT_TRUE(Session->WaitForWindow("Error", 20000)) << Shown();
  Session->Click(Button("Error", "OK").Rect);
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_NE(Session->Output().find("kept\n"), std::string::npos) << Session->Output();
}

TEST_F(ScriptBoxes, UnderNoEachBoxIsPrintedWithItsAnswer) {
  Open({"--no", "script", "boxes.pas"}, "");
  EXPECT_EQ(ExitCode(), 0);
  // The boxes on standard error, the script's line on standard output: each in its order.
  const std::string output = Session->Output();
  size_t at = 0;
  for (const char* line :
       {"Information: Hello from the script [OK]\n", "Confirm: Delete everything? [No]\n", "Error: The end [OK]\n"}) {
    const size_t found = output.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "in order in:\n" << output;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(output.find("kept\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("deleted"), std::string::npos) << output;
}

}  // namespace
