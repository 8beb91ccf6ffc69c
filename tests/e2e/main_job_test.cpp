// qhost building the demo with the sample product: the build and the program it makes, a source with an
// error, an unchanged second build, a dry run, one compile, and Ctrl-C during a long build.

#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/local_ipc.h"
#include "platform/process.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/dead_save.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;
const std::string kQhost = kBuild + "/host/qhost";

using e2e::Joined;
using e2e::ReadFile;
using e2e::TRun;

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether a process with exactly this command line runs (or is a zombie not yet collected).
bool ProcessRuns(const std::string& commandLine) {
  std::string wanted = commandLine;
  for (char& c : wanted)
    if (c == ' ') c = '\0';
  wanted.push_back('\0');
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string status = ReadFile(entry.path() / "stat");
    if (status.find(") Z ") != std::string::npos) continue;  // ended, only waiting to be collected
    if (ReadFile(entry.path() / "cmdline") == wanted) return true;
  }
  return false;
}

// The processes (not yet ended) whose working folder lies in folder: what a build there started (the make
// tool, the compiler driver, the compiler and what they run) and left behind.
std::vector<std::string> ProcessesWorkingIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    fs::path cwd = fs::read_symlink(entry.path() / "cwd", ec);
    if (ec || cwd.string().rfind(folder, 0) != 0) continue;
    std::string status = ReadFile(entry.path() / "stat");
    if (status.empty() || status.find(") Z ") != std::string::npos) continue;
    std::string commandLine = ReadFile(entry.path() / "cmdline");
    for (char& c : commandLine)
      if (c == '\0') c = ' ';
    found.push_back(name + ": " + commandLine);
  }
  return found;
}

// Waits (generously: the machine is shared) until no process works in folder; what is left, if any.
std::vector<std::string> LeftWorkingIn(const std::string& folder, int seconds = 20) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<std::string> left = ProcessesWorkingIn(folder);
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left = ProcessesWorkingIn(folder);
  }
  return left;
}

// A copy of the demo in a private folder, its .qprj naming the built product; per-user state, the IPC
// folder and the compiler's log in that folder too. "gcc" on PATH is a wrapper that notes every call.
class MainJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::string(P_tmpdir) + "/quill-e2e-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FRoot = tmpl;
    fs::copy(kBuild + "/demo", Demo(), fs::copy_options::recursive);
    fs::remove_all(Demo("out"));
    std::string project = ReadFile(Demo("demo.qprj"));
    size_t at = project.find("ProductDir=../product");
    ASSERT_NE(at, std::string::npos);
    project.replace(at, 21, "ProductDir=" + kBuild + "/product");
    std::ofstream(Demo("demo.qprj")) << project;

    std::string realGcc = platform::FindProgram("gcc", std::getenv("PATH"));
    ASSERT_FALSE(realGcc.empty()) << "the demo needs gcc";
    fs::create_directories(FRoot + "/bin");
    std::ofstream(FRoot + "/bin/gcc") << "#!/bin/sh\n"
                                         "printf '%s\\n' \"$*\" >> '" + GccLog() + "'\n"
                                         "[ -n \"$E2E_GCC_SLEEP\" ] && sleep \"$E2E_GCC_SLEEP\"\n"
                                         // notes when each call begins and ends, and holds it a second
                                         "if [ -n \"$E2E_GCC_TRACE\" ]; then\n"
                                         "  echo begin >> \"$E2E_GCC_TRACE\"; sleep 1\n"
                                         "  '" + realGcc + "' \"$@\"; rc=$?\n"
                                         "  echo end >> \"$E2E_GCC_TRACE\"; exit $rc\n"
                                         "fi\n"
                                         "exec '" + realGcc + "' \"$@\"\n";
    fs::permissions(FRoot + "/bin/gcc", fs::perms::owner_all);

    FEnvironment = platform::CurrentEnvironment();
    for (const char* folder : {"config", "cache", "data", "registry", "run"}) fs::create_directories(FRoot + "/" + folder);
    fs::permissions(FRoot + "/run", fs::perms::owner_all);
    platform::SetEnvironmentValue(FEnvironment, "HOME", FRoot);
    platform::SetEnvironmentValue(FEnvironment, "LC_ALL", "C");  // the compiler's quotes plain
    platform::SetEnvironmentValue(FEnvironment, "XDG_CONFIG_HOME", FRoot + "/config");
    platform::SetEnvironmentValue(FEnvironment, "XDG_CACHE_HOME", FRoot + "/cache");
    platform::SetEnvironmentValue(FEnvironment, "XDG_DATA_HOME", FRoot + "/data");
    platform::SetEnvironmentValue(FEnvironment, "XDG_RUNTIME_DIR", FRoot + "/run");
    platform::SetEnvironmentValue(FEnvironment, "QUILLMARK_REGISTRY", FRoot + "/registry");
    platform::SetEnvironmentValue(FEnvironment, "PATH",
                                  FRoot + "/bin:" + platform::EnvironmentValue(FEnvironment, "PATH").value_or(""));
  }
  void TearDown() override { fs::remove_all(FRoot); }

  std::string Demo(const std::string& relative = "") const {
    return FRoot + "/demo" + (relative.empty() ? "" : "/" + relative);
  }
  std::string GccLog() const { return FRoot + "/gcc.log"; }

  std::unique_ptr<platform::TProcess> Start(const std::vector<std::string>& arguments) {
    platform::TSpawnOptions o;
    o.Program = kQhost;
    o.Arguments = arguments;
    o.Environment = FEnvironment;
    o.CaptureOutput = true;
    return platform::TProcess::Spawn(o);
  }

  static TRun Finish(platform::TProcess& p, std::string output = {}, int timeoutSeconds = 120) {
    return e2e::Collect(p, timeoutSeconds, std::move(output));
  }

  // Reads qhost's output until done() holds (true) or qhost ends or a minute has passed (false).
  static bool WaitFor(platform::TProcess& qhost, std::string& output, const std::function<bool()>& done) {
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      while (size_t n = qhost.ReadOutput(buffer, sizeof buffer)) output.append(buffer, n);
      if (qhost.HasEnded() || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  TRun Qhost(const std::vector<std::string>& arguments) {
    auto p = Start(arguments);
    return Finish(*p);
  }
  // qhost run in folder.
  TRun QhostIn(const std::string& folder, const std::vector<std::string>& arguments) {
    return RunIn(kQhost, folder, arguments);
  }
  // program (qhost or qhost-verbs) run to its end in folder (empty: the tests' own), in the tests' environment.
  TRun RunIn(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments) {
    platform::TSpawnOptions o;
    o.Program = program;
    o.Arguments = arguments;
    o.Environment = FEnvironment;
    o.WorkingDirectory = folder;
    o.CaptureOutput = true;
    return Finish(*platform::TProcess::Spawn(o));
  }

  std::string FRoot;
  std::vector<std::string> FEnvironment;
};

const char kDemoOutput[] =
    "demo: board ZX-100 firmware 1.2\n"
    "tick 1: sample 512 filtered 512\n"
    "tick 2: sample 590 filtered 551\n"
    "tick 3: sample 650 filtered 584\n"
    "tick 4: sample 620 filtered 593\n"
    "tick 5: sample 540 filtered 600\n"
    "tick 6: sample 470 filtered 570\n"
    "tick 7: sample 430 filtered 515\n"
    "tick 8: sample 460 filtered 475\n"
    "demo: 8 samples, average 534\n";

TEST_F(MainJobTest, TheDemoBuildsAndItsProgramRuns) {
  TRun run = Qhost({"build", Demo("demo.qprj")});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Build 100%\n")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "\n[Info] demo.qprj: Build Successful\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "[Error]")) << run.Output;
  // every stage the make tool reported is in the log, however quickly the build went by
  for (const char* stage : {"CC out/main.o", "CC out/filter.o", "CC out/uart.o", "CC out/timer.o", "AS out/wave.o",
                            "LK out/demo.elf"})
    EXPECT_TRUE(Contains(run.Output, std::string("  ") + stage + "\n")) << stage << "\n" << run.Output;
  // every source compiled once, then the link
  EXPECT_EQ(Lines(GccLog()).size(), 6u);

  platform::TSpawnOptions o;
  o.Program = Demo("out/demo.elf");
  o.CaptureOutput = true;
  auto program = platform::TProcess::Spawn(o);
  TRun ran = Finish(*program);
  EXPECT_EQ(ran.ExitCode, 0);
  EXPECT_EQ(ran.Output, kDemoOutput);
}

