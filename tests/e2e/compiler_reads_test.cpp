// What the compiler read is what a build depends on: a project built by qhost with the sample product and
// the machine's gcc, one of its files edited, built again, prints what a clean build of the same tree prints,
// however the source names the file (through a link and "..", a project folder reached through a link, a
// byte-order mark before the #include, a computed include, a comment before the "#", angle brackets, a
// macro of the source, #include_next, a line continued), whichever assembler source reads it (.incbin in
// one, .include in a later one, inline in a C source), whatever dependency options of their own the
// compiler is given (-MMD -MP, -MD, -MF, -Wp,-MMD), wherever the header lies (a folder given as -isystem, a
// header that declares itself a system header), when the linker script includes another, when the output
// folder's name has a blank and $TMPDIR names a folder that is gone, and with a makefile of one's own that
// makes a header.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;

struct TCase {
  const char* Name;
  std::vector<std::pair<std::string, std::string>> Files;  // name in the tree, text
  std::vector<std::pair<std::string, std::string>> Links;  // name in the tree, what it points to
  std::string Opened;                                       // the project's folder as qhost is given it
  std::vector<std::string> Documents;
  std::string Options;                      // lines of [DefaultOptions_gnu]
  std::pair<std::string, std::string> Edit;  // the file edited after the first build, its new text
  std::string First, Edited;                 // what the program prints before the edit and after it
  std::string More = {};                     // further sections of the project file
  std::string OutputPath = "out";
  std::vector<std::string> Environment = {};  // NAME=value, for the builds
  std::string Kept = {};  // a file the builds must leave (the list a person's options ask for), in the tree
};

const char* const kPrintV = "#include <stdio.h>\nint main(void) { printf(\"%d\\n\", V); return 0; }\n";

std::string PrintV(const std::string& before) { return before + kPrintV; }

// The extra options of src/main.c, as a person copies them from a Makefile.
std::string MainOptions(const std::string& options) {
  return "[src/main.c_Options_gnu]\nCC_FileOptions=" + options + "\n[Options_gnu]\nFileList=src/main.c\n";
}

// A makefile of the project's own, which makes a header from a text first; the product's options name it.
// Its commands run one at a time: the makefile does not say that the object needs the header, so only its
// order makes the header first before anything is learned.
const char* const kOwnMakefile =
    "all : gen.h out/app.elf\n"
    "gen.h : gen.txt\n"
    "    cp gen.txt gen.h\n"
    "out/main.o : src/main.c\n"
    "    mkdir out\n"
    "    qgcc -I. -c src/main.c -o out/main.o\n"
    "out/app.elf : out/main.o\n"
    "    qgcc -o out/app.elf out/main.o\n";
const char* const kOwnMakefileOptions = "UserMakefile=1\nUserMakefileName=app.mak\nUseMakeOptions=0\n";
const char* const kOwnMakefileSettings =
    "[KYV_gnu]\nUserMakefile=True\nUserMakefileName=app.mak\nUseMakeOptions=False\n";

// A source's bytes before its first line: the UTF-8 byte-order mark some editors write.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

