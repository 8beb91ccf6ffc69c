// The option windows as a person uses them, on a private X server: clicked with the mouse and typed at
// (xdotool), where the controls are taken from qhost's widget dump. qhost never dies; the project file is
// exactly what OK makes of it, and unchanged after Cancel or Escape. Seeded random clicks and keys ("monkeys")
// in every window end with the window still answering. Screenshots go to <build>/screenshots.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/window_session.h"

namespace fs = std::filesystem;
using namespace windowtest;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;
const std::string kOptionsTitle = "Options for demo";
const std::string kProjectOptionsTitle = "Options for Project demo";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a person would call a control: its name, else its class and text.
std::string Label(const TWidget& w) {
  if (!w.Name.empty()) return w.Name;
  const size_t colons = w.Class.rfind("::");
  return (colons == std::string::npos ? w.Class : w.Class.substr(colons + 2)) + (w.Text.empty() ? "" : " " + w.Text);
}

// A cycle of names, turned to start with `first` (as it stands when `first` is not in it).
std::vector<std::string> StartingWith(std::vector<std::string> names, const std::string& first) {
  auto at = std::find(names.begin(), names.end(), first);
  if (at != names.end()) std::rotate(names.begin(), at, names.end());
  return names;
}

std::string Dump(const TSnapshot& s) {
  std::string out;
  for (const TWindow& w : s.Windows) out += "window " + w.Class + " \"" + w.Title + "\" " + w.Flags + "\n";
  for (const TWidget& w : s.Widgets)
    if (w.Name.rfind("qt_", 0) != 0) out += "  " + Label(w) + (w.Has('f') ? " (focus)" : "") + "\n";
  for (const TItem& i : s.Items)
    if (i.Has('c') || i.Has('k')) out += "  " + i.View + ": \"" + i.Text + "\" " + i.Flags + "\n";
  return out;
}

// The whole screen of the X server, and a part of a grab of it.
const TRect kScreen{0, 0, 1024, 768};
std::string Crop(const std::string& screen, const TRect& r) {
  std::string part;
  for (int y = std::max(0, r.Y); y < std::min(kScreen.H, r.Y + r.H); ++y) {
    const size_t at = (static_cast<size_t>(y) * kScreen.W + std::max(0, r.X)) * 3;
    const size_t width = static_cast<size_t>(std::max(0, std::min(kScreen.W, r.X + r.W) - std::max(0, r.X))) * 3;
    if (at + width <= screen.size()) part.append(screen, at, width);
  }
  return part;
}

class OptionWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
    std::string folder = std::string(P_tmpdir) + "/quill-windows-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder.data()));
    Root = folder;
    fs::copy(kBuild + "/demo", Root / "demo", fs::copy_options::recursive);
    std::string project = ReadAll(Root / "demo" / "demo.qprj");
    const size_t at = project.find("ProductDir=../product");
    ASSERT_NE(at, std::string::npos);
    project.replace(at, 21, "ProductDir=" + kBuild + "/product");
    WriteProject(project);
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
  std::string Project() const { return ReadAll(Root / "demo" / "demo.qprj"); }

  // qhost with the window up and focused; false (and a failure) when it never showed.
  bool Open(const std::vector<std::string>& arguments, const std::string& title) {
    Session = std::make_unique<TSession>(*Server, TSessionOptions{arguments, Environment, Root.string(), ""});
    if (!Session->WaitUntilActive(title)) {
      ADD_FAILURE() << "no active window \"" << title << "\"\n" << Dump(Session->Last) << Session->Output();
      return false;
    }
    return true;
  }
  bool OpenOptions() { return Open({"options", "demo/demo.qprj"}, kOptionsTitle); }
  bool OpenProjectOptions() { return Open({"project-options", "demo/demo.qprj"}, kProjectOptionsTitle); }

  // Waits for what must follow; a failure shows what the window showed instead.
  void Expect(const std::function<bool(const TSnapshot&)>& what, const std::string& description) {
    EXPECT_TRUE(Session->WaitFor(what)) << description << "\n" << Dump(Session->Last) << Session->Output();
  }
  // The helpers below hand out copies: the next snapshot replaces Session->Last, and what pointed into it.
  TItem Item(const std::string& view, const std::string& text, int column = 0) {
    Session->WaitFor([&](const TSnapshot& s) { return s.Item(view, text, column) != nullptr; });
    const TItem* item = Session->Last.Item(view, text, column);
    EXPECT_NE(item, nullptr) << view << ": no \"" << text << "\"\n" << Dump(Session->Last);
    return item ? *item : TItem{};
  }
  TWidget Widget(const std::function<const TWidget*(const TSnapshot&)>& find, const std::string& what) {
    Session->WaitFor([&](const TSnapshot& s) { return find(s) != nullptr; });
    const TWidget* widget = find(Session->Last);
    EXPECT_NE(widget, nullptr) << "no " << what << "\n" << Dump(Session->Last);
    return widget ? *widget : TWidget{};
  }
  TWidget Named(const std::string& name) {
    return Widget([&](const TSnapshot& s) { return s.Widget(name); }, name);
  }
  TWidget Showing(const std::string& text, const std::string& cls = {}) {
    return Widget([&](const TSnapshot& s) { return s.WidgetWithText(text, cls); }, "\"" + text + "\"");
  }
  // The value cell of an inspector row.
  TItem Value(const std::string& caption) {
    const TItem row = Item("Inspector", caption);
    const TItem* value = Session->Last.Cell(row, 1);
    EXPECT_NE(value, nullptr) << caption;
    return value ? *value : TItem{};
  }
  bool Checked(const std::string& caption) {
    const TItem* row = Session->Last.Item("Inspector", caption);
    const TItem* value = row ? Session->Last.Cell(*row, 1) : nullptr;
    return value && value->Has('k');
  }
  // A screenshot of a window of qhost; a failure when it is not there.
  void Shot(const std::string& title, const std::string& name) {
    const TSnapshot s = Session->Snapshot();
    if (const TWindow* w = s.WindowTitled(title))
      Session->Screenshot(name, &w->Rect);
    else
      ADD_FAILURE() << "no window \"" << title << "\" for " << name;
  }
  void ClickTab(const std::string& text) {
    Session->WaitFor([&](const TSnapshot& s) { return s.Tab(text) != nullptr; });
    const TItem* tab = Session->Last.Tab(text);
    if (tab)
      Session->Click(tab->Rect);
    else
      ADD_FAILURE() << "no tab \"" << text << "\"";
  }
  // Twice on the same spot, slower than a double click.
  void ClickAgain(const TRect& rect) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Session->Click(rect);
  }

  // qhost's exit code once the window closed; a failure when it does not end.
  int ExitCode() {
    std::optional<int> code = Session->WaitForExit(30000);
    EXPECT_TRUE(code.has_value()) << "qhost did not end\n" << Session->Output();
    return code.value_or(-1);
  }

  // The tab stops from the focused control round to it again, and for each whether it looks different with
  // the focus than without it.
  struct TStop {
    std::string Name;
    bool Shows;
  };
  std::vector<TStop> TabCycle() {
    std::vector<TStop> stops;
    Session->Settle();
    if (!Session->WaitFor([](const TSnapshot& now) { return now.Focused() != nullptr; })) {
      ADD_FAILURE() << "no control has the focus\n" << Dump(Session->Last);
      return stops;
    }
    const TSnapshot s = Session->Last;
    const TWidget* first = s.Focused();
    const std::string start = Label(*first);
    std::string name = start;
    TRect rect = first->Rect;
    std::string focused = Session->Grab(kScreen);
    for (int i = 0; i < 24; ++i) {
      Session->Key("Tab");
      // The focus has moved on when the dump says so; once qhost is ready its ring is on the screen too.
      Session->WaitFor([&](const TSnapshot& now) { return now.Focused() && Label(*now.Focused()) != name; });
      Session->Settle();
      const std::string next = Session->Grab(kScreen);
      stops.push_back({name, Crop(focused, rect) != Crop(next, rect)});
      const TWidget* now = Session->Last.Focused();
      if (!now) break;
      name = Label(*now);
      if (name == start) break;
      rect = now->Rect;
      focused = next;
    }
    return stops;
  }
  // Every enabled tab stop of the window's tab (the tab bar's own container aside).
  std::vector<std::string> TabStops(const std::string& title) {
    std::vector<std::string> names;
    Session->Settle();
    const TSnapshot s = Session->Snapshot();
    const TWindow* window = s.WindowTitled(title);
    for (const TWidget& w : s.Widgets)
      if (window && w.Window == window->Index && w.Has('t') && !w.Has('d') && w.Class != "QTabWidget")
        names.push_back(Label(w));
    std::sort(names.begin(), names.end());
    return names;
  }

  // The window at its minimum size: screenshots, and (for our own windows) nothing overlapping or cut.
  void AtMinimumSize(const std::string& title, const std::string& screenshot, bool ours = true) {
    const std::vector<std::string> faults = windowtest::AtMinimumSize(*Session, title, screenshot);
    if (!ours) return;
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << title << " at its minimum size:\n" << all;
  }

  // After random clicks and keys: Escape closes whatever is open over the window, and the window still
  // answers a click on its Cancel; the project is as it was.
  void EndsWithCancel(const std::string& title, const std::string& cancel) {
    const std::optional<int> code = CloseWithCancel(*Session, title, cancel);
    EXPECT_EQ(code, std::optional<int>(1)) << (code ? "" : Dump(Session->Snapshot())) << Session->Output();
    EXPECT_EQ(Project(), Before);
  }

  fs::path Root;
  std::vector<std::string> Environment;
  std::unique_ptr<TXServer> Server;
  std::unique_ptr<TSession> Session;
  std::string Before;
};

