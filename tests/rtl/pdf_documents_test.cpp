/*
 * Drives the routines that open PDF files, pages, links and named destinations, and checks which
 * program would start, with which arguments, and what the reader is told afterwards. The fixture
 * gives each test its own folder holding registry files, an installation folder and a document,
 * and puts recording fakes in place of the launcher, the reader's command channel and the warning
 * form. A test first writes registry entries that decide the reader and its version, then opens
 * something and compares the records. One test starts a real script instead. The last two tests
 * cover building and coding web addresses and the command that opens a mail composer.
 */
#include "rtl/pdf_documents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_run.h"
#include "platform/registry_store.h"
#include "rtl/folders.h"
#include "rtl/system_utils.h"
#include "rtl/web_addresses.h"
#include "tests/support/wait_until.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

using TArgv = std::vector<std::string>;

// Records what would be started and what the reader would be told; the warning form is a fake that
// answers whether its box was ticked.
class PdfDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and neighbouring tests out of each
    // other's folder.
    FRoot = fs::temp_directory_path() / ("qm-pdf-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FRoot / "registry");
    fs::create_directories(FRoot / "inst" / "Help");
    fs::create_directories(FRoot / "docs");
    setenv("QUILLMARK_REGISTRY", (FRoot / "registry").c_str(), 1);
    // The cache is dropped after the registry folder changes, so that entries read earlier cannot
    // answer for this test.
    platform::ClearRegistryCache();
    SetInstallationFolder((FRoot / "inst").string());
    Manual = (FRoot / "docs" / "Manual.pdf").string();
    std::ofstream(Manual) << "%PDF";
    // The three fakes hold this, so TearDown has to replace them before the fixture is destroyed.
    // StartSucceeds and TickOnWarning are read when a fake is called, which lets a test change
    // them halfway.
    SetProgramLauncher([this](const TArgv& argv) {
      Started.push_back(argv);
      return StartSucceeds;
    });
    SetPDFReaderCommandChannel([this](const std::string& text) {
      Told.push_back(text);
      return true;
    });
    SetAcrobatReaderWarningForm([this] {
      ++Warnings;
      return TickOnWarning;
    });
  }
  void TearDown() override {
    SetProgramLauncher({});
    SetPDFReaderCommandChannel({});
    SetAcrobatReaderWarningForm({});
    SetInstallationFolder("");
    unsetenv("QUILLMARK_REGISTRY");
    platform::ClearRegistryCache();
    fs::remove_all(FRoot);
  }
  // The reader's registration and the version keys, as HKEY_CLASSES_ROOT entries.
  void Classes(const std::string& text) {
    // Each call replaces the whole file, so entries from an earlier call are gone; the cache has
    // to be dropped for the new text to be seen.
    std::ofstream(FRoot / "registry" / "HKEY_CLASSES_ROOT.ini") << text;
    platform::ClearRegistryCache();
  }
  // Registers a reader whose path contains a blank and, unless the key is empty, adds a bare
  // section that stands for a registered control and decides the version.
  void Reader(const std::string& versionKey) {
    Classes("[acrobat\\Shell\\Open\\Command]\n@=\"/opt/Reader 9/acroread\" /u \"%1\"\n" +
            (versionKey.empty() ? "" : "[" + versionKey + "]\n"));
  }
  // Empties the records between table rows; StartSucceeds and TickOnWarning keep their values.
  void Clear() {
    Started.clear();
    Told.clear();
    Warnings = 0;
  }

  fs::path FRoot;
  std::string Manual;
  std::vector<TArgv> Started;
  std::vector<std::string> Told;
  int Warnings = 0;
  bool StartSucceeds = true;
  bool TickOnWarning = false;
};

const std::string kReader = "/opt/Reader 9/acroread";

}  // namespace