const TCase kCases[] = {
    {"IncludeFolderThroughALinkAndAHeaderIncludingDotDot",
     {{"app/src/main.c", PrintV("#include \"vend.h\"\n")},
      {"app/vendors/v1/include/vend.h", "#include \"../common/vver.h\"\n"},
      {"app/vendors/v1/common/vver.h", "#define V 1\n"}},
     {{"app/vinc", "vendors/v1/include"}},
     "app",
     {"src/main.c"},
     "CC_Include=vinc\n",
     {"app/vendors/v1/common/vver.h", "#define V 2\n"},
     "1\n",
     "2\n"},
    {"ProjectOpenedThroughALinkToItsFolder",
     {{"releases/v2/src/main.c", PrintV("#include \"vver.h\"\n")}, {"releases/common/vver.h", "#define V 1\n"}},
     {{"current", "releases/v2"}},
     "current",
     {"src/main.c"},
     "CC_Include=../common\n",
     {"releases/common/vver.h", "#define V 2\n"},
     "1\n",
     "2\n"},
    {"ByteOrderMarkBeforeTheInclude",
     {{"app/src/main.c", kByteOrderMark + PrintV("#include \"v.h\"\n")}, {"app/src/v.h", "#define V 1\n"}},
     {},
     "app",
     {"src/main.c"},
     "",
     {"app/src/v.h", "#define V 2\n"},
     "1\n",
     "2\n"},
    {"ComputedInclude",
     {{"app/src/main.c", PrintV("#include CONFIG_FILE\n")}, {"app/src/v.h", "#define V 1\n"}},
     {},
     "app",
     {"src/main.c"},
     "CC_Defines=CONFIG_FILE=\"\"\"v.h\"\"\"\n",
     {"app/src/v.h", "#define V 2\n"},
     "1\n",
     "2\n"},
    {"CommentBeforeTheHash",
     {{"app/src/main.c", PrintV("/* board */ #include \"v.h\"\n")}, {"app/src/v.h", "#define V 1\n"}},
     {},
     "app",
     {"src/main.c"},
     "",
     {"app/src/v.h", "#define V 2\n"},
     "1\n",
     "2\n"},
    // The assembler looks in the project folder (where it runs). What the file it takes whole includes is
    // read by the later source alone; blob[3] is the "i" of its ".include".
    {"IncbinInOneAssemblerSourceIncludeInALaterOne",
     {{"app/src/main.c",
       "#include <stdio.h>\nint shared(void);\nextern const char blob[];\n"
       "int main(void) { printf(\"%d %c\\n\", shared(), blob[3]); return 0; }\n"},
      {"app/src/a.s",
       "  .section .rodata\n  .globl blob\nblob:\n  .incbin \"shared.inc\"\n  .byte 0\n"
       "  .section .note.GNU-stack,\"\",@progbits\n"},
      {"app/src/b.s",
       "  .include \"shared.inc\"\n  .text\n  .globl shared\nshared:\n  movl $SHARED, %eax\n  ret\n"
       "  .section .note.GNU-stack,\"\",@progbits\n"},
      {"app/shared.inc", "  .include \"deeper.inc\"\n"},
      {"app/deeper.inc", "  .set SHARED, 5\n"}},
     {},
     "app",
     {"src/main.c", "src/a.s", "src/b.s"},
     "",
     {"app/deeper.inc", "  .set SHARED, 6\n"},
     "5 i\n",
     "6 i\n"},
    {"ProjectHeaderInAngleBracketsThroughAnIncludeFolder",
     {{"app/src/main.c", PrintV("#include <proj.h>\n")}, {"app/inc/proj.h", "#define V 1\n"}},
     {},
     "app",
     {"src/main.c"},
     "CC_Include=inc\n",
     {"app/inc/proj.h", "#define V 2\n"},
     "1\n",
     "2\n"},
    // A person's own dependency options, and a header that only the compiler's list names; the list they
    // ask for is written as they ask.
    {"MMDAndMPWithAMacroOfTheSource",
     {{"app/src/main.c", PrintV("#define H \"v.h\"\n#include H\n")}, {"app/src/v.h", "#define V 1\n"}},
     {}, "app", {"src/main.c"}, "",
     {"app/src/v.h", "#define V 2\n"}, "1\n", "2\n",
     MainOptions("-MMD -MP"), "out", {}, "app/out/main.d"},
    {"MDWithIncludeNext",
     {{"app/src/main.c", PrintV("#include <v.h>\n")},
      {"app/one/v.h", "#include_next <v.h>\n"},
      {"app/two/v.h", "#define V 1\n"}},
     {}, "app", {"src/main.c"}, "",
     {"app/two/v.h", "#define V 2\n"}, "1\n", "2\n",
     MainOptions("-Ione -Itwo -MD"), "out", {}, "app/out/main.d"},
    {"MFWithAFunctionLikeMacro",
     {{"app/src/main.c", PrintV("#define NAME(x) #x\n#include NAME(v.h)\n")}, {"app/src/v.h", "#define V 1\n"}},
     {}, "app", {"src/main.c"}, "",
     {"app/src/v.h", "#define V 2\n"}, "1\n", "2\n",
     MainOptions("-MMD -MF out/my.d"), "out", {}, "app/out/my.d"},
    {"WpMMDWithAContinuedInclude",
     {{"app/src/main.c", PrintV("#include \\\n \"v.h\"\n")}, {"app/src/v.h", "#define V 1\n"}},
     {}, "app", {"src/main.c"}, "",
     {"app/src/v.h", "#define V 2\n"}, "1\n", "2\n",
     MainOptions("-Wp,-MMD,out/wp.d"), "out", {}, "app/out/wp.d"},
    // Project headers that gcc counts among the system's: what they include counts as well.
    {"AFolderGivenAsIsystem",
     {{"app/src/main.c", PrintV("#define LIB <lib.h>\n#include LIB\n")}, {"app/third/lib.h", "#define V 1\n"}},
     {}, "app", {"src/main.c"}, "",
     {"app/third/lib.h", "#define V 2\n"}, "1\n", "2\n",
     MainOptions("-isystem third")},
    {"AHeaderThatDeclaresItselfASystemHeader",
     {{"app/src/main.c", PrintV("#include \"sys.h\"\n")},
      {"app/src/sys.h", "#pragma GCC system_header\n#define DEEPER \"deeper.h\"\n#include DEEPER\n"},
      {"app/src/deeper.h", "#define V 1\n"}},
     {}, "app", {"src/main.c"}, "",
     {"app/src/deeper.h", "#define V 2\n"}, "1\n", "2\n"},
    // What the assembler and the linker read.
    {"IncbinInlineInACSource",
     {{"app/src/main.c",
       "#include <stdio.h>\n__asm__(\".section .rodata\\n.globl blob\\nblob: .incbin \\\"data.bin\\\"\\n.byte 0\\n"
       ".text\\n\");\nextern const char blob[];\nint main(void) { printf(\"%s\\n\", blob); return 0; }\n"},
      {"app/data.bin", "one"}},
     {}, "app", {"src/main.c"}, "",
     {"app/data.bin", "two"}, "one\n", "two\n"},
    {"ALinkerScriptThatIncludesAnother",
     {{"app/src/main.c",
       "#include <stdio.h>\nextern const unsigned char script_value[];\n"
       "int main(void) { printf(\"%d\\n\", script_value[0]); return 0; }\n"},
      {"app/board.ld", "INCLUDE mem.ld\nSECTIONS { .qvalue : { script_value = .; BYTE(VALUE) } } INSERT AFTER .rodata;\n"},
      {"app/mem.ld", "VALUE = 7;\n"}},
     {}, "app", {"src/main.c"}, "LK_Script=board.ld\n",
     {"app/mem.ld", "VALUE = 8;\n"}, "7\n", "8\n"},
    // The dependency files then go among the temporary files, of /tmp when $TMPDIR's folder is gone.
    {"AnOutputFolderWithABlankWhileTMPDIRIsGone",
     {{"app/src/main.c", PrintV("#define H \"v.h\"\n#include H\n")}, {"app/src/v.h", "#define V 1\n"}},
     {}, "app", {"src/main.c"}, "",
     {"app/src/v.h", "#define V 2\n"}, "1\n", "2\n",
     "", "my out", {"TMPDIR=/nonexistent/quill-gone"}},
    // The header that a rule of one's own makefile makes, which the object names only through what the
    // compiler read: made anew, the object is made again in the same build.
    {"AHeaderMadeByARuleOfOnesOwnMakefile",
     {{"app/src/main.c", PrintV("#include \"gen.h\"\n")}, {"app/gen.txt", "#define V 1\n"},
      {"app/app.mak", kOwnMakefile}},
     {}, "app", {"src/main.c"}, kOwnMakefileOptions,
     {"app/gen.txt", "#define V 2\n"}, "1\n", "2\n",
     kOwnMakefileSettings},
};

