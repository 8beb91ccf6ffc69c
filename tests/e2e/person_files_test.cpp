// Saves beside a person's own files: a build writes its makefile, a script saves the schematic it changed.
// Files of the person's whose names look like a save's temporary (a dated backup "S.qsch.202412161530~",
// "S.qsch.DEADBEEFCAFE~", one named as a temporary of ours) stay as they are; a temporary that a save of
// ours left when it died goes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/dead_save.h"

namespace fs = std::filesystem;

namespace {

class PersonFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = std::string(P_tmpdir) + "/quill-e2e-person-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder.data()));
    Root = folder;
    ASSERT_FALSE(e2e::CopyDemo(Root).empty());
    fs::copy_file(QUILL_TEST_DATA "/supplier/link.qsch", Root / "S.qsch");
    Environment = e2e::PrivateEnvironment(Root);
    platform::SetEnvironmentValue(Environment, "QT_QPA_PLATFORM", "offscreen");  // the script opens no window
  }
  void TearDown() override {
    if (!Root.empty()) fs::remove_all(Root);
  }

  e2e::TRun Qhost(const std::vector<std::string>& arguments) {
    platform::TSpawnOptions o;
    o.Program = QUILL_BUILD_DIR "/host/qhost";
    o.Arguments = arguments;
    o.Environment = Environment;
    o.WorkingDirectory = Root.string();
    o.CaptureOutput = true;
    return e2e::Collect(*platform::TProcess::Spawn(o), 120);
  }

  fs::path Root;
  std::vector<std::string> Environment;
};

TEST_F(PersonFiles, SavesKeepThePersonsFilesAndClearWhatADeadSaveLeft) {
  const struct {
    const char* What;
    std::string File;  // the file saved, relative to Root
    std::vector<std::string> Arguments;
  } cases[] = {
      {"a build's makefile", "demo/out/demo_gnu.mak", {"build", "demo/demo.qprj"}},
      {"a schematic a script changed", "S.qsch",
       {"script", "--schematic", "S.qsch", "--save", QUILL_TEST_DATA "/supplier/link.pas"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path file = Root / c.File;
    fs::create_directories(file.parent_path());
    const std::vector<std::string> persons = {file.string() + ".202412161530~", file.string() + ".DEADBEEFCAFE~",
                                              file.string() + ".0123abcd4567~",
                                              file.string() + ".qmsave-0123456789abcdef~"};
    for (const std::string& name : persons) std::ofstream(name) << "the person's own";
    const std::vector<std::string> dead = deadsave::LeaveTemporaries(file.string(), "half of it");
    ASSERT_EQ(dead.size(), 1u);

    const e2e::TRun run = Qhost(c.Arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    for (const std::string& name : persons) EXPECT_EQ(e2e::ReadFile(name), "the person's own") << name;
    EXPECT_FALSE(fs::exists(dead[0])) << "the dead save's temporary stays";
    EXPECT_TRUE(fs::is_regular_file(file));
  }
}

}  // namespace
