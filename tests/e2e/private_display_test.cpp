// The window tests' X server launcher (tests/support/private_display.sh): the command's exit code comes back
// as it was even while the server resets behind it, runs at once each get a display of their own, only a
// client holding the run's cookie gets in, and nothing is left in the temporary folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

class PrivateDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::HaveWindowTools())
      GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
    std::string tmpl = std::string(P_tmpdir) + "/quill-display-test-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FTemp = tmpl;
  }
  void TearDown() override {
    if (!FTemp.empty()) fs::remove_all(FTemp);
  }
  // The launcher on a shell command, its temporary folder ours.
  std::unique_ptr<platform::TProcess> Start(std::vector<std::string> arguments) {
    platform::TSpawnOptions o;
    o.Program = e2e::kPrivateDisplay;
    o.Arguments = std::move(arguments);
    o.Environment = platform::CurrentEnvironment();
    platform::SetEnvironmentValue(*o.Environment, "TMPDIR", FTemp.string());
    o.CaptureOutput = true;
    return platform::TProcess::Spawn(o);
  }
  bool TempIsEmpty() const { return fs::is_empty(FTemp); }
  fs::path FTemp;
};

// Every client leaving makes the server reset and signal its parent: the exit codes, non-zero ones above
// all, must come back untouched however the signals fall against the launcher's own end.
TEST_F(PrivateDisplay, RunsAtOnceEachGetTheirOwnDisplayAndKeepTheirExitCode) {
  const std::vector<int> codes = {1, 0, 1, 3, 1, 0, 1, 7};
  std::vector<std::unique_ptr<platform::TProcess>> runs;
  for (int code : codes)
    runs.push_back(Start({"-s", "-screen 0 640x480x24", "bash", "-c",
                          "xdotool getdisplaygeometry && echo \"on $DISPLAY\" || exit 99\n"
                          // the signal the server sends its parent at every reset, many times while the run ends
                          "(while kill -USR1 $PPID; do :; done) >/dev/null 2>&1 &\n"
                          "exit " + std::to_string(code)}));
  std::set<std::string> displays;
  for (size_t i = 0; i < runs.size(); ++i) {
    const e2e::TRun run = e2e::Collect(*runs[i], 60);
    EXPECT_EQ(run.ExitCode, codes[i]) << run.Output;
    const size_t on = run.Output.find("640 480\non :");
    ASSERT_NE(on, std::string::npos) << run.Output;
    displays.insert(run.Output.substr(on + 11, run.Output.find('\n', on + 11) - on - 11));
  }
  EXPECT_EQ(displays.size(), codes.size());
  EXPECT_TRUE(TempIsEmpty());
}

TEST_F(PrivateDisplay, OnlyAClientWithTheRunsCookieGetsIn) {
  auto p = Start({"bash", "-c",
                  "XAUTHORITY=/dev/null xdotool getdisplaygeometry >/dev/null 2>&1; echo \"without: $?\";"
                  "xdotool getdisplaygeometry; echo \"with: $?\""});
  const e2e::TRun run = e2e::Collect(*p, 60);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  // the server's size when none is asked for
  EXPECT_EQ(run.Output, "without: 1\n1280 1024\nwith: 0\n");
  EXPECT_TRUE(TempIsEmpty());
}

// A server that does not start ends the run before the command with 90 and the server's complaint; no
// command at all is a usage error.
TEST_F(PrivateDisplay, ErrorsEndTheRunBeforeTheCommand) {
  struct TCase {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Text;
  };
  const std::string marker = (FTemp / "ran").string();
  for (const TCase& c : std::vector<TCase>{
           {{"-s", "-screen 0 bogus", "touch", marker}, 90, "Xvfb did not start:"},
           {{"-s", "-nosuchoption", "touch", marker}, 90, "Unrecognized option: -nosuchoption"},
           {{}, 2, "usage: private_display.sh [-s SERVER_ARGUMENTS] COMMAND [ARGUMENT...]"},
           {{"-s", "-screen 0 640x480x24"}, 2, "usage:"}}) {
    auto p = Start(c.Arguments);
    const e2e::TRun run = e2e::Collect(*p, 60);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Output;
    EXPECT_NE(run.Output.find(c.Text), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(TempIsEmpty());
  }
}

}  // namespace
