// Saving from the option windows as a person meets it, on a private X server with real clicks: OK writes
// only what the window changed, over the project file as it stands on disk when OK is clicked (what another
// writer put there meanwhile stays; a change that collides with it is reported and the file kept); OK with
// nothing changed leaves the file as it was; a save that fails shows a box naming the file and why and keeps
// the window open, so that the person can Cancel. Folders are saved as the build reads them, and a file
// without a final line end keeps its last line. Screenshots go to <build>/screenshots.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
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
const std::string kBoxTitle = "Error";

// The demo's [DefaultOptions_gnu] after "Keep temporary files" was ticked: the make tool's flags, the tick
// joining the end of the default list, one entry per choice; and the build setting under [KYV_gnu].
const std::string kKeepFlags =
    "BuildFlags=StopAfterError,SilentMode,UseMakeOptions,KeepTmpFiles\n"
    "StopAfterError=1\nSilentMode=1\nKeepTmpFiles=1\nAbsolutePathNames=0\nUseMakeOptions=1\nUserMakefile=0\n";
const std::string kKeepSetting = "[KYV_gnu]\nKeepTmpFiles=True\n";

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
  const size_t at = text.find(what);
  if (at == std::string::npos) return "<no \"" + what + "\" in the text>";
  return text.replace(at, what.size(), by);
}

void ChownAll(const fs::path& root, uid_t uid, gid_t gid) {
  ::lchown(root.c_str(), uid, gid);
  for (const auto& entry : fs::recursive_directory_iterator(root)) ::lchown(entry.path().c_str(), uid, gid);
}

