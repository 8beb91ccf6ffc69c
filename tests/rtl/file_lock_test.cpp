/*
 * Checks how a lock file beside a document decides whether this process may write it. The lock's
 * text names a computer, a user and a process; it is read, compared with the running process, and
 * leads to a refused save, a message or a dialog. The first fixture supplies a temporary folder
 * and writes lock files by hand. The second adds a host inside the test process, whose messages,
 * dialogs and open documents are then inspected directly.
 */
#include "rtl/file_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/helper/child_probe.h"
#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "helper/host_in_process.h"
#include "rtl/system_utils.h"

namespace fs = std::filesystem;
using namespace rtl;

namespace {

TEST(LockFileName, SitsBesideTheDocument) {
  // The mark goes before the file name, not before the folder, and the suffix follows the complete
  // extension. Either kind of slash ends the folder part.
  const std::pair<const char*, const char*> cases[] = {
      {"/d/board.pcb", "/d/~$board.pcb_loc"},
      {"/d/notes", "/d/~$notes_loc"},
      {"C:\\D\\board.pcb", "C:\\D\\~$board.pcb_loc"},
      {"board.pcb", "~$board.pcb_loc"},
  };
  for (auto [file, lock] : cases) EXPECT_EQ(GetLockFileName(file), lock) << file;
  EXPECT_EQ(GetCurrentProcessIdText(), std::to_string(::getpid()));
}

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FTemp = childprobe::MakeTempFolder();
    // The fatal assertion keeps the test body from running with an empty folder name, which would
    // put the document at the root.
    ASSERT_FALSE(FTemp.empty());
    // This is only a path; a test that needs the document itself has to create it.
    FDoc = FTemp + "/board.pcb";
  }
  void TearDown() override { fs::remove_all(FTemp); }

  // The name has to agree with GetLockFileName(FDoc). The stream is a temporary, so the text is on
  // disk when the statement ends.
  void WriteLock(const std::string& text) { std::ofstream(FTemp + "/~$board.pcb_loc", std::ios::binary) << text; }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static std::string Flip(std::string s) {
    for (char& c : s) c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                        : static_cast<char>(std::toupper(c));
    return s;
  }

  std::string FTemp, FDoc;
};

TEST_F(FileLockTest, WhoHoldsTheFile) {
  const std::string computer = GetLocalComputerName(), user = GetLocalUserName(), pid = GetCurrentProcessIdText();
  // The rows below are built from the real names, and an empty value would turn a complete lock
  // into an incomplete one.
  ASSERT_FALSE(computer.empty());
  ASSERT_FALSE(user.empty());
  struct {
    const char* name;
    std::string lock;  // empty: no lock file
    // The file counts as locked when the lock has all three values and at least one differs from
    // this process. Computer and user ignore letter case. The names are returned even for our own
    // lock, but come back empty for an incomplete one.
    bool locked;
    std::string computer, user;
  } cases[] = {
      {"no lock file", "", false, "", ""},
      {"this process, letter case aside", "ComputerName=" + Flip(computer) + "\r\nUserName=" + Flip(user) +
                                              "\r\nProcessID=" + pid + "\r\n",
       false, Flip(computer), Flip(user)},
      {"another process here", "ComputerName=" + computer + "\nUserName=" + user + "\nProcessID=1\n", true, computer,
       user},
      {"another computer", "ComputerName=far\nUserName=" + user + "\nProcessID=" + pid + "\n", true, "far", user},
      {"another user", "ComputerName=" + computer + "\nUserName=bob\nProcessID=" + pid + "\n", true, computer, "bob"},
      {"incomplete: no process id", "ComputerName=far\nUserName=bob\n", false, "", ""},
      {"incomplete: empty value", "ComputerName=far\nUserName=bob\nProcessID=\n", false, "", ""},
      {"any separator, later lines win", "ComputerName:far\nUserName bob\nProcessID=1\nProcessID=2\nComputerName=near\n",
       true, "near", "bob"},
  };
  for (const auto& c : cases) {
    // The previous row's lock has to go first, so that a row with empty text runs without any lock
    // file.
    fs::remove(FTemp + "/~$board.pcb_loc");
    if (!c.lock.empty()) WriteLock(c.lock);
    // The old text shows that both outputs are cleared when nobody is found.
    std::string who = "stale", where = "stale";
    EXPECT_EQ(IsFileLockedByOther(FDoc, where, who), c.locked) << c.name;
    EXPECT_EQ(where, c.computer) << c.name;
    EXPECT_EQ(who, c.user) << c.name;
  }

  TFileOwnershipDetails details;
  // The user comes before the computer here: values are found by key, not by line position.
  WriteLock("UserName=bob\nComputerName=far\nProcessID=42\n");
  EXPECT_TRUE(ReadFileOwnershipDetails(FDoc, details));
  EXPECT_EQ(details.ComputerName, "far");
  EXPECT_EQ(details.UserName, "bob");
  EXPECT_EQ(details.ProcessID, "42");
}