// The demo project after OK with "Keep temporary files" ticked, the build flags as the ticks left them (a
// choice ticked joins the end of the list). OK writes what the window changed: the build flags with one
// entry per choice join the project's option section, and the build setting goes to [KYV_gnu]; what the
// module writes of an untouched page (the other settings, the folder lists, its storage version) is not.
std::string AfterKeepTemporaryFiles(const std::string& before, const std::string& flags) {
  const std::string include = "CC_Include=.\n";
  std::string text = before;
  text.insert(text.find(include) + include.size(),
              "BuildFlags=" + flags + "\n"
              "StopAfterError=1\nSilentMode=1\nKeepTmpFiles=1\nAbsolutePathNames=0\nUseMakeOptions=1\nUserMakefile=0\n");
  return text + "[KYV_gnu]\nKeepTmpFiles=True\n";
}

// Each group clicked in turn: the highlight and the inspector follow, and the next click still works; a check
// row ticked by the mouse and toggled by Space; OK clicked.
TEST_F(OptionWindows, EveryClickIsTakenAndOKStoresIt) {
  if (!OpenOptions()) return;
  const struct {
    const char* Group;
    const char* Row;  // a row that only this group shows
  } groups[] = {{"Output", "Also write an Intel HEX image"},        {"C compiler", "Optimisation"},
                {"Assembler", "Extra assembler options"}, {"Linker", "Linker script"},
                {"Build settings", "Keep temporary files"}};
  for (const auto& g : groups) {
    Session->Click(Item("Tree_Group", g.Group).Rect);
    Expect(
        [&](const TSnapshot& s) {
          const TItem* current = s.CurrentItem("Tree_Group");
          return current && current->Text == g.Group && s.Item("Inspector", g.Row);
        },
        std::string("the tree and the inspector at ") + g.Group);
  }
  Session->Click(Value("Keep temporary files").Rect);
  Expect([&](const TSnapshot&) { return Checked("Keep temporary files"); }, "Keep temporary files ticked");
  ClickAgain(Value("Keep temporary files").Rect);
  Expect([&](const TSnapshot&) { return !Checked("Keep temporary files"); }, "Keep temporary files unticked");
  ClickAgain(Value("Keep temporary files").Rect);
  Expect([&](const TSnapshot&) { return Checked("Keep temporary files"); }, "Keep temporary files ticked again");
  // Space on the focused row toggles it.
  Session->Click(Item("Inspector", "Silent mode").Rect);
  Session->Key("space");
  Expect([&](const TSnapshot&) { return !Checked("Silent mode"); }, "Silent mode unticked by Space");
  Session->Key("space");
  Expect([&](const TSnapshot&) { return Checked("Silent mode"); }, "Silent mode ticked again by Space");
  Shot(kOptionsTitle, "qhost-options-clicked");
  Session->Click(Named("Button_OK").Rect);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
  EXPECT_EQ(Project(), AfterKeepTemporaryFiles(Before, "StopAfterError,UseMakeOptions,KeepTmpFiles,SilentMode"));
}

