// The manager through its interface, against the stand-in host in this process: creation, refusals and the
// status discipline, folder and option queries, builds and compiles with a stand-in make tool, sessions and
// what the host may do while a command's polling loop runs.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "manager_test_support.h"
#include "platform/local_ipc.h"
#include "toolchain/project.h"
#include "toolchain/project_dummy.h"

using namespace managertest;
using classlib::E_UNEXPECTED;
using classlib::S_OK;
namespace fs = std::filesystem;

namespace {

// Tests pass this as the product folder when they need a manager that opens normally but has no
// toolchain: GetToolchainName then succeeds with an empty name.
const std::string kNoToolchain = std::string(QUILL_TEST_DATA) + "/manager";  // no etc folder

// With no host project the manager makes do with a list of source files. The first item gives both
// names: its folder becomes the project's folder and its file name without extension the project's
// name. So an unquoted "/p/my file.c" splits into "/p/my" and "file.c", and the project is called
// "my".
TEST_F(ManagerTest, WithoutAHostProjectTheProjectIsNamedAfterTheFirstSourceFile) {
  struct Case {
    const char* Sources;
    const char* Name;
    const char* Folder;
    std::vector<std::string> Extra;
  } cases[] = {
      {"/p/main.c;/p/util.c", "main", "/p", {"/p/main.c", "/p/util.c"}},
      // blanks separate items unless the item is in double quotes
      {"/p/my file.c", "my", "/p", {"/p/my", "file.c"}},
      {"\"/p/my file.c\";/q/b.c", "my file", "/p", {"/p/my file.c", "/q/b.c"}},
      {"", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sources);
    auto m = MakeManager(nullptr, "", c.Sources);
    // The cast proves which project class was made; Name, Folder and ExtraFiles are then read from
    // that class directly, past the manager's interface.
    auto* dummy = dynamic_cast<toolchain::TProjectDummy*>(&Object(m).Project());
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->Name, c.Name);
    EXPECT_EQ(dummy->Folder, c.Folder);
    EXPECT_EQ(dummy->ExtraFiles.ToVector(), c.Extra);
    std::string name;
    EXPECT_EQ(m->GetToolchainName(name), S_OK);
    // The toolchain does not depend on the sources: even the empty list, which yields no name and
    // no folder, gets this one.
    EXPECT_EQ(name, "Alpha C");
  }
}

TEST_F(ManagerTest, AnEmptyProductFolderKeepsTheDefaultOne) {
  manager::IQuillmark* made = nullptr;
  ASSERT_EQ(manager::CreateQuillmark(nullptr, "/p/main.c", "", "", &made), S_OK);
  // The raw pointer from CreateQuillmark goes straight into a smart pointer, so no release by hand
  // is needed, even when a later check fails.
  IPtr<manager::IQuillmark> m = IPtr<manager::IQuillmark>::Attach(made);
  std::string dir;
  EXPECT_EQ(m->GetProductDir(dir), S_OK);
  EXPECT_TRUE(classlib::EndsText("Morvane", dir)) << dir;
}

// A refusal for want of a toolchain is not a failed call: the status is S_OK, the result is false
// and a box gives the reason. Nothing else may remain of it, neither a make run nor a message nor
// an output folder.
TEST_F(ManagerTest, CommandsWithoutAToolchainAreRefusedWithABox) {
  auto m = MakeManager(MakeHostProject().Get(), kNoToolchain);
  struct Case {
    const char* Command;
    std::function<HRESULT(bool&)> Run;
    const char* Box;
  } cases[] = {
      {"Build", [&](bool& ok) { return m->Build(nullptr, ok); }, "Cannot execute build without Toolchain"},
      {"Rebuild", [&](bool& ok) { return m->Rebuild(nullptr, ok); }, "Cannot execute rebuild without Toolchain"},
      {"CompileFile", [&](bool& ok) { return m->CompileFile(Proj("src/main.c"), "", nullptr, ok); },
       "Cannot execute compile without Toolchain"},
      {"RecompileFile", [&](bool& ok) { return m->RecompileFile(Proj("src/main.c"), "", nullptr, ok); },
       "Cannot execute compile without Toolchain"},
      {"GenerateMakefile", [&](bool& ok) { return ok = false, m->GenerateMakefile(); },
       "Cannot generate makefile without a Toolchain"},
      {"DryRun", [&](bool& ok) { return ok = false, m->DryRun(); }, "Cannot generate makefile without a Toolchain"},
  };
  // One manager serves all the cases, so a refused command must also leave it fit to refuse the
  // next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Command);
    FBoxes.clear();
    // Starts as true, so that the false has to come from the command. GenerateMakefile and DryRun
    // have no such result; their lambdas set false themselves, and for these two only the status
    // and the box are really tested.
    bool succeeded = true;
    EXPECT_EQ(c.Run(succeeded), S_OK);
    EXPECT_FALSE(succeeded);
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Caption, "Error");
    EXPECT_EQ(FBoxes[0].Text, c.Box);
  }
  EXPECT_TRUE(MakeRuns().empty());
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(fs::exists(Proj("out")));
}

