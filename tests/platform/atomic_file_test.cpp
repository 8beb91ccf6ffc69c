#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "classlib/exception.h"
#include "helper/child_probe.h"
#include "tests/support/child_run.h"
#include "tests/support/dead_save.h"

namespace fs = std::filesystem;
using platform::TAtomicFile;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FTemp = childprobe::MakeTempFolder();
    ASSERT_FALSE(FTemp.empty());
  }
  void TearDown() override { fs::remove_all(FTemp); }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  size_t EntryCount() { return static_cast<size_t>(std::distance(fs::directory_iterator(FTemp), {})); }
  std::string FTemp;
};

TEST_F(AtomicFileTest, ReplacesContentAndKeepsPermissions) {
  // A save that skips the flush replaces the file the same way.
  for (auto durability : {platform::TDurability::Synced, platform::TDurability::Volatile}) {
    SCOPED_TRACE(durability == platform::TDurability::Synced ? "synced" : "volatile");
    std::string file = FTemp + (durability == platform::TDurability::Synced ? "/a.txt" : "/b.txt");
    platform::WriteFileAtomically(file, "one\r\n", durability);
    EXPECT_EQ(Read(file), "one\r\n");
    ::chmod(file.c_str(), 0640);
    platform::WriteFileAtomically(file, "two", durability);
    EXPECT_EQ(Read(file), "two");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(AtomicFileTest, UnfinishedWriteLeavesTheOldFile) {
  std::string file = FTemp + "/a.txt";
  platform::WriteFileAtomically(file, "old content");
  {
    TAtomicFile f(file, true);
    f.Write("new", 3);
  }  // gone without Commit, as when the writer raised
  EXPECT_EQ(Read(file), "old content");
  EXPECT_EQ(EntryCount(), 1u);
  try {
    TAtomicFile f(FTemp + "/no/such/folder/x.txt", true);
    FAIL() << "no exception";
  } catch (const classlib::EFCreateError& e) {
    EXPECT_NE(e.Message().find("x.txt"), std::string::npos) << e.Message();
  }
}

TEST_F(AtomicFileTest, LinksAreFollowedOnlyWhenAsked) {
  std::string target = FTemp + "/target.txt", link = FTemp + "/link.txt";
  platform::WriteFileAtomically(target, "target");
  fs::create_symlink(target, link);
  platform::WriteFileAtomically(link, "through the link");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(target), "through the link");

  TAtomicFile f(link, false);
  f.Write("replaced", 8);
  f.Commit();
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(Read(link), "replaced");
  EXPECT_EQ(Read(target), "through the link");
}

// Whatever stands under the target's name, a volatile save ends as a synced one does: a file or a link of
// that name (not followed) gives way to the new file, a folder refuses the save and stays as it was; either
// way no temporary is left.
TEST_F(AtomicFileTest, AVolatileSaveReplacesWhatASyncedOneReplaces) {
  enum TKind { kNothing, kFile, kLink, kDanglingLink, kFolder };
  const struct {
    const char* Name;
    TKind Kind;
  } cases[] = {{"nothing", kNothing}, {"file", kFile}, {"link", kLink}, {"dangling link", kDanglingLink},
               {"folder", kFolder}};
  const std::string other = FTemp + "/other.txt";
  for (const auto& c : cases)
    for (auto durability : {platform::TDurability::Synced, platform::TDurability::Volatile}) {
      SCOPED_TRACE(std::string(c.Name) + (durability == platform::TDurability::Synced ? ", synced" : ", volatile"));
      const std::string file = FTemp + "/demo_gnu.err";
      fs::remove_all(file);
      std::ofstream(other) << "other";
      if (c.Kind == kFile) std::ofstream(file) << "old";
      if (c.Kind == kLink) fs::create_symlink(other, file);
      if (c.Kind == kDanglingLink) fs::create_symlink(FTemp + "/missing.txt", file);
      if (c.Kind == kFolder) fs::create_directory(file);
      bool failed = false;
      try {
        platform::WriteFileAtomically(file, "new\r\n", durability, false);
      } catch (const classlib::EWriteError& e) {
        failed = true;
        EXPECT_NE(e.Message().find(file), std::string::npos) << e.Message();
      }
      EXPECT_EQ(failed, c.Kind == kFolder);
      if (c.Kind == kFolder) {
        EXPECT_TRUE(fs::is_directory(file));
      } else {
        EXPECT_FALSE(fs::is_symlink(file));
        EXPECT_EQ(Read(file), "new\r\n");
      }
      EXPECT_EQ(Read(other), "other");
      EXPECT_FALSE(fs::exists(FTemp + "/missing.txt"));
      EXPECT_EQ(EntryCount(), 2u);
    }
}

// Whether the file system holds the file's content back to place it later (delayed allocation); nothing where
// it does not tell.
std::optional<bool> WaitsToBeWritten(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  alignas(fiemap) char buffer[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
  auto* map = reinterpret_cast<fiemap*>(buffer);
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_extent_count = 1;
  const int result = ::ioctl(fd, FS_IOC_FIEMAP, map);
  ::close(fd);
  if (result != 0 || map->fm_mapped_extents == 0) return std::nullopt;
  return (map->fm_extents[0].fe_flags & FIEMAP_EXTENT_DELALLOC) != 0;
}

// A volatile save over a file leaves the new content to the file system's own time, as the save of a new file
// does: ext4 writes a file renamed over another out at once, which costs a build milliseconds on a busy disk.
// A new file saved just before shows that nothing else wrote the folder's files out meanwhile; where the file
// system places content at once or does not tell, there is nothing to see.
TEST_F(AtomicFileTest, AVolatileSaveOverAFileLeavesItsWritingToTheFileSystem) {
  const std::string file = FTemp + "/demo_gnu.err", fresh = FTemp + "/fresh.txt";
  platform::WriteFileAtomically(file, "old\r\n", platform::TDurability::Volatile);
  for (int attempt = 0; attempt < 5; ++attempt) {
    fs::remove(fresh);
    platform::WriteFileAtomically(fresh, "a new file\r\n", platform::TDurability::Volatile);
    platform::WriteFileAtomically(file, "replaced\r\n", platform::TDurability::Volatile);
    const std::optional<bool> replaced = WaitsToBeWritten(file), created = WaitsToBeWritten(fresh);
    if (!created || !replaced) GTEST_SKIP() << "the file system does not tell where content waits";
    if (!*created) continue;  // written out by someone else's sync: once more
    EXPECT_TRUE(*replaced) << "the replaced file was written out at once";
    EXPECT_EQ(Read(file), "replaced\r\n");
    EXPECT_EQ(EntryCount(), 2u);
    return;
  }
  GTEST_SKIP() << "the file system writes even new files out at once";
}

// A save that died (kill -9) leaves its temporary beside the target; the next save of the same target
// clears it away, and touches nothing else: not another target's, not a live save's, and none of a person's
// files, whatever their names (dated backups and names of a temporary's form without a save's mark among
// them).
TEST_F(AtomicFileTest, StaleTemporariesOfTheTargetGoAtTheNextSave) {
  std::string file = FTemp + "/demo_gnu.mak";
  const std::vector<std::string> stale = deadsave::LeaveTemporaries(file, "half a makefile", 2);
  ASSERT_EQ(stale.size(), 2u);
  const std::vector<std::string> othersStale = deadsave::LeaveTemporaries(FTemp + "/other.mak", "half another");
  ASSERT_EQ(othersStale.size(), 1u);
  const char* kept[] = {"demo_gnu.mak.202412161530~",  // a dated backup
                        "demo_gnu.mak.DEADBEEFCAFE~", "demo_gnu.mak.0123abcd4567~", "demo_gnu.mak~",
                        "demo_gnu.mak.qmsave-0123456789abcdef~",  // a temporary's name, typed by a person
                        "demo_gnu.mak.qmsave-0123456789abcdef", "xdemo_gnu.mak.qmsave-0123456789abcdef~"};
  for (const char* name : kept) std::ofstream(FTemp + "/" + name) << "not ours to remove";
  // a person's copy of a temporary, its mark and all, under a name of the same form
  const std::string copy = FTemp + "/demo_gnu.mak.qmsave-00000000deadbeef~";
  char mark[64] = {};
  const ssize_t markSize = ::getxattr(stale[0].c_str(), "user.quillmark.save", mark, sizeof mark);
  ASSERT_GT(markSize, 0) << "the temporary carries no mark";
  std::ofstream(copy) << "a copy kept";
  ASSERT_EQ(::setxattr(copy.c_str(), "user.quillmark.save", mark, static_cast<size_t>(markSize), 0), 0);
  const std::string folder = FTemp + "/demo_gnu.mak.qmsave-00000000aaaaaaaa~";
  fs::create_directory(folder);  // a folder is never a temporary

  TAtomicFile live(file, true);  // a save under way holds its temporary
  live.Write("live", 4);
  platform::WriteFileAtomically(file, "new");
  EXPECT_EQ(Read(file), "new");
  for (const std::string& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  for (const char* name : kept) EXPECT_EQ(Read(FTemp + "/" + name), "not ours to remove") << name;
  EXPECT_EQ(Read(copy), "a copy kept");
  EXPECT_EQ(Read(othersStale[0]), "half another");
  EXPECT_TRUE(fs::is_directory(folder));
  // the live save finishes as if nothing happened
  live.Commit();
  EXPECT_EQ(Read(file), "live");
  EXPECT_EQ(EntryCount(), 1 + std::size(kept) + 3);
}

// A file may have a name of up to 255 bytes, and so may a save's temporary: a name too long to take the
// temporary's suffix (over 230 bytes) saves all the same, through a temporary of a shorter name in the same
// folder, first and again, synced or not, and leaves the file alone in its folder. A name the file system
// refuses (256 bytes) fails naming the file, and leaves nothing.
TEST_F(AtomicFileTest, NamesUpToTheLongestAFileMayHaveAreSaved) {
  // 'x' and then two-byte characters: the shorter temporary's name must not cut one in half
  std::string accented = "x";
  while (accented.size() < 255) accented += "\xC3\xA9";
  const struct {
    const char* Name;
    std::string FileName;
    bool Saves;
  } cases[] = {
      {"230 bytes", std::string(226, 'a') + ".mak", true},
      {"231 bytes", std::string(227, 'b') + ".mak", true},
      {"a project's makefile", std::string(239, 'p') + "_gnu.mak", true},
      {"255 bytes", std::string(251, 'c') + ".err", true},
      {"255 bytes of two-byte characters", accented, true},
      {"256 bytes", std::string(252, 'd') + ".err", false},
  };
  for (const auto& c : cases)
    for (auto durability : {platform::TDurability::Synced, platform::TDurability::Volatile}) {
      SCOPED_TRACE(std::string(c.Name) + (durability == platform::TDurability::Synced ? ", synced" : ", volatile"));
      const std::string file = FTemp + "/" + c.FileName;
      try {
        platform::WriteFileAtomically(file, "first\r\n", durability);
        EXPECT_EQ(Read(file), "first\r\n");
        platform::WriteFileAtomically(file, "second\r\n", durability);
        EXPECT_TRUE(c.Saves) << "saved";
        EXPECT_EQ(Read(file), "second\r\n");
      } catch (const classlib::EStreamError& e) {
        EXPECT_FALSE(c.Saves) << e.Message();
        EXPECT_NE(e.Message().find(file + "\". File name too long"), std::string::npos) << e.Message();
      }
      EXPECT_EQ(EntryCount(), c.Saves ? 1u : 0u);
      std::error_code error;
      fs::remove(file, error);
    }
}

// The temporaries a save of a long name left when it died go at the next save of that file, as others do:
// not those of another file whose name starts alike, nor a person's file of the same name without a save's
// mark, nor a copy that carries the mark of a temporary of another file.
TEST_F(AtomicFileTest, StaleTemporariesOfALongNameGoAtTheNextSave) {
  const std::string start(230, 'n');
  const std::string file = FTemp + "/" + start + "_one.mak", other = FTemp + "/" + start + "_two.mak";
  const std::vector<std::string> stale = deadsave::LeaveTemporaries(file, "half a makefile", 2);
  ASSERT_EQ(stale.size(), 2u);
  const std::vector<std::string> othersStale = deadsave::LeaveTemporaries(other, "half another");
  ASSERT_EQ(othersStale.size(), 1u);
  for (const std::string& path : {stale[0], stale[1], othersStale[0]}) {
    const std::string name = fs::path(path).filename().string();
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_EQ(name.substr(0, 100), start.substr(0, 100)) << name;
    EXPECT_EQ(name.substr(name.size() - 25, 8), ".qmsave-") << name;
  }
  // a person's file under a name of that form, without a mark; and one with the mark of the other's
  const std::string plain = stale[0].substr(0, stale[0].size() - 17) + "0123456789abcdef~";
  std::ofstream(plain) << "not ours to remove";
  const std::string copy = stale[0].substr(0, stale[0].size() - 17) + "00000000deadbeef~";
  std::ofstream(copy) << "a copy kept";
  char mark[512] = {};
  const ssize_t markSize = ::getxattr(othersStale[0].c_str(), "user.quillmark.save", mark, sizeof mark);
  ASSERT_GT(markSize, 0) << "the temporary carries no mark";
  std::string copiedMark(mark, static_cast<size_t>(markSize));
  copiedMark.replace(0, 16, "00000000deadbeef");
  ASSERT_EQ(::setxattr(copy.c_str(), "user.quillmark.save", copiedMark.data(), copiedMark.size(), 0), 0);

  platform::WriteFileAtomically(file, "new");
  EXPECT_EQ(Read(file), "new");
  for (const std::string& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_EQ(Read(othersStale[0]), "half another");
  EXPECT_EQ(Read(plain), "not ours to remove");
  EXPECT_EQ(Read(copy), "a copy kept");
  EXPECT_EQ(EntryCount(), 4u);
  platform::WriteFileAtomically(other, "another");
  EXPECT_FALSE(fs::exists(othersStale[0]));
  EXPECT_EQ(EntryCount(), 4u);
}

// A process lists a folder once, at its first save there: what it found waits for the save of its file, also
// when another file's save listed the folder. A temporary left there later by another process's save that
// died stays for this process and goes at the next process's save (a forked child is one).
TEST_F(AtomicFileTest, AFolderIsListedOnceAndTheNextProcessRemovesWhatASaveLeftSince) {
  const std::string file = FTemp + "/demo.err";
  const std::vector<std::string> before = deadsave::LeaveTemporaries(file, "half an old log");
  ASSERT_EQ(before.size(), 1u);
  platform::WriteFileAtomically(FTemp + "/demo_gnu.mak", "makefile");  // lists the folder
  EXPECT_TRUE(fs::exists(before[0]));                                    // not the makefile's
  platform::WriteFileAtomically(file, "first");
  EXPECT_FALSE(fs::exists(before[0]));

  const std::vector<std::string> since = deadsave::LeaveTemporaries(file, "half a log");
  ASSERT_EQ(since.size(), 1u);
  platform::WriteFileAtomically(file, "second");
  EXPECT_EQ(Read(file), "second");
  EXPECT_TRUE(fs::exists(since[0]));

  const auto [output, code] = childrun::RunInChild([&] {
    platform::WriteFileAtomically(file, "third");
    ::_exit(0);
  });
  EXPECT_EQ(code, 0) << output;
  EXPECT_EQ(Read(file), "third");
  EXPECT_FALSE(fs::exists(since[0]));
  EXPECT_EQ(EntryCount(), 2u);
}

// A save that meets the file-size limit (ulimit -f), before its first byte or part way: it fails as on a full
// disk, naming the file and why, instead of the process ending by SIGXFSZ; the old file stays whole, no
// temporary is left (the folder holds the file alone), no signal waits to strike later and the thread's
// signal mask is as it was. With the limit raised, the same save lands. Each case in a child of its own: the
// limit is the process's.
TEST_F(AtomicFileTest, AWriteOverTheFileSizeLimitFailsAsOnAFullDisk) {
  const std::string file = FTemp + "/demo.qprj";
  const std::string text(100, 'x');
  for (const rlim_t limit : {rlim_t{0}, rlim_t{10}}) {
    SCOPED_TRACE(limit);
    platform::WriteFileAtomically(file, "old");
    const auto [out, code] = childrun::RunInChild([&] {
      rlimit fsize{};
      ::getrlimit(RLIMIT_FSIZE, &fsize);
      const rlimit low{limit, fsize.rlim_max};
      ::setrlimit(RLIMIT_FSIZE, &low);
      try {
        platform::WriteFileAtomically(file, text);
        std::printf("saved under the limit\n");
      } catch (const classlib::EWriteError& e) {
        std::printf("%s\n", e.Message().c_str());
      }
      sigset_t pending, mask;
      ::sigpending(&pending);
      ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      std::printf("pending %d, blocked %d, entries %zu, file %s\n", sigismember(&pending, SIGXFSZ),
                  sigismember(&mask, SIGXFSZ), EntryCount(), Read(file).c_str());
      std::fflush(stdout);
      ::setrlimit(RLIMIT_FSIZE, &fsize);
      platform::WriteFileAtomically(file, text);
      std::printf("saved\n");
      std::fflush(stdout);
      _exit(0);
    });
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out, "Cannot write file \"" + file +
                       "\". File too large\npending 0, blocked 0, entries 1, file old\nsaved\n");
    EXPECT_EQ(Read(file), text);
  }
}

}  // namespace
