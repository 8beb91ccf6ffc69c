// A person's project built by qhost with the sample product and the machine's gcc: what the compiler's
// command tells it about includes (a file it reads before the source, folders from its environment, folders
// of any name) is what the next build follows; what the linker says names the file the reference is in; a
// prebuilt library links from the library folders; assembler sources leave the C objects alone. A build is
// never stale: a library or linker script changed, a header found elsewhere now, an assembler include
// edited each make again what reads them, and no other verb's makefile makes a build remake anything. Names
// that gcc would read as files of options ("@new.c", an output folder "@out") build; what gcc writes for a
// command itself (-save-temps) makes no build remake anything.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;
const std::string kQhost = kBuild + "/host/qhost";

using e2e::Joined;
using e2e::ReadFile;
using e2e::TRun;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A project "app" in a private folder (per-user state there too) whose documents and options a test writes;
// "gcc" on PATH notes every call (its arguments, one call a line) before it runs the machine's gcc.
class CompilerCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::string(P_tmpdir) + "/quill-cc-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FRoot = tmpl;
    std::string realGcc = platform::FindProgram("gcc", std::getenv("PATH"));
    ASSERT_FALSE(realGcc.empty()) << "the sample product needs gcc";
    fs::create_directories(FRoot + "/bin");
    std::ofstream(FRoot + "/bin/gcc") << "#!/bin/sh\n"
                                         "printf '%s\\n' \"$*\" >> '" + FRoot + "/gcc.log'\n"
                                         "exec '" + realGcc + "' \"$@\"\n";
    fs::permissions(FRoot + "/bin/gcc", fs::perms::owner_all);
    FEnvironment = e2e::PrivateEnvironment(FRoot);
    platform::SetEnvironmentValue(FEnvironment, "LC_ALL", "C");
    platform::SetEnvironmentValue(FEnvironment, "PATH",
                                  FRoot + "/bin:" + platform::EnvironmentValue(FEnvironment, "PATH").value_or(""));
    for (const char* variable : {"CPATH", "C_INCLUDE_PATH"}) Unset(variable);
  }
  void TearDown() override { fs::remove_all(FRoot); }

  std::string Proj(const std::string& relative = "") const {
    return FRoot + "/app" + (relative.empty() ? "" : "/" + relative);
  }
  void Write(const std::string& relative, const std::string& text) const {
    fs::create_directories(fs::path(Proj(relative)).parent_path());
    std::ofstream(Proj(relative), std::ios::binary) << text;
  }
  // The project file: its documents, the lines of [DefaultOptions_gnu], and further sections.
  void WriteProject(const std::vector<std::string>& documents, const std::string& options,
                    const std::string& more = "") const {
    std::string text = "[Project]\nProductDir=" + kBuild + "/product\nOutputPath=out\n[Documents]\n";
    for (size_t i = 0; i < documents.size(); ++i) text += std::to_string(i + 1) + "=" + documents[i] + "\n";
    Write("app.qprj", text + "[DefaultOptions_gnu]\n" + options + more);
  }
  void Unset(const std::string& variable) {
    const std::string prefix = variable + "=";
    std::erase_if(FEnvironment, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  }

  TRun Qhost(const std::vector<std::string>& arguments) {
    platform::TSpawnOptions o;
    o.Program = kQhost;
    o.Arguments = arguments;
    o.Environment = FEnvironment;
    o.CaptureOutput = true;
    auto p = platform::TProcess::Spawn(o);
    return e2e::Collect(*p, 120);
  }
  TRun Build() { return Qhost({"build", Proj("app.qprj")}); }
  // A program run in the project folder, with the tests' environment.
  TRun Run(const std::string& program, const std::vector<std::string>& arguments) {
    platform::TSpawnOptions o;
    o.Program = program;
    o.Arguments = arguments;
    o.WorkingDirectory = Proj();
    o.Environment = FEnvironment;
    o.CaptureOutput = true;
    return e2e::Collect(*platform::TProcess::Spawn(o), 120);
  }
  // lib/libtw.a, made with the machine's gcc and ar: tw_value() gives value.
  void MakeLibrary(int value) {
    Write("tw/tw.c", "int tw_value(void) { return " + std::to_string(value) + "; }\n");
    const std::string ar = platform::FindProgram("ar", std::getenv("PATH"));
    ASSERT_FALSE(ar.empty()) << "the test makes its library with ar";
    fs::create_directories(Proj("lib"));
    TRun compiled = Run(platform::FindProgram("gcc", std::getenv("PATH")), {"-c", "tw/tw.c", "-o", "tw/tw.o"});
    ASSERT_EQ(compiled.ExitCode, 0) << compiled.Output;
    fs::remove(Proj("lib/libtw.a"));
    TRun archived = Run(ar, {"rcs", "lib/libtw.a", "tw/tw.o"});
    ASSERT_EQ(archived.ExitCode, 0) << archived.Output;
  }
  TRun Program() {
    platform::TSpawnOptions o;
    o.Program = Proj("out/app.elf");
    o.CaptureOutput = true;
    auto p = platform::TProcess::Spawn(o);
    return e2e::Collect(*p, 30);
  }
  // The compiler's calls since the last look (but those that only show the commands gcc would run, -###).
  std::vector<std::string> NewCalls() {
    std::vector<std::string> all;
    std::ifstream in(FRoot + "/gcc.log");
    for (std::string line; std::getline(in, line);)
      if (!line.ends_with(" -###")) all.push_back(line);
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(FCallsSeen, all.size())), all.end());
    FCallsSeen = all.size();
    return fresh;
  }
  // Builds and expects success, the sources compiled (each by its "-c" argument; the link follows when
  // anything was compiled) and the program's output.
  void BuildsAndPrints(const std::string& what, const std::vector<std::string>& compiled, const std::string& output) {
    SCOPED_TRACE(what);
    TRun run = Build();
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    std::vector<std::string> calls = NewCalls();
    ASSERT_EQ(calls.size(), compiled.empty() ? 0 : compiled.size() + 1) << Joined(calls) << run.Output;
    for (const std::string& source : compiled)
      EXPECT_TRUE(Contains(Joined(calls), " -c " + source + " ")) << source << "\n" << Joined(calls);
    if (compiled.empty()) {
      EXPECT_TRUE(Contains(run.Output, "Nothing was built")) << run.Output;
    }
    EXPECT_EQ(Program().Output, output);
  }
  // Builds and expects success with the link alone run, and the program's output.
  void LinksAndPrints(const std::string& what, const std::string& output) {
    SCOPED_TRACE(what);
    TRun run = Build();
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    std::vector<std::string> calls = NewCalls();
    ASSERT_EQ(calls.size(), 1u) << Joined(calls) << run.Output;
    EXPECT_FALSE(Contains(calls[0], " -c ")) << calls[0];
    EXPECT_EQ(Program().Output, output);
  }

  std::string FRoot;
  std::vector<std::string> FEnvironment;
  size_t FCallsSeen = 0;
};

