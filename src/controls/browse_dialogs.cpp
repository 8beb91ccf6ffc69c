#include "controls/browse_dialogs.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>


namespace controls {

std::vector<std::string> NameFiltersFromFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string masks = parts[i + 1];
    for (char& c : masks)
      if (c == ';') c = ' ';
    out.push_back(parts[i] + " (" + masks + ")");
  }
  return out;
}

namespace {

// Hides every folder that is neither inside the root nor on the way to it.
class TRootFilter : public QSortFilterProxyModel {
 public:
  TRootFilter(const QString& root, QObject* parent) : QSortFilterProxyModel(parent), FRoot(root) {}

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!files) return true;
    const QString path = QDir::cleanPath(files->filePath(files->index(row, 0, parent)));
    if (path == FRoot || path.startsWith(FRoot + "/")) return true;
    return FRoot.startsWith(path == "/" ? path : path + "/");
  }

 private:
  QString FRoot;
};

// Qt's own dialog keeps its history, last folder, sidebar and views in the user's QtProject.conf, shared by
// every Qt program: read when the dialog is made, written when it goes, so that a folder dropped on the sidebar
// by accident shows in every later dialog of every program. A picker keeps nothing: while its dialog is made
// and while it goes, Qt's user settings lie in a folder of their own, removed after.
class TPrivateQtSettings {
 protected:
  TPrivateQtSettings() { Begin(); }
  ~TPrivateQtSettings() { End(); }
  TPrivateQtSettings(const TPrivateQtSettings&) = delete;
  TPrivateQtSettings& operator=(const TPrivateQtSettings&) = delete;

  void Begin() {
    const QSettings::Format format = QSettings::defaultFormat();
    const QSettings user(format, QSettings::UserScope, QStringLiteral("QtProject"));
    FUserFolder = QFileInfo(user.fileName()).absolutePath();
    FFolder = std::make_unique<QTemporaryDir>();
    // Where no folder can be made, one that cannot be: nothing is read or written there either.
    QSettings::setPath(format, QSettings::UserScope,
                       FFolder->isValid() ? FFolder->path() : QStringLiteral("/dev/null/no-settings"));
  }
  void End() {
    if (!FFolder) return;
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, FUserFolder);
    FFolder.reset();
  }

 private:
  QString FUserFolder;  // where the user's settings are
  std::unique_ptr<QTemporaryDir> FFolder;
};

// Qt's own dialog, read-only (no delete, rename or new folder), keeping nothing of the user's. The file-type
// list shows each caption as the filter gives it (a caption often holds its masks already); the masks that
// filter follow it unseen. A name typed into the name box is taken whole: Qt reads a double quote there as
// the start of a list of quoted names ("a" "b"), so that new"name.c would give name.c, a file that may be
// there.
class TBrowseDialog : private TPrivateQtSettings, public QFileDialog {
 public:
  TBrowseDialog(QWidget* owner, const QString& caption, const QString& folder) : QFileDialog(owner, caption, folder) {
    setOption(DontUseNativeDialog);  // its widgets made now, over the private settings
    setOption(ReadOnly);
    setOption(HideNameFilterDetails);
    End();
    // after Qt's own handlers of the box, so that this has the last word on what is selected
    if (QLineEdit* box = NameBox())
      connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { FollowTypedName(text); });
  }
  ~TBrowseDialog() override { Begin(); }

  QString Chosen() const { return FTyped.isEmpty() ? selectedFiles().value(0) : FTyped; }

 protected:
  void accept() override {
    FTyped.clear();
    const QString text = NameBox() ? NameBox()->text() : QString();
    if (!TakenWhole(text)) return QFileDialog::accept();
    const QFileInfo info = TypedFile(text);
    const QString path = info.absoluteFilePath();
    // What Qt's own accept does with a name it read, with the name as typed.
    if (fileMode() == Directory) {
      if (!info.isDir()) {
        QMessageBox::warning(this, windowTitle(),
                             tr("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                                 .arg(info.fileName()));
        return;
      }
    } else if (info.isDir()) {
      setDirectory(path);
      NameBox()->clear();
      return;
    } else if (fileMode() == ExistingFile && !info.exists()) {
      QMessageBox::warning(
          this, windowTitle(),
          tr("%1\nFile not found.\nPlease verify the correct file name was given.").arg(info.fileName()));
      return;
    } else if (info.exists() && acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite) &&
               QMessageBox::warning(this, windowTitle(),
                                    tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
      return;
    }
    FTyped = path;
    QDialog::accept();
  }

 private:
  QLineEdit* NameBox() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
  // A name with a double quote, where one name is chosen: Qt would read a list of quoted names there.
  bool TakenWhole(const QString& text) const { return text.contains(u'"') && fileMode() != ExistingFiles; }
  // The file the box names, as Qt reads a name without quotes: from the folder shown unless absolute, "~"
  // the home folder, the default suffix added to a name without one.
  QFileInfo TypedFile(QString name) const {
    if (name == u'~' || name.startsWith(QStringLiteral("~/"))) name = QDir::homePath() + name.mid(1);
    QFileInfo info(QDir(directory().absolutePath()), name);
    if (!defaultSuffix().isEmpty() && !info.isDir() && !info.fileName().contains(u'.'))
      info.setFile(info.filePath() + u'.' + defaultSuffix());
    return info;
  }
  // Qt enables Open (Choose) only for a file it finds, and takes a file selected in the list before the box:
  // for a name taken whole, that file is selected, and nothing where there is none, so that the file Qt's
  // reading names instead (name.c for new"name.c) is neither shown as chosen nor taken.
  void FollowTypedName(const QString& text) {
    auto* files = findChild<QFileSystemModel*>();
    auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!TakenWhole(text) || !files || !list || !list->selectionModel()) return;
    QModelIndex index = files->index(TypedFile(text).absoluteFilePath());
    if (index.isValid() && proxyModel()) index = proxyModel()->mapFromSource(index);
    if (index.isValid())
      list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
      list->selectionModel()->clearSelection();
  }

  QString FTyped;  // the name typed whole, when Qt's reading would have cut it
};

