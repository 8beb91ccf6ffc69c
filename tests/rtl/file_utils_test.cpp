/*
 * Checks the path and file helpers, first those that only work on text, then those that touch the
 * disk. The path tests use tables that mix both kinds of slash. The disk tests share a fixture
 * that makes a fresh folder under /tmp, fills it through Make and removes it afterwards. Some of
 * them change the time zone, TMPDIR or the file mode for the whole process, and each of those sets
 * its value back before it ends.
 */
#include "rtl/file_utils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"

using namespace rtl;
namespace fs = std::filesystem;

TEST(Paths, SeparatorRoutines) {
  // Each column is one routine applied to the same input. Both slashes count as present, so "a\"
  // gets nothing added at its end. Only one character is removed at a time: "//a//" becomes
  // "//a/". AddBackSlashToFrontAndBack also turns the outer slashes into forward ones but leaves
  // inner ones alone, so "\a\b" becomes "/a\b/".
  struct Case {
    const char* In;
    const char* AddSlash;
    const char* RemoveSlash;
    const char* AddStartSlash;
    const char* RemoveStartSlash;
    const char* AddPathSeparator;
    const char* AddFrontAndBack;
    const char* RemoveFrontAndBack;
  } cases[] = {
      {"", "/", "", "", "", "", "/", ""},
      {"a", "a/", "a", "/a", "a", "a/", "/a/", "a"},
      {"a/", "a/", "a", "/a/", "a/", "a/", "/a/", "a"},
      {"a\\", "a\\", "a", "/a\\", "a\\", "a\\", "/a/", "a"},
      {"/", "/", "", "/", "", "/", "/", ""},
      {"\\", "\\", "", "\\", "", "\\", "/", ""},
      {"\\a\\b", "\\a\\b/", "\\a\\b", "\\a\\b", "a\\b", "\\a\\b/", "/a\\b/", "a\\b"},
      {"//a//", "//a//", "//a/", "//a//", "/a//", "//a//", "//a//", "/a/"},
  };
  for (const auto& c : cases) {
    // Names the input in every failure of this pass, since the checks below do not print it
    // themselves.
    SCOPED_TRACE(c.In);
    EXPECT_EQ(AddSlash(c.In), c.AddSlash);
    EXPECT_EQ(RemoveSlash(c.In), c.RemoveSlash);
    EXPECT_EQ(AddStartSlash(c.In), c.AddStartSlash);
    EXPECT_EQ(RemoveStartSlash(c.In), c.RemoveStartSlash);
    EXPECT_EQ(AddPathSeparator(c.In), c.AddPathSeparator);
    EXPECT_EQ(AddBackSlashToFrontAndBack(c.In), c.AddFrontAndBack);
    EXPECT_EQ(RemoveBackSlashFromFrontAndBack(c.In), c.RemoveFrontAndBack);
  }
  // Another character stands for itself only.
  EXPECT_EQ(AddSlash("a", '|'), "a|");
  EXPECT_EQ(AddSlash("a|", '|'), "a|");
  // With another separator the ordinary slash is just text, so the bar is still added behind it.
  EXPECT_EQ(AddSlash("a/", '|'), "a/|");
  EXPECT_EQ(RemoveSlash("a|", '|'), "a");
  EXPECT_EQ(AddStartSlash("a", '|'), "|a");
  EXPECT_EQ(AddAnySlash("a"), "a/");
  EXPECT_EQ(AddAnySlash("a\\"), "a\\");
  EXPECT_EQ(AddAnySlash(""), "/");
  EXPECT_EQ(GetUnixFileName("C:\\a\\b/c"), "C:/a/b/c");
  EXPECT_EQ(GetWindowsFileName("/a/b\\c"), "\\a\\b\\c");
  EXPECT_EQ(GetShortUnixFileName("a\\Long Name.txt"), "a/Long Name.txt");
  // There are no separate short names here, so both conversions return the path unchanged.
  EXPECT_EQ(ToShortPath("/Long Name"), "/Long Name");
  EXPECT_EQ(ToLongPath("/Long Name"), "/Long Name");
}

