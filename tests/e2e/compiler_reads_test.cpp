// What the compiler read is what a build depends on: a project built by qhost with the sample product and
// the machine's gcc, one of its files edited, built again, prints what a clean build of the same tree prints,
// however the source names the file (through a link and "..", a project folder reached through a link, a
// byte-order mark before the #include, a computed include, a comment before the "#", angle brackets) and
// whichever assembler source reads it (.incbin in one, .include in a later one).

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
};

const char* const kPrintV = "#include <stdio.h>\nint main(void) { printf(\"%d\\n\", V); return 0; }\n";

std::string PrintV(const std::string& before) { return before + kPrintV; }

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
    std::string project = "[Project]\nProductDir=" + kBuild + "/product\nOutputPath=out\n[Documents]\n";
    for (size_t i = 0; i < c.Documents.size(); ++i) project += std::to_string(i + 1) + "=" + c.Documents[i] + "\n";
    Write(tree / c.Opened / "app.qprj", project + "[DefaultOptions_gnu]\n" + c.Options);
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
    build.CaptureOutput = true;
    e2e::TRun built = e2e::Collect(*platform::TProcess::Spawn(build), 120);
    if (built.ExitCode != 0) return "build failed: " + built.Output;
    platform::TSpawnOptions program;
    program.Program = (folder / "out/app.elf").string();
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

  const fs::path clean = FRoot + "/clean";
  fs::copy(tree, clean, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::remove_all(clean / c.Opened / "out");
  ASSERT_EQ(BuildAndRun(clean, c), c.Edited) << "a clean build of the edited tree";
  EXPECT_EQ(edited, c.Edited);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompilerReads, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