// ---- a file the compiler reads before the source ----

// A header forced on a source by its own options (-include, also the long form, or -imacros) is that
// source's prerequisite, with what it includes; it is looked for in the project folder, where gcc runs.
TEST_F(CompilerCommandTest, AForcedHeaderIsAPrerequisite) {
  for (const char* option : {"-include cfg/x.h", "--include=cfg/x.h", "-imacros cfg/x.h"}) {
    SCOPED_TRACE(option);
    fs::remove_all(Proj());
    NewCalls();
    Write("src/main.c", "#include <stdio.h>\nint main(void) { printf(\"%d %d\\n\", VALUE, DEEPER); return 0; }\n");
    Write("src/other.c", "int other(void) { return 0; }\n");
    Write("src/cfg/x.h", "#error the header beside the source is not the one gcc reads\n");
    Write("cfg/x.h", "#include \"deeper.h\"\n#define VALUE 1\n");
    Write("cfg/deeper.h", "#define DEEPER 10\n");
    WriteProject({"src/main.c", "src/other.c"}, "",
                 std::string("[src/main.c_Options_gnu]\nCC_FileOptions=") + option +
                     "\n[Options_gnu]\nFileList=src/main.c\n");
    BuildsAndPrints("first build", {"src/main.c", "src/other.c"}, "1 10\n");
    Write("cfg/x.h", "#include \"deeper.h\"\n#define VALUE 2\n");
    BuildsAndPrints("the forced header edited", {"src/main.c"}, "2 10\n");
    Write("cfg/deeper.h", "#define DEEPER 20\n");
    BuildsAndPrints("a header it includes edited", {"src/main.c"}, "2 20\n");
    BuildsAndPrints("nothing changed", {}, "2 20\n");
  }
}

// ---- include folders from the environment ----

// gcc searches CPATH's folders after the -I folders and C_INCLUDE_PATH's after the -isystem ones, an empty
// element standing for the folder it runs in: a header found there is a prerequisite, and a build under other
// values compiles again.
TEST_F(CompilerCommandTest, IncludeFoldersFromTheEnvironment) {
  Write("src/main.c", "#include <stdio.h>\n#include \"env.h\"\nint main(void) { printf(\"%d\\n\", ENV); return 0; }\n");
  Write("first/env.h", "#define ENV 1\n");
  Write("second/env.h", "#define ENV 2\n");
  Write("env.h", "#define ENV 3\n");  // in the project folder, where gcc runs
  Write("include/other.h", "");
  WriteProject({"src/main.c"}, "CC_Include=include\n");

  const struct {
    const char* Variable;
    std::string Value;
    const char* Edited;  // the header gcc reads
    const char* Output;  // after the edit
  } cases[] = {
      {"CPATH", Proj("first"), "first/env.h", "11\n"},
      {"C_INCLUDE_PATH", Proj("second"), "second/env.h", "12\n"},
      {"CPATH", "/nowhere:", "env.h", "13\n"},  // an empty element: the project folder
      {"C_INCLUDE_PATH", ":" + Proj("second"), "env.h", "14\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Variable) + "=" + c.Value);
    Unset("CPATH");
    Unset("C_INCLUDE_PATH");
    platform::SetEnvironmentValue(FEnvironment, c.Variable, c.Value);
    // other values: built again, with the header they lead to
    const std::string value = ReadFile(Proj(c.Edited)).substr(std::string("#define ENV ").size());
    BuildsAndPrints("under new values", {"src/main.c"}, value);
    Write(c.Edited, std::string("#define ENV ") + c.Output);
    BuildsAndPrints("the header edited", {"src/main.c"}, c.Output);
    BuildsAndPrints("nothing changed", {}, c.Output);
  }
  // without the variables gcc finds no env.h beside the source or in its folders
  Unset("CPATH");
  Unset("C_INCLUDE_PATH");
  TRun run = Build();
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "env.h")) << run.Output;
}

