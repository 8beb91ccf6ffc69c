#include "classlib/file_sysutils.h"
#include "classlib/exception.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

using namespace classlib;
namespace fs = std::filesystem;

TEST(FileNames, Pieces) {
  struct Case {
    const char* Name;
    const char* Path;
    const char* File;
    const char* Ext;
    const char* Dir;
  } cases[] = {
      {"/a/b/c.txt", "/a/b/", "c.txt", ".txt", "/a/b"},
      {"a\\b\\c.tar.gz", "a\\b\\", "c.tar.gz", ".gz", "a\\b"},
      {"a/b.d/c", "a/b.d/", "c", "", "a/b.d"},
      {"c.", "", "c.", ".", ""},
      {".bashrc", "", ".bashrc", ".bashrc", ""},
      {"/x", "/", "x", "", "/"},
      {"dir/", "dir/", "", "", "dir"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ExtractFilePath(c.Name), c.Path);
    EXPECT_EQ(ExtractFileName(c.Name), c.File);
    EXPECT_EQ(ExtractFileExt(c.Name), c.Ext);
    EXPECT_EQ(ExtractFileDir(c.Name), c.Dir);
  }
  EXPECT_EQ(ChangeFileExt("a/b.c", ".o"), "a/b.o");
  EXPECT_EQ(ChangeFileExt("a.d/b", ".o"), "a.d/b.o");
  EXPECT_EQ(ChangeFileExt("Main.C", ""), "Main");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a"), "a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a\\"), "a\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a/"), "a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a\\"), "a");
  EXPECT_EQ(NativePath("a\\B\\c"), "a/B/c");
  EXPECT_TRUE(IsAbsolutePath("/a"));
  EXPECT_TRUE(IsAbsolutePath("\\a"));
  EXPECT_FALSE(IsAbsolutePath("a/b"));
}

