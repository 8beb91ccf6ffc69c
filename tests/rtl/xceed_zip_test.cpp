#include "rtl/xceed_zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/helper/child_probe.h"
#include "rtl/file_search.h"

namespace fs = std::filesystem;
using namespace rtl;

namespace {

TEST(MatchesFileMask, SystemMaskRulesWithCaseIgnored) {
  const struct {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.tcc", "X.TCC", true},        {"*.TCC", "proj.tcc", true},   {"*.tcc", "x.tcc.bak", false},
      {"*.*", "Makefile", true},       {"*.*", "a.b.c", true},        {"*", "", true},
      {"a?c", "ABC", true},            {"a?c", "ac", false},          {"a*", "a", true},
      {"a.*", "a", true},              {"a.*", "ab", false},          {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbx", false},       {"", "", true},                {"", "x", false},
      {"main.c", "MAIN.C", true},      {"?", "", false},              {"*.c", ".c", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesFileMask(c.mask, c.name), c.match) << c.mask << " / " << c.name;
}

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FTemp = childprobe::MakeTempFolder();
    ASSERT_FALSE(FTemp.empty());
    Write("src/a.txt", "alpha");
    Write("src/b.TCC", "beta");
    Write("src/sub/c.txt", "gamma");
  }
  void TearDown() override { fs::remove_all(FTemp); }

  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories(fs::path(FTemp + "/" + rel).parent_path());
    std::ofstream(FTemp + "/" + rel, std::ios::binary) << text;
  }
  std::string Read(const std::string& rel) {
    std::ifstream in(FTemp + "/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Exists(const std::string& rel) { return fs::exists(FTemp + "/" + rel); }

  std::vector<std::string> Listed(const std::string& archive) {
    classlib::TStringList list;
    EXPECT_TRUE(ListFilesFromArchive(archive, list));
    auto v = list.ToVector();
    std::sort(v.begin(), v.end());
    return v;
  }

  // An archive written with libzip directly, holding the given entry names (each with its name as text).
  std::string MakeArchive(const std::string& rel, const std::vector<std::string>& names) {
    std::string path = FTemp + "/" + rel;
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(za, nullptr);
    for (const auto& n : names) {
      zip_source_t* src = zip_source_buffer(za, n.c_str(), n.size(), 0);
      EXPECT_GE(zip_file_add(za, n.c_str(), src, 0), 0) << n;
    }
    EXPECT_EQ(zip_close(za), 0);
    return path;
  }

  std::string FTemp;
};

TEST_F(ZipTest, RoundTripKeepsNamesFoldersAndContent) {
  std::string archive = FTemp + "/out/pack.zip";
  fs::create_directories(FTemp + "/out");
  TXCeedZip zip(archive);
  zip.SetBasePath(FTemp + "/src");
  zip.SetProcessSubfolders(true);
  zip.AddFilesToProcess("*");
  ASSERT_EQ(zip.Zip(), zecOK);
  EXPECT_EQ(Listed(archive), (std::vector<std::string>{"a.txt", "b.TCC", "sub/c.txt"}));

  TXCeedZip unzip(archive);
  unzip.SetUnzipToFolder(FTemp + "/x");
  unzip.SetProcessSubfolders(true);
  ASSERT_EQ(unzip.UnZip(), zecOK);
  EXPECT_EQ(Read("x/a.txt"), "alpha");
  EXPECT_EQ(Read("x/b.TCC"), "beta");
  EXPECT_EQ(Read("x/sub/c.txt"), "gamma");
}

TEST_F(ZipTest, ArchiveRoutinesFilterFlattenAndReplace) {
  std::string archive = FTemp + "/pack.zip";
  ASSERT_TRUE(AddFilesToArchive(archive, FTemp + "/src/*.txt"));
  ASSERT_TRUE(AddFilesToArchive(archive, FTemp + "/src/sub/*.txt"));
  ASSERT_TRUE(AddFilesToArchive(archive, FTemp + "/src/*.tcc"));  // the mask ignores case
  EXPECT_EQ(Listed(archive), (std::vector<std::string>{"a.txt", "b.TCC", "c.txt"}));
  Write("src/a.txt", "alpha 2");
  ASSERT_TRUE(AddFilesToArchive(archive, FTemp + "/src/a.txt"));  // replaces the entry
  EXPECT_EQ(Listed(archive).size(), 3u);
  EXPECT_FALSE(AddFilesToArchive(archive, FTemp + "/src/*.none"));

  ASSERT_TRUE(ExtractFilesFromArchive(archive, FTemp + "/t1", "*.TXT"));
  EXPECT_EQ(Read("t1/a.txt"), "alpha 2");
  EXPECT_EQ(Read("t1/c.txt"), "gamma");
  EXPECT_FALSE(Exists("t1/b.TCC"));

  classlib::TStringList patterns;
  patterns.Add(FTemp + "/src/sub/c.txt");
  patterns.Add(FTemp + "/src/b.TCC");
  ASSERT_TRUE(CreateZipFile(FTemp + "/kept.zip", patterns, true));
  std::string prefix = fs::path(FTemp).relative_path().string() + "/src/";
  EXPECT_EQ(Listed(FTemp + "/kept.zip"), (std::vector<std::string>{prefix + "b.TCC", prefix + "sub/c.txt"}));
  ASSERT_TRUE(ExtractFilesFromArchiveUsingPassword(FTemp + "/kept.zip", FTemp + "/t2", "c.txt", "", true));
  EXPECT_EQ(Read("t2/" + prefix + "sub/c.txt"), "gamma");
  EXPECT_FALSE(Exists("t2/" + prefix + "b.TCC"));
}

TEST_F(ZipTest, FailuresAreReported) {
  classlib::TStringList patterns;
  patterns.Add(FTemp + "/src/*.none");
  EXPECT_FALSE(CreateZipFile(FTemp + "/empty.zip", patterns, false));
  patterns.Clear();
  patterns.Add(FTemp + "/src/a.txt");
  EXPECT_FALSE(CreateZipFile(FTemp + "/no/such/folder/x.zip", patterns, false));
  EXPECT_TRUE(CreateZipFile(FTemp + "/x.zip", patterns, false));

  // A missing archive leaves the target folder alone.
  EXPECT_FALSE(ExtractFilesFromArchive(FTemp + "/missing.zip", FTemp + "/never", "*"));
  EXPECT_FALSE(Exists("never"));
  classlib::TStringList list;
  list.Add("kept");
  EXPECT_FALSE(ListFilesFromArchive(FTemp + "/missing.zip", list));
  EXPECT_EQ(list.Count(), 1);

  std::string notZip = FTemp + "/src/a.txt";
  TXCeedZip bad(notZip);
  int32_t code = bad.List();
  EXPECT_EQ(code, ZIP_ER_NOZIP);
  EXPECT_NE(bad.GetErrorMessage(code).find("a.txt"), std::string::npos);
}

TEST_F(ZipTest, PasswordProtectedEntries) {
  std::string archive = FTemp + "/secret.zip";
  ASSERT_TRUE(AddFilesToArchiveUsingPassword(archive, FTemp + "/src/a.txt", "s3cret"));
  EXPECT_FALSE(ExtractFilesFromArchive(archive, FTemp + "/nopw", "*"));
  EXPECT_FALSE(ExtractFilesFromArchiveUsingPassword(archive, FTemp + "/wrong", "*", "other", false));
  EXPECT_FALSE(Exists("nopw/a.txt"));
  EXPECT_FALSE(Exists("wrong/a.txt"));
  ASSERT_TRUE(ExtractFilesFromArchiveUsingPassword(archive, FTemp + "/right", "*", "s3cret", false));
  EXPECT_EQ(Read("right/a.txt"), "alpha");
}

TEST_F(ZipTest, EntriesLeadingOutsideTheTargetAreRefused) {
  const std::vector<std::string> unsafe = {"../evil.txt", "a/../../evil.txt", "/tmp/quill-evil.txt",
                                           "..\\evil.txt", "C:\\evil.txt"};
  for (const auto& name : unsafe) {
    std::string archive = MakeArchive("bad.zip", {"good.txt", name});
    fs::remove_all(FTemp + "/t/deep");
    fs::create_directories(FTemp + "/t/deep");
    TXCeedZip zip(archive);
    zip.SetUnzipToFolder(FTemp + "/t/deep");
    zip.SetProcessSubfolders(true);
    int32_t code = zip.UnZip();
    EXPECT_EQ(code, zecUnsafeEntryName) << name;
    EXPECT_NE(zip.GetErrorMessage(code).find(name), std::string::npos) << zip.GetErrorMessage(code);
    EXPECT_FALSE(Exists("t/deep/good.txt")) << name;  // nothing of such an archive is written
    EXPECT_FALSE(Exists("t/evil.txt")) << name;
    EXPECT_FALSE(Exists("evil.txt")) << name;
    EXPECT_FALSE(fs::exists("/tmp/quill-evil.txt")) << name;
    EXPECT_FALSE(ExtractFilesFromArchiveUsingPassword(archive, FTemp + "/t/deep", "*", "", true)) << name;
    EXPECT_FALSE(Exists("t/evil.txt")) << name;
  }

  // A folder of the target that links elsewhere carries nothing out.
  fs::create_directories(FTemp + "/elsewhere");
  fs::create_directories(FTemp + "/t2");
  fs::create_directory_symlink(FTemp + "/elsewhere", FTemp + "/t2/link");
  std::string archive = MakeArchive("link.zip", {"link/x.txt"});
  EXPECT_FALSE(ExtractFilesFromArchiveUsingPassword(archive, FTemp + "/t2", "*", "", true));
  EXPECT_FALSE(Exists("elsewhere/x.txt"));
}

TEST_F(ZipTest, HandlersHearProgressAndCompletion) {
  std::string archive = FTemp + "/pack.zip";
  struct TSeen {
    std::vector<int32_t> Types, Percents, Results, Files;
    std::vector<std::string> Names, Archives;
  } seen;
  auto record = [&](TXCeedZip*, const TXceedStatus& s) {
    seen.Types.push_back(s.ReportType);
    if (s.ReportType == 10) seen.Percents.push_back(s.Percent);
    if (s.ReportType == 10 && !s.CurrentFile.empty()) seen.Names.push_back(s.CurrentFile);
    if (s.ReportType == 12) {
      seen.Results.push_back(s.Result);
      seen.Files.push_back(s.FilesProcessed);
    }
    seen.Archives.push_back(s.ZipFileName);
  };
  TXCeedZip zip(archive);
  zip.OnGlobalStatus = record;
  zip.OnProcessCompleted = record;
  zip.SetBasePath(FTemp + "/src");
  zip.SetProcessSubfolders(true);
  zip.AddFilesToProcess("*");
  ASSERT_EQ(zip.Zip(), zecOK);
  ASSERT_GE(seen.Percents.size(), 1u);
  EXPECT_EQ(seen.Percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.Percents.begin(), seen.Percents.end()));
  EXPECT_EQ(seen.Types.back(), 12);  // completion comes last, once
  EXPECT_EQ(std::count(seen.Types.begin(), seen.Types.end(), 12), 1);
  EXPECT_EQ(seen.Results, std::vector<int32_t>{0});
  EXPECT_EQ(seen.Files, std::vector<int32_t>{3});
  EXPECT_EQ(seen.Archives.back(), archive);

  seen = {};
  TXCeedZip unzip(archive);
  unzip.OnGlobalStatus = record;
  unzip.OnProcessCompleted = record;
  unzip.SetUnzipToFolder(FTemp + "/x");
  unzip.SetProcessSubfolders(true);
  ASSERT_EQ(unzip.UnZip(), zecOK);
  // One report per entry (0, 33, 66 of three), then the end.
  EXPECT_EQ(seen.Percents, (std::vector<int32_t>{0, 33, 66, 100}));
  EXPECT_EQ(seen.Names, (std::vector<std::string>{"a.txt", "b.TCC", "sub/c.txt"}));
  EXPECT_EQ(seen.Results, std::vector<int32_t>{0});
  EXPECT_EQ(seen.Files, std::vector<int32_t>{3});

  // A failing operation completes too, with its code; listing reports only its completion.
  seen = {};
  TXCeedZip missing(FTemp + "/none.zip");
  missing.OnGlobalStatus = record;
  missing.OnProcessCompleted = record;
  int32_t code = missing.List();
  EXPECT_NE(code, 0);
  EXPECT_EQ(seen.Types, std::vector<int32_t>{12});
  EXPECT_EQ(seen.Results, std::vector<int32_t>{code});
  EXPECT_EQ(seen.Archives, std::vector<std::string>{FTemp + "/none.zip"});
}

TEST_F(ZipTest, AbortFromAHandlerLeavesTheArchiveAsItWas) {
  std::string archive = FTemp + "/pack.zip";
  ASSERT_TRUE(AddFilesToArchive(archive, FTemp + "/src/a.txt"));
  std::string before = Read("pack.zip");
  ASSERT_FALSE(before.empty());

  Write("src/big.bin", std::string(1 << 20, 'z'));
  TXCeedZip zip(archive);
  int32_t completed = -1;
  zip.OnGlobalStatus = [](TXCeedZip* sender, const TXceedStatus&) { sender->Abort(); };
  zip.OnProcessCompleted = [&](TXCeedZip*, const TXceedStatus& s) { completed = s.Result; };
  zip.SetPreservePaths(false);
  zip.AddFilesToProcess(FTemp + "/src/*");
  EXPECT_EQ(zip.Zip(), ZIP_ER_CANCELLED);
  EXPECT_EQ(completed, ZIP_ER_CANCELLED);
  EXPECT_EQ(Read("pack.zip"), before);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(FTemp)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"pack.zip", "src"}));  // no temporary copy stays behind

  // An unzip stops before its next entry.
  TXCeedZip unzip(archive);
  unzip.SetUnzipToFolder(FTemp + "/x");
  unzip.OnGlobalStatus = [](TXCeedZip* sender, const TXceedStatus&) { sender->Abort(); };
  EXPECT_EQ(unzip.UnZip(), ZIP_ER_CANCELLED);
  EXPECT_FALSE(Exists("x/a.txt"));

  // The next operation starts afresh.
  zip.OnGlobalStatus = nullptr;
  EXPECT_EQ(zip.Zip(), zecOK);
  EXPECT_EQ(Listed(archive), (std::vector<std::string>{"a.txt", "b.TCC", "big.bin"}));
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// With a TempFolder the new archive is written there, in a folder of its own, and moved into place: nothing
// is written beside the archive until it is whole, and the temporary folder goes.
TEST_F(ZipTest, ATempFolderHoldsTheArchiveWhileItIsBuilt) {
  const std::string archive = FTemp + "/out/pack.zip";
  fs::create_directories(FTemp + "/out");
  fs::create_directories(FTemp + "/work");
  ASSERT_TRUE(AddFilesToArchive(archive, FTemp + "/src/a.txt"));
  struct {
    std::vector<std::string> Work, Beside;
  } during;
  TXCeedZip zip(archive);
  zip.SetTempFolder(FTemp + "/work");
  zip.SetPreservePaths(false);
  zip.AddFilesToProcess(FTemp + "/src/*.TCC");
  zip.OnGlobalStatus = [&](TXCeedZip*, const TXceedStatus&) {
    if (!during.Work.empty()) return;
    for (const auto& e : fs::recursive_directory_iterator(FTemp + "/work"))
      if (e.is_regular_file()) during.Work.push_back(e.path().filename().string());
    during.Beside = Entries(FTemp + "/out");
  };
  ASSERT_EQ(zip.Zip(), zecOK) << zip.GetErrorMessage(zip.Zip());
  // While libzip wrote the new archive, its files were in the temporary folder and only the old archive
  // stood beside the target.
  ASSERT_FALSE(during.Work.empty());
  for (const std::string& name : during.Work) EXPECT_EQ(name.rfind("pack.zip", 0), 0u) << name;
  EXPECT_EQ(during.Beside, std::vector<std::string>{"pack.zip"});
  // The old entries are kept, the new one added, and the work folder is empty again.
  EXPECT_EQ(Listed(archive), (std::vector<std::string>{"a.txt", "b.TCC"}));
  EXPECT_TRUE(Entries(FTemp + "/work").empty());
  EXPECT_EQ(Entries(FTemp + "/out"), std::vector<std::string>{"pack.zip"});

  // A new archive is made the same way.
  TXCeedZip fresh(FTemp + "/out/new.zip");
  fresh.SetTempFolder(FTemp + "/work");
  fresh.AddFilesToProcess(FTemp + "/src/a.txt");
  fresh.SetPreservePaths(false);
  ASSERT_EQ(fresh.Zip(), zecOK);
  EXPECT_EQ(Listed(FTemp + "/out/new.zip"), std::vector<std::string>{"a.txt"});
  EXPECT_TRUE(Entries(FTemp + "/work").empty());

  // A temporary folder that is not there fails, names it and leaves the archive as it was.
  const std::string before = Read("out/pack.zip");
  TXCeedZip lost(archive);
  lost.SetTempFolder(FTemp + "/nowhere");
  lost.AddFilesToProcess(FTemp + "/src/sub/c.txt");
  const int32_t code = lost.Zip();
  EXPECT_EQ(code, zecFileError);
  EXPECT_NE(lost.GetErrorMessage(code).find(FTemp + "/nowhere"), std::string::npos) << lost.GetErrorMessage(code);
  EXPECT_EQ(Read("out/pack.zip"), before);
}

