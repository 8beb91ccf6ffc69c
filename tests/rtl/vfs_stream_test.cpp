#include "rtl/vfs_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/helper/child_probe.h"
#include "helper/host_in_process.h"

namespace fs = std::filesystem;
using namespace rtl;

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(VFSStream, WritesSeeksReadsLoadsAndSavesThroughTheHost) {
  std::string temp = childprobe::MakeTempFolder();
  ASSERT_FALSE(temp.empty());
  {
    hostinprocess::THostInProcess bound;
    std::string file = temp + "/data.bin";
    {
      TVFS_Stream s(file, classlib::fmCreate);
      ASSERT_NE(s.Handle(), 0u);
      EXPECT_EQ(s.Write("0123456789", 10), 10);
      EXPECT_EQ(s.Size(), 10);
      EXPECT_EQ(s.Seek(-4, classlib::soEnd), 6);
      char buffer[8] = {};
      EXPECT_EQ(s.Read(buffer, 8), 4);  // only four are left
      EXPECT_EQ(std::string(buffer, 4), "6789");
      EXPECT_EQ(s.Seek(2, classlib::soBeginning), 2);
      EXPECT_EQ(s.Write("ab", 2), 2);
      EXPECT_EQ(s.Seek(1, classlib::soCurrent), 5);
      s.SetSize(7);
      EXPECT_EQ(s.Size(), 7);
      s.SaveToFile(temp + "/copy.bin");
      EXPECT_EQ(s.Position(), 5);  // saving keeps the place
    }
    EXPECT_EQ(Read(file), "01ab456");  // the host's file is closed with the stream
    EXPECT_EQ(Read(temp + "/copy.bin"), "01ab456");

    std::ofstream(temp + "/other.txt", std::ios::binary) << "loaded text";
    TVFS_Stream memory("", classlib::fmCreate);  // no name: the host keeps it in memory
    memory.WriteString("old content, longer than the new");
    memory.LoadFromFile(temp + "/other.txt");
    EXPECT_EQ(memory.Size(), 11);
    EXPECT_EQ(memory.Position(), 0);
    EXPECT_EQ(memory.ReadString(11), "loaded text");

    TVFS_Stream missing(temp + "/none/x.bin", classlib::fmOpenRead);
    EXPECT_EQ(missing.Handle(), 0u);
  }
  // A host without the exports: nothing moves, nothing fails.
  {
    rtl::SetExportResolver([](const std::string&, const std::string&) -> void* { return nullptr; });
    rtl::ResetHostApiBinding();
    rtl::SetAllVfsApiProcedures();
    TVFS_Stream s(temp + "/data.bin", classlib::fmOpenRead);
    char c;
    EXPECT_EQ(s.Handle(), 0u);
    EXPECT_EQ(s.Read(&c, 1), 0);
    EXPECT_EQ(s.Write("x", 1), 0);
    EXPECT_EQ(s.Seek(0, classlib::soBeginning), -1);
    rtl::SetExportResolver({});
    rtl::ResetHostApiBinding();
  }
  EXPECT_EQ(Read(temp + "/data.bin"), "01ab456");
  fs::remove_all(temp);
}

// A save the host cannot finish leaves what an earlier one wrote, and says so through IOResult, the only
// answer its export has: over the file-size limit (in a child, whose limit goes with it) and with a folder in
// the file's place.
TEST(VFSStream, ASaveThatCannotBeFinishedKeepsTheOldFile) {
  std::string temp = childprobe::MakeTempFolder();
  ASSERT_FALSE(temp.empty());
  std::ofstream(temp + "/copy.bin", std::ios::binary) << "old";
  fs::create_directory(temp + "/folder");
  for (const bool overLimit : {true, false}) {
    SCOPED_TRACE(overLimit ? "file-size limit" : "folder in its place");
    const std::string target = temp + (overLimit ? "/copy.bin" : "/folder");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      hostinprocess::THostInProcess bound;
      rlimit limit{4, 4};
      if (overLimit && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(90);
      TVFS_Stream s("", classlib::fmCreate);
      s.WriteString("0123456789");
      VFS_IOResult();
      s.SaveToFile(target);
      ::_exit(VFS_IOResult() == 101 && s.Position() == 10 ? 0 : 91);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(Read(temp + "/copy.bin"), "old");
  EXPECT_TRUE(fs::is_directory(temp + "/folder"));
  EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 2);  // nothing left beside
  fs::remove_all(temp);
}

}  // namespace