class OptionSave : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
    std::string folder = std::string(P_tmpdir) + "/quill-save-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder.data()));
    Root = folder;
    Before = e2e::CopyDemo(Root);
    ASSERT_FALSE(Before.empty());
    Environment = e2e::PrivateEnvironment(Root);
    Server = std::make_unique<TXServer>();
    ASSERT_FALSE(Server->Display().empty()) << "the X server did not start";
  }
  void TearDown() override {
    Sessions.clear();
    Server.reset();
    if (Root.empty()) return;
    std::error_code ignored;
    for (const fs::path& p : {Root / "demo", Root / "demo" / "demo.qprj", Root / "moved"})
      fs::permissions(p, fs::perms::owner_all, ignored);
    fs::remove_all(Root, ignored);
  }

  fs::path ProjectFile() const { return Root / "demo" / "demo.qprj"; }
  void Write(const std::string& text) {
    std::ofstream(ProjectFile(), std::ios::binary) << text;
    Before = text;
  }
  std::string Project() const { return e2e::ReadFile(ProjectFile()); }

  // qhost with the window up and focused; nullptr (and a failure) when it never showed. As a normal user
  // (nobody), the session's display and widget dump are handed over first: modes bind only such a user.
  TSession* Open(const std::vector<std::string>& arguments, const std::string& title, bool asNormalUser = false) {
    TSessionOptions options{arguments, Environment, Root.string(), ""};
    if (asNormalUser) {
      ChownAll(Root, 65534, 65534);
      options.Program = "/bin/sh";
      options.Arguments = {"-c",
                           "chmod 777 \"$(dirname \"$QHOST_WIDGET_DUMP\")\" && cp \"$XAUTHORITY\" \"$0/xauthority\" && "
                           "chmod 644 \"$0/xauthority\" && XAUTHORITY=\"$0/xauthority\" exec setpriv --reuid=65534 "
                           "--regid=65534 --clear-groups \"$@\"",
                           Root.string(), kBuild + "/host/qhost"};
      options.Arguments.insert(options.Arguments.end(), arguments.begin(), arguments.end());
    }
    Sessions.push_back(std::make_unique<TSession>(*Server, options));
    TSession* session = Sessions.back().get();
    if (!session->WaitForWindow(title)) {
      ADD_FAILURE() << "no window \"" << title << "\"\n" << session->Output();
      return nullptr;
    }
    session->FocusWindow(*session->Last.WindowTitled(title));
    session->Settle();
    return session;
  }

  // Waits for a cell of a view to show and clicks it.
  bool ClickItem(TSession& s, const std::string& view, const std::string& text, int column = 0) {
    if (!s.WaitFor([&](const TSnapshot& shot) { return shot.Item(view, text, column) != nullptr; })) {
      ADD_FAILURE() << view << ": no \"" << text << "\"\n" << s.Output();
      return false;
    }
    s.Click(s.Last.Item(view, text, column)->Rect);
    return true;
  }
  static bool Checked(const TSnapshot& shot, const std::string& caption) {
    const TItem* row = shot.Item("Inspector", caption);
    const TItem* value = row ? shot.Cell(*row, 1) : nullptr;
    return value && value->Has('k');
  }
  // The group shown, then the check row of the caption ticked by a click on its value.
  void Tick(TSession& s, const std::string& group, const std::string& caption) {
    if (!ClickItem(s, "Tree_Group", group)) return;
    if (!s.WaitFor([&](const TSnapshot& shot) { return shot.Item("Inspector", caption) != nullptr; })) {
      ADD_FAILURE() << "no row \"" << caption << "\"\n" << s.Output();
      return;
    }
    const TItem row = *s.Last.Item("Inspector", caption);
    const TItem* value = s.Last.Cell(row, 1);
    ASSERT_NE(value, nullptr) << caption;
    s.Click(value->Rect);
    EXPECT_TRUE(s.WaitFor([&](const TSnapshot& shot) { return Checked(shot, caption); })) << caption << " ticked";
  }
  // Clicks the button of the window (by its title) that shows the text, with or without its "&".
  bool ClickButton(TSession& s, const std::string& title, const std::string& text) {
    const TWidget* button = nullptr;
    s.WaitFor([&](const TSnapshot& shot) {
      const TWindow* window = shot.WindowTitled(title);
      button = nullptr;
      for (const TWidget& w : shot.Widgets)
        if (window && w.Window == window->Index && (w.Text == text || w.Text == "&" + text) &&
            (w.Class.find("Button") != std::string::npos || w.Class.find("Btn") != std::string::npos) &&
            w.Class.find("ButtonBox") == std::string::npos)
          button = &w;
      return button != nullptr;
    });
    if (!button) {
      ADD_FAILURE() << "no button \"" << text << "\" in \"" << title << "\"\n" << s.Output();
      return false;
    }
    s.Click(button->Rect);
    return true;
  }
  // The failure box: up, its text as expected, looked at; then answered. The window stays open.
  void AnswerBox(TSession& s, const std::string& title, const std::string& text, const std::string& screenshot) {
    ASSERT_TRUE(s.WaitForWindow(kBoxTitle, 30000)) << "no box\n" << s.Output();
    EXPECT_TRUE(s.WaitFor([&](const TSnapshot& shot) { return shot.WidgetWithText(text) != nullptr; }))
        << "the box does not say \"" << text << "\"\n" << s.Output();
    const TSnapshot shot = s.Snapshot();
    if (const TWindow* box = shot.WindowTitled(kBoxTitle)) s.Screenshot(screenshot, &box->Rect);
    ClickButton(s, kBoxTitle, "OK");
    EXPECT_TRUE(s.WaitFor([&](const TSnapshot& now) { return !now.WindowTitled(kBoxTitle); })) << "the box stays";
    EXPECT_TRUE(s.Alive()) << s.Output();
    EXPECT_NE(s.Snapshot().WindowTitled(title), nullptr) << "the window closed with the box";
  }
  int ExitCode(TSession& s) {
    std::optional<int> code = s.WaitForExit(60000);
    EXPECT_TRUE(code.has_value()) << "qhost did not end\n" << s.Output();
    return code.value_or(-1);
  }
  // The controls the windows showed, for a failure's message.
  static std::string Widgets(const TSnapshot& shot) {
    std::string out;
    for (const TWidget& w : shot.Widgets)
      out += "  " + w.Class + " " + w.Name + " \"" + w.Text + "\" " + w.Flags + "\n";
    for (const TItem& i : shot.Items) out += "  " + i.View + ": \"" + i.Text + "\" " + i.Flags + "\n";
    return out;
  }
  // A verb of qhost without a window on the project, run to its end.
  e2e::TRun Qhost(const std::string& verb) const {
    platform::TSpawnOptions spawn;
    spawn.Program = kBuild + "/host/qhost";
    spawn.Arguments = {verb, ProjectFile().string()};
    spawn.Environment = Environment;
    spawn.WorkingDirectory = Root.string();
    spawn.CaptureOutput = true;
    return e2e::Collect(*platform::TProcess::Spawn(spawn), 120);
  }
  // The row's value cell (copied: the next snapshot replaces Last).
  TItem Value(TSession& s, const std::string& caption) {
    s.WaitFor([&](const TSnapshot& shot) {
      const TItem* row = shot.Item("Inspector", caption);
      return row && shot.Cell(*row, 1);
    });
    const TItem* row = s.Last.Item("Inspector", caption);
    const TItem* value = row ? s.Last.Cell(*row, 1) : nullptr;
    if (!value) ADD_FAILURE() << "no row \"" << caption << "\"\n" << s.Output();
    return value ? *value : TItem{};
  }
  static bool ValueShows(const TSnapshot& shot, const std::string& caption, const std::string& text) {
    const TItem* row = shot.Item("Inspector", caption);
    const TItem* value = row ? shot.Cell(*row, 1) : nullptr;
    return value && value->Text == text;
  }
  // The row's edit opened by a click on its value: true once it has the focus. Before: the value then.
  bool OpenRowEdit(TSession& s, const std::string& caption, std::string& before) {
    const TItem value = Value(s, caption);
    before = value.Text;
    s.Click(value.Rect);
    const bool open = s.WaitFor([](const TSnapshot& shot) {
      return shot.Focused() && shot.Focused()->Class.find("Edit") != std::string::npos;
    });
    EXPECT_TRUE(open) << caption << ": no edit open\n" << s.Output();
    return open;
  }
  // A folder typed at the end of a folder list's row: its edit opened, End, ";" and the folder, Return.
  void TypeFolder(TSession& s, const std::string& caption, const std::string& folder) {
    std::string before;
    if (!OpenRowEdit(s, caption, before)) return;
    s.Key("End");
    s.Type(";" + folder);
    s.Key("Return");
    EXPECT_TRUE(s.WaitFor([&](const TSnapshot& shot) { return ValueShows(shot, caption, before + ";" + folder); }))
        << caption << " does not show the folder\n" << s.Output();
  }
  // A folder added in the row's list editor ("Edit..." behind the row): typed into its edit, Add, OK.
  void AddFolderInTheListEditor(TSession& s, const std::string& caption, const std::string& folder) {
    std::string before;
    if (!OpenRowEdit(s, caption, before)) return;
    // The edit's button is at its right end.
    const TRect edit = s.Last.Focused()->Rect;
    s.Click(edit.X + edit.W - 4, edit.CenterY());
    ASSERT_TRUE(s.WaitForWindow("Directories", 30000)) << "no list editor\n" << s.Output();
    ASSERT_TRUE(s.WaitFor([](const TSnapshot& shot) { return shot.Widget("editNew") != nullptr; }));
    s.Click(s.Last.Widget("editNew")->Rect);
    ASSERT_TRUE(s.WaitFor([](const TSnapshot& shot) { return shot.Focused() && shot.Focused()->Name == "editNew"; }));
    // It shows the list's chosen folder: emptied first.
    s.Key("End shift+Home BackSpace");
    ASSERT_TRUE(s.WaitFor([](const TSnapshot& shot) { return shot.Widget("editNew")->Text.empty(); }))
        << Widgets(s.Last);
    s.Xdotool({"type", "--delay", "10", folder});
    ASSERT_TRUE(s.WaitFor([&](const TSnapshot& shot) { return shot.WidgetWithText(folder) != nullptr; }))
        << Widgets(s.Last);
    ClickButton(s, "Directories", "Add");
    ASSERT_TRUE(s.Settle());
    s.Screenshot("qhost-folder-list-editor", &s.Last.WindowTitled("Directories")->Rect);
    ClickButton(s, "Directories", "OK");
    EXPECT_TRUE(s.WaitFor([&](const TSnapshot& shot) {
      return !shot.WindowTitled("Directories") && ValueShows(shot, caption, before + ";" + folder);
    })) << caption << " does not show the folder\n" << s.Output();
  }

  // The demo's project after OK with the folder lists of the build settings as typed (the default's text, then
  // what was typed after it) and each list's folders under [Directories_gnu].
  std::string WithFolderLists(const std::string& binTyped, const std::string& includeTyped,
                              const std::string& libTyped, const std::vector<std::string>& directories) const {
    std::string section = "[Directories_gnu]\n";
    for (const std::string& key : directories) section += key + "\n";
    return Replaced(Before, "CC_Include=.\n",
                    "CC_Include=.\nBinDir=$(PRODDIR)/bin" + binTyped + "\nIncDir=$(PRODDIR)/include" + includeTyped +
                        "\nLibDir=$(PRODDIR)/lib" + libTyped + "\n") +
           section;
  }
  // A dry run of the project: it succeeds without a warning, each of the five compile lines (four C sources and
  // the assembler's) holds the include argument, the link line the library argument, and the makefile's line
  // of program folders is the one given.
  void ExpectDryRunWith(const std::string& includeArgument, const std::string& libraryArgument,
                        const std::string& binDirLine) const {
    const e2e::TRun run = Qhost("dry-run");
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(run.Output.find("Warning"), std::string::npos) << run.Output;
    size_t compiles = 0, links = 0;
    for (size_t at = 0, end; at < run.Output.size(); at = end + 1) {
      end = std::min(run.Output.find('\n', at), run.Output.size());
      const std::string line = run.Output.substr(at, end - at);
      if (line.find(" -c ") != std::string::npos) {
        ++compiles;
        EXPECT_NE(line.find(includeArgument), std::string::npos) << line;
      }
      if (line.find(" -o out/demo.elf ") != std::string::npos) {
        ++links;
        EXPECT_NE(line.find(libraryArgument), std::string::npos) << line;
      }
    }
    EXPECT_EQ(compiles, 5u) << run.Output;
    EXPECT_EQ(links, 1u) << run.Output;
    EXPECT_NE(e2e::ReadFile(Root / "demo" / "out" / "demo_gnu.mak").find(binDirLine + "\r\n"), std::string::npos)
        << binDirLine;
  }

  fs::path Root;
  std::vector<std::string> Environment;
  std::unique_ptr<TXServer> Server;
  std::vector<std::unique_ptr<TSession>> Sessions;
  std::string Before;
};