TEST_F(MainJobTest, TheDemoBuildsInParallelUnlessItsProjectTurnsItOff) {
  struct {
    const char* name;
    const char* options;  // added to the project's stored options, as the option page stores them
    bool parallel;
  } cases[] = {{"the product's default", "", true}, {"extra make options off", "UseMakeOptions=0\n[KYV_gnu]\nUseMakeOptions=False\n", false}};
  if (::sysconf(_SC_NPROCESSORS_ONLN) < 2) GTEST_SKIP() << "one processor: -j runs one job";
  const std::string project = ReadFile(Demo("demo.qprj"));
  for (const auto& c : cases) {
    fs::remove_all(Demo("out"));
    std::ofstream(Demo("demo.qprj")) << project << c.options;
    const std::string trace = FRoot + "/trace-" + (c.parallel ? "parallel" : "serial");
    platform::SetEnvironmentValue(FEnvironment, "E2E_GCC_TRACE", trace);
    TRun run = Qhost({"build", Demo("demo.qprj")});
    ASSERT_EQ(run.ExitCode, 0) << c.name << "\n" << run.Output;

    EXPECT_EQ(Contains(ReadFile(Demo("out/demo_gnu.opm")), "\r\n-j\r\n"), c.parallel) << c.name;
    std::vector<std::string> calls = Lines(trace);
    ASSERT_EQ(calls.size(), 12u) << c.name;  // five sources and the link
    if (c.parallel) {
      EXPECT_EQ(calls[1], "begin") << c.name << ": the second compile began while the first ran";
    } else {
      for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], i % 2 ? "end" : "begin") << c.name << " " << i;
    }

    platform::TSpawnOptions o;
    o.Program = Demo("out/demo.elf");
    o.CaptureOutput = true;
    auto program = platform::TProcess::Spawn(o);
    TRun ran = Finish(*program);
    EXPECT_EQ(ran.ExitCode, 0) << c.name;
    EXPECT_EQ(ran.Output, kDemoOutput) << c.name;
  }
}

TEST_F(MainJobTest, AnErrorInASourceFailsTheBuildWithAMessageAtItsPlace) {
  std::ofstream(Demo("src/filter.c")) << "#include \"src/filter.h\"\n"
                                         "\n"
                                         "void filter_reset(filter_t *f) {\n"
                                         "  f->count = 0;\n"
                                         "  f->next = 0;\n"
                                         "}\n"
                                         "\n"
                                         "unsigned int filter_add(filter_t *f, unsigned int sample) {\n"
                                         "  f->window[f->next] = sample;\n"
                                         "  return undeclared_total;\n"
                                         "}\n";
  TRun run = Qhost({"build", Demo("demo.qprj")});
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] gcc: " + Demo("src/filter.c") +
                                       ":10:10: E: 'undeclared_total' undeclared (first use in this function)\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "\n[Error] demo.qprj: Build Failed\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Build 0%")) << run.Output;
  EXPECT_FALSE(fs::exists(Demo("out/demo.elf")));
}

TEST_F(MainJobTest, AnUnchangedSecondBuildRunsNoCompiler) {
  ASSERT_EQ(Qhost({"build", Demo("demo.qprj")}).ExitCode, 0);
  size_t calls = Lines(GccLog()).size();
  ASSERT_GT(calls, 0u);
  TRun again = Qhost({"build", Demo("demo.qprj")});
  EXPECT_EQ(again.ExitCode, 0) << again.Output;
  // what was done is said, before the build's result, which comes last; and no progress that never moved
  EXPECT_EQ(again.Output, "Nothing was built: everything is up to date\n[Info] demo.qprj: Build Successful\n");
  EXPECT_EQ(Lines(GccLog()).size(), calls);
  // The second build replaced the build's log and the rendezvous file: each whole, no temporary left beside
  // them, and no socket of a build that ended.
  EXPECT_EQ(ReadFile(Demo("out/demo_gnu.err")), "\r\n");
  const std::string runtime = FRoot + "/run/quillmark";
  EXPECT_EQ(ReadFile(runtime + "/" + platform::cToolchainMappingName).rfind("server-", 0), 0u);
  for (const std::string& folder : {Demo("out"), runtime})
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(name.back(), '~') << folder << ": " << name;
      EXPECT_FALSE(entry.is_socket()) << folder << ": " << name;
    }
  TRun dry = Qhost({"dry-run", Demo("demo.qprj")});
  EXPECT_EQ(dry.ExitCode, 0) << dry.Output;
  EXPECT_EQ(dry.Output, "Nothing would run: everything is up to date\n");
}

// A build like the last one, which made nothing, with nothing changed since: the make tool's own note of
// what it looked at answers for it, and no second program starts. What the build says is the same, and each
// source is looked at once: the note takes what the makefile's check just saw. After a change the note
// names, the make tool runs and makes what the change calls for.
TEST_F(MainJobTest, ANoOpBuildStartsNoMakeTool) {
  const std::string strace = platform::FindProgram("strace", std::getenv("PATH"));
  if (strace.empty()) GTEST_SKIP() << "needs strace (scripts/install-deps installs it)";
  ASSERT_EQ(Qhost({"build", Demo("demo.qprj")}).ExitCode, 0);
  ASSERT_EQ(Qhost({"build", Demo("demo.qprj")}).ExitCode, 0);  // makes nothing, and the make tool notes why
  const size_t calls = Lines(GccLog()).size();
  const std::string trace = FRoot + "/build.trace";
  // Whether the traced build tried to start the make tool.
  auto startedMakeTool = [&] {
    for (const std::string& line : Lines(trace))
      if (Contains(line, "execve(\"") && Contains(line, "/zvt\"")) return true;
    return false;
  };
  // The stat calls that named a file of that name, in whatever folder.
  auto looksAt = [&](const std::string& name) {
    size_t count = 0;
    for (const std::string& line : Lines(trace))
      if (!Contains(line, "execve(") && (Contains(line, "\"" + name + "\"") || Contains(line, "/" + name + "\"")))
        ++count;
    return count;
  };
  TRun run = RunIn(strace, "", {"-f", "-qq", "-o", trace, "-e", "trace=execve,%stat,%lstat,%fstat", kQhost, "build",
                                Demo("demo.qprj")});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "Nothing was built: everything is up to date\n[Info] demo.qprj: Build Successful\n");
  EXPECT_FALSE(startedMakeTool()) << ReadFile(trace);
  for (const char* source : {"main.c", "filter.c"}) EXPECT_EQ(looksAt(source), 1u) << source << "\n" << ReadFile(trace);
  EXPECT_EQ(ReadFile(Demo("out/demo_gnu.err")), "\r\n");
  EXPECT_EQ(Lines(GccLog()).size(), calls);

  std::ofstream(Demo("src/filter.c"), std::ios::app) << "\n";
  run = RunIn(strace, "", {"-f", "-qq", "-o", trace, "-e", "trace=execve", kQhost, "build", Demo("demo.qprj")});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Nothing was built")) << run.Output;
  EXPECT_TRUE(startedMakeTool()) << ReadFile(trace);
  EXPECT_GT(Lines(GccLog()).size(), calls);
}

// The makefile command says where the makefile is, and whether it wrote it.
TEST_F(MainJobTest, MakefileSaysWhereItWrote) {
  TRun first = Qhost({"makefile", Demo("demo.qprj")});
  EXPECT_EQ(first.ExitCode, 0) << first.Output;
  EXPECT_TRUE(Contains(first.Output, "Wrote the makefile " + Demo("out/demo_gnu.mak") + "\n")) << first.Output;
  EXPECT_TRUE(fs::exists(Demo("out/demo_gnu.mak")));
  TRun second = Qhost({"makefile", Demo("demo.qprj")});
  EXPECT_EQ(second.ExitCode, 0) << second.Output;
  EXPECT_EQ(second.Output, "The makefile " + Demo("out/demo_gnu.mak") + " is up to date\n");
}