TEST_F(PdfDocuments, TheReaderCommandFromTheRegistry) {
  EXPECT_EQ(GetPDFReaderCommand(), "");
  EXPECT_EQ(GetPDFReaderArguments(), TArgv{});
  Reader("");
  // The quotes keep the path with its blank together as one argument, while "/u" and the "%1"
  // placeholder are removed.
  EXPECT_EQ(GetPDFReaderArguments(), TArgv{kReader});
  EXPECT_EQ(GetPDFReaderCommand(), "\"/opt/Reader 9/acroread\"");
  // Through the file type of .PDF; "/u" goes only as an argument of its own.
  Classes("[.PDF]\n@=AcroExch.Document\n[AcroExch.Document\\Shell\\Open\\Command]\n"
          "@=/usr/local/bin/reader -n /U %1 /unique\n");
  EXPECT_EQ(GetPDFReaderArguments(), (TArgv{"/usr/local/bin/reader", "-n", "/unique"}));
  // The three blanks are what surrounded the removed "/U" and "%1"; the rest of the command keeps
  // its spacing.
  EXPECT_EQ(GetPDFReaderCommand(), "/usr/local/bin/reader -n   /unique");
}

TEST_F(PdfDocuments, VersionsFromTheRegisteredControls) {
  struct Case {
    const char* Key;
    int Version;
  } cases[] = {{"AcroPDF.PDF.1", 7}, {"PDF.PdfCtrl.1", 4}, {"PDF.PdfCtrl.5", 5}, {"PDF.PdfCtrl.6", 6},
               {"PDF.PdfCtrl.10", 10}, {"", 4}};
  // AcroPDF.PDF.1 means version 7. For PDF.PdfCtrl the ending gives the version, read as a whole
  // number so that 10 is not taken for 1, except that ending 1 means 4. No key at all also gives
  // 4.
  for (const auto& c : cases) {
    Reader(c.Key);
    EXPECT_EQ(GetPDFReaderVersion(GetPDFReaderCommand()), c.Version) << c.Key;
  }
  // The program's own version: none here, and an unreadable program counts as the oldest reader too.
  Classes("");
  EXPECT_EQ(GetPDFReaderVersion("/bin/sh -c x"), 4);
  EXPECT_EQ(GetPDFReaderVersion("\"/no/such reader\" /s"), 4);
  EXPECT_EQ(GetPDFReaderVersion(""), 4);
}

TEST_F(PdfDocuments, PagesByReaderVersion) {
  struct Case {
    const char* Key;
    int Page;
    TArgv Argv;
    std::vector<std::string> Told;
    int Warnings;
  } cases[] = {
      {"AcroPDF.PDF.1", 3, {kReader, "/a", "pagemode=bookmarks&page=3", Manual}, {"[DocGoTo(NULL, 2)]"}, 0},
      {"PDF.PdfCtrl.6", 1, {kReader, "/a", "pagemode=bookmarks&page=1", Manual}, {"[DocGoTo(NULL, 0)]"}, 0},
      {"PDF.PdfCtrl.5", 1, {kReader, Manual}, {}, 0},
      {"PDF.PdfCtrl.5", 3, {kReader, Manual}, {}, 1},
      {"PDF.PdfCtrl.1", 2, {kReader, Manual}, {}, 1},
  };
  // Versions 6 and 7 get the page as an argument and are then told it again, counted from zero:
  // page 3 becomes DocGoTo 2. Versions 4 and 5 get the bare file, and the warning appears only
  // when a page other than the first was wanted.
  for (const auto& c : cases) {
    Reader(c.Key);
    Clear();
    EXPECT_TRUE(OpenPDFFile(Manual, c.Page)) << c.Key;
    EXPECT_EQ(Started, std::vector<TArgv>{c.Argv}) << c.Key;
    EXPECT_EQ(Told, c.Told) << c.Key;
    EXPECT_EQ(Warnings, c.Warnings) << c.Key;
  }
  // A reader that does not start is told nothing.
  Reader("AcroPDF.PDF.1");
  Clear();
  StartSucceeds = false;
  // The launcher is still called, but its false result comes back to the caller and no page
  // command follows.
  EXPECT_FALSE(OpenPDFFile(Manual, 3));
  EXPECT_TRUE(Told.empty());
}