// A failing query answers E_UNEXPECTED and empties its out parameter, so a caller that ignores the
// status does not go on with an old value. Each string is set to "stale" before the call to make
// the emptying visible.
TEST_F(ManagerTest, FailuresAnswerTheFailureStatusWithTheirResultsEmptied) {
  auto m = MakeManager(MakeHostProject().Get(), kNoToolchain);
  std::string value = "stale";
  EXPECT_EQ(m->GetOptionValue("Optimize", value), E_UNEXPECTED);
  EXPECT_EQ(value, "");
  value = "stale";
  EXPECT_EQ(m->GetToolCommandLine("CC", value), E_UNEXPECTED);
  EXPECT_EQ(value, "");
  value = "stale";
  // Having no toolchain is a valid answer to this query, unlike the two before it: success with an
  // empty name.
  EXPECT_EQ(m->GetToolchainName(value), S_OK);
  EXPECT_EQ(value, "");

  // Without a widget application there is no option page; the other two forms are not there yet.
  IPtr<manager::IEmbeddedOptionsPage> page;
  EXPECT_EQ(m->CreateOptionsPage("", "CC", page), E_UNEXPECTED);
  EXPECT_FALSE(page);
  IPtr<manager::IFilesWithOptionsView> view;
  EXPECT_EQ(m->CreateFilesWithOptionsView(view), E_UNEXPECTED);
  EXPECT_FALSE(view);
  EXPECT_EQ(m->ShowOptionsDialog("", "CC"), E_UNEXPECTED);
  // Queries and forms report a failure by status alone; the boxes belong to the commands that
  // build or generate.
  EXPECT_TRUE(FBoxes.empty());
}

// The two queries read different things. With X=2 stored for Defines, GetOptionValue still answers
// the default BOARD=1, while GetToolCommandLine builds "-DX=2" from the stored value.
TEST_F(ManagerTest, OptionValuesAndToolCommandLines) {
  struct Case {
    std::vector<std::string> Storage;
    const char* Id;
    const char* Value;
  } values[] = {
      {{}, "Optimize", "O2"},
      {{}, "Defines", "BOARD=1"},
      // a choice has no value of its own: only the list it belongs to gets one, and that is not loaded
      {{}, "O2", ""},
      {{}, "NoSuchOption", ""},
      // the default, whatever the project keeps
      {{"DefaultOptions|Defines|X=2"}, "Defines", "BOARD=1"},
  };
  for (const Case& c : values) {
    SCOPED_TRACE(c.Id);
    // The storage is part of the host project, so each case needs a project and a manager of its
    // own.
    auto m = MakeManager(MakeHostProject(c.Storage).Get());
    std::string value = "stale";
    // An id that no option has is no error here: the status is S_OK and the value is empty.
    EXPECT_EQ(m->GetOptionValue(c.Id, value), S_OK);
    EXPECT_EQ(value, c.Value);
  }

  struct Line {
    std::vector<std::string> Storage;
    const char* Tool;
    const char* Options;
  } lines[] = {
      {{}, "CC", "-O2 -DBOARD=1"},
      {{"DefaultOptions|Defines|X=2", "DefaultOptions|Optimize|O0"}, "CC", "-O0 -DX=2"},
      {{}, "LK", ""},
  };
  for (const Line& c : lines) {
    SCOPED_TRACE(c.Options);
    auto m = MakeManager(MakeHostProject(c.Storage).Get());
    std::string options = "stale";
    // Tool ids select whose options are put together; LK answers success with an empty line, as it
    // has no options to show.
    EXPECT_EQ(m->GetToolCommandLine(c.Tool, options), S_OK);
    EXPECT_EQ(options, c.Options);
  }
}

