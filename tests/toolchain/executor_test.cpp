// The make-option file and the build executor: the option lines and when the file is written, the make
// tool's command lines, what Recompile may delete, and whole runs of a fake make tool (and of zvt itself)
// against the stand-in host: progress, status text, output, diagnostics as messages, the ".err" file, Stop.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "../rtl/helper/flow_runner_stub.h"
#include "../rtl/helper/host_in_process.h"
#include "classlib/classlib.h"
#include "host/stub/workspace.h"
#include "platform/local_ipc.h"
#include "platform/process.h"
#include "platform/stop_request.h"
#include "rtl/folders.h"
#include "rtl/host_modules.h"
#include "rtl/progress.h"
#include "test_support.h"
#include "toolchain/executor.h"
#include "toolchain/makefile_generator.h"
#include "toolchain/opm_generator.h"
#include "toolchain/project.h"
#include "toolchain/toolchain.h"

using namespace toolchain;
using classlib::IPtr;
using toolchain_test::MessageRecorder;
using toolchain_test::ReadFile;
using toolchain_test::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string kFakeMake = std::string(QUILL_TEST_DATA) + "/executor/fake_make.sh";

// A product with one toolchain (group "_f") and, when asked, a make tool in its bin folder; a host project
// "demo" in proj/ whose output folder is proj/out. The makefile is proj/out/demo_f.mak.
class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolchain::Finalize();
    toolchain::Initialize();
    ::unsetenv(cProgressPrefixVariable);
    Dir.Write("product/etc/fake.tcc",
              "<tool_chain><name>Fake</name><group>_f</group><obj_suffix>.o</obj_suffix><bin_dir>bin</bin_dir>"
              "<tool_definitions><tool id=\"CC\"/></tool_definitions></tool_chain>");
    fs::create_directories(Proj("out"));
  }
  void TearDown() override {
    classlib::SetProcessMessagesHook(nullptr);
    toolchain::Finalize();
  }

  std::string Product(const std::string& rel = "") const { return Dir.File("product") + (rel.empty() ? "" : "/" + rel); }
  std::string Proj(const std::string& rel = "") const { return Dir.File("proj") + (rel.empty() ? "" : "/" + rel); }
  std::string Makefile() const { return Proj("out/demo_f.mak"); }
  std::string OptionFile() const { return Proj("out/demo_f.opm"); }
  std::string ErrFile() const { return Proj("out/demo_f.err"); }

  // The fake make tool as the product's "zvt", following the given script.
  void InstallFakeMake(const std::string& script) {
    fs::create_directories(Product("bin"));
    fs::copy_file(kFakeMake, Product("bin/zvt"), fs::copy_options::overwrite_existing);
    fs::permissions(Product("bin/zvt"), fs::perms::owner_all);
    Dir.Write("product/bin/script.txt", script);
  }
  std::string FakeArgs() const { return ReadFile(Product("bin/args.txt")); }
  // The toolchain core started anew over a product with this definition and, when given, the file it
  // includes (product/shared/inc.tcc), and an empty project folder.
  void StartAfresh(const std::string& definition, const char* include) {
    toolchain::Finalize();
    toolchain::Initialize();
    fs::remove_all(Product());
    fs::remove_all(Proj());
    fs::create_directories(Proj("out"));
    Dir.Write("product/etc/fake.tcc", definition);
    if (include) Dir.Write("product/shared/inc.tcc", include);
  }

  std::unique_ptr<TProject> MakeProject() {
    host::TProjectFile file;
    file.OutputPath = "out";
    HostProject = classlib::MakeInterfaced<host::TProject>(Proj("demo.qprj"), file);
    auto project = TProject::Create(HostProject.Get(), Product(), "");
    EXPECT_NE(project->CurrentToolchain, nullptr);
    return project;
  }

  host::TWorkspace& Workspace() { return Host.Host.Workspace(); }
  host::TGUIManager& GUI() { return Host.Host.Client().GUIManager(); }

  hostinprocess::THostInProcess Host;
  TempDir Dir;
  IPtr<host::TProject> HostProject;
};

// Puts the placeholders {dir} (project folder), {mak} (makefile), {opm} (option file) and {product}.
std::string Fill(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values)
    for (size_t p; (p = text.find(key)) != std::string::npos;) text.replace(p, key.size(), value);
  return text;
}

// ---- the make-option file ----

TEST_F(ExecutorTest, OptionFileLines) {
  struct Case {
    const char* name;
    std::function<void(TBuildSettings&)> set;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"defaults", [](TBuildSettings&) {}, {"-G \"{dir}\"", "-s", "-r", "-f \"{mak}\""}},
      {"keep going, not silent, keep temporaries, extra option",
       [](TBuildSettings& s) {
         s.StopAfterError = false;
         s.SilentMode = false;
         s.KeepTmpFiles = true;
         s.UseMakeOptions = true;
         s.MakeOptions = "-j";
       },
       {"-G \"{dir}\"", "-k", "-K", "-r", "-f \"{mak}\"", "-j"}},
      {"user makefile, stored unexpanded",
       [](TBuildSettings& s) {
         s.UserMakefile = true;
         s.UserMakefileName = "$(PROJDIR)\\my.mak";
       },
       {"-G \"{dir}\"", "-s", "-f \"$(PROJDIR)\\my.mak\""}},
      {"extra options on but empty", [](TBuildSettings& s) { s.UseMakeOptions = true; },
       {"-G \"{dir}\"", "-s", "-r", "-f \"{mak}\""}},
      {"extra options off", [](TBuildSettings& s) { s.MakeOptions = "-j 4"; },
       {"-G \"{dir}\"", "-s", "-r", "-f \"{mak}\""}},
      {"extra options as they stand",
       [](TBuildSettings& s) {
         s.UseMakeOptions = true;
         s.MakeOptions = "-j 4 \"X=a b\"";
       },
       {"-G \"{dir}\"", "-s", "-r", "-f \"{mak}\"", "-j 4 \"X=a b\""}},
      // The make tool reads quoted arguments by the command-line rules: a quote inside, and a backslash
      // before the closing quote, are escaped so that the name reads back whole.
      {"a quote and a trailing backslash in a name",
       [](TBuildSettings& s) {
         s.UserMakefile = true;
         s.UserMakefileName = "a\"b\\";
       },
       {"-G \"{dir}\"", "-s", "-f \"a\\\"b\\\\\""}},
  };
  auto project = MakeProject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project->Settings.SetDefaults();
    c.set(project->Settings);
    TOpmGenerator opm(project.get());
    EXPECT_EQ(opm.FileName(), OptionFile());
    ASSERT_TRUE(opm.Generate());
    std::string expected;
    for (const std::string& line : c.lines) expected += Fill(line, {{"{dir}", Proj()}, {"{mak}", Makefile()}}) + "\r\n";
    EXPECT_EQ(ReadFile(OptionFile()), expected);
  }
  // What the make tool reads back of the escaped name.
  EXPECT_EQ(platform::SplitArguments("-f \"a\\\"b\\\\\""), (std::vector<std::string>{"-f", "a\"b\\"}));
}

