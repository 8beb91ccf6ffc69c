// What the README and the user guide tell a newcomer holds: each of their examples runs exactly as written from
// the clone's root, the guide's project builds from an empty folder into the program it shows, and the README's
// synopsis is qhost's own usage, option for option.
//
// The examples run in a scratch root laid out as a clone after scripts/demo and nothing else: tests/ and
// examples/ lead to the sources, and build/ holds copies of what scripts/demo's build line makes (the build
// tool says which files its targets are made of; what the configuration wrote is there too, and the demo
// without its output folder), not of everything a whole build makes. Fenced blocks marked "sh" are run (as
// one bash script each, in their document's order, each with a time limit) without a display, as on a
// machine without one; "sh window" blocks open a window, which gets Escape under Xvfb; a "text output"
// block is what the block before it prints last.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUILL_BUILD_DIR;
const std::string kSource = QUILL_SOURCE_DIR;
// How long a block may take: none waits for anything that may never come.
constexpr int kBlockSeconds = 120;

using e2e::ReadFile;
using e2e::TRun;

struct TBlock {
  std::string Info;  // what follows the opening fence
  std::string Text;
  int Line = 0;      // of the opening fence
};

std::vector<TBlock> FencedBlocks(const std::string& markdown) {
  std::vector<TBlock> blocks;
  std::istringstream in(markdown);
  std::string line;
  TBlock* open = nullptr;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("```", 0) == 0) {
      if (open) {
        open = nullptr;
      } else {
        blocks.push_back({line.substr(3), "", number});
        open = &blocks.back();
      }
    } else if (open) {
      open->Text += line + "\n";
    }
  }
  return blocks;
}

// The targets that scripts/demo builds: the words after --target on its "cmake --build" line.
std::vector<std::string> DemoTargets() {
  std::istringstream in(ReadFile(kSource + "/scripts/demo"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("cmake --build", 0) != 0) continue;
    std::istringstream words(line);
    std::vector<std::string> targets;
    bool listed = false;
    for (std::string word; words >> word;) {
      if (word == "--target") listed = true;
      else if (word[0] == '-' || word[0] == '#' || word == "&&" || word == ";") listed = false;
      else if (listed) targets.push_back(word);
    }
    return targets;
  }
  return {};
}

// The lines the build tool prints for Arguments, run in the build folder.
std::vector<std::string> BuildToolLines(std::vector<std::string> Arguments) {
  platform::TSpawnOptions o;
  o.Program = QUILL_MAKE_PROGRAM;
  Arguments.insert(Arguments.begin(), {"-C", kBuild});
  o.Arguments = Arguments;
  o.CaptureOutput = true;
  const TRun run = e2e::Collect(*platform::TProcess::Spawn(o), 60);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<std::string> lines;
  std::istringstream in(run.Output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The files of the build folder that building Targets makes: every file the targets are made of, and the
// targets' own files.
std::set<std::string> MadeFor(const std::vector<std::string>& Targets) {
  std::vector<std::string> arguments = {"-t", "inputs"};
  arguments.insert(arguments.end(), Targets.begin(), Targets.end());
  std::vector<std::string> lines = BuildToolLines(arguments);
  std::set<std::string> made(lines.begin(), lines.end());
  for (const std::string& target : Targets) {
    bool inputs = false;
    for (const std::string& line : BuildToolLines({"-t", "query", target})) {
      if (line.rfind("  input:", 0) == 0) inputs = true;
      else if (line.rfind("  outputs:", 0) == 0) inputs = false;
      else if (inputs && line.rfind("    ", 0) == 0) made.insert(line.substr(4));
    }
  }
  return made;
}

// Every file the build tool can make.
std::set<std::string> AllMade() {
  std::set<std::string> made;
  for (const std::string& line : BuildToolLines({"-t", "targets", "all"}))
    if (size_t at = line.rfind(": "); at != std::string::npos) made.insert(line.substr(0, at));
  return made;
}

// Copies the build folder into To as scripts/demo leaves it: what its targets make and what the
// configuration wrote, without what only other targets make, the build tool's own files and intermediates.
void CopyDemoBuild(const fs::path& To) {
  const std::vector<std::string> targets = DemoTargets();
  ASSERT_FALSE(targets.empty()) << "scripts/demo has no cmake --build line with --target";
  const std::set<std::string> made = MadeFor(targets), all = AllMade();
  ASSERT_FALSE(made.empty());
  for (const auto& top : fs::directory_iterator(kBuild)) {
    const std::string name = top.path().filename().string();
    // the build tool's files, test results and pictures, and scratch folders of the tests
    if (!top.is_directory() || name == "CMakeFiles" || name == "Testing" || name == "screenshots" || name[0] == '.')
      continue;
    for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::recursive_directory_iterator(); ++it) {
      const std::string file = it->path().filename().string();
      if (it->is_directory() && (file == "CMakeFiles" || (file.size() > 8 && file.substr(file.size() - 8) == "_autogen"))) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_directory() && !it->is_symlink()) continue;
      const std::string relative = fs::relative(it->path(), kBuild).string();
      if (all.count(relative) && !made.count(relative)) continue;  // made by a target scripts/demo does not build
      const std::string extension = it->path().extension().string();
      if (extension == ".o" || extension == ".a") continue;  // linked into what is copied
      const fs::path target = To / relative;
      fs::create_directories(target.parent_path());
      if (it->is_symlink())
        fs::copy_symlink(it->path(), target);
      else
        fs::copy_file(it->path(), target);
    }
  }
}