// Two text forms are in use: the bin, include and library folders come as lines, the software
// platform folders as one list with semicolons. Macros are expanded in both, while the settings
// themselves keep them unexpanded.
TEST_F(ManagerTest, FolderQueries) {
  auto m = MakeManager(MakeHostProject().Get());
  toolchain::TProject& p = Object(m).Project();
  // The lists are emptied first, so that the expected texts do not depend on the folders the
  // project started with.
  p.Settings.BinDirs.Clear();
  p.Settings.BinDirs.Add("a");
  p.Settings.BinDirs.Add("$(PRODDIR)/b");
  p.Settings.LibDirs.Clear();
  p.Settings.IncDirs.Clear();
  p.Settings.IncDirs.Add("$(PROJDIR)/inc");
  std::string text = "stale";
  EXPECT_EQ(m->GetBinDirs(text), S_OK);
  // Every entry ends with CR LF, the last one too, so one entry gives one line end and an empty
  // list gives an empty text.
  EXPECT_EQ(text, "a\r\n" + Product() + "/b\r\n");
  EXPECT_EQ(m->GetIncDirs(text), S_OK);
  EXPECT_EQ(text, Proj() + "/inc\r\n");
  EXPECT_EQ(m->GetLibDirs(text), S_OK);
  EXPECT_EQ(text, "");

  // Here the separator stands only between entries. An entry with a blank is put in double quotes,
  // and so is an empty entry, which makes a list of one empty entry ("" in quotes) differ from an
  // empty list (no text at all).
  struct Case {
    std::vector<std::string> Entries;
    std::string Text;
  } platforms[] = {
      {{"x", "$(PRODDIR)/y"}, "x;" + Product() + "/y"},
      {{"my dir", "z"}, "\"my dir\";z"},
      {{""}, "\"\""},
      {{}, ""},
  };
  for (const Case& c : platforms) {
    p.Settings.SwPlatformDirs.Clear();
    for (const std::string& e : c.Entries) p.Settings.SwPlatformDirs.Add(e);
    EXPECT_EQ(m->GetSoftwarePlatformDirs(text), S_OK);
    EXPECT_EQ(text, c.Text);
  }

  EXPECT_EQ(m->GetProductDir(text), S_OK);
  EXPECT_EQ(text, Product());
  EXPECT_EQ(m->ExpandMacros("$(PROJDIR)/$(PROJ).elf in $(OUTDIR)", text), S_OK);
  // PROJDIR expands to the full folder and PROJ to the name without extension, but OUTDIR stays
  // relative, just "out".
  EXPECT_EQ(text, Proj() + "/demo.elf in out");
  EXPECT_EQ(m->GetToolchainName(text), S_OK);
  EXPECT_EQ(text, "Alpha C");
}

