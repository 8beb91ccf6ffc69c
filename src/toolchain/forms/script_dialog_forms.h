#pragma once
// The dialogs option scripts open, where a widget application runs: the file-open dialog, the two ordered
// list editors and the folder browser of the control library's dialog service, which refuses a folder outside the root.

#include "toolchain/script_dialogs.h"

namespace toolchain {

class TScriptDialogForms : public TScriptDialogs {
 public:
  // The control library's file dialog with the script's filter, starting in initialDir.
  bool OpenFile(const std::string& initialDir, const std::string& filter, std::string& fileName) override;
  bool SelectDirectory(const std::string& caption, const std::string& root, std::string& folder) override;
  bool EditFileList(const std::string& filter, TProject* project, const std::string& baseFolder,
                    std::string& list) override;
  bool EditPathList(TProject* project, const std::string& baseFolder, std::string& list) override;
};

// Installed by the module at start where a widget application runs; windowless runs keep the defaults.
void InstallScriptDialogForms();
void RemoveScriptDialogForms();

}  // namespace toolchain
