/*
 * Tests the edits whose button opens a folder or file dialog, without opening one. A fake set
 * through SetBrowseDialogs records what the edit passes in and returns a prepared answer, so a
 * test fills in the edit and the answer, calls ButtonClicked and compares both sides. The fake is
 * global while set, and the fixture installs and removes it. The last tests cover button glyphs,
 * file drops and screenshots.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <vector>

#include "controls/browse_dialogs.h"
#include "controls/skins.h"
#include "controls/xp_button_edits.h"
#include "test_support.h"

using namespace controls;

namespace {

// Records what the edits ask and answers as told.
class TFakeDialogs : public IBrowseDialogs {
 public:
  // Keeps a plain pointer to the fake, which therefore has to outlive the dialogs it makes.
  struct TFakeFileDialog : public IFileDialog {
    TFakeDialogs* Owner;
    bool Save;
    TFakeFileDialog(TFakeDialogs* owner, bool save) : Owner(owner), Save(save) {}
    bool IsSaveDialog() const override { return Save; }
    bool Execute(TFileDialogSettings& s) override {
      // The settings are recorded before the cancel check, so a test can also inspect what a
      // cancelled dialog was given.
      Owner->lastFile = s;
      if (!Owner->ok) return false;
      s.FileName = Owner->answer;
      // A fixed index different from the one the test sets, to show that the edit takes the user's
      // choice of filter back.
      s.FilterIndex = 2;
      return true;
    }
  };
  int fileDialogsMade = 0;
  std::string caption, start, answer;
  bool ok = true;
  TFileDialogSettings lastFile;
  std::unique_ptr<IFileDialog> CreateFileDialog(QWidget*, bool save) override {
    ++fileDialogsMade;
    return std::make_unique<TFakeFileDialog>(this, save);
  }
  bool BrowseForFolder(QWidget*, const std::string& c, const std::string& s, std::string& folder) override {
    caption = c;
    start = s;
    // The folder is filled in even when the answer is "cancelled", so an edit that ignored the
    // return value would change its text and fail the last case.
    folder = answer;
    return ok;
  }
};

// The destructor's body runs before its members are destroyed, so the global pointer is cleared
// while the fake still exists.
struct DialogsFixture {
  TFakeDialogs dialogs;
  DialogsFixture() { SetBrowseDialogs(&dialogs); }
  ~DialogsFixture() { SetBrowseDialogs(nullptr); }
};

TEST(DirectoryEdit, StartsInTheLastFolderAndAppends) {
  DialogsFixture f;
  QTemporaryDir tmp;
  const std::string a = tmp.path().toStdString() + "/a", b = tmp.path().toStdString() + "/b";
  // The folders must really exist: the edit starts in the last listed folder if there is one on
  // disk, and the case with a missing folder expects an empty start.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(a)) && QDir().mkpath(QString::fromStdString(b)));
  struct Case {
    std::string text, initialDir, dialogText;
    bool multiple, ok;
    std::string wantCaption, wantStart, wantText;
  } cases[] = {
      {a + ";" + b, "", "", true, true, "Select Directory", b, a + ";" + b + ";/chosen"},
      {a + ";" + b, "", "Pick one", false, true, "Pick one", b, "/chosen"},
      {"", a, "", true, true, "Select Directory", a, "/chosen"},  // empty text: InitialDir, nothing to append to
      {a + ";/no/such/folder", "", "", false, true, "Select Directory", "", "/chosen"},
      {a, "", "", false, false, "Select Directory", a, a},  // cancelled: the text stays
  };
  // Each case gets a new edit, while the fake is shared, so its answer and result are set anew
  // before the click.
  for (const Case& c : cases) {
    TXPDirectoryEdit edit;
    edit.SetText(c.text);
    edit.InitialDir = c.initialDir;
    edit.DialogText = c.dialogText;
    edit.MultipleDirs = c.multiple;
    f.dialogs.answer = "/chosen";
    f.dialogs.ok = c.ok;
    edit.ButtonClicked();
    EXPECT_EQ(f.dialogs.caption, c.wantCaption) << c.text;
    EXPECT_EQ(f.dialogs.start, c.wantStart) << c.text;
    EXPECT_EQ(edit.Text(), c.wantText) << c.text;
  }
}

TEST(FileNameEdit, DialogMadeOnceAndFilled) {
  // Declared before the edit and so destroyed after it: the edit holds a dialog that points into
  // the fake.
  DialogsFixture f;
  TXPFileNameEdit edit;
  edit.UseSaveDialog = true;
  edit.SetText("/data/src/main.c");
  edit.Filter = "C sources|*.c;*.h|All files|*";
  edit.FilterIndex = 1;
  edit.DefaultExt = "c";
  edit.Title = "Source";
  f.dialogs.answer = "/data/src/other.c";
  edit.ButtonClicked();
  ASSERT_NE(edit.Dialog(), nullptr);
  EXPECT_TRUE(edit.Dialog()->IsSaveDialog());
  // The text is split at the last slash: the folder part, slash included, becomes the start
  // folder, and the rest the file name.
  EXPECT_EQ(f.dialogs.lastFile.InitialDir, "/data/src/");
  EXPECT_EQ(f.dialogs.lastFile.FileName, "main.c");
  EXPECT_EQ(f.dialogs.lastFile.Filter, edit.Filter);
  EXPECT_EQ(f.dialogs.lastFile.FilterIndex, 1);
  EXPECT_EQ(f.dialogs.lastFile.DefaultExt, "c");
  EXPECT_EQ(f.dialogs.lastFile.Title, "Source");
  EXPECT_EQ(f.dialogs.lastFile.Options, ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing);
  EXPECT_EQ(edit.Text(), "/data/src/other.c");
  EXPECT_EQ(edit.FilterIndex, 2);
  edit.UseSaveDialog = false;  // the dialog made first is kept
  edit.SetText("");
  // With an empty text, InitialDir supplies the start folder.
  edit.InitialDir = "/home";
  f.dialogs.ok = false;
  edit.ButtonClicked();
  // Still one after two clicks: the edit reuses its dialog, so clearing UseSaveDialog after the
  // first click has no effect.
  EXPECT_EQ(f.dialogs.fileDialogsMade, 1);
  EXPECT_TRUE(edit.Dialog()->IsSaveDialog());
  EXPECT_EQ(f.dialogs.lastFile.InitialDir, "/home");
  EXPECT_EQ(f.dialogs.lastFile.FileName, "");
  EXPECT_EQ(edit.Text(), "");
}

TEST(FileNameEdit, FilterPairsBecomeNameFilters) {
  // Captions and masks alternate between the bars, and the semicolons within a mask become spaces.
  // A caption with no mask after it is dropped.
  EXPECT_EQ(NameFiltersFromFilter("C sources|*.c;*.h|All files|*"),
            (std::vector<std::string>{"C sources (*.c *.h)", "All files (*)"}));
  EXPECT_TRUE(NameFiltersFromFilter("").empty());
  EXPECT_TRUE(NameFiltersFromFilter("caption without mask").empty());
}

TEST(BrowseEdits, GlyphsAndButtonEvent) {
  TXPButtonEdit plain;
  TXPDirectoryEdit dir;
  TXPFileNameEdit file;
  EXPECT_EQ(plain.GetButtonGlyph(plain.Button()), SkinImage("XPELLIPSIS"));
  EXPECT_EQ(dir.GetButtonGlyph(dir.Button()), SkinImage("XPDIR"));
  EXPECT_EQ(file.GetButtonGlyph(file.Button()), SkinImage("XPFILENAME"));
  DialogsFixture f;
  int clicks = 0;
  dir.OnButtonClick = [&] { ++clicks; };  // the event replaces the browser
  dir.ButtonClicked();
  EXPECT_EQ(clicks, 1);
  // The empty caption shows that the folder browser was never asked once a handler was set.
  EXPECT_EQ(f.dialogs.caption, "");
  plain.ButtonClicked();  // nothing by itself
}

TEST(BrowseEdits, DroppedLocalFilesFireOnDropFiles) {
  TXPFileNameEdit edit;
  edit.SetText("kept");
  int drops = 0;
  QWidget* sender = nullptr;
  edit.OnDropFiles = [&](QWidget* s) {
    ++drops;
    sender = s;
  };
  // Sends the enter event before the drop, as a real drag would. sendEvent delivers at once, so
  // the local data outlives both events.
  auto drop = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &event);
  };
  EXPECT_FALSE(edit.AcceptFiles());
  edit.SetAcceptFiles(true);
  // Two files in one drop fire the event once, and the edit's own text is not touched.
  drop({QUrl::fromLocalFile("/tmp/a.c"), QUrl::fromLocalFile("/tmp/b.c")});
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(sender, &edit);
  EXPECT_EQ(edit.Text(), "kept");
  // A web address is not a local file, so the count stays at 1.
  drop({QUrl("https://example.org/x.c")});
  EXPECT_EQ(drops, 1);
}

TEST(BrowseEdits, Screenshots) {
  for (int mode = 0; mode <= 2; ++mode) {
    // Must come before the edits, so that they are created and painted under the look of this
    // pass.
    test::TLookGuard look(mode);
    TXPDirectoryEdit dir;
    dir.SetText("/usr/include;/usr/local/include");
    test::SaveScreenshot(dir.grab().toImage(), QString("directory_edit_look%1").arg(mode));
    TXPFileNameEdit file;
    file.SetText("/home/user/main.c");
    QImage img = file.grab().toImage();
    EXPECT_EQ(img.size(), file.size());
    test::SaveScreenshot(img, QString("file_name_edit_look%1").arg(mode));
  }
}

}  // namespace
