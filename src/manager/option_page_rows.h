#pragma once
// The option page's inspector rows and their observers: one pass over the shown group makes the rows, and
// each row (or choice) gets an observer that carries values between the row and the option's variable.
// Every change of a value or read-only state goes to all observers; each reacts to its own option id.

#include <string>

#include "controls/inspector_model.h"
#include "controls/tree_list_model.h"
#include "toolchain/option.h"
#include "toolchain/option_visitors.h"

namespace manager {

class TOptionPage;

class TObserver {
 public:
  TObserver(TOptionPage& page, toolchain::TOption* option, controls::TInspectorRow* row);
  virtual ~TObserver() = default;

  TOptionPage& Page;
  toolchain::TOption* Option;
  controls::TInspectorRow* Row;

  virtual void ShowToolTip(controls::TInspectorRow& row);
  // The row's value into the option variable; true when the variable's value changed.
  virtual bool StoreValue() = 0;
  virtual void ShowValue(const std::string& text) = 0;
  virtual void SetReadOnly(bool readOnly);
  // Only for its own row: false when the row is not its to judge.
  virtual bool IsModified(const controls::TInspectorRow& row, bool& modified);
  virtual void Changed();
  virtual void RowEdited(controls::TInspectorRow& row);
  virtual void ValueChanged(const std::string& id, const std::string& text);
  virtual void ReadOnlyChanged(const std::string& id, bool readOnly);
  virtual void SetPopupWidth(int /*width*/) {}

 protected:
  // The variable of the option's id set to text; true when its value changed.
  bool StoreState(const std::string& id, const std::string& text);
};

class TObserverText : public TObserver {
 public:
  using TObserver::TObserver;
  bool StoreValue() override;
  void ShowValue(const std::string& text) override;
};

class TObserverCmdOptions : public TObserver {
 public:
  using TObserver::TObserver;
  bool StoreValue() override { return false; }
  void ShowValue(const std::string& text) override;
  void SetReadOnly(bool readOnly) override;
};

class TObserverButton : public TObserver {
 public:
  TObserverButton(TOptionPage& page, toolchain::TOption* option, controls::TInspectorRow* row);
  bool ButtonsDisabled = false;
  bool StoreValue() override { return false; }
  void ShowValue(const std::string&) override {}
  void SetReadOnly(bool readOnly) override;
  bool IsModified(const controls::TInspectorRow&, bool&) override { return false; }
};

class TObserverChoicesSingle : public TObserver {
 public:
  TObserverChoicesSingle(TOptionPage& page, toolchain::TOptionChoices* option, controls::TInspectorRow* row);
  bool StoreValue() override;
  void ShowValue(const std::string& text) override;
  bool IsModified(const controls::TInspectorRow& row, bool& modified) override;
  bool StoreChoice(const std::string& caption);
};

class TObserverChoiceSingle : public TObserver {
 public:
  using TObserver::TObserver;
  bool StoreValue() override { return false; }
  void ShowValue(const std::string&) override {}
  bool IsModified(const controls::TInspectorRow&, bool&) override { return false; }
  void SetReadOnly(bool readOnly) override;
  void ShowToolTip(controls::TInspectorRow& row) override;
};

class TObserverChoiceCheck : public TObserver {
 public:
  TObserverChoiceCheck(TOptionPage& page, toolchain::TOptionChoice* option, controls::TInspectorRow* row);
  bool ParentFrozen = false;
  toolchain::TOptionChoices* ParentChoices() const;
  bool StoreValue() override { return false; }
  void ShowValue(const std::string& text) override;
  bool IsModified(const controls::TInspectorRow& row, bool& modified) override;
  void Changed() override;
  void ValueChanged(const std::string& id, const std::string& text) override;
  void ReadOnlyChanged(const std::string& id, bool readOnly) override;
  void ShowCheck(bool checked);
  bool StoreCheck(bool checked);
};

// A table row: its value is edited in a popup tree of rows, one column per column option of the table (a
// text column, a pick column of the choice captions, or a check column of "True" and "False"); the row
// itself is read-only. There is always one new row at the end, filled with the columns' defaults.
class TObserverTable : public TObserver {
 public:
  TObserverTable(TOptionPage& page, toolchain::TOptionTableEdit* option, controls::TInspectorRow* row);
  enum TColumnKind { ckText, ckPick, ckCheck };
  struct TColumn {
    toolchain::TOption* Option;
    TColumnKind Kind;
    std::vector<std::string> Items;  // a pick column's captions
  };
  const std::vector<TColumn>& Columns() const { return FColumns; }
  controls::TXPTreeListModel& Tree() { return FTree; }
  bool TreeEnabled = true;
  int PopupMinWidth = 0;

  // The variable's rows into the tree, then a new row of defaults.
  void OpenPopup();
  // The focus moved to a row, or a cell changed: a new row follows the last, and emptied rows go.
  void RowsEdited(controls::TTreeListNode* current);
  // Blank rows from the end up go; the rest becomes the row's text and the variable's value.
  void ClosePopup();
  // "&Delete Row": the row goes unless it is the new last one.
  void DeleteRow(controls::TTreeListNode* row);
  // A column whose text option has buttons reports that they are not supported.
  void ColumnButtonClick(int column);

  bool StoreValue() override { return false; }
  // The row shows the defines of a table of macros as they were typed, NAME or NAME=value, separated by
  // commas, not the escaping of the stored text; any other table its stored text.
  void ShowValue(const std::string& text) override;
  std::string ShownText(const std::string& state) const;
  // Judged by the stored text, which the row does not show.
  bool IsModified(const controls::TInspectorRow& row, bool& modified) override;
  void SetReadOnly(bool readOnly) override;
  void SetPopupWidth(int width) override { PopupMinWidth = width; }

 private:
  std::string State() const;
  std::vector<std::string> DefaultCells() const;
  void AddDefaultRow();
  bool IsEmptyRow(const controls::TTreeListNode* node) const;
  toolchain::TOptionTableEdit* Table() const;
  std::vector<TColumn> FColumns;
  controls::TXPTreeListModel FTree;
  std::string FShownState;  // the stored text the row shows
};

// Builds the rows of one group.
class TCreateInspectorVisitor : public toolchain::TOptionVisitor {
 public:
  TCreateInspectorVisitor(TOptionPage& page, toolchain::TOptionGroup* group);
  // "General" expanded when it received rows, deleted otherwise.
  ~TCreateInspectorVisitor() override;
  bool CanVisit(toolchain::TVisitable& node) override;
  void Visit(toolchain::TVisitable& node) override;
  void LeaveChildren() override;

 private:
  controls::TInspectorRow* AddRow(controls::TInspectorRowKind kind, const std::string& caption);
  template <class T, class... A>
  T* Attach(A&&... args);
  TOptionPage& FPage;
  toolchain::TOptionGroup* FGroup;
  bool FPendingColumn = false;
  int FSubGroupDepth = -1;
  controls::TInspectorRow* FSubGroupRow = nullptr;
  controls::TInspectorRow* FGeneralRow = nullptr;
};

}  // namespace manager