TEST_F(PdfDocuments, FilesFromTheHelpFolder) {
  Reader("PDF.PdfCtrl.5");
  std::string guide = (FRoot / "inst" / "Help" / "Guide.pdf").string();
  std::ofstream(guide) << "%PDF";
  // The path does not exist, so the file of the same name in the Help folder is opened. The next
  // call finds nothing in either place and returns false without starting anything, which is why
  // one start is recorded.
  EXPECT_TRUE(OpenPDFFile("/elsewhere/Guide.pdf", 1));
  EXPECT_FALSE(OpenPDFFile("/elsewhere/Missing.pdf", 1));
  EXPECT_EQ(Started, (std::vector<TArgv>{{kReader, guide}}));
  // The named-destination form takes the help folder's file without looking.
  Clear();
  EXPECT_TRUE(OpenPDFFileAtNamedDest("Missing.pdf", ""));
  EXPECT_EQ(Started, (std::vector<TArgv>{{kReader, (FRoot / "inst" / "Help" / "Missing.pdf").string()}}));
}

TEST_F(PdfDocuments, NamedDestinations) {
  Reader("AcroPDF.PDF.1");
  // Blanks, hyphens and dots in the destination become underscores, in the argument and in the
  // command alike.
  EXPECT_TRUE(OpenPDFFileAtNamedDest(Manual, "Getting Started-2.1"));
  EXPECT_EQ(Started, (std::vector<TArgv>{{kReader, "/A", "pagemode=bookmarks&nameddest=Getting_Started_2_1", Manual}}));
  EXPECT_EQ(Told, std::vector<std::string>{"[DocGoToNameDest(NULL,\"Getting_Started_2_1\")]"});

  Reader("PDF.PdfCtrl.5");
  // An old reader cannot be sent to a destination, so a named one raises the warning. An empty one
  // loses nothing and opens quietly.
  for (const char* dest : {"", "Intro"}) {
    Clear();
    EXPECT_TRUE(OpenPDFFileAtNamedDest(Manual, dest));
    EXPECT_EQ(Started, (std::vector<TArgv>{{kReader, Manual}})) << dest;
    EXPECT_TRUE(Told.empty());
    EXPECT_EQ(Warnings, *dest ? 1 : 0) << dest;
  }
}

TEST_F(PdfDocuments, LinksWithAndWithoutABookmark) {
  Reader("AcroPDF.PDF.1");
  std::string upper = (FRoot / "docs" / "GUIDE.PDF").string();
  std::ofstream(upper) << "%PDF";
  struct Case {
    std::string Link;
    TArgv Argv;
    std::string Told;
  } cases[] = {
      {Manual + "#Bookmark=Intro", {kReader, "/A", "pagemode=bookmarks&nameddest=Intro", Manual},
       "[DocGoToNameDest(NULL,\"Intro\")]"},
      {Manual + "#Other=1", {kReader, "/a", "pagemode=bookmarks&page=1", Manual}, "[DocGoTo(NULL, 0)]"},
      {Manual, {kReader, "/a", "pagemode=bookmarks&page=1", Manual}, "[DocGoTo(NULL, 0)]"},
      {upper + "#Bookmark=Install", {kReader, "/A", "pagemode=bookmarks&nameddest=Install", upper},
       "[DocGoToNameDest(NULL,\"Install\")]"},
  };
  // "#Bookmark=" leads to the named destination. Another fragment is cut off and the file opens at
  // page 1, as it does without a fragment. The uppercase .PDF row shows that the extension is
  // found in either letter case.
  for (const auto& c : cases) {
    Clear();
    EXPECT_TRUE(OpenPDFLink(c.Link)) << c.Link;
    EXPECT_EQ(Started, std::vector<TArgv>{c.Argv}) << c.Link;
    EXPECT_EQ(Told, std::vector<std::string>{c.Told}) << c.Link;
  }
}