// The makefile command finds the makefile it keeps in the output folder, which holds every object of the
// project: listed once by qhost, not again after the generation when the makefile was there. Listings are
// what qhost's own thread opens as a folder to read (strace; the output folder's lock opens it otherwise).
TEST_F(MainJobTest, TheMakefileCommandListsTheOutputFolderOnce) {
  const std::string strace = platform::FindProgram("strace", std::getenv("PATH"));
  if (strace.empty()) GTEST_SKIP() << "needs strace (scripts/install-deps installs it)";
  ASSERT_EQ(Qhost({"build", Demo("demo.qprj")}).ExitCode, 0);
  // a build's makefile carries its stage lines: the command's own is written once first
  ASSERT_EQ(Qhost({"makefile", Demo("demo.qprj")}).ExitCode, 0);
  const std::string trace = FRoot + "/makefile.trace";
  // An opening of the folder whose descriptor is then read as a folder.
  auto listings = [&] {
    int count = 0;
    std::set<std::string> opened;
    for (const std::string& line : Lines(trace)) {
      const size_t result = line.rfind(" = ");
      if (line.rfind("openat(", 0) == 0 && Contains(line, "\"" + Demo("out") + "\",") && result != std::string::npos)
        opened.insert(line.substr(result + 3));
      else if (line.rfind("getdents64(", 0) == 0 && opened.erase(line.substr(11, line.find(',') - 11)) > 0)
        ++count;
    }
    return count;
  };
  TRun run = RunIn(strace, "", {"-o", trace, "-e", "trace=openat,getdents64", kQhost, "makefile", Demo("demo.qprj")});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "The makefile " + Demo("out/demo_gnu.mak") + " is up to date\n");
  // qhost's search, and the generation's saves looking once for temporaries that a dead save left there
  EXPECT_EQ(listings(), 2) << ReadFile(trace);
  // Without a makefile the folder is listed again once the generation wrote it.
  fs::remove(Demo("out/demo_gnu.mak"));
  run = RunIn(strace, "", {"-o", trace, "-e", "trace=openat,getdents64", kQhost, "makefile", Demo("demo.qprj")});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Wrote the makefile " + Demo("out/demo_gnu.mak") + "\n")) << run.Output;
  EXPECT_EQ(listings(), 3) << ReadFile(trace);
}

TEST_F(MainJobTest, ADryRunBuildsNothing) {
  TRun run = Qhost({"dry-run", Demo("demo.qprj")});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(fs::exists(Demo("out/demo_gnu.mak")));
  EXPECT_FALSE(fs::exists(GccLog()));
  for (const char* built : {"out/main.o", "out/wave.o", "out/demo.elf"}) EXPECT_FALSE(fs::exists(Demo(built))) << built;
  EXPECT_FALSE(Contains(run.Output, "Build Successful")) << run.Output;
  // what a build would run is listed
  EXPECT_TRUE(Contains(run.Output, "\nqgcc -O2 -std=c11 -Wall -I. \"-I" + kBuild +
                                       "/product/include\" -DFEATURE_WORD=0x5 -DHAVE_ASM_SOURCES -c src/main.c -o out/main.o\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "\nqgcc -o out/demo.elf out/main.o out/filter.o out/uart.o out/timer.o out/wave.o \"-L" +
                                       kBuild + "/product/lib\" -lm\n"))
      << run.Output;
}