class Docs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::string(QUILL_GENERATOR), "Ninja") << "the clone's state is asked of ninja";
    std::string tmpl = std::string(P_tmpdir) + "/quill-docs-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FRoot = tmpl;
    fs::create_directory_symlink(kSource + "/tests", FRoot / "tests");
    fs::create_directory_symlink(kSource + "/examples", FRoot / "examples");
    fs::create_directories(FRoot / "build");
    CopyDemoBuild(FRoot / "build");
    if (HasFatalFailure()) return;
    // the demo as the build assembles it, before scripts/demo builds it: the README's first block does
    fs::remove_all(FRoot / "build" / "demo" / "out");
    for (const char* folder : {"home", "config", "cache", "data", "registry", "run"})
      fs::create_directories(FRoot / "user" / folder);
    fs::permissions(FRoot / "user" / "run", fs::perms::owner_all);
    FEnvironment = platform::CurrentEnvironment();
    const std::string user = (FRoot / "user").string();
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, std::string>>{{"HOME", user + "/home"},
                                                          {"XDG_CONFIG_HOME", user + "/config"},
                                                          {"XDG_CACHE_HOME", user + "/cache"},
                                                          {"XDG_DATA_HOME", user + "/data"},
                                                          {"XDG_RUNTIME_DIR", user + "/run"},
                                                          {"QUILLMARK_REGISTRY", user + "/registry"}})
      platform::SetEnvironmentValue(FEnvironment, name, value);
  }
  void TearDown() override { fs::remove_all(FRoot); }

  // Runs a block as a bash script in the scratch root; whatever it left running goes with it.
  TRun RunBlock(const TBlock& block, const std::string& where) {
    const fs::path script = FRoot / "block.sh";
    std::ofstream(script) << "set -euo pipefail\n" << block.Text;
    platform::TSpawnOptions o;
    o.Environment = FEnvironment;
    o.WorkingDirectory = FRoot.string();
    o.CaptureOutput = true;
    const bool window = block.Info.find("window") != std::string::npos;
    if (window) {
      fs::create_directories(kBuild + "/screenshots");
      o.Program = e2e::kPrivateDisplay;
      o.Arguments = {"-s", "-screen 0 1024x768x24", kSource + "/tests/e2e/window_block.sh", script.string(),
                     "Options for", "Escape", kBuild + "/screenshots/docs-" + where + ".png"};
      platform::SetEnvironmentValue(*o.Environment, "QT_QPA_PLATFORM", "xcb");
    } else {
      // as on a machine without a display
      o.Program = "env";
      o.Arguments = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "bash", script.string()};
    }
    auto p = platform::TProcess::Spawn(o);
    return e2e::Collect(*p, kBlockSeconds, {}, true);  // with a server the block started in the background
  }

  // Runs every example of a document in order; a "text output" block must end the output of the one before.
  void RunExamples(const std::string& document) {
    const std::vector<TBlock> blocks = FencedBlocks(ReadFile(kSource + "/" + document));
    const bool windows = e2e::HaveWindowTools();
    TRun last;
    int ran = 0;
    for (const TBlock& block : blocks) {
      const std::string where = document + ":" + std::to_string(block.Line);
      if (block.Info == "text output") {
        ASSERT_GE(last.Output.size(), block.Text.size()) << where << "\n" << last.Output;
        EXPECT_EQ(last.Output.substr(last.Output.size() - block.Text.size()), block.Text) << where;
        continue;
      }
      if (block.Info.rfind("sh", 0) != 0) continue;
      const bool window = block.Info.find("window") != std::string::npos;
      if (window && !windows) continue;  // Xvfb or xdotool are missing (scripts/install-deps installs them)
      std::string name = where;
      for (char& c : name)
        if (c == '/' || c == ':' || c == '.') c = '-';
      last = RunBlock(block, name);
      ++ran;
      // A window closed by Escape writes nothing and says so with 1; -1: the block did not end in time.
      EXPECT_EQ(last.ExitCode, window ? 1 : 0) << where << ":\n" << block.Text << "\n" << last.Output;
    }
    EXPECT_GT(ran, 0) << document;
  }

  fs::path FRoot;
  std::vector<std::string> FEnvironment;
};

