// qhost building a person's small project when a build is stopped half-way or the make tool's command
// record (out/.zvt_log) is damaged, cannot be written or is something else: the next build never calls a
// stale or broken program up to date, and a record that cannot be used is named.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;
const std::string kQhost = kBuild + "/host/qhost";

using e2e::ReadFile;
using e2e::TRun;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A process's parent and its program's name, from /proc; false when it is gone.
bool ParentAndName(pid_t pid, pid_t& parent, std::string& name) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) return false;
  name = stat.substr(open + 1, close - open - 1);
  parent = static_cast<pid_t>(std::stol(stat.substr(close + 4)));
  return true;
}

// Whether a process runs (a zombie waiting to be collected has ended).
bool Runs(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// A project of a person's own: a program that shows the value of a define of the options, as each of its two
// objects was compiled with it. "gcc" on PATH is
// a wrapper; while the file E2E_HOLD_LINK names is there, a link begins its program as the linker does (an
// empty file), notes its process id beside that file and waits until it is stopped: a slow link.
class StoppedBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::string(P_tmpdir) + "/quill-e2e-stop-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FRoot = tmpl;
    Write("src/main.c",
          "#include <stdio.h>\n"
          "int sensor_read(void);\n"
          "int main(void) {\n"
          "  printf(\"value %d sensor %d\\n\", VALUE, sensor_read());\n"
          "  return 0;\n"
          "}\n");
    Write("src/sensor.c", "int sensor_read(void) { return VALUE; }\n");
    WriteProject("13");

    std::string realGcc = platform::FindProgram("gcc", std::getenv("PATH"));
    ASSERT_FALSE(realGcc.empty()) << "the project needs gcc";
    fs::create_directories(FRoot + "/bin");
    std::ofstream(FRoot + "/bin/gcc") << "#!/bin/sh\n"
                                         "out=; prev=; compile=\n"
                                         "for a in \"$@\"; do\n"
                                         "  [ \"$prev\" = -o ] && out=$a\n"
                                         "  [ \"$a\" = -c ] && compile=1\n"
                                         "  prev=$a\n"
                                         "done\n"
                                         "if [ -z \"$compile\" ] && [ -e \"$E2E_HOLD_LINK\" ]; then\n"
                                         "  : > \"$out\"\n"
                                         "  echo $$ > \"$E2E_HOLD_LINK.tmp\" && mv \"$E2E_HOLD_LINK.tmp\" \"$E2E_HOLD_LINK.pid\"\n"
                                         "  exec sleep 3600\n"
                                         "fi\n"
                                         "exec '" + realGcc + "' \"$@\"\n";
    fs::permissions(FRoot + "/bin/gcc", fs::perms::owner_all);

    FEnvironment = e2e::PrivateEnvironment(FRoot);
    platform::SetEnvironmentValue(FEnvironment, "XDG_DATA_HOME", FRoot + "/data");
    platform::SetEnvironmentValue(FEnvironment, "LC_ALL", "C");
    platform::SetEnvironmentValue(FEnvironment, "E2E_HOLD_LINK", Hold());
    platform::SetEnvironmentValue(FEnvironment, "PATH",
                                  FRoot + "/bin:" + platform::EnvironmentValue(FEnvironment, "PATH").value_or(""));
  }
  void TearDown() override {
    EndHeld();
    fs::remove_all(FRoot);
  }

  std::string Proj(const std::string& relative = "") const {
    return FRoot + "/thermo" + (relative.empty() ? "" : "/" + relative);
  }
  std::string Hold() const { return FRoot + "/hold"; }
  std::string Record() const { return Proj("out/.zvt_log"); }
  void Write(const std::string& relative, const std::string& text) const {
    fs::create_directories(fs::path(Proj(relative)).parent_path());
    std::ofstream(Proj(relative)) << text;
  }
  // As a person edits the project file by hand: the define VALUE.
  void WriteProject(const std::string& value) const {
    Write("thermo.qprj", "[Project]\nProductDir=" + kBuild + "/product\nVariables=\nOutputPath=out\n"
                         "[Documents]\n1=src/main.c\n2=src/sensor.c\n"
                         "[DefaultOptions_gnu]\nCC_Defines=VALUE=" + value + "\nCC_Optimize=CC_O2\n");
  }

  std::unique_ptr<platform::TProcess> Start(const std::vector<std::string>& prefix = {}) {
    platform::TSpawnOptions o;
    o.Program = prefix.empty() ? kQhost : prefix.front();
    if (!prefix.empty()) o.Arguments.assign(prefix.begin() + 1, prefix.end());
    if (!prefix.empty()) o.Arguments.push_back(kQhost);
    o.Arguments.push_back("build");
    o.Arguments.push_back(Proj("thermo.qprj"));
    o.Environment = FEnvironment;
    o.CaptureOutput = true;
    return platform::TProcess::Spawn(o);
  }
  // A build, bounded in time: one that has not ended in two minutes fails the test.
  TRun Build(const std::vector<std::string>& prefix = {}) {
    auto qhost = Start(prefix);
    TRun run = e2e::Collect(*qhost, 120);
    EXPECT_NE(run.ExitCode, -1) << "qhost did not end: " << run.Output;
    return run;
  }
  // The program's run; a program that cannot run gives why as its output.
  TRun Program() {
    platform::TSpawnOptions o;
    o.Program = Proj("out/thermo.elf");
    o.CaptureOutput = true;
    try {
      auto program = platform::TProcess::Spawn(o);
      return e2e::Collect(*program, 60);
    } catch (const std::exception& e) {
      return {-1, e.what()};
    }
  }
  // What the program shows when both its objects were compiled with the value.
  static std::string Shows(const std::string& value) { return "value " + value + " sensor " + value + "\n"; }

  // Ends what a make tool killed outright left running: the link's process group, while the link is in it.
  void EndHeld() {
    if (FHeld > 0 && FHeldGroup > 1 && Runs(FHeld) && ::getpgid(FHeld) == FHeldGroup) ::kill(-FHeldGroup, SIGKILL);
    FHeld = FHeldGroup = 0;
  }

  std::string FRoot;
  std::vector<std::string> FEnvironment;
  pid_t FHeld = 0;
  pid_t FHeldGroup = 0;
};