// A dry run whose make tool fails says why and exits with 1, as the build would: a makefile of the
// person's own that is named nowhere, an extra make option that the make tool takes for a target.
TEST_F(MainJobTest, ADryRunWhoseMakeToolFailsExitsWithOne) {
  const std::string project = ReadFile(Demo("demo.qprj"));
  const struct {
    const char* What;
    const char* Settings;  // the build settings, as the user guide says to write them
    const char* Said;
  } cases[] = {
      {"a makefile of one's own without its name", "[KYV_gnu]\nUserMakefile=True\n",
       "[Fatal Error] zvt: demo.qprj:1:1: F2: Cannot read makefile ''"},
      {"a word among the make options", "[KYV_gnu]\nUseMakeOptions=True\nMakeOptions=junk\n",
       "[Error] zvt: demo.qprj:1:1: E2: No rule to make 'junk'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::ofstream(Demo("demo.qprj")) << project << c.Settings;
    const TRun run = Qhost({"dry-run", Demo("demo.qprj")});
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_TRUE(Contains(run.Output, c.Said)) << run.Output;
    EXPECT_FALSE(Contains(run.Output, "Nothing would run")) << run.Output;
  }
}

// The verbs that generate without building wait, as a build does, while another build works in the output
// folder, write nothing meanwhile, and go on once it is done: a generation beside a build's never saves its
// record over the other's makefile.
TEST_F(MainJobTest, TheVerbsThatOnlyGenerateWaitForABuildInTheOutputFolder) {
  for (const char* verb : {"makefile", "dry-run"}) {
    SCOPED_TRACE(verb);
    fs::remove_all(Demo("out"));
    fs::create_directories(Demo("out"));
    const int held = ::open(Demo("out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    auto qhost = Start({verb, Demo("demo.qprj")});
    std::string output;
    EXPECT_TRUE(WaitFor(*qhost, output, [&] {
      return Contains(output, "Waiting for another build in " + Demo("out") + " to end");
    })) << output;
    EXPECT_FALSE(fs::exists(Demo("out/demo_gnu.mak")));
    ::close(held);
    TRun run = Finish(*qhost, output);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_TRUE(fs::exists(Demo("out/demo_gnu.mak"))) << run.Output;
  }
}

TEST_F(MainJobTest, CompileMakesTheObjectOfOneSource) {
  TRun run = Qhost({"compile", Demo("demo.qprj"), Demo("src/main.c")});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Info] demo.qprj: Compile Successful\n")) << run.Output;
  EXPECT_TRUE(fs::exists(Demo("out/main.o")));
  EXPECT_FALSE(fs::exists(Demo("out/filter.o")));
  EXPECT_FALSE(fs::exists(Demo("out/demo.elf")));
}

// FILE is one of the project's documents, named as the project names it, from the folder qhost runs in, or
// absolutely; anything else is refused with both names, before anything is compiled.
TEST_F(MainJobTest, CompileTakesTheDocumentAsAPersonNamesIt) {
  const struct {
    const char* What;
    std::string Folder;  // where qhost runs
    std::string File;
  } accepted[] = {
      {"as the project names it", FRoot, "src/filter.c"},
      {"from the current folder", FRoot, "demo/src/filter.c"},
      {"from a folder below the project's", Demo("src"), "filter.c"},
      {"with . and .. in it", Demo("drivers"), "../src/./filter.c"},
      {"absolute", "/", Demo("src/filter.c")},
  };
  for (const auto& c : accepted) {
    fs::remove(Demo("out/filter.o"));
    TRun run = QhostIn(c.Folder, {"compile", Demo("demo.qprj"), c.File});
    EXPECT_EQ(run.ExitCode, 0) << c.What << "\n" << run.Output;
    EXPECT_TRUE(Contains(run.Output, "[Info] demo.qprj: Compile Successful\n")) << c.What << "\n" << run.Output;
    EXPECT_TRUE(fs::exists(Demo("out/filter.o"))) << c.What;
  }
  fs::remove(GccLog());
  const struct {
    const char* What;
    std::string File;
  } refused[] = {
      {"no such file", "src/filtre.c"},
      {"a header of the project", "include/board.h"},
      {"a source that is no document", "../demo/src/../include/board.h"},
      {"the project itself", "demo.qprj"},
  };
  for (const auto& c : refused) {
    TRun run = QhostIn(Demo(), {"compile", "demo.qprj", c.File});
    EXPECT_EQ(run.ExitCode, 2) << c.What << "\n" << run.Output;
    EXPECT_EQ(run.Output, "qhost: " + c.File + " is not a document of demo.qprj\n") << c.What;
  }
  EXPECT_FALSE(fs::exists(GccLog())) << "nothing was compiled";
}

// The option windows take their DOCUMENT as compile takes its FILE: what is no document is refused before
// any window opens, and the project file is left as it was. In the test mode a dialog of the module is only
// announced, so a document they take shows as that announcement.
TEST_F(MainJobTest, TheOptionWindowsTakeTheirDocumentAsCompileDoes) {
  platform::SetEnvironmentValue(FEnvironment, "QT_QPA_PLATFORM", "offscreen");
  const std::string before = ReadFile(Demo("demo.qprj"));
  for (const char* verb : {"options", "project-options"}) {
    for (const std::string& document : {std::string("include/board.h"), std::string("src/main.h")}) {
      TRun run = QhostIn(FRoot, {verb, "demo/demo.qprj", document});
      EXPECT_EQ(run.ExitCode, 2) << verb << " " << document << "\n" << run.Output;
      EXPECT_EQ(run.Output, "qhost: " + document + " is not a document of demo/demo.qprj\n") << verb;
      EXPECT_EQ(ReadFile(Demo("demo.qprj")), before) << verb;
    }
  }
  std::ofstream(FRoot + "/registry/HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
  for (const std::string& document : {std::string("src/main.c"), std::string("demo/src/main.c"), Demo("src/main.c")}) {
    TRun run = QhostIn(FRoot, {"options", "demo/demo.qprj", document});
    EXPECT_EQ(run.ExitCode, 1) << document << "\n" << run.Output;
    EXPECT_TRUE(Contains(run.Output, "Running modal dialog TQKOptionsDialog Options for demo\n"))
        << document << "\n" << run.Output;
  }
}

// --page names a tool whose group the toolchain shows, case ignored; another is refused before a window opens.
TEST_F(MainJobTest, TheOptionWindowsRefuseAPageOfNoTool) {
  platform::SetEnvironmentValue(FEnvironment, "QT_QPA_PLATFORM", "offscreen");
  std::ofstream(FRoot + "/registry/HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
  const std::string before = ReadFile(Demo("demo.qprj"));
  for (const char* verb : {"options", "project-options"}) {
    TRun run = Qhost({verb, Demo("demo.qprj"), "--page", "XX"});
    EXPECT_EQ(run.ExitCode, 2) << verb << "\n" << run.Output;
    EXPECT_TRUE(Contains(run.Output, "qhost: --page XX: the toolchain \"GNU C for the host\" has no page of that tool "
                                     "(its pages: CC, AS, LK)\n"))
        << verb << "\n" << run.Output;
    EXPECT_FALSE(Contains(run.Output, "modal dialog")) << verb << "\n" << run.Output;
    EXPECT_EQ(ReadFile(Demo("demo.qprj")), before) << verb;
  }
  TRun lk = Qhost({"options", Demo("demo.qprj"), "--page", "lk"});
  EXPECT_EQ(lk.ExitCode, 1) << lk.Output;
  EXPECT_TRUE(Contains(lk.Output, "Running modal dialog TQKOptionsDialog Options for demo\n")) << lk.Output;
}

// The commands a build server runs load no Qt library at all: the loader's own log of the files it maps names
// the module's core where the module is loaded, but nothing of Qt, nor the module's Qt event library or its
// forms. qhost-verbs, given the same commands, keeps Qt's event loop, which the module then shares through
// its Qt event library; a build there still takes no forms.
// The lines the loader wrote (LD_DEBUG) for the process that wrote the first of them: "  PID:\t...".
std::string LoaderLinesOfFirstProcess(const std::string& output) {
  std::string first, lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(' ');
    const size_t colon = line.find(":\t");
    if (start == std::string::npos || colon == std::string::npos || colon <= start ||
        line.find_first_not_of("0123456789", start) != colon)
      continue;
    const std::string pid = line.substr(start, colon - start);
    if (first.empty()) first = pid;
    if (pid == first) lines += line + "\n";
  }
  return lines;
}

TEST_F(MainJobTest, TheModulesCommandsMapNoQtNorTheOutsideLibraries) {
  const std::string verbs = kQhost + "-verbs";
  const struct {
    const std::string& Program;
    std::vector<std::string> Arguments;
    bool LoadsTheModule;
  } cases[] = {
      {kQhost, {"info", Demo("demo.qprj")}, false},
      {kQhost, {"makefile", Demo("demo.qprj")}, true},
      {kQhost, {"dry-run", Demo("demo.qprj")}, true},
      {kQhost, {"compile", Demo("demo.qprj"), Demo("src/main.c")}, true},
      {kQhost, {"build", Demo("demo.qprj")}, true},
      {verbs, {"rebuild", Demo("demo.qprj")}, true},
  };
  platform::SetEnvironmentValue(FEnvironment, "LD_DEBUG", "files");
  for (const auto& c : cases) {
    const std::string what = fs::path(c.Program).filename().string() + " " + c.Arguments[0];
    TRun run = RunIn(c.Program, "", c.Arguments);
    EXPECT_EQ(run.ExitCode, 0) << what << "\n" << run.Output;
    EXPECT_EQ(Contains(run.Output, "file=libquillmark_core.so"), c.LoadsTheModule) << what << "\n" << run.Output;
    if (&c.Program == &kQhost) {
      for (const char* library : {"libQt", "libicu", "libquillmark_qt", "libquillmark_forms"})
        EXPECT_FALSE(Contains(run.Output, library)) << what << " maps " << library << "\n" << run.Output;
      // The regular expressions, the foreign calls, the XML parser and zlib are inside the core; the compilers
      // a build starts may map their own, so only qhost's process counts (the loader's first lines are its).
      const std::string own = LoaderLinesOfFirstProcess(run.Output);
      for (const char* library : {"libpcre2", "libffi", "libpugixml", "libz.so"})
        EXPECT_FALSE(Contains(own, library)) << what << " maps " << library << "\n" << own;
    } else {
      EXPECT_TRUE(Contains(run.Output, "file=libQt6Core.so.6")) << what << "\n" << run.Output;
      EXPECT_TRUE(Contains(run.Output, "/libquillmark_qt.so")) << what << "\n" << run.Output;
      EXPECT_FALSE(Contains(run.Output, "libquillmark_forms")) << what << "\n" << run.Output;
    }
  }
  EXPECT_TRUE(fs::exists(Demo("out/demo.elf")));
}

// qhost takes the environment's locale as a Qt application does: a system error text in a message comes in
// the person's language (here a script cache that is a folder, so that it cannot be saved).
TEST_F(MainJobTest, SystemErrorTextsComeInThePersonsLanguage) {
  locale_t german = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  const bool translated = german && std::string(::strerror_l(EISDIR, german)) == "Ist ein Verzeichnis";
  if (german) ::freelocale(german);
  if (!translated) GTEST_SKIP() << "no German locale or no German system messages here";
  TRun first = Qhost({"makefile", Demo("demo.qprj")});
  ASSERT_EQ(first.ExitCode, 0) << first.Output;
  std::vector<fs::path> caches;
  for (const auto& entry : fs::recursive_directory_iterator(FRoot + "/cache"))
    if (entry.path().extension() == ".tsc") caches.push_back(entry.path());
  ASSERT_FALSE(caches.empty());
  for (const fs::path& cache : caches) {
    fs::remove(cache);
    fs::create_directories(cache / "inside");
  }
  platform::SetEnvironmentValue(FEnvironment, "LC_ALL", "de_DE.UTF-8");
  TRun run = Qhost({"makefile", Demo("demo.qprj")});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "\". Ist ein Verzeichnis [OK]\n")) << run.Output;
}

// The other verbs are qhost-verbs', which qhost looks for beside itself: a qhost alone names what it misses.
TEST_F(MainJobTest, AVerbOfTheWindowedHostNeedsQhostVerbsBesideQhost) {
  fs::create_directories(FRoot + "/alone");
  fs::copy_file(kQhost, FRoot + "/alone/qhost");
  platform::TSpawnOptions o;
  o.Program = FRoot + "/alone/qhost";
  o.Arguments = {"--yes", "options", Demo("demo.qprj")};
  o.Environment = FEnvironment;
  o.CaptureOutput = true;
  TRun run = Finish(*platform::TProcess::Spawn(o));
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Output, "qhost: cannot start " + FRoot + "/alone/qhost-verbs: No such file or directory\n");
}

TEST_F(MainJobTest, TheModulesBoxesAnswerAsQhostIsTold) {
  // A makefile of the user's own where the generated one goes: the module asks before it moves it aside.
  const std::string own = "# my own makefile\nall :\n";
  fs::create_directories(Demo("out"));
  std::ofstream(Demo("out/demo_gnu.mak")) << own;
  const std::string question = "A user-defined makefile, \"" + Demo("out/demo_gnu.mak") +
                               "\", will be renamed to avoid overwriting. Continue?";

  TRun kept = Qhost({"--no", "build", Demo("demo.qprj")});
  EXPECT_TRUE(Contains(kept.Output, question + " [Cancel]\n")) << kept.Output;
  EXPECT_EQ(ReadFile(Demo("out/demo_gnu.mak")), own);
  EXPECT_FALSE(fs::exists(Demo("out/demo.elf")));

  TRun moved = Qhost({"--yes", "build", Demo("demo.qprj")});
  EXPECT_EQ(moved.ExitCode, 0) << moved.Output;
  EXPECT_TRUE(Contains(moved.Output, question + " [OK]\n")) << moved.Output;
  EXPECT_EQ(ReadFile(Demo("out/demo_gnu.BAK")), own);
  EXPECT_TRUE(fs::exists(Demo("out/demo.elf")));
}