TEST_F(Docs, EveryReadmeExampleRunsAsWritten) {
  const std::string demo = ReadFile(FRoot / "build" / "demo" / "demo.qprj");
  RunExamples("README.md");
  // the option windows were closed without a change
  EXPECT_EQ(ReadFile(FRoot / "build" / "demo" / "demo.qprj"), demo);
}

// The guide's example from an empty folder to the program it shows, with the project file the guide prints.
TEST_F(Docs, TheGuidesExampleGoesFromAnEmptyFolderToABuiltProgram) {
  const std::vector<TBlock> blocks = FencedBlocks(ReadFile(kSource + "/docs/user-guide.md"));
  const TBlock* project = nullptr;
  for (const TBlock& b : blocks)
    if (b.Info == "ini" && !project) project = &b;
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->Text, ReadFile(kSource + "/examples/guide/blink.qprj"));
  ASSERT_FALSE(fs::exists(FRoot / "build" / "blink"));
  RunExamples("docs/user-guide.md");
  EXPECT_TRUE(fs::exists(FRoot / "build" / "blink" / "out" / "blink.elf"));
  EXPECT_TRUE(fs::exists(FRoot / "build" / "blink" / "out" / "blink_gnu.mak"));
}

// The lines of a program's usage: each "usage: X" and the indented "X" lines below it.
std::vector<std::string> UsageLines(const std::string& text, const std::string& program) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(program + " ");
    const std::string lead = line.substr(0, at);
    if (at != std::string::npos && (lead == "usage: " || lead.find_first_not_of(' ') == std::string::npos))
      lines.push_back(line.substr(at));
    else if (line == program + " --help")
      lines.push_back(line);
  }
  return lines;
}

TRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  platform::TSpawnOptions o;
  o.Program = program;
  o.Arguments = arguments;
  o.CaptureOutput = true;
  // a program that takes --help for something else would go on: it is stopped after a while
  return e2e::Collect(*platform::TProcess::Spawn(o), 20);
}

std::set<std::string> Options(const std::string& text) {
  std::set<std::string> options;
  static const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  return options;
}

TEST(Readme, TheSynopsisIsEachProgramsOwnUsageAndEveryOptionIsExplained) {
  const std::string readme = ReadFile(kSource + "/README.md");
  const std::vector<TBlock> blocks = FencedBlocks(readme);
  std::vector<std::string> synopsis;
  for (const TBlock& b : blocks)
    if (b.Info == "text usage") {
      std::istringstream in(b.Text);
      for (std::string line; std::getline(in, line);) synopsis.push_back(line);
    }
  ASSERT_FALSE(synopsis.empty()) << "no usage block in the README";
  const auto of = [&](const std::string& program) {
    std::vector<std::string> lines;
    for (const std::string& line : synopsis)
      if (line.rfind(program + " ", 0) == 0) lines.push_back(line);
    return lines;
  };

  const TRun help = RunProgram(kBuild + "/host/qhost", {"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(UsageLines(help.Output, "qhost"), of("qhost"));
  EXPECT_EQ(UsageLines(RunProgram(kBuild + "/tools/dsrun/dsrun", {"--help"}).Output, "dsrun"), of("dsrun"));
  const TRun stub = RunProgram(kBuild + "/tests/support/supplier_stub", {"--help"});
  EXPECT_EQ(stub.ExitCode, 0) << stub.Output;
  EXPECT_EQ(UsageLines(stub.Output, "supplier_stub"), of("supplier_stub"));
  EXPECT_EQ(UsageLines(RunProgram(kSource + "/examples/flow/prepare-xilinx", {"--help"}).Output, "prepare-xilinx"),
            of("prepare-xilinx"));

  // A verb's own usage, shown when it is called wrongly, is the synopsis's.
  const std::vector<std::string> qhostLines = of("qhost");
  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"jtag"}, {"script"}, {"outputs"}, {"print"}, {"supplier-search"}, {"flow"}, {"compile"}}) {
    const TRun run = RunProgram(kBuild + "/host/qhost", wrong);
    EXPECT_EQ(run.ExitCode, 2) << wrong[0];
    const std::vector<std::string> lines = UsageLines(run.Output, "qhost");
    EXPECT_FALSE(lines.empty()) << wrong[0] << "\n" << run.Output;
    for (const std::string& line : lines)
      EXPECT_NE(std::find(qhostLines.begin(), qhostLines.end(), line), qhostLines.end())
          << wrong[0] << "'s usage is not in the README: " << line;
  }

  // Every option of the synopsis is told of in the Commands section, and the section tells of no other.
  const size_t from = readme.find("\n## Commands\n"), to = readme.find("\n## ", from + 1);
  ASSERT_NE(from, std::string::npos);
  std::string section = readme.substr(from, to - from);
  std::string usage;
  for (const std::string& line : synopsis) usage += line + "\n";
  section.erase(section.find(usage), usage.size());
  EXPECT_EQ(Options(section), Options(usage));
}

}  // namespace
