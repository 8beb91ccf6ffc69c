// Whole makefiles: the sample product's demo and a fixture project give the expected text exactly; the
// stage lines come only with a session or a dry run; the stage listener hears of every rule; a user's own
// makefile is kept as a backup; an unchanged text is not written again; and the make tool reads the result.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../rtl/helper/flow_runner_stub.h"
#include "classlib/exception.h"
#include "host/stub/workspace.h"
#include "rtl/folders.h"
#include "test_support.h"
#include "toolchain/build_listener.h"
#include "toolchain/generation_record.h"
#include "toolchain/makefile_generator.h"
#include "toolchain/option_visitors.h"
#include "toolchain/project_dummy.h"
#include "toolchain/toolchain.h"

using namespace toolchain;
using toolchain_test::MessageRecorder;
using toolchain_test::ReadFile;
using toolchain_test::Replace;
using toolchain_test::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(QUILL_TEST_DATA) + "/makefile/";

std::string Normal(const std::string& path) { return fs::weakly_canonical(path).string(); }

// The makefile as the make tool reads it: lines end with CR LF on disk.
std::string MakefileText(const std::string& path) { return Replace(ReadFile(path), "\r\n", "\n"); }

std::string Golden(const std::string& name, const std::string& projectDir, const std::string& productDir) {
  return Replace(Replace(ReadFile(kData + name), "@PROJDIR@", projectDir), "@PRODDIR@", productDir);
}

time_t ModificationTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtime;
}

void SetOld(const std::string& path) {
  struct utimbuf old {1000000000, 1000000000};
  utime(path.c_str(), &old);
}

class MakefileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolchain::Finalize();
    toolchain::Initialize();
    rtl::SetInstallationFolder("/inst/");
  }
  void TearDown() override {
    rtl::SetInstallationFolder("");
    toolchain::Finalize();
  }

  // The fixture project copied into a temporary folder (the test's own by default), over the fixture
  // product (or a copy of it).
  std::unique_ptr<TProjectDummy> FixtureProject(const std::string& product = kData + "product",
                                                const TempDir* dir = nullptr) {
    if (!dir) dir = &Dir;
    fs::copy(kData + "project", dir->File("project"), fs::copy_options::recursive);
    ProjectDir = dir->File("project");
    ProductDir = Normal(product);
    auto project = TProjectDummy::Create();
    project->Folder = ProjectDir;
    project->Name = "demo";
    for (const char* f : {"main.c", "my file.c", "start.asm", "boot.a51", "demo.cfg", "prebuilt.obj", "notes.txt"})
      project->ExtraFiles.Add(ProjectDir + "/" + f);
    project->SetProductDir(ProductDir);
    EXPECT_NE(project->CurrentToolchain, nullptr);
    WriteOptions(*project, ProjectDir + "/main.c", "C2S_Opt", "-O3");
    return project;
  }
  static void WriteOptions(TProject& project, const std::string& file, const std::string& id, const std::string& value) {
    classlib::TStringList ids, values;
    ids.Add(id);
    values.Add(value);
    project.OptionStore->WriteOptions(file, ids, values);
  }

  // The makefile's text that the sample product writes for the demo's main.c with one option of the project set.
  static std::string SampleMakefileWith(const std::string& id, const std::string& value) {
    TempDir dir;
    fs::copy(kData + "demo", dir.File("demo"), fs::copy_options::recursive);
    host::TProjectFile file;
    file.OutputPath = "out";
    file.Documents = {"src/main.c"};
    auto host = classlib::MakeInterfaced<host::TProject>(dir.File("demo/demo.qprj"), file);
    auto project =
        TProject::Create(host.Get(), Normal(std::string(QUILL_TEST_DATA) + "/../../examples/product"), "");
    if (!project->CurrentToolchain) return "<the sample product has no toolchain>";
    WriteOptions(*project, project->GetProjectFileName(), id, value);
    TMakefileGenerator::Generate(*project, true);
    return MakefileText(dir.File("demo/out/demo_gnu.mak"));
  }

  TempDir Dir;
  std::string ProjectDir, ProductDir;
};

class StageRecorder : public classlib::TInterfacedObject, public IStageCreatedListener, public IBuildListener {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IStageCreatedListener, IBuildListener)
 public:
  std::vector<std::string> Created, Progress;
  classlib::HRESULT StageCreated(const std::string& id, const std::string& stage, const std::string& target,
                                 const std::string& reports) override {
    Created.push_back(id + "|" + stage + "|" + target + "|" + reports);
    return 0;
  }
  classlib::HRESULT StageProgress(bool flag, const std::string& id, const std::string& target,
                                  rtl::IProcessFlowRunner*) override {
    Progress.push_back(std::string(flag ? "1" : "0") + "|" + id + "|" + target);
    return 0;
  }
  classlib::HRESULT StageStarted(const std::string&, const std::string&, rtl::IProcessFlowRunner*) override { return 0; }
  classlib::HRESULT StageEnded(const std::string&, const std::string&, rtl::IProcessFlowRunner*) override { return 0; }
  classlib::HRESULT StageStatus(bool, const std::string&, const std::string&, rtl::IProcessFlowRunner*) override {
    return 0;
  }
  classlib::HRESULT StageMessage(const std::string&, const std::string&, const std::string&,
                                 rtl::IProcessFlowRunner*) override {
    return 0;
  }
  classlib::HRESULT HandleRequest(const std::string&, bool& handled) override {
    handled = false;
    return 0;
  }
};