// ---- include folders of any name ----

// Each folder of the compiler's include folders is one folder, whatever its name holds: a blank, a double
// quote (as a person types it, or as the folder editor writes it: in double quotes, the quote doubled), a
// "$", a "#", a leading "-". gcc finds the header in each, and an edit of each compiles the source again.
TEST_F(CompilerCommandTest, IncludeFoldersOfAnyName) {
  const struct {
    const char* Folder;  // as the file system has it
    const char* Item;    // as CC_Include lists it
  } folders[] = {
      {"my hdr", "my hdr"},  {"q\"uote", "q\"uote"}, {"a \"b\" c", "\"a \"\"b\"\" c\""},
      {"d$$y", "d$$y"},      {"h #1", "h #1"},       {"-dash", "-dash"},
  };
  std::string source = "#include <stdio.h>\n";
  std::string sum, include;
  for (size_t i = 0; i < std::size(folders); ++i) {
    const std::string n = std::to_string(i);
    Write(std::string(folders[i].Folder) + "/h" + n + ".h", "#define H" + n + " " + n + "\n");
    source += "#include \"h" + n + ".h\"\n";
    sum += (i ? " + H" : "H") + n;
    include += (i ? ";" : "") + std::string(folders[i].Item);
  }
  Write("src/main.c", source + "int main(void) { printf(\"%d\\n\", " + sum + "); return 0; }\n");
  WriteProject({"src/main.c"}, "CC_Include=" + include + "\n");
  BuildsAndPrints("first build", {"src/main.c"}, "15\n");
  int total = 15;
  for (size_t i = 0; i < std::size(folders); ++i) {
    const std::string n = std::to_string(i);
    Write(std::string(folders[i].Folder) + "/h" + n + ".h", "#define H" + n + " " + std::to_string(i + 100) + "\n");
    total += 100;
    BuildsAndPrints(std::string("a header edited in ") + folders[i].Folder, {"src/main.c"},
                    std::to_string(total) + "\n");
  }
}

// ---- what the linker says ----

// Each linker message names the file the reference is in, and the function: the second reference of one
// function too, and a source whose name another source in another folder shares.
TEST_F(CompilerCommandTest, LinkerMessagesNameTheFileTheReferenceIsIn) {
  Write("src/main.c", "int twice(void);\nint f(void);\nint g(void);\nint main(void) { return twice() + f() + g(); }\n");
  Write("src/two.c", "int missing_a(void);\nint missing_b(void);\nint twice(void) {\n  return missing_a() + missing_b();\n}\n");
  Write("util.c", "int missing_u(void);\nint f(void) { return missing_u(); }\n");
  Write("lib/util.c", "int missing_l(void);\nint g(void) {\n  return missing_l();\n}\n");
  WriteProject({"src/main.c", "src/two.c", "util.c", "lib/util.c"}, "");
  const struct {
    const char* Debug;
    const char* Place[4];  // the file and line of each reference's message
  } cases[] = {
      {"", {"src/two.c:1:1", "src/two.c:1:1", "util.c:1:1", "lib/util.c:1:1"}},
      {"CC_Debug=CC_Debug_On\n", {"src/two.c:4:1", "src/two.c:4:1", "util.c:2:1", "lib/util.c:3:1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Debug);
    WriteProject({"src/main.c", "src/two.c", "util.c", "lib/util.c"}, c.Debug);
    TRun run = Build();
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    const char* references[][2] = {{"missing_a", "twice"}, {"missing_b", "twice"}, {"missing_u", "f"}, {"missing_l", "g"}};
    for (size_t i = 0; i < std::size(references); ++i)
      EXPECT_TRUE(Contains(run.Output, "[Error] ld: " + Proj(c.Place[i]) + ": E: undefined reference to `" +
                                           references[i][0] + "' (in function `" + references[i][1] + "')\n"))
          << references[i][0] << "\n" << run.Output;
    EXPECT_FALSE(Contains(run.Output, Proj("two.c"))) << run.Output;
    EXPECT_TRUE(Contains(run.Output, "[Error] app.qprj: Build Failed\n")) << run.Output;
  }
}

// A source whose name holds what a place looks like ("src/a:12: b.c"): the message of a reference in it
// names it and the line the debugging information gives, and keeps the linker's words alone.
TEST_F(CompilerCommandTest, ALinkerMessageNamesASourceWhoseNameLooksLikeAPlace) {
  Write("src/main.c", "int f(void);\nint main(void) { return f(); }\n");
  Write("src/a:12: b.c", "int missing(void);\nint f(void) {\n  return missing();\n}\n");
  WriteProject({"src/main.c", "src/a:12: b.c"}, "CC_Debug=CC_Debug_On\n");
  TRun run = Build();
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] ld: " + Proj("src/a:12: b.c") +
                                       ":3:1: E: undefined reference to `missing' (in function `f')\n"))
      << run.Output;
}