TEST_F(PdfDocuments, WithoutARegisteredReaderTheDesktopOpensTheFile) {
  EXPECT_TRUE(OpenPDFFile(Manual, 5));
  EXPECT_TRUE(OpenPDFFileAtNamedDest(Manual, "Intro"));
  EXPECT_TRUE(OpenPDFLink(Manual + "#Bookmark=Intro"));
  // The page and the bookmark are dropped: all three calls end in the same command with the file
  // alone.
  EXPECT_EQ(Started, (std::vector<TArgv>(3, TArgv{"xdg-open", Manual})));
  EXPECT_TRUE(Told.empty());
  EXPECT_EQ(Warnings, 0);
}

TEST_F(PdfDocuments, TheWarningShowsUntilItIsTicked) {
  Reader("PDF.PdfCtrl.5");
  // With no entry stored yet the warning counts as enabled.
  EXPECT_TRUE(AcrobatReaderWarningEnabled());
  OpenPDFFile(Manual, 2);
  EXPECT_EQ(Warnings, 1);
  TickOnWarning = true;
  OpenPDFFile(Manual, 2);
  // The tick is given while the second warning is on screen, so that one still counts; the stored
  // answer stops the third.
  EXPECT_EQ(Warnings, 2);
  EXPECT_FALSE(AcrobatReaderWarningEnabled());
  OpenPDFFile(Manual, 2);
  EXPECT_EQ(Warnings, 2);
  std::stringstream user;
  // Read from the file itself, which proves that the choice was written out and not just kept in
  // memory.
  user << std::ifstream(FRoot / "registry" / "HKEY_CURRENT_USER.ini").rdbuf();
  EXPECT_NE(user.str().find("[" + SpecialKey_SoftwareQuorinAppQel() + "\\Forms]\nEnableAcrobatVersionPopup=dword:0"),
            std::string::npos)
      << user.str();

  // Without a form (no windows) there is nothing to show.
  std::ofstream(FRoot / "registry" / "HKEY_CURRENT_USER.ini") << "";
  // Needed because the file was emptied behind the registry code's back; the cached 0 would
  // otherwise keep the warning off.
  platform::ClearRegistryCache();
  SetAcrobatReaderWarningForm({});
  EXPECT_NO_THROW(ShowAcrobatReaderWarning());
  EXPECT_TRUE(AcrobatReaderWarningEnabled());
}

