#pragma once
// The logic of the two ordered list editors (files, folders): the list of an option's ";"-separated value,
// the selection, the entry field's text, the button states and the actions. Validity never touches the
// process's current folder: a relative entry is joined to the base folder.

#include <string>

#include "classlib/string_list.h"

namespace toolchain {

class TProject;

class TOrderedListModel {
 public:
  enum TKind { lkFiles, lkPaths };
  // The text is read as every folder list is (FolderListItems): a blank inside an item is part of it.
  TOrderedListModel(TKind kind, TProject* project, const std::string& baseFolder, const std::string& listText);

  const TKind Kind;
  TProject* const Project;
  const std::string BaseFolder;  // with a trailing separator
  classlib::TStringList List;
  int Selected = -1;
  std::string Entry;
  bool ReplaceEnabled = false, AddEnabled = false, DeleteEnabled = false, DeleteInvalidEnabled = false;

  // The list as the option keeps it: ";" between items, items with blanks quoted.
  std::string Text() const { return List.DelimitedText(); }
  std::string SelectedText() const;
  bool IsValid(const std::string& entry) const;

  void Select(int index);  // copies the item into the entry field
  void SetEntry(const std::string& text);
  void Add();
  void Replace();
  void Delete();
  void DeleteInvalid();
  void Up();
  void Down();
  // A drop of item `from` over item `to` swaps them and selects `to`; false (nothing done) off the items.
  bool DragSwap(int from, int to);

 private:
  void UpdateButtons();
};

}  // namespace toolchain
