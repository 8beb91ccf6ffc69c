#pragma once
// The dialogs behind the browse buttons of the directory and file-name edits, as a service that tests
// replace: a folder browser and file dialogs that an edit makes once and keeps. The default service uses
// Qt's own (non-native) file dialog, read-only: choosing a name never changes what is on disk.

#include <memory>
#include <string>
#include <vector>

class QWidget;
class QFileDialog;

namespace controls {

// File-dialog options that the dialog honours.
using TOpenOptions = unsigned;
constexpr TOpenOptions ofHideReadOnly = 0x01, ofPathMustExist = 0x02, ofFileMustExist = 0x04,
                       ofEnableSizing = 0x08, ofOverwritePrompt = 0x10;

struct TFileDialogSettings {
  std::string DefaultExt;
  std::string InitialDir;
  std::string FileName;  // in: the name to start with; out: the chosen file, with its folder
  std::string Filter;    // "caption|mask|caption|mask"; masks separated by ";"
  int FilterIndex = 0;   // 1-based; 0 takes the first; out: the filter chosen
  TOpenOptions Options = 0;
  std::string Title;
};

// "caption|mask" pairs as name filters: "C sources|*.c;*.h" gives "C sources (*.c *.h)".
std::vector<std::string> NameFiltersFromFilter(const std::string& filter);

class IFileDialog {
 public:
  virtual ~IFileDialog() = default;
  virtual bool IsSaveDialog() const = 0;
  virtual bool Execute(TFileDialogSettings& settings) = 0;  // false when cancelled
};

class IBrowseDialogs {
 public:
  virtual ~IBrowseDialogs() = default;
  virtual std::unique_ptr<IFileDialog> CreateFileDialog(QWidget* owner, bool save) = 0;
  // Folders only; startFolder empty when there is none to start in. False when cancelled.
  virtual bool BrowseForFolder(QWidget* owner, const std::string& caption, const std::string& startFolder,
                               std::string& folder) = 0;
  // The same, rooted at `root`: folders outside it are not offered. A service without a rooted browser
  // offers every folder.
  virtual bool BrowseForFolderIn(QWidget* owner, const std::string& caption, const std::string& root,
                                 const std::string& startFolder, std::string& folder) {
    (void)root;
    return BrowseForFolder(owner, caption, startFolder, folder);
  }
};

// Every dialog of the default service is made here: Qt's own dialog, read-only (no delete, rename or new
// folder), over `folder`. It reads and writes none of the settings Qt's dialogs share (history, last folder,
// sidebar); its file-type list shows each caption as given, without the masks behind it.
std::unique_ptr<QFileDialog> MakeBrowseDialog(QWidget* owner, const std::string& caption, const std::string& folder);

// The file or folder such a dialog was accepted with: a name typed into its name box as it stands (Qt's own
// reading cuts one holding a double quote), else what Qt answers. Empty when there is none.
std::string ChosenFile(const QFileDialog& dialog);

// The folder browser the default service shows for BrowseForFolderIn: only `root`, the folders on the way
// to it and the folders below it are listed.
std::unique_ptr<QFileDialog> MakeRootedFolderDialog(QWidget* owner, const std::string& caption,
                                                    const std::string& root, const std::string& startFolder);

IBrowseDialogs& BrowseDialogs();
// Installs a service (nullptr: the default again); the caller keeps ownership.
void SetBrowseDialogs(IBrowseDialogs* dialogs);

}  // namespace controls