// Ctrl-C (SIGINT), SIGTERM, qhost killed outright (its make tool gets SIGTERM as it goes), and the make
// tool itself killed outright, each while the linker writes the program: the next build links again and the
// program runs with the new value. A stop asked of qhost is said to be the person's.
TEST_F(StoppedBuildTest, ABuildStoppedDuringTheLinkLinksAgainAndTheProgramRuns) {
  enum TWay { wySignalQhost, wyKillQhost, wyKillZvt };
  const struct {
    const char* What;
    TWay Way;
    int Signal;
  } ways[] = {{"Ctrl-C", wySignalQhost, SIGINT},
              {"SIGTERM", wySignalQhost, SIGTERM},
              {"qhost killed", wyKillQhost, SIGKILL},
              {"the make tool killed", wyKillZvt, SIGKILL}};
  const char* values[] = {"13", "7"};
  TRun first = Build();
  ASSERT_EQ(first.ExitCode, 0) << first.Output;
  ASSERT_EQ(Program().Output, Shows("13"));
  for (size_t i = 0; i < std::size(ways); ++i) {
    const auto& w = ways[i];
    SCOPED_TRACE(w.What);
    const std::string value = values[(i + 1) % 2];  // a new value each time: 7, 13, 7, 13

    WriteProject(value);
    std::ofstream(Hold()).flush();
    fs::remove(Hold() + ".pid");
    auto qhost = Start();
    std::string output;
    char buffer[4096];
    ASSERT_TRUE(testwait::WaitUntil([&] { return fs::exists(Hold() + ".pid") || qhost->HasEnded(); },
                                    [&] {
                                      while (size_t n = qhost->ReadOutput(buffer, sizeof buffer)) output.append(buffer, n);
                                    }) &&
                fs::exists(Hold() + ".pid"))
        << "the link did not begin\n" << output;
    FHeld = std::stoi(ReadFile(Hold() + ".pid"));
    FHeldGroup = ::getpgid(FHeld);  // the link's: the compiler driver's group
    fs::remove(Hold());
    EXPECT_EQ(fs::file_size(Proj("out/thermo.elf")), 0u) << "the link began the program";

    if (w.Way == wySignalQhost) {
      ASSERT_EQ(::kill(qhost->Pid(), w.Signal), 0);
      TRun stopped = e2e::Collect(*qhost, 60, output);
      EXPECT_EQ(stopped.ExitCode, 128 + w.Signal) << stopped.Output;
      // the make tool's report of the stop says whose it was, not which signal carried it
      EXPECT_TRUE(Contains(stopped.Output, "[Info] zvt: thermo.qprj:1:1: I3: Stopped at your request\n"))
          << stopped.Output;
      EXPECT_FALSE(Contains(stopped.Output, "SIGTERM")) << stopped.Output;
      EXPECT_FALSE(Contains(stopped.Output, "[Fatal Error]")) << stopped.Output;
      EXPECT_TRUE(Contains(ReadFile(Proj("out/thermo_gnu.err")), "zvt I3: Stopped at your request")) << "the log";
      EXPECT_TRUE(Contains(stopped.Output, "[Error] thermo.qprj: Build Stopped\n")) << stopped.Output;
      EXPECT_FALSE(fs::exists(Proj("out/thermo.elf"))) << "the half-made program is removed";
    } else if (w.Way == wyKillQhost) {
      ASSERT_EQ(::kill(qhost->Pid(), SIGKILL), 0);
      ASSERT_TRUE(qhost->WaitForEnd(30000));
      qhost->Reap();
      // the make tool, told by the system, stops the link and removes what it had begun
      EXPECT_TRUE(testwait::WaitUntil([&] { return !Runs(FHeld) && !fs::exists(Proj("out/thermo.elf")); }))
          << "the link still runs, or its program is still there";
    } else {
      pid_t zvt = FHeld, parent = 0;
      std::string name;
      while (ParentAndName(zvt, parent, name) && name != "zvt" && parent > 1) zvt = parent;
      ASSERT_EQ(name, "zvt") << "no make tool above the link";
      ASSERT_EQ(::kill(zvt, SIGKILL), 0);
      TRun stopped = e2e::Collect(*qhost, 60, output);
      EXPECT_EQ(stopped.ExitCode, 1) << stopped.Output;
      EXPECT_TRUE(Contains(stopped.Output, "[Error] thermo.qprj: Build Failed\n")) << stopped.Output;
      EXPECT_EQ(fs::file_size(Proj("out/thermo.elf")), 0u) << "nobody was left to remove it";
    }
    EndHeld();

    TRun next = Build();
    EXPECT_EQ(next.ExitCode, 0) << next.Output;
    EXPECT_FALSE(Contains(next.Output, "Nothing was built")) << next.Output;
    EXPECT_TRUE(Contains(next.Output, "  LK out/thermo.elf\n")) << next.Output;
    EXPECT_TRUE(Contains(next.Output, "[Info] thermo.qprj: Build Successful\n")) << next.Output;
    TRun ran = Program();
    EXPECT_EQ(ran.ExitCode, 0) << ran.Output;
    EXPECT_EQ(ran.Output, Shows(value));
    TRun again = Build();
    EXPECT_TRUE(Contains(again.Output, "Nothing was built: everything is up to date\n")) << again.Output;
  }
}

