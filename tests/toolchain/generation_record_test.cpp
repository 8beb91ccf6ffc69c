// The record of a makefile's generation: after one generation, each of its inputs changed alone makes the
// record fail (a new generation follows), and a change that cannot alter the makefile (a touched source, a
// header edited without other includes) leaves it holding; wherever it holds, the makefile on disk is the
// one a generation from scratch writes. What cannot be recorded (a box, a script that reads what the record
// does not see) leaves no record.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <functional>

#include "host/stub/workspace.h"
#include "test_support.h"
#include "toolchain/build_listener.h"
#include "toolchain/generation_record.h"
#include "toolchain/makefile_generator.h"
#include "toolchain/project.h"
#include "toolchain/script_cache.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolchain_routines.h"
#include "zvt/command_log.h"
#include "zvt/noop_record.h"

using namespace toolchain;
using toolchain_test::MessageRecorder;
using toolchain_test::ReadFile;
using toolchain_test::Replace;
using toolchain_test::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(QUILL_TEST_DATA) + "/makefile/";
const std::string kProduct = std::string(QUILL_TEST_DATA) + "/../../examples/product";

// A time long past, so that a file made now does not pass for a newer one.
void SetOld(const std::string& path) {
  struct utimbuf old {1000000000, 1000000000};
  utime(path.c_str(), &old);
}

void Touch(const std::string& path) { utime(path.c_str(), nullptr); }

// An environment variable set (nil: unset) for the object's life.
class EnvironmentValue {
 public:
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;
  EnvironmentValue(const char* name, const char* value) : FName(name) {
    if (const char* v = getenv(name)) FOld = v, FHad = true;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~EnvironmentValue() { FHad ? setenv(FName.c_str(), FOld.c_str(), 1) : unsetenv(FName.c_str()); }

 private:
  std::string FName, FOld;
  bool FHad = false;
};

class NoStages : public classlib::TInterfacedObject, public IStageCreatedListener {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IStageCreatedListener)
 public:
  classlib::HRESULT StageCreated(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {
    return 0;
  }
};

// The fixture's demo (main.c and util.c include util.h, which includes config.h from the project folder; an
// assembler source) over a copy of the sample product.
class GenerationRecordTest : public ::testing::Test {
 public:
  void SetUp() override {
    toolchain::Finalize();
    toolchain::Initialize();
    SetScriptCacheEnabled(true);  // a test before may have switched it off for the process
    for (const char* v : {"CPATH", "C_INCLUDE_PATH", "EXTRA_CFLAGS"}) SetVariable(v, nullptr);
    fs::copy(kData + "demo", Dir.File("demo"), fs::copy_options::recursive);
    fs::create_directories(Dir.File("product"));
    fs::copy(kProduct + "/etc", Dir.File("product/etc"), fs::copy_options::recursive);
    Dir.Write("demo/src/extra.h", "#define EXTRA 1\n");
  }
  void TearDown() override {
    RestoreVariables();
    toolchain::Finalize();
  }
  void SetVariable(const char* name, const char* value) {
    Variables.push_back(std::make_unique<EnvironmentValue>(name, value));
  }
  // The last set first, so that each variable ends as it was before the test.
  void RestoreVariables() {
    while (!Variables.empty()) Variables.pop_back();
  }

  // The product's definitions changed as a test needs before the project reads them.
  void EditDefinition(const std::string& file, const std::string& from, const std::string& to) {
    const std::string path = Dir.File("product/etc/" + file);
    const std::string text = ReadFile(path);
    ASSERT_NE(text.find(from), std::string::npos) << from;
    Dir.Write("product/etc/" + file, Replace(text, from, to));
  }