TEST(Paths, RelativeAndExtensions) {
  struct RelCase {
    const char* Path;
    // Only a leading slash of either kind makes a path absolute. "C:\x" starts with a letter and
    // counts as relative, because there are no drives here.
    bool Relative;
  } rel[] = {{"/x", false}, {"\\x", false}, {"\\\\server\\x", false}, {"x/y", true},
             {"x\\y", true}, {"C:\\x", true},  {"", true}};
  for (const auto& c : rel) EXPECT_EQ(IsPathRelative(c.Path), c.Relative) << c.Path;

  struct ExtCase {
    const char* Name;
    bool Has;
    // The position of the last dot, counted from 1: in "a.b.c" it is 4. A dot in a folder name
    // does not count, and 0 means that there is no extension.
    int DotPos;
  } ext[] = {{"a.b.c", true, 4}, {"dir.d/name", false, 0}, {"dir.d\\name", false, 0},
             {"c:x", false, 0},  {".bashrc", true, 1},      {"name", false, 0}, {"", false, 0}};
  for (const auto& c : ext) {
    // Starts at a value that is never expected, which shows that the position is also written when
    // there is no extension.
    int pos = -1;
    EXPECT_EQ(HasExtension(c.Name, pos), c.Has) << c.Name;
    EXPECT_EQ(pos, c.DotPos) << c.Name;
  }

  struct SupplyCase {
    const char* Name;
    const char* Ext;
    // An extension is added only where none exists, so "name.c" stays. The dot may be given or
    // left out, and an empty extension adds no dot.
    const char* Result;
  } supply[] = {{"name", "tcc", "name.tcc"},       {"name", ".tcc", "name.tcc"},
                {"name.c", "tcc", "name.c"},       {"dir.d/name", "tcc", "dir.d/name.tcc"},
                {"x", "", "x"}};
  for (const auto& c : supply) EXPECT_EQ(SupplyFileExt(c.Name, c.Ext), c.Result) << c.Name;

  // The dot is replaced along with the forbidden characters, so a name passed with its extension
  // loses it as such. The blank is kept.
  EXPECT_EQ(RemoveBadCharactersFromFileName("a\"b*c.d/e:f<g>h?i\\j|k l"), "a_b_c_d_e_f_g_h_i_j_k l");
  // A slash anywhere in the name is enough; the path need not be absolute, and the file need not
  // exist.
  EXPECT_TRUE(IsFullPathToFile("dir/x.c"));
  EXPECT_TRUE(IsFullPathToFile("dir\\x.c"));
  EXPECT_FALSE(IsFullPathToFile("x.c"));
}

TEST(Paths, MinimizePathShrinksFolderByFolder) {
  // The caller supplies the measure. Here each character counts as one, so the limits below are
  // lengths in characters.
  auto chars = [](std::string_view s) { return static_cast<int>(s.size()); };
  struct Case {
    const char* Path;
    // Folders are dropped from the front until the text fits. The first path has 22 characters, so
    // at 21 it shrinks to "...\beta\file.txt" with 17, and at 14 to "...\file.txt" with 12. The
    // bare file name is the last step and is returned even when it is longer than the limit.
    int Max;
    const char* Result;
  } cases[] = {
      // No drives here: "C:" is a folder's name like any other, so the first step puts "..." in its place.
      {"C:\\alpha\\beta\\file.txt", 22, "C:\\alpha\\beta\\file.txt"},
      {"C:\\alpha\\beta\\file.txt", 21, "...\\beta\\file.txt"},
      {"C:\\alpha\\beta\\file.txt", 19, "...\\beta\\file.txt"},
      {"C:\\alpha\\beta\\file.txt", 14, "...\\file.txt"},
      {"C:\\alpha\\beta\\file.txt", 3, "file.txt"},
      {"C:\\a\\b\\file.txt", 14, "...\\b\\file.txt"},
      {"C:\\a\\b\\file.txt", 100000, "C:\\a\\b\\file.txt"},
      // the root stands where a drive would: /.../b/file.txt (15), /.../file.txt (13), .../file.txt, file.txt
      {"/a/b/file.txt", 12, ".../file.txt"},
      {"/a/b/file.txt", 11, "file.txt"},
      {"/usr/local/lib/x.so", 16, "/.../lib/x.so"},
      {"/usr/local/lib/x.so", 12, "/.../x.so"},
      {"/usr/local/lib/x.so", 8, ".../x.so"},
      {"/usr/local/lib/x.so", 1, "x.so"},
      {"/x.so", 1, "/x.so"},
      {"x.so", 1, "x.so"},
      // a ':' inside a name makes no drive: a path that fits stays as it is, one that does not loses folders
      {"/srv/build:2024/out/file.hex", 100000, "/srv/build:2024/out/file.hex"},
      {"/srv/build:2024/out/file.hex", 28, "/srv/build:2024/out/file.hex"},
      {"/srv/build:2024/out/file.hex", 20, "/.../out/file.hex"},
      {"/srv/build:2024/out/file.hex", 13, "/.../file.hex"},
      {"http://host/a/b/file.txt", 100000, "http://host/a/b/file.txt"},
      {"http://host/a/b/file.txt", 16, ".../a/b/file.txt"},  // via ...//host/a/b/ and .../host/a/b/
  };
  for (const auto& c : cases) EXPECT_EQ(MinimizePath(c.Path, chars, c.Max), c.Result) << c.Path << " " << c.Max;
}