// Each option window opens with the focus on the page's first control, the group tree: a space typed first
// goes there (the window stays open, and the arrow key after it moves to the next group), not into OK. OK
// stays the default button: after a tick by the mouse, Return in the tree stores it and closes the window.
TEST_F(OptionWindows, ASpaceTypedFirstGoesIntoThePageAndReturnStillGivesOK) {
  const struct {
    const char* Verb;
    std::string Title;
    const char* Screenshot;
  } windows[] = {{"options", kOptionsTitle, "qhost-options-space-first"},
                 {"project-options", kProjectOptionsTitle, "qhost-project-options-space-first"}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.Verb);
    WriteProject(Before);
    if (!Open({w.Verb, "demo/demo.qprj"}, w.Title)) return;
    Expect(
        [](const TSnapshot& s) {
          return s.Focused() && s.Focused()->Name == "Tree_Group" && s.CurrentItem("Tree_Group");
        },
        "the focus on the group tree");
    const TItem* current = Session->Last.CurrentItem("Tree_Group");
    ASSERT_NE(current, nullptr);
    const TItem first = *current;
    Session->Key("space");
    Session->Key("Down");
    Expect(
        [&](const TSnapshot& s) {
          const TItem* current = s.CurrentItem("Tree_Group");
          return s.WindowTitled(w.Title) && s.Focused() && s.Focused()->Name == "Tree_Group" && current &&
                 current->Text != first.Text;
        },
        "the window open, the next group current");
    ASSERT_TRUE(Session->Alive()) << Session->Output();
    Shot(w.Title, w.Screenshot);
    Session->Click(Item("Tree_Group", "Build settings").Rect);
    Session->Click(Value("Keep temporary files").Rect);
    Expect([&](const TSnapshot&) { return Checked("Keep temporary files"); }, "Keep temporary files ticked");
    Session->Click(Item("Tree_Group", "Build settings").Rect);
    Expect([](const TSnapshot& s) { return s.Focused() && s.Focused()->Name == "Tree_Group"; },
           "the focus back on the group tree");
    Session->Key("Return");
    EXPECT_EQ(ExitCode(), 0) << Session->Output();
    EXPECT_EQ(Project(), AfterKeepTemporaryFiles(Before, "StopAfterError,SilentMode,UseMakeOptions,KeepTmpFiles"));
  }
}

// A tick, then the files-with-options list clicked and typed at: a host without hot keys takes the keys
// silently (Return and Escape go on to the window: option_windows_more_test); the tick survives to OK.
TEST_F(OptionWindows, TheFilesListTakesEveryKeyAndTheTickSurvives) {
  if (!OpenProjectOptions()) return;
  Session->Click(Value("Keep temporary files").Rect);
  Expect([&](const TSnapshot&) { return Checked("Keep temporary files"); }, "Keep temporary files ticked");
  ClickTab("Files with Options");
  const TWidget list = Named("Tree_Files");
  Session->Click(list.Rect.CenterX(), list.Rect.CenterY());
  Session->Key("a b z 1 F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 Delete ctrl+c ctrl+v ctrl+f");
  Session->Settle();
  ASSERT_TRUE(Session->Alive()) << Session->Output();
  Shot(kProjectOptionsTitle, "qhost-project-options-files");
  ClickTab("Options");
  Expect([&](const TSnapshot&) { return Checked("Keep temporary files"); }, "the tick kept");
  Session->Click(Showing("OK", "QPushButton").Rect);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
  EXPECT_EQ(Project(), AfterKeepTemporaryFiles(Before, "StopAfterError,SilentMode,UseMakeOptions,KeepTmpFiles"));
}

