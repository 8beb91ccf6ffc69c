/*
 * Opens the dialogs that option scripts ask for and hands the result back through the last
 * reference argument. The file and folder choosers write that argument only on success, so a
 * cancel leaves the caller's value alone, while the list editors pass the call straight to their
 * forms. One shared object serves the scripts between install and remove.
 */
#include "toolchain/forms/script_dialog_forms.h"

#include <QApplication>

#include "classlib/file_sysutils.h"
#include "controls/browse_dialogs.h"
#include "toolchain/forms/manage_list_form.h"

namespace toolchain {

namespace {

// Whether `folder` is `root` or lies below it (both made absolute and normal first).
bool InsideRoot(const std::string& root, const std::string& folder) {
  // No root means no limit.
  if (root.empty()) return true;
  // The closing delimiter makes the prefix test compare whole folder names: with root /work/app,
  // /work/app/src passes and /work/apple does not.
  const std::string r = classlib::IncludeTrailingPathDelimiter(classlib::ExpandFileName(root));
  const std::string f = classlib::IncludeTrailingPathDelimiter(classlib::ExpandFileName(folder));
  return f.compare(0, r.size(), r) == 0;
}

}  // namespace

bool TScriptDialogForms::OpenFile(const std::string& initialDir, const std::string& filter, std::string& fileName) {
  std::unique_ptr<controls::IFileDialog> dialog =
      controls::BrowseDialogs().CreateFileDialog(QApplication::activeWindow(), false);
  if (!dialog) return false;
  controls::TFileDialogSettings settings;
  settings.InitialDir = initialDir;
  settings.Filter = filter;
  settings.Options = controls::ofHideReadOnly | controls::ofFileMustExist | controls::ofPathMustExist;
  settings.Title = "Open";
  if (!dialog->Execute(settings) || settings.FileName.empty()) return false;
  fileName = settings.FileName;
  return true;
}

bool TScriptDialogForms::SelectDirectory(const std::string& caption, const std::string& root, std::string& folder) {
  std::string start = folder.empty() ? root : folder;
  // A relative start is taken from the root: root /prj and folder src start at /prj/src.
  if (!classlib::IsAbsolutePath(start) && !root.empty()) start = classlib::IncludeTrailingPathDelimiter(root) + start;
  std::string chosen;
  if (!controls::BrowseDialogs().BrowseForFolderIn(QApplication::activeWindow(), caption, root, start, chosen))
    return false;
  // A folder outside the project's is no answer.
  if (chosen.empty() || !InsideRoot(root, chosen)) return false;
  folder = chosen;
  return true;
}

bool TScriptDialogForms::EditFileList(const std::string& filter, TProject* project, const std::string& baseFolder,
                                      std::string& list) {
  return TManageFileListForm::Execute(filter, project, baseFolder, list);
}

bool TScriptDialogForms::EditPathList(TProject* project, const std::string& baseFolder, std::string& list) {
  return TManagePathListForm::Execute(project, baseFolder, list);
}

namespace {
TScriptDialogForms gForms;
}

void InstallScriptDialogForms() {
  // The cast gives null both without an application object and for a windowless one, and the
  // current setting then stays.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) SetScriptDialogs(&gForms);
}

void RemoveScriptDialogForms() { SetScriptDialogs(nullptr); }

}  // namespace toolchain