// A record the build cannot write (left by a build as another user): the build fails, naming it, and builds
// nothing; a define changed and back is built each time once the record can be written again.
TEST_F(StoppedBuildTest, ARecordThatCannotBeWrittenFailsTheBuildNamingIt) {
  std::vector<std::string> prefix;
  if (::geteuid() == 0) {
    // root keeps its identity but loses the right to write any file
    std::string setpriv = platform::FindProgram("setpriv", std::getenv("PATH"));
    if (setpriv.empty()) GTEST_SKIP() << "root, and no setpriv";
    prefix = {setpriv, "--bounding-set=-dac_override,-dac_read_search", "--"};
  }
  // The record becomes another user's (root's tests), or read-only; and the build's again.
  auto takeAway = [&](bool away) {
    int done = ::geteuid() == 0 ? ::chown(Record().c_str(), away ? 65534 : 0, away ? 65534 : 0)
                                : ::chmod(Record().c_str(), away ? 0444 : 0644);
    ASSERT_EQ(done, 0) << std::strerror(errno);
  };
  TRun first = Build(prefix);
  ASSERT_EQ(first.ExitCode, 0) << first.Output;
  ASSERT_EQ(Program().Output, Shows("13"));
  takeAway(true);

  WriteProject("7");
  TRun seven = Build(prefix);
  EXPECT_EQ(seven.ExitCode, 1) << seven.Output;
  EXPECT_TRUE(Contains(seven.Output, "F4: Cannot write the command record '" + Record() +
                                         "': Permission denied; the build stops\n"))
      << seven.Output;
  EXPECT_TRUE(Contains(seven.Output, "[Error] thermo.qprj: Build Failed\n")) << seven.Output;
  EXPECT_FALSE(Contains(seven.Output, "  CC ")) << "nothing is built\n" << seven.Output;
  EXPECT_EQ(Program().Output, Shows("13"));

  WriteProject("13");
  TRun back = Build(prefix);
  EXPECT_EQ(back.ExitCode, 0) << back.Output;
  EXPECT_EQ(Program().Output, Shows("13"));

  takeAway(false);
  for (const char* value : {"7", "13"}) {
    WriteProject(value);
    TRun run = Build(prefix);
    EXPECT_EQ(run.ExitCode, 0) << value << "\n" << run.Output;
    EXPECT_EQ(Program().Output, Shows(value));
  }
}