class LockAwareSaveTest : public FileLockTest {
 protected:
  hostinprocess::THostInProcess FBound;
  // A reference into FBound, which therefore has to be declared first: members are set up in the
  // order of their declaration.
  host::THost& FHost = FBound.Host;
};

TEST_F(LockAwareSaveTest, SavesWithCRLFAndLetsTheHostReleaseItsHandle) {
  std::ofstream(FDoc) << "old";
  IPtr<IServerDocument> opened;
  // The host now has the document open, so the save below has to get past the host's own handle.
  ASSERT_EQ(FHost.Client().OpenDocument("PCB", FDoc, opened), classlib::S_OK);
  ASSERT_TRUE(opened);
  classlib::TStringList lines;
  lines.Add("first");
  lines.Add("");
  lines.Add("third");
  EXPECT_TRUE(SaveStringListToFile(lines, FDoc));
  // The empty entry becomes a blank line, and the last line gets its CRLF too.
  EXPECT_EQ(Read(FDoc), "first\r\n\r\nthird\r\n");
  // The host made this document itself, so the interface pointer can be cast to the host's own
  // class to ask about the handle.
  auto* doc = static_cast<host::TServerDocument*>(opened.Get());
  EXPECT_TRUE(doc->HoldsFileHandle());

  // A save that fails raises, leaves nothing behind and gives the host its handle back.
  EXPECT_THROW(SaveStringListToFile(lines, FTemp + "/missing/x.txt"), classlib::Exception);
  EXPECT_FALSE(fs::exists(FTemp + "/missing"));
}

TEST_F(LockAwareSaveTest, AFileHeldByAnotherIsNotOverwritten) {
  std::ofstream(FDoc) << "theirs";
  WriteLock("ComputerName=far\nUserName=bob\nProcessID=7\n");
  classlib::TStringList lines;
  lines.Add("mine");
  // A lock held by somebody else is reported by the return value, not by an exception, and the
  // file keeps its contents.
  EXPECT_FALSE(SaveStringListToFile(lines, FDoc));
  EXPECT_EQ(Read(FDoc), "theirs");
  const auto& rows = FHost.Workspace().Messages().Rows();
  // The checks below read rows[0], so there has to be a row before they run.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Class, "[Locked File]");
  EXPECT_EQ(rows[0].Text, "board.pcb is used by bob on far. You will not be able to save your changes.");
  EXPECT_EQ(rows[0].Source, "Quorin Valdren");
  // The message text shows the bare file name, while this field and the callback parameter carry
  // the full path, which is needed to open the file.
  EXPECT_EQ(rows[0].Document, FDoc);
  EXPECT_EQ(rows[0].CallBackProcess, "Brackwold:OpenObject");
  EXPECT_EQ(rows[0].CallBackParameters, "FileName=" + FDoc);
  EXPECT_EQ(rows[0].ImageIndex, 73);
  EXPECT_FALSE(rows[0].ReplaceLastMessageIfSameClass);
  EXPECT_EQ(rows[0].CallBackProcess2, "");
}

TEST_F(LockAwareSaveTest, LockedFileWarningBox) {
  std::ostringstream shown;
  // The dialogs are answered by default and written to a stream, so no box waits for a user.
  FHost.UseConsoleDialogs(host::TDialogAnswer::Default, shown);
  ReportLockedFile(FDoc, "far", "bob", 2);
  ReportLockedFile(FDoc, "far", "bob", 3);  // any other mode: nothing
  // Two calls and one dialog: only mode 2 shows a box.
  ASSERT_EQ(FHost.Dialogs().size(), 1u);
  EXPECT_EQ(FHost.Dialogs()[0].Text,
            "board.pcb is used and locked by bob on far.\nYou will not be able to save your changes.");
}

}  // namespace