TEST_F(ExecutorTest, AnUnchangedOptionFileKeepsItsTimeStamp) {
  auto project = MakeProject();
  TOpmGenerator opm(project.get());
  ASSERT_TRUE(opm.Generate());
  const auto old = fs::last_write_time(OptionFile()) - std::chrono::hours(1);
  fs::last_write_time(OptionFile(), old);

  ASSERT_TRUE(opm.Generate());
  EXPECT_EQ(fs::last_write_time(OptionFile()), old);

  // The text is compared line by line: the same lines ended by LF alone count as the same text.
  Dir.Write("proj/out/demo_f.opm", Fill("-G \"{dir}\"\n-s\n-r\n-f \"{mak}\"\n", {{"{dir}", Proj()}, {"{mak}", Makefile()}}));
  fs::last_write_time(OptionFile(), old);
  ASSERT_TRUE(opm.Generate());
  EXPECT_EQ(fs::last_write_time(OptionFile()), old);

  // A change of letter case is a change.
  project->Settings.UseMakeOptions = true;
  project->Settings.MakeOptions = "-j";
  ASSERT_TRUE(opm.Generate());
  project->Settings.MakeOptions = "-J";
  fs::last_write_time(OptionFile(), old);
  ASSERT_TRUE(opm.Generate());
  EXPECT_NE(fs::last_write_time(OptionFile()), old);
  EXPECT_NE(ReadFile(OptionFile()).find("\r\n-J\r\n"), std::string::npos);
}

// The make tool reads each line of the option file as options of their own, and the file up to 1 MiB: lines
// that would say more than they mean, or a file it would not read, are not written, and the file there stays.
TEST_F(ExecutorTest, AnOptionFileTheMakeToolWouldReadOtherwiseIsNotWritten) {
  // -G, -s, -r and -f lines, each ended by CR LF, then the extra options' line.
  const int64_t before = static_cast<int64_t>(("-G \"" + Proj() + "\"").size() + 2 + 4 + 4 +
                                              ("-f \"" + Makefile() + "\"").size() + 2);
  const struct {
    const char* Name;
    std::string MakeOptions;
    std::string Why;  // after the option file's name; empty: written
  } cases[] = {
      {"a line break", "-j\n-f evil.mak",
       ": its line 5 would hold a line break or a zero byte, which the make tool would read as options nobody wrote"},
      {"a carriage return", "-j\r-f evil.mak",
       ": its line 5 would hold a line break or a zero byte, which the make tool would read as options nobody wrote"},
      {"a zero byte", std::string("-j\0-k", 5),
       ": its line 5 would hold a line break or a zero byte, which the make tool would read as options nobody wrote"},
      {"on the limit", std::string(static_cast<size_t>((1 << 20) - before - 2), 'k'), ""},
      {"a byte over", std::string(static_cast<size_t>((1 << 20) - before - 1), 'k'),
       ": it would be 1048577 bytes; the make tool reads an option file of at most 1048576 bytes"},
  };
  auto project = MakeProject();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Dir.Write("proj/out/demo_f.opm", "kept\n");
    project->Settings.UseMakeOptions = true;
    project->Settings.MakeOptions = c.MakeOptions;
    std::string why;
    EXPECT_EQ(TOpmGenerator(project.get()).Generate(&why), c.Why.empty());
    EXPECT_EQ(why, c.Why.empty() ? "" : OptionFile() + c.Why);
    EXPECT_EQ(ReadFile(OptionFile()) == "kept\n", !c.Why.empty());
  }
}

TEST_F(ExecutorTest, AnOptionFileThatCannotBeWrittenStopsTheRunBeforeTheTool) {
  InstallFakeMake("print built\n");
  auto project = MakeProject();
  fs::remove_all(Proj("out"));  // the folder of the makefile is missing
  MessageRecorder boxes;
  TExecutor executor(project.get());
  EXPECT_FALSE(executor.Build());
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text,
            "Unable to generate opm file: Cannot create file \"" + OptionFile() + "\". No such file or directory");
  EXPECT_FALSE(fs::exists(Product("bin/args.txt")));  // the tool never ran
  EXPECT_FALSE(fs::exists(ErrFile()));
  EXPECT_FALSE(rtl::ProgressActive());
}

TEST_F(ExecutorTest, AToolchainThatIsNotWholeNeitherBuildsNorWritesAMakefile) {
  const std::string missing = "The toolchain definition \"../shared/inc.tcc\" included by {etc}/fake.tcc could not be loaded";
  struct Case {
    const char* what;
    const char* include;  // the included file's text; nullptr: no such file
    const char* own;      // the including file's options
    std::string failure;  // empty: it builds
    bool warned;          // the include's failure was reported as it loaded
    const char* nested = nullptr;  // shared/nested.tcc, which the include may include in its turn
  } cases[] = {
      {"missing include", nullptr, "", missing, true},
      {"malformed include", "<tool_chain><include_only/><options>", "", missing, true},
      {"refused include", "<tool_chain><include_only/><colour/></tool_chain>", "", missing, true},
      {"whole", "<tool_chain><include_only/></tool_chain>", "", "", false},
      // Tool references across the files are checked once they are merged.
      {"include names a tool of the includer",
       "<tool_chain><include_only/><options><text id=\"i\"><tool_id id_ref=\"CC\"/></text></options></tool_chain>", "",
       "", false},
      {"includer names a tool of the include",
       "<tool_chain><include_only/><tool_definitions><tool id=\"HEX\"/></tool_definitions></tool_chain>",
       "<text id=\"o\"><tool_id id_ref=\"HEX\"/></text>", "", false},
      {"include names no tool",
       "<tool_chain><include_only/><options>\n<text id=\"i\">\n<tool_id id_ref=\"XX\"/></text></options></tool_chain>", "",
       "No tool has the id \"XX\" ({shared}/inc.tcc, line 3)", false},
      {"includer names no tool", "<tool_chain><include_only/></tool_chain>",
       "\n<text id=\"o\"><tool_id id_ref=\"YY\"/></text>", "No tool has the id \"YY\" ({etc}/fake.tcc, line 2)", false},
      // A whole toolchain that includes a file of its own is whole with that file's tools; the includer gets
      // the included toolchain's own tools only, so its references are checked again against the includer.
      {"included toolchain names a tool of its own include",
       "<tool_chain><name>Zinc</name><obj_suffix>.o</obj_suffix><include>nested.tcc</include>"
       "<tool_definitions><tool id=\"AS\"/></tool_definitions><options>\n"
       "<text id=\"i\"><tool_id id_ref=\"AS\"/></text>\n<text id=\"j\"><tool_id id_ref=\"HEX\"/></text>"
       "</options></tool_chain>",
       "", "No tool has the id \"HEX\" ({shared}/inc.tcc, line 3)", false,
       "<tool_chain><include_only/><tool_definitions><tool id=\"HEX\"/></tool_definitions></tool_chain>"},
      {"included toolchain names its own tools only",
       "<tool_chain><name>Zinc</name><obj_suffix>.o</obj_suffix><include>nested.tcc</include>"
       "<tool_definitions><tool id=\"AS\"/></tool_definitions><options>"
       "<text id=\"i\"><tool_id id_ref=\"AS\"/></text></options></tool_chain>",
       "<text id=\"o\"><tool_id id_ref=\"AS\"/></text>", "", false,
       "<tool_chain><include_only/><tool_definitions><tool id=\"HEX\"/></tool_definitions></tool_chain>"},
  };
  for (const auto& c : cases) {
    StartAfresh(std::string("<tool_chain><name>Fake</name><group>_f</group><obj_suffix>.o</obj_suffix><bin_dir>bin</bin_dir>"
                            "<include>../shared/inc.tcc</include><tool_definitions><tool id=\"CC\"/></tool_definitions><options>") +
                    c.own + "</options></tool_chain>",
                c.include);
    if (c.nested) Dir.Write("product/shared/nested.tcc", c.nested);
    InstallFakeMake("print built\n");
    MessageRecorder boxes;
    auto project = MakeProject();
    TExecutor executor(project.get());
    const bool builds = c.failure.empty();
    EXPECT_EQ(executor.Build(), builds) << c.what;
    EXPECT_EQ(fs::exists(Product("bin/args.txt")), builds) << c.what;  // the tool ran
    if (builds) {
      EXPECT_TRUE(boxes.Boxes.empty()) << c.what << ": " << boxes.Boxes[0].Text;
      EXPECT_NO_THROW(TMakefileGenerator::Generate(*project, true)) << c.what;
      continue;
    }
    const std::string failure = Fill(c.failure, {{"{etc}", Product("etc")}, {"{shared}", Product("shared")}});
    // A file that failed to load was reported as it happened; the build says what the toolchain lacks.
    ASSERT_EQ(boxes.Boxes.size(), c.warned ? 2u : 1u) << c.what;
    if (c.warned) {
      EXPECT_EQ(boxes.Boxes[0].Caption, "Warning") << c.what;
    }
    EXPECT_EQ(boxes.Boxes.back().Caption, "Error") << c.what;
    EXPECT_EQ(boxes.Boxes.back().Text, failure) << c.what;
    try {
      TMakefileGenerator::Generate(*project, true);
      ADD_FAILURE() << c.what << ": a makefile was written";
    } catch (const classlib::Exception& e) {
      EXPECT_EQ(e.Message(), failure) << c.what;
    }
    EXPECT_FALSE(fs::exists(Makefile())) << c.what;
  }
}

