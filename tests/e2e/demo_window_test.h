#pragma once
// What a window test over a copy of the demo needs: a folder of its own holding the demo (its project naming
// the build's product), qhost's per-user state kept there, an X server of its own, and one qhost at a time on
// it (tests/support/window_session.h).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/window_session.h"

namespace e2e {

class DemoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = windowtest::MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
    std::string folder = std::string(P_tmpdir) + "/quill-window-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder.data()));
    Root = folder;
    Demo = CopyDemo(Root);
    ASSERT_FALSE(Demo.empty());
    Environment = PrivateEnvironment(Root);
    Server = std::make_unique<windowtest::TXServer>();
    ASSERT_FALSE(Server->Display().empty()) << "the X server did not start";
  }
  void TearDown() override {
    Session.reset();
    Server.reset();
    if (!Root.empty()) std::filesystem::remove_all(Root);
  }

  // qhost with the arguments, in Root, its window (by title) up and active; false (and a failure) when it
  // never got there.
  bool Open(const std::vector<std::string>& arguments, const std::string& title) {
    Session = std::make_unique<windowtest::TSession>(
        *Server, windowtest::TSessionOptions{arguments, Environment, Root.string(), ""});
    if (!Session->WaitUntilActive(title)) {
      ADD_FAILURE() << "no active window \"" << title << "\"\n" << Shown();
      return false;
    }
    return true;
  }
  // What the windows showed last, and what qhost wrote: for a failure's message.
  std::string Shown() const {
    std::string out;
    const windowtest::TSnapshot& s = Session->Last;
    for (const auto& w : s.Windows) out += "window " + w.Class + " " + w.Name + " \"" + w.Title + "\" " + w.Flags + "\n";
    for (const auto& w : s.Widgets)
      if (w.Name.rfind("qt_", 0) != 0) out += "  " + w.Class + " " + w.Name + " \"" + w.Text + "\" " + w.Flags + "\n";
    for (const auto& i : s.Items) out += "  " + i.View + ": \"" + i.Text + "\" " + i.Flags + "\n";
    return out + Session->Output();
  }
  // qhost's exit code once it ended; a failure when it does not end.
  int ExitCode() {
    const std::optional<int> code = Session->WaitForExit(60000);
    EXPECT_TRUE(code.has_value()) << "qhost did not end\n" << Session->Output();
    return code.value_or(-1);
  }

  std::filesystem::path Root;
  std::string Demo;  // the copy's project text
  std::vector<std::string> Environment;
  std::unique_ptr<windowtest::TXServer> Server;
  std::unique_ptr<windowtest::TSession> Session;
};

}  // namespace e2e