TEST(Paths, NextUniqueFileName) {
  classlib::TStringList used;
  used.SetSorted(true);
  used.Add("C:\\p\\a.txt");
  used.Add("C:\\p\\a_1.txt");
  // The number goes before the extension and counts up past the names in use: "a.txt" and
  // "a_1.txt" are taken, so "a_2.txt" is next.
  EXPECT_EQ(GetNextUniqueFileName("C:\\p\\a.txt", used), "C:\\p\\a_2.txt");
  EXPECT_EQ(GetNextUniqueFileName("C:\\p\\b.txt", used), "C:\\p\\b.txt");
  EXPECT_EQ(GetNextUniqueFileName("c:\\P\\A.TXT", used), "c:\\P\\A_2.TXT");  // the list ignores case
  // The new name is not entered in the list. A caller that wants several names has to add each one
  // before asking again.
  EXPECT_EQ(used.Count(), 2);
}

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quill-rtl-files-XXXXXX";
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a literal.
    FDir = mkdtemp(tmpl);
  }
  void TearDown() override {
    // A folder without write permission could not be emptied, so the owner's rights are added back
    // before the removal.
    fs::permissions(FDir, fs::perms::all, fs::perm_options::add);
    fs::remove_all(FDir);
  }
  std::string Make(const std::string& rel, const std::string& content = "") const {
    // Missing parent folders are created as well, which lets a test lay out a whole tree by naming
    // only its files.
    fs::create_directories(fs::path(FDir + "/" + rel).parent_path());
    std::ofstream(FDir + "/" + rel, std::ios::binary) << content;
    return FDir + "/" + rel;
  }
  std::string FDir;
};

TEST_F(FileUtilsTest, FileIsTextual) {
  std::string text = "\t\n" + std::string(2000, 'x');
  struct Case {
    const char* Name;
    // Only the start of a file is examined: a zero byte at offset 1023 still makes it binary,
    // while one at offset 1100 goes unnoticed.
    int ZeroAt;  // -1: none
    bool Textual;
  } cases[] = {{"z1000", 1000, false}, {"z1100", 1100, true}, {"z1023", 1023, false}, {"none", -1, true}};
  for (const auto& c : cases) {
    std::string content = text;
    if (c.ZeroAt >= 0) content[static_cast<size_t>(c.ZeroAt)] = '\0';
    EXPECT_EQ(FileIsTextual(Make(c.Name, content)), c.Textual) << c.Name;
  }
  // An empty file has no byte that speaks against it, so it counts as text. A missing file and a
  // folder do not.
  EXPECT_TRUE(FileIsTextual(Make("empty")));
  EXPECT_TRUE(FileIsTextual(Make("allowed", "a\t\n\f\r\x1A")));
  // These values sit right beside the allowed control characters: 0x08 before the tab, 0x0B
  // between line feed and form feed, 0x0E after the carriage return, 0x19 and 0x1B around 0x1A.
  for (char bad : {'\x08', '\x0B', '\x0E', '\x19', '\x1B', '\x1F'})
    EXPECT_FALSE(FileIsTextual(Make("bad", std::string("ab") + bad))) << static_cast<int>(bad);
  EXPECT_FALSE(FileIsTextual(FDir + "/missing"));
  EXPECT_FALSE(FileIsTextual(FDir));
}