// A case is named by its name where a test fails.
void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

class CompilerReads : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    std::string tmpl = std::string(P_tmpdir) + "/quill-reads-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FRoot = tmpl;
    ASSERT_FALSE(platform::FindProgram("gcc", std::getenv("PATH")).empty()) << "the sample product needs gcc";
    FEnvironment = e2e::CompilerEnvironment(FRoot + "/user");
  }
  void TearDown() override { fs::remove_all(FRoot); }

  // The case's tree in FRoot/tree: its files, its links, and its project file, written through the folder it
  // is opened by.
  void MakeTree(const TCase& c) const {
    const fs::path tree = FRoot + "/tree";
    for (const auto& [name, text] : c.Files) Write(tree / name, text);
    for (const auto& [name, target] : c.Links) fs::create_directory_symlink(target, tree / name);
    std::string project = "[Project]\nProductDir=" + kBuild + "/product\nOutputPath=" + c.OutputPath + "\n[Documents]\n";
    for (size_t i = 0; i < c.Documents.size(); ++i) project += std::to_string(i + 1) + "=" + c.Documents[i] + "\n";
    Write(tree / c.Opened / "app.qprj", project + "[DefaultOptions_gnu]\n" + c.Options + c.More);
  }
  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Builds the project of the tree at root and runs its program: what it prints, or why there is nothing.
  std::string BuildAndRun(const fs::path& root, const TCase& c) {
    const fs::path folder = root / c.Opened;
    platform::TSpawnOptions build;
    build.Program = kBuild + "/host/qhost";
    build.Arguments = {"build", (folder / "app.qprj").string()};
    build.Environment = FEnvironment;
    for (const std::string& e : c.Environment)
      platform::SetEnvironmentValue(*build.Environment, e.substr(0, e.find('=')), e.substr(e.find('=') + 1));
    build.CaptureOutput = true;
    e2e::TRun built = e2e::Collect(*platform::TProcess::Spawn(build), 120);
    if (built.ExitCode != 0) return "build failed: " + built.Output;
    // A build that made something says so; the warnings of one that could not learn what it read come
    // with the output of its tools.
    if (built.Output.find("Cannot learn") != std::string::npos) return "build could not learn: " + built.Output;
    platform::TSpawnOptions program;
    program.Program = (folder / c.OutputPath / "app.elf").string();
    program.CaptureOutput = true;
    return e2e::Collect(*platform::TProcess::Spawn(program), 30).Output;
  }

  std::string FRoot;
  std::vector<std::string> FEnvironment;
};

// Built, edited, built again: the program prints what a clean build of a copy of the edited tree (links
// copied as links) prints.
TEST_P(CompilerReads, AnEditedFileIsBuiltAsACleanBuildWouldBuildIt) {
  const TCase& c = GetParam();
  MakeTree(c);
  const fs::path tree = FRoot + "/tree";
  ASSERT_EQ(BuildAndRun(tree, c), c.First);
  Write(tree / c.Edit.first, c.Edit.second);
  const std::string edited = BuildAndRun(tree, c);
  if (!c.Kept.empty()) {
    EXPECT_TRUE(fs::exists(tree / c.Kept)) << c.Kept;
  }

  const fs::path clean = FRoot + "/clean";
  fs::copy(tree, clean, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::remove_all(clean / c.Opened / c.OutputPath);
  fs::remove(clean / c.Opened / ".zvt_log");
  fs::remove(clean / c.Opened / "gen.h");
  ASSERT_EQ(BuildAndRun(clean, c), c.Edited) << "a clean build of the edited tree";
  EXPECT_EQ(edited, c.Edited);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompilerReads, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
