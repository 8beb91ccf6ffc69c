// qhost's option windows ("options": the module's own dialog; "project-options": the host's dialog with the
// page and the files-with-options view) under the mouse and the keys of a private X server, as a person uses
// them: the group tree clicked node by node, check rows ticked by mouse and by Space, the rows' "..."
// dialogs opened and closed every way, the inspector's divider dragged, the device chooser by mouse and
// keys, OK and Cancel clicked after all that. tests/e2e/option_rows_mouse.sh does the clicking; the places
// clicked are those of the windows at their first size with the fonts that scripts/install-deps installs.
//
// What OK writes is checked against what a plain OK (no clicks) writes on the same project, with exactly the
// lines that the clicks change as the option storage's rules say; Cancel and Escape leave the file as it was.
// Nothing but the stand-in host's own lines reaches the terminal (no complaint of Qt's).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;

namespace {

const auto ReadAll = e2e::ReadFile;

const std::string kBuild = QUILL_BUILD_DIR;

// Replaces the one occurrence of `from` (a test failure when it is not there exactly once).
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// Where things are in a window, relative to its top left corner.
struct TLayout {
  std::string Verb, Title;
  int TreeX;
  std::map<std::string, int> Nodes;  // group caption -> y
  int CheckX, ValueX, CaptionX, ButtonX;
  std::map<std::string, int> Rows;  // Build settings' rows -> y
  int OkX, OkY, CancelX, CancelY;
  int DeviceButtonX, DeviceButtonY;
};

const TLayout kOptions{"options",
                       "Options for demo",
                       70,
                       {{"Build settings", 41}, {"Output", 55}, {"C compiler", 69}, {"Assembler", 83}, {"Linker", 97}},
                       443,
                       480,
                       330,
                       735,
                       {{"Keep temporary files", 90},
                        {"Absolute path names", 110},
                        {"Extra make-tool options", 170},
                        {"Output folder", 210},
                        {"Program folders", 250}},
                       617,
                       515,
                       720,
                       515,
                       280,
                       476};

const TLayout kProjectOptions{
    "project-options",
    "Options for Project demo",
    68,
    {{"Build settings", 64}, {"Output", 78}, {"C compiler", 92}, {"Assembler", 106}, {"Linker", 120}},
    441,
    478,
    328,
    733,
    {{"Keep temporary files", 113},
     {"Absolute path names", 133},
     {"Extra make-tool options", 193},
     {"Output folder", 233},
     {"Program folders", 273}},
    643,
    516,
    728,
    516,
    279,
    478};

struct TRun {
  int Exit = -1;
  std::string Log;     // the actions and what they printed
  std::string Output;  // qhost's
};

class OptionRowsMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::HaveWindowTools() || platform::FindProgram("convert", std::getenv("PATH")).empty())
      GTEST_SKIP() << "needs Xvfb, xauth, xdotool and ImageMagick (scripts/install-deps installs them)";
    std::string tmpl = std::string(P_tmpdir) + "/quill-rows-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FRoot = tmpl;
    fs::copy(kBuild + "/demo", FRoot / "demo", fs::copy_options::recursive);
    // Without what a build of the ready copy left (scripts/demo builds it): the dialogs' clicks find the
    // project's folders where a fresh copy has them.
    fs::remove_all(FRoot / "demo" / "out");
    std::string project = ReadAll(FRoot / "demo" / "demo.qprj");
    project = Replaced(project, "ProductDir=../product", "ProductDir=" + kBuild + "/product");
    // Two files with options of their own, for the files-with-options list.
    project +=
        "[Options_gnu]\nFileList=src/main.c,drivers/uart.c\n[src/main.c_Options_gnu]\nCC_Optimize=CC_Os\n"
        "[drivers/uart.c_Options_gnu]\nCC_Debug=CC_Debug_On\n";
    std::ofstream(FRoot / "demo" / "demo.qprj", std::ios::binary) << project;
    Original = project;
    fs::create_directories(FRoot / "run");
    ::chmod((FRoot / "run").c_str(), 0700);
    fs::create_directories(kShots);
  }
  void TearDown() override {
    if (!FRoot.empty()) fs::remove_all(FRoot);
  }

  std::string Project() { return ReadAll(FRoot / "demo" / "demo.qprj"); }
  void ResetProject() { std::ofstream(FRoot / "demo" / "demo.qprj", std::ios::binary) << Original; }

  TRun Drive(const TLayout& layout, const std::vector<std::string>& actions) {
    std::string command = "cd '" + FRoot.string() + "' && HOME='" + FRoot.string() + "' XDG_CONFIG_HOME='" +
                          (FRoot / "config").string() + "' XDG_CACHE_HOME='" + (FRoot / "cache").string() +
                          "' XDG_RUNTIME_DIR='" + (FRoot / "run").string() + "' QUILLMARK_REGISTRY='" +
                          (FRoot / "registry").string() +
                          "' QT_QPA_PLATFORM=xcb '" + e2e::kPrivateDisplay +
                          "' -s '-screen 0 1024x768x24' '" QUILL_SOURCE_DIR "/tests/e2e/option_rows_mouse.sh' '" +
                          kBuild + "/host/qhost' qhost.out '" + kShots.string() + "' " + layout.Verb + " '" +
                          layout.Title + "' demo/demo.qprj --";
    for (const std::string& a : actions) command += " '" + a + "'";
    command += " >actions.log 2>&1";
    TRun run;
    const int status = std::system(command.c_str());
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Log = ReadAll(FRoot / "actions.log");
    run.Output = ReadAll(FRoot / "qhost.out");
    // Nothing reaches the terminal but what the stand-in host prints on purpose: no complaint of Qt's.
    std::istringstream lines(run.Output);
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(line.rfind("DeviceChanged ", 0), 0u) << line;
    return run;
  }

  // What a plain OK writes on the fixture in this window: nothing (the module's own dialog says so with exit
  // 1); the reference the clicks' changes are laid on is the fixture itself.
  std::string PlainOk(const TLayout& layout) {
    static std::map<std::string, bool> checked;
    if (!checked[layout.Verb]) {
      checked[layout.Verb] = true;
      ResetProject();
      const TRun run = Drive(layout, {Click(layout.OkX, layout.OkY)});
      EXPECT_EQ(run.Exit, layout.Verb == "options" ? 1 : 0) << run.Log << run.Output;
      EXPECT_EQ(Project(), Original);
      ResetProject();
    }
    return Original;
  }

  static std::string Click(int x, int y) { return "click:" + std::to_string(x) + ":" + std::to_string(y); }
  static std::string Node(const TLayout& l, const std::string& group) { return Click(l.TreeX, l.Nodes.at(group)); }

  // The colours of pixels of a screenshot, as "#RRGGBB" each.
  static std::vector<std::string> Pixels(const std::string& shot, const std::vector<std::pair<int, int>>& points) {
    return e2e::Pixels(kShots / (shot + ".png"), points);
  }

  // The windows qhost showed at the n-th "windows" action: id -> x, y, width, height.
  static std::vector<std::vector<int>> Windows(const std::string& log, int nth) {
    std::vector<std::vector<int>> out;
    std::istringstream lines(log);
    int seen = -1;
    for (std::string line; std::getline(lines, line);) {
      if (line == "action windows") ++seen;
      if (seen != nth || line.rfind("window ", 0) != 0) continue;
      std::istringstream w(line.substr(7));
      long id;
      int x, y, width, height;
      w >> id >> x >> y >> width >> height;
      out.push_back({x, y, width, height});
    }
    return out;
  }

  static inline const fs::path kShots = kBuild + "/screenshots";
  fs::path FRoot;
  std::string Original;
};