TEST_F(FileUtilsTest, AttributesAndReadOnly) {
  std::string f = Make("doc.txt", "x");
  // All four start as true, so the false values below must have been written by the call.
  bool ro = true, ar = true, sy = true, hi = true;
  ASSERT_TRUE(GetFileAttributes(f, ro, ar, sy, hi));
  EXPECT_FALSE(ro || ar || sy || hi);
  ASSERT_TRUE(GetFileAttributes(Make(".hidden"), ro, ar, sy, hi));
  // The hidden flag is derived from the dot at the start of the name.
  EXPECT_TRUE(hi);
  EXPECT_FALSE(GetFileAttributes(FDir + "/missing", ro, ar, sy, hi));

  EXPECT_FALSE(DocumentIsReadOnly(f));
  // The result tells whether something was changed, so setting a state that already holds gives
  // false, just as a missing file does.
  EXPECT_TRUE(SetFileReadOnly(f, true));
  EXPECT_TRUE(DocumentIsReadOnly(f));
  EXPECT_FALSE(SetFileReadOnly(f, true));  // already read-only: nothing to change
  EXPECT_TRUE(SetFileReadOnly(f, false));
  EXPECT_FALSE(DocumentIsReadOnly(f));
  EXPECT_FALSE(SetFileReadOnly(FDir + "/missing", true));
  EXPECT_FALSE(SetFileAttributes(f, false, false, false, true));  // hiding by attribute is not kept here
  EXPECT_FALSE(SetFileAttributes(f, false, true, false, false));

  int attr = 99;
  // 1 reports a failure and 0 a success. On failure the attribute is cleared, so the 99 from above
  // does not survive.
  EXPECT_EQ(GetFileMode(FDir + "/missing", attr), 1);
  EXPECT_EQ(attr, 0);
  EXPECT_EQ(GetFileMode(FDir, attr), 0);
  EXPECT_EQ(attr, classlib::faDirectory);
}

TEST_F(FileUtilsTest, SizesBeyondFourGigabytes) {
  std::string f = Make("sparse");
  // Stretches the file without writing data, so it takes hardly any disk space. 5 << 30 is
  // 5368709120; a size cut to 32 bits would come out as 1073741824.
  ASSERT_EQ(truncate(f.c_str(), 5LL << 30), 0);
  EXPECT_EQ(GetFileSizeByName(f), 5368709120LL);
  // Failure is reported as size 0, which a caller cannot tell from an empty file.
  EXPECT_EQ(GetFileSizeByName(FDir + "/missing"), 0);
  EXPECT_EQ(GetFileSizeByName(FDir), 0);
}

TEST_F(FileUtilsTest, FileTimes) {
  std::string f = Make("t.txt");
  std::string oldTz = getenv("TZ") ? getenv("TZ") : "";
  setenv("TZ", "XYZ-1", 1);  // one hour east of UTC, no summer time
  tzset();
  // access 2024-05-17 13:45:30 UTC, modification one day later; 1975 for the folder
  timespec times[2] = {{1715953530, 0}, {1715953530 + 86400, 250000000}};
  // The first entry is the access time and the second the modification time, so a mix-up of the
  // two shows as a wrong day.
  ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  // A packed DOS date and time. The upper half 0x58B1 holds 44 years after 1980, month 5 and day
  // 17. The lower half 0x6DAF holds hour 13, minute 45 and 15 units of two seconds.
  EXPECT_EQ(GetFileTimeAndConvert(f, eFTT_Accessed, eTZC_UTC), static_cast<int32_t>(0x58B16DAF));
  // The local time is one hour later, which adds 0x800 to the packed value, because the hour
  // starts at bit 11.
  EXPECT_EQ(GetFileTimeAndConvert(f, eFTT_Accessed, eTZC_LOCAL), static_cast<int32_t>(0x58B175AF));
  EXPECT_EQ(GetFileTimeAndConvert(f, eFTT_Modified, eTZC_UTC), static_cast<int32_t>(0x58B26DAF));
  // A folder gives -1 just as a missing file does; FolderAge below is the routine for folders.
  EXPECT_EQ(GetFileTimeAndConvert(FDir, eFTT_Modified, eTZC_UTC), -1);
  EXPECT_EQ(GetFileTimeAndConvert(FDir + "/missing", eFTT_Modified, eTZC_UTC), -1);
  timespec old[2] = {{157766400, 0}, {157766400, 0}};  // 1975-01-01: no DOS date
  ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), old, 0), 0);
  EXPECT_EQ(GetFileTimeAndConvert(f, eFTT_Modified, eTZC_UTC), -1);

  ASSERT_EQ(utimensat(AT_FDCWD, FDir.c_str(), times, 0), 0);
  classlib::TDateTime age = 0;
  EXPECT_TRUE(FolderAge(FDir, age));
  // The result is local time, so 13:45 UTC becomes 14:45, and the 250 milliseconds that the packed
  // format cannot hold are kept.
  EXPECT_EQ(age, classlib::EncodeDate(2024, 5, 18) + classlib::EncodeTime(14, 45, 30, 250));
  EXPECT_FALSE(FolderAge(f, age));
  if (oldTz.empty())
    unsetenv("TZ");
  else
    setenv("TZ", oldTz.c_str(), 1);
  // The C library has to read TZ again, or later tests would go on using the zone set above.
  tzset();
}

