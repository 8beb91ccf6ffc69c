#pragma once
// The edits with a browse button: TXPButtonEdit (an ellipsis button that does nothing by itself),
// TXPDirectoryEdit (a folder browser; several folders separated by ";") and TXPFileNameEdit (an open or
// save dialog made at first use and kept). Both browsing edits can take files dropped on them.

#include <functional>
#include <memory>
#include <string>

#include "controls/browse_dialogs.h"
#include "controls/xp_edit.h"

namespace controls {

class TXPButtonEdit : public TXPCustomButtonEdit {
  Q_OBJECT
 public:
  using TXPCustomButtonEdit::TXPCustomButtonEdit;
  QImage GetButtonGlyph(TXPEditButton* button) const override;
};

// Shared by the two browsing edits: files dropped from outside fire OnDropFiles; the text stays.
class TXPDropFilesEdit : public TXPCustomButtonEdit {
  Q_OBJECT
 public:
  using TXPCustomButtonEdit::TXPCustomButtonEdit;
  bool AcceptFiles() const { return acceptDrops(); }
  void SetAcceptFiles(bool value) { setAcceptDrops(value); }
  std::function<void(QWidget* sender)> OnDropFiles;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class TXPDirectoryEdit : public TXPDropFilesEdit {
  Q_OBJECT
 public:
  using TXPDropFilesEdit::TXPDropFilesEdit;
  std::string DialogText;
  std::string InitialDir;
  bool MultipleDirs = false;
  QImage GetButtonGlyph(TXPEditButton* button) const override;
  void ButtonClick() override;
};

class TXPFileNameEdit : public TXPDropFilesEdit {
  Q_OBJECT
 public:
  using TXPDropFilesEdit::TXPDropFilesEdit;
  ~TXPFileNameEdit() override;
  std::string DefaultExt;
  std::string Filter;
  int FilterIndex = 0;
  std::string InitialDir;
  TOpenOptions Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
  std::string Title;
  bool UseSaveDialog = false;
  QImage GetButtonGlyph(TXPEditButton* button) const override;
  void ButtonClick() override;
  IFileDialog* Dialog() const { return FDialog.get(); }

 private:
  std::unique_ptr<IFileDialog> FDialog;
};

}  // namespace controls