// The two windows that save a project's options.
const struct {
  std::vector<std::string> Arguments;
  std::string Title;
} kBothWindows[] = {
    {{"options", "demo/demo.qprj"}, kOptionsTitle},
    {{"project-options", "demo/demo.qprj"}, kProjectOptionsTitle},
};

// OK with nothing touched, on the project's page, on a file's page and in the host's dialog: not a byte of the
// file changes, no temporary is left; the module's dialog says so with exit 1.
TEST_F(OptionSave, OKWithNothingChangedLeavesTheFileAsItWas) {
  const struct {
    std::vector<std::string> Arguments;
    std::string Title, OK;
    int Exit;
  } cases[] = {
      {{"options", "demo/demo.qprj"}, kOptionsTitle, "OK", 1},
      {{"options", "demo/demo.qprj", "src/main.c"}, kOptionsTitle, "OK", 1},
      {{"project-options", "demo/demo.qprj"}, kProjectOptionsTitle, "OK", 0},
      {{"project-options", "demo/demo.qprj", "src/main.c"}, kProjectOptionsTitle, "OK", 0},
  };
  const auto entries = [&] { return std::distance(fs::directory_iterator(Root / "demo"), fs::directory_iterator()); };
  const auto before = entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments.back());
    TSession* s = Open(c.Arguments, c.Title);
    if (!s) continue;
    ClickButton(*s, c.Title, c.OK);
    EXPECT_EQ(ExitCode(*s), c.Exit) << s->Output();
    EXPECT_EQ(Project(), Before);
    EXPECT_EQ(entries(), before);
  }
}

