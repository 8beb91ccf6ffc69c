#pragma once
// A private runtime folder for each test, and a client that talks to the server from another thread
// while this one serves messages, as the build's polling loop does.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "classlib/classlib.h"
#include "classlib/message_sources.h"
#include "platform/local_ipc.h"

namespace ipctest {

class RuntimeFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::string(P_tmpdir) + "/quill-ipc-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FTemp = tmpl;
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) FOldRuntime = old;
    ::setenv("XDG_RUNTIME_DIR", FTemp.c_str(), 1);
  }
  void TearDown() override {
    classlib::ClearMessageSources();
    if (FOldRuntime)
      ::setenv("XDG_RUNTIME_DIR", FOldRuntime->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(FTemp);
  }
  std::string Folder() const { return FTemp + "/quillmark"; }

  // Sends text as the stage-message client does and serves messages here until it has its answer.
  bool SendFromClient(const std::string& text, const std::string& session = platform::cToolchainSessionName,
                      uint32_t userValue = 7) {
    std::atomic<bool> done{false};
    bool result = false;
    std::thread client([&] {
      result = platform::SendCopyData(platform::cToolchainMappingName, session, userValue, text, 5000);
      done = true;
    });
    while (!done) {
      classlib::ProcessMessages();
      ::usleep(1000);
    }
    client.join();
    return result;
  }

  // Serves messages for a while (lets a server see what a raw client sent).
  void Serve(int rounds = 50) {
    for (int i = 0; i < rounds; ++i) {
      classlib::ProcessMessages();
      ::usleep(1000);
    }
  }

  std::string FTemp;
  std::optional<std::string> FOldRuntime;
};

}  // namespace ipctest