// Tab goes round every control in the order of the layout, each showing the focus; letters and F1-F12 keep
// qhost alive; Escape (in the module's dialog) and Cancel (in the host's) leave the project as it was.
TEST_F(OptionWindows, TheModulesDialogTabCycleAndKeys) {
  if (!OpenOptions()) return;
  const std::vector<TStop> stops = TabCycle();
  std::vector<std::string> names;
  for (const TStop& s : stops) {
    names.push_back(s.Name);
    EXPECT_TRUE(s.Shows) << s.Name << " shows no focus";
  }
  EXPECT_EQ(StartingWith(names, "Tree_Group"),
            (std::vector<std::string>{"Tree_Group", "Inspector", "EasyRichEdit", "choiceDevice", "TXPEditButton",
                                      "Choice_Toolchain", "Button_Defaults", "Button_OK", "Button_Cancel"}));
  std::vector<std::string> all = TabStops(kOptionsTitle), reached = names;
  std::sort(reached.begin(), reached.end());
  EXPECT_EQ(reached, all);
  Session->Click(Item("Tree_Group", "C compiler").Rect);
  Session->Key("a x F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 shift+F1 ctrl+F1");
  Session->Settle();
  ASSERT_TRUE(Session->Alive()) << Session->Output();
  Session->Key("Escape");
  EXPECT_EQ(ExitCode(), 1) << Session->Output();
  EXPECT_EQ(Project(), Before);
}

TEST_F(OptionWindows, TheHostsDialogTabCycleInBothTabsAndKeys) {
  if (!OpenProjectOptions()) return;
  const struct {
    const char* Tab;
    std::vector<std::string> Stops;
  } tabs[] = {{"Options",
               {"qt_tabwidget_tabbar", "Tree_Group", "Inspector", "EasyRichEdit", "choiceDevice", "TXPEditButton",
                "Choice_Toolchain", "QPushButton OK", "QPushButton Cancel"}},
              {"Files with Options", {"qt_tabwidget_tabbar", "Tree_Files", "QPushButton OK", "QPushButton Cancel"}}};
  for (const auto& t : tabs) {
    SCOPED_TRACE(t.Tab);
    ClickTab(t.Tab);
    Expect([&](const TSnapshot& s) { return s.Tab(t.Tab) && s.Tab(t.Tab)->Has('c'); }, "the tab shown");
    std::vector<std::string> names;
    for (const TStop& s : TabCycle()) {
      names.push_back(s.Name);
      EXPECT_TRUE(s.Shows) << s.Name << " shows no focus";
    }
    EXPECT_EQ(StartingWith(names, t.Stops.front()), t.Stops);
    std::vector<std::string> all = TabStops(kProjectOptionsTitle), reached = names;
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, all);
    Session->Key("a x F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12");
    Session->Settle();
    ASSERT_TRUE(Session->Alive()) << Session->Output();
  }
  Session->Click(Showing("Cancel", "QPushButton").Rect);
  EXPECT_EQ(ExitCode(), 1) << Session->Output();
  EXPECT_EQ(Project(), Before);
}

TEST_F(OptionWindows, AtTheirMinimumSizeNothingOverlapsOrIsCut) {
  if (!OpenOptions()) return;
  AtMinimumSize(kOptionsTitle, "qhost-options");
  EndsWithCancel(kOptionsTitle, "Cancel");
  if (!OpenProjectOptions()) return;
  AtMinimumSize(kProjectOptionsTitle, "qhost-project-options");
  ClickTab("Files with Options");
  Session->Settle();
  Shot(kProjectOptionsTitle, "qhost-project-options-files-minimum");
  EndsWithCancel(kProjectOptionsTitle, "Cancel");
}