// A folder added to each of the three folder lists of the build settings, in either window: OK writes each
// list whole, from number 1, and the next dry run builds with the folders, without a warning: the include
// folder on the compiler's and the assembler's command lines, the library folder on the linker's, the
// program folder among the makefile's program folders.
TEST_F(OptionSave, AFolderAddedToEachListIsBuiltWith) {
  for (const auto& w : kBothWindows) {
    SCOPED_TRACE(w.Arguments.front());
    TearDown();
    SetUp();
    const std::string bin = (Root / "extra" / "bin").string(), include = (Root / "extra" / "include").string(),
                      lib = (Root / "extra" / "lib").string();
    for (const std::string& folder : {bin, include, lib}) fs::create_directories(folder);
    TSession* s = Open(w.Arguments, w.Title);
    if (!s) continue;
    ASSERT_TRUE(ClickItem(*s, "Tree_Group", "Build settings"));
    AddFolderInTheListEditor(*s, "Program folders", bin);
    TypeFolder(*s, "Include folders", include);
    TypeFolder(*s, "Library folders", lib);
    s->Settle();
    s->Screenshot("qhost-" + w.Arguments.front() + "-folder-lists", &s->Last.WindowTitled(w.Title)->Rect);
    ClickButton(*s, w.Title, "OK");
    EXPECT_EQ(ExitCode(*s), 0) << s->Output();
    EXPECT_EQ(Project(), WithFolderLists(";" + bin, ";" + include, ";" + lib,
                                         {"BinDir1=$(PRODDIR)/bin", "BinDir2=" + bin, "IncDir1=$(PRODDIR)/include",
                                          "IncDir2=" + include, "LibDir1=$(PRODDIR)/lib", "LibDir2=" + lib}));
    ExpectDryRunWith("-I" + include, "-L" + lib, "BINDIR         = $(PRODDIR)/bin;" + bin);
  }
}