class TQtFileDialog : public IFileDialog {
 public:
  TQtFileDialog(QWidget* owner, bool save) : FDialog(MakeBrowseDialog(owner, {}, {})), FSave(save) {
    FDialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  }
  bool IsSaveDialog() const override { return FSave; }
  bool Execute(TFileDialogSettings& s) override {
    FDialog->setDefaultSuffix(QString::fromStdString(s.DefaultExt));
    FDialog->setDirectory(QString::fromStdString(s.InitialDir));
    FDialog->selectFile(QString::fromStdString(s.FileName));
    // as the dialog keeps them, blanks run together: what it answers is found among them
    QStringList filters;
    for (const std::string& f : NameFiltersFromFilter(s.Filter)) filters << QString::fromStdString(f).simplified();
    FDialog->setNameFilters(filters);
    if (!filters.isEmpty()) FDialog->selectNameFilter(filters.value(std::max(1, s.FilterIndex) - 1, filters.front()));
    FDialog->setFileMode(!FSave && (s.Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    FDialog->setOption(QFileDialog::DontConfirmOverwrite, !(s.Options & ofOverwritePrompt));
    FDialog->setWindowTitle(QString::fromStdString(s.Title));
    FDialog->setSizeGripEnabled(s.Options & ofEnableSizing);
    if (FDialog->exec() != QDialog::Accepted) return false;
    const std::string chosen = ChosenFile(*FDialog);
    if (chosen.empty()) return false;
    s.FileName = chosen;
    if (!filters.isEmpty()) s.FilterIndex = static_cast<int>(filters.indexOf(FDialog->selectedNameFilter())) + 1;
    return true;
  }

 private:
  std::unique_ptr<QFileDialog> FDialog;
  bool FSave;
};

class TQtBrowseDialogs : public IBrowseDialogs {
 public:
  std::unique_ptr<IFileDialog> CreateFileDialog(QWidget* owner, bool save) override {
    return std::make_unique<TQtFileDialog>(owner, save);
  }
  bool BrowseForFolderIn(QWidget* owner, const std::string& caption, const std::string& root,
                         const std::string& startFolder, std::string& folder) override {
    std::unique_ptr<QFileDialog> dialog = MakeRootedFolderDialog(owner, caption, root, startFolder);
    if (dialog->exec() != QDialog::Accepted) return false;
    folder = ChosenFile(*dialog);
    return !folder.empty();
  }
  bool BrowseForFolder(QWidget* owner, const std::string& caption, const std::string& startFolder,
                       std::string& folder) override {
    return BrowseForFolderIn(owner, caption, {}, startFolder, folder);
  }
};

IBrowseDialogs* gInstalled = nullptr;

}  // namespace

std::unique_ptr<QFileDialog> MakeBrowseDialog(QWidget* owner, const std::string& caption, const std::string& folder) {
  // Qt's own dialog deletes, renames and makes folders (its keys, its context menu, its tool button); a
  // dialog that chooses a name changes nothing on disk.
  return std::make_unique<TBrowseDialog>(owner, QString::fromStdString(caption), QString::fromStdString(folder));
}

std::string ChosenFile(const QFileDialog& dialog) {
  const auto* ours = dynamic_cast<const TBrowseDialog*>(&dialog);
  return (ours ? ours->Chosen() : dialog.selectedFiles().value(0)).toStdString();
}

std::unique_ptr<QFileDialog> MakeRootedFolderDialog(QWidget* owner, const std::string& caption,
                                                    const std::string& root, const std::string& startFolder) {
  std::unique_ptr<QFileDialog> dialog = MakeBrowseDialog(owner, caption, startFolder.empty() ? root : startFolder);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  if (!root.empty())
    dialog->setProxyModel(new TRootFilter(QDir::cleanPath(QString::fromStdString(root)), dialog.get()));
  return dialog;
}

IBrowseDialogs& BrowseDialogs() {
  static TQtBrowseDialogs qtDialogs;
  return gInstalled ? *gInstalled : qtDialogs;
}

void SetBrowseDialogs(IBrowseDialogs* dialogs) { gInstalled = dialogs; }

}  // namespace controls