// Ctrl-C, and SIGTERM and SIGHUP as a session's end or a service manager sends them: the build stops with
// everything it started, fails, and qhost ends by the signal it got.
// Each of these tests sleeps for a length of its own: the tests run side by side, and each looks for its
// own sleeper among all processes.
TEST_F(MainJobTest, AStopSignalDuringALongBuildEndsTheMakeToolAndItsChildren) {
  const std::string sleeper = "sleep 29.75";
  platform::SetEnvironmentValue(FEnvironment, "E2E_GCC_SLEEP", "29.75");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    auto qhost = Start({"build", Demo("demo.qprj")});
    std::string output;
    ASSERT_TRUE(WaitFor(*qhost, output, [&] { return ProcessRuns(sleeper); })) << output;
    auto interrupted = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(qhost->Pid(), signal), 0);
    TRun run = Finish(*qhost, output, 30);
    EXPECT_EQ(run.ExitCode, 128 + signal) << run.Output;
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(10));
    EXPECT_TRUE(Contains(run.Output, "qhost: stopping the build\n")) << run.Output;
    // the build's result says it was stopped, not that it failed on its own
    EXPECT_TRUE(Contains(run.Output, "[Error] demo.qprj: Build Stopped\n")) << run.Output;
    EXPECT_FALSE(Contains(run.Output, "Build Failed")) << run.Output;
    EXPECT_FALSE(Contains(run.Output, "Build Successful")) << run.Output;
    EXPECT_EQ(Joined(LeftWorkingIn(FRoot)), "");
    EXPECT_FALSE(ProcessRuns(sleeper));
    EXPECT_FALSE(fs::exists(Demo("out/demo.elf")));
  }
}

// A second stop signal ends qhost at once: it does not wait for the stopped build to fail. The two come
// back to back, far quicker than any build can stop; whichever the watcher takes second ends qhost.
TEST_F(MainJobTest, ASecondStopSignalEndsQhostAtOnce) {
  const std::string sleeper = "sleep 29.5";
  platform::SetEnvironmentValue(FEnvironment, "E2E_GCC_SLEEP", "29.5");
  auto qhost = Start({"build", Demo("demo.qprj")});
  std::string output;
  ASSERT_TRUE(WaitFor(*qhost, output, [&] { return ProcessRuns(sleeper); })) << output;
  ASSERT_EQ(::kill(qhost->Pid(), SIGINT), 0);
  ASSERT_EQ(::kill(qhost->Pid(), SIGTERM), 0);
  TRun run = Finish(*qhost, output, 30);
  EXPECT_TRUE(run.ExitCode == 128 + SIGINT || run.ExitCode == 128 + SIGTERM) << run.ExitCode << "\n" << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Build Failed")) << run.Output;
  // the make tool and its commands went with qhost
  EXPECT_EQ(Joined(LeftWorkingIn(FRoot)), "");
}

// A host killed outright takes its make tool with it, and the make tool its commands: nothing builds on
// unseen beside the next build. What it could not clear away (its server's socket; a save's temporary
// file, had it died in the middle of one) the next build clears.
TEST_F(MainJobTest, KillingQhostLeavesNothingRunningAndTheNextBuildClearsWhatItLeft) {
  const std::string sleeper = "sleep 29.25";
  platform::SetEnvironmentValue(FEnvironment, "E2E_GCC_SLEEP", "29.25");
  auto qhost = Start({"build", Demo("demo.qprj")});
  std::string output;
  ASSERT_TRUE(WaitFor(*qhost, output, [&] { return ProcessRuns(sleeper); })) << output;
  ASSERT_EQ(::kill(qhost->Pid(), SIGKILL), 0);
  ASSERT_TRUE(qhost->WaitForEnd(20000));
  qhost->Reap();  // as a shell collects it: until then its pid stands for a process
  EXPECT_EQ(Joined(LeftWorkingIn(FRoot)), "");
  EXPECT_FALSE(ProcessRuns(sleeper));

  const std::string socket = FRoot + "/run/quillmark/server-" + std::to_string(qhost->Pid()) + "-1";
  EXPECT_TRUE(fs::is_socket(socket));
  const std::vector<std::string> left =
      deadsave::LeaveTemporaries(Demo("out/demo_gnu.mak"), "# This makefile has been generated, half of it");
  ASSERT_EQ(left.size(), 1u);
  const std::string temporary = left[0];
  platform::SetEnvironmentValue(FEnvironment, "E2E_GCC_SLEEP", "");
  TRun next = Qhost({"build", Demo("demo.qprj")});
  EXPECT_EQ(next.ExitCode, 0) << next.Output;
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
  EXPECT_FALSE(fs::exists(temporary));
}

// An option script that never ends, and Ctrl-C while it runs: nothing lets the host's events through
// there, yet the script stops with a script error, the build fails and qhost ends by the signal.
TEST_F(MainJobTest, CtrlCStopsAnEndlessOptionScript) {
  fs::copy(kBuild + "/product", FRoot + "/product", fs::copy_options::recursive);
  const std::string tcc = FRoot + "/product/etc/gnu_c.tcc";
  std::string definitions = ReadFile(tcc);
  const std::string wall = "Gobal.AddToolCmdOption('-Wall');";
  size_t at = definitions.find(wall);
  ASSERT_NE(at, std::string::npos);
  const std::string marker = FRoot + "/looping";
  definitions.replace(at, wall.size(),
                      "MkDir('" + marker + "'); while True do X := 1;");
  std::ofstream(tcc) << definitions;
  std::string project = ReadFile(Demo("demo.qprj"));
  at = project.find("ProductDir=" + kBuild + "/product");
  ASSERT_NE(at, std::string::npos);
  project.replace(at, 11 + kBuild.size() + 8, "ProductDir=" + FRoot + "/product");
  std::ofstream(Demo("demo.qprj")) << project;

  auto qhost = Start({"build", Demo("demo.qprj")});
  std::string output;
  ASSERT_TRUE(WaitFor(*qhost, output, [&] { return fs::exists(marker); })) << output;
  auto interrupted = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(qhost->Pid(), SIGINT), 0);
  TRun run = Finish(*qhost, output, 30);
  EXPECT_EQ(run.ExitCode, 128 + SIGINT) << run.Output;
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(10));
  EXPECT_TRUE(Contains(run.Output, "Reason:Script stopped")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] demo.qprj: Build Stopped\n")) << run.Output;
  EXPECT_FALSE(fs::exists(GccLog()));
}

// A source that is a FIFO or a link to a device would hang the include scan (nothing ends it): it is an
// error naming the file, and the build fails at once.
TEST_F(MainJobTest, ASourceThatIsNoRegularFileFailsTheBuildWithItsName) {
  for (const char* kind : {"fifo", "device"}) {
    SCOPED_TRACE(kind);
    fs::remove(Demo("src/filter.c"));
    if (std::string(kind) == "fifo")
      ASSERT_EQ(::mkfifo(Demo("src/filter.c").c_str(), 0600), 0);
    else
      fs::create_symlink("/dev/zero", Demo("src/filter.c"));
    TRun run = Qhost({"build", Demo("demo.qprj")});
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_TRUE(Contains(run.Output, "Cannot read \"" + Demo("src/filter.c") + "\" for its includes: not a regular file"))
        << run.Output;
    EXPECT_TRUE(Contains(run.Output, "[Error] demo.qprj: Build Failed\n")) << run.Output;
  }
}