// Choosing this one toolchain rewrites the product's old include folder in the project's settings.
// The match ignores case and the kind of slash, so "$(PRODDIR)/old" and "$(PRODDIR)\OLD" both
// become "$(PRODDIR)/new", while "D:/x" keeps its place and its text.
TEST_F(ManagerTest, SelectingMorvaneJnxMovesTheProductIncludeFolderAlone) {
  const std::vector<std::string> storage = {"Directories|IncDir1|$(PRODDIR)/old", "Directories|IncDir2|D:/x",
                                            "Directories|IncDir3|$(PRODDIR)\\OLD"};
  struct Case {
    const char* Select;
    const char* Current;
    std::vector<std::string> IncDirs;
  } cases[] = {
      {"Morvane JNX", "Morvane JNX", {"$(PRODDIR)/new", "D:/x", "$(PRODDIR)/new"}},
      {"Alpha C", "Alpha C", {"$(PRODDIR)/old", "D:/x", "$(PRODDIR)\\OLD"}},
      {"No such toolchain", "Alpha C", {"$(PRODDIR)/old", "D:/x", "$(PRODDIR)\\OLD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Select);
    auto m = MakeManager(MakeHostProject(storage).Get());
    toolchain::TProject& p = Object(m).Project();
    // The folders are still as stored at this point, so a change seen further down comes from
    // SelectToolchain and not from opening the project.
    ASSERT_EQ(p.Settings.IncDirs.ToVector(), (std::vector<std::string>{"$(PRODDIR)/old", "D:/x", "$(PRODDIR)\\OLD"}));
    // An unknown name also answers S_OK; it leaves the current toolchain and the folders as they
    // were, so a caller must ask for the name to learn whether the choice took effect.
    EXPECT_EQ(m->SelectToolchain(c.Select), S_OK);
    std::string name;
    m->GetToolchainName(name);
    EXPECT_EQ(name, c.Current);
    EXPECT_EQ(p.Settings.IncDirs.ToVector(), c.IncDirs);
  }
}

// The paths come in absolute, but the option sections are named by the path relative to the
// project: the content of "src/main.c_Options" has to turn up under "src/app.c_Options".
TEST_F(ManagerTest, FileRenamedMovesTheFileOptions) {
  auto host = MakeHostProject({"src/main.c_Options|Defines|X=3", "Options|FileList|src/main.c"});
  auto m = MakeManager(host.Get());
  EXPECT_EQ(m->FileRenamed(Proj("src/main.c"), Proj("src/app.c")), S_OK);
  const auto& sections = host->Storage().Sections();
  // The old section must be gone, not merely copied. The check reads the host's storage, so the
  // move has to have been written there and not just kept in the manager.
  EXPECT_EQ(sections.Find("src/main.c_Options"), nullptr);
  const std::string* moved = sections.Value("src/app.c_Options", "Defines");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(*moved, "X=3");
}

// ---- builds ----

TEST_F(ManagerTest, BuildCommandsRunTheMakeToolAndPostTheirResult) {
  // The file given to the make tool after -m, built from the output folder and the project's name;
  // it is the same for all the commands.
  const std::string opm = Proj("out/demo.opm");
  // Run takes the manager as a parameter because each pass makes a new one. Arguments is compared
  // as a whole, so the order counts: CompileFile has "-a" first and "-h" last, while RecompileFile
  // has no "-a" and puts "-h" first.
  struct Case {
    const char* Command;
    std::function<HRESULT(manager::IQuillmark&, bool&)> Run;
    std::string Arguments;
    const char* Success;
    const char* Failure;
  } cases[] = {
      {"Build", [](manager::IQuillmark& m, bool& ok) { return m.Build(nullptr, ok); }, "-m " + opm + " -h",
       "Build Successful", "Build Failed"},
      {"Rebuild", [](manager::IQuillmark& m, bool& ok) { return m.Rebuild(nullptr, ok); }, "-a -m " + opm + " -h",
       "Rebuild Successful", "Rebuild Failed"},
      {"CompileFile",
       [this](manager::IQuillmark& m, bool& ok) { return m.CompileFile(Proj("src/main.c"), "", nullptr, ok); },
       "-a -m " + opm + " out/main.o -h", "Compile Successful", "Compile Failed"},
      {"CompileFile CC",
       [this](manager::IQuillmark& m, bool& ok) { return m.CompileFile(Proj("src/util.c"), "CC", nullptr, ok); },
       "-a -m " + opm + " out/util.o -h", "Compile Successful", "Compile Failed"},
      {"RecompileFile",
       [this](manager::IQuillmark& m, bool& ok) { return m.RecompileFile(Proj("src/main.c"), "", nullptr, ok); },
       "-h -m " + opm + " out/main.o", "Compile Successful", "Compile Failed"},
  };
  for (const Case& c : cases) {
    for (bool fail : {false, true}) {
      SCOPED_TRACE(std::string(c.Command) + (fail ? " failing" : ""));
      // The log gathers one line per run of the make tool; without removing it MakeRuns would also
      // return the runs of earlier passes.
      fs::remove(Proj("make.log"));
      // The make tool inherits this environment and exits with the code given. The variable has to
      // be removed again in the other branch, since the failing pass of the case before has set
      // it.
      if (fail)
        ::setenv("FAKE_MAKE_EXIT", "2", 1);
      else
        ::unsetenv("FAKE_MAKE_EXIT");
      auto host = MakeHostProject();
      auto m = MakeManager(host.Get());
      // Starts as the opposite of what is expected, so a command that never writes its result is
      // caught.
      bool succeeded = fail;
      // A make tool that fails does not make the call fail: the status stays S_OK and only the
      // result tells.
      EXPECT_EQ(c.Run(*m, succeeded), S_OK);
      EXPECT_EQ(succeeded, !fail);
      EXPECT_EQ(MakeRuns(), std::vector<std::string>{c.Arguments});
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(Messages().back(), fail ? std::string("[Error]|") + c.Failure + "|demo.qprj|73"
                                        : std::string("[Info]|") + c.Success + "|demo.qprj|71");
      EXPECT_FALSE(m->IsBuilding());
      EXPECT_EQ(Object(m).Project().Session, nullptr);
      EXPECT_TRUE(fs::exists(Proj("out/demo.mak")));
      // The messages belong to the host's workspace and outlive the manager. If they stayed, a
      // pass that posted nothing would find a row from the pass before.
      FHost->Host.Workspace().Messages().ClearMessages();
    }
  }
  EXPECT_TRUE(FBoxes.empty());
}

// A session whose generation failed, or whose makefile could not be saved, would run the makefile of the
// build before, which builds what the project no longer says: the make tool does not run, why is said
// first and the command's failure last. A refusal leaves no output folder in a project never built.
TEST_F(ManagerTest, ASessionWhoseMakefileIsNotThisGenerationsRunsNoMakeTool) {
  // Each cause is tried with each command. The first three spoil the generation and explain
  // themselves in a message; the last one spoils the saving and explains itself in a box, which
  // leaves the command's own failure as the only message.
  const struct {
    const char* Cause;
    std::vector<std::string> Storage, Documents;
    bool FolderInTheMakefilesPlace;
    std::string FirstMessage;  // empty: none, a box says why
    std::string Box;           // empty: none
  } causes[] = {
      {"a document named with a double quote", {}, {"src/q\"x.c"}, false,
       "[Error]|Make file may no longer be valid due to error in make file generation. The file name " +
           Proj("src/q\"x.c") + " holds a double quote or a line break, which a makefile cannot carry.|demo.qprj|73",
       ""},
      {"a document named with a line break", {}, {"src/ne\nw.c"}, false,
       "[Error]|Make file may no longer be valid due to error in make file generation. The file name " +
           Proj("src/ne\nw.c") + " holds a double quote or a line break, which a makefile cannot carry.|demo.qprj|73",
       ""},
      {"a value with a line break", {"DefaultOptions|Defines|\"A\nB\""}, {}, false,
       "Defines: the value holds a line break", ""},
      {"a folder in the makefile's place", {}, {}, true, "",
       "Unable to save file " + Proj("out/demo.mak") + ": Cannot write file \"" + Proj("out/demo.mak") +
           "\". Is a directory"},
  };
  const struct {
    const char* Command;
    std::function<HRESULT(manager::IQuillmark&, bool&)> Run;
    const char* Failure;
  } commands[] = {
      {"Build", [](manager::IQuillmark& m, bool& ok) { return m.Build(nullptr, ok); }, "Build Failed"},
      {"Rebuild", [](manager::IQuillmark& m, bool& ok) { return m.Rebuild(nullptr, ok); }, "Rebuild Failed"},
      {"CompileFile",
       [this](manager::IQuillmark& m, bool& ok) { return m.CompileFile(Proj("src/main.c"), "", nullptr, ok); },
       "Compile Failed"},
      {"RecompileFile",
       [this](manager::IQuillmark& m, bool& ok) { return m.RecompileFile(Proj("src/main.c"), "", nullptr, ok); },
       "Compile Failed"},
  };
  // Both documents really exist on disk, so they are refused for their names and not because they
  // are missing.
  std::ofstream(Proj("src/q\"x.c")) << "int q;\n";
  std::ofstream(Proj("src/ne\nw.c")) << "int n;\n";
  for (const auto& cause : causes) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(cause.Cause) + ", " + command.Command);
      fs::remove_all(Proj("out"));
      // The folder takes the makefile's own path, and its child keeps it from being empty, so a
      // plain remove cannot clear the way for the file.
      if (cause.FolderInTheMakefilesPlace) fs::create_directories(Proj("out/demo.mak/kept"));
      FBoxes.clear();
      FHost->Host.Workspace().Messages().ClearMessages();
      auto m = MakeManager(MakeHostProject(cause.Storage, cause.Documents).Get());
      bool succeeded = true;
      EXPECT_EQ(command.Run(*m, succeeded), S_OK);
      EXPECT_FALSE(succeeded);
      EXPECT_TRUE(MakeRuns().empty());
      const std::vector<std::string> messages = Messages();
      ASSERT_EQ(messages.size(), cause.FirstMessage.empty() ? 1u : 2u);
      if (!cause.FirstMessage.empty()) {
        // Only a part of the text is looked for: the row about the line break in a value holds
        // more than the words given here.
        EXPECT_NE(messages[0].find(cause.FirstMessage), std::string::npos) << messages[0];
      }
      EXPECT_EQ(messages.back(), std::string("[Error]|") + command.Failure + "|demo.qprj|73");
      ASSERT_EQ(FBoxes.size(), cause.Box.empty() ? 0u : 1u);
      if (!cause.Box.empty()) {
        EXPECT_EQ(FBoxes[0].Text, cause.Box);
      }
      // The folder may exist only where the test itself made it, which shows that a refused
      // generation stops before creating any output folder.
      EXPECT_EQ(fs::exists(Proj("out")), cause.FolderInTheMakefilesPlace);
      EXPECT_FALSE(m->IsBuilding());
    }
    // The commands that only write the makefile fail as a whole, and the dry run runs nothing either.
    auto m = MakeManager(MakeHostProject(cause.Storage, cause.Documents).Get());
    // These two have no result parameter, so the status has to carry the failure that Build
    // reports as S_OK with a false result.
    EXPECT_EQ(m->GenerateMakefile(), E_UNEXPECTED);
    EXPECT_EQ(m->DryRun(), E_UNEXPECTED);
    EXPECT_TRUE(MakeRuns().empty());
  }
}

