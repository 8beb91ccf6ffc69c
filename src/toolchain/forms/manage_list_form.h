#pragma once
// The ordered list editors: TManageFileListForm (files) and TManagePathListForm (folders), twins over
// TOrderedListModel. Execute shows one modally and frees it in every case.

#include <memory>
#include <string>

#include "controls/server_dialog.h"
#include "controls/win_xp_page_control.h"
#include "controls/xp_button_edits.h"
#include "controls/xp_buttons.h"
#include "controls/xp_list_box.h"
#include "toolchain/forms/ordered_list_model.h"

namespace toolchain {

class TManageListForm : public controls::TServerDialog {
  Q_OBJECT
 public:
  TManageListForm(TOrderedListModel::TKind kind, TProject* project, const std::string& baseFolder,
                  const std::string& listText);

  TOrderedListModel& Model() { return FModel; }
  // The views follow the model (list, selection, entry, buttons).
  void Sync();

  controls::TWinXPPageControl* pageMain;
  controls::TWinXPTabSheet* tabMain;
  controls::TXPListBox* lboxPaths;
  controls::TXPBitBtn *btnUp, *btnDown, *btnReplace, *btnAdd, *btnDelete, *btnDeleteInvalid, *btnOK, *btnCancel;
  controls::TXPCustomButtonEdit* editNew;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FilterEvent(QObject* watched, QEvent* event);
  void Act(void (TOrderedListModel::*action)());
  int ItemAt(const QPointF& p) const;  // the item under a point of the list box, -1 off the items
  TOrderedListModel FModel;
  int FDragFrom = -1;
  bool FSyncing = false;
};

class TManageFileListForm : public TManageListForm {
  Q_OBJECT
 public:
  TManageFileListForm(const std::string& filter, TProject* project, const std::string& baseFolder,
                      const std::string& listText);
  static bool Execute(const std::string& filter, TProject* project, const std::string& baseFolder,
                      std::string& listText);
};

class TManagePathListForm : public TManageListForm {
  Q_OBJECT
 public:
  TManagePathListForm(TProject* project, const std::string& baseFolder, const std::string& listText);
  static bool Execute(TProject* project, const std::string& baseFolder, std::string& listText);
};

// The up and down pictures, drawn in code.
QImage ArrowGlyph(bool up);

}  // namespace toolchain