// A record whose last line a build that died cut short: a define changed and back is built each time.
TEST_F(StoppedBuildTest, ARecordWithALastLineCutShortKeepsEveryChange) {
  TRun first = Build();
  ASSERT_EQ(first.ExitCode, 0) << first.Output;
  std::ofstream(Record(), std::ios::app) << "0123456789abcdef out/sen";
  for (const char* value : {"7", "13"}) {
    WriteProject(value);
    TRun run = Build();
    EXPECT_EQ(run.ExitCode, 0) << value << "\n" << run.Output;
    EXPECT_TRUE(Contains(run.Output, "  CC out/main.o\n")) << value << "\n" << run.Output;
    EXPECT_EQ(Program().Output, Shows(value));
  }
}

// Something else where the record belongs: each build ends at once, fails and names the file; the program
// is not touched; once the thing is gone the build works again.
TEST_F(StoppedBuildTest, SomethingElseInTheRecordsPlaceFailsTheBuildAtOnceNamingIt) {
  TRun first = Build();
  ASSERT_EQ(first.ExitCode, 0) << first.Output;
  const struct {
    const char* What;
    std::function<void()> Make;
    const char* Why;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(Record().c_str(), 0644), 0); }, "it is a FIFO"},
      {"a sparse file of 100 GB",
       [&] {
         std::ofstream(Record()).flush();
         fs::resize_file(Record(), uintmax_t{100} << 30);
       },
       "it is larger than a command record can be (107374182400 bytes)"},
      {"a folder", [&] { fs::create_directory(Record()); }, "it is a folder"},
      {"a link", [&] { fs::create_symlink(FRoot + "/nowhere", Record()); }, "it is a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(Record());
    c.Make();
    WriteProject("7");
    auto start = std::chrono::steady_clock::now();
    TRun run = Build();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_TRUE(Contains(run.Output, std::string("F4: Cannot use the command record '") + Record() + "': " + c.Why +
                                         "; remove it, and the next build makes every target anew\n"))
        << run.Output;
    EXPECT_TRUE(Contains(run.Output, "[Error] thermo.qprj: Build Failed\n")) << run.Output;
    EXPECT_FALSE(fs::exists(FRoot + "/nowhere"));
    EXPECT_EQ(Program().Output, Shows("13"));
    fs::remove_all(Record());
    WriteProject("13");
    TRun again = Build();
    EXPECT_EQ(again.ExitCode, 0) << again.Output;
    EXPECT_EQ(Program().Output, Shows("13"));
  }
}