TEST_F(ManagerTest, TheFirstSessionWritesAMakefileLeftFromBefore) {
  fs::create_directories(Proj("out"));
  // The text opens with the same words as a generated makefile and differs only later in the line,
  // so the check below compares the full first line.
  const std::string stale = "# This makefile has been generated by an earlier run, for other documents\n";
  std::ofstream(Proj("out/demo.mak")) << stale;
  auto m = MakeManager(MakeHostProject().Get());
  bool succeeded = false;
  EXPECT_EQ(m->Build(nullptr, succeeded), S_OK);
  std::ifstream in(Proj("out/demo.mak"));
  std::string first;
  // getline stops at the LF and drops it but keeps the CR before it, which is why the expected
  // line ends in \r.
  std::getline(in, first);
  EXPECT_EQ(first, "# This makefile has been generated by the Morvane KYV\r");  // CR LF lines
}

// The request is good for one build. The first Build runs with "-a" and even reports itself as a
// rebuild; the second is a plain build again.
TEST_F(ManagerTest, AfterMarkRebuildNeededTheNextBuildIsARebuild) {
  auto m = MakeManager(MakeHostProject().Get());
  bool succeeded = false;
  EXPECT_EQ(m->MarkRebuildNeeded(), S_OK);
  EXPECT_EQ(m->Build(nullptr, succeeded), S_OK);
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(m->Build(nullptr, succeeded), S_OK);
  EXPECT_TRUE(succeeded);
  const std::string opm = Proj("out/demo.opm");
  EXPECT_EQ(MakeRuns(), (std::vector<std::string>{"-a -m " + opm + " -h", "-m " + opm + " -h"}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"[Info]|Rebuild Successful|demo.qprj|71",
                                                  "[Info]|Build Successful|demo.qprj|71"}));

  // A failed rebuild clears the request all the same.
  ::setenv("FAKE_MAKE_EXIT", "1", 1);
  m->MarkRebuildNeeded();
  EXPECT_EQ(m->Build(nullptr, succeeded), S_OK);
  EXPECT_FALSE(succeeded);
  // The flag goes although the rebuild failed, so the next Build would be a plain one unless the
  // host asks again.
  EXPECT_FALSE(Object(m).Project().FullRebuild);
  EXPECT_EQ(Messages().back(), "[Error]|Rebuild Failed|demo.qprj|73");
}