// The group tree's nodes clicked in turn: each click highlights its node and shows its group, and the next
// click still lands; then the Build settings' check rows ticked by the mouse and by Space, and OK.
TEST_F(OptionRowsMouse, GroupNodesInTurnThenCheckRowsByMouseAndSpace) {
  for (const TLayout* l : {&kOptions, &kProjectOptions}) {
    SCOPED_TRACE(l->Verb);
    const std::string reference = PlainOk(*l);
    const std::vector<std::string> order = {"Output", "C compiler", "Assembler", "Linker", "Build settings"};
    std::vector<std::string> actions;
    for (size_t i = 0; i < order.size(); ++i) {
      actions.push_back(Node(*l, order[i]));
      actions.push_back("shot:rows-" + l->Verb + "-tree-" + std::to_string(i + 1));
    }
    actions.push_back(Click(l->CheckX, l->Rows.at("Keep temporary files")));
    actions.push_back(Click(l->CaptionX, l->Rows.at("Absolute path names")));
    actions.push_back("key:space");
    // A text typed over (the edit opens with its text selected) and left open for OK to take.
    actions.push_back(Click(l->ValueX, l->Rows.at("Extra make-tool options")));
    actions.push_back("type:-j2");
    actions.push_back("shot:rows-" + l->Verb + "-checks");
    actions.push_back(Click(l->OkX, l->OkY));
    const TRun run = Drive(*l, actions);
    ASSERT_EQ(run.Exit, 0) << run.Log << run.Output;
    // The highlight (the tree's marked cell, navy) on the clicked node only, in every picture.
    const int originX = l == &kOptions ? 0 : 112, originY = l == &kOptions ? 0 : 74;
    for (size_t i = 0; i < order.size(); ++i) {
      const std::string shot = "rows-" + l->Verb + "-tree-" + std::to_string(i + 1);
      std::vector<std::pair<int, int>> points;
      for (const auto& [group, y] : l->Nodes) points.emplace_back(originX + l->TreeX + 100, originY + y);
      const std::vector<std::string> colours = Pixels(shot, points);
      ASSERT_EQ(colours.size(), l->Nodes.size()) << shot;
      size_t k = 0;
      for (const auto& [group, y] : l->Nodes) {
        if (group == order[i])
          EXPECT_EQ(colours[k], "#000080") << shot << " " << group;
        else
          EXPECT_NE(colours[k], "#000080") << shot << " " << group;
        ++k;
      }
    }
    // Both choices of the make tool's list now checked, in the order they were ticked; the project's values
    // get them, one entry per choice; the build settings read True. The extra options typed, among the
    // project's values (they differ from "-j") and the build settings. Only what changed is written.
    std::string expected = Replaced(
        reference, "CC_Include=.\n",
        "CC_Include=.\nBuildFlags=StopAfterError,SilentMode,UseMakeOptions,KeepTmpFiles,AbsolutePathNames\n"
        "StopAfterError=1\nSilentMode=1\nKeepTmpFiles=1\nAbsolutePathNames=1\nUseMakeOptions=1\nUserMakefile=0\n"
        "MakeOptions=-j2\n");
    expected += "[KYV_gnu]\nKeepTmpFiles=True\nAbsolutePathNames=True\nMakeOptions=-j2\n";
    EXPECT_EQ(Project(), expected);
    ResetProject();
  }
}