TEST_F(FileUtilsTest, TemporaryFiles) {
  std::string oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  // Sends the new files into the test folder, where TearDown removes them.
  setenv("TMPDIR", FDir.c_str(), 1);
  std::string a = GetTemporaryFileName(), b = GetTemporaryFileName(), c = MakeTempFileName();
  if (oldTmp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", oldTmp.c_str(), 1);
  EXPECT_EQ(a.substr(0, FDir.size() + 4), FDir + "/Pro");
  // A slash, "Pro" and six generated characters make ten. The name from MakeTempFileName has no
  // prefix and is therefore only seven longer than the folder.
  EXPECT_EQ(a.size(), FDir.size() + 10);
  EXPECT_NE(a, b);
  EXPECT_EQ(c.size(), FDir.size() + 7);
  for (const auto& n : {a, b, c}) {
    // The files exist already when their names are returned, and that reserves the names.
    struct stat st {};
    ASSERT_EQ(stat(n.c_str(), &st), 0) << n;
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // made by mkstemp: private to the user
  }
}

TEST_F(FileUtilsTest, ReadTextFromFileAndTheIOResult) {
  // The result of an earlier file operation stays stored until it is fetched, so the test starts
  // by clearing it.
  ClearIOResult();
  std::string f = Make("lines.txt", "one\r\ntwo\n" + std::string(300, 'w') + "\nlast");
  classlib::TStringList lines;
  lines.Add("kept");
  ReadTextFromFile(f, lines);
  // Reading adds to the list: "kept" plus four lines. The last line counts although no line end
  // follows it.
  EXPECT_EQ(lines.Count(), 5);
  EXPECT_EQ(lines[1], "one");
  EXPECT_EQ(lines[2], "two");
  // A line is cut at 255 characters. The other 45 are dropped and do not turn into a line of their
  // own.
  EXPECT_EQ(lines[3], std::string(255, 'w'));
  EXPECT_EQ(lines[4], "last");
  EXPECT_EQ(ClearIOResult(), 0);
  ReadTextFromFile(FDir + "/missing", lines);
  EXPECT_EQ(lines.Count(), 5);
  // A missing file leaves the list alone and raises nothing; the error number waits here. Fetching
  // it also clears it, so the next call gives 0.
  EXPECT_EQ(ClearIOResult(), ENOENT);
  EXPECT_EQ(ResetIOChecker(), 0);

  EXPECT_EQ(FileMode(), 2);
  EXPECT_EQ(SetFileModeForReading(), 0);
  EXPECT_EQ(FileMode(), 0);
  // Goes back to the mode that was in force before the last setter, here 2.
  ResetFileMode();
  EXPECT_EQ(FileMode(), 2);
  SetFileModeForWriting();
  EXPECT_EQ(FileMode(), 1);
  SetFileModeForReadingAndWriting();
  // The last setter ran while the mode was 1, so 1 is what it saved and what comes back now, not
  // the 2 from the start.
  ResetFileMode();
  EXPECT_EQ(FileMode(), 1);  // back to the mode saved by the last setter
  // Leaves the mode at 2, the value that the first check of this section expects.
  SetFileModeForReadingAndWriting();
}

TEST_F(FileUtilsTest, FoldersAndStructuredStorage) {
  // Backslashes are accepted as separators, and both missing levels are created in one call.
  EXPECT_TRUE(FindOrCreateFolder(FDir + "\\a\\b"));
  EXPECT_TRUE(classlib::DirectoryExists(FDir + "/a/b"));
  std::string f = Make("x");
  // A plain file stands where a folder would be needed. The call reports that by its result and
  // does not raise.
  EXPECT_FALSE(FindOrCreateFolder(f + "/sub"));

  std::string cf = Make("doc.SchDoc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest");
  EXPECT_TRUE(IsFullPathToExistingStructuredStorage(cf));
  // Only the first four of the eight leading bytes are there, and that is not enough.
  EXPECT_FALSE(IsFullPathToExistingStructuredStorage(Make("plain.txt", "\xD0\xCF\x11\xE0")));
  EXPECT_TRUE(IsFullPathToExistingFile(cf));
  EXPECT_FALSE(IsFullPathToExistingFile(FDir + "/missing"));
}

TEST_F(FileUtilsTest, WalksAreOrderedAndSurviveLinkLoops) {
  Make("b.txt");
  Make("A.txt");
  Make("sub1/x.c");
  Make("sub1/deep/target.h");
  Make("sub2/Target.H");
  ASSERT_EQ(symlink(FDir.c_str(), (FDir + "/loop").c_str()), 0);  // a folder link back to the top
  const std::string d = FDir + "/";

  classlib::TStringList list;
  list.Add("kept");
  // Lists files and folders of one level together and adds them behind the existing entry.
  GetAllFilePathsInDirectory(FDir, list);
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"kept", d + "A.txt", d + "b.txt", d + "loop", d + "sub1",
                                                         d + "sub2"}));
  list.Clear();
  // Files only: the link is left out because it leads to a folder.
  GetAllFilePathsInFolder(FDir, false, list);
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{d + "A.txt", d + "b.txt"}));
  list.Clear();
  // The backslash at the end must not show up in the results. The walk goes into the real
  // subfolders but not into the link, or it would come back to the top again and again.
  GetAllFilePathsInFolder(FDir + "\\", true, list);
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{d + "A.txt", d + "b.txt", d + "sub1/x.c",
                                                         d + "sub1/deep/target.h", d + "sub2/Target.H"}));
  list.Clear();
  GetAllFolderPathsInFolder(FDir, true, list);
  // The folders of one level come before those further down, so "sub2" precedes "sub1/deep". The
  // link is listed as a folder but not entered.
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{d + "loop", d + "sub1", d + "sub2", d + "sub1/deep"}));

  std::string found = "stale";
  EXPECT_TRUE(FindFileInFolderBranch("target.h", found, FDir));
  EXPECT_EQ(found, d + "sub1/deep/target.h");
  EXPECT_FALSE(FindFileInFolderBranch("TARGET.h", found, FDir));  // names are matched as written
  // A failed search empties the output, so an earlier hit cannot be taken for the new result.
  EXPECT_EQ(found, "");
  EXPECT_TRUE(FindFileInFolderBranch_ReturnStoredName("TARGET.H", FDir, found));
  // Both target.h and Target.H match when case is ignored. The one in sub1 is reached first, and
  // its name is returned as stored on disk, not as asked for.
  EXPECT_EQ(found, d + "sub1/deep/target.h");
  EXPECT_TRUE(FindFileInFolderBranch_ReturnStoredName("X.C", FDir, found));
  EXPECT_EQ(found, d + "sub1/x.c");
  EXPECT_FALSE(FindFileInFolderBranch_ReturnStoredName("none.c", FDir, found));
}

TEST_F(FileUtilsTest, LongFileNameAsStored) {
  Make("Sub/File.TXT");
  // Every part of the path is looked up without regard to case and replaced by its stored
  // spelling. Backslashes come back as forward slashes.
  EXPECT_EQ(GetLongFileNameThatExists(FDir + "/sub/file.txt"), FDir + "/Sub/File.TXT");
  EXPECT_EQ(GetLongFileNameThatExists(FDir + "\\SUB\\File.TXT"), FDir + "/Sub/File.TXT");
  EXPECT_EQ(GetLongFileNameThatExists(FDir + "/sub/"), FDir + "/Sub/");
  // One missing part leaves the whole text as given: even "sub", which does exist as "Sub", is not
  // corrected.
  EXPECT_EQ(GetLongFileNameThatExists(FDir + "/sub/none.txt"), FDir + "/sub/none.txt");
  EXPECT_EQ(GetFullFileName(FDir + "/Sub/../Sub/File.TXT"), FDir + "/Sub/File.TXT");
  EXPECT_EQ(GetFullFileName(""), "");
}