  void Open(std::vector<std::string> documents = {"src/main.c", "src/util.c", "src/start.s"}) {
    host::TProjectFile file;
    file.OutputPath = "out";
    file.Documents = std::move(documents);
    Host = classlib::MakeInterfaced<host::TProject>(Dir.File("demo/demo.qprj"), file);
    Project = TProject::Create(Host.Get(), fs::weakly_canonical(Dir.File("product")).string(), "");
    ASSERT_NE(Project->CurrentToolchain, nullptr);
    Makefile = Project->GetMakefilePath();
  }
  // The project as the next build's process reads it: the scripts' target extensions are the project's
  // own until its makefile's generation sets them.
  void Reopen() {
    Project = TProject::Create(Host.Get(), fs::weakly_canonical(Dir.File("product")).string(), "");
    ASSERT_NE(Project->CurrentToolchain, nullptr);
  }
  void WriteOption(const std::string& file, const std::string& id, const std::string& value) {
    classlib::TStringList ids, values;
    ids.Add(id);
    values.Add(value);
    Project->OptionStore->WriteOptions(file, ids, values);
  }
  bool Holds() { return GenerationRecordHolds(*Project, Makefile); }
  void Generate() { TMakefileGenerator::Generate(*Project, true); }
  // The makefile that a generation without a record writes now.
  std::string FromScratch() {
    fs::remove(GenerationRecordPath(Makefile));
    fs::remove(Makefile);
    Generate();
    return ReadFile(Makefile);
  }