TEST_F(MakefileTest, FixtureProjectGivesTheExpectedText) {
  auto project = FixtureProject();
  MessageRecorder boxes;
  TMakefileGenerator::Generate(*project, true);
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
  const std::string path = project->GetMakefilePath();
  EXPECT_EQ(path, ProjectDir + "/out/demo_fx.mak");
  EXPECT_EQ(MakefileText(path), Golden("fixture.mak", ProjectDir, ProductDir));
  EXPECT_TRUE(project->MakefileDirty);
  EXPECT_TRUE(fs::is_directory(ProjectDir + "/out"));
}

TEST_F(MakefileTest, StageLinesOnlyInASessionOrADryRun) {
  const struct {
    bool DryRun, Session;
    const char* Golden;
  } cases[] = {{false, false, "fixture.mak"}, {true, false, "fixture_stages.mak"}, {false, true, "fixture_stages.mak"}};
  for (const auto& c : cases) {
    TempDir dir;
    auto project = FixtureProject(kData + "product", &dir);
    project->DryRun = c.DryRun;
    auto session = classlib::MakeInterfaced<hostinprocess::TFlowRunnerStub>();
    if (c.Session) project->Session = session;
    TMakefileGenerator::Generate(*project, true);
    EXPECT_EQ(MakefileText(project->GetMakefilePath()), Golden(c.Golden, ProjectDir, ProductDir))
        << c.Golden << (c.Session ? " in a session" : "");
  }
}

// The stage lines call the stage-message client, which must be found among the program folders.
TEST_F(MakefileTest, MissingProgramEndsTheGeneration) {
  fs::copy(kData + "product", Dir.File("product"), fs::copy_options::recursive);
  fs::remove(Dir.File("product/bin/Sollent"));
  auto project = FixtureProject(Dir.File("product"));
  project->DryRun = true;
  try {
    TMakefileGenerator::Generate(*project, true);
    FAIL() << "the generation went on without Sollent";
  } catch (const classlib::Exception& e) {
    // named as the file is here, with where it was looked for
    EXPECT_EQ(e.Message(), "Executable Sollent not found in " + Dir.File("product/bin") + ".");
  }
  EXPECT_FALSE(fs::exists(project->GetMakefilePath()));
  // Without stage lines nothing asks for it.
  project->DryRun = false;
  EXPECT_NO_THROW(TMakefileGenerator::Generate(*project, true));
}

// Every rule is reported, with the expanded target; a direct rule is reported before its commands and by
// them. The progress call says whether the rule makes one of the project's enabled targets.
TEST_F(MakefileTest, StageListenerHearsOfEveryRule) {
  auto project = FixtureProject();
  auto recorder = classlib::MakeInterfaced<StageRecorder>();
  project->StageListener = static_cast<IStageCreatedListener*>(recorder.Get());
  project->AddListener(static_cast<IBuildListener*>(recorder.Get()));
  TMakefileGenerator::Generate(*project, true);
  EXPECT_EQ(recorder->Created, (std::vector<std::string>{
                                   "LIB|Library|out/boot.lib|",
                                   "LIB|Library|out/boot.lib|",
                                   "C2S|Compile|out/main.asm|.lst",
                                   "AS|Assemble|out/main.obj|",
                                   "C2S|Compile|\"out/my file.asm\"|.lst",
                                   "AS|Assemble|\"out/my file.obj\"|",
                                   "AS|Assemble|out/start.obj|",
                                   "A51|Assemble|out/boot.obj|",
                                   "CFG|Configure|out/demo.raw|",
                                   "CFG|Configure|out/demo.raw|",
                                   "RAW|Image|out/demo.bin|",
                                   "RAW|Image|out/demo.bin|",
                                   "LK|Link|out/demo.abs|.map",
                                   "HEX|Intel HEX|out/demo.hex|",
                               }));
  EXPECT_EQ(recorder->Progress,
            (std::vector<std::string>{"0|LIB|out/boot.lib", "0|C2S|out/main.asm", "0|AS|out/main.obj",
                                      "0|C2S|\"out/my file.asm\"", "0|AS|\"out/my file.obj\"", "0|AS|out/start.obj",
                                      "0|A51|out/boot.obj", "0|CFG|out/demo.raw", "1|RAW|out/demo.bin",
                                      "1|LK|out/demo.abs", "1|HEX|out/demo.hex"}));
}

TEST_F(MakefileTest, SampleProductDemoGivesTheExpectedText) {
  TempDir dir;
  fs::copy(kData + "demo", dir.File("demo"), fs::copy_options::recursive);
  host::TProjectFile file;
  file.OutputPath = "out";
  file.Documents = {"src/main.c", "src/util.c", "src/start.s"};
  auto host = classlib::MakeInterfaced<host::TProject>(dir.File("demo/demo.qprj"), file);
  const std::string product = Normal(std::string(QUILL_TEST_DATA) + "/../../examples/product");
  MessageRecorder boxes;
  auto project = TProject::Create(host.Get(), product, "");
  ASSERT_NE(project->CurrentToolchain, nullptr);
  WriteOptions(*project, project->GetProjectFileName(), "HexOutput", "HexOutput_On");
  classlib::TStringList ids, values;
  ids.Add("CC_Optimize");
  values.Add("CC_Os");
  ids.Add("CC_FileOptions");
  values.Add("-DUTIL");
  project->OptionStore->WriteOptions(dir.File("demo/src/util.c"), ids, values);
  TMakefileGenerator::Generate(*project, true);
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
  EXPECT_EQ(MakefileText(dir.File("demo/out/demo_gnu.mak")), Golden("sample.mak", dir.File("demo"), product));
}