// Folders typed into the three folder lists as a person writes a list, unquoted, in either window: a folder
// with a blank in each list, and in the include folders a doubled ";" (an empty item). OK writes each list
// as typed among the option values and folder by folder, from 1, into [Directories_gnu]: the blank stays
// inside its folder and the empty item names none. The next dry run takes each folder as one argument (the
// product quotes an argument holding a blank) and says nothing of an unused value.
TEST_F(OptionSave, FoldersTypedWithABlankOrAnEmptyItemAreBuiltAsTyped) {
  for (const auto& w : kBothWindows) {
    SCOPED_TRACE(w.Arguments.front());
    TearDown();
    SetUp();
    const std::string bin = (Root / "my bin").string(), include = (Root / "extra inc").string(),
                      lib = (Root / "my libs").string();
    for (const std::string& folder : {bin, include, lib}) fs::create_directories(folder);
    TSession* s = Open(w.Arguments, w.Title);
    if (!s) continue;
    ASSERT_TRUE(ClickItem(*s, "Tree_Group", "Build settings"));
    TypeFolder(*s, "Program folders", bin);
    TypeFolder(*s, "Include folders", ";" + include);
    TypeFolder(*s, "Library folders", lib);
    s->Settle();
    s->Screenshot("qhost-" + w.Arguments.front() + "-folders-with-blanks", &s->Last.WindowTitled(w.Title)->Rect);
    ClickButton(*s, w.Title, "OK");
    EXPECT_EQ(ExitCode(*s), 0) << s->Output();
    EXPECT_EQ(Project(), WithFolderLists(";" + bin, ";;" + include, ";" + lib,
                                         {"BinDir1=$(PRODDIR)/bin", "BinDir2=" + bin, "IncDir1=$(PRODDIR)/include",
                                          "IncDir2=" + include, "LibDir1=$(PRODDIR)/lib", "LibDir2=" + lib}));
    ExpectDryRunWith(" \"-I" + include + "\" ", " \"-L" + lib + "\" ",
                     "BINDIR         = $(PRODDIR)/bin;\"" + bin + "\"");
  }
}

// A project file whose last line has no line end, as editors and other tools often leave it, its build
// settings' section already there: OK in either window changes that section's key in its line and ends the
// last line before the keys it adds after it, so every other line stays as it was and each new key stands on
// a line of its own.
TEST_F(OptionSave, OKOnAFileWithoutAFinalLineEndKeepsItsLastLine) {
  for (const auto& w : kBothWindows) {
    SCOPED_TRACE(w.Arguments.front());
    TearDown();
    SetUp();
    const std::string ended =
        Replaced(Before, "[DefaultOptions_gnu]\n", "[KYV_gnu]\nKeepTmpFiles=False\n[DefaultOptions_gnu]\n");
    ASSERT_EQ(ended.substr(ended.size() - 13), "CC_Include=.\n");
    Write(ended.substr(0, ended.size() - 1));
    TSession* s = Open(w.Arguments, w.Title);
    if (!s) continue;
    Tick(*s, "Build settings", "Keep temporary files");
    ClickButton(*s, w.Title, "OK");
    EXPECT_EQ(ExitCode(*s), 0) << s->Output();
    EXPECT_EQ(Project(), Replaced(Replaced(ended, "KeepTmpFiles=False\n", "KeepTmpFiles=True\n"), "CC_Include=.\n",
                                  "CC_Include=.\n" + kKeepFlags));
  }
}

