/*
 * Tests the dialog base class and the help code around it: topic id maps, where topics are shown,
 * stored window bounds, hint help, and the test mode in which a modal dialog ends the process. It
 * also covers start-up and shutdown of the controls library. Help requests go to fake sinks that
 * record them, while help files and registry data live in temporary folders. The sink, the
 * registry variable and the forms key are process-wide, so the fixtures set them in their
 * constructors and clear them in their destructors. Hint help and the modal line are tested by
 * running this binary again as a child, guarded by environment variables.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "classlib/interfaces.h"
#include "test_support.h"
#include "controls/alpha_image.h"
#include "controls/controls.h"
#include "controls/form_placement.h"
#include "controls/look.h"
#include "controls/help.h"
#include "controls/server_dialog.h"
#include "platform/registry_ini_file.h"
#include "tests/support/window_child.h"

using namespace controls;
namespace fs = std::filesystem;

namespace {

// Owns a fresh directory for the lifetime of the object. Declare it before anything that uses its
// path, so that it is destroyed last.
class TTempFolder {
 public:
  TTempFolder() {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
    // place.
    char templ[] = "/tmp/quill_controls_XXXXXX";
    FPath = ::mkdtemp(templ);
  }
  ~TTempFolder() { fs::remove_all(FPath); }
  const fs::path& Path() const { return FPath; }
  std::string File(const std::string& name, const std::string& text) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned.
    std::ofstream(FPath / name) << text;
    return (FPath / name).string();
  }

 private:
  fs::path FPath;
};

// Records what help would show; help files live in the temporary folder.
class TRecordingSink : public THelpSink {
 public:
  explicit TRecordingSink(const TTempFolder& folder) : FFolder(folder) {}
  std::vector<std::string> Calls;
  std::map<std::string, std::string> Servers;
  bool Integrated = false;
  // Counting first keeps the lookup from inserting an empty entry. An empty result means that the
  // server is unknown.
  std::string ServerNameByPLID(const std::string& plid) override { return Servers.count(plid) ? Servers[plid] : ""; }
  bool FileExists(const std::string& f) override { return fs::exists(f); }
  // A relative name lands in the temporary folder; an absolute one would replace the folder, as
  // the path operator does.
  std::string HelpFileToUse(const std::string& f) override { return (FFolder.Path() / f).string(); }
  bool IntegratedHelpSystem() override { return Integrated; }
  void SendProcessMessage(const std::string& process, const std::string& parameters) override {
    Calls.push_back(process + " " + parameters);
  }
  void NavigateToAddress(const std::string& address) override { Calls.push_back("navigate " + address); }
  int HtmlHelp(const std::string& file, int command, const std::string& data) override {
    Calls.push_back("viewer " + file + " " + std::to_string(command) + " " + data);
    // An arbitrary nonzero value, so that a test can tell that the viewer's result was passed
    // back.
    return 7;
  }
  void WinHelpPopup(const std::string& file, int context, int, int) override {
    Calls.push_back("popup " + fs::path(file).filename().string() + " " + std::to_string(context));
  }

 private:
  // A reference, not a copy: the folder must outlive the sink.
  const TTempFolder& FFolder;
};

// The folder is declared before the sink, which refers to it. The destructor body unregisters the
// sink before either member is destroyed, so the global pointer does not outlast its target.
struct HelpFixture {
  TTempFolder folder;
  TRecordingSink sink{folder};
  HelpFixture() { SetHelpSink(&sink); }
  ~HelpFixture() { SetHelpSink(nullptr); }
};

TEST(HelpIdMap, LinesNumbersAndReferences) {
  HelpFixture f;
  std::string file = f.folder.File("Mod.id",
                                   "Dlg_OkButton=120\nDlg_Bad=xyz\nno equals sign\nDlg_Ref=ignored,Server:Process\n"
                                   "Dlg_Form1_Edit1=9\n");
  THelpIdMap map;
  LoadHelpIdMap(file, map);
  // Five lines give four entries, since the line without an equals sign is skipped. This check
  // comes before the lookups below because operator[] would add a missing key with the value 0 and
  // hide its absence.
  EXPECT_EQ(map.Ids.size(), 4u);
  EXPECT_EQ(map.Ids["Dlg_Bad"], 0);
  // References share the map with plain ids by being stored as the complement of their index: ~0
  // is -1, and a second one would be ~1, which is -2.
  EXPECT_EQ(map.Ids["Dlg_Ref"], -1);  // the complement of reference 0
  EXPECT_EQ(map.References, std::vector<std::string>{"Server:Process"});
  std::string topic, chm = (f.folder.Path() / "Mod.chm").string();
  THelpIdMap lazy;
  EXPECT_EQ(LookupHelpId("DLG_OKBUTTON", "", topic, chm, lazy), 120);  // case ignored, map loaded on first use
  // The control name alone is not a key in the map. With the form name it becomes Dlg_Form1_Edit1,
  // and the topic argument returns the key that matched.
  EXPECT_EQ(LookupHelpId("Edit1", "Form1", topic, chm, lazy), 9);
  EXPECT_EQ(topic, "Dlg_Form1_Edit1");
  EXPECT_EQ(LookupHelpId("Missing", "", topic, chm, lazy), 0);
  EXPECT_EQ(LookupHelpId("Dlg_Ref", "", topic, chm, lazy), 0);  // its server has no name
}

// Follows one reference through two maps: Dlg_Y names Srv2:Proc, the sink turns that into
// Srv2.dll, and Srv2.id beside Srv2.chm holds Srv2_Proc=345, with the colon of the reference
// written as an underscore. Both the topic and the help file are changed for the caller, who must
// open the server's file and not Mod.chm.
TEST(HelpIdMap, ReferencesResolveInTheServersOwnHelp) {
  HelpFixture f;
  f.sink.Servers["Srv2:Proc"] = "/opt/host/Srv2.dll";
  f.folder.File("Srv2.chm", "");
  f.folder.File("Srv2.id", "Srv2_Proc=345\n");
  std::string chm = f.folder.File("Mod.chm", "");
  f.folder.File("Mod.id", "Dlg_Y=whatever,Srv2:Proc\n");
  THelpIdMap map;
  std::string topic;
  EXPECT_EQ(LookupHelpId("Dlg_Y", "", topic, chm, map), 345);
  EXPECT_EQ(topic, "Srv2_Proc");
  EXPECT_EQ(fs::path(chm).filename(), "Srv2.chm");
}

// Srv:Loop leads to Srv_Loop, which names Srv:Loop again. The lookup has to give up with 0, the
// same answer as for a missing topic, instead of recursing without end.
TEST(HelpIdMap, AReferenceLoopEnds) {
  HelpFixture f;
  f.sink.Servers["Srv:Loop"] = "Srv.dll";
  f.folder.File("Srv.chm", "");
  f.folder.File("Srv.id", "Srv_Loop=again,Srv:Loop\n");  // refers to itself
  std::string chm = f.folder.File("Mod.chm", "");
  f.folder.File("Mod.id", "Dlg_X=x,Srv:Loop\n");
  THelpIdMap map;
  std::string topic;
  EXPECT_EQ(LookupHelpId("Dlg_X", "", topic, chm, map), 0);
}

TEST(HelpTopics, WhereATopicIsShown) {
  HelpFixture f;
  ShowHelpTopic("/h/x.chm", "Dlg_Ok", true);
  ShowHelpTopic("/h/x", "Dlg_Ok", false);
  f.sink.Integrated = true;
  ShowHelpTopic("/h/x.chm", "/Dlg_Ok.htm", false);
  EXPECT_EQ(f.sink.Calls, (std::vector<std::string>{
                              "Promptwell:ShowDynamicHelp Address=/h/x.chm::/Dlg_Ok.htm",
                              "Client:CustomizeResources ObjectKind=Panel|Action=Show|Id=Sagewick",
                              "Promptwell:ShowDynamicHelp ForceUpdate=True|Address=/h/x.chm::/Dlg_Ok.htm",
                              "navigate /h/x.chm::/Dlg_Ok.htm",
                          }));
  // The count and the first entry checked below start from here.
  f.sink.Calls.clear();
  EXPECT_EQ(CallHtmlHelp("/h/x.chm", -1, "/p.htm"), 7);  // -1 goes to the viewer as 0
  EXPECT_EQ(CallHtmlHelp("/h/x.chm", 0, "/p.htm"), 0);   // 0 never reaches the viewer
  EXPECT_EQ(f.sink.Calls.front(), "viewer /h/x.chm 0 /p.htm");
  EXPECT_EQ(f.sink.Calls.size(), 3u);
}

// ---- dialogs ----

class TRegistryFixture {
 public:
  TTempFolder folder;
  TRegistryFixture() {
    // The final argument makes setenv replace a value inherited from the environment, so the tests
    // do not touch another registry folder.
    setenv("QUILLMARK_REGISTRY", folder.Path().c_str(), 1);
    SetFormSettingsKey("Software\\Test\\Forms");
  }
  // This body runs before the folder member is destroyed, so the variable is already cleared when
  // the directory is removed.
  ~TRegistryFixture() {
    unsetenv("QUILLMARK_REGISTRY");
    SetFormSettingsKey("");
  }
};

// Designed as sizeable, which is what makes its bounds stored and restored. After Create the
// border style reads bsDialog, so Sizeable() and not BorderStyle() tells the two kinds of dialog
// apart.
class TSizeableDialog : public TServerDialog {
 public:
  TSizeableDialog() {
    SetBorderStyle(bsSizeable);
    SetCaption("Sizeable");
  }
};

class TFixedDialog : public TServerDialog {
 public:
  TFixedDialog() { SetBorderStyle(bsDialog); }
};

// The class name serves as the section name for the bounds. A refused close must leave no section
// at all, so the refusal is tested first, while the registry is still empty.
TEST(DialogPlacement, SavedOnlyWhenClosingIsAllowed) {
  TRegistryFixture reg;
  auto d = TServerDialog::Create<TSizeableDialog>();
  EXPECT_TRUE(d->Sizeable());
  EXPECT_EQ(d->BorderStyle(), bsDialog);
  EXPECT_EQ(d->FormClassName(), "TSizeableDialog");
  d->setGeometry(10, 20, 300, 200);
  platform::TRegistryIniFile ini("Software\\Test\\Forms");
  d->OnCloseQuery = [] { return false; };
  EXPECT_FALSE(d->CloseQuery());
  EXPECT_FALSE(ini.SectionExists("TSizeableDialog"));
  d->OnCloseQuery = [] { return true; };
  EXPECT_TRUE(d->CloseQuery());
  // The defaults here and below differ from the expected numbers, so a value that was never
  // written fails the check.
  EXPECT_EQ(ini.ReadInteger("TSizeableDialog", "Width", 0), 300);
  EXPECT_EQ(ini.ReadInteger("TSizeableDialog", "Height", 0), 200);
  EXPECT_EQ(ini.ReadInteger("TSizeableDialog", "Left", -1), 10);
  EXPECT_EQ(ini.ReadInteger("TSizeableDialog", "Top", -1), 20);
}

// Stored sizes are kept, but positions are clamped to the available area. With an area 1024 wide
// starting at 0, Left 50000 becomes 1024 - 250 = 774, and Top -9000 becomes the top edge.
TEST(DialogPlacement, RestoredBoundsStayOnAVisibleScreen) {
  TRegistryFixture reg;
  platform::TRegistryIniFile ini("Software\\Test\\Forms");
  ini.WriteInteger("TSizeableDialog", "Width", 250);
  ini.WriteInteger("TSizeableDialog", "Height", 150);
  ini.WriteInteger("TSizeableDialog", "Left", 50000);
  ini.WriteInteger("TSizeableDialog", "Top", -9000);
  auto d = TServerDialog::Create<TSizeableDialog>();
  EXPECT_EQ(d->width(), 250);
  EXPECT_EQ(d->height(), 150);
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(d->x(), area.left() + area.width() - 250);
  EXPECT_EQ(d->y(), area.top());
  // A dialog designed with the dialog border neither restores nor stores.
  ini.WriteInteger("TFixedDialog", "Width", 999);
  auto fixed = TServerDialog::Create<TFixedDialog>();
  EXPECT_NE(fixed->width(), 999);
  // Removes the width planted above, so that a section found afterwards could come only from
  // CloseQuery.
  ini.EraseSection("TFixedDialog");
  fixed->CloseQuery();
  EXPECT_FALSE(ini.SectionExists("TFixedDialog"));
}

// A dialog without stored bounds keeps its size and is centred on the full rectangle of the monitor of the
// active window.
TEST(DialogPlacement, CentredOnTheActiveWindowsMonitor) {
  // The empty registry guarantees that there are no stored bounds.
  TRegistryFixture reg;
  QWidget active;
  ASSERT_TRUE(controls::test::ShowActiveWindow(active, 30, 40, 200, 100));
  auto d = TServerDialog::Create<TFixedDialog>();
  d->resize(320, 180);
  d->CentreOnActiveMonitor();
  const QRect monitor = active.screen()->geometry();
  const QRect frame = d->frameGeometry();
  EXPECT_EQ(frame.width(), d->width());  // not shown yet: no frame
  // Left is added twice because the sum is the left edge plus the right edge, taken as left +
  // width; QRect::right() would be one less. On a monitor 1024 wide at 0, a frame of 320 gives (0
  // + 0 + 1024 - 320) / 2 = 352.
  EXPECT_EQ(frame.x(), (monitor.left() + monitor.left() + monitor.width() - frame.width()) / 2);
  EXPECT_EQ(frame.y(), (monitor.top() + monitor.top() + monitor.height() - frame.height()) / 2);
}

// The result says whether the key was consumed, not whether help was shown: Shift+F1 returns true
// with nothing recorded, while F1 with help keys disabled returns false.
TEST(DialogHelp, F1ShowsHelpButNotWithModifiers) {
  HelpFixture f;
  auto d = TServerDialog::Create<TFixedDialog>();
  EXPECT_FALSE(d->HandleHelpKey(d.get(), vkReturn, 0));
  EXPECT_TRUE(d->HandleHelpKey(d.get(), vkF1, ssShift));
  EXPECT_TRUE(f.sink.Calls.empty());  // the host's hotkeys get it (no host here)
  EXPECT_TRUE(d->HandleHelpKey(d.get(), vkF1, 0));
  EXPECT_EQ(f.sink.Calls, std::vector<std::string>{"popup qelmaster.hlp 1"});  // no topic anywhere
  d->HelpKeysEnabled = false;
  EXPECT_FALSE(d->HandleHelpKey(d.get(), vkF1, 0));
}

TEST(DialogBases, ExceptionsAndHostQueries) {
  EXPECT_EQ(ExceptionCodeName(0xC0000005), "Access Violation");
  EXPECT_EQ(ExceptionCodeName(0xC00000FD), "Stack Overflow");
  // An unlisted code is shown as hexadecimal padded to eight digits.
  EXPECT_EQ(ExceptionCodeName(0x12AB), "Error (000012AB)");
  EXPECT_TRUE(IsHostReportedException(classlib::EListError("x")));
  EXPECT_TRUE(IsHostReportedException(classlib::EAccessViolation("x")));
  EXPECT_TRUE(IsHostReportedException(classlib::EOleSysError("x", classlib::E_FAIL)));
  EXPECT_FALSE(IsHostReportedException(classlib::EConvertError("x")));
  TFixedDialog d;  // without a host: no host font, no translation
  EXPECT_FALSE(d.HostFontInUse());
  EXPECT_FALSE(d.TranslationInUse());
}

// The test-mode line, in a child process: this binary again, with only the child test.
class TModalProbeDialog : public TServerDialog {
 public:
  // The caption is the last part of the line that the parent test expects from the child.
  TModalProbeDialog() { SetCaption("Probe caption"); }
};

// ---- hint help ----

// Two buttons with help topics; only "OkButton" has a hint.
class THintDialog : public TServerDialog {
 public:
  int GetHelpTopic(QWidget* control, std::string& topic, std::string& file) override {
    file = "/help/mod.chm";
    topic = "Dlg_" + control->objectName().toStdString();
    // The button without a hint has a topic id as well, so when the panel stays silent over it,
    // the missing hint is the reason and not a missing topic.
    return control->objectName() == "OkButton" ? 5 : control->objectName() == "Plain" ? 6 : 0;
  }
};

// The dynamic-help panel's requests, as the host would receive them.
class TPanelSink : public THelpSink {
 public:
  std::vector<std::string> Topics;
  bool IntegratedHelpSystem() override { return false; }
  void SendProcessMessage(const std::string& process, const std::string& parameters) override {
    // Other messages may accompany a help request; they are left out so that the tests can compare
    // the whole list.
    if (process == "Promptwell:ShowDynamicHelp") Topics.push_back(parameters);
  }
};

// Counts the hint requests a control receives.
class THintRequests : public QObject {
 public:
  int Count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ToolTip) ++Count;
    // Returning false lets the event go on to the control, so counting does not change how hints
    // behave.
    return false;
  }
};

// Waits for the condition, processing events, for up to 20 seconds.
bool WaitFor(const std::function<bool()>& condition) {
  for (int waited = 0; waited < 20000; waited += 20) {
    if (condition()) return true;
    QTest::qWait(20);
  }
  // One more look after the last wait, since the condition may have come true during it.
  return condition();
}

// Runs in the child, where a real window system is present. It returns void because the ASSERT
// macros leave the function with a plain return.
void HintHelpInARealWindow() {
  TPanelSink panel;
  SetHelpSink(&panel);
  auto d = TServerDialog::Create<THintDialog>();
  d->setObjectName("HintDialog");
  d->resize(320, 120);
  auto* plain = new QPushButton("Plain", d.get());
  plain->setObjectName("Plain");
  plain->setGeometry(20, 40, 120, 32);
  auto* ok = new QPushButton("OK", d.get());
  ok->setObjectName("OkButton");
  ok->setToolTip("Accept");
  ok->setGeometry(180, 40, 120, 32);
  THintRequests plainRequests;
  plain->installEventFilter(&plainRequests);
  d->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
  // hints show over the active window, as a person's dialog is
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(d->winId())).c_str()), 0);
  // The tool waits for the X server's focus, but Qt learns of it through a later event, so the
  // dialog's own view is awaited too.
  ASSERT_TRUE(WaitFor([&] { return d->isActiveWindow(); }));
  panel.Topics.clear();  // what showing the dialog pushed
  // Moves the real pointer to the middle of the control, so that the hint request comes from Qt's
  // own hover handling. The result is the command's exit status, 0 on success.
  auto hover = [](QWidget* w) {
    const QPoint at = w->mapToGlobal(w->rect().center());
    return std::system(("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y())).c_str());
  };
  // a control without a hint: the window system asks for one, none shows, the panel hears nothing
  ASSERT_EQ(hover(plain), 0);
  // Without proof that a request arrived, an empty topic list would also pass if the pointer had
  // never reached the button.
  ASSERT_TRUE(WaitFor([&] { return plainRequests.Count > 0; })) << "no hint request over the plain button";
  EXPECT_TRUE(panel.Topics.empty());
  // the hinted control: the hint shows and its topic reaches the panel
  ASSERT_EQ(hover(ok), 0);
  // Topic and hint need not appear in the same turn of the event loop, so both are awaited
  // together.
  ASSERT_TRUE(WaitFor([&] { return !panel.Topics.empty() && QToolTip::isVisible(); })) << "no topic or no hint";
  EXPECT_EQ(panel.Topics, std::vector<std::string>{"Address=/help/mod.chm::/Dlg_OkButton.htm"});
  EXPECT_EQ(QToolTip::text(), "Accept");
  // The hint's own window exposed (painted), then a round trip to the X server puts it on the screen.
  ASSERT_TRUE(WaitFor([] {
    // The hint's window class is private to Qt, so it is found by its class name among the
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed())
        return true;
    return false;
  }));
  QGuiApplication::sync();
  QDir().mkpath(QUILL_BUILD_DIR "/screenshots");
  // Window 0 stands for the whole screen, which is needed because the hint is a separate window
  // from the dialog.
  QGuiApplication::primaryScreen()->grabWindow(0).copy(0, 0, 480, 240).save(QUILL_BUILD_DIR "/screenshots/hint_help.png");
  SetHelpSink(nullptr);
}

// Plays both roles: with the variable set it is the child and does the work, otherwise it starts
// the child and checks its success. The test name and variable passed below must match this test
// and the check in its first line, or the child would not run the work.
TEST(DialogHelp, AHintSendsItsTopicToTheDynamicHelpPanel) {
  if (std::getenv("QM_HINT_HELP_WINDOW")) return HintHelpInARealWindow();
  if (!windowchild::HaveWindowTools()) GTEST_SKIP() << "needs Xvfb, xauth and xdotool (scripts/install-deps installs them)";
  EXPECT_TRUE(windowchild::RunInRealWindow("DialogHelp.AHintSendsItsTopicToTheDynamicHelpPanel", "QM_HINT_HELP_WINDOW"));
}

TEST(DialogTestMode, ChildShowsTheModalDialog) {
  if (!std::getenv("QUILL_MODAL_CHILD")) GTEST_SKIP() << "runs only as the child of ModalLineEndsTheProcess";
  auto d = TServerDialog::Create<TModalProbeDialog>();
  d->ShowModal();
  // Reached only if ShowModal returns; the parent checks that this line is absent.
  std::printf("still running\n");
}

TEST(DialogTestMode, ModalLineEndsTheProcess) {
  TTempFolder registry;
  // The section is empty: test mode depends on the key being there, not on a value in it.
  registry.File("HKEY_LOCAL_MACHINE.ini", "[Software\\Quorin\\TestMode]\n");
  controls::test::TModalChild child = controls::test::RunModalChild("DialogTestMode.ChildShowsTheModalDialog", registry.Path().string());
  // A failing googletest run also exits with 1, so the printed line and the absence of the later
  // output are checked as well.
  EXPECT_EQ(child.Exit, 1);
  EXPECT_EQ(child.ModalLines, std::vector<std::string>{"Running modal dialog TModalProbeDialog Probe caption"});
  EXPECT_FALSE(child.StillRunning);
}

}  // namespace

namespace {

TEST(ControlsStartUp, SetsTheFormsKeyAndRegistersThePictureFormats) {
  TTempFolder registry;
  // Set before Initialize, so that start-up sees an empty registry.
  setenv("QUILLMARK_REGISTRY", registry.Path().c_str(), 1);
  controls::Initialize();
  // The length is tested first because size() - 6 would wrap round on a shorter key. Requiring
  // more than the six characters of the suffix also means that something precedes it.
  EXPECT_TRUE(GetFormSettingsKey().size() > 6 && GetFormSettingsKey().substr(GetFormSettingsKey().size() - 6) == "\\Forms");
  ASSERT_NE(FindPictureFormat("img"), nullptr);
  EXPECT_TRUE(GetUseXPStyle());  // loaded by its own program: the host's style preference is not asked
  // Finalize must undo both effects of Initialize: the key becomes empty and the picture format is
  // no longer found.
  controls::Finalize();
  EXPECT_EQ(GetFormSettingsKey(), "");
  EXPECT_EQ(FindPictureFormat("img"), nullptr);
  unsetenv("QUILLMARK_REGISTRY");
}

}  // namespace