// The sample product's compiler command: each folder of the include folders (';' between them, an item in
// double quotes as the folder editor writes one) and of the environment's include paths is one argument as
// the make tool splits them, whatever its name holds; a "$(NAME)" in a folder list names a make variable.
TEST_F(MakefileTest, SampleProductFolderArguments) {
  const struct {
    const char* Include;  // CC_Include
    const char* CPath;    // CPATH, C_INCLUDE_PATH; nullptr: not set
    const char* CIncludePath;
    const char* Folders;  // in the compiler's options: the option's, then the environment's
    const char* EnvironmentFolders;
  } cases[] = {
      {"include;my hdr", nullptr, nullptr, " -Iinclude \"-Imy hdr\"", ""},
      {"  a ; b;;", nullptr, nullptr, " -Ia -Ib", ""},
      {"\"x;y\";\"a \"\"q\"\" b\" ;q\"uote", nullptr, nullptr, " -Ix;y \"-Ia \"\"q\"\" b\" \"-Iq\"\"uote\"", ""},
      {"-dash;inc\\sub;/abs/-x", nullptr, nullptr, " -I./-dash -Iinc/sub -I/abs/-x", ""},
      {"d$$y;d$@;$(PRODDIR)/inc;h#1", nullptr, nullptr, " -Id$$$y -Id$$@ \"-I$(PRODDIR)/inc\" \"-Ih#1\"", ""},
      {"", "a::/b c", nullptr, "", " -Ia -I. \"-I/b c\""},
      {"", "", ":-s", "", " -isystem. -isystem./-s"},
      {"inc", "/p", "/q:", " -Iinc", " -I/p -isystem/q -isystem."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Include);
    for (auto [name, value] : {std::pair{"CPATH", c.CPath}, std::pair{"C_INCLUDE_PATH", c.CIncludePath}})
      value ? ::setenv(name, value, 1) : ::unsetenv(name);
    const std::string text = SampleMakefileWith("CC_Include", c.Include);
    const std::string options = std::string("\nCC_OPTS = -O2 -std=c11 -Wall") + c.Folders +
                                " \"-I$(PRODDIR)/include\" -DFEATURE_WORD=0x5" +
                                c.EnvironmentFolders + "\n";
    EXPECT_NE(text.find(options), std::string::npos) << options << text;
  }
  ::unsetenv("CPATH");
  ::unsetenv("C_INCLUDE_PATH");
}