TEST_F(ManagerTest, TheHostPreferenceDecidesTheMakeToolDialog) {
  // With this preference set, the build's arguments lack the "-h" that ends them otherwise.
  FHost->Host.Client().OptionsManager().Values("Halvidor")["Embedded Preferences"]["ShowZvtDialog"] = "True";
  auto m = MakeManager(MakeHostProject().Get());
  bool succeeded = false;
  EXPECT_EQ(m->Build(nullptr, succeeded), S_OK);
  EXPECT_EQ(MakeRuns(), std::vector<std::string>{"-m " + Proj("out/demo.opm")});
}

TEST_F(ManagerTest, ACommandStartedDuringABuildIsRefused) {
  ::setenv("FAKE_MAKE_SLEEP", "0.3", 1);
  auto m = MakeManager(MakeHostProject().Get());
  // Each variable starts with the value that would fail its check, so a callback that never ran
  // cannot pass unnoticed.
  bool building = false, second = true, compile = true;
  HRESULT secondStatus = E_UNEXPECTED, compileStatus = E_UNEXPECTED, dryRunStatus = E_UNEXPECTED,
          makefileStatus = E_UNEXPECTED;
  // The callback is only registered here; it runs inside the Build below, while that waits for the
  // make tool. The sleep set above keeps the tool busy long enough for this.
  DuringTheRun([&] {
    building = m->IsBuilding();
    // Removed while the first build is still running: if one of the four commands got past the
    // refusal and generated, the file would be back when it is looked for at the end.
    fs::remove(Proj("out/demo.mak"));
    secondStatus = m->Build(nullptr, second);
    compileStatus = m->CompileFile(Proj("src/main.c"), "", nullptr, compile);
    dryRunStatus = m->DryRun();
    makefileStatus = m->GenerateMakefile();
  });
  bool succeeded = false;
  EXPECT_EQ(m->Build(nullptr, succeeded), S_OK);
  EXPECT_TRUE(succeeded);
  EXPECT_TRUE(building);
  EXPECT_EQ(secondStatus, S_OK);
  EXPECT_FALSE(second);
  EXPECT_EQ(compileStatus, S_OK);
  EXPECT_FALSE(compile);
  EXPECT_EQ(dryRunStatus, S_OK);
  EXPECT_EQ(makefileStatus, S_OK);
  // Four commands are refused but only two boxes appear, so a refusal is not always announced; the
  // dry run and the makefile command answer a plain S_OK.
  ASSERT_EQ(FBoxes.size(), 2u);
  EXPECT_EQ(FBoxes[0].Text, "Compile session in progress");
  EXPECT_EQ(FBoxes[1].Text, "Compile session in progress");
  EXPECT_EQ(MakeRuns().size(), 1u);
  EXPECT_FALSE(fs::exists(Proj("out/demo.mak")));  // nobody wrote it meanwhile
  EXPECT_FALSE(m->IsBuilding());
}