TEST(FileNames, ExpandFileName) {
  std::string cwd = GetCurrentDir();
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  EXPECT_EQ(ExpandFileName("\\a\\B\\\\C"), "/a/B/C");
  EXPECT_EQ(ExpandFileName("/.."), "/");
  EXPECT_EQ(ExpandFileName("/a/b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("x/y"), (cwd == "/" ? "" : cwd) + "/x/y");
  EXPECT_EQ(ExpandFileName(""), "");
}

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quill-files-XXXXXX";
    FDir = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Make(const std::string& rel, const std::string& content = "") const {
    std::ofstream(FDir + "/" + rel, std::ios::binary) << content;
    return FDir + "/" + rel;
  }
  std::string FDir;
};

TEST_F(FileSystemTest, ExistsCreateDeleteRename) {
  std::string f = Make("f.txt", "abc");
  EXPECT_TRUE(FileExists(f));
  EXPECT_FALSE(DirectoryExists(f));
  EXPECT_FALSE(FileExists(FDir));
  EXPECT_TRUE(DirectoryExists(FDir + "\\"));
  EXPECT_EQ(FileSize(f), 3);
  EXPECT_EQ(FileSize(FDir + "/none"), -1);
  EXPECT_TRUE(ForceDirectories(FDir + "\\x\\y/z"));
  EXPECT_TRUE(DirectoryExists(FDir + "/x/y/z"));
  EXPECT_TRUE(ForceDirectories(FDir + "/x/y/z/"));  // already there
  EXPECT_FALSE(ForceDirectories(f + "/sub"));        // a file stands in the way
  EXPECT_FALSE(ForceDirectories(""));
  EXPECT_TRUE(RenameFile(f, FDir + "/g.txt"));
  EXPECT_FALSE(FileExists(f));
  EXPECT_FALSE(DeleteFile(FDir + "/x"));  // a folder is no file
  EXPECT_TRUE(DeleteFile(FDir + "/g.txt"));
  EXPECT_FALSE(DeleteFile(FDir + "/g.txt"));
  EXPECT_TRUE(RemoveDir(FDir + "/x/y/z"));
}

TEST_F(FileSystemTest, AttributesAndAge) {
  std::string f = Make("f.txt");
  std::string h = Make(".hidden");
  EXPECT_EQ(FileGetAttr(f), 0);
  EXPECT_EQ(FileGetAttr(h), faHidden);
  EXPECT_EQ(FileGetAttr(FDir), faDirectory);
  EXPECT_EQ(FileGetAttr(FDir + "/none"), -1);
  EXPECT_TRUE(FileSetReadOnly(f, true));
  EXPECT_EQ(FileGetAttr(f), faReadOnly);
  EXPECT_TRUE(FileIsReadOnly(f));
  EXPECT_TRUE(FileSetReadOnly(f, false));
  EXPECT_FALSE(FileIsReadOnly(f));
  ASSERT_EQ(symlink(f.c_str(), (FDir + "/link").c_str()), 0);
  EXPECT_EQ(FileGetAttr(FDir + "/link"), faSymLink);

  // 2024-05-17 13:45:30.250 UTC; in a zone one hour east of it, 14:45:30 local.
  std::string oldTz = getenv("TZ") ? getenv("TZ") : "";
  setenv("TZ", "XYZ-1", 1);
  tzset();
  timespec times[2] = {{1715953530, 250000000}, {1715953530, 250000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  TDateTime age = 0;
  EXPECT_TRUE(FileAge(f, age));
  EXPECT_EQ(age, EncodeDate(2024, 5, 17) + EncodeTime(14, 45, 30, 250));
  EXPECT_EQ(FileAge(f), static_cast<int32_t>(0x58B175AF));
  EXPECT_EQ(FileAge(FDir + "/none"), -1);
  EXPECT_FALSE(FileAge(FDir, age));
  if (oldTz.empty())
    unsetenv("TZ");
  else
    setenv("TZ", oldTz.c_str(), 1);
  tzset();
}

TEST_F(FileSystemTest, ListFolderInNameOrder) {
  Make("b.txt", "12");
  Make("A.txt");
  Make("a.txt");
  fs::create_directory(FDir + "/Sub");
  ASSERT_EQ(symlink("nowhere", (FDir + "/dangling").c_str()), 0);
  auto entries = ListFolder(FDir);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "a.txt", "b.txt", "dangling", "Sub"}));
  EXPECT_EQ(entries[2].Size, 2);
  EXPECT_EQ(entries[3].Attr, faSymLink);
  EXPECT_EQ(entries[4].Attr, faDirectory);
  EXPECT_TRUE(ListFolder(FDir + "/none").empty());
}

// What a reader is given in a file's place: only a regular file is read; a FIFO (which would keep the open
// waiting for a writer), a device that never ends, a socket or a folder is refused at once with its name.
TEST_F(FileSystemTest, OnlyRegularFilesAreRead) {
  const std::string file = Make("f.txt", "line 1\nline 2\n");
  const std::string fifo = FDir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = FDir + "/zero";
  ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
  const std::string linked = FDir + "/linked";
  ASSERT_EQ(::symlink(file.c_str(), linked.c_str()), 0);
  struct {
    std::string Name;
    const char* Failure;  // nullptr: read; "" the file cannot be opened
  } cases[] = {
      {file, nullptr},
      {linked, nullptr},  // a link to a regular file is one
      {fifo, "not a regular file"},
      {device, "not a regular file"},
      {FDir, "not a regular file"},
      {FDir + "/none", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string text;
    if (!c.Failure) {
      EXPECT_EQ(ReadRegularFile(c.Name), "line 1\nline 2\n");
      EXPECT_TRUE(ReadFileIfRegular(c.Name, text));
      EXPECT_EQ(text, "line 1\nline 2\n");
      continue;
    }
    if (*c.Failure == 0) {
      EXPECT_FALSE(ReadFileIfRegular(c.Name, text));
      EXPECT_EQ(errno, ENOENT);
      try {
        ReadRegularFile(c.Name);
        ADD_FAILURE() << "read";
      } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + c.Name + "\". No such file or directory");
      }
      continue;
    }
    for (const std::string& purpose : {std::string(), std::string(" for its includes")}) {
      try {
        ReadRegularFile(c.Name, purpose);
        ADD_FAILURE() << "read";
      } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot read \"" + c.Name + "\"" + purpose + ": not a regular file");
      }
    }
    EXPECT_THROW(ReadFileIfRegular(c.Name, text), EFOpenError);
  }
}