// A toolchain whose scripts do not compile is as unusable as one whose include failed: the build stops
// before the make tool with the reason and its place in the definition file, and no makefile is written.
// A script that fails as it runs stays a warning, unless it leaves the build without a target or without a
// tool's command. {etc} and {shared} stand for the product's folders; the engine's column is the one after
// the token it stopped at.
TEST_F(ExecutorTest, AToolchainWhoseScriptsDoNotCompileNeitherBuildsNorWritesAMakefile) {
  const std::string head =
      "<tool_chain><name>Fake</name><group>_f</group><obj_suffix>.o</obj_suffix><bin_dir>bin</bin_dir>"
      "<tool_definitions><tool id=\"CC\"/></tool_definitions>\n";
  const std::string target =
      "<options><text id=\"t\" state=\"1\"><makefile_generator><selected>Gobal.SetPrjTargetExt('.elf');"
      "</selected></makefile_generator></text></options>\n";
  const std::string include = "<include>../shared/inc.tcc</include>\n";
  const std::string fineInclude =
      "<tool_chain><include_only/>\n<global_scripts>\nfunction Twice(N: Integer): Integer;\nbegin\n  Result := 2 * N;\n"
      "end;\n</global_scripts></tool_chain>";
  struct Case {
    const char* what;
    std::string own;          // the definition's lines after its head
    const char* inc;          // the included file; nullptr: none
    std::string failure;      // empty: it builds
    bool exact = true;        // false: the failure's beginning only
  } cases[] = {
      {"global script, statement without ;",
       "<global_scripts>procedure P;\nbegin\n  X := 1\n  Y := 2;\nend;</global_scripts>\n" + target, nullptr,
       "A script of the toolchain does not compile: ; expected ({etc}/fake.tcc, line 5, column 4)"},
      {"global script after an include's",
       include + "<global_scripts>procedure P;\nbegin\n  X := Twice(1)\n  Y := 2;\nend;</global_scripts>\n" + target,
       fineInclude.c_str(), "A script of the toolchain does not compile: ; expected ({etc}/fake.tcc, line 6, column 4)"},
      {"included global script",
       include + target,
       "<tool_chain><include_only/>\n<global_scripts>\nprocedure Q;\nbegin\n  Z := 3\n  Q := 4;\nend;\n</global_scripts>"
       "</tool_chain>",
       "A script of the toolchain does not compile: ; expected ({shared}/inc.tcc, line 6, column 4)"},
      {"100,000 nested blocks",
       "<global_scripts>procedure D; " + [] {
         std::string deep;
         for (int i = 0; i < 100000; ++i) deep += "begin ";
         for (int i = 0; i < 100000; ++i) deep += "end; ";
         return deep;
       }() + "</global_scripts>\n" + target,
       nullptr, "A script of the toolchain does not compile: Statements nested too deeply ({etc}/fake.tcc, line 2, column ",
       false},
      {"option script",
       "<options><text id=\"o\"><makefile_generator><selected>X := ;</selected></makefile_generator></text></options>\n",
       nullptr,
       "A script of the toolchain does not compile: Expression expected but ; found ({etc}/fake.tcc, line 2, column 59)\r\n"
       "XPath:/tool_chain/options/text[@id='o']/makefile_generator/selected"},
      {"condition in an attribute",
       "<options><text id=\"o\"><generate_option if=\"1 +\"/></text></options>\n", nullptr,
       "A script of the toolchain does not compile: Expression expected but ; found ({etc}/fake.tcc, line 2)\r\n"
       "XPath:/tool_chain/options/text[@id='o']/generate_option/if"},
      {"script in CDATA",
       "<options><text id=\"o\"><makefile_generator><selected><![CDATA[\n  X := 1;\n  Y := ;\n]]></selected>"
       "</makefile_generator></text></options>\n",
       nullptr,
       "A script of the toolchain does not compile: Expression expected but ; found ({etc}/fake.tcc, line 4, column 9)\r\n"
       "XPath:/tool_chain/options/text[@id='o']/makefile_generator/selected"},
      // Run-time failures: warnings, unless the build is left with nothing to make or no command.
      {"run-time error that leaves no target",
       "<options><text id=\"t\" state=\"1\"><makefile_generator><selected>Z := 0; if 1 div Z = 1 then "
       "Gobal.SetPrjTargetExt('.elf');</selected></makefile_generator></text></options>\n",
       nullptr,
       "The option scripts failed and leave the build without a target: Division by zero\r\n"
       "TCC file error location: File:{etc}/fake.tcc\r\n"
       "XPath:/tool_chain/options/text[@id='t']/makefile_generator/selected\r\n"
       "Script Source: Z := 0; if 1 div Z = 1 then Gobal.SetPrjTargetExt('.elf');"},
      {"run-time error that leaves a tool without its command",
       "<tool_definitions><options><macro name=\"CCX\" value=\"1 div Zero\"/></options></tool_definitions>\n" + target,
       nullptr,
       "The option scripts failed and leave CCX without a value: Division by zero\r\n"
       "TCC file error location: File:{etc}/fake.tcc\r\nXPath:/tool_chain/tool_definitions/options/macro\r\n"
       "Script Source: 1 div Zero"},
      {"run-time error after the target was set",
       "<options><text id=\"t\" state=\"1\"><makefile_generator><selected>Gobal.SetPrjTargetExt('.elf'); "
       "Z := 0; X := 1 div Z;</selected></makefile_generator></text></options>\n",
       nullptr, ""},
  };
  for (const auto& c : cases) {
    StartAfresh(head + c.own + "</tool_chain>", c.inc);
    InstallFakeMake("print built\n");
    MessageRecorder boxes;
    auto project = MakeProject();
    const std::string failure = Fill(c.failure, {{"{etc}", Product("etc")}, {"{shared}", Product("shared")}});
    std::string raised;
    try {
      TMakefileGenerator::Generate(*project, true);
    } catch (const classlib::Exception& e) {
      raised = e.Message();
    }
    if (c.exact)
      EXPECT_EQ(raised, failure) << c.what;
    else
      EXPECT_EQ(raised.rfind(failure, 0), 0u) << c.what << ": " << raised;
    EXPECT_EQ(fs::exists(Makefile()), failure.empty()) << c.what;
    if (c.failure.rfind("A script", 0) != 0) continue;
    // The make tool is never started on such a toolchain, whatever makefile there is.
    Dir.Write("proj/out/demo_f.mak", "all :\n");
    boxes.Boxes.clear();
    TExecutor executor(project.get());
    EXPECT_FALSE(executor.Build()) << c.what;
    EXPECT_FALSE(fs::exists(Product("bin/args.txt"))) << c.what;
    ASSERT_EQ(boxes.Boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes.Boxes[0].Caption, "Error") << c.what;
    EXPECT_EQ(boxes.Boxes[0].Text, raised) << c.what;
  }
}