// Clicks in the tree, the inspector and the files-with-options list (rows and empty space), then Cancel:
// nothing written; the same then OK: what a plain OK writes.
TEST_F(OptionRowsMouse, OkAndCancelAfterTreeAndListClicks) {
  const TLayout& l = kProjectOptions;
  const std::string reference = PlainOk(l);
  const std::vector<std::string> clicks = {
      Node(l, "C compiler"), Node(l, "Linker"), Click(600, 300),  // empty space of the inspector
      Click(146, 24),                                             // the "Files with Options" tab
      Click(60, 64), Click(60, 50), Click(300, 300),              // its two rows, empty space
      "shot:rows-project-options-files", Click(46, 24), Node(l, "Output"), "shot:rows-project-options-back"};
  for (bool ok : {false, true}) {
    std::vector<std::string> actions = clicks;
    actions.push_back(ok ? Click(l.OkX, l.OkY) : Click(l.CancelX, l.CancelY));
    const TRun run = Drive(l, actions);
    EXPECT_EQ(run.Exit, ok ? 0 : 1) << run.Log << run.Output;
    EXPECT_EQ(Project(), ok ? reference : Original);
    ResetProject();
  }
  // The module's own dialog the same way, without a list.
  const TRun run = Drive(kOptions, {Node(kOptions, "C compiler"), Node(kOptions, "Assembler"), Click(600, 250),
                                    Click(kOptions.CancelX, kOptions.CancelY)});
  EXPECT_EQ(run.Exit, 1) << run.Log << run.Output;
  EXPECT_EQ(Project(), Original);
}

