/*
 * Checks the message boxes, the confirmations and the test mode, then the key helpers and the
 * desktop services. The Dialogs fixture points the registry at a temporary folder and hooks the
 * class library's message box, so a call to a routine ends as an entry in Shown and gets its
 * result from Answer. In test mode a box prints a line and ends the process, so those cases run in
 * a child whose output and exit code are compared. The key and desktop tests need no fixture; the
 * desktop test installs its own services and takes them out again.
 */
#include "rtl/message_dialogs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_run.h"
#include "platform/registry_store.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

// One recorded box. The hook in SetUp fills it by position, so the fields must keep the order of
// the hook's parameters.
struct TShown {
  std::string Caption, Text;
  classlib::TMsgDlgType Type;
  unsigned Buttons;
  int Default;
};

// Records the boxes and answers each with the given result (0: the default button).
class Dialogs : public ::testing::Test {
 protected:
  // The store is redirected and its cache dropped before InitializeUtilities, so that nothing read
  // for an earlier test is still in force. The process id in the folder name keeps runs side by
  // side apart.
  void SetUp() override {
    FRegistry = fs::temp_directory_path() / ("qm-dialogs-" + std::to_string(getpid()));
    fs::create_directories(FRegistry);
    setenv("QUILLMARK_REGISTRY", FRegistry.c_str(), 1);
    platform::ClearRegistryCache();
    InitializeUtilities();  // the class library's boxes learn the test mode
    classlib::SetMessageBoxHook([this](const std::string& caption, const std::string& text, classlib::TMsgDlgType type,
                                       unsigned buttons, int defaultButton) {
      Shown.push_back({caption, text, type, buttons, defaultButton});
      // With Answer left at 0 the box returns its default button, as if the user had just pressed
      // Enter.
      return Answer ? Answer : defaultButton;
    });
  }
  void TearDown() override {
    // The hook holds this fixture's pointer, so it has to go before the fixture does.
    classlib::SetMessageBoxHook(nullptr);
    FinalizeUtilities();
    unsetenv("QUILLMARK_REGISTRY");
    platform::ClearRegistryCache();
    fs::remove_all(FRegistry);
  }
  // The key counts by being there: the file holds a section header and no values. The temporary
  // stream closes at the end of its statement, so the text is on disk before the cache is dropped
  // and the store read again.
  void EnterTestMode() {
    std::ofstream(FRegistry / "HKEY_LOCAL_MACHINE.ini") << "[Software\\Quorin\\TestMode]\n";
    platform::ClearRegistryCache();
  }

  // Runs the routine in a child process; answers its standard output and exit code.
  std::pair<std::string, int> InChild(const std::function<void()>& routine) { return childrun::RunInChild(routine); }

  std::vector<TShown> Shown;
  int Answer = 0;
  fs::path FRegistry;
};

}  // namespace

TEST_F(Dialogs, CaptionsKindsAndButtons) {
  ShowError("Disk full");
  ShowError("Disk full", "Save");
  ShowInfo("Done");
  ShowWarning("Careful", "Check");
  ShowInfoWithCaption("About", "Version 1");
  // The two arguments end up on lines of their own: two carriage returns follow the fixed
  // sentence, one stands between "Export" and "later".
  DisplayNotImplementedMessage("Export", "later");
  ConfirmNoYes("Delete?");
  // Outside test mode this box reaches the same hook, but with its own caption instead of "Error".
  ShowError_SystemModal("Crash");
  struct Expect {
    const char* Caption;
    const char* Text;
    classlib::TMsgDlgType Type;
    unsigned Buttons;
  } expect[] = {
      {"Error", "Disk full", classlib::mtError, classlib::mbOK},
      {"Save", "Disk full", classlib::mtError, classlib::mbOK},
      {"Information", "Done", classlib::mtInformation, classlib::mbOK},
      {"Check", "Careful", classlib::mtWarning, classlib::mbOK},
      {"About", "Version 1", classlib::mtInformation, classlib::mbOK},
      {"Information", "Feature Not Implemented in this version\r\rExport\rlater", classlib::mtInformation,
       classlib::mbOK},
      {"Confirm", "Delete?", classlib::mtConfirmation, classlib::mbYes | classlib::mbNo},
      {"Quorin Valdren", "Crash", classlib::mtError, classlib::mbOK},
  };
  // An assertion that stops the test, because the loop below indexes expect by the size of Shown
  // and would run past its end if more boxes had come than there are rows.
  ASSERT_EQ(Shown.size(), std::size(expect));
  for (size_t i = 0; i < Shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Shown[i].Caption, expect[i].Caption);
    EXPECT_EQ(Shown[i].Text, expect[i].Text);
    EXPECT_EQ(Shown[i].Type, expect[i].Type);
    EXPECT_EQ(Shown[i].Buttons, expect[i].Buttons);
  }
}