// OK after a tick changes the lines of the keys it changed and nothing else: the blank lines a person put
// between the sections, a section of notes and the order stay as they were.
TEST_F(OptionSave, OKKeepsEveryLineItDidNotChange) {
  const std::string text = Replaced(Before, "[Documents]\n", "\n[Documents]\n") +
                           "\n[Options_gnu]\nFileList=\n\n[Notes]\nBy=hand\n";
  Write(text);
  TSession* s = Open({"options", "demo/demo.qprj"}, kOptionsTitle);
  if (!s) return;
  Tick(*s, "Build settings", "Keep temporary files");
  ClickButton(*s, kOptionsTitle, "OK");
  EXPECT_EQ(ExitCode(*s), 0) << s->Output();
  EXPECT_EQ(Project(), Replaced(text, "CC_Include=.\n", "CC_Include=.\n" + kKeepFlags) + kKeepSetting);
}

// The file gets a document and a section by another hand while the window is open; OK keeps both and adds
// the tick, and nothing else.
TEST_F(OptionSave, OKKeepsWhatTheFileGotWhileTheWindowWasOpen) {
  TSession* s = Open({"options", "demo/demo.qprj"}, kOptionsTitle);
  if (!s) return;
  Tick(*s, "Build settings", "Keep temporary files");
  const std::string meanwhile =
      Replaced(Before, "5=drivers/wave.s\n", "5=drivers/wave.s\n6=src/extra.c\n") + "[Notes]\nBy=hand\n";
  Write(meanwhile);
  ClickButton(*s, kOptionsTitle, "OK");
  EXPECT_EQ(ExitCode(*s), 0) << s->Output();
  EXPECT_EQ(Project(), Replaced(meanwhile, "CC_Include=.\n", "CC_Include=.\n" + kKeepFlags) + kKeepSetting);
}

// Two option windows on one project, each ticking something else (the second opened over the first, which
// has its tick already): after both OKs, the second's first, the file has both. Debugging freezes the
// optimisation at "None", so the second window stores that choice too, one entry per choice.
TEST_F(OptionSave, TwoWindowsOnOneProjectBothKeepTheirChanges) {
  TSession* first = Open({"options", "demo/demo.qprj"}, kOptionsTitle);
  if (!first) return;
  Tick(*first, "Build settings", "Keep temporary files");
  TSession* second = Open({"options", "demo/demo.qprj", "--page", "CC"}, kOptionsTitle);
  if (!second) return;
  Tick(*second, "C compiler", "Debug information (-g)");
  ClickButton(*second, kOptionsTitle, "OK");
  EXPECT_EQ(ExitCode(*second), 0) << second->Output();
  first->FocusWindow(*first->Snapshot().WindowTitled(kOptionsTitle));
  ClickButton(*first, kOptionsTitle, "OK");
  EXPECT_EQ(ExitCode(*first), 0) << first->Output();
  EXPECT_EQ(Project(), Replaced(Before, "CC_Include=.\n",
                                "CC_Include=.\nCC_Optimize=CC_O0\nCC_O0=1\nCC_O2=0\nCC_Os=0\n"
                                "CC_Debug=CC_Debug_On\nCC_Debug_On=1\n" + kKeepFlags) +
                           "[KYV_gnu]\nKeepTmpFiles=True\n");
}