// ---- command lines ----

// Takes the command line of each operation instead of running it.
class TRecordingExecutor : public TExecutor {
 public:
  using TExecutor::TExecutor;
  bool Run(const std::string& caption, const std::string& makeTool, const std::string& parameters) override {
    Caption = caption;
    Tool = makeTool;
    Parameters = parameters;
    return true;
  }
  std::string Caption, Tool, Parameters;
};

TEST_F(ExecutorTest, CommandLines) {
  struct Case {
    const char* operation;
    bool dialog;  // the make tool's own dialog is wanted
    const char* caption;
    const char* parameters;
  };
  const Case cases[] = {
      {"Build", false, "Build", "-m \"{opm}\" -h"},
      {"Build", true, "Build", "-m \"{opm}\""},
      {"Rebuild", false, "Rebuild", "-a -m \"{opm}\" -h"},
      {"Rebuild", true, "Rebuild", "-a -m \"{opm}\""},
      {"Compile", false, "Compile out/main.o", "-a -m \"{opm}\" \"out/main.o\" -h"},
      {"Compile", true, "Compile out/main.o", "-a -m \"{opm}\" \"out/main.o\""},
      {"Recompile", false, "Compile out/main.o", "-h -m \"{opm}\" \"out/main.o\""},
      {"Recompile", true, "Compile out/main.o", "-h -m \"{opm}\" \"out/main.o\""},
      {"DryRun", false, "Dry run", "-h -n -m \"{opm}\""},
      {"DryRun", true, "Dry run", "-h -n -m \"{opm}\""},
  };
  InstallFakeMake("");
  auto project = MakeProject();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + (c.dialog ? " with dialog" : ""));
    project->MakeToolDialog = c.dialog;
    TRecordingExecutor executor(project.get());
    std::string op = c.operation;
    bool ok = op == "Build"     ? executor.Build()
              : op == "Rebuild" ? executor.Rebuild()
              : op == "Compile" ? executor.Compile("out/main.o")
              : op == "Recompile" ? executor.Recompile("out/main.o")
                                  : executor.DryRun();
    EXPECT_TRUE(ok);
    EXPECT_EQ(executor.Caption, c.caption);
    EXPECT_EQ(executor.Tool, Product("bin/zvt"));  // found in the binary folder, ".exe" dropped
    EXPECT_EQ(executor.Parameters, Fill(c.parameters, {{"{opm}", OptionFile()}}));
  }
}

TEST_F(ExecutorTest, WithoutAMakeToolInTheBinaryFoldersItIsExpectedInTheProductsBinFolder) {
  auto project = MakeProject();
  TRecordingExecutor executor(project.get());
  executor.Build();
  EXPECT_EQ(executor.Tool, Product("bin/zvt.exe"));
}

TEST_F(ExecutorTest, RecompileDeletesOnlyATargetInsideTheProjectFolder) {
  struct Case {
    const char* target;  // {dir}: the project folder, {top}: the folder above it
    const char* file;    // the file the target names, relative to the folder above the project
    bool deleted;
  };
  const Case cases[] = {
      {"out/main.o", "proj/out/main.o", true},
      {"{dir}/out/abs.o", "proj/out/abs.o", true},
      {"out/sub/../folded.o", "proj/out/folded.o", true},
      {"out\\back.o", "proj/out/back.o", true},
      {"../outside.o", "outside.o", false},
      {"out/../../up.o", "up.o", false},
      {"{top}/other/abs.o", "other/abs.o", false},
      {"link/through.o", "other/through.o", false},  // proj/link leads to other/
  };
  fs::create_directories(Dir.File("other"));
  fs::create_directory_symlink(Dir.File("other"), Proj("link"));
  auto project = MakeProject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Dir.Write(c.file, "object");
    TRecordingExecutor executor(project.get());
    executor.Recompile(Fill(c.target, {{"{dir}", Proj()}, {"{top}", Dir.Path()}}));
    EXPECT_EQ(!fs::exists(Dir.File(c.file)), c.deleted);
  }
  // A link inside the project is removed itself; what it leads to stays.
  Dir.Write("other/kept.o", "object");
  fs::create_symlink(Dir.File("other/kept.o"), Proj("out/kept.o"));
  TRecordingExecutor(project.get()).Recompile("out/kept.o");
  EXPECT_FALSE(fs::is_symlink(Proj("out/kept.o")));
  EXPECT_TRUE(fs::exists(Dir.File("other/kept.o")));
}

// ---- diagnostics ----

