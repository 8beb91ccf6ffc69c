// ColorResolution in a script qhost runs: the bits per pixel of the X server's screen it runs on, whatever
// depth the server was started with; without a display the script is drawn off screen, in 32 bits.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

class ScreenDepth : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::string(P_tmpdir) + "/quill-screen-depth-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FRoot = tmpl;
    std::ofstream(FRoot / "depth.pas") << "begin\n  Writeln('depth ', ColorResolution);\nend.\n";
  }
  void TearDown() override {
    if (!FRoot.empty()) fs::remove_all(FRoot);
  }
  // qhost script with the script above, started by the command Before (the display's launcher, env); Qt's
  // platform as given, else as qhost picks it.
  e2e::TRun Run(const std::vector<std::string>& Before, const std::string& Platform) {
    platform::TSpawnOptions o;
    o.Program = Before.front();
    o.Arguments.assign(Before.begin() + 1, Before.end());
    for (const std::string& a : {std::string(QUILL_BUILD_DIR "/host/qhost"), std::string("script"),
                                 (FRoot / "depth.pas").string()})
      o.Arguments.push_back(a);
    o.Environment = e2e::PrivateEnvironment(FRoot / "home");
    platform::SetEnvironmentValue(*o.Environment, "TMPDIR", FRoot.string());
    if (!Platform.empty()) platform::SetEnvironmentValue(*o.Environment, "QT_QPA_PLATFORM", Platform);
    o.CaptureOutput = true;
    std::unique_ptr<platform::TProcess> p = platform::TProcess::Spawn(o);
    return e2e::Collect(*p, 120);
  }
  fs::path FRoot;
};

TEST_F(ScreenDepth, TheScreenOfThePrivateServer) {
  if (!e2e::HaveWindowTools())
    GTEST_SKIP() << "needs Xvfb, xauth, xdotool and import (scripts/install-deps installs them)";
  // the launcher's own screen (24 bits), and two it is asked for
  const struct {
    std::vector<std::string> Launcher;
    const char* Expected;
  } cases[] = {
      {{e2e::kPrivateDisplay}, "depth 24\n"},
      {{e2e::kPrivateDisplay, "-s", "-screen 0 800x600x16"}, "depth 16\n"},
      {{e2e::kPrivateDisplay, "-s", "-screen 0 800x600x24"}, "depth 24\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Launcher.back());
    const e2e::TRun run = Run(c.Launcher, "xcb");
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find(c.Expected), std::string::npos) << run.Output;
  }
}

TEST_F(ScreenDepth, WithoutADisplayTheOffscreenDepth) {
  const e2e::TRun run = Run({"/usr/bin/env", "-u", "DISPLAY", "-u", "QT_QPA_PLATFORM"}, "");
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_NE(run.Output.find("depth 32\n"), std::string::npos) << run.Output;
}

}  // namespace