// The sample product's defines: a value is the macro's text as the program reads it, so each reaches the
// compiler as one argument as the make tool splits it (quotes doubled inside double quotes, backslashes
// before a quote doubled, a "$(" that no ")" ends or that holds no name written "$$("), and a value already
// written for the command line (holding \" after an odd number of backslashes) as it stands.
TEST_F(MakefileTest, SampleProductDefineArguments) {
  const struct {
    const char* Defines;  // CC_Defines as stored
    const char* Options;  // the defines in the compiler's options
  } cases[] = {
      {"LED_PIN=13,NAME", " -DLED_PIN=13 -DNAME"},
      {"VERSION=\"\"\"1.0\"\"\"", " \"-DVERSION=\"\"1.0\"\"\""},
      {"CMacro,A,MSG,CValue,\"\"\"x y\"\"\",\"\"\"a b, c\"\"\"", " \"-DA=\"\"x y\"\"\" \"-DMSG=\"\"a b, c\"\"\""},
      {"CMacro,P,Q,CValue,\"\"\"a\\\\b\"\"\",\"a b\\\"", " \"-DP=\"\"a\\\\b\"\"\" \"-DQ=a b\\\\\""},
      {"VERSION=\\\"1.0\\\"", " -DVERSION=\\\"1.0\\\""},
      {"CMacro,A,CValue,\"\"\"\\\"\"x y\\\"\"\"\"\"", " -DA=\"\\\"x y\\\"\""},
      // "$(" that no ")" of the value ends reaches the compiler as written; a whole "$(NAME)" is the make
      // tool's variable, as before
      {"A=$(B", " \"-DA=$$(B\""},
      {"WHAT=\"\"\"a$(b\"\"\"", " \"-DWHAT=\"\"a$$(b\"\"\""},
      {"A=$($(B)", " \"-DA=$$($(B)\""},
      {"A=$(PROJ)", " \"-DA=$(PROJ)\""},
      // nor is a "$(" around anything but a name, which the make tool would take for an unknown variable
      // and drop: it reaches the compiler as written, and only the whole "$(NAME)" inside it is the tool's
      {"CMacro,A,CValue,\"$(shell touch x)\"", " \"-DA=$$(shell touch x)\""},
      {"CMacro,A,CValue,\"\"\"$(shell echo $(PROJ))\"\"\"", " \"-DA=\"\"$$(shell echo $(PROJ))\"\"\""},
      {"CMacro,A,CValue,\"$(B,C)\"", " \"-DA=$$(B,C)\""},
      // a C string that ends in a backslash (a\\ in C): its backslashes before the closing quote are the
      // text's own, an even number, so the value is the macro's text and no command-line form
      {"CMacro,V,CValue,\"\"\"a\\\\\"\"\"", " \"-DV=\"\"a\\\\\\\\\"\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Defines);
    const std::string text = SampleMakefileWith("CC_Defines", c.Defines);
    const std::string options = std::string("\nCC_OPTS = -O2 -std=c11 -Wall \"-I$(PRODDIR)/include\"") + c.Options +
                                " -DFEATURE_WORD=0x5\n";
    EXPECT_NE(text.find(options), std::string::npos) << options << text;
  }
  // The quoting is every argument's: a linker script whose name holds a backslash before a quote.
  const std::string text = SampleMakefileWith("LK_Script", "s\\\"t.ld");
  const std::string options = "\nLK_OPTS = \"-L$(PRODDIR)/lib\" -lm -T \"s\\\\\"\"t.ld\"\n";
  EXPECT_NE(text.find(options), std::string::npos) << options << text;
  // An option that gives the tool make text as it is: its "$(" without a ")" stands for itself too, and a "$$("
  // already written so stays.
  const std::string extra = SampleMakefileWith("AS_Extra", "-DX=$(Y -DZ=$$(W");
  const std::string asOptions = "\nAS_OPTS = -Wa,--noexecstack \"-I$(PRODDIR)/include\" -DX=$$(Y -DZ=$$(W\n";
  EXPECT_NE(extra.find(asOptions), std::string::npos) << asOptions << extra;
}

// A value that would put text of its own into the makefile (a line break before a command) ends the
// generation before anything is written, naming the value's section and key.
TEST_F(MakefileTest, AValueThatWouldNotStayOneValueIsRefused) {
  const struct {
    const char* Id;
    const char* Value;
    const char* Says;  // after the project file's name
  } cases[] = {
      {"CC_Include", "include;C:\new\\include",
       ": [DefaultOptions_gnu] CC_Include: the value holds a line break, which no line of the makefile can carry, "
       "so nothing is built: write the value on one line"},
      {"CC_FileOptions", "-c x.c\r\n\tsh -c \"touch marker\"", ": [DefaultOptions_gnu] CC_FileOptions: the value holds a line break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    try {
      const std::string text = SampleMakefileWith(c.Id, c.Value);
      ADD_FAILURE() << "written:\n" << text;
    } catch (const ERefusedValue& e) {
      EXPECT_NE(e.Message().find("/demo/demo.qprj" + std::string(c.Says)), std::string::npos) << e.Message();
    }
  }
}

// A text option of several lines may hold line breaks: its scripts take it apart. Where one reaches the
// makefile as it is, the generation ends, naming the option.
TEST_F(MakefileTest, ALineBreakOfATextOfSeveralLinesIsItsScriptsToTakeApart) {
  fs::copy(kData + "product", Dir.File("product"), fs::copy_options::recursive);
  const std::string tcc = Dir.File("product/etc/fixture.tcc");
  const std::string text =
      Replace(ReadFile(tcc), "    <group id=\"Assembler\"",
              "    <group id=\"Lines\" caption=\"Lines\">\n      <tool_id id_ref=\"C2S\"/>\n"
              "      <text id=\"Kept\" caption=\"Notes\"><multi/></text>\n"
              "      <text id=\"Passed\" caption=\"More options\"><multi/>\n"
              "        <makefile_generator><selected>Gobal.AddToolCmdOption(Passed.State);</selected></makefile_generator>\n"
              "      </text>\n    </group>\n    <group id=\"Assembler\"");
  std::ofstream(tcc, std::ios::binary | std::ios::trunc) << text;
  auto project = FixtureProject(Dir.File("product"));
  WriteOptions(*project, project->GetProjectFileName(), "Kept", "one\ntwo");
  EXPECT_NO_THROW(TMakefileGenerator::Generate(*project, true));
  WriteOptions(*project, project->GetProjectFileName(), "Passed", "-a\n-b");
  try {
    TMakefileGenerator::Generate(*project, true);
    ADD_FAILURE() << "the line break reached the makefile";
  } catch (const ERefusedValue& e) {
    EXPECT_NE(e.Message().find(": [DefaultOptions_fx] Passed: the value reaches the makefile (in C2S_FLAGS) with a "
                               "line break, which no line of the makefile can carry, so nothing is built: write the "
                               "value on one line"),
              std::string::npos)
        << e.Message();
  }
}

// Headers the compiler reads are prerequisites of the object however it finds them: a file its own options
// make it read first (-include, looked for in the project folder), a folder whose name holds a double quote
// (written in double quotes, doubled, as the make tool reads a name); a folder that the option names through
// the environment.
TEST_F(MakefileTest, SampleProductPrerequisites) {
  const std::string product = Normal(std::string(QUILL_TEST_DATA) + "/../../examples/product");
  TempDir dir;
  fs::copy(kData + "demo", dir.File("demo"), fs::copy_options::recursive);
  dir.Write("demo/src/main.c", "#include \"q.h\"\n#include \"env.h\"\n");
  dir.Write("demo/q\"uote/q.h", "");
  dir.Write("demo/cfg/forced.h", "#include \"deeper.h\"\n");
  dir.Write("demo/cfg/deeper.h", "");
  dir.Write("demo/src/cfg/forced.h", "");  // beside the source: not what the compiler reads
  dir.Write("env inc/env.h", "");
  ::setenv("QUILL_TEST_ENV_INC", dir.File("env inc").c_str(), 1);
  host::TProjectFile file;
  file.OutputPath = "out";
  file.Documents = {"src/main.c", "src/util.c"};
  auto host = classlib::MakeInterfaced<host::TProject>(dir.File("demo/demo.qprj"), file);
  auto project = TProject::Create(host.Get(), product, "");
  ASSERT_NE(project->CurrentToolchain, nullptr);
  WriteOptions(*project, project->GetProjectFileName(), "CC_Include", "q\"uote;$(QUILL_TEST_ENV_INC)");
  WriteOptions(*project, dir.File("demo/src/util.c"), "CC_FileOptions", "-include cfg/forced.h");
  TMakefileGenerator::Generate(*project, true);
  ::unsetenv("QUILL_TEST_ENV_INC");
  const std::string text = MakefileText(dir.File("demo/out/demo_gnu.mak"));
  for (const std::string& rule : {"$(OUTDIR)/main.o : src/main.c \"q\"\"uote/q.h\" \"" + dir.File("env inc/env.h") + "\"\n",
                                 std::string("$(OUTDIR)/util.o : src/util.c cfg/forced.h cfg/deeper.h src/util.h config.h\n")})
    EXPECT_NE(text.find(rule), std::string::npos) << rule << text;
}

// A file's own values run the scripts again; what they do to the project's targets does not stay.
// The link's prerequisites: a linker script or library that the rule names already (a tool dependency the
// scripts gave, written with its make variable or from the project folder) goes in once, as the rule writes
// it; one the rule does not name is added as the linker finds it.
TEST_F(MakefileTest, AFileTheLinkRuleNamesGoesInOnce) {
  Dir.Write("prod/etc/k16.tcc", R"(<?xml version="1.0" encoding="UTF-8"?>
<tool_chain>
  <name>K16</name>
  <caption>K16</caption>
  <abbrev>K16</abbrev>
  <group>_k16</group>
  <obj_suffix>.obj</obj_suffix>
  <bin_dir>bin</bin_dir>
  <tool_definitions>
    <tool id="CC">
      <suffix_src value=".c"/>
      <suffix_dest value=".obj"/>
      <stage_name>Compile</stage_name>
      <action>    %exe(cc16) -c %file -o $@</action>
    </tool>
    <tool id="LK">
      <suffix_src value=".obj"/>
      <suffix_dest value=".out"/>
      <stage_name>Link</stage_name>
      <action>    %exe(lk16) -o $@ %file -T $(PRODDIR)/lib/k16.ld -Llib -lutil -T ./other.ld</action>
    </tool>
  </tool_definitions>
  <options>
    <group id="Settings" caption="Settings">
      <text id="Setup" state="1">
        <invisible/>
        <makefile_generator>
          <selected><![CDATA[
Gobal.SetPrjTargetExt('.out');
Gobal.AddToolDependency('$(PRODDIR)/lib/k16.ld', 'LK');
Gobal.AddToolDependency('lib/libutil.a', 'LK');
]]></selected>
        </makefile_generator>
      </text>
    </group>
  </options>
</tool_chain>
)");
  for (const char* f : {"prod/bin/cc16", "prod/bin/lk16", "prod/lib/k16.ld", "proj/util.c", "proj/lib/libutil.a",
                        "proj/other.ld"})
    Dir.Write(f, "");
  auto project = TProjectDummy::Create();
  project->Folder = Dir.File("proj");
  project->Name = "k16demo";
  project->ExtraFiles.Add(Dir.File("proj/util.c"));
  project->SetProductDir(Dir.File("prod"));
  ASSERT_NE(project->CurrentToolchain, nullptr);
  TMakefileGenerator::Generate(*project, true);
  const std::string text = MakefileText(project->GetMakefilePath());
  const std::string rule =
      "\n$(PROJ).out : util.obj $(PRODDIR)/lib/k16.ld lib/libutil.a other.ld\n"
      "    \"$(PRODDIR)/bin/lk16\" -o $@ util.obj -T $(PRODDIR)/lib/k16.ld -Llib -lutil -T ./other.ld\n\n";
  EXPECT_NE(text.find(rule), std::string::npos) << rule << "--\n" << text;
}

TEST_F(MakefileTest, AFilesOwnValuesLeaveTheProjectsTargetsAlone) {
  auto project = FixtureProject();
  classlib::TStringList ids, values;
  for (const char* id : {"C2S_Opt", "HexOutput"}) ids.Add(id);
  for (const char* value : {"-O3", ""}) values.Add(value);
  project->OptionStore->WriteOptions(ProjectDir + "/main.c", ids, values);
  TMakefileGenerator::Generate(*project, true);
  EXPECT_EQ(MakefileText(project->GetMakefilePath()), Golden("fixture.mak", ProjectDir, ProductDir));
  EXPECT_EQ(project->TargetExtensions.ToVector(), (std::vector<std::string>{".abs", ".bin", ".hex"}));
}

// Two sources of one name write files of their own, named as the project names their object files.
TEST_F(MakefileTest, SourcesOfOneNameGetTargetsOfTheirOwn) {
  auto project = FixtureProject();
  Dir.Write("project/a/x.c", "");
  Dir.Write("project/b/x.c", "");
  project->ExtraFiles.Clear();
  project->ExtraFiles.Add(ProjectDir + "/a/x.c");
  project->ExtraFiles.Add(ProjectDir + "/b/x.c");
  TMakefileGenerator::Generate(*project, true);
  const std::string text = MakefileText(project->GetMakefilePath());
  std::vector<std::string> objects;
  for (const char* source : {"/a/x.c", "/b/x.c"}) {
    std::string object = project->GetObjectFileName(ProjectDir + source);  // out/x_<mark>.obj
    ASSERT_EQ(object.rfind("out/x_", 0), 0u) << object;
    std::string rule = "$(OUTDIR)/" + object.substr(4) + " : $(OUTDIR)/" + object.substr(4, object.size() - 8) + ".asm\n";
    EXPECT_NE(text.find(rule), std::string::npos) << rule << text;
    objects.push_back(object);
  }
  EXPECT_NE(objects[0], objects[1]);
}

TEST_F(MakefileTest, UnchangedTextKeepsTheTimeStamp) {
  auto project = FixtureProject();
  const std::string path = ProjectDir + "/out/demo_fx.mak";
  TMakefileGenerator::Generate(*project, true);
  SetOld(path);
  struct stat before {}, after {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  TMakefileGenerator::Generate(*project, true);
  EXPECT_EQ(ModificationTime(path), 1000000000);
  // Not replaced either: the same file, and no temporary left beside it.
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  for (const auto& entry : std::filesystem::directory_iterator(ProjectDir + "/out"))
    EXPECT_NE(entry.path().string().back(), '~') << entry.path();
  // Not forced, an existing makefile is left alone, whatever changed.
  WriteOptions(*project, project->GetProjectFileName(), "AS_Opt", "-g2");
  TMakefileGenerator::Generate(*project, false);
  EXPECT_EQ(ModificationTime(path), 1000000000);
  TMakefileGenerator::Generate(*project, true);
  EXPECT_NE(ModificationTime(path), 1000000000);
  EXPECT_NE(MakefileText(path).find("AS_FLAGS = -g2\n"), std::string::npos);
}

// A makefile that cannot be saved is said with why, and answered false: the makefile there is an earlier
// generation's, and no record may tell the next generation that it is current.
TEST_F(MakefileTest, AMakefileThatCannotBeSavedAnswersFalseAndLeavesNoRecord) {
  auto project = FixtureProject();
  const std::string path = ProjectDir + "/out/demo_fx.mak";
  ASSERT_TRUE(TMakefileGenerator::Generate(*project, true));
  ASSERT_TRUE(fs::exists(GenerationRecordPath(path)));
  WriteOptions(*project, project->GetProjectFileName(), "AS_Opt", "-g2");
  fs::remove(path);
  fs::create_directories(path + "/kept");
  {
    MessageRecorder boxes;
    EXPECT_FALSE(TMakefileGenerator::Generate(*project, true));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text,
              "Unable to save file " + path + ": Cannot write file \"" + path + "\". Is a directory");
  }
  EXPECT_FALSE(fs::exists(GenerationRecordPath(path)));
  fs::remove_all(path);
  EXPECT_TRUE(TMakefileGenerator::Generate(*project, true));
  EXPECT_NE(MakefileText(path).find("AS_FLAGS = -g2\n"), std::string::npos);
}

// The project's own folder and name stand in the makefile and in the make tool's option file as they are: a
// line break or a zero byte in them is refused before anything is written, naming the project file.
TEST_F(MakefileTest, AProjectWhoseFolderOrNameHoldsALineBreakIsRefused) {
  const std::string cannotCarry =
      "a line break, which no line of the makefile or of the make tool's option file can carry, so nothing is built: ";
  const struct {
    const char* Name;
    std::string Folder, ProjectName;  // the folder below the test's own
    std::string Says;                 // after the project file's name as shown
  } cases[] = {
      {"a line break in the folder", "a\nb", "demo", ": the project's folder holds " + cannotCarry +
                                                        "move the project to a folder whose path has none"},
      {"options in the name", "p", "p\n-f evil.mak\n",
       ": the project's name holds " + cannotCarry + "rename the project file"},
      {"a carriage return in the name", "p", "p\rq", ": the project's name holds " + cannotCarry + "rename the project file"},
      {"a zero byte in the name", "p", std::string("p\0q", 3),
       ": the project's name holds a zero byte (NUL), at which it would end unseen, so nothing is built: rename the "
       "project file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto project = FixtureProject();
    project->Folder = Dir.File(c.Folder);
    project->Name = c.ProjectName;
    const std::string file = project->GetProjectFileName();
    // shown on one line: a line break as the project file writes it, the name up to a zero byte
    std::string shown = file.substr(0, file.find('\0'));
    for (size_t at; (at = shown.find_first_of("\r\n")) != std::string::npos;)
      shown.replace(at, 1, shown[at] == '\n' ? "\\n" : "\\r");
    try {
      TMakefileGenerator::Generate(*project, true);
      ADD_FAILURE() << "generated";
    } catch (const ERefusedValue& e) {
      EXPECT_EQ(e.Message(), shown + c.Says);
    }
    EXPECT_FALSE(fs::exists(project->GetMakefilePath()));
    fs::remove_all(Dir.File("project"));
  }
}

// The make tool reads its option file up to 1 MiB: make options (or the name of one's own makefile) that
// would make it longer are refused before anything is written, naming the setting; on the limit they stand.
TEST_F(MakefileTest, AnOptionFileLongerThanTheMakeToolReadsIsRefused) {
  constexpr int64_t kLimit = 1 << 20;
  const struct {
    const char* Name;
    bool UserMakefile;
    int64_t Over;       // bytes of the option file past the limit
    const char* Named;  // the setting refused; nullptr: none
  } cases[] = {
      {"make options on the limit", false, 0, nullptr},
      {"make options a byte over", false, 1, "MakeOptions"},
      {"one's own makefile's name a byte over", true, 1, "UserMakefileName"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto project = FixtureProject();
    toolchain::TBuildSettings& s = project->Settings;
    // The option file's lines, each ended by CR LF: -G and the project folder in double quotes, -s (a
    // default), then -r and -f with the makefile, or -f with one's own makefile's name, then the extra options.
    const auto line = [](const std::string& text) { return static_cast<int64_t>(text.size()) + 2; };
    const int64_t head = line("-G \"" + ProjectDir + "\"") + line("-s");
    const int64_t target = kLimit + c.Over;
    s.UseMakeOptions = true;
    if (c.UserMakefile) {
      s.UserMakefile = true;
      s.MakeOptions = "-k";
      // -f "NAME"
      s.UserMakefileName = std::string(static_cast<size_t>(target - head - line("-k") - line("-f \"\"")), 'm');
    } else {
      const int64_t makefile = line("-f \"" + project->GetMakefilePath() + "\"");
      // -k, blanks, -k
      const int64_t blanks = target - head - line("-r") - makefile - line("-k-k");
      s.MakeOptions = "-k" + std::string(static_cast<size_t>(blanks), ' ') + "-k";
    }
    try {
      TMakefileGenerator::Generate(*project, true);
      EXPECT_EQ(c.Named, nullptr) << "not refused";
    } catch (const ERefusedValue& e) {
      ASSERT_NE(c.Named, nullptr) << e.Message();
      EXPECT_EQ(e.Message(), ProjectDir + "/demo.PrjEmb: [KYV_fx] " + c.Named + ": the value makes the make tool's "
                             "option file " + std::to_string(kLimit + 1) + " bytes; the make tool reads one of at "
                             "most 1048576 bytes, so nothing is built");
    }
    EXPECT_EQ(fs::exists(project->GetMakefilePath()), c.Named == nullptr);
    fs::remove_all(Dir.File("project"));
  }
}

// Answers every confirmation with the given button and records the texts.
class Answer {
 public:
  explicit Answer(int result) {
    classlib::SetMessageBoxHook([this, result](const std::string&, const std::string& text, classlib::TMsgDlgType,
                                               unsigned, int) {
      Texts.push_back(text);
      return result;
    });
  }
  ~Answer() { classlib::SetMessageBoxHook(nullptr); }
  std::vector<std::string> Texts;
};

TEST_F(MakefileTest, UserMakefileIsKeptAsABackup) {
  auto project = FixtureProject();
  const std::string path = ProjectDir + "/out/demo_fx.mak", backup = ProjectDir + "/out/demo_fx.BAK";
  const std::string question = "A user-defined makefile, \"" + path + "\", will be renamed to avoid overwriting. Continue?";
  fs::create_directories(ProjectDir + "/out");

  Dir.Write("project/out/demo_fx.mak", "# my own\nall :\n");
  {
    Answer cancel(classlib::mrCancel);
    TMakefileGenerator::Generate(*project, true);
    EXPECT_EQ(cancel.Texts, std::vector<std::string>{question});
  }
  EXPECT_EQ(ReadFile(path), "# my own\nall :\n");
  EXPECT_FALSE(fs::exists(backup));

  {
    Answer ok(classlib::mrOk);
    TMakefileGenerator::Generate(*project, true);
    EXPECT_EQ(ok.Texts, std::vector<std::string>{question});
  }
  EXPECT_EQ(ReadFile(backup), "# my own\nall :\n");
  EXPECT_EQ(MakefileText(path), Golden("fixture.mak", ProjectDir, ProductDir));

  // Ours is overwritten without a question.
  {
    Answer none(classlib::mrCancel);
    TMakefileGenerator::Generate(*project, true);
    EXPECT_TRUE(none.Texts.empty());
  }

  // A backup that is there already is never replaced: the generation fails and nothing is written.
  Dir.Write("project/out/demo_fx.mak", "# This makefile has been generate");  // one byte short of ours
  {
    Answer ok(classlib::mrOk);
    try {
      TMakefileGenerator::Generate(*project, true);
      FAIL() << "the backup was replaced";
    } catch (const classlib::Exception& e) {
      EXPECT_EQ(e.Message(), "Unable to create backup of makefile.");
    }
    EXPECT_EQ(ok.Texts.size(), 1u);
  }
  EXPECT_EQ(ReadFile(path), "# This makefile has been generate");
  EXPECT_EQ(ReadFile(backup), "# my own\nall :\n");
}

// The all rule over many target extensions: wrapped after the extension that takes the line past 70; a
// disabled extension left out; the error line only when the rule names no target at all.
TEST_F(MakefileTest, AllRuleWrapsAndNamesTheTargets) {
  const std::string ext3 = " $(OUTDIR)/$(PROJ).e01 $(OUTDIR)/$(PROJ).e02 $(OUTDIR)/$(PROJ).e03";
  auto three = [](int first) {
    std::string s;
    for (int i = first; i < first + 3; ++i) s += std::string(" $(OUTDIR)/$(PROJ).e") + (i < 10 ? "0" : "") + std::to_string(i);
    return s;
  };
  const struct {
    const char* Count;
    std::vector<std::string> Lines;
  } cases[] = {
      {"20",
       {"all :" + three(1), "all :" + three(4), "all :" + three(7), "all :" + three(10), "all :" + three(13),
        "all :" + three(16), "all : $(OUTDIR)/$(PROJ).e19 $(OUTDIR)/$(PROJ).e20", ""}},
      {"21",
       {"all :" + three(1), "all :" + three(4), "all :" + three(7), "all :" + three(10), "all :" + three(13),
        "all :" + three(16), "all :" + three(19), "all :", ""}},
      {"0", {"all :", "    @echo Error: No build target specified. Please select a build target first.", ""}},
  };
  EXPECT_EQ(three(1), ext3);
  for (const auto& c : cases) {
    TempDir dir;
    auto project = TProjectDummy::Create();
    project->Folder = dir.File("p");
    project->Name = "many";
    project->SetProductDir(Normal(kData + "many"));
    project->Settings.OutputDir = "out";
    WriteOptions(*project, project->GetProjectFileName(), "Count", c.Count);
    TMakefileGenerator::Generate(*project, true);
    std::string text = MakefileText(project->GetMakefilePath());
    std::vector<std::string> lines;
    size_t at = text.find("\nall :") + 1;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(text.substr(at, end - at));
      if (lines.back().empty()) break;
    }
    EXPECT_EQ(lines, c.Lines) << c.Count;
    if (c.Lines.size() > 3) {
      for (size_t i = 0; i + 3 < lines.size(); ++i) EXPECT_GT(lines[i].size(), 70u) << lines[i];
    }
  }
}

// The make tool takes the sample's makefile: a dry run lists the commands with every variable put in, and
// file names with the make tool's own characters stay the files they are.
TEST_F(MakefileTest, MakeToolReadsTheSamplesMakefile) {
#ifndef QUILL_ZVT
  GTEST_SKIP() << "zvt is not part of this build";
#else
  const std::string zvt = QUILL_ZVT;
  TempDir dir;
  fs::copy(kData + "demo", dir.File("demo"), fs::copy_options::recursive);
  dir.Write("demo/src/odd $@ (1).c", "#include \"we$(ird) #h.h\"\n");
  dir.Write("demo/src/we$(ird) #h.h", "");
  dir.Write("demo/-dash.c", "#include \"src/util.h\"\n");
  host::TProjectFile file;
  file.OutputPath = "out";
  file.Documents = {"src/main.c", "src/util.c", "src/start.s", "src/odd $@ (1).c", "-dash.c"};
  auto host = classlib::MakeInterfaced<host::TProject>(dir.File("demo/demo.qprj"), file);
  auto project = TProject::Create(host.Get(), Normal(std::string(QUILL_TEST_DATA) + "/../../examples/product"), "");
  TMakefileGenerator::Generate(*project, true);
  const std::string makefile = dir.File("demo/out/demo_gnu.mak");
  const std::string text = MakefileText(makefile);
  EXPECT_NE(text.find("\"$(OUTDIR)/odd $$@ (1).o\" : \"src/odd $$@ (1).c\" \"src/we$$(ird) #h.h\"\n"),
            std::string::npos);
  EXPECT_NE(text.find("$(OUTDIR)/-dash.o : ./-dash.c src/util.h config.h\n"), std::string::npos);

  const std::string command = "'" + zvt + "' -n -G '" + dir.File("demo") + "' -f '" + makefile + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  const std::string include =
      "\"-I" + Normal(std::string(QUILL_TEST_DATA) + "/../../examples/product") + "/include\"";
  const std::string opts = "-O2 -std=c11 -Wall " + include + " -DFEATURE_WORD=0x5 -DHAVE_ASM_SOURCES";
  for (const std::string& line :
       {"gcc " + opts + " -c src/main.c -o out/main.o",
        "gcc " + opts + " -c \"src/odd $@ (1).c\" -o \"out/odd $@ (1).o\"",
        "gcc " + opts + " -c ./-dash.c -o out/-dash.o",
        "gcc -Wa,--noexecstack " + include + " -c src/start.s -o out/start.o"})
    EXPECT_NE(output.find(line + "\n"), std::string::npos) << line << "\n" << output;
  EXPECT_NE(output.find("gcc -o out/demo.elf out/main.o out/util.o out/start.o \"out/odd $@ (1).o\" out/-dash.o \"-L" +
                        Normal(std::string(QUILL_TEST_DATA) + "/../../examples/product") + "/lib\" -lm\n"),
            std::string::npos)
      << output;
#endif
}

}  // namespace