// ---- what the assembler says ----

// The assembler's errors and warnings are messages at its file and line, with its own words, as the
// compiler's are: a missing .include is an error where it stands, not a warning of a tool "for".
TEST_F(CompilerCommandTest, TheAssemblersMessagesNameItsFileAndLine) {
  Write("src/main.c", "int main(void) { return 0; }\n");
  const struct {
    const char* Source;
    const char* Message;  // after "[Level] as: " and the source's path
  } cases[] = {
      {".include \"missing.inc\"\n", "[Error] as: {k.s}:1:1: E: can't open missing.inc for reading: No such file or directory\n"},
      {"  nop\n  .warning \"look here\"\n", "[Warning] as: {k.s}:2:1: W: look here\n"},
      {"  .text\n  .error \"stop here\"\n", "[Error] as: {k.s}:2:1: E: stop here\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    Write("k.s", c.Source);
    WriteProject({"src/main.c", "k.s"}, "");
    TRun run = Build();
    std::string message = c.Message;
    message.replace(message.find("{k.s}"), 5, Proj("k.s"));
    EXPECT_TRUE(Contains(run.Output, message)) << message << run.Output;
    EXPECT_FALSE(Contains(run.Output, "[Warning] for:")) << run.Output;
  }
}

// ---- defines ----

// A define's value reaches the program as written, "$(" without a ")" too; a whole "$(NAME)" is the make
// tool's variable (the project's name here), as it always was.
TEST_F(CompilerCommandTest, ADefineWithAnOpenParenthesisReachesTheProgram) {
  Write("src/main.c", "#include <stdio.h>\nint main(void) { printf(\"%s %s %s\\n\", WHAT, MORE, WHERE); return 0; }\n");
  WriteProject({"src/main.c"},
               "CC_Defines=WHAT=\"\"\"a$(b\"\"\",MORE=\"\"\"$($(PROJ)\"\"\",WHERE=\"\"\"$(PROJ)\"\"\"\n");
  BuildsAndPrints("built", {"src/main.c"}, "a$(b $(app app\n");
}

// ---- libraries and assembler sources ----

// A library built beforehand and kept in a library folder of the project (one whose name holds a blank too)
// links: the build settings' library folders reach the linker.
TEST_F(CompilerCommandTest, APrebuiltLibraryLinksFromTheLibraryFolders) {
  const std::string realGcc = platform::FindProgram("gcc", std::getenv("PATH"));
  const std::string ar = platform::FindProgram("ar", std::getenv("PATH"));
  ASSERT_FALSE(ar.empty()) << "the test makes its library with ar";
  for (const char* folder : {"lib", "pre built"}) {
    SCOPED_TRACE(folder);
    fs::remove_all(Proj());
    NewCalls();
    Write("gauge/gauge.c", "int gauge_read(void) { return 77; }\n");
    fs::create_directories(Proj(folder));
    platform::TSpawnOptions compile;
    compile.Program = realGcc;
    compile.Arguments = {"-c", Proj("gauge/gauge.c"), "-o", Proj("gauge/gauge.o")};
    compile.CaptureOutput = true;
    ASSERT_EQ(e2e::Collect(*platform::TProcess::Spawn(compile), 60).ExitCode, 0);
    platform::TSpawnOptions archive;
    archive.Program = ar;
    archive.Arguments = {"rcs", Proj(std::string(folder) + "/libgauge.a"), Proj("gauge/gauge.o")};
    archive.CaptureOutput = true;
    ASSERT_EQ(e2e::Collect(*platform::TProcess::Spawn(archive), 60).ExitCode, 0);
    Write("src/main.c", "#include <stdio.h>\nint gauge_read(void);\nint main(void) { printf(\"%d\\n\", gauge_read()); return 0; }\n");
    // as the user guide says a build setting is changed by hand: in both sections
    WriteProject({"src/main.c"}, std::string("LK_Libraries=gauge\nLibDir=") + folder + "\n",
                 std::string("[Directories_gnu]\nLibDir1=") + folder + "\n");
    BuildsAndPrints("built", {"src/main.c"}, "77\n");
  }
}

// Two assembler sources and a C source: the C command names the assembler sources' macro once, so that an
// assembler source more compiles only itself, and so does an edit of one.
TEST_F(CompilerCommandTest, AssemblerSourcesLeaveTheCObjectsAlone) {
  Write("src/main.c",
        "#include <stdio.h>\nint one(void);\nint two(void);\n"
        "int main(void) {\n#ifdef HAVE_ASM_SOURCES\n  printf(\"%d\\n\", one() + two());\n#endif\n  return 0;\n}\n");
  auto assembler = [&](const char* name, int value) {
    Write(std::string("src/") + name + ".s",
          std::string("  .text\n  .globl ") + name + "\n" + name + ":\n  movl $" + std::to_string(value) +
              ", %eax\n  ret\n  .section .note.GNU-stack,\"\",@progbits\n");
  };
  assembler("one", 1);
  Write("src/two.c", "int two(void) { return 2; }\n");
  WriteProject({"src/main.c", "src/one.s", "src/two.c"}, "");
  BuildsAndPrints("first build", {"src/main.c", "src/one.s", "src/two.c"}, "3\n");

  fs::remove(Proj("src/two.c"));
  assembler("two", 20);
  WriteProject({"src/main.c", "src/one.s", "src/two.s"}, "");
  BuildsAndPrints("an assembler source more", {"src/two.s"}, "21\n");
  assembler("one", 10);
  BuildsAndPrints("one of them edited", {"src/one.s"}, "30\n");
  EXPECT_EQ(Count(ReadFile(Proj("out/app_gnu.mak")), "-DHAVE_ASM_SOURCES"), 1u);
}

// ---- the makefile of a build that finds nothing changed ----

// The generation's record beside the makefile, as the file system has it: made anew by each generation.
struct TRecordStamp {
  ino_t Inode = 0;
  timespec Modified{};
  bool operator==(const TRecordStamp& o) const {
    return Inode == o.Inode && Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec;
  }
};

// A build, a dry run and the makefile verb that find nothing changed since the makefile was written leave
// it and its record as they are; the makefile verb, which writes no stage lines, generates again, and so does
// the build after it, whose makefile has them again.
TEST_F(CompilerCommandTest, NothingChangedGeneratesNothing) {
  Write("src/main.c", "#include <stdio.h>\n#include \"util.h\"\nint main(void) { printf(\"%d\\n\", VALUE); return 0; }\n");
  Write("src/util.h", "#include \"config.h\"\n");
  Write("inc/config.h", "#define VALUE 8\n");
  Write("src/other.c", "int other(void) { return 0; }\n");
  WriteProject({"src/main.c", "src/other.c"}, "CC_Include=inc\n");
  auto record = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(Proj("out/app_gnu.mki").c_str(), &st), 0) << "no record of the generation";
    return TRecordStamp{st.st_ino, st.st_mtim};
  };
  auto stageLines = [&] { return Contains(ReadFile(Proj("out/app_gnu.mak")), "Sollent"); };
  BuildsAndPrints("first build", {"src/main.c", "src/other.c"}, "8\n");
  const TRecordStamp first = record();
  EXPECT_TRUE(stageLines());
  BuildsAndPrints("nothing changed", {}, "8\n");
  EXPECT_EQ(record(), first);
  TRun dryRun = Qhost({"dry-run", Proj("app.qprj")});
  ASSERT_EQ(dryRun.ExitCode, 0) << dryRun.Output;
  EXPECT_EQ(record(), first);
  EXPECT_TRUE(stageLines());

  TRun makefile = Qhost({"makefile", Proj("app.qprj")});
  ASSERT_EQ(makefile.ExitCode, 0) << makefile.Output;
  EXPECT_FALSE(stageLines());
  const TRecordStamp plain = record();
  EXPECT_FALSE(plain == first);
  makefile = Qhost({"makefile", Proj("app.qprj")});
  ASSERT_EQ(makefile.ExitCode, 0) << makefile.Output;
  EXPECT_EQ(record(), plain);
  BuildsAndPrints("after the makefile verb", {}, "8\n");
  EXPECT_TRUE(stageLines());
}