// What keeps the module from taking on a project reaches the user, with its file and place.
TEST_F(MainJobTest, WhyTheModuleCannotTakeOnTheProjectIsShown) {
  const std::string registry = FRoot + "/registry/HKEY_CURRENT_USER.ini";
  std::ofstream(registry) << "[Software\\Quorin\nName=1\n";
  TRun malformed = Qhost({"build", Demo("demo.qprj")});
  EXPECT_EQ(malformed.ExitCode, 2) << malformed.Output;
  EXPECT_TRUE(Contains(malformed.Output, "[Error] demo.qprj: Unable to take on the project. Malformed registry file \"" +
                                             registry + "\", line 1"))
      << malformed.Output;
  fs::remove(registry);

  fs::create_directories(FRoot + "/run/quillmark");
  fs::permissions(FRoot + "/run/quillmark", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  TRun open = Qhost({"build", Demo("demo.qprj")});
  EXPECT_EQ(open.ExitCode, 2) << open.Output;
  EXPECT_TRUE(Contains(open.Output, "[Error] demo.qprj: Unable to take on the project. Cannot Allocate Window Handle. "
                                    "Cannot use the folder \"" + FRoot + "/run/quillmark\": it is open to other users\n"))
      << open.Output;
}

// A product folder whose toolchains are there but not its programs (a ProductDir one level off): the file
// is named as it is here, with the folder it was looked for in, and qhost cannot use the project (2).
TEST_F(MainJobTest, AProductWithoutItsProgramsIsNamedAndRefused) {
  const std::string product = FRoot + "/product";
  fs::create_directories(product + "/bin");
  fs::copy(kBuild + "/product/etc", product + "/etc", fs::copy_options::recursive);
  std::string project = ReadFile(Demo("demo.qprj"));
  const size_t at = project.find("ProductDir=" + kBuild + "/product");
  ASSERT_NE(at, std::string::npos);
  project.replace(at, 11 + kBuild.size() + 8, "ProductDir=" + product);
  std::ofstream(Demo("demo.qprj")) << project;
  TRun run = Qhost({"build", Demo("demo.qprj")});
  EXPECT_EQ(run.ExitCode, 2) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Executable Sollent not found in " + product + "/bin.\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Sollent.exe")) << run.Output;
}

// A ProductDir that names no folder (a typo) is said to be missing, not to offer no toolchain, and qhost
// cannot use the project (2).
TEST_F(MainJobTest, AProductFolderThatIsNotThereIsNamedAsMissing) {
  std::string project = ReadFile(Demo("demo.qprj"));
  const size_t at = project.find("ProductDir=" + kBuild + "/product");
  ASSERT_NE(at, std::string::npos);
  project.replace(at, 11 + kBuild.size() + 8, "ProductDir=../prodcut");
  std::ofstream(Demo("demo.qprj")) << project;
  TRun run = Qhost({"build", Demo("demo.qprj")});
  EXPECT_EQ(run.ExitCode, 2) << run.Output;
  EXPECT_EQ(run.Output, "qhost: " + Demo("demo.qprj") + ": the product folder \"" + FRoot +
                            "/prodcut\" (ProductDir=../prodcut) does not exist\n");
}

// Two projects of the same name built at once: each build's stages reach its own qhost, although the
// second opened its manager's server last.
TEST_F(MainJobTest, TwoBuildsAtOnceEachShowTheirOwnStages) {
  platform::SetEnvironmentValue(FEnvironment, "E2E_GCC_SLEEP", "1");
  fs::create_directories(FRoot + "/second/demo");
  fs::copy(Demo(), FRoot + "/second/demo", fs::copy_options::recursive);
  const std::string second = FRoot + "/second/demo";
  std::ofstream(second + "/src/extra.c") << "int extra_value(void) { return 2; }\n";
  std::string project = ReadFile(second + "/demo.qprj");
  size_t at = project.find("5=drivers/wave.s\n");
  ASSERT_NE(at, std::string::npos);
  project.insert(at + 17, "6=src/extra.c\n");
  std::ofstream(second + "/demo.qprj") << project;

  auto first = Start({"build", Demo("demo.qprj")});
  std::string firstOutput;
  ASSERT_TRUE(WaitFor(*first, firstOutput, [&] { return Contains(firstOutput, "  CC out/main.o\n"); }))
      << firstOutput;
  auto other = Start({"build", second + "/demo.qprj"});
  TRun otherRun = Finish(*other);
  TRun firstRun = Finish(*first, firstOutput);
  EXPECT_EQ(firstRun.ExitCode, 0) << firstRun.Output;
  EXPECT_EQ(otherRun.ExitCode, 0) << otherRun.Output;
  // the first build's last stage came after the second server opened; the second's own file is its alone
  EXPECT_TRUE(Contains(firstRun.Output, "  LK out/demo.elf\n")) << firstRun.Output;
  EXPECT_FALSE(Contains(firstRun.Output, "extra")) << firstRun.Output;
  EXPECT_TRUE(Contains(otherRun.Output, "  CC out/extra.o\n")) << otherRun.Output;
}

TEST_F(MainJobTest, AToolchainWhoseIncludeDidNotLoadFailsTheBuildNamingTheInclude) {
  struct Case {
    const char* what;
    const char* common;  // the included definition's text; nullptr: the file is missing
  } cases[] = {{"missing", nullptr}, {"malformed", "<tool_chain><include_only/>\n<options>\n"}};
  for (const auto& c : cases) {
    const std::string product = FRoot + "/product-" + c.what;
    fs::copy(kBuild + "/product", product, fs::copy_options::recursive);
    if (c.common)
      std::ofstream(product + "/etc/gnu_common.tcc", std::ios::trunc) << c.common;
    else
      fs::remove(product + "/etc/gnu_common.tcc");
    std::string project = ReadFile(Demo("demo.qprj"));
    size_t at = project.find("ProductDir=");
    project.replace(at, project.find('\n', at) - at, "ProductDir=" + product);
    std::ofstream(Demo("demo.qprj"), std::ios::trunc) << project;

    TRun run = Qhost({"build", Demo("demo.qprj")});
    EXPECT_EQ(run.ExitCode, 1) << c.what << "\n" << run.Output;
    EXPECT_TRUE(Contains(run.Output, "The toolchain definition \"gnu_common.tcc\" included by " + product +
                                         "/etc/gnu_c.tcc could not be loaded"))
        << c.what << "\n" << run.Output;
    EXPECT_TRUE(Contains(run.Output, "[Error] demo.qprj: Build Failed\n")) << c.what << "\n" << run.Output;
    EXPECT_FALSE(Contains(run.Output, "Build Successful")) << c.what;
    EXPECT_FALSE(fs::exists(GccLog())) << c.what;  // nothing was compiled
  }
}

// The module's start-up registers the library bindings: a definition file's makefile macros use the
// class library's routines and string lists and ask qhost's project for its file through its interface.
TEST_F(MainJobTest, TheModulesScriptsSeeTheLibraryBindings) {
  const std::string dir = FRoot + "/listing";
  fs::copy(std::string(QUILL_TEST_DATA) + "/bindings/project", dir, fs::copy_options::recursive);
  std::ofstream(dir + "/listing.qprj") << "[Project]\nProductDir=" << QUILL_TEST_DATA
                                       << "/bindings/product\n[Documents]\n1=src/main.c\n2=drivers/uart.c\n";
  TRun run = Qhost({"makefile", dir + "/listing.qprj"});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<std::string> macros;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".mak")
      for (std::string line : Lines(entry.path()))
        if (line.rfind("LISTING = ", 0) == 0 || line.rfind("PROJFILE = ", 0) == 0) {
          if (!line.empty() && line.back() == '\r') line.pop_back();
          macros.push_back(line);
        }
  EXPECT_EQ(macros, (std::vector<std::string>{"LISTING = MAIN.C-0 UART.C-1 h   |2 adc.h board.h",
                                              "PROJFILE = listing.qprj"}));
}

// ---- a person's own project: never stale, failures that say why, any file name ----

// A small project of a person's own, as the user guide shows one: a header in an include folder given by
// the compiler's option, a define of the options, two sources.
class OwnProjectTest : public MainJobTest {
 protected:
  void SetUp() override {
    MainJobTest::SetUp();
    Write("include/config.h", "#define SCALE 10\n");
    Write("src/main.c",
          "#include <stdio.h>\n"
          "#include \"config.h\"\n"
          "int sensor_read(void);\n"
          "int main(void) {\n"
          "  printf(\"scale %d samples %d value %d\\n\", SCALE, SAMPLE_COUNT, sensor_read());\n"
          "  return 0;\n"
          "}\n");
    Write("src/sensor.c", "int sensor_read(void) { return 42; }\n");
    WriteProject("SAMPLE_COUNT=6", "CC_O2");
  }

  // The project folder holds letters beyond ASCII, as a person's may.
  std::string Proj(const std::string& relative = "") const {
    return FRoot + "/umlaut_\xc3\xa4\xc3\xb6/thermo" + (relative.empty() ? "" : "/" + relative);
  }
  void Write(const std::string& relative, const std::string& text) const {
    fs::create_directories(fs::path(Proj(relative)).parent_path());
    std::ofstream(Proj(relative)) << text;
  }
  // As a person edits the project file by hand.
  void WriteProject(const std::string& defines, const std::string& optimize, const std::string& more = "") const {
    Write("thermo.qprj", "[Project]\nProductDir=" + kBuild + "/product\nVariables=\nOutputPath=out\n"
                         "[Documents]\n1=src/main.c\n2=src/sensor.c\n" + more +
                         "[DefaultOptions_gnu]\nCC_Include=include\nCC_Defines=" + defines + "\nCC_Optimize=" +
                         optimize + "\n");
  }
  TRun Build() { return Qhost({"build", Proj("thermo.qprj")}); }
  TRun Program() {
    platform::TSpawnOptions o;
    o.Program = Proj("out/thermo.elf");
    o.CaptureOutput = true;
    auto program = platform::TProcess::Spawn(o);
    return Finish(*program);
  }
  // The compiler's calls since the last look: the command lines gcc was given.
  std::vector<std::string> NewCalls() {
    std::vector<std::string> all = Lines(GccLog());
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(FCallsSeen, all.size())), all.end());
    FCallsSeen = all.size();
    return fresh;
  }
  size_t FCallsSeen = 0;
};

