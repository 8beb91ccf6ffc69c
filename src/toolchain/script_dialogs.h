#pragma once
// The dialogs that option scripts open: the file-open dialog, the folder browser and the two ordered list
// editors. They run through the host's window system; a run without one answers every dialog as cancelled,
// so the option keeps its value. A windowed host (or the toolchain's forms) installs its own.

#include <string>

namespace toolchain {

class TProject;

class TScriptDialogs {
 public:
  virtual ~TScriptDialogs() = default;
  // The file-open dialog starting in `initialDir`, filtered by caption "|" filter pairs joined by "|":
  // True and the chosen file when the user accepts. The default asks the host's desktop services, which
  // choose the starting folder themselves.
  virtual bool OpenFile(const std::string& initialDir, const std::string& filter, std::string& fileName);
  // The folder browser rooted at `root`, starting at `folder`: True and the chosen folder on accept.
  virtual bool SelectDirectory(const std::string& caption, const std::string& root, std::string& folder);
  // The ordered file-list editor: True and the edited ';'-separated list on OK.
  virtual bool EditFileList(const std::string& filter, TProject* project, const std::string& baseFolder,
                            std::string& list);
  // The ordered folder-list editor: True and the edited ';'-separated list on OK.
  virtual bool EditPathList(TProject* project, const std::string& baseFolder, std::string& list);
};

// Installs the dialogs (not owned); nil restores the default.
void SetScriptDialogs(TScriptDialogs* dialogs);
TScriptDialogs& ScriptDialogs();

}  // namespace toolchain