// Every "..." of the sample product's rows (the folder list editor of "Program folders", the folder browser
// of "Output folder", the file dialog of "Linker script"), closed by Escape, Cancel and its accepting button
// or a double click. The last of each takes a value: OK stores them, Cancel nothing.
TEST_F(OptionRowsMouse, EveryRowsDialogClosesEveryWay) {
  const TLayout& l = kOptions;
  const std::string reference = PlainOk(l);
  auto open = [&](int y, int buttonX, std::vector<std::string>& a) {
    a.push_back(Click(l.ValueX, y));  // the row's edit opens, with its "..."
    a.push_back(Click(buttonX, y));
  };
  // Each dialog: the group to show first, its window's name, its row, the "..." of the row, the click on its
  // Cancel, the clicks that close it taking a value (a double click among them), its picture.
  struct TDialog {
    std::string Group, Title;
    int Row, Button;
    std::string Cancel;
    std::vector<std::string> Accept;
    std::string Shot;
  };
  const TDialog dialogs[] = {
      // The list editor: a double click on its entry, then OK.
      {"", "Directories", l.Rows.at("Program folders"), l.ButtonX, "click:422:315", {"dclick:60:54", "click:326:315"},
       "rows-list-editor"},
      // The folder browser: a double click into "src", then Choose.
      {"", "Select Directory", l.Rows.at("Output folder"), l.ButtonX, "click:572:388",
       {"dclick:139:106", "click:572:358"}, "rows-folder-browser"},
      // The linker's file dialog: a double click into "src", then one on its first file.
      {"Linker", "Open", 70, 749, "click:572:388", {"dclick:139:106", "dclick:139:70"}, "rows-file-dialog"}};
  // Shown, then closed by Escape, by Cancel or taking a value.
  enum TClose { byEscape, byCancel, byAccepting };
  auto close = [&](const TDialog& d, TClose how, std::vector<std::string>& a) {
    open(d.Row, d.Button, a);
    a.push_back("on:" + d.Title);
    if (how == byEscape) a.insert(a.end(), {"shot:" + d.Shot, "key:Escape"});
    if (how == byCancel) a.push_back(d.Cancel);
    if (how == byAccepting) a.insert(a.end(), d.Accept.begin(), d.Accept.end());
    a.insert(a.end(), {"gone:" + d.Title, "on:"});
  };
  std::vector<std::string> a;
  for (const TDialog& d : dialogs) {
    if (!d.Group.empty()) a.push_back(Node(l, d.Group));
    for (TClose how : {byEscape, byCancel, byAccepting}) close(d, how, a);
  }
  a.insert(a.end(), {"shot:rows-after-dialogs", Click(l.OkX, l.OkY)});
  TRun run = Drive(l, a);
  ASSERT_EQ(run.Exit, 0) << run.Log << run.Output;
  // The output folder relative to the project's with a separator last, in the build settings and among the
  // project's values (it differs from "out"); the linker script as the dialog gave it, a full path.
  const std::string script = (FRoot / "demo" / "src" / "filter.c").string();
  std::string expected =
      Replaced(reference, "CC_Include=.\n", "CC_Include=.\nOutputDir=src/\nLK_Script=" + script + "\n");
  EXPECT_EQ(Project(), expected + "[KYV_gnu]\nOutputDir=src/\n");
  // Values taken in the dialogs, then Cancel: nothing written.
  ResetProject();
  a.clear();
  for (const TDialog& d : dialogs) {
    if (!d.Group.empty()) a.push_back(Node(l, d.Group));
    close(d, byAccepting, a);
  }
  a.push_back(Click(l.CancelX, l.CancelY));
  run = Drive(l, a);
  ASSERT_EQ(run.Exit, 1) << run.Log << run.Output;
  EXPECT_EQ(Project(), Original);
}