  TempDir Dir;
  std::vector<std::unique_ptr<EnvironmentValue>> Variables;
  classlib::IPtr<host::TProject> Host;
  std::unique_ptr<TProject> Project;
  std::string Makefile;
};

TEST_F(GenerationRecordTest, EachInputChangedAloneMakesANewGeneration) {
  const struct {
    const char* Name;
    std::function<void(GenerationRecordTest&)> Change;
    bool Holds;
  } cases[] = {
      {"nothing changed", [](GenerationRecordTest&) {}, true},
      {"a source touched", [](GenerationRecordTest& t) { Touch(t.Dir.File("demo/src/main.c")); }, true},
      {"a source edited, its includes kept",
       [](GenerationRecordTest& t) {
         t.Dir.Write("demo/src/util.c", "#include \"util.h\"\n\nint helper(void) { return CLOCK_MHZ + 1; }\n");
       },
       true},
      {"a header edited, its includes kept",
       [](GenerationRecordTest& t) {
         t.Dir.Write("demo/src/util.h", "#ifndef UTIL_H\n#define UTIL_H\n#include \"config.h\"\nint helper(void);\n"
                                        "int other(void);\n#endif\n");
       },
       true},
      {"a source's includes changed",
       [](GenerationRecordTest& t) {
         t.Dir.Write("demo/src/main.c", "#include <stdio.h>\n#include \"util.h\"\n#include \"extra.h\"\n"
                                        "int main(void) { printf(\"%d\\n\", helper()); return 0; }\n");
       },
       false},
      {"a header's includes changed",
       [](GenerationRecordTest& t) {
         t.Dir.Write("demo/src/util.h", "#include \"config.h\"\n#include \"extra.h\"\nint helper(void);\n");
       },
       false},
      {"a header appears earlier on the search path, an old one",
       [](GenerationRecordTest& t) {
         t.Dir.Write("demo/src/config.h", "#define CLOCK_MHZ 16\n");
         SetOld(t.Dir.File("demo/src/config.h"));
       },
       false},
      {"an included header goes", [](GenerationRecordTest& t) { fs::remove(t.Dir.File("demo/config.h")); }, false},
      {"the project's option", [](GenerationRecordTest& t) { t.WriteOption(t.Project->GetProjectFileName(), "CC_Optimize", "CC_Os"); },
       false},
      {"a file's own option",
       [](GenerationRecordTest& t) { t.WriteOption(t.Dir.File("demo/src/util.c"), "CC_FileOptions", "-DUTIL"); }, false},
      {"a document added", [](GenerationRecordTest& t) { t.Host->AddDocument(t.Dir.File("demo/src/extra.h")); }, false},
      {"a script variable", [](GenerationRecordTest& t) { t.Project->ScriptVariables.Add("BOARD=ZX-200"); }, false},
      {"a build setting", [](GenerationRecordTest& t) { t.Project->Settings.AbsolutePathNames = true; }, false},
      {"an include folder of the build settings",
       [](GenerationRecordTest& t) { t.Project->EffIncDirs.Add(t.Dir.File("demo/src")); }, false},
      {"the toolchain's definition touched", [](GenerationRecordTest& t) { Touch(t.Dir.File("product/etc/gnu_c.tcc")); },
       false},
      {"an included definition touched",
       [](GenerationRecordTest& t) { Touch(t.Dir.File("product/etc/gnu_common.tcc")); }, false},
      {"the compiled scripts written again",
       [](GenerationRecordTest& t) { Touch(CacheFileName(*t.Project->CurrentToolchain)); }, false},
      {"the compiled scripts gone",
       [](GenerationRecordTest& t) { fs::remove(CacheFileName(*t.Project->CurrentToolchain)); }, false},
      {"an environment variable that the scripts read",
       [](GenerationRecordTest& t) { t.SetVariable("CPATH", t.Dir.File("demo/src").c_str()); }, false},
      {"the makefile edited", [](GenerationRecordTest& t) { t.Dir.Write("demo/out/demo_gnu.mak", "all :\n"); }, false},
      {"stage lines wanted (a dry run)", [](GenerationRecordTest& t) { t.Project->DryRun = true; }, false},
      {"a stage listener to tell",
       [](GenerationRecordTest& t) { t.Project->StageListener = classlib::MakeInterfaced<NoStages>(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case from the fixture as it was.
    Project.reset();
    Host = nullptr;
    RestoreVariables();
    fs::remove_all(Dir.File("demo"));
    fs::remove_all(Dir.File("product"));
    SetUp();
    Open();
    MessageRecorder boxes;
    Generate();
    ASSERT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
    Reopen();
    ASSERT_TRUE(Holds());
    Reopen();
    c.Change(*this);
    EXPECT_EQ(Holds(), c.Holds);
    const std::string onDisk = ReadFile(Makefile);
    if (c.Holds) {
      EXPECT_EQ(onDisk, FromScratch());
    }
  }
}

// What the new generation writes after a change is what the change calls for: the new include, the header
// that now comes first on the search path.
TEST_F(GenerationRecordTest, TheNewGenerationFollowsTheChange) {
  Open();
  Generate();
  const std::string before = Replace(ReadFile(Makefile), "\r\n", "\n");
  EXPECT_NE(before.find("$(OUTDIR)/util.o : src/util.c src/util.h config.h\n"), std::string::npos) << before;

  Dir.Write("demo/src/config.h", "#define CLOCK_MHZ 16\n");
  SetOld(Dir.File("demo/src/config.h"));
  Reopen();
  ASSERT_FALSE(Holds());
  Reopen();
  Generate();
  const std::string after = Replace(ReadFile(Makefile), "\r\n", "\n");
  EXPECT_NE(after.find("$(OUTDIR)/util.o : src/util.c src/util.h src/config.h\n"), std::string::npos) << after;
  Reopen();
  EXPECT_TRUE(Holds());
}

// An include folder that is a link to a vendor's tree whose header includes "../common/...": the prerequisite
// is where the link leads, written from the project folder, and a link switched to another version makes a
// new generation, which names that version's header.
TEST_F(GenerationRecordTest, ALinkThatAnIncludeWentBackOverIsAnInput) {
  for (const char* version : {"v1", "v2"}) {
    const std::string tree = std::string("demo/vendors/") + version;
    Dir.Write(tree + "/include/vend.h", "#include \"../common/vver.h\"\n");
    Dir.Write(tree + "/common/vver.h", "#define VVER 1\n");
  }
  Dir.Write("demo/common/vver.h", "");  // where the link's name struck from the text would lead
  Dir.Write("demo/src/main.c", "#include \"vend.h\"\nint main(void) { return VVER - 1; }\n");
  Open({"src/main.c"});
  WriteOption(Project->GetProjectFileName(), "CC_Include", "vinc");
  for (const char* version : {"v1", "v2"}) {
    SCOPED_TRACE(version);
    fs::remove(Dir.File("demo/vinc"));
    fs::create_directory_symlink(std::string("vendors/") + version + "/include", Dir.File("demo/vinc"));
    Reopen();
    EXPECT_FALSE(Holds());  // no record yet, then the link switched
    Reopen();
    Generate();
    const std::string text = Replace(ReadFile(Makefile), "\r\n", "\n");
    const std::string rule = std::string("$(OUTDIR)/main.o : src/main.c vinc/vend.h vendors/") + version + "/common/vver.h\n";
    EXPECT_NE(text.find(rule), std::string::npos) << rule << text;
    Reopen();
    EXPECT_TRUE(Holds());
  }
}

// A build whose makefile stands runs no script: the next process's opening of the project, the skipped
// generation and the check that the scripts compile read no compiled script; a build after a change loads
// them and generates from them.
TEST_F(GenerationRecordTest, AGenerationSkippedReadsNoCompiledScripts) {
  Open();
  Generate();
  const std::string first = ReadFile(Makefile);
  auto nextProcess = [this] {
    Project.reset();
    toolchain::Finalize();  // its toolchains read anew
    toolchain::Initialize();
    Reopen();
  };
  const int reads = CompiledCacheReads();
  nextProcess();
  Generate();
  CheckScriptsCompile(*Project->CurrentToolchain);
  EXPECT_TRUE(Project->CurrentToolchain->Unusable.empty());
  EXPECT_EQ(CompiledCacheReads(), reads);

  WriteOption(Project->GetProjectFileName(), "CC_Optimize", "CC_Os");
  nextProcess();
  Generate();
  EXPECT_GT(CompiledCacheReads(), reads);
  const std::string second = ReadFile(Makefile);
  EXPECT_NE(second, first);
  EXPECT_NE(second.find("-Os"), std::string::npos) << second;
}

// A touched file whose include names are the same is noted with its new stamp: the next check need not read
// it again, and still holds.
TEST_F(GenerationRecordTest, AFileReadAgainIsNotedAnew) {
  Open();
  Generate();
  Reopen();
  const std::string record = GenerationRecordPath(Makefile);
  const std::string first = ReadFile(record);
  Touch(Dir.File("demo/src/util.h"));
  ASSERT_TRUE(Holds());
  const std::string second = ReadFile(record);
  EXPECT_NE(second, first);
  Reopen();
  ASSERT_TRUE(Holds());
  EXPECT_EQ(ReadFile(record), second);
}

// What the check saw of the files it scans goes to the executor's next run: while none of them changed, their
// stamps as the make tool takes them (its note need not stat them again); when one changed (a touched
// header, its include names the same), only that word, since the make tool then has something to make and
// its note cannot hold. The check after that, with the files noted as they are now, hands stamps again.
TEST_F(GenerationRecordTest, TheCheckTellsTheNextRunWhetherAScannedFileChanged) {
  Open();
  Generate();
  Reopen();
  ASSERT_TRUE(Holds());
  ASSERT_NE(Project->ScannedFileStamps, nullptr);
  EXPECT_FALSE(Project->ScannedFilesChanged);
  for (const char* file : {"demo/src/main.c", "demo/src/util.c", "demo/src/util.h", "demo/config.h"}) {
    SCOPED_TRACE(file);
    struct stat st {};
    ASSERT_EQ(::stat(Dir.File(file).c_str(), &st), 0);
    const uint64_t* stamp = Project->ScannedFileStamps->Find(Dir.File(file));
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(*stamp, zvt::FileStamp(st));
  }
  Touch(Dir.File("demo/src/util.h"));
  Reopen();
  ASSERT_TRUE(Holds());
  EXPECT_EQ(Project->ScannedFileStamps, nullptr);
  EXPECT_TRUE(Project->ScannedFilesChanged);
  Reopen();
  ASSERT_TRUE(Holds());
  EXPECT_NE(Project->ScannedFileStamps, nullptr);
  EXPECT_FALSE(Project->ScannedFilesChanged);
}

// A document that is not there: the skipped generation leaves the project as the generation did (the
// document among the missing ones) and tells the host again.
TEST_F(GenerationRecordTest, ASkippedGenerationGivesItsResultsAgain) {
  Open({"src/main.c", "src/util.c", "src/start.s", "src/gone.c"});
  Generate();
  ASSERT_EQ(Project->MissingDocuments.Count(), 1);
  Reopen();
  ASSERT_EQ(Project->MissingDocuments.Count(), 0);
  ASSERT_EQ(Project->TargetExtensions.Count(), 0);
  ASSERT_TRUE(Holds());
  EXPECT_EQ(Project->MissingDocuments.Count(), 1);
  EXPECT_EQ(Project->MissingDocuments[0], Dir.File("demo/src/gone.c"));
  ASSERT_EQ(Project->TargetExtensions.Count(), 1);
  EXPECT_EQ(Project->TargetExtensions[0], ".elf");
}

// Generations that cannot be recorded leave no record: a box was shown (an option the toolchain does not
// have), a script read the file system, the environment reached a command through a make variable.
TEST_F(GenerationRecordTest, WhatCannotBeRecordedLeavesNoRecord) {
  {
    SCOPED_TRACE("a box");
    Open();
    WriteOption(Project->GetProjectFileName(), "NoSuchOption", "1");
    MessageRecorder boxes;
    Generate();
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_FALSE(fs::exists(GenerationRecordPath(Makefile)));
    EXPECT_FALSE(Holds());
  }
  {
    SCOPED_TRACE("a script that reads a file");
    toolchain::Finalize();
    toolchain::Initialize();
    Dir.Write("flag", "-a\n");
    EditDefinition("gnu_c.tcc", "<include>gnu_common.tcc</include>",
                   "<include>gnu_common.tcc</include>\n<global_scripts>\nfunction Flag;\nvar F, S;\nbegin\n"
                   "  AssignFile(F, '" + Dir.File("flag") + "');\n  Reset(F);\n  Readln(F, S);\n  CloseFile(F);\n"
                   "  Result := S;\nend;\n</global_scripts>");
    EditDefinition("gnu_c.tcc", "<macro name=\"CC\" value=\"'qgcc'\"/>", "<macro name=\"CC\" value=\"'qgcc ' + Flag\"/>");
    Open();
    MessageRecorder boxes;
    Generate();
    ASSERT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
    EXPECT_NE(ReadFile(Makefile).find("CC = qgcc -a"), std::string::npos);
    EXPECT_FALSE(fs::exists(GenerationRecordPath(Makefile)));
    Reopen();
    EXPECT_FALSE(Holds());
  }
}

// The assembler looks for ".include" and ".incbin" where it runs (the project folder) and reads nothing of an
// ".incbin" file; the C preprocessor looks beside the source first. A line that names the same file in
// another of these ways is another input: the source beside config.h finds another config.h by "#include",
// and more.h comes only through an ".include".
TEST_F(GenerationRecordTest, AnAssemblerSourceNamingAFileAnotherWayIsAnotherInput) {
  const std::string rest = "    .text\n    .globl boot\nboot:\n    ret\n";
  const struct {
    const char* Line;
    bool Holds;
    const char* Prerequisites;  // of start.o, as a generation from scratch writes them
  } cases[] = {
      {".include \"config.h\"", true, "src/start.s config.h more.h"},
      {".INCLUDE \"config.h\"", true, "src/start.s config.h more.h"},
      {"#include \"config.h\"", false, "src/start.s src/config.h"},
      {".incbin \"config.h\"", false, "src/start.s config.h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    Dir.Write("demo/config.h", "#include \"more.h\"\n");
    Dir.Write("demo/more.h", "");
    Dir.Write("demo/src/config.h", "");
    Dir.Write("demo/src/start.s", std::string(".include \"config.h\"\n") + rest);
    fs::remove(GenerationRecordPath(Makefile));
    Open();
    Generate();
    Reopen();
    ASSERT_TRUE(Holds());
    Dir.Write("demo/src/start.s", std::string(c.Line) + "\n" + rest);
    Reopen();
    EXPECT_EQ(Holds(), c.Holds);
    const std::string text = Replace(FromScratch(), "\r\n", "\n");
    EXPECT_NE(text.find("$(OUTDIR)/start.o : " + std::string(c.Prerequisites) + "\n"), std::string::npos) << text;
  }
}

// A make variable that the makefile does not define is the environment's where the make tool runs a command,
// and the include folders the compiler is given come from it: a change of it makes a new generation.
TEST_F(GenerationRecordTest, AnEnvironmentVariableOfACommandIsAnInput) {
  EditDefinition("gnu_c.tcc", "$(CC) $(CC_OPTS) -c %file -o $@", "$(CC) $(CC_OPTS) $(EXTRA_CFLAGS) -c %file -o $@");
  Open();
  Generate();
  Reopen();
  ASSERT_TRUE(Holds());
  Dir.Write("demo/src/inc/config.h", "#define CLOCK_MHZ 4\n");
  {
    EnvironmentValue flags("EXTRA_CFLAGS", ("-I" + Dir.File("demo/src/inc")).c_str());
    Reopen();
    EXPECT_FALSE(Holds());
    Reopen();
    Generate();
    const std::string text = Replace(ReadFile(Makefile), "\r\n", "\n");
    EXPECT_NE(text.find("$(OUTDIR)/util.o : src/util.c src/util.h src/inc/config.h\n"), std::string::npos) << text;
    Reopen();
    EXPECT_TRUE(Holds());
  }
  Reopen();
  EXPECT_FALSE(Holds());
}

// A record holds only when it is whole: every record has the project's digest, the makefile's stamp and the
// toolchain definition's, each once, and a record without one of them (or cut short before its end) is no
// record of this project's makefile, whatever cut it.
TEST_F(GenerationRecordTest, ARecordWithoutALineEveryRecordHasIsNotWhole) {
  Open();
  Generate();
  const std::string path = GenerationRecordPath(Makefile);
  const std::string whole = ReadFile(path);
  const std::string definition = "\t" + Project->CurrentToolchain->SourceFile + "\n";
  // The record without its lines that begin with `start` (and end with `end`).
  auto without = [&](const std::string& start, const std::string& end = "\n") {
    std::string text;
    for (size_t from = 0; from < whole.size();) {
      const size_t next = whole.find('\n', from) + 1;
      const std::string line = whole.substr(from, next - from);
      const bool ends = line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
      if (line.rfind(start, 0) != 0 || !ends) text += line;
      from = next;
    }
    return text;
  };
  const size_t context = whole.find("\nC\t") + 1;
  const std::string contextLine = whole.substr(context, whole.find('\n', context) + 1 - context);
  const struct {
    const char* Name;
    std::string Record;
    bool Holds;
  } cases[] = {
      {"as written", whole, true},
      {"without the project's digest", without("C\t"), false},
      {"without the makefile's stamp", without("M\t"), false},
      {"without the toolchain definition's stamp", without("F\t", definition), false},
      {"the project's digest twice", Replace(whole, contextLine, contextLine + contextLine), false},
      {"cut short before its end", whole.substr(0, whole.size() - 4), false},
  };
  ASSERT_NE(cases[3].Record, whole) << "no line of the definition";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Dir.Write("demo/out/" + fs::path(path).filename().string(), c.Record);
    Reopen();
    EXPECT_EQ(Holds(), c.Holds);
  }
}

// A name the scan took for a file it had reached by another (a folder linked to its own) is an input: the
// makefile names the file once, and when the link gives way to a folder of its own, with a header that
// includes more, a new generation names that header and what it includes.
TEST_F(GenerationRecordTest, ANameTakenForAFileReachedByAnotherIsAnInput) {
  Dir.Write("demo/src/main.c", "#include \"util.h\"\n#include \"alias/util.h\"\nint main(void) { return helper(); }\n");
  fs::create_directory_symlink(".", Dir.File("demo/src/alias"));
  Open({"src/main.c", "src/util.c"});
  Generate();
  const std::string before = Replace(ReadFile(Makefile), "\r\n", "\n");
  EXPECT_NE(before.find("$(OUTDIR)/main.o : src/main.c src/util.h config.h\n"), std::string::npos) << before;
  EXPECT_EQ(before.find("alias"), std::string::npos) << before;
  Reopen();
  ASSERT_TRUE(Holds());

  fs::remove(Dir.File("demo/src/alias"));
  Dir.Write("demo/src/alias/util.h", "#include \"more.h\"\n");
  Dir.Write("demo/src/alias/more.h", "");
  Reopen();
  EXPECT_FALSE(Holds());
  Reopen();
  Generate();
  const std::string after = Replace(ReadFile(Makefile), "\r\n", "\n");
  EXPECT_NE(after.find(" src/alias/util.h src/alias/more.h\n"), std::string::npos) << after;
  Reopen();
  EXPECT_TRUE(Holds());
}

}  // namespace
