// A build says it succeeded only on what it built. A makefile that could not be written, or whose
// generation stopped half-way, is never stood in for by the makefile of the build before: the build fails,
// having said why, and once the cause is gone the next build builds what the project says. A project whose
// own file name or folder would put lines of its own into the make tool's option file runs nothing at all.
// A small project "app" of one source that prints the pin it is given, built by qhost with the sample product
// and the machine's gcc.

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct TCause;

class BuildOutcome : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = std::string(P_tmpdir) + "/quill-outcome-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder.data()));
    Root = folder;
    ASSERT_FALSE(platform::FindProgram("gcc", std::getenv("PATH")).empty()) << "the sample product needs gcc";
    Environment = e2e::PrivateEnvironment(Root);
    platform::SetEnvironmentValue(Environment, "LC_ALL", "C");
    App = Root / "app";
  }
  void TearDown() override {
    if (Mounted) ::umount2(App.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!Root.empty()) fs::remove_all(Root, ignored);
  }

  std::string ProjectFile() const { return (App / "app.qprj").string(); }
  std::string Makefile() const { return (App / "out" / "app_gnu.mak").string(); }
  // The project with its source (and the further documents, relative to it) and the pin it gives.
  void WriteProject(int pin, const std::vector<std::string>& more = {}) const {
    std::string documents = "1=src/main.c\n";
    for (size_t i = 0; i < more.size(); ++i) documents += std::to_string(i + 2) + "=" + more[i] + "\n";
    std::ofstream(ProjectFile(), std::ios::binary)
        << "[Project]\nProductDir=" + kBuild + "/product\nOutputPath=out\n[Documents]\n" + documents +
               "[DefaultOptions_gnu]\nCC_Defines=PIN=" + std::to_string(pin) + "\n";
  }
  void WriteSources() const {
    fs::create_directories(App / "src");
    std::ofstream(App / "src" / "main.c") << "#include <stdio.h>\nint main(void) {\n  printf(\"pin %d\\n\", PIN);\n"
                                             "  return 0;\n}\n";
  }

  // qhost with the arguments, run by `prefix` when given (a shell that limits what it may write).
  e2e::TRun Qhost(const std::vector<std::string>& arguments, const std::vector<std::string>& prefix = {}) const {
    platform::TSpawnOptions spawn;
    spawn.Program = prefix.empty() ? kBuild + "/host/qhost" : prefix[0];
    if (!prefix.empty()) spawn.Arguments.assign(prefix.begin() + 1, prefix.end());
    if (!prefix.empty()) spawn.Arguments.push_back(kBuild + "/host/qhost");
    spawn.Arguments.insert(spawn.Arguments.end(), arguments.begin(), arguments.end());
    spawn.Environment = Environment;
    spawn.WorkingDirectory = App.string();
    spawn.CaptureOutput = true;
    return e2e::Collect(*platform::TProcess::Spawn(spawn), 120);
  }
  std::string Program() const {
    platform::TSpawnOptions spawn;
    spawn.Program = (App / "out" / "app.elf").string();
    spawn.CaptureOutput = true;
    return e2e::Collect(*platform::TProcess::Spawn(spawn), 30).Output;
  }

  // A small file system of its own for the project, which a test can fill; false where this process may
  // not mount one. It is mounted where only this process and its children see it, so that no test that ends
  // before its unmount leaves it behind.
  bool MountSmallDisk() {
    fs::create_directories(App);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", App.c_str(), "tmpfs", 0, "size=4m") != 0)
      return false;
    Mounted = true;
    return true;
  }
  // Fills the project's file system up with one file.
  void FillTheDisk() const {
    std::ofstream filler(App / "filler", std::ios::binary);
    const std::string block(1 << 16, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

  void NeverStoodInFor(const TCause& cause);

  fs::path Root, App;
  std::vector<std::string> Environment;
  bool Mounted = false;
};

// One cause that keeps the makefile of a build that changed the pin from being written.
struct TCause {
  const char* Name;
  std::vector<std::string> Documents;  // besides src/main.c, as the project file writes them
  bool FullDisk;
  std::vector<std::string> Prefix;  // what runs qhost
  std::string Says;
};

// The pin changed and the makefile cannot be written: build, rebuild and compile fail without the make tool,
// said after why; makefile and dry-run cannot use the project (2). The program stays the one built before,
// and once the cause is gone a build makes the program the project now says.
void BuildOutcome::NeverStoodInFor(const TCause& cause) {
  WriteSources();
  std::ofstream(App / "src" / "util.c") << "int util;\n";
  std::ofstream(App / "src" / "q\"x.c") << "int q;\n";
  std::ofstream(App / "src" / "ne\nw.c") << "int n;\n";
  WriteProject(13);
  const e2e::TRun first = Qhost({"build", ProjectFile()});
  ASSERT_EQ(first.ExitCode, 0) << first.Output;
  ASSERT_EQ(Program(), "pin 13\n");

  WriteProject(7, cause.Documents);
  if (cause.FullDisk) {
    // A generation begins by removing the record of the last one, whose room would take the makefile: gone
    // already, as a generation that failed leaves it.
    fs::remove(App / "out" / "app_gnu.mki");
    FillTheDisk();
  }
  const struct {
    std::vector<std::string> Arguments;  // the project goes second
    int ExitCode;
    const char* Says;  // last; nullptr: the module's failure
  } verbs[] = {
      {{"build"}, 1, "[Error] app.qprj: Build Failed\n"},
      {{"rebuild"}, 1, "[Error] app.qprj: Rebuild Failed\n"},
      {{"compile", "src/main.c"}, 1, "[Error] app.qprj: Compile Failed\n"},
      {{"makefile"}, 2, nullptr},
      {{"dry-run"}, 2, nullptr},
  };
  for (const auto& verb : verbs) {
    std::vector<std::string> arguments = verb.Arguments;
    arguments.insert(arguments.begin() + 1, ProjectFile());
    SCOPED_TRACE(arguments[0]);
    const e2e::TRun run = Qhost(arguments, cause.Prefix);
    EXPECT_EQ(run.ExitCode, verb.ExitCode) << run.Output;
    const size_t why = run.Output.find(cause.Says);
    EXPECT_NE(why, std::string::npos) << cause.Says << "\n--\n" << run.Output;
    if (verb.Says) {
      const size_t result = run.Output.find(verb.Says);
      EXPECT_NE(result, std::string::npos) << run.Output;
      EXPECT_LT(why, result) << "why comes first:\n" << run.Output;
    } else {
      EXPECT_TRUE(Contains(run.Output, "qhost: the module failed to " + arguments[0] + " " + ProjectFile() + "\n"))
          << run.Output;
    }
    for (const char* never : {"Successful", "Nothing was built", "Nothing would run", "up to date", "zvt"})
      EXPECT_FALSE(Contains(run.Output, never)) << never << "\n--\n" << run.Output;
    EXPECT_EQ(Program(), "pin 13\n");
  }

  if (cause.FullDisk) fs::remove(App / "filler");
  WriteProject(7);
  const e2e::TRun after = Qhost({"build", ProjectFile()});
  EXPECT_EQ(after.ExitCode, 0) << after.Output;
  EXPECT_TRUE(Contains(after.Output, "[Info] app.qprj: Build Successful\n")) << after.Output;
  EXPECT_EQ(Program(), "pin 7\n");
}

TEST_F(BuildOutcome, AMakefileThatCouldNotBeWrittenIsNeverStoodInFor) {
  const std::string cannotCarry = " holds a double quote or a line break, which a makefile cannot carry.";
  const TCause causes[] = {
      {"a document named with a double quote", {"src/util.c", "src/q\"x.c"}, false, {},
       "The file name " + (App / "src" / "q\"x.c").string() + cannotCarry},
      {"a document named with a line break", {"src/util.c", "src/ne\\nw.c"}, false, {},
       "The file name " + (App / "src" / "ne\nw.c").string() + cannotCarry},
      // dash counts in blocks of 512 bytes: far less than the makefile
      {"a file-size limit", {}, false, {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\""},
       "Unable to save file " + Makefile() + ": Cannot write file \"" + Makefile() + "\". File too large"},
  };
  for (const TCause& cause : causes) {
    SCOPED_TRACE(cause.Name);
    fs::remove_all(App);
    NeverStoodInFor(cause);
  }
}

TEST_F(BuildOutcome, AFullDiskIsNeverStoodInFor) {
  if (!MountSmallDisk()) GTEST_SKIP() << "this process may not mount a file system of its own";
  NeverStoodInFor({"a full disk", {}, true, {},
                   "Unable to save file " + Makefile() + ": Cannot write file \"" + Makefile() +
                       "\". No space left on device"});
}

// An unpacked project whose file name (or folder) holds line breaks would write them into the make tool's
// option file: a line "-f evil.mak" of its own there runs the makefile beside it. Every verb that writes the
// makefile refuses the project before anything is written (2), and no command of the project runs.
TEST_F(BuildOutcome, AProjectWhoseNameWouldAddOptionsRunsNothing) {
  const std::string cannotCarry =
      " holds a line break, which no line of the makefile or of the make tool's option file can carry, so nothing "
      "is built: ";
  const struct {
    const char* Name;
    std::string Folder, File;  // the project's folder below the test's own, and its file name
    std::string Shown, Says;   // the file as said, and what is said of it
  } cases[] = {
      {"its file name", "evil", "p\n-f evil.mak\n.qprj", "evil/p\\n-f evil.mak\\n.qprj",
       ": the project's file name" + cannotCarry + "rename the project file\n"},
      {"its folder", "a\n-f evil.mak\nb", "p.qprj", "a\\n-f evil.mak\\nb/p.qprj",
       ": the project's folder" + cannotCarry + "move the project to a folder whose path has none\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    App = Root / c.Folder;
    WriteSources();
    const fs::path project = App / c.File;
    const std::string stem = c.File.substr(0, c.File.size() - 5);
    std::ofstream(project, std::ios::binary)
        << "[Project]\nProductDir=" + kBuild + "/product\nOutputPath=out\n[Documents]\n1=src/main.c\n";
    // What came with it: a makefile of the name the project gives one, marked as generated, and what the
    // option file's lines would have the make tool read: "-f \".../out/p", "-f evil.mak" and the target
    // "_gnu.mak\"" (the makefile's name cut at its line breaks), beside it and in the output folder.
    fs::create_directories(App / "out");
    std::ofstream(App / "out" / (stem + "_gnu.mak")) << "# This makefile has been generated\nall :\n";
    std::ofstream(App / "out" / "p") << "# nothing\n";
    for (const fs::path& folder : {App, App / "out"})
      std::ofstream(folder / "evil.mak") << "all :\n    touch PWNED\n_gnu.mak :\n    touch PWNED\n";
    for (const std::vector<std::string>& verb :
         {std::vector<std::string>{"build"}, {"rebuild"}, {"compile", "src/main.c"}, {"makefile"}, {"dry-run"}}) {
      std::vector<std::string> arguments = verb;
      arguments.insert(arguments.begin() + 1, project.string());
      SCOPED_TRACE(arguments[0]);
      const e2e::TRun run = Qhost(arguments);
      EXPECT_EQ(run.ExitCode, 2) << run.Output;
      EXPECT_TRUE(Contains(run.Output, "qhost: " + (Root / c.Shown).string() + c.Says)) << run.Output;
      EXPECT_FALSE(fs::exists(App / "PWNED"));
      EXPECT_FALSE(fs::exists(App / "out" / "PWNED"));
      std::vector<std::string> written;
      for (const auto& entry : fs::directory_iterator(App / "out")) written.push_back(entry.path().filename().string());
      EXPECT_EQ(written.size(), 3u) << "the output folder holds more than came with the project";
    }
  }
}

}  // namespace