// The divider dragged twice: the table's popup is as wide as the inspector less the divider each time (its
// left edge at the divider, its right edge at the inspector's).
TEST_F(OptionRowsMouse, TheDividerDraggedSetsThePopupWidth) {
  const TLayout& l = kOptions;
  const int defines = 130;  // the C compiler's table row
  // (The popups have no name to wait for: the script waits after each click until qhost has shown them.)
  const TRun run = Drive(l, {Node(l, "C compiler"), Click(l.ValueX, defines), "windows", "key:Escape",
                             "drag:432:200:352:200", Click(l.ValueX, defines), "windows", "shot:rows-divider-120",
                             "key:Escape", "drag:352:200:312:200", Click(l.ValueX, defines), "windows",
                             "shot:rows-divider-80", "key:Escape", Click(l.CancelX, l.CancelY)});
  ASSERT_EQ(run.Exit, 1) << run.Log << run.Output;
  std::vector<std::vector<int>> popups;
  for (int i = 0; i < 3; ++i) {
    for (const auto& w : Windows(run.Log, i))
      if (w[2] != 780) popups.push_back(w);  // not the dialog
    ASSERT_EQ(popups.size(), static_cast<size_t>(i + 1)) << run.Log;
  }
  const int dividers[] = {200, 120, 80};
  const int valuesLeft = popups[0][0] - dividers[0];  // the inspector's rows start there
  const int inspectorRight = popups[1][0] + popups[1][2];
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(popups[i][0] - dividers[i], valuesLeft) << i;
    EXPECT_EQ(popups[i][0] + popups[i][2], inspectorRight) << i;
  }
  EXPECT_EQ(popups[2][2] - popups[1][2], 40);
  EXPECT_GT(inspectorRight - valuesLeft, 400);  // the inspector's width, as the window lays it out
  EXPECT_EQ(Project(), Original);
}

// The device chooser by mouse (an expander folds, a device is picked and the drop-down closes) and by keys
// (Escape closes, Return picks), in both windows; OK stores the device.
TEST_F(OptionRowsMouse, TheDeviceChooserByMouseAndKeys) {
  for (const TLayout* l : {&kOptions, &kProjectOptions}) {
    SCOPED_TRACE(l->Verb);
    const std::string reference = PlainOk(*l);
    const std::string device = Click(l->DeviceButtonX, l->DeviceButtonY);
    // (The drop-down has no name to wait for: the script waits after each click until qhost has shown it.)
    const TRun run = Drive(*l, {device, "shot:rows-" + l->Verb + "-devices",
                                "click:63:509",  // the expander of "Generic": it folds
                                "shot:rows-" + l->Verb + "-devices-folded",
                                "click:160:579",  // "x86-64 (this machine)"
                                "shot:rows-" + l->Verb + "-device-picked", device, "key:Escape", device,
                                "key:Up:Up:Return",  // to "Any host processor", a device without information
                                "shot:rows-" + l->Verb + "-device-by-keys", Click(l->OkX, l->OkY)});
    ASSERT_EQ(run.Exit, 0) << run.Log << run.Output;
    // Picked by the mouse: the host machine's device, whose toolchain is the one shown; then by the keys the
    // generic one. The project keeps the last.
    if (l == &kProjectOptions) {
      EXPECT_NE(run.Output.find("DeviceChanged HOST-X86-64\nDeviceChanged HOST-GENERIC\n"), std::string::npos)
          << run.Output;
    }
    EXPECT_EQ(Project(), reference + "[KYV_gnu]\nDeviceName=HOST-GENERIC\n");
    ResetProject();
  }
}

}  // namespace