// Each change a person makes is built by the next build, and the program shows it: a header in the include
// folder the options give the compiler, a define, the optimisation (by hand in the project file), a source,
// a header rewritten behind the file times' back; so is what goes missing: an object, the program, the make
// tool's record of what it made. Builds after it make nothing again.
TEST_F(OwnProjectTest, EveryChangeIsBuiltByTheNextBuild) {
  TRun run = Build();
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(NewCalls().size(), 3u);
  EXPECT_EQ(Program().Output, "scale 10 samples 6 value 42\n");

  const struct {
    const char* What;
    std::function<void()> Change;
    std::vector<std::string> Compiled;  // the sources compiled again (the link follows)
    const char* Output;
  } changes[] = {
      {"the header in the include folder", [&] { Write("include/config.h", "#define SCALE 20\n"); }, {"src/main.c"},
       "scale 20 samples 6 value 42\n"},
      {"a define", [&] { WriteProject("SAMPLE_COUNT=8", "CC_O2"); }, {"src/main.c", "src/sensor.c"},
       "scale 20 samples 8 value 42\n"},
      {"the optimisation", [&] { WriteProject("SAMPLE_COUNT=8", "CC_O0"); }, {"src/main.c", "src/sensor.c"},
       "scale 20 samples 8 value 42\n"},
      {"one source's own options",
       [&] {
         WriteProject("SAMPLE_COUNT=8", "CC_O0",
                      "[src/sensor.c_Options_gnu]\nCC_FileOptions=-Dsensor_read=sensor_read\n"
                      "[Options_gnu]\nFileList=src/sensor.c\n");
       },
       {"src/sensor.c"}, "scale 20 samples 8 value 42\n"},
      {"a source", [&] { Write("src/sensor.c", "int sensor_read(void) { return 43; }\n"); }, {"src/sensor.c"},
       "scale 20 samples 8 value 43\n"},
      {"the header rewritten at its size, its time put back",
       [&] {
         const auto time = fs::last_write_time(Proj("include/config.h"));
         Write("include/config.h", "#define SCALE 30\n");
         fs::last_write_time(Proj("include/config.h"), time);
       },
       {"src/main.c"}, "scale 30 samples 8 value 43\n"},
      {"an object removed", [&] { ASSERT_TRUE(fs::remove(Proj("out/sensor.o"))); }, {"src/sensor.c"},
       "scale 30 samples 8 value 43\n"},
      {"the program removed", [&] { ASSERT_TRUE(fs::remove(Proj("out/thermo.elf"))); }, {},
       "scale 30 samples 8 value 43\n"},
      {"the make tool's record removed", [&] { ASSERT_TRUE(fs::remove(Proj("out/.zvt_log"))); },
       {"src/main.c", "src/sensor.c"}, "scale 30 samples 8 value 43\n"},
  };
  for (const auto& c : changes) {
    c.Change();
    run = Build();
    ASSERT_EQ(run.ExitCode, 0) << c.What << "\n" << run.Output;
    EXPECT_FALSE(Contains(run.Output, "Nothing was built")) << c.What << "\n" << run.Output;
    std::vector<std::string> calls = NewCalls();
    ASSERT_EQ(calls.size(), c.Compiled.size() + 1) << c.What << "\n" << Joined(calls);
    for (size_t i = 0; i < c.Compiled.size(); ++i)
      EXPECT_TRUE(Contains(Joined(calls), " -c " + c.Compiled[i] + " ")) << c.What << "\n" << Joined(calls);
    EXPECT_TRUE(Contains(calls.back(), "-o out/thermo.elf")) << c.What << "\n" << Joined(calls);
    EXPECT_EQ(Program().Output, c.Output) << c.What;

    // Twice: the make tool decides the first, its note of what it looked at the second.
    for (int i = 0; i < 2; ++i) {
      TRun again = Build();
      EXPECT_EQ(again.ExitCode, 0) << c.What << "\n" << again.Output;
      EXPECT_TRUE(Contains(again.Output, "Nothing was built: everything is up to date\n")) << c.What << "\n" << again.Output;
      EXPECT_TRUE(NewCalls().empty()) << c.What;
    }
  }
  // the optimisation the compiler was given last
  EXPECT_TRUE(Contains(ReadFile(Proj("out/thermo_gnu.mak")), "-O0")) << "the makefile has the new option";
}

// Two versions of the product whose files carry one time, as a package store gives them, and the project's
// ProductDir a link switched from the one to the other: the build after the switch runs the new version's
// option scripts, as a clean build does, never the compiled scripts of the old one.
TEST_F(OwnProjectTest, ProductVersionsOfOneTimeBehindASwitchedLinkRunTheirOwnScripts) {
  const auto time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  for (const auto& [version, value] : {std::pair{"v1", "5"}, std::pair{"v2", "89"}}) {
    const std::string product = FRoot + "/" + version;
    fs::copy(kBuild + "/product", product, fs::copy_options::recursive);
    const std::string tcc = product + "/etc/gnu_c.tcc";
    std::string text = ReadFile(tcc);
    const std::string o2 = "Gobal.AddToolCmdOption('-O2');";
    const size_t at = text.find(o2);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, o2.size(), o2 + " Gobal.AddToolCmdOption('-DSCRIPT_VALUE=" + std::string(value) + "');");
    std::ofstream(tcc, std::ios::trunc) << text;
    for (const auto& entry : fs::recursive_directory_iterator(product + "/etc")) fs::last_write_time(entry.path(), time);
  }
  fs::create_directory_symlink("v1", FRoot + "/product");
  Write("src/main.c",
        "#include <stdio.h>\nint main(void) {\n  printf(\"value %d\\n\", SCRIPT_VALUE);\n  return 0;\n}\n");
  std::string project = ReadFile(Proj("thermo.qprj"));
  const size_t at = project.find("ProductDir=" + kBuild + "/product");
  ASSERT_NE(at, std::string::npos);
  project.replace(at, 11 + kBuild.size() + 8, "ProductDir=" + FRoot + "/product");
  std::ofstream(Proj("thermo.qprj")) << project;

  TRun run = Build();
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(Program().Output, "value 5\n");
  fs::remove(FRoot + "/product");
  fs::create_directory_symlink("v2", FRoot + "/product");
  run = Build();
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(Program().Output, "value 89\n") << run.Output;
  run = Build();
  EXPECT_TRUE(Contains(run.Output, "Nothing was built: everything is up to date\n")) << run.Output;
  // as a clean build of the same tree gives it
  fs::remove_all(Proj("out"));
  fs::remove_all(FRoot + "/cache");
  run = Build();
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(Program().Output, "value 89\n");
}