TEST_F(ManagerTest, ADryRunRefusesABuildOrAMakefileStartedMeanwhile) {
  ::setenv("FAKE_MAKE_SLEEP", "0.3", 1);
  auto m = MakeManager(MakeHostProject().Get());
  auto listener = AddListener(*m);
  bool building = true, build = true;
  HRESULT buildStatus = E_UNEXPECTED, makefileStatus = E_UNEXPECTED;
  DuringTheRun([&] {
    building = m->IsBuilding();
    fs::remove(Proj("out/demo.mak"));
    buildStatus = m->Build(nullptr, build);
    makefileStatus = m->GenerateMakefile();
  });
  EXPECT_EQ(m->DryRun(), S_OK);
  // IsBuilding is false during a dry run, yet a build is refused all the same. It therefore does
  // not tell whether a command could start now.
  EXPECT_FALSE(building);
  EXPECT_EQ(buildStatus, S_OK);
  EXPECT_FALSE(build);
  EXPECT_EQ(makefileStatus, S_OK);
  ASSERT_EQ(FBoxes.size(), 1u);
  EXPECT_EQ(FBoxes[0].Text, "Compile session in progress");
  EXPECT_EQ(MakeRuns(), std::vector<std::string>{"-h -n -m " + Proj("out/demo.opm")});
  EXPECT_FALSE(fs::exists(Proj("out/demo.mak")));
  EXPECT_TRUE(Messages().empty());  // a dry run posts no result
  ASSERT_FALSE(listener->Calls.empty());
  EXPECT_EQ(listener->Calls[0], "StageStatus 0 [] []");
  // The flag is still set after the command has returned, so it does not show that a dry run is
  // under way.
  EXPECT_TRUE(Object(m).Project().DryRun);
}

// A dry run hands back no result of its own: a make tool that fails is told by S_FALSE, a code of success
// (the call did not fail), so that the host can say so; a result message is posted for neither.
TEST_F(ManagerTest, ADryRunWhoseMakeToolFailsAnswersSFalse) {
  auto m = MakeManager(MakeHostProject().Get());
  EXPECT_EQ(m->DryRun(), S_OK);
  ::setenv("FAKE_MAKE_EXIT", "2", 1);
  // S_FALSE passes the usual test for success, so a host that wants to know about the failing tool
  // has to compare with this value.
  EXPECT_EQ(m->DryRun(), classlib::S_FALSE);
  EXPECT_EQ(MakeRuns(), (std::vector<std::string>(2, "-h -n -m " + Proj("out/demo.opm"))));
  EXPECT_TRUE(Messages().empty());
}

// The host drops its last reference from inside the polling loop. The manager has to keep itself
// alive until the running command returns, or Build would go on in a destroyed object.
TEST_F(ManagerTest, TheHostMayLetGoOfTheManagerDuringABuild) {
  ::setenv("FAKE_MAKE_SLEEP", "0.2", 1);
  auto m = MakeManager(MakeHostProject().Get());
  bool gone = false, goneDuringTheRun = true;
  AddListener(*m, &gone);
  // Needed because m is empty once the callback has run, while the call is still going on. After
  // Build returns, this pointer leads to a destroyed manager and must not be used.
  manager::IQuillmark* raw = m.Get();
  DuringTheRun([&] {
    m.Reset();  // the host's only reference
    // Copies the flag right after the reset, to tell a manager destroyed during the run from one
    // destroyed at its end; gone alone would be true in both cases.
    goneDuringTheRun = gone;
  });
  bool succeeded = false;
  EXPECT_EQ(raw->Build(nullptr, succeeded), S_OK);
  EXPECT_TRUE(succeeded);
  EXPECT_FALSE(goneDuringTheRun);
  EXPECT_TRUE(gone);  // the manager, its project and its listeners went when the build returned
  EXPECT_EQ(Messages().back(), "[Info]|Build Successful|demo.qprj|71");
}

TEST_F(ManagerTest, AFailingListenerInTheMakefilesStagesEndsTheSessionOnce) {
  // A listener that answers a failure: the makefile is reported as possibly stale, and the build fails
  // without running the makefile of the build before.
  {
    auto m = MakeManager(MakeHostProject().Get());
    auto listener = AddListener(*m);
    listener->FailIn = "StageProgress";
    auto stages = classlib::MakeInterfaced<TStageListenerStub>();
    m->SetStageCreatedListener(stages.Get());
    bool succeeded = true;
    EXPECT_EQ(m->Build(nullptr, succeeded), S_OK);
    EXPECT_FALSE(succeeded);
    std::vector<std::string> rows = Messages();
    ASSERT_EQ(rows.size(), 2u);
    // A search from the end limited to position 0 is a test for a prefix; what follows the fixed
    // words is left open.
    EXPECT_EQ(rows[0].rfind("[Error]|Make file may no longer be valid due to error in make file generation. ", 0), 0u)
        << rows[0];
    EXPECT_EQ(rows[1], "[Error]|Build Failed|demo.qprj|73");
    EXPECT_TRUE(MakeRuns().empty());
    EXPECT_FALSE(m->IsBuilding());
  }
  FHost->Host.Workspace().Messages().ClearMessages();
  fs::remove(Proj("make.log"));
  // A listener that raises something else: the build ends with the failure status, the session ended.
  {
    auto m = MakeManager(MakeHostProject().Get());
    auto listener = AddListener(*m);
    listener->ThrowIn = "StageProgress";
    auto stages = classlib::MakeInterfaced<TStageListenerStub>();
    m->SetStageCreatedListener(stages.Get());
    auto session = classlib::MakeInterfaced<TSession>();
    bool succeeded = true;
    // An exception differs from a failure answered by a listener: the call itself fails, and
    // neither the stale makefile nor the failed build is reported as a message.
    EXPECT_EQ(m->Build(session.Get(), succeeded), E_UNEXPECTED);
    EXPECT_FALSE(succeeded);
    EXPECT_FALSE(m->IsBuilding());
    EXPECT_EQ(Object(m).Project().Session, nullptr);
    // Only the test's own reference is left, so the session was let go on the way out through the
    // exception as well.
    EXPECT_EQ(session->RefCount(), 1);
    EXPECT_TRUE(MakeRuns().empty());
    EXPECT_TRUE(Messages().empty());
    // Nothing is left marked as running.
    listener->ThrowIn.clear();
    EXPECT_EQ(m->Build(nullptr, succeeded), S_OK);
    EXPECT_TRUE(succeeded);
    // A session left open would have refused this build with a box.
    EXPECT_TRUE(FBoxes.empty());
  }
}