TEST_F(ExecutorTest, DiagnosticLines) {
  struct Case {
    const char* line;
    bool matches;
    const char* tool;
    const char* word;
    int kind;
    const char* file;  // {dir}: the project folder, {top}: the folder above it
    int64_t lineNo, column;
    const char* text;
  };
  const Case cases[] = {
      {"cc E123: [\"main.c\" 12/5] undefined symbol", true, "cc", "E123", 2, "{dir}/main.c", 12, 5,
       "E123: undefined symbol"},
      {"cc W7: [\"main.c\" 12/5] unused", true, "cc", "W7", 1, "{dir}/main.c", 12, 5, "W7: unused"},
      {"cc I1: [\"main.c\" 12/5] note", true, "cc", "I1", 0, "{dir}/main.c", 12, 5, "I1: note"},
      {"cc F2: [\"main.c\" 12/5] no memory", true, "cc", "F2", 3, "{dir}/main.c", 12, 5, "F2: no memory"},
      {"cc R9: [\"main.c\" 1/1] remark", true, "cc", "R9", 1, "{dir}/main.c", 1, 1, "R9: remark"},
      {"cc w3: [\"main.c\" 2] lower case", true, "cc", "w3", 1, "{dir}/main.c", 2, 1, "w3: lower case"},
      {"cc 42: [\"main.c\" 2] a number", true, "cc", "42", 2, "{dir}/main.c", 2, 1, "42: a number"},
      {"as E5: ['src/start.s' 30] single quotes, no column", true, "as", "E5", 2, "{dir}/src/start.s", 30, 1,
       "E5: single quotes, no column"},
      {"as E5: ['start.s'] no line", true, "as", "E5", 2, "{dir}/start.s", 1, 1, "E5: no line"},
      {"cc E1: [\"../lib/x.h\" 3/1] above", true, "cc", "E1", 2, "{top}/lib/x.h", 3, 1, "E1: above"},
      {"cc E1: [\"sub\\x.c\" 4/2] backslash", true, "cc", "E1", 2, "{dir}/sub/x.c", 4, 2, "E1: backslash"},
      {"cc E1: [\"/usr/include/y.h\" 1/2] absolute", true, "cc", "E1", 2, "/usr/include/y.h", 1, 2, "E1: absolute"},
      {"cc E1: [\"my file.c\" 2/3] blank", true, "cc", "E1", 2, "{dir}/my file.c", 2, 3, "E1: blank"},
      {"ld E8: cannot open output", true, "ld", "E8", 2, "demo.qprj", 1, 1, "E8: cannot open output"},
      // Quotes that do not pair leave the bracket unread: a message without a place that carries the
      // bracket in its text.
      {"cc E1: [\"main.c' 3] unpaired", true, "cc", "E1", 2, "demo.qprj", 1, 1, "E1: [\"main.c' 3] unpaired"},
      // Any name a file can have keeps its place: letters beyond ASCII, apostrophes, parentheses, brackets,
      // the other quote, a folder named so; the name ends at the first quote that the place and "]" follow.
      {"cc E1: [\"my(1).c\" 3] parenthesis", true, "cc", "E1", 2, "{dir}/my(1).c", 3, 1, "E1: parenthesis"},
      {"cc E1: [\"caf\xc3\xa9.c\" 3] accent", true, "cc", "E1", 2, "{dir}/caf\xc3\xa9.c", 3, 1, "E1: accent"},
      {"gcc E: [\"src/\xc3\xbc" "ber.c\" 21/11] umlaut", true, "gcc", "E", 2, "{dir}/src/\xc3\xbc" "ber.c", 21, 11,
       "E: umlaut"},
      {"gcc E: [\"src/a'b.c\" 4/2] apostrophe", true, "gcc", "E", 2, "{dir}/src/a'b.c", 4, 2, "E: apostrophe"},
      {"gcc W: [\"umlaut_\xc3\xa4\xc3\xb6/x.c\" 1/9] folder", true, "gcc", "W", 1,
       "{dir}/umlaut_\xc3\xa4\xc3\xb6/x.c", 1, 9, "W: folder"},
      {"gcc E: ['a\"b [x].c' 5/6] both kinds", true, "gcc", "E", 2, "{dir}/a\"b [x].c", 5, 6, "E: both kinds"},
      {"gcc E: [\"a\" b.c\" 7] a quote and a blank", true, "gcc", "E", 2, "{dir}/a\" b.c", 7, 1,
       "E: a quote and a blank"},
      {"gcc E: ['main.c' 3/5] expected ']' before 'x'", true, "gcc", "E", 2, "{dir}/main.c", 3, 5,
       "E: expected ']' before 'x'"},
      {"gcc -c main.c -o main.o", false, "", "", 0, "", 0, 0, ""},
      {"zvt: Nothing to be done for 'all'.", false, "", "", 0, "", 0, 0, ""},
      {"cc E1:no blank after the colon", false, "", "", 0, "", 0, 0, ""},
      {"", false, "", "", 0, "", 0, 0, ""},
      // Any blank: a tab after the colon, a carriage return between tool and word.
      {"cc E1:\t[\"main.c\" 2] tab", true, "cc", "E1", 2, "{dir}/main.c", 2, 1, "E1: tab"},
      {"cc\rW1: cr", true, "cc", "W1", 1, "demo.qprj", 1, 1, "W1: cr"},
      // The first colon with a blank after it need not be the one that matches.
      {"a b:c d: text", true, "c", "d", 2, "demo.qprj", 1, 1, "d: text"},
      {"note: cc E4: [\"x.c\" 9] later", true, "cc", "E4", 2, "{dir}/x.c", 9, 1, "E4: later"},
      {"E1: no tool", false, "", "", 0, "", 0, 0, ""},
      {" E1: a blank but no tool", false, "", "", 0, "", 0, 0, ""},
      {"cc  E1: two blanks", false, "", "", 0, "", 0, 0, ""},
      {"caf\xc3\xa9 E1: a tool beyond ASCII", false, "", "", 0, "", 0, 0, ""},
      {"cc E1:", false, "", "", 0, "", 0, 0, ""},
  };
  auto project = MakeProject();
  TExecutor executor(project.get());
  const auto checkCases = [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line);
      std::optional<TToolDiagnostic> d = executor.ParseDiagnostic(c.line);
      ASSERT_EQ(d.has_value(), c.matches);
      if (!d) continue;
      EXPECT_EQ(d->Tool, c.tool);
      EXPECT_EQ(d->Word, c.word);
      EXPECT_EQ(d->Kind, c.kind);
      EXPECT_EQ(d->File, Fill(c.file, {{"{dir}", Proj()}, {"{top}", Dir.Path()}}));
      EXPECT_EQ(d->Line, c.lineNo);
      EXPECT_EQ(d->Column, c.column);
      EXPECT_EQ(d->Text, c.text);
    }
  };
  // Among a build's first lines and after thousands of them, each line is read the same.
  {
    SCOPED_TRACE("first lines");
    checkCases();
  }
  for (int n = 1; n <= 5000; ++n) {
    std::optional<TToolDiagnostic> d = executor.ParseDiagnostic(
        n % 2 ? "gcc -c d07/s" + std::to_string(n) + ".c -o out/s.o"
              : "gcc W: [\"d07/s.c\" " + std::to_string(n) + "/3] line " + std::to_string(n));
    ASSERT_EQ(d.has_value(), n % 2 == 0) << n;
    if (d) {
      ASSERT_EQ(d->Line, n);
    }
  }
  {
    SCOPED_TRACE("after 5000 lines");
    checkCases();
  }
}

// A linker's message names the object a reference is in: the project names the source that object is made
// from, also where two sources share a name; other files stay as they are named.
TEST_F(ExecutorTest, AnObjectOfTheProjectStandsForItsSource) {
  // a compiler that takes the C sources, so that each of them makes an object of its own
  StartAfresh("<tool_chain><name>Fake</name><group>_f</group><obj_suffix>.o</obj_suffix><bin_dir>bin</bin_dir>"
              "<tool_definitions><tool><tool_id id=\"CC\"/><suffix_src value=\".c\"/><suffix_dest value=\".o\"/>"
              "</tool></tool_definitions></tool_chain>",
              nullptr);
  host::TProjectFile file;
  file.OutputPath = "out";
  file.Documents = {"src/main.c", "util.c", "lib/util.c"};
  HostProject = classlib::MakeInterfaced<host::TProject>(Proj("demo.qprj"), file);
  auto project = TProject::Create(HostProject.Get(), Product(), "");
  ASSERT_NE(project->CurrentToolchain, nullptr);
  TExecutor executor(project.get());
  const std::string util = project->GetObjectFileName(Proj("util.c"));
  const std::string libUtil = project->GetObjectFileName(Proj("lib/util.c"));
  ASSERT_NE(util, libUtil);
  const struct {
    std::string Named;
    std::string File;
  } cases[] = {
      {"out/main.o", Proj("src/main.c")},
      {util, Proj("util.c")},
      {libUtil, Proj("lib/util.c")},
      {Proj("out/main.o"), Proj("src/main.c")},
      {"src/main.c", Proj("src/main.c")},
      {"out/other.o", Proj("out/other.o")},
      {"main.o", Proj("main.o")},
      {"lib/libgauge.a", Proj("lib/libgauge.a")},
  };
  for (const auto& c : cases) {
    std::optional<TToolDiagnostic> d = executor.ParseDiagnostic("ld E: [\"" + c.Named + "\"] undefined reference to `x'");
    ASSERT_TRUE(d.has_value()) << c.Named;
    EXPECT_EQ(d->File, c.File) << c.Named;
  }
}

// ---- runs of the fake make tool ----

