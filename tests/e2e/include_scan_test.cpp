// The include scan as qhost's verbs meet it, with the sample product and the machine's gcc: a name that holds
// a NUL is refused, naming the source and its line, within a bound; a header reached through folders linked
// to their own is one prerequisite, and the program built prints what a clean build prints; a project whose
// name is as long as a file name may be (so that its makefile's name is too) builds and keeps its files.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;

class IncludeScan : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::string(P_tmpdir) + "/quill-scan-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FRoot = tmpl;
    ASSERT_FALSE(platform::FindProgram("gcc", std::getenv("PATH")).empty()) << "the sample product needs gcc";
    FEnvironment = e2e::CompilerEnvironment(FRoot + "/user");
  }
  void TearDown() override { fs::remove_all(FRoot); }

  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A project of the sample product beside its one document src/main.c, its output in out.
  static void WriteProject(const fs::path& file) {
    Write(file, "[Project]\nProductDir=" + kBuild + "/product\nOutputPath=out\n[Documents]\n1=src/main.c\n");
  }
  e2e::TRun Qhost(const std::string& verb, const fs::path& project, int seconds = 120) {
    platform::TSpawnOptions run;
    run.Program = kBuild + "/host/qhost";
    run.Arguments = {verb, project.string()};
    run.Environment = FEnvironment;
    run.CaptureOutput = true;
    return e2e::Collect(*platform::TProcess::Spawn(run), seconds);
  }
  std::string RunProgram(const fs::path& program) {
    platform::TSpawnOptions run;
    run.Program = program.string();
    run.CaptureOutput = true;
    return e2e::Collect(*platform::TProcess::Spawn(run), 30).Output;
  }

  std::string FRoot;
  std::vector<std::string> FEnvironment;
};

// "makefile", "dry-run" and "build" of a source whose include name holds a NUL (one that names the source
// itself under a longer name at every step): each refuses it within the bound, naming the source and line,
// and writes no makefile.
TEST_F(IncludeScan, ANameWithANulIsRefusedNamingTheSourceAndLine) {
  const fs::path folder = FRoot + "/app";
  Write(folder / "src/main.c",
        std::string("int v = 1;\n#include \"main.c") + '\0' + "x/y\"\nint main(void) { return 0; }\n");
  WriteProject(folder / "app.qprj");
  const std::string said = (folder / "src/main.c").string() +
                           ":2: the include name \"main.c\\x00x/y\" holds a NUL byte, which no file name can hold";
  for (const char* verb : {"makefile", "dry-run", "build"}) {
    SCOPED_TRACE(verb);
    const e2e::TRun run = Qhost(verb, folder / "app.qprj", 60);
    EXPECT_NE(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.ExitCode, -1) << "no end within the bound: " << run.Output;
    EXPECT_NE(run.Output.find(said), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(folder / "out/app_gnu.mak"));
  }
}

// A header that includes itself through folders linked to their own ("#pragma once" lets gcc compile it):
// the makefile names it once, the build succeeds within the bound, and after an edit of the header the
// program prints what a clean build of the edited tree prints.
TEST_F(IncludeScan, AHeaderReachedThroughFoldersLinkedToTheirOwnIsOnePrerequisite) {
  for (int links : {1, 2}) {
    SCOPED_TRACE(links);
    const fs::path tree = FRoot + "/tree" + std::to_string(links), folder = tree / "app";
    Write(folder / "src/main.c",
          "#include <stdio.h>\n#include \"x.h\"\nint main(void) { printf(\"%d\\n\", V); return 0; }\n");
    std::string header = "#pragma once\n";
    for (const char* link : {"a", "b"}) {
      if (link[0] - 'a' >= links) break;
      fs::create_directory_symlink(".", folder / "src" / link);
      header += std::string("#include \"") + link + "/x.h\"\n";
    }
    Write(folder / "src/x.h", header + "#define V 1\n");
    WriteProject(folder / "app.qprj");
    e2e::TRun run = Qhost("build", folder / "app.qprj");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(RunProgram(folder / "out/app.elf"), "1\n");
    const std::string makefile = e2e::ReadFile(folder / "out/app_gnu.mak");
    EXPECT_NE(makefile.find("$(OUTDIR)/main.o : src/main.c src/x.h\r\n"), std::string::npos) << makefile;

    Write(folder / "src/x.h", header + "#define V 2\n");
    run = Qhost("build", folder / "app.qprj");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const std::string edited = RunProgram(folder / "out/app.elf");
    const fs::path clean = FRoot + "/clean" + std::to_string(links);
    fs::copy(tree, clean, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove_all(clean / "app/out");
    ASSERT_EQ(Qhost("build", clean / "app/app.qprj").ExitCode, 0);
    EXPECT_EQ(RunProgram(clean / "app/out/app.elf"), "2\n") << "a clean build of the edited tree";
    EXPECT_EQ(edited, "2\n");
  }
}

// A project whose name is as long as its makefile's name allows (247 bytes and "_gnu.mak" are 255), and one of
// 230 bytes: each builds, with its makefile, make-option file, output and generation record beside each other,
// and the next build finds it all as it was. One of 250 bytes (a project file name of 255) leaves its makefile
// no name: "makefile" and "build" say so, naming it.
TEST_F(IncludeScan, AProjectOfALongNameBuilds) {
  for (size_t length : {size_t{230}, size_t{247}}) {
    SCOPED_TRACE(length);
    const fs::path folder = FRoot + "/long" + std::to_string(length);
    const std::string name(length, 'p');
    Write(folder / "src/main.c", "#include <stdio.h>\nint main(void) { printf(\"built\\n\"); return 0; }\n");
    WriteProject(folder / (name + ".qprj"));
    const e2e::TRun run = Qhost("build", folder / (name + ".qprj"));
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("Build Successful"), std::string::npos) << run.Output;
    EXPECT_EQ(RunProgram(folder / "out" / (name + ".elf")), "built\n");
    for (const char* suffix : {"_gnu.mak", "_gnu.opm", "_gnu.err", "_gnu.mki"})
      EXPECT_TRUE(fs::is_regular_file(folder / "out" / (name + suffix))) << suffix;
    // The next build finds everything as it was.
    const e2e::TRun again = Qhost("build", folder / (name + ".qprj"));
    EXPECT_EQ(again.ExitCode, 0) << again.Output;
    EXPECT_NE(again.Output.find("Nothing was built: everything is up to date"), std::string::npos) << again.Output;
  }
  const fs::path folder = FRoot + "/long250";
  const std::string name(250, 'p');
  Write(folder / "src/main.c", "int main(void) { return 0; }\n");
  WriteProject(folder / (name + ".qprj"));
  for (const char* verb : {"makefile", "build"}) {
    SCOPED_TRACE(verb);
    const e2e::TRun run = Qhost(verb, folder / (name + ".qprj"));
    EXPECT_NE(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("The makefile " + (folder / "out" / (name + "_gnu.mak")).string() +
                              " cannot be written: its name has 258 bytes, and a file name may have 255; a shorter "
                              "project name makes one"),
              std::string::npos)
        << run.Output;
  }
}

}  // namespace
