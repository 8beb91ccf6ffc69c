// A project file whose name is as long as a file name may be: a window's save of a change writes it, as it
// writes any other, and leaves nothing beside it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/stub/project_file.h"

namespace fs = std::filesystem;
using namespace host;

namespace {

TEST(ProjectFileOfALongName, AWindowsSaveWritesIt) {
  std::string folder = (fs::temp_directory_path() / "qm-long-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(folder.data()));
  for (size_t length : {size_t{231}, size_t{250}}) {
    SCOPED_TRACE(length);
    const std::string file = folder + "/" + std::string(length, 'p') + ".qprj";
    const std::string opened = "[Project]\nProductDir=../product\n[Documents]\n1=src/main.c\n";
    std::ofstream(file, std::ios::binary) << opened;
    const TProjectFile since = ParseProjectFile(opened, file);
    TProjectFile now = since;
    now.Options.Set("DefaultOptions_gnu", "CC_Optimize", "CC_O2");
    EXPECT_TRUE(SaveProjectChanges(since, now, since, file));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), opened + "[DefaultOptions_gnu]\nCC_Optimize=CC_O2\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove(file);
  }
  fs::remove_all(folder);
}

}  // namespace