// ---- monkeys ----

// Random clicks and keys in a window, then it closes by Cancel: a failure names the seed to replay it with
// (QUILL_MONKEY_SEED=N; QUILL_MONKEY_EVENTS=N sets how many events).
class OptionMonkeys : public OptionWindows {
 protected:
  void Monkey(const std::string& window, const std::vector<TRect>& avoid, unsigned seed) {
    TMonkeyOptions options;
    options.Seed = MonkeySeed(seed);
    options.Events = MonkeyEvents(200);
    options.Window = window;
    options.Avoid = avoid;
    const std::string failure = RunMonkey(*Session, options);
    EXPECT_EQ(failure, "") << "seed " << options.Seed << " (replay with QUILL_MONKEY_SEED=" << options.Seed << ")";
    ASSERT_TRUE(Session->Alive()) << "seed " << options.Seed << "\n" << Session->Output();
  }
  // A window's closing buttons, by their texts (with or without the accelerator's "&").
  std::vector<TRect> Buttons(const std::string& window, const std::vector<std::string>& texts) {
    std::vector<TRect> rects;
    for (const std::string& t : texts)
      rects.push_back(Widget(
                          [&](const TSnapshot& s) -> const TWidget* {
                            for (const TWindow& w : s.Windows)
                              if (w.Title == window || w.Name == window)
                                for (const TWidget& b : s.Widgets)
                                  if (b.Window == w.Index && (b.Text == t || b.Text == "&" + t)) return &b;
                            return nullptr;
                          },
                          "\"" + t + "\" in " + window)
                          .Rect);
    return rects;
  }
  // A text row's "..." (the button of its open editor).
  void ClickRowButton(const std::string& caption) {
    Session->Click(Value(caption).Rect);
    // The row is looked for again in each snapshot: the click can scroll it, and a window still settling
    // (a slow machine) can lay the rows out anew after the first look.
    const TWidget button = Widget(
        [&](const TSnapshot& s) -> const TWidget* {
          const TItem* row = s.Item("Inspector", caption);
          const TItem* value = row ? s.Cell(*row, 1) : nullptr;
          if (!value) return nullptr;
          for (const TWidget& w : s.Widgets)
            if (w.Class == "controls::TXPEditButton" && value->Rect.Contains(w.Rect.CenterX(), w.Rect.CenterY()))
              return &w;
          return nullptr;
        },
        "the button of " + caption);
    Session->Click(button.Rect);
  }
  // The window over the options that a row's "..." opened: its title.
  std::string Opened() {
    Session->WaitFor([](const TSnapshot& s) {
      return std::any_of(s.Windows.begin(), s.Windows.end(), [](const TWindow& w) { return w.Has('m') && w.Title != kOptionsTitle; });
    });
    for (const TWindow& w : Session->Last.Windows)
      if (w.Has('m') && w.Title != kOptionsTitle) return w.Title;
    ADD_FAILURE() << "nothing opened\n" << Dump(Session->Last);
    return "";
  }
};

TEST_F(OptionMonkeys, TheModulesDialog) {
  if (!OpenOptions()) return;
  Monkey(kOptionsTitle, Buttons(kOptionsTitle, {"OK", "Cancel"}), 1);
  Shot(kOptionsTitle, "qhost-options-monkey");
  EndsWithCancel(kOptionsTitle, "Cancel");
}

TEST_F(OptionMonkeys, TheHostsDialog) {
  if (!OpenProjectOptions()) return;
  Monkey(kProjectOptionsTitle, Buttons(kProjectOptionsTitle, {"OK", "Cancel"}), 2);
  Shot(kProjectOptionsTitle, "qhost-project-options-monkey");
  EndsWithCancel(kProjectOptionsTitle, "Cancel");
}