// Another hand set the flags the window changes: OK says so in a box and keeps the file as that hand left
// it; the window stays for Cancel.
TEST_F(OptionSave, AChangeThatCollidesWithTheDiskIsReportedAndTheFileKept) {
  TSession* s = Open({"options", "demo/demo.qprj"}, kOptionsTitle);
  if (!s) return;
  Tick(*s, "Build settings", "Keep temporary files");
  const std::string meanwhile = Before + "BuildFlags=StopAfterError\n";
  Write(meanwhile);
  ClickButton(*s, kOptionsTitle, "OK");
  AnswerBox(*s, kOptionsTitle,
            "cannot save " + ProjectFile().string() +
                ": it changed on disk meanwhile ([DefaultOptions_gnu] BuildFlags); the file was kept as it is",
            "qhost-options-save-collision");
  ClickButton(*s, kOptionsTitle, "Cancel");
  EXPECT_EQ(ExitCode(*s), 1) << s->Output();
  EXPECT_EQ(Project(), meanwhile);
  // The terminal says it once, as the box did.
  EXPECT_EQ(s->Output(), "qhost: cannot save " + ProjectFile().string() +
                             ": it changed on disk meanwhile ([DefaultOptions_gnu] BuildFlags); the file was kept as "
                             "it is\n");
}

// A save that cannot be done (the project's folder moved away; the file replaced by a folder or a FIFO; as a
// normal user, a write-protected file or a folder without write permission): a box naming the file and why,
// the window open, Cancel ends it with 1 and the file as it was (its mode too), or what took its place as it
// is. Never a crash, never a wait on the FIFO.
TEST_F(OptionSave, ASaveThatFailsShowsABoxAndKeepsTheWindowOpen) {
  const bool root = ::geteuid() == 0;
  const bool canDrop = !root || (platform::FindProgram("setpriv", std::getenv("PATH")).size() > 0);
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Title;
    std::function<void(const fs::path&)> Break;
    const char* Reason;
    bool NormalUser;
    fs::file_type Stands = fs::file_type::regular;  // what is under the file's name after the break
  } cases[] = {
      {"folder moved, module's dialog", {"options", "demo/demo.qprj"}, kOptionsTitle,
       [](const fs::path& root) { fs::rename(root / "demo", root / "moved"); }, "No such file or directory", false},
      {"folder moved, host's dialog", {"project-options", "demo/demo.qprj"}, kProjectOptionsTitle,
       [](const fs::path& root) { fs::rename(root / "demo", root / "moved"); }, "No such file or directory", false},
      {"write-protected file", {"options", "demo/demo.qprj"}, kOptionsTitle,
       [](const fs::path& root) { fs::permissions(root / "demo" / "demo.qprj", fs::perms(0444)); },
       "Permission denied", true},
      {"folder without write permission", {"project-options", "demo/demo.qprj"}, kProjectOptionsTitle,
       [](const fs::path& root) { fs::permissions(root / "demo", fs::perms(0555)); }, "Permission denied", true},
      {"a folder in its place", {"options", "demo/demo.qprj"}, kOptionsTitle,
       [](const fs::path& root) {
         fs::remove(root / "demo" / "demo.qprj");
         fs::create_directory(root / "demo" / "demo.qprj");
       },
       "it is now a folder, not a regular file", false, fs::file_type::directory},
      {"a FIFO in its place", {"project-options", "demo/demo.qprj"}, kProjectOptionsTitle,
       [](const fs::path& root) {
         fs::remove(root / "demo" / "demo.qprj");
         ::mkfifo((root / "demo" / "demo.qprj").c_str(), 0644);
       },
       "it is now a FIFO, not a regular file", false, fs::file_type::fifo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.NormalUser && !canDrop) {
      std::cout << "skipped: " << c.Name << ": no way to run as a normal user\n";
      continue;
    }
    TearDown();
    SetUp();
    TSession* s = Open(c.Arguments, c.Title, c.NormalUser && root);
    if (!s) continue;
    Tick(*s, "Build settings", "Keep temporary files");
    c.Break(Root);
    const fs::path file = fs::exists(Root / "moved") ? Root / "moved" / "demo.qprj" : ProjectFile();
    const auto mode = fs::status(file).permissions();
    ClickButton(*s, c.Title, "OK");
    const std::string shot = c.Stands == fs::file_type::directory ? "folder"
                             : c.Stands == fs::file_type::fifo    ? "fifo"
                             : c.NormalUser                       ? "user"
                                                                  : "moved";
    AnswerBox(*s, c.Title, "cannot save " + ProjectFile().string() + ": " + c.Reason, "qhost-save-failed-" + shot);
    ClickButton(*s, c.Title, "Cancel");
    EXPECT_EQ(ExitCode(*s), 1) << s->Output();
    EXPECT_EQ(fs::status(file).type(), c.Stands);
    if (c.Stands == fs::file_type::regular) {
      EXPECT_EQ(e2e::ReadFile(file), Before);
    }
    EXPECT_EQ(fs::status(file).permissions(), mode);
    EXPECT_FALSE(fs::exists(ProjectFile()) && fs::exists(Root / "moved")) << "a file was made where it was";
    EXPECT_TRUE(c.Stands != fs::file_type::directory || fs::is_empty(file)) << "something was saved in the folder";
  }
}