TEST_F(Dialogs, ConfirmationResults) {
  // Each row is one answer and what every confirmation makes of it. mrOk confirms only the
  // OK/Cancel questions and mrYes only the yes/no ones; the three-way question hands the answer
  // back unchanged, even an mrOk it has no button for.
  struct Case {
    int Answer;
    bool OKCancel, NoYes, NoYesEx, PlainNoYes, PlainOKCancel;
    int NoYesCancel;
  } cases[] = {
      {classlib::mrOk, true, false, false, false, true, classlib::mrOk},
      {classlib::mrCancel, false, false, false, false, false, classlib::mrCancel},
      {classlib::mrYes, false, true, true, true, false, classlib::mrYes},
      {classlib::mrNo, false, false, false, false, false, classlib::mrNo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    Answer = c.Answer;
    EXPECT_EQ(ConfirmOKCancelWithCaption("C", "S"), c.OKCancel);
    EXPECT_EQ(ConfirmNoYesWithCaption("C", "S"), c.NoYes);
    EXPECT_EQ(ConfirmNoYesWithCaptionEx("C", "S", classlib::mtWarning), c.NoYesEx);
    EXPECT_EQ(ConfirmNoYes("S"), c.PlainNoYes);
    EXPECT_EQ(ConfirmOKCancel("S"), c.PlainOKCancel);
    EXPECT_EQ(ConfirmNoYesCancelWithCaption("C", "S"), c.NoYesCancel);
  }
  // Index 2 is the third call of the first round, ConfirmNoYesWithCaptionEx, the one that passes a
  // box type of its own.
  EXPECT_EQ(Shown[2].Type, classlib::mtWarning);
  // Unanswered, a box takes its default button: OK where there is one, else Yes.
  Answer = 0;
  // Emptied so that index 1 below is the box of ConfirmNoYesCancel.
  Shown.clear();
  EXPECT_TRUE(ConfirmOKCancel("S"));
  EXPECT_EQ(ConfirmNoYesCancel("S"), classlib::mrYes);
  EXPECT_EQ(Shown[1].Buttons, classlib::mbYes | classlib::mbNo | classlib::mbCancel);
}

// The same key under the current user must not switch the mode on; only the one under the local
// machine does.
TEST_F(Dialogs, TestModeIsTheKeyUnderTheLocalMachine) {
  EXPECT_FALSE(InTestMode());
  std::ofstream(FRegistry / "HKEY_CURRENT_USER.ini") << "[Software\\Quorin\\TestMode]\n";
  // InTestMode has already read the store above, so without this the new file could go unseen.
  platform::ClearRegistryCache();
  EXPECT_FALSE(InTestMode());
  EnterTestMode();
  EXPECT_TRUE(InTestMode());
}

// Two forms of line are expected. The module's own boxes print the caption directly after "with",
// with no space between, then the text; the class library's boxes print the form's class and the
// caption but not the text. Both end with exit code 1.
TEST_F(Dialogs, TestModeWritesTheBoxAndEndsTheProcess) {
  EnterTestMode();
  struct Case {
    const char* What;
    std::function<void()> Routine;
    const char* Line;
  } cases[] = {
      {"ShowError", [] { ShowError("Disk full"); }, "ShowDialogWithCaption withError Disk full\n"},
      {"ShowWarning", [] { ShowWarning("Careful", "Check"); }, "ShowDialogWithCaption withCheck Careful\n"},
      {"ConfirmNoYesWithCaption", [] { ConfirmNoYesWithCaption("Ask", "Go on?"); },
       "ShowDialogWithCaption withAsk Go on?\n"},
      // The plain confirmations are the class library's boxes, which end the run as a modal dialog does.
      {"ConfirmNoYes", [] { ConfirmNoYes("Delete?"); }, "Running modal dialog TMessageForm Confirm\n"},
      {"ConfirmOKCancel", [] { ConfirmOKCancel("Go?"); }, "Running modal dialog TMessageForm Confirm\n"},
      {"ConfirmNoYesCancel", [] { ConfirmNoYesCancel("Save?"); }, "Running modal dialog TMessageForm Confirm\n"},
      {"class library's box", [] { classlib::MessageBox("Quillmark", "Go on?", classlib::mtError, classlib::mbOK, 1); },
       "Running modal dialog TMessageForm Quillmark\n"},
      // The system's own box would wait for a click in an unattended run: it ends it the same way.
      {"ShowError_SystemModal", [] { ShowError_SystemModal("Crash"); },
       "ShowDialogWithCaption withQuorin Valdren Crash\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto [output, exitCode] = InChild(c.Routine);
    EXPECT_EQ(output, c.Line);
    EXPECT_EQ(exitCode, 1);
  }
  // No box reached the hook in this process.
  EXPECT_TRUE(Shown.empty());
}

TEST_F(Dialogs, TerminateFlushesWhatWasWritten) {
  auto [output, exitCode] = InChild([] {
    // No newline and no flush: the text may still sit in the stdio buffer when the process ends,
    // so it arrives only if TerminateWithExitCode flushes first.
    std::printf("pending");
    TerminateWithExitCode(3);
  });
  EXPECT_EQ(output, "pending");
  EXPECT_EQ(exitCode, 3);
}

TEST(KeyRoutines, TreeListHotKeys) {
  std::vector<int> hot = {8, 9, 13, 27, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 46, 113};
  // The range runs past a byte at both ends, so negative codes and 256 are shown to answer false
  // as well.
  for (int key = -2; key <= 256; ++key) {
    bool expect = std::find(hot.begin(), hot.end(), key) != hot.end();
    EXPECT_EQ(IsTreeListHotKey(key), expect) << key;
  }
  EXPECT_FALSE(IsTreeListHotKey(112));
}

TEST(KeyRoutines, ShiftStatesAndControlKeys) {
  EXPECT_EQ(GetAltCtrlShift(false, false, false), 0u);
  EXPECT_EQ(GetAltCtrlShift(true, true, true), ssShift | ssCtrl | ssAlt);
  EXPECT_EQ(GetAltCtrlShift(false, true, false), ssCtrl);
  // The key matches the character whatever the case of either, and only its low byte counts: 0x141
  // has the low byte 0x41, which is 'A', so it matches 'a'. The last row shows that a second
  // modifier held down does not spoil the answer.
  struct Case {
    char C;
    uint16_t Key;
    TShiftState Shift;
    bool Control, ShiftKey;
  } cases[] = {
      {'a', 'A', ssCtrl, true, false},  {'A', 'a', ssCtrl, true, false},   {'a', 'A', ssShift, false, true},
      {'a', 'B', ssCtrl, false, false}, {'a', 0x141, ssCtrl, true, false}, {'a', 'A', 0, false, false},
      {'1', '1', ssCtrl | ssShift, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.C) + " " + std::to_string(c.Key));
    EXPECT_EQ(IsControlKey(c.C, c.Key, c.Shift), c.Control);
    EXPECT_EQ(IsShiftKey(c.C, c.Key, c.Shift), c.ShiftKey);
  }
}

TEST(DesktopServices, WithoutAWindowSystem) {
  EXPECT_FALSE(ProcessUserAbortMessages());
  EXPECT_FALSE(ControlKeyDown());
  EXPECT_FALSE(EscKeyDown());
  // Filled beforehand to show that a failed call empties the name instead of leaving the old one.
  std::string path = "stale";
  EXPECT_FALSE(GetSingleExistingFileName("Open", "", path));
  EXPECT_EQ(path, "");

  // Answers true for the Shift key alone, and returns title and filter joined by a bar, so the
  // test can read from the path which filter the routine passed on. An empty filter arrives as
  // "All files (*.*)".
  struct TFake : TDesktopServices {
    bool KeyDown(TStateKey key) override { return key == TStateKey::Shift; }
    bool RunOpenFileDialog(const std::string& title, const std::string& filter, std::string& name) override {
      name = title + "|" + filter;
      return true;
    }
  } fake;
  SetDesktopServices(&fake);
  EXPECT_TRUE(ShiftKeyDown());
  EXPECT_FALSE(AltKeyDown());
  EXPECT_TRUE(GetSingleExistingFileName("Open", "", path));
  EXPECT_EQ(path, "Open|All files (*.*)");
  EXPECT_TRUE(GetSingleExistingFileName("Open", "C files (*.c)|*.c", path));
  EXPECT_EQ(path, "Open|C files (*.c)|*.c");
  // The fake is a local object, so it must be taken out before the test returns. After that the
  // keys answer false again.
  SetDesktopServices(nullptr);
  EXPECT_FALSE(ShiftKeyDown());
}