TEST_F(ExecutorTest, ProgressLinesMoveTheProgressDisplayAndTheStatusBar) {
  InstallFakeMake(
      "print #10\n"
      "print #10\n"
      "print #compiling: main.c\n"
      "print #10\n"
      "print # 10\n"
      "print # 10\n"
      "print #0\n"   // not a number of steps: ignored
      "print #ten\n");
  auto project = MakeProject();
  TExecutor executor(project.get());
  EXPECT_TRUE(executor.Build());
  EXPECT_EQ(GUI().ProgressCaption(), "Build");
  EXPECT_EQ(GUI().ProgressPercent(), 50);  // five steps of ten
  EXPECT_FALSE(GUI().ProgressShown());     // ended with the run
  int statusTexts = 0;
  for (const auto& call : GUI().Calls())
    if (call.Code == 3) {
      ++statusTexts;
      EXPECT_EQ(call.Text, " main.c");
    }
  EXPECT_EQ(statusTexts, 1);
  // Progress lines go nowhere else.
  EXPECT_EQ(ReadFile(ErrFile()), "\r\n");
  EXPECT_TRUE(Workspace().Messages().Rows().empty());
}

TEST_F(ExecutorTest, TheToolGetsThePrefixAndTheOptionFileWhileTheModuleEnvironmentStaysAsItWas) {
  InstallFakeMake("");
  auto project = MakeProject();
  TExecutor executor(project.get());
  EXPECT_TRUE(executor.Build());
  EXPECT_EQ(ReadFile(Product("bin/env.txt")), "#");
  EXPECT_EQ(::getenv(cProgressPrefixVariable), nullptr);
  EXPECT_EQ(FakeArgs(), Fill("-m\n{opm}\n-h\n", {{"{opm}", OptionFile()}}));
  EXPECT_TRUE(fs::exists(OptionFile()));
}

TEST_F(ExecutorTest, DiagnosticsBecomeMessagesWithTheirCrossProbes) {
  InstallFakeMake(
      "print compiling main.c\n"
      "print cc E123: [\"main.c\" 12/5] undefined symbol\n"
      "print as W2: ['src/start.s' 30] odd alignment\n"
      "print ld I4: done\n"
      "print cc E9: [\"caf\xc3\xa9.c\" 3] a name beyond ASCII\n"
      "exit 1\n");
  auto project = MakeProject();
  TExecutor executor(project.get());
  EXPECT_FALSE(executor.Build());  // exit code 1
  const auto& rows = Workspace().Messages().Rows();
  ASSERT_EQ(rows.size(), 4u);
  const std::string main = Proj("main.c"), start = Proj("src/start.s");
  EXPECT_EQ(rows[0].Class, "[Error]");
  EXPECT_EQ(rows[0].Text, "E123: undefined symbol");
  EXPECT_EQ(rows[0].Source, "cc");
  EXPECT_EQ(rows[0].Document, main);
  EXPECT_EQ(rows[0].CallBackProcess, "Brackwold:ViewSearchResult");
  EXPECT_EQ(rows[0].CallBackParameters, "FileName=" + main + "|X=4|Y=11|LineStyle=Error Line");
  EXPECT_EQ(rows[0].ImageIndex, 73);
  EXPECT_FALSE(rows[0].ReplaceLastMessageIfSameClass);
  EXPECT_EQ(rows[0].CallBackProcess2, "Halvidor:MoreMessageInfo");
  EXPECT_EQ(rows[0].CallBackParameters2, "Source=cc|MessageCode=E123");

  EXPECT_EQ(rows[1].Class, "[Warning]");
  EXPECT_EQ(rows[1].Text, "W2: odd alignment");
  EXPECT_EQ(rows[1].Source, "as");
  EXPECT_EQ(rows[1].Document, start);
  EXPECT_EQ(rows[1].CallBackParameters, "FileName=" + start + "|X=0|Y=29|LineStyle=Error Line");
  EXPECT_EQ(rows[1].ImageIndex, 72);
  EXPECT_EQ(rows[1].CallBackParameters2, "Source=as|MessageCode=W2");

  EXPECT_EQ(rows[2].Class, "[Info]");
  EXPECT_EQ(rows[2].Document, "demo.qprj");  // no file: the project's output name
  EXPECT_EQ(rows[2].CallBackParameters, "FileName=demo.qprj|X=0|Y=0|LineStyle=Error Line");
  EXPECT_EQ(rows[2].ImageIndex, 71);

  // A name beyond ASCII keeps its place; the line reaches the output as it came.
  EXPECT_EQ(rows[3].Text, "E9: a name beyond ASCII");
  EXPECT_EQ(rows[3].Document, Proj("caf\xc3\xa9.c"));
  EXPECT_EQ(rows[3].CallBackParameters, "FileName=" + Proj("caf\xc3\xa9.c") + "|X=0|Y=2|LineStyle=Error Line");
  EXPECT_NE(ReadFile(ErrFile()).find("\r\ncc E9: [\"caf\xc3\xa9.c\" 3] a name beyond ASCII\r\n"), std::string::npos);
  EXPECT_GE(Workspace().MessageViewShown(), 1);
}