// A build reads its toolchain's compiled scripts once when it generates the makefile anew (an option
// changed), and not at all when it finds nothing changed (no script runs; the cache is judged by its
// stamps): each open of the file is seen as the build runs.
TEST_F(CompilerCommandTest, ABuildReadsItsCompiledScriptsOnce) {
  Write("src/main.c", "#include <stdio.h>\nint main(void) { printf(\"%d\\n\", X); return 0; }\n");
  WriteProject({"src/main.c"}, "CC_Defines=X=1\n");
  BuildsAndPrints("first build", {"src/main.c"}, "1\n");
  std::vector<std::string> caches;
  for (const auto& entry : fs::recursive_directory_iterator(FRoot))
    if (entry.path().extension() == ".tsc") caches.push_back(entry.path().string());
  ASSERT_EQ(caches.size(), 1u) << Joined(caches);
  const struct {
    const char* Name;
    const char* Options;
    std::vector<std::string> Compiled;
    const char* Output;
    int Opens;
  } cases[] = {
      {"nothing changed", "CC_Defines=X=1\n", {}, "1\n", 0},
      {"an option changed", "CC_Defines=X=2\n", {"src/main.c"}, "2\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteProject({"src/main.c"}, c.Options);
    // Closes between the opens keep each open an event of its own.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, caches[0].c_str(), IN_OPEN | IN_CLOSE), 0);
    BuildsAndPrints(c.Name, c.Compiled, c.Output);
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
      for (char* e = events; e < events + n; e += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(e)->len)
        opens += (reinterpret_cast<inotify_event*>(e)->mask & IN_OPEN) != 0;
    ::close(watch);
    EXPECT_EQ(opens, c.Opens);
  }
}

// Changes that leave the makefile as it is and changes that do not, one after the other: each build compiles
// what the change calls for.
TEST_F(CompilerCommandTest, EachChangeBuildsWhatItCallsFor) {
  Write("src/main.c", "#include <stdio.h>\n#include \"util.h\"\nint main(void) { printf(\"%d\\n\", VALUE); return 0; }\n");
  Write("src/util.h", "#include \"config.h\"\n");
  Write("inc/config.h", "#define VALUE 8\n");
  Write("src/other.c", "int other(void) { return 0; }\n");
  WriteProject({"src/main.c", "src/other.c"}, "CC_Include=inc\n");
  BuildsAndPrints("first build", {"src/main.c", "src/other.c"}, "8\n");

  Write("inc/config.h", "#define VALUE 9\n");
  BuildsAndPrints("a header edited", {"src/main.c"}, "9\n");
  Write("src/other.c", "int other(void) { return 1; }\n");
  BuildsAndPrints("a source edited", {"src/other.c"}, "9\n");
  // beside util.h, gcc finds it before the include folder's
  Write("src/config.h", "#define VALUE 10\n");
  BuildsAndPrints("a header that comes first on the search path", {"src/main.c"}, "10\n");
  Write("src/util.h", "#include \"config.h\"\n#include \"more.h\"\n");
  Write("src/more.h", "#undef VALUE\n#define VALUE 11\n");
  BuildsAndPrints("a header that includes one more", {"src/main.c"}, "11\n");
  Write("src/more.h", "#undef VALUE\n#define VALUE 12\n");
  BuildsAndPrints("the new header edited", {"src/main.c"}, "12\n");
  WriteProject({"src/main.c", "src/other.c"}, "CC_Include=inc\nCC_Defines=EXTRA=1\n");
  BuildsAndPrints("an option", {"src/main.c", "src/other.c"}, "12\n");
  fs::remove(Proj("src/config.h"));
  Write("src/more.h", "");
  BuildsAndPrints("a header gone", {"src/main.c"}, "9\n");
  BuildsAndPrints("nothing changed", {}, "9\n");
}

// ---- builds that are never stale ----

// A library of the library folders made again with ar links the program again, and so does an edit of its
// linker script: the link reads them through its -l and -T options. Nothing else is made again.
TEST_F(CompilerCommandTest, ALibraryMadeAgainOrItsLinkerScriptEditedLinksAgain) {
  MakeLibrary(1);
  Write("src/main.c",
        "#include <stdio.h>\nint tw_value(void);\nextern const unsigned char script_value[];\n"
        "int main(void) { printf(\"%d %d\\n\", tw_value(), script_value[0]); return 0; }\n");
  Write("src/other.c", "int other(void) { return 0; }\n");
  auto script = [&](int value) {
    Write("board.ld", "SECTIONS { .qvalue : { script_value = .; BYTE(" + std::to_string(value) +
                          ") } } INSERT AFTER .rodata;\n");
  };
  script(7);
  // as the user guide says a build setting is changed by hand: in both sections
  WriteProject({"src/main.c", "src/other.c"}, "LK_Libraries=tw\nLibDir=lib\nLK_Script=board.ld\n",
               "[Directories_gnu]\nLibDir1=lib\n");
  BuildsAndPrints("first build", {"src/main.c", "src/other.c"}, "1 7\n");
  MakeLibrary(2);
  LinksAndPrints("the library made again", "2 7\n");
  script(8);
  LinksAndPrints("the linker script edited", "2 8\n");
  BuildsAndPrints("nothing changed", {}, "2 8\n");
}

// The header an #include resolves to changes while no header's time does: the one beside the source that
// shadowed the include folder's is deleted, or one is copied in beside the source with an old time (as cp -p,
// an unpacked archive or a checkout leave it). The source compiles again with the header gcc reads now.
TEST_F(CompilerCommandTest, AnIncludeThatFindsAnotherHeaderNowCompilesAgain) {
  Write("src/main.c", "#include <stdio.h>\n#include \"who.h\"\nint main(void) { printf(\"%s\\n\", WHO); return 0; }\n");
  Write("src/other.c", "int other(void) { return 0; }\n");
  Write("inc/who.h", "#define WHO \"inc\"\n");
  Write("src/who.h", "#define WHO \"beside\"\n");
  WriteProject({"src/main.c", "src/other.c"}, "CC_Include=inc\n");
  BuildsAndPrints("first build", {"src/main.c", "src/other.c"}, "beside\n");
  fs::remove(Proj("src/who.h"));
  BuildsAndPrints("the header beside the source deleted", {"src/main.c"}, "inc\n");
  Write("src/who.h", "#define WHO \"copied\"\n");
  fs::last_write_time(Proj("src/who.h"), fs::last_write_time(Proj("out/main.o")) - std::chrono::hours(24));
  BuildsAndPrints("an old header copied in beside the source", {"src/main.c"}, "copied\n");
  BuildsAndPrints("nothing changed", {}, "copied\n");
}

// An assembler source's .include and .incbin files, and what they include, are found where the assembler
// looks for them (the project folder, where it runs; then its -I folders: the build settings', an -I and a
// -Wa,-I of its own options), and an edit of any of them assembles the source again, and only it.
TEST_F(CompilerCommandTest, AnAssemblerIncludeEditedAssemblesAgain) {
  Write("src/main.c",
        "#include <stdio.h>\nint val(void);\nextern const char blob[];\n"
        "int main(void) { printf(\"%d %s\\n\", val(), blob); return 0; }\n");
  Write("src/val.s",
        "  .include \"asm/consts.inc\"\n  .section .rodata\n  .globl blob\nblob:\n  .incbin \"blob.bin\"\n"
        "  .byte 0\n  .text\n  .globl val\nval:\n  movl $(VALUE + OTHER), %eax\n  ret\n"
        "  .section .note.GNU-stack,\"\",@progbits\n");
  Write("asm/consts.inc", "  .include \"more.inc\"\n  .set VALUE, 5\n");
  Write("src/more.inc", "  .error \"beside the source: not the one the assembler reads\"\n");
  Write("wa/more.inc", "  .set OTHER, 10\n");
  Write("bins/blob.bin", "AB");
  WriteProject({"src/main.c", "src/val.s"}, "AS_Extra=-Ibins -Wa,-Iwa\n");
  BuildsAndPrints("first build", {"src/main.c", "src/val.s"}, "15 AB\n");
  Write("asm/consts.inc", "  .include \"more.inc\"\n  .set VALUE, 6\n");
  BuildsAndPrints("the .include file edited", {"src/val.s"}, "16 AB\n");
  Write("wa/more.inc", "  .set OTHER, 20\n");
  BuildsAndPrints("the file it includes edited", {"src/val.s"}, "26 AB\n");
  Write("bins/blob.bin", "CD");
  BuildsAndPrints("the .incbin file edited", {"src/val.s"}, "26 CD\n");
  BuildsAndPrints("nothing changed", {}, "26 CD\n");
}

// ---- commands too long, programs not there, a makefile of one's own ----

// Forty defines of 60 KB each: more than the system passes to one program, and more than gcc can hand its
// own sub-commands. The build compiles them all the same, and knows it has.
TEST_F(CompilerCommandTest, DefinesTooLongForOneCommandStillCompile) {
  Write("src/main.c", "#include <stdio.h>\nint main(void) { printf(\"%d %d\\n\", D0, D39); return 0; }\n");
  // D<i> is 30,000 ones added up, and i more.
  std::string sum;
  for (int k = 0; k < 30000; ++k) sum += "1+";
  std::string defines = "CC_Defines=";
  for (int i = 0; i < 40; ++i) defines += (i ? ",D" : "D") + std::to_string(i) + "=" + sum + std::to_string(i);
  WriteProject({"src/main.c"}, defines + "\n");
  BuildsAndPrints("first build", {"src/main.c"}, "30000 30039\n");
  BuildsAndPrints("nothing changed", {}, "30000 30039\n");
}

// gcc finds no assembler, or collect2 no linker, along the PATH it has: the message says where they were
// looked for.
TEST_F(CompilerCommandTest, AProgramOfGccsThatIsNotThereIsSaidWhereItWasLookedFor) {
  Write("src/main.c", "int main(void) { return 0; }\n");
  WriteProject({"src/main.c"}, "");
  const std::string as = platform::FindProgram("as", std::getenv("PATH"));
  ASSERT_FALSE(as.empty());
  // Only the test's gcc on PATH, where gcc's own folders hold no assembler of their own.
  platform::SetEnvironmentValue(FEnvironment, "PATH", FRoot + "/bin");
  TRun asked = Run(FRoot + "/bin/gcc", {"-print-prog-name=as"});
  if (asked.Output != "as\n") GTEST_SKIP() << "gcc has an assembler of its own: " << asked.Output;
  NewCalls();
  for (const char* missing : {"as", "ld"}) {
    SCOPED_TRACE(missing);
    if (std::string(missing) == "ld") fs::create_symlink(as, FRoot + "/bin/as");
    TRun run = Build();
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    const std::string said = std::string(missing) == "as" ? "cannot execute 'as': execvp: No such file or directory"
                                                          : "cannot find 'ld'";
    const size_t at = run.Output.find("[Fatal Error] gcc: app.qprj:1:1: F: " + said +
                                      "; gcc looked for it in ");
    ASSERT_NE(at, std::string::npos) << run.Output;
    const std::string line = run.Output.substr(at, run.Output.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with(" and along PATH (" + FRoot + "/bin)")) << line;
  }
}

// A build with a makefile of one's own ("Use my own makefile") says what it makes, as the product's own
// makefile's stages say it; one that makes nothing says that.
TEST_F(CompilerCommandTest, ABuildWithOnesOwnMakefileSaysWhatItMakes) {
  Write("src/main.c", "#include <stdio.h>\nint main(void) { printf(\"own\\n\"); return 0; }\n");
  Write("app.mak",
        "all : out/app.elf\nout/main.o : src/main.c\n    mkdir out\n    qgcc -c src/main.c -o out/main.o\n"
        "out/app.elf : out/main.o\n    qgcc -o out/app.elf out/main.o\n");
  WriteProject({"src/main.c"}, "UserMakefile=1\nUserMakefileName=app.mak\n",
               "[KYV_gnu]\nUserMakefile=True\nUserMakefileName=app.mak\n");
  TRun first = Build();
  ASSERT_EQ(first.ExitCode, 0) << first.Output;
  // in the order made; the progress the host is shown may come between the two, as its timer has it
  const size_t object = first.Output.find("\n  Making 'out/main.o'\n");
  ASSERT_NE(object, std::string::npos) << first.Output;
  EXPECT_NE(first.Output.find("\n  Making 'out/app.elf'\n", object), std::string::npos) << first.Output;
  EXPECT_FALSE(Contains(first.Output, "Nothing was built")) << first.Output;
  EXPECT_EQ(Program().Output, "own\n");
  TRun second = Build();
  ASSERT_EQ(second.ExitCode, 0) << second.Output;
  EXPECT_TRUE(Contains(second.Output, "Nothing was built: everything is up to date\n")) << second.Output;
  EXPECT_FALSE(Contains(second.Output, "Making")) << second.Output;
}

// qhost makefile writes the makefile without the lines that report a build's stages to the host, and a build
// writes it with them: on a project that is up to date, neither the make tool run by hand on the first nor the
// build after it makes anything again.
TEST_F(CompilerCommandTest, MakefileThenTheMakeToolByHandThenBuildRemakeNothing) {
  Write("src/main.c", "#include <stdio.h>\nint other(void);\nint main(void) { printf(\"%d\\n\", other()); return 0; }\n");
  Write("src/other.c", "int other(void) { return 4; }\n");
  WriteProject({"src/main.c", "src/other.c"}, "");
  BuildsAndPrints("first build", {"src/main.c", "src/other.c"}, "4\n");
  const std::string makefile = Proj("out/app_gnu.mak");
  ASSERT_TRUE(Contains(ReadFile(makefile), "QuillmarkStatus"));
  TRun written = Qhost({"makefile", Proj("app.qprj")});
  ASSERT_EQ(written.ExitCode, 0) << written.Output;
  ASSERT_FALSE(Contains(ReadFile(makefile), "QuillmarkStatus"));
  TRun byHand = Run(kBuild + "/product/bin/zvt", {"-f", "out/app_gnu.mak"});
  EXPECT_EQ(byHand.ExitCode, 0) << byHand.Output;
  EXPECT_EQ(byHand.Output, "zvt: Nothing to be done for 'all'.\n");
  EXPECT_EQ(NewCalls(), std::vector<std::string>{});
  BuildsAndPrints("a build after them", {}, "4\n");
}

// ---- names a tool reads as a file of options, files a command writes for itself ----

// gcc reads an argument that begins with "@" as the options in the file it names: a document "@new.c" beside a
// file "new.c", and the output folder "@out" after a build into "out" (whose objects gcc would read as
// options), reach the tools as names from their folder, and build.
TEST_F(CompilerCommandTest, NamesThatBeginWithAnAtBuild) {
  Write("main.c", "#include <stdio.h>\nint at_value(void);\nint main(void) { printf(\"%d\\n\", at_value()); return 0; }\n");
  Write("@new.c", "int at_value(void) { return 7; }\n");
  Write("new.c", "-o nowhere.o\n");
  WriteProject({"main.c", "@new.c"}, "");
  BuildsAndPrints("a document @new.c", {"main.c", "./@new.c"}, "7\n");
  std::string project = ReadFile(Proj("app.qprj"));
  const size_t at = project.find("OutputPath=out\n");
  ASSERT_NE(at, std::string::npos);
  Write("app.qprj", project.replace(at, 15, "OutputPath=@out\n"));
  TRun run = Build();
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  platform::TSpawnOptions o;
  o.Program = Proj("@out/app.elf");
  o.CaptureOutput = true;
  EXPECT_EQ(e2e::Collect(*platform::TProcess::Spawn(o), 30).Output, "7\n");
  EXPECT_FALSE(fs::exists(Proj("nowhere.o")));
}

// gcc keeps what its own tools write for a command beside it (-save-temps): the assembler reads the assembler
// source the compiler wrote, which is no input of the command. The second build makes nothing, as make's
// does; a header edited still compiles again.
TEST_F(CompilerCommandTest, ASaveTempsProjectsSecondBuildMakesNothing) {
  Write("src/main.c", "#include <stdio.h>\n#include \"v.h\"\nint main(void) { printf(\"%d\\n\", V); return 0; }\n");
  Write("src/v.h", "#define V 3\n");
  WriteProject({"src/main.c"}, "", "[src/main.c_Options_gnu]\nCC_FileOptions=-save-temps\n[Options_gnu]\nFileList=src/main.c\n");
  BuildsAndPrints("first build", {"src/main.c"}, "3\n");
  EXPECT_TRUE(fs::exists(Proj("out/main.s")) || fs::exists(Proj("main.s"))) << "gcc kept its assembler source";
  BuildsAndPrints("nothing changed", {}, "3\n");
  Write("src/v.h", "#define V 4\n");
  BuildsAndPrints("its header edited", {"src/main.c"}, "4\n");
  BuildsAndPrints("nothing changed since", {}, "4\n");
}

}  // namespace