// The open every reader and writer goes through: only a regular file (or a link to one) is opened, for
// reading or writing; a FIFO or a device is never opened to be written, emptied or waited on, a folder
// fails as a folder. The descriptor it gives blocks and is not inherited.
TEST_F(FileSystemTest, OpenIfRegularOpensOnlyARegularFile) {
  const std::string file = Make("f.txt", "abc");
  const std::string linked = FDir + "/linked";
  ASSERT_EQ(::symlink(file.c_str(), linked.c_str()), 0);
  const std::string fifo = FDir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = FDir + "/zero";
  ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
  struct {
    std::string Name;
    int Flags;
    int Result;  // 0: opened; kNotRegularFile; -1 with Errno
    int Errno;
  } cases[] = {
      {file, O_RDONLY, 0, 0},
      {linked, O_RDWR, 0, 0},
      {FDir + "/new.txt", O_WRONLY | O_CREAT, 0, 0},
      {fifo, O_RDONLY, kNotRegularFile, 0},
      {fifo, O_WRONLY | O_CREAT | O_TRUNC, kNotRegularFile, 0},
      {fifo, O_RDWR, kNotRegularFile, 0},
      {device, O_RDONLY, kNotRegularFile, 0},
      {device, O_RDWR | O_CREAT | O_TRUNC, kNotRegularFile, 0},
      {FDir, O_RDONLY, -1, EISDIR},
      {FDir, O_RDWR | O_CREAT | O_TRUNC, -1, EISDIR},
      {FDir + "/none", O_RDONLY, -1, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + " flags " + std::to_string(c.Flags));
    errno = 0;
    const int fd = OpenIfRegular(c.Name, c.Flags);
    if (c.Result == 0) {
      ASSERT_GE(fd, 0);
      EXPECT_TRUE(IsRegularFile(fd));
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
      EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
      ::close(fd);
      continue;
    }
    EXPECT_EQ(fd, c.Result);
    if (c.Result == -1) {
      EXPECT_EQ(errno, c.Errno);
    }
  }
  EXPECT_EQ(FileSize(file), 3);
  EXPECT_TRUE(FileExists(FDir + "/new.txt"));
  EXPECT_TRUE(fs::is_fifo(fifo));
  // a regular file is emptied by O_TRUNC
  const int fd = OpenIfRegular(linked, O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(FileSize(file), 0);
}

// A whole-file read ends: a file the system gives no size for (a /proc file, which may never end) within
// the bound for such files, a regular file beyond its own bound at once, without reading it.
TEST_F(FileSystemTest, WholeFileReadsAreBounded) {
  struct {
    std::string Name;
    int64_t UnsizedLimit;
    bool Read;
  } cases[] = {
      {"/proc/self/status", kMaxUnsizedReadSize, true},  // no size, a few lines: read to its end
      {"/proc/self/pagemap", int64_t{1} << 20, false},   // no size, and far more than a MB
      {Make("empty"), kMaxUnsizedReadSize, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const int fd = ::open(c.Name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string data;
    errno = 0;
    EXPECT_EQ(ReadToEnd(fd, data, c.UnsizedLimit), c.Read);
    if (!c.Read) {
      EXPECT_EQ(errno, EFBIG);
    }
    ::close(fd);
  }
  // a file larger than any whole-file read takes (sparse: nothing of it is written)
  const std::string huge = Make("huge");
  ASSERT_EQ(::truncate(huge.c_str(), kMaxFileReadSize + 1), 0);
  const int fd = OpenRegularFile(huge);
  try {
    ReadOpenFile(fd, huge);
    ADD_FAILURE() << "read";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Cannot read \"" + huge + "\". File too large");
  }
  ::close(fd);
}
