#include "controls/browse_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <algorithm>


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
    QStringList filters;
    for (const std::string& f : NameFiltersFromFilter(s.Filter)) filters << QString::fromStdString(f);
    FDialog->setNameFilters(filters);
    if (!filters.isEmpty()) FDialog->selectNameFilter(filters.value(std::max(1, s.FilterIndex) - 1, filters.front()));
    FDialog->setFileMode(!FSave && (s.Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    FDialog->setOption(QFileDialog::DontConfirmOverwrite, !(s.Options & ofOverwritePrompt));
    FDialog->setWindowTitle(QString::fromStdString(s.Title));
    FDialog->setSizeGripEnabled(s.Options & ofEnableSizing);
    if (FDialog->exec() != QDialog::Accepted || FDialog->selectedFiles().isEmpty()) return false;
    s.FileName = FDialog->selectedFiles().front().toStdString();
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
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
    folder = dialog->selectedFiles().front().toStdString();
    return true;
  }
  bool BrowseForFolder(QWidget* owner, const std::string& caption, const std::string& startFolder,
                       std::string& folder) override {
    return BrowseForFolderIn(owner, caption, {}, startFolder, folder);
  }
};

IBrowseDialogs* gInstalled = nullptr;

}  // namespace

std::unique_ptr<QFileDialog> MakeBrowseDialog(QWidget* owner, const std::string& caption, const std::string& folder) {
  auto dialog =
      std::make_unique<QFileDialog>(owner, QString::fromStdString(caption), QString::fromStdString(folder));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // Qt's own dialog deletes, renames and makes folders (its keys, its context menu, its tool button); a
  // dialog that chooses a name changes nothing on disk.
  dialog->setOption(QFileDialog::ReadOnly);
  return dialog;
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