// Defines whose values are strings, one with a blank and one with a blank and a comma, in each form the
// project file may hold them (as written there, a backslash doubled): as the option window writes them (each
// NAME=value pair by the comma-text rule, then the list), by hand in the table's column form, and written
// for the make tool's command line (\" for a quote). The program gets each as one string.
TEST_F(OwnProjectTest, DefinesWhoseValuesAreStringsReachTheProgramWhole) {
  Write("src/main.c", "#include <stdio.h>\nint main(void) {\n  puts(VERSION);\n  puts(A);\n  puts(MSG);\n  return 0;\n}\n");
  const struct {
    const char* Form;
    const char* Defines;
  } cases[] = {
      {"the window's", R"("VERSION=""""""1.0""""""","A=""""""x y""""""","MSG=""""""a b, c""""""")"},
      {"columns", R"(CMacro,VERSION,A,MSG,CValue,"""1.0""","""x y""","""a b, c""")"},
      {"for the command line", R"(CMacro,VERSION,A,MSG,CValue,\\"1.0\\","""\\""x y\\""""","""\\""a b, c\\""""")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Form);
    fs::remove_all(Proj("out"));
    WriteProject(c.Defines, "CC_O2");
    const TRun run = Build();
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(Program().Output, "1.0\nx y\na b, c\n");
  }
}

// The build settings' include folders (here one outside the project whose name holds a blank) reach the
// compiler after the project's own: a header found only there is compiled, and an edit of it compiles its
// users again.
TEST_F(OwnProjectTest, TheBuildSettingsIncludeFoldersReachTheCompiler) {
  const std::string vendor = FRoot + "/vendor headers";
  fs::create_directories(vendor);
  std::ofstream(vendor + "/vendor.h") << "#define VENDOR 1\n";
  Write("src/main.c", "#include <stdio.h>\n#include \"config.h\"\n#include \"vendor.h\"\n"
                      "int main(void) {\n  printf(\"scale %d vendor %d\\n\", SCALE, VENDOR);\n  return 0;\n}\n");
  Write("thermo.qprj", "[Project]\nProductDir=" + kBuild + "/product\nOutputPath=out\n"
                       "[Documents]\n1=src/main.c\n2=src/sensor.c\n"
                       "[DefaultOptions_gnu]\nCC_Include=include\nIncDir=" + vendor + "\n"
                       "[Directories_gnu]\nIncDir1=" + vendor + "\n");
  TRun run = Build();
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(NewCalls().size(), 3u);
  EXPECT_EQ(Program().Output, "scale 10 vendor 1\n");

  std::ofstream(vendor + "/vendor.h") << "#define VENDOR 2\n";
  run = Build();
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  const std::vector<std::string> calls = NewCalls();
  ASSERT_EQ(calls.size(), 2u) << Joined(calls);
  EXPECT_TRUE(Contains(calls[0], " -c src/main.c ")) << calls[0];
  EXPECT_EQ(Program().Output, "scale 10 vendor 2\n");
  run = Build();
  EXPECT_TRUE(Contains(run.Output, "Nothing was built: everything is up to date\n")) << run.Output;
}

// Documents a build cannot take are named with the reason: one that no tool of the toolchain takes (a
// header, a text, C++ where the toolchain has a C compiler) gets a warning at each build, which goes on
// without it; one that is not there stops a build before the make tool runs, so that the make tool never
// reports it as a name it has no rule for. Compiling another document still works.
TEST_F(OwnProjectTest, DocumentsNoToolTakesAndMissingOnesAreNamed) {
  Write("notes.txt", "remember\n");
  Write("src/extra.cpp", "int extra() { return 1; }\n");
  WriteProject("SAMPLE_COUNT=6", "CC_O2", "3=include/config.h\n4=notes.txt\n5=src/extra.cpp\n");
  TRun run = Build();
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  for (const char* document : {"include/config.h", "notes.txt", "src/extra.cpp"})
    EXPECT_TRUE(Contains(run.Output, "[Warning] " + Proj(document) +
                                         ": no tool of the toolchain GNU C for the host takes this document, so it is "
                                         "not built: it builds files ending in .c, .s, .o\n"))
        << document << "\n" << run.Output;
  EXPECT_EQ(NewCalls().size(), 3u);  // the two C sources and the link
  EXPECT_EQ(Program().Output, "scale 10 samples 6 value 42\n");

  WriteProject("SAMPLE_COUNT=7", "CC_O2", "3=src/add3.s\n");
  run = Build();
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] " + Proj("src/add3.s") + ": this document of the project does not exist\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] thermo.qprj: Build Failed\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "No rule")) << run.Output;
  EXPECT_TRUE(NewCalls().empty());

  TRun other = Qhost({"compile", Proj("thermo.qprj"), "src/main.c"});
  EXPECT_EQ(other.ExitCode, 0) << other.Output;
  EXPECT_EQ(NewCalls().size(), 1u);
  TRun missing = Qhost({"compile", Proj("thermo.qprj"), "src/add3.s"});
  EXPECT_EQ(missing.ExitCode, 1) << missing.Output;
  EXPECT_TRUE(Contains(missing.Output, "[Error] thermo.qprj: Compile Failed\n")) << missing.Output;
  EXPECT_FALSE(Contains(missing.Output, "No rule")) << missing.Output;
  EXPECT_TRUE(NewCalls().empty());
}

// A link that fails says why on the terminal: the linker's error as a message naming the source of the
// object it comes from, beside the make tool's failure.
TEST_F(OwnProjectTest, AFailedLinkSaysWhyOnTheTerminal) {
  Write("src/main.c",
        "int mainx(void);\n"
        "int main(void) {\n"
        "  return mainx();\n"
        "}\n");
  TRun run = Build();
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] ld: " + Proj("src/main.c") +
                                       ":1:1: E: undefined reference to `mainx' (in function `main')\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] thermo.qprj: Build Failed\n")) << run.Output;
  // the linker's own lines are not shown a second time as they came
  EXPECT_FALSE(Contains(run.Output, "in function `main':\n")) << run.Output;

  // with debugging information the linker names the source and its line
  WriteProject("SAMPLE_COUNT=6", "CC_O2", "");
  Write("thermo.qprj", ReadFile(Proj("thermo.qprj")) + "CC_Debug=CC_Debug_On\n");
  run = Build();
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] ld: " + Proj("src/main.c") +
                                       ":3:1: E: undefined reference to `mainx' (in function `main')\n"))
      << run.Output;

  // a function defined twice: the source that defines it again; a library that is not there: the linker's
  // own message, without a place
  Write("src/main.c", "int sensor_read(void) { return 1; }\nint main(void) { return sensor_read(); }\n");
  WriteProject("SAMPLE_COUNT=6", "CC_O2");
  run = Build();
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] ld: " + Proj("src/sensor.c") +
                                       ":1:1: E: multiple definition of `sensor_read'; out/main.o:"))
      << run.Output;
  Write("thermo.qprj", ReadFile(Proj("thermo.qprj")) + "LK_Libraries=m;nosuchlib\n");
  run = Build();
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] ld: thermo.qprj:1:1: E: cannot find -lnosuchlib")) << run.Output;
}

// A tool's output that is no message is on the terminal too, so that a step that fails with it says why.
TEST_F(OwnProjectTest, AFailedStepShowsWhatItsToolSaid) {
  std::ofstream(FRoot + "/bin/gcc") << "#!/bin/sh\necho 'gcc: internal trouble, giving up'\nexit 4\n";
  TRun run = Build();
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "\ngcc: internal trouble, giving up\n")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] thermo.qprj: Build Failed\n")) << run.Output;
  // what the makefile echoes for the host is not a person's
  EXPECT_FALSE(Contains(run.Output, "QuillmarkStatus")) << run.Output;
}

// A command and a message longer than the pieces a tool's output arrives in (257 bytes) are each one line:
// the dry run lists the compile of a source deep in folders whole, with its long define, and the link with
// its long libraries; the build's error in that source (its name longer than a piece) is at the source's own
// line and column.
TEST_F(OwnProjectTest, LongCommandsAndMessagesAreEachOneLine) {
  const std::string deep = "src/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(60, 'c') + "/deep.c";
  const std::string define = "LONG_" + std::string(400, 'L') + "=1";
  const std::string name = "undeclared_" + std::string(600, 'n');
  const std::string library1(350, 'g'), library2(350, 'h');
  Write(deep, "int deep(void) {\n  return " + name + ";\n}\n");
  WriteProject("SAMPLE_COUNT=6," + define, "CC_O2", "3=" + deep + "\n");
  // the last section is the options'
  std::ofstream(Proj("thermo.qprj"), std::ios::app) << "LK_Libraries=" << library1 << ";" << library2 << "\n";

  const TRun dry = Qhost({"dry-run", Proj("thermo.qprj")});
  EXPECT_EQ(dry.ExitCode, 0) << dry.Output;
  bool compile = false, link = false;
  std::istringstream lines(dry.Output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("qgcc ", 0) != 0) continue;
    compile = compile || (Contains(line, " -D" + define + " ") && Contains(line, " -c " + deep + " "));
    link = link || (line.rfind("qgcc -o out/thermo.elf ", 0) == 0 && Contains(line, " -l" + library1 + " -l" + library2));
  }
  EXPECT_TRUE(compile) << dry.Output;
  EXPECT_TRUE(link) << dry.Output;

  const TRun run = Build();
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  const std::string error = "[Error] gcc: " + Proj(deep) + ":2:10: E: '" + name + "' undeclared (first use in this function)";
  EXPECT_GT(error.size(), 600u);
  EXPECT_TRUE(Contains(run.Output, "\n" + error + "\n")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] thermo.qprj: Build Failed\n")) << run.Output;
}

// A message from a source whose name holds letters beyond ASCII or an apostrophe, in a folder named so,
// keeps its file, line and column.
TEST_F(OwnProjectTest, MessagesKeepTheirPlaceInAnyFileName) {
  const std::string sources[] = {"src/\xc3\xbc" "ber.c", "src/a'b.c", "src/my (1) [x].c"};
  std::string documents;
  for (size_t i = 0; i < std::size(sources); ++i) {
    Write(sources[i], "int f" + std::to_string(i) + "(void) {\n  return undeclared_a;\n}\n");
    documents += std::to_string(i + 3) + "=" + sources[i] + "\n";
  }
  std::string project = ReadFile(Proj("thermo.qprj"));
  project.replace(project.find("[DefaultOptions_gnu]"), 0, documents);
  Write("thermo.qprj", project);
  for (const std::string& source : sources) {
    TRun run = Qhost({"compile", Proj("thermo.qprj"), source});
    EXPECT_EQ(run.ExitCode, 1) << source << "\n" << run.Output;
    EXPECT_TRUE(Contains(run.Output, "[Error] gcc: " + Proj(source) +
                                         ":2:10: E: 'undeclared_a' undeclared (first use in this function)\n"))
        << source << "\n" << run.Output;
  }
}

}  // namespace
