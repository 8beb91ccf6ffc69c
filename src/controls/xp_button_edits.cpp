/*
 * Gives the edits their button pictures, opens the browse dialogs and reports dropped files. A
 * button click turns the current text into the dialog's starting point, and an accepted choice
 * goes back through SetText; a cancelled dialog leaves the text alone. Drags pass the same check
 * on entry, on each move and at the drop, which is then left to OnDropFiles.
 */
#include "controls/xp_button_edits.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "classlib/file_sysutils.h"
#include "controls/skins.h"

namespace controls {

namespace {

// Only local files count as dropped files.
bool HoldsLocalFiles(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return false;
  // One remote URL among the local ones refuses the whole drag.
  for (const QUrl& url : data->urls())
    if (!url.isLocalFile()) return false;
  return true;
}

}  // namespace

QImage TXPButtonEdit::GetButtonGlyph(TXPEditButton*) const { return SkinImage(GetEllipsisGlyph()); }

// ---- dropped files ----

void TXPDropFilesEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (HoldsLocalFiles(event->mimeData())) event->acceptProposedAction();
}

void TXPDropFilesEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (HoldsLocalFiles(event->mimeData())) event->acceptProposedAction();
}

void TXPDropFilesEdit::dropEvent(QDropEvent* event) {
  if (!HoldsLocalFiles(event->mimeData())) return;
  event->acceptProposedAction();
  if (OnDropFiles) OnDropFiles(this);
}

// ---- TXPDirectoryEdit ----

QImage TXPDirectoryEdit::GetButtonGlyph(TXPEditButton*) const { return SkinImage(GetFolderGlyph()); }

void TXPDirectoryEdit::ButtonClick() {
  const std::string text = Text();
  std::string start = InitialDir;
  if (!text.empty()) {
    // The last folder of a list is the start: "C:\a;D:\b" opens at D:\b.
    const size_t semicolon = text.rfind(';');
    start = semicolon == std::string::npos ? text : text.substr(semicolon + 1);
  }
  const std::string caption = DialogText.empty() ? "Select Directory" : DialogText;
  std::string folder;
  if (!BrowseDialogs().BrowseForFolder(this, caption, classlib::DirectoryExists(start) ? start : std::string(), folder))
    return;
  // With MultipleDirs, picking D:\b for "C:\a" gives "C:\a;D:\b"; otherwise the pick replaces the
  // text.
  SetText(MultipleDirs && !text.empty() ? text + ";" + folder : folder);
}

// ---- TXPFileNameEdit ----

TXPFileNameEdit::~TXPFileNameEdit() = default;

QImage TXPFileNameEdit::GetButtonGlyph(TXPEditButton*) const { return SkinImage(GetFileNameGlyph()); }

void TXPFileNameEdit::ButtonClick() {
  // UseSaveDialog is read just here, so it must be set before the first click.
  if (!FDialog) FDialog = BrowseDialogs().CreateFileDialog(this, UseSaveDialog);
  const std::string text = Text();
  TFileDialogSettings s;
  s.DefaultExt = DefaultExt;
  const std::string folder = classlib::ExtractFilePath(text);
  s.InitialDir = folder.empty() ? InitialDir : folder;
  s.FileName = classlib::ExtractFileName(text);
  s.Filter = Filter;
  s.FilterIndex = FilterIndex;
  s.Options = Options;
  s.Title = Title;
  if (!FDialog->Execute(s)) return;  // cancelled: the text stays
  // The filter the user picked is the one the next opening starts with.
  FilterIndex = s.FilterIndex;
  SetText(s.FileName);
}

}  // namespace controls
