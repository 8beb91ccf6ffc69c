// qhost building the demo with the sample product: the build and the program it makes, a source with an
// error, an unchanged second build, a dry run, one compile, and Ctrl-C during a long build.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;
const std::string kQhost = kBuild + "/host/qhost";

struct TRun {
  int ExitCode = -1;
  std::string Output;  // standard output and standard error together
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
    TRun run;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!p.OutputEnded() && std::chrono::steady_clock::now() < deadline) {
      size_t n = p.ReadOutput(buffer, sizeof buffer);
      if (n) {
        output.append(buffer, n);
      } else {
        if (p.HasEnded()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    while (size_t n = p.ReadOutput(buffer, sizeof buffer)) output.append(buffer, n);
    if (p.WaitForEnd(5000)) {
      p.Reap();
      run.ExitCode = p.ExitCode();
    }
    run.Output = output;
    return run;
  }

  TRun Qhost(const std::vector<std::string>& arguments) {
    auto p = Start(arguments);
    return Finish(*p);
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
  EXPECT_FALSE(fs::exists(Demo("out/demo.elf")));
}

TEST_F(MainJobTest, AnUnchangedSecondBuildRunsNoCompiler) {
  ASSERT_EQ(Qhost({"build", Demo("demo.qprj")}).ExitCode, 0);
  size_t calls = Lines(GccLog()).size();
  ASSERT_GT(calls, 0u);
  TRun again = Qhost({"build", Demo("demo.qprj")});
  EXPECT_EQ(again.ExitCode, 0) << again.Output;
  EXPECT_TRUE(Contains(again.Output, "[Info] demo.qprj: Build Successful\n")) << again.Output;
  EXPECT_EQ(Lines(GccLog()).size(), calls);
}

TEST_F(MainJobTest, ADryRunBuildsNothing) {
  TRun run = Qhost({"dry-run", Demo("demo.qprj")});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(fs::exists(Demo("out/demo_gnu.mak")));
  EXPECT_FALSE(fs::exists(GccLog()));
  for (const char* built : {"out/main.o", "out/wave.o", "out/demo.elf"}) EXPECT_FALSE(fs::exists(Demo(built))) << built;
  EXPECT_FALSE(Contains(run.Output, "Build Successful")) << run.Output;
  // what a build would run is listed
  EXPECT_TRUE(Contains(run.Output, "\nqgcc -O2 -std=c11 -Wall -I. -DFEATURE_WORD=0x5 -DHAVE_ASM_SOURCES -c src/main.c -o out/main.o\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "\nqgcc -o out/demo.elf out/main.o out/filter.o out/uart.o out/timer.o out/wave.o -lm\n"))
      << run.Output;
}

TEST_F(MainJobTest, CompileMakesTheObjectOfOneSource) {
  TRun run = Qhost({"compile", Demo("demo.qprj"), Demo("src/main.c")});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Info] demo.qprj: Compile Successful\n")) << run.Output;
  EXPECT_TRUE(fs::exists(Demo("out/main.o")));
  EXPECT_FALSE(fs::exists(Demo("out/filter.o")));
  EXPECT_FALSE(fs::exists(Demo("out/demo.elf")));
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

TEST_F(MainJobTest, CtrlCDuringALongBuildEndsTheMakeToolAndItsChildren) {
  const std::string sleeper = "sleep 29.75";
  platform::SetEnvironmentValue(FEnvironment, "E2E_GCC_SLEEP", "29.75");
  auto qhost = Start({"build", Demo("demo.qprj")});
  std::string output;
  char buffer[4096];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ProcessRuns(sleeper) && std::chrono::steady_clock::now() < deadline) {
    while (size_t n = qhost->ReadOutput(buffer, sizeof buffer)) output.append(buffer, n);
    ASSERT_FALSE(qhost->HasEnded()) << output;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(ProcessRuns(sleeper)) << output;
  auto interrupted = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(qhost->Pid(), SIGINT), 0);
  TRun run = Finish(*qhost, output, 30);
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(10));
  EXPECT_TRUE(Contains(run.Output, "qhost: stopping the build\n")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "[Error] demo.qprj: Build Failed\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Build Successful")) << run.Output;
  EXPECT_FALSE(ProcessRuns(sleeper));
  EXPECT_FALSE(fs::exists(Demo("out/demo.elf")));
}

}  // namespace