// The tool that clicks can end under a test (xdotool ends on an X error when a click closes the window it
// then looks at, a message box's OK): a click sent while it is on its way out, its pipes closed but not yet
// ended, must still reach the window rather than go nowhere. Here the first xdotool takes one command (the
// window's focus request) and then hangs with its pipes closed; Cancel clicked after that ends qhost with 1.
TEST_F(OptionSave, AClickSentWhileTheClickingToolEndsStillLands) {
  const fs::path tools = Root / "tools";
  fs::create_directories(tools);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const std::string real = platform::FindProgram("xdotool", path);
  ASSERT_FALSE(real.empty());
  std::ofstream(tools / "xdotool") << "#!/bin/sh\nif mkdir '" + (tools / "once").string() +
                                          "' 2>/dev/null; then\n  read -r line\n  exec sleep 1000 <&- >&-\nfi\nexec '" +
                                          real + "' \"$@\"\n";
  fs::permissions(tools / "xdotool", fs::perms(0755));
  ::setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
  TSession* s = Open({"options", "demo/demo.qprj"}, kOptionsTitle);
  ::setenv("PATH", path.c_str(), 1);
  if (!s) return;
  ASSERT_TRUE(fs::exists(tools / "once")) << "the first xdotool was not the hanging one";
  ClickButton(*s, kOptionsTitle, "Cancel");
  EXPECT_EQ(ExitCode(*s), 1) << s->Output();
  EXPECT_EQ(Project(), Before);
}

// A file-size limit (ulimit -f) below the project file's size, set on qhost while its window is open: OK
// shows a box naming the file and why, the window stays open and nothing is left beside the file (no
// temporary); once the limit is raised, OK again saves the change. The project is made larger than the
// limit by a section of notes; what qhost writes besides (its widget dump for the test) stays below it.
TEST_F(OptionSave, AFileSizeLimitGivesABoxAndOKAgainSavesOnceItIsRaised) {
  const rlim_t limit = 64 * 1024;
  const std::string notes = "[Notes]\nPadding=" + std::string(2 * limit, 'x') + "\n";
  const auto names = [&] {
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(Root / "demo")) all.push_back(entry.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  for (const auto& c : kBothWindows) {
    SCOPED_TRACE(c.Arguments.front());
    TearDown();
    SetUp();
    Write(Before + notes);
    const std::vector<std::string> entries = names();
    TSession* s = Open(c.Arguments, c.Title);
    if (!s) continue;
    Tick(*s, "Build settings", "Keep temporary files");
    rlimit raised{};
    ASSERT_EQ(::prlimit(s->Pid(), RLIMIT_FSIZE, nullptr, &raised), 0) << std::strerror(errno);
    const rlimit low{limit, raised.rlim_max};
    ASSERT_EQ(::prlimit(s->Pid(), RLIMIT_FSIZE, &low, nullptr), 0) << std::strerror(errno);
    ClickButton(*s, c.Title, "OK");
    AnswerBox(*s, c.Title, "cannot save " + ProjectFile().string() + ": File too large",
              "qhost-" + c.Arguments.front() + "-save-file-size-limit");
    EXPECT_EQ(Project(), Before);
    EXPECT_EQ(names(), entries) << "a file was left beside the project";
    ASSERT_EQ(::prlimit(s->Pid(), RLIMIT_FSIZE, &raised, nullptr), 0) << std::strerror(errno);
    ClickButton(*s, c.Title, "OK");
    EXPECT_EQ(ExitCode(*s), 0) << s->Output();
    EXPECT_EQ(Project(), Replaced(Before, "CC_Include=.\n", "CC_Include=.\n" + kKeepFlags) + kKeepSetting);
    EXPECT_EQ(names(), entries);
  }
}

}  // namespace