TEST_F(PdfDocuments, InTestModeTheWarningEndsTheRun) {
  std::ofstream(FRoot / "registry" / "HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
  platform::ClearRegistryCache();
  Reader("PDF.PdfCtrl.5");
  // In test mode the warning prints its line and ends the process with code 1, so it runs in a
  // child; here it would take the whole test program down.
  auto [output, code] = childrun::RunInChild([this] { OpenPDFFile(Manual, 4); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(output, "Running modal dialog TAcrobatReaderWarning Warning\n");
  EXPECT_EQ(Warnings, 0);
}

TEST_F(PdfDocuments, ARealReaderGetsTheFileNameWhole) {
  // Removing the fake brings back the real launcher, so the script below is started as a program.
  SetProgramLauncher({});
  std::string log = (FRoot / "reader.log").string();
  std::string reader = (FRoot / "my reader").string();
  // The script writes one argument per line to a temporary name and then renames it, so the log is
  // complete from the moment it exists and the wait below cannot catch it half written.
  std::ofstream(reader) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log << ".tmp'\nmv '"
                        << log << ".tmp' '" << log << "'\n";
  chmod(reader.c_str(), 0755);
  Classes("[acrobat\\Shell\\Open\\Command]\n@=\"" + reader + "\" /u \"%1\"\n");
  // Quotes, a semicolon, a dollar sign and blanks would each be changed or split if the name
  // passed through a shell.
  std::string document = (FRoot / "docs" / "My \"Best\" Manual; $HOME.pdf").string();
  std::ofstream(document) << "%PDF";
  ASSERT_TRUE(OpenPDFFile(document, 1));
  // The reader runs on its own; wait for what it wrote (bounded, not timed).
  testwait::WaitUntil([&] { return fs::exists(log); });
  std::stringstream got;
  got << std::ifstream(log).rdbuf();
  // A single line means that the whole name arrived as one argument and that nothing else was
  // passed.
  EXPECT_EQ(got.str(), document + "\n");
}

TEST(WebAddresses, BuildEncodeDecode) {
  struct Build {
    const char *Protocol, *Target, *Parameters, *Url;
  } builds[] = {
      {"http", "www.quorin.com/a", "q=1", "http://www.quorin.com/a?q=1"},
      {"", "file.htm", "", "file.htm"},
      {"ftp", "host", "", "ftp://host"},
      {"", "x", "y", "x?y"},
  };
  // An empty protocol leaves out the "://" and empty parameters leave out the "?".
  for (const auto& b : builds) EXPECT_EQ(BuildURL(b.Protocol, b.Target, b.Parameters), b.Url);

  struct Code {
    std::string Plain, Encoded;
  } encodes[] = {
      {" ", "%20"},
      {"\\", "\\"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"<>\"#%{}|^~[]`;?@=&+*/", "%3C%3E%22%23%25%7B%7D%7C%5E%7E%5B%5D%60%3B%3F%40%3D%26%2B%2A%2F"},
      {"AZaz09-_.!'(),:$", "AZaz09-_.!'(),:$"},
      {"\t\x7F", "%09%7F"},
      {"\xC3\xA9", "%C3%A9"},
  };
  // Encoding works byte by byte with uppercase hex digits, so a two-byte UTF-8 letter becomes two
  // escapes. Each row is also decoded back to its plain text.
  for (const auto& e : encodes) {
    EXPECT_EQ(URLEncode(e.Plain), e.Encoded) << e.Plain;
    EXPECT_EQ(URLDecode(e.Encoded), e.Plain) << e.Encoded;
  }
  struct Decode {
    std::string Encoded, Plain;
  } decodes[] = {
      {"a%00b", "ab"}, {"%zz", ""},   {"a+b", "a b"}, {"%41%42", "AB"}, {"%2b", "+"},
      {"100%", "100"}, {"%4", ""},    {"x%4G", "x"},  {"", ""},
  };
  // A broken escape disappears with the characters it took: "%zz" and "%4" give nothing, and
  // "100%" loses its last character. "%00" is dropped too, and "+" turns into a blank although the
  // encoder writes "%20".
  for (const auto& d : decodes) EXPECT_EQ(URLDecode(d.Encoded), d.Plain) << d.Encoded;
}

TEST(Mail, TheComposerOpensFilledIn) {
  std::vector<TArgv> started;
  SetProgramLauncher([&](const TArgv& argv) {
    started.push_back(argv);
    return true;
  });
  // The empty attachment name is skipped, and the recipient goes last, behind all the switches.
  SendEmail("support@quorin.com", "Build log", "See the attached files.\nThanks", {"/tmp/a b.log", "", "/tmp/c.txt"});
  SendEmail("", "s", "b", {});
  SendEmail("-x@quorin.com", "s", "b", {});  // would read as a switch: nothing opens
  // A subject or body that starts with a hyphen is accepted, since it stands directly behind its
  // own switch.
  SendEmail("me@quorin.com", "-s", "--body", {});
  // Removed at once because the fake refers to the local started.
  SetProgramLauncher({});
  // Two starts from four calls: the empty recipient and the one with a leading hyphen open
  // nothing.
  EXPECT_EQ(started, (std::vector<TArgv>{
                         {"xdg-email", "--utf8", "--subject", "Build log", "--body", "See the attached files.\nThanks",
                          "--attach", "/tmp/a b.log", "--attach", "/tmp/c.txt", "support@quorin.com"},
                         {"xdg-email", "--utf8", "--subject", "-s", "--body", "--body", "me@quorin.com"},
                     }));
}
