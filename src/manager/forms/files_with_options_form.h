#pragma once
// TQKFormFileWithOptions: the view of the files that have options of their own, over TFilesWithOptions
// (which holds its logic); TFilesWithOptionDlgWrapper hands it to the host. TQKFormCopyOptionsToFile: the
// modal choice of the files a file's options are copied to.

#include <QLabel>
#include <QMenu>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/string_list.h"
#include "controls/server_dialog.h"
#include "controls/xp_buttons.h"
#include "controls/xp_tree_list.h"
#include "manager/files_with_options.h"
#include "manager/option_page_interfaces.h"
#include "rtl/forms/external_form.h"

namespace manager {

class TQKFormCopyOptionsToFile : public controls::TServerDialog {
  Q_OBJECT
 public:
  TQKFormCopyOptionsToFile(QWidget* owner, const std::string& sourceFile, toolchain::TProject* project);

  void FillTree();
  // The chosen names, in the order they were selected.
  classlib::TStringList& GetSelectedFiles();
  void Button_OKClick() {}

  controls::TXPBitBtn* Button_OK;
  controls::TXPBitBtn* Button_Cancel;
  controls::TXPTreeList* Tree_Files;
  toolchain::TProject* Project;
  std::string SourceFile;
  classlib::TStringList Selected;

 private:
  std::vector<std::string> FOrder;  // selected rows' texts, oldest selection first
};

class TQKFormFileWithOptions : public controls::TServerViewForm {
  Q_OBJECT
 public:
  TQKFormFileWithOptions(QWidget* owner, toolchain::TProject* project);

  TFilesWithOptions& View() { return FView; }
  void FillTree();
  TFileOptionRef* FocusedRef() const;
  void Focus(TFileOptionRef* ref);
  void Button_DeleteClick();
  void Button_CopyClick();
  void Button_PasteClick();
  void Button_CopyToFileClick();
  // Delete, and Ctrl with the keys of c, v and f; true when the key was taken.
  bool Tree_FilesKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // The copy dialog's modal run; a test may answer in its place (true: OK, with the names chosen).
  std::function<bool(const std::string& sourceFile, std::vector<std::string>& chosen)> RunCopyDialog;

  QLabel* Text_Status;
  controls::TXPTreeList* Tree_Files;
  QMenu* PopupMenu1;
  QAction *Button_Delete, *Button_Copy, *Paste1, *Button_CopyToFile;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowStatus();
  TFilesWithOptions FView;
  std::map<const controls::TTreeListNode*, TFileOptionRef*> FRefs;
};

class TFilesWithOptionDlgWrapper : public rtl::TExternalFormOf<IFilesWithOptionsView> {
 public:
  explicit TFilesWithOptionDlgWrapper(QWidget* form);
  HRESULT ApplyChanges() override;
};

void InstallFilesWithOptionsView();

}  // namespace manager
