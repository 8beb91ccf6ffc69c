/*
 * Keeps the list, selection and entry text of an ordered list editor, with no user interface of
 * its own. The constructor splits the option's text and selects the first item; actions then edit
 * the list, and Text joins it again. Each change ends in UpdateButtons, whose flags also serve as
 * preconditions for Add and Replace.
 */
#include "toolchain/forms/ordered_list_model.h"

#include <unistd.h>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "rtl/string_utils.h"
#include "toolchain/load_save_options.h"
#include "toolchain/project.h"

namespace toolchain {

TOrderedListModel::TOrderedListModel(TKind kind, TProject* project, const std::string& baseFolder,
                                     const std::string& listText)
    : Kind(kind), Project(project), BaseFolder(classlib::IncludeTrailingPathDelimiter(baseFolder)) {
  List.SetDelimiter(';');
  SetFolderList(List, listText);
  Select(List.Count() > 0 ? 0 : -1);
}

std::string TOrderedListModel::SelectedText() const {
  return Selected >= 0 && Selected < List.Count() ? List[Selected] : std::string();
}

// Macros are expanded and quotes removed before the check. With base folder "/p/", the entry
// "src/a" is looked up as "/p/src/a".
bool TOrderedListModel::IsValid(const std::string& entry) const {
  std::string name = rtl::UnQuote(Project ? Project->ExpandMacros(entry) : entry);
  if (name.empty()) return false;
  if (!classlib::IsAbsolutePath(name)) {
    const std::string base = classlib::ExcludeTrailingPathDelimiter(BaseFolder);
    // A folder that cannot be entered gives no place to look the entry up in.
    if (BaseFolder.empty() || !classlib::DirectoryExists(base) || ::access(base.c_str(), R_OK | X_OK) != 0)
      return false;
    name = classlib::ExpandFileName(BaseFolder + name);
  }
  return Kind == lkFiles ? classlib::FileExists(name) : classlib::DirectoryExists(name);
}

void TOrderedListModel::Select(int index) {
  Selected = index >= 0 && index < List.Count() ? index : -1;
  // Clearing the selection leaves the entry text alone, so typed text survives.
  if (Selected >= 0) Entry = List[Selected];
  UpdateButtons();
}

void TOrderedListModel::SetEntry(const std::string& text) {
  Entry = text;
  UpdateButtons();
}

// With "a" selected, typing "A" differs from the selection but is found in the list, so Add and
// Replace stay disabled.
void TOrderedListModel::UpdateButtons() {
  const std::string selected = SelectedText();
  const bool listed = List.IndexOf(Entry) >= 0;  // the list compares with case ignored
  AddEnabled = Entry != selected && !Entry.empty() && !listed;
  ReplaceEnabled = AddEnabled && List.Count() > 0;
  DeleteEnabled = !selected.empty();
  DeleteInvalidEnabled = List.Count() > 0;
}

void TOrderedListModel::Add() {
  if (!AddEnabled) return;
  List.Add(Entry);
  Selected = List.Count() - 1;
  UpdateButtons();
}

void TOrderedListModel::Replace() {
  // ReplaceEnabled needs only a non-empty list, so a missing selection is checked separately.
  if (!ReplaceEnabled || Selected < 0) return;
  List.Put(Selected, Entry);
  UpdateButtons();
}

// The index stays, so the next item becomes selected; deleting the last item selects nothing.
// Entry keeps its text, which lets a deleted item be added again.
void TOrderedListModel::Delete() {
  if (Selected < 0) return;
  List.Delete(Selected);
  if (Selected >= List.Count()) Selected = -1;
  UpdateButtons();
}

void TOrderedListModel::DeleteInvalid() {
  // Going backwards keeps the indexes of the items still to be checked unchanged by a deletion.
  for (int i = List.Count() - 1; i >= 0; --i)
    if (!IsValid(List[i])) List.Delete(i);
  if (Selected >= List.Count()) Selected = -1;
  UpdateButtons();
}

void TOrderedListModel::Up() {
  if (Selected <= 0) return;
  List.Exchange(Selected, Selected - 1);
  --Selected;
  UpdateButtons();
}

void TOrderedListModel::Down() {
  if (Selected < 0 || Selected >= List.Count() - 1) return;
  List.Exchange(Selected, Selected + 1);
  ++Selected;
  UpdateButtons();
}

// The items between keep their places: dragging 0 to 3 turns a, b, c, d into d, b, c, a.
bool TOrderedListModel::DragSwap(int from, int to) {
  if (from < 0 || to < 0 || from >= List.Count() || to >= List.Count()) return false;
  List.Exchange(from, to);
  Selected = to;
  UpdateButtons();
  return true;
}

}  // namespace toolchain