// ---- stage messages ----

TEST_F(ManagerTest, StageMessagesReachTheListenersOnlyInASession) {
  auto m = MakeManager(MakeHostProject().Get());
  auto listener = AddListener(*m);
  auto session = classlib::MakeInterfaced<TSession>();
  // The message is delivered all right; it is dropped because no session has begun.
  ASSERT_TRUE(SendFromClient("START,compile,main.c"));
  EXPECT_TRUE(listener->Calls.empty());

  Object(m).BeginSession(session.Get());
  EXPECT_TRUE(m->IsBuilding());
  // Fields are separated by commas or blanks, and double quotes hold a field together. A message
  // with too few fields makes no call, surplus ones are ignored (the "c" of "WARN,a,b,c"), and the
  // leading word may be in lower case. Without quotes "out/my main.o" is cut to "out/my".
  struct Case {
    const char* Message;
    std::vector<std::string> Calls;
  } cases[] = {
      {"START,compile,main.c", {"StageStarted compile main.c in session"}},
      {"end,compile,\"out/my main.o\"", {"StageEnded compile out/my main.o in session"}},
      {"WARN,a,b,c", {"StageMessage WARN a b in session"}},
      {"START,compile", {}},
      {"START compile out/my main.o", {"StageStarted compile out/my in session"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    listener->Calls.clear();
    ASSERT_TRUE(SendFromClient(c.Message));
    EXPECT_EQ(listener->Calls, c.Calls);
  }
  Object(m).EndSession(session.Get());
  EXPECT_FALSE(m->IsBuilding());
  listener->Calls.clear();
  ASSERT_TRUE(SendFromClient("START,compile,main.c"));
  EXPECT_TRUE(listener->Calls.empty());
}

TEST_F(ManagerTest, OfTwoManagersTheOneOpenedLastReceives) {
  auto first = MakeManager(MakeHostProject().Get());
  auto second = MakeManager(MakeHostProject().Get());
  auto firstListener = AddListener(*first);
  auto secondListener = AddListener(*second);
  // Both managers are in a session, so the silence of the first one is due to where the message
  // goes and not to a missing session. A null session is enough to begin one.
  Object(first).BeginSession(nullptr);
  Object(second).BeginSession(nullptr);
  ASSERT_TRUE(SendFromClient("START,link,demo.elf"));
  EXPECT_TRUE(firstListener->Calls.empty());
  EXPECT_EQ(secondListener->Calls, std::vector<std::string>{"StageStarted link demo.elf"});
  Object(first).EndSession(nullptr);
  Object(second).EndSession(nullptr);
}

}  // namespace

namespace {

TEST_F(ManagerTest, ReleasingTheManagerTellsItsClientsNothing) {
  auto m = MakeManager(MakeHostProject().Get());
  // The name to connect to is published in the folder by the live manager, so it has to be read
  // before the reset.
  auto name = platform::ReadRendezvous(Folder(), platform::cToolchainMappingName);
  ASSERT_TRUE(name);
  auto client = platform::TLocalIpcClient::Connect(Folder() + "/" + *name);
  ASSERT_TRUE(client);
  client->Send({platform::ikConnectRequest, platform::cToolchainSessionName, 0, {}}, 1000);
  // The manager lives in this same process and answers only when its side is served, so this has
  // to come between the request and the wait for the response.
  Serve();
  auto response = client->Receive(1000);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->Kind, platform::ikConnectResponse);
  m.Reset();
  // The response before proved that the client was connected, so an empty result here means that
  // releasing the manager sent it no message.
  EXPECT_FALSE(client->Receive(500));
}

}  // namespace