// The row's "..." windows: the ordered folder list, the folder browser and the file dialog.
TEST_F(OptionMonkeys, TheWindowsOfTheRowsButtons) {
  const struct {
    const char* Group;
    const char* Row;
    const char* Screenshot;
    std::vector<std::string> Closing;
    bool Ours;
  } rows[] = {{"Build settings", "Program folders", "list-editor", {"OK", "Cancel"}, true},
              {"Build settings", "Output folder", "folder-browser", {"Choose", "Cancel"}, false},
              {"Linker", "Linker script", "file-dialog", {"Open", "Cancel"}, false}};
  unsigned seed = 3;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Row);
    if (!OpenOptions()) return;
    Session->Click(Item("Tree_Group", r.Group).Rect);
    ClickRowButton(r.Row);
    const std::string title = Opened();
    if (title.empty()) return;
    Session->Settle();
    Monkey(title, Buttons(title, r.Closing), seed++);
    if (Session->Snapshot().WindowTitled(title)) AtMinimumSize(title, std::string("qhost-") + r.Screenshot, r.Ours);
    EndsWithCancel(kOptionsTitle, "Cancel");
  }
}

TEST_F(OptionMonkeys, TheDeviceDropDown) {
  if (!OpenOptions()) return;
  const TWidget device = Named("choiceDevice");
  const TWidget button = Widget(
      [&](const TSnapshot& s) -> const TWidget* {
        for (const TWidget& w : s.Widgets)
          if (w.Class == "controls::TXPEditButton" && device.Rect.Contains(w.Rect.CenterX(), w.Rect.CenterY())) return &w;
        return nullptr;
      },
      "the device's button");
  Session->Click(button.Rect);
  Expect([](const TSnapshot& s) { return s.Widget("treeviewDeviceTree") != nullptr; }, "the device tree");
  Session->Screenshot("qhost-device-drop-down");
  Monkey("DeviceDropDown", Buttons(kOptionsTitle, {"OK", "Cancel"}), 6);
  EndsWithCancel(kOptionsTitle, "Cancel");
}

// The copy dialog of the files-with-options view, on a project whose main.c has options of its own.
TEST_F(OptionMonkeys, TheCopyDialog) {
  WriteProject(Before + "[src/main.c_Options_gnu]\nCC_Optimize=CC_O0\n[Options_gnu]\nFileList=src/main.c\n");
  if (!OpenProjectOptions()) return;
  ClickTab("Files with Options");
  Session->Click(Item("Tree_Files", "src/main.c").Rect);
  Session->Key("ctrl+f");
  const std::string title = "Copy Options to File";
  ASSERT_TRUE(Session->WaitForWindow(title)) << Dump(Session->Last) << Session->Output();
  Session->Settle();
  Monkey(title, Buttons(title, {"OK", "Cancel"}), 7);
  if (Session->Snapshot().WindowTitled(title)) AtMinimumSize(title, "qhost-copy-dialog");
  EndsWithCancel(kProjectOptionsTitle, "Cancel");
}

// A script's form through qhost script: random clicks and keys, then its Cancel.
TEST_F(OptionMonkeys, AScriptForm) {
  fs::copy_file(QUILL_TEST_DATA "/script_forms/Monkey.pas", Root / "Monkey.pas");
  fs::copy_file(QUILL_TEST_DATA "/script_forms/Monkey.dfm", Root / "Monkey.dfm");
  const std::string title = "Every control at once";
  if (!Open({"script", "Monkey.pas"}, title)) return;
  Monkey(title, Buttons(title, {"OK", "Cancel"}), 8);
  Shot(title, "qhost-script-form-monkey");
  for (int i = 0; i < 4 && Session->Snapshot().Windows.size() > 1; ++i) {
    Session->Key("Escape");
    Session->Settle();
  }
  Session->Click(Showing("Cancel").Rect);
  EXPECT_EQ(ExitCode(), 0) << Session->Output();
  EXPECT_NE(Session->Output().find("ModalResult=2\n"), std::string::npos) << Session->Output();
}

}  // namespace