// A temporary folder on another file system: the finished archive is copied beside the target and renamed
// over it.
TEST_F(ZipTest, ATempFolderOnAnotherFileSystem) {
  struct stat here {}, shm {};
  if (::stat(FTemp.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  const fs::path work = fs::path("/dev/shm") / ("qm-zip-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const std::string archive = FTemp + "/pack.zip";
  TXCeedZip zip(archive);
  zip.SetTempFolder(work.string());
  zip.SetPreservePaths(false);
  zip.AddFilesToProcess(FTemp + "/src/*.txt");
  EXPECT_EQ(zip.Zip(), zecOK);
  EXPECT_EQ(Listed(archive), (std::vector<std::string>{"a.txt"}));
  EXPECT_TRUE(Entries(work).empty());
  EXPECT_EQ(Entries(FTemp), (std::vector<std::string>{"pack.zip", "src"}));
  fs::remove_all(work);
}

// libzip cannot change an archive in place: without a temporary file the archive is written as with one.
TEST_F(ZipTest, WithoutATemporaryFileTheArchiveIsWrittenAsWithOne) {
  const std::string archive = FTemp + "/pack.zip";
  TXCeedZip zip(archive);
  EXPECT_TRUE(zip.UseTempFile());
  zip.SetUseTempFile(false);
  EXPECT_FALSE(zip.UseTempFile());
  zip.SetPreservePaths(false);
  zip.AddFilesToProcess(FTemp + "/src/*.txt");
  EXPECT_EQ(zip.Zip(), zecOK);
  EXPECT_EQ(Listed(archive), (std::vector<std::string>{"a.txt"}));
}

}  // namespace

// A mask that takes in the archive's own folder never takes the archive in: zipped again and again, it
// keeps the same entries and does not grow.
TEST_F(ZipTest, TheArchiveIsNeverOneOfItsOwnEntries) {
  const struct {
    const char* Archive;  // below FTemp
    bool Subfolders;
  } cases[] = {{"src/pack.zip", false}, {"src/sub/pack.zip", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Archive);
    const std::string archive = FTemp + "/" + c.Archive;
    std::vector<uintmax_t> sizes;
    for (int run = 0; run < 3; ++run) {
      TXCeedZip zip(archive);
      zip.SetBasePath(FTemp + "/src");
      zip.SetProcessSubfolders(c.Subfolders);
      zip.AddFilesToProcess("*");
      ASSERT_EQ(zip.Zip(), zecOK) << zip.GetErrorMessage(zecOK);
      sizes.push_back(fs::file_size(archive));
    }
    EXPECT_EQ(Listed(archive), c.Subfolders ? (std::vector<std::string>{"a.txt", "b.TCC", "sub/c.txt"})
                                            : (std::vector<std::string>{"a.txt", "b.TCC"}));
    EXPECT_EQ(sizes[2], sizes[0]);
    fs::remove(archive);
  }
  // The archive routine with a mask of the archive's own folder, likewise.
  const std::string archive = FTemp + "/src/all.zip";
  ASSERT_TRUE(AddFilesToArchive(archive, FTemp + "/src/*"));
  ASSERT_TRUE(AddFilesToArchive(archive, FTemp + "/src/*"));
  EXPECT_EQ(Listed(archive), (std::vector<std::string>{"a.txt", "b.TCC"}));
}

// The message of a failure is the failure's own, whatever errno holds by the time it is asked for; a code
// that did not fail here gets its words without a cause made up from errno.
TEST_F(ZipTest, AFailureKeepsItsOwnText) {
  // A file where the archive's folder should be (at opening), and an archive whose folder is missing (its
  // temporary file made at the end of the zip).
  TXCeedZip folder(FTemp + "/src/a.txt/x.zip");
  TXCeedZip lost(FTemp + "/no/such/x.zip");
  lost.AddFilesToProcess(FTemp + "/src/a.txt");
  const struct {
    TXCeedZip* Zip;
    int32_t Code;
    int Cause;
    const char* Name;  // the archive's, in the message
  } cases[] = {{&folder, folder.List(), ENOTDIR, "a.txt/x.zip"}, {&lost, lost.Zip(), ENOENT, "x.zip"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_NE(c.Code, zecOK);
    errno = EACCES;
    const std::string message = c.Zip->GetErrorMessage(c.Code);
    EXPECT_NE(message.find(std::strerror(c.Cause)), std::string::npos) << message;
    EXPECT_EQ(message.find(std::strerror(EACCES)), std::string::npos) << message;
    EXPECT_NE(message.find(c.Name), std::string::npos) << message;
  }
  errno = EACCES;
  EXPECT_EQ(folder.GetErrorMessage(ZIP_ER_WRITE), "Write error");
}