// The stand-in workbench (Rookwain.so in the installation's System folder) hands out a runner; while it
// reports a flow running, a build's diagnostics leave the messages view down.
TEST_F(ExecutorTest, ARunningFlowKeepsTheMessagesViewDown) {
  rtl::SetInstallationFolder(QUILL_BUILD_DIR "/host/");
  struct TRestore {
    ~TRestore() {
      rtl::ResetHostModules();
      rtl::SetInstallationFolder("");
    }
  } restore;
  EXPECT_FALSE(toolchain::FlowRunning());  // the workbench has no runner yet
  void* workbench = ::dlopen(QUILL_BUILD_DIR "/host/System/Rookwain.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_TRUE(workbench) << "the host did not start the workbench";
  auto* setRunner = reinterpret_cast<void (*)(rtl::IProcessFlowRunner*)>(
      ::dlsym(workbench, "RookwainSetProcessFlowRunner"));
  ASSERT_TRUE(setRunner);
  auto runner = classlib::MakeInterfaced<hostinprocess::TFlowRunnerStub>();
  setRunner(runner.Get());

  InstallFakeMake("print cc E1: [\"main.c\" 2] bad\nexit 1\n");
  auto project = MakeProject();
  for (bool running : {true, false}) {
    runner->Running = running;
    const int shownBefore = Workspace().MessageViewShown();
    TExecutor executor(project.get());
    EXPECT_FALSE(executor.Build());
    EXPECT_EQ(Workspace().MessageViewShown() - shownBefore, running ? 0 : 1) << running;
  }
  EXPECT_FALSE(Workspace().Messages().Rows().empty());
  setRunner(nullptr);
  ::dlclose(workbench);
}

TEST_F(ExecutorTest, TheOutputIsKeptAsTheErrFileAndReplacesThePanelText) {
  InstallFakeMake(
      "print alpha\n"
      "print #1\n"
      "print step 1\rstep 2\n"  // a carriage return alone: the next piece continues the line
      "print beta\n"
      "exit 3\n");
  auto project = MakeProject();
  Workspace().DM_AddOutputLine("left from before", false);
  TExecutor executor(project.get());
  EXPECT_FALSE(executor.Build());
  // The tool's output ends with a line feed: the empty rest after it is the last line.
  const std::string expected = "alpha\r\nstep 1step 2\r\nbeta\r\n\r\n";
  EXPECT_EQ(ReadFile(ErrFile()), expected);
  EXPECT_EQ(Workspace().OutputLines(), (std::vector<std::string>{expected}));
}

TEST_F(ExecutorTest, WithoutEchoThePanelKeepsTheLinesAsTheyCame) {
  InstallFakeMake(
      "print alpha\n"
      "print step 1\rstep 2\n");
  auto project = MakeProject();
  TExecutor executor(project.get());
  executor.NoEcho = true;
  EXPECT_TRUE(executor.DryRun());
  EXPECT_EQ(Workspace().OutputLines(), (std::vector<std::string>{"alpha", "step 1", "step 2", ""}));
  EXPECT_EQ(ReadFile(ErrFile()), "alpha\r\nstep 1step 2\r\n\r\n");
  EXPECT_EQ(FakeArgs(), Fill("-h\n-n\n-m\n{opm}\n", {{"{opm}", OptionFile()}}));
}

// The runner hands a line longer than 257 bytes over in pieces. The executor joins them first: a long
// command and a long message each reach the panel and the log as one line, and the message keeps its file
// (a path longer than a piece) and line; a long line that begins with "File:" is no short one held back
// for the next, and keeps every byte; a line that a lone carriage return rewrites still goes on the line
// before it. A line that never ends is cut at the limit, so that no line grows without bound.
TEST_F(ExecutorTest, LongToolLinesAreTakenWhole) {
  // A text in runs of one character, "x*300", so that a megabyte line reads in a failure.
  const auto runs = [](const std::string& text) {
    std::string shown;
    for (size_t i = 0, n; i < text.size(); i += n) {
      n = text.find_first_not_of(text[i], i);
      n = (n == std::string::npos ? text.size() : n) - i;
      shown += n < 4 ? std::string(n, text[i]) : std::string(1, text[i]) + "*" + std::to_string(n) + " ";
    }
    return shown;
  };
  const std::string command = "qgcc -O2 -DFEATURE_WORD=0x5" + std::string(600, '1') + " -c src/main.c -o out/main.o";
  const std::string deep = std::string(130, 'd') + "/" + std::string(140, 'e') + "/main.c";
  const std::string text = "'" + std::string(500, 'u') + "' undeclared";
  const std::string message = "gcc E: [\"" + deep + "\" 12/5] " + text;
  const std::string fileWord = "File: " + std::string(300, 'f') + " was read";
  const std::string endless(TExecutor::cMaxLineBytes, 'x'), rest(300, 'x');
  InstallFakeMake("print " + command + "\nprint " + message + "\nprint " + fileWord + "\nprint step 1\rstep 2\nbytes " +
                  std::to_string(endless.size() + rest.size()) + " x\nprint \nprint tail\n");
  auto project = MakeProject();
  TExecutor executor(project.get());
  executor.NoEcho = true;
  EXPECT_TRUE(executor.DryRun());
  std::vector<std::string> lines;
  for (const std::string& line : Workspace().OutputLines()) lines.push_back(runs(line));
  EXPECT_EQ(lines, (std::vector<std::string>{runs(command), runs(message), runs(fileWord), "step 1", "step 2",
                                              runs(endless), runs(rest), "tail", ""}));
  EXPECT_EQ(runs(ReadFile(ErrFile())), runs(command + "\r\n" + message + "\r\n" + fileWord + "\r\nstep 1step 2\r\n" +
                                            endless + "\r\n" + rest + "\r\ntail\r\n\r\n"));
  const auto& rows = Workspace().Messages().Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Class, "[Error]");
  EXPECT_EQ(rows[0].Text, "E: " + text);
  EXPECT_EQ(rows[0].Document, Proj(deep));
  EXPECT_EQ(rows[0].CallBackParameters, "FileName=" + Proj(deep) + "|X=4|Y=11|LineStyle=Error Line");

  // A line of one long word is read in one pass, not a pass from each of its letters.
  const std::optional<TToolDiagnostic> late = executor.ParseDiagnostic(std::string(1 << 20, 'w') + " cc E1: late");
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(late->Tool, "cc");
  EXPECT_EQ(late->Text, "E1: late");
}