// The build's log (out/thermo_gnu.err) cannot be written: a folder stands in its place, or the disk is full
// when the log comes (a file-size limit that the program and every file before the log keep below, the log
// made long by the compiler's warnings). The build's outcome is said as ever, with its exit code, and so is
// that the log was not saved, naming it and why; the program is built all the same.
TEST_F(StoppedBuildTest, ALogThatCannotBeWrittenLeavesTheBuildsOutcomeSaid) {
  const std::string log = Proj("out/thermo_gnu.err");
  std::string warnings;
  for (int i = 0; i < 3000; ++i) warnings += "#warning \"line " + std::to_string(i) + " of a long build log\"\n";
  const std::string sensor = "int sensor_read(void) { return VALUE; }\n";
  const std::string prlimit = platform::FindProgram("prlimit", std::getenv("PATH"));
  const struct {
    const char* What;
    bool Folder;      // a folder where the log goes, else a file-size limit of 128 KiB on qhost and its tools
    bool BrokenMain;  // main.c does not compile
    const char* Why;
  } cases[] = {
      {"a folder in its place", true, false, "Is a directory"},
      {"a folder in its place, a build that fails", true, true, "Is a directory"},
      {"a full disk", false, false, "File too large"},
  };
  TRun first = Build();
  ASSERT_EQ(first.ExitCode, 0) << first.Output;
  const std::string main = ReadFile(Proj("src/main.c"));
  int value = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!c.Folder && prlimit.empty()) {
      std::cout << "skipped: " << c.What << ": no prlimit\n";
      continue;
    }
    const std::string shown = std::to_string(++value);
    WriteProject(shown);
    Write("src/sensor.c", warnings + sensor);
    Write("src/main.c", c.BrokenMain ? main + "int broken(void) { return }\n" : main);
    fs::remove_all(log);
    if (c.Folder) fs::create_directory(log);
    TRun run = Build(c.Folder ? std::vector<std::string>{}
                              : std::vector<std::string>{prlimit, "--fsize=" + std::to_string(128 * 1024), "--"});
    EXPECT_EQ(run.ExitCode, c.BrokenMain ? 1 : 0) << run.Output;
    EXPECT_TRUE(Contains(run.Output, "[Warning] thermo.qprj: The build's log was not saved: Cannot write file \"" +
                                         log + "\". " + c.Why + "\n"))
        << run.Output;
    EXPECT_TRUE(Contains(run.Output, c.BrokenMain ? "[Error] thermo.qprj: Build Failed\n"
                                                  : "[Info] thermo.qprj: Build Successful\n"))
        << run.Output;
    EXPECT_FALSE(Contains(run.Output, "the module failed")) << run.Output;
    if (!c.BrokenMain) {
      EXPECT_EQ(Program().Output, Shows(shown));
    }
    EXPECT_EQ(fs::is_directory(log), c.Folder);
    EXPECT_FALSE(!c.Folder && fs::exists(log)) << "a log cut short was left";
  }
}

}  // namespace