TEST_F(ExecutorTest, AStoppedBuildFailsEvenWhenTheToolAnswersWithSuccess) {
  // The fake answers the stop with exit code 0.
  InstallFakeMake(
      "print waiting\n"
      "sleep\n");
  auto project = MakeProject();
  TExecutor executor(project.get());
  bool stopAsked = false, prefixSeen = false;
  classlib::SetProcessMessagesHook([&] {
    prefixSeen = prefixSeen || ::getenv(cProgressPrefixVariable) != nullptr;
    const auto& lines = Workspace().OutputLines();
    if (!stopAsked && std::find(lines.begin(), lines.end(), "waiting") != lines.end()) {
      stopAsked = true;
      EXPECT_TRUE(executor.Running());
      executor.Stop();
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(executor.Build());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(TExecutor::cStopWaitMs / 1000 + 5));
  EXPECT_TRUE(stopAsked);
  EXPECT_FALSE(prefixSeen);
  EXPECT_FALSE(executor.Running());
  EXPECT_EQ(ReadFile(ErrFile()).rfind("waiting\r\n", 0), 0u);
}

TEST_F(ExecutorTest, ARunAskedForDuringARunIsRefused) {
  InstallFakeMake("print once\n");
  auto project = MakeProject();
  TExecutor executor(project.get());
  std::optional<bool> inner;
  classlib::SetProcessMessagesHook([&] {
    if (!inner) inner = executor.Rebuild();
  });
  EXPECT_TRUE(executor.Build());
  ASSERT_TRUE(inner.has_value());
  EXPECT_FALSE(*inner);
  EXPECT_EQ(FakeArgs(), Fill("-m\n{opm}\n-h\n", {{"{opm}", OptionFile()}}));  // the first run's, only
}

TEST_F(ExecutorTest, AToolThatCannotBeStartedRaises) {
  fs::create_directories(Product("bin"));
  Dir.Write("product/bin/zvt", "not a program");  // found, but not executable
  auto project = MakeProject();
  TExecutor executor(project.get());
  EXPECT_THROW(executor.Build(), classlib::EOSError);
  EXPECT_FALSE(rtl::ProgressActive());
  EXPECT_FALSE(executor.Running());
}

// ---- the real make tool ----

TEST_F(ExecutorTest, ZvtBuildsATinyMakefile) {
  fs::create_directories(Product("bin"));
  fs::create_symlink(QUILL_ZVT, Product("bin/zvt"));
  Dir.Write("proj/out/demo_f.mak",
            "# a hand-written makefile\n"
            "all : one two\n"
            "\n"
            "one :\n"
            "    echo first\n"
            "\n"
            "two :\n"
            "    echo cc W3: ['main.c' 7/2] unused variable\n");
  auto project = MakeProject();
  TExecutor executor(project.get());
  EXPECT_TRUE(executor.Build());
  EXPECT_EQ(GUI().ProgressPercent(), 100);  // two steps of two
  const auto& rows = Workspace().Messages().Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Class, "[Warning]");
  EXPECT_EQ(rows[0].Text, "W3: unused variable");
  EXPECT_EQ(rows[0].Source, "cc");
  EXPECT_EQ(rows[0].Document, Proj("main.c"));
  EXPECT_EQ(rows[0].CallBackParameters, "FileName=" + Proj("main.c") + "|X=1|Y=6|LineStyle=Error Line");
  const std::string err = ReadFile(ErrFile());
  EXPECT_NE(err.find("first\r\n"), std::string::npos) << err;
  EXPECT_EQ(err.find('#'), std::string::npos) << err;
}

TEST_F(ExecutorTest, StoppingZvtEndsTheCommandsItStarted) {
  fs::create_directories(Product("bin"));
  fs::create_symlink(QUILL_ZVT, Product("bin/zvt"));
  // The command runs in a process group of zvt's making; its process id tells whether it is gone.
  Dir.Write("proj/out/demo_f.mak",
            "all :\n"
            "    sh -c \"echo $$$$ > out/command.pid; exec sleep 30\"\n");
  auto project = MakeProject();
  TExecutor executor(project.get());
  const std::string pidFile = Proj("out/command.pid");
  bool stopAsked = false;
  classlib::SetProcessMessagesHook([&] {
    if (!stopAsked && ReadFile(pidFile).find('\n') != std::string::npos) {
      stopAsked = true;
      executor.Stop();
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(executor.Build());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_TRUE(stopAsked);
  pid_t command = static_cast<pid_t>(std::stol(ReadFile(pidFile)));
  EXPECT_EQ(::kill(command, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// A build like the last, which found nothing to make, ends on the note zvt left of what that run looked at,
// with what zvt would have said: the same log and result. Whatever the note names makes the target
// again: a source rewritten at its size with its time put back, a value the makefile takes from the
// environment the tool gets, the target removed, the make tool's record removed.
TEST_F(ExecutorTest, ZvtsNoOpNoteAnswersUntilWhatItNamesChanges) {
  fs::create_directories(Product("bin"));
  fs::create_symlink(QUILL_ZVT, Product("bin/zvt"));
  // zvt works in the project folder (the option file's -G); each making of app adds a line to made, and the
  // command says that it read main.c, as a compiler does.
  Dir.Write("proj/out/demo_f.mak", "app : main.c\n    sh step.sh $(VALUE)\n");
  Dir.Write("proj/step.sh",
            "cat main.c > app\necho \"$*\" >> made\nprintf 'app: main.c\\n' > \"$DEPENDENCIES_OUTPUT\"\n");
  Dir.Write("proj/main.c", "int main;\n");
  auto project = MakeProject();
  project->Settings.SilentMode = false;  // zvt says that it found nothing to make
  auto made = [&] {
    const std::string lines = ReadFile(Proj("made"));
    return std::count(lines.begin(), lines.end(), '\n');
  };
  // Its line, and the empty rest after the line's end that the runner delivers at the end of the output.
  const std::string nothing = "zvt: Nothing to be done for 'app'.\r\n\r\n";
  const struct {
    const char* What;
    std::function<void()> Change;
  } cases[] = {
      {"the source rewritten at its size, its time put back",
       [&] {
         const auto time = fs::last_write_time(Proj("main.c"));
         Dir.Write("proj/main.c", "int mayn;\n");
         fs::last_write_time(Proj("main.c"), time);
       }},
      {"a value the makefile takes from the environment", [] { ::setenv("VALUE", "v2", 1); }},
      {"the target removed", [&] { fs::remove(Proj("app")); }},
      {"the make tool's record removed", [&] { fs::remove(Proj("out/.zvt_log")); }},
  };
  ::setenv("VALUE", "v1", 1);
  TExecutor executor(project.get());
  ASSERT_TRUE(executor.Build());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto before = made();
    // zvt decides the first, and notes what it looked at; the note the second, which says the same.
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(executor.Build());
      EXPECT_EQ(ReadFile(ErrFile()), nothing);
      EXPECT_EQ(made(), before);
    }
    ASSERT_TRUE(fs::exists(Proj("out/.zvt_noop")));
    c.Change();
    EXPECT_TRUE(executor.Build());
    EXPECT_EQ(made(), before + 1) << ReadFile(ErrFile());
    EXPECT_FALSE(fs::exists(Proj("out/.zvt_noop"))) << "a run that starts commands drops the note";
  }
  ::unsetenv("VALUE");
}

// The manager's stage server goes to the tool (and so to its stage client); a name inherited from a build
// that started this process is not passed on.
TEST_F(ExecutorTest, TheToolIsToldItsManagersStageServerAndNoOther) {
  InstallFakeMake("");
  auto project = MakeProject();
  ::setenv(platform::cStageServerVariable, "server-1-1", 1);
  for (const char* server : {"server-42-3", ""}) {
    TExecutor executor(project.get());
    executor.StageServer = server;
    EXPECT_TRUE(executor.Build()) << server;
    EXPECT_EQ(ReadFile(Product("bin/server.txt")), *server ? server : "unset");
  }
  EXPECT_STREQ(::getenv(platform::cStageServerVariable), "server-1-1");
  ::unsetenv(platform::cStageServerVariable);
}

// The executor asks our make tool's note itself before it starts the tool, so the tool is told not to ask it
// again; a make tool of another name keeps no note and is told nothing. A word inherited from a build that
// started this process is not passed on.
TEST_F(ExecutorTest, OurMakeToolIsToldThatItsNoteWasAsked) {
  InstallFakeMake("");
  fs::copy_file(Product("bin/zvt"), Product("bin/othermake"));
  auto project = MakeProject();
  ::setenv("ZVT_NOTE_ASKED", "inherited", 1);
  TExecutor executor(project.get());
  EXPECT_TRUE(executor.Build());
  EXPECT_EQ(ReadFile(Product("bin/asked.txt")), "1");
  EXPECT_TRUE(executor.Run("Build", Product("bin/othermake"), "-m x.opm"));
  EXPECT_EQ(ReadFile(Product("bin/asked.txt")), "unset");
  EXPECT_STREQ(::getenv("ZVT_NOTE_ASKED"), "inherited");
  ::unsetenv("ZVT_NOTE_ASKED");
}

// When the makefile's check found a source or header changed since the last build, the make tool has
// something to make: its note is not asked (even one that would hold, made here to say something of its
// own), and the tool decides in full. The word is taken by that run alone.
TEST_F(ExecutorTest, AChangedScannedFileLeavesTheNoteUnasked) {
  fs::create_directories(Product("bin"));
  fs::create_symlink(QUILL_ZVT, Product("bin/zvt"));
  Dir.Write("proj/out/demo_f.mak", "app : main.c\n    touch app\n");
  Dir.Write("proj/main.c", "int main;\n");
  auto project = MakeProject();
  project->Settings.SilentMode = false;  // zvt says that it found nothing to make
  TExecutor executor(project.get());
  ASSERT_TRUE(executor.Build());
  ASSERT_TRUE(executor.Build());
  const std::string nothing = "zvt: Nothing to be done for 'app'.\r\n\r\n";
  ASSERT_EQ(ReadFile(ErrFile()), nothing);
  std::string note = ReadFile(Proj("out/.zvt_noop"));
  const size_t keyLine = note.find('\n') + 1;
  ASSERT_GT(keyLine, 0u);
  note.replace(keyLine + 17, note.find('\n', keyLine) - keyLine - 17, "as noted");
  Dir.Write("proj/out/.zvt_noop", note);
  project->ScannedFilesChanged = true;
  EXPECT_TRUE(executor.Build());
  EXPECT_EQ(ReadFile(ErrFile()), nothing) << "zvt decided";
  EXPECT_FALSE(project->ScannedFilesChanged);
  EXPECT_TRUE(executor.Build());
  EXPECT_EQ(ReadFile(ErrFile()), nothing) << "zvt noted anew";
  Dir.Write("proj/out/.zvt_noop", note);
  EXPECT_TRUE(executor.Build());
  EXPECT_EQ(ReadFile(ErrFile()), "as noted\r\n\r\n") << "the note asked";
}

// A stop asked for while the makefile was written: the tool is not started at all.
TEST_F(ExecutorTest, AStopRequestedBeforeTheRunStartsNoTool) {
  InstallFakeMake("");
  auto project = MakeProject();
  TExecutor executor(project.get());
  platform::RequestStop();
  EXPECT_FALSE(executor.Build());
  platform::ClearStopRequest();
  EXPECT_FALSE(fs::exists(Product("bin/args.txt")));
  EXPECT_TRUE(executor.Build());
  EXPECT_TRUE(fs::exists(Product("bin/args.txt")));
}

}  // namespace
