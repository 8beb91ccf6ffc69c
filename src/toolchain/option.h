#pragma once
// The option tree of a toolchain: one node class per option kind, their scripts, freeze conditions and the
// stored text form of table options. The tree holds definitions only; values live in option variables.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/string_list.h"
#include "toolchain/object_list.h"
#include "toolchain/option_script.h"
#include "toolchain/visitable.h"

namespace toolchain {

enum TOptionKind : uint8_t {
  okGroup = 0,
  okText = 1,
  okChoices = 2,
  okChoice = 3,
  okFileExists = 4,
  okFileSuffixInProject = 5,
  okBitfieldTest = 6,
  okTableEdit = 7,
  okColumn = 8,
  okBitfieldList = 9,
  okBitfield = 10,
  okButton = 11,
  okSubGroup = 12,
  okCmdOptions = 13,
};

// Where an option's value lives.
enum TValueRole : uint8_t {
  vrOwn = 0,      // in the option's own variable
  vrParent = 1,   // in the parent's variable (a choice, a column, a bit field)
  vrNone = 2,     // nowhere: the state is derived
};

class TOptionGroup;

class TFreezeState : public classlib::TObject {
  QL_DECLARE_CLASS(TFreezeState)
 public:
  std::unique_ptr<TOptionScript> Condition;  // nil when the definition gave no condition
  std::string State;
};

class TOption : public TVisitable {
  QL_DECLARE_CLASS(TOption)
 public:
  explicit TOption(TOptionKind kind);

  uint8_t Kind;
  uint8_t ValueRole = vrOwn;
  std::string Caption;
  std::string DefaultState;
  std::string DefaultStateScript;
  std::string Id;
  std::string ToolId;
  std::string ToolTip;
  std::string ToolTipRef;
  TObjectList<TFreezeState> FreezeStates;
  bool Visible = true;
  std::unique_ptr<TOptionScript> GenerateIf, Selected, NotSelected, OnClick, OnChange, OnClose;
  bool Global = true;
  bool Local = true;
  classlib::TStringList FileMasks;
  TObjectList<TOption> Children;
  int Level = 0;
  TOption* Parent = nullptr;

  void Accept(TSimpleVisitor& visitor) override;
  void Print(classlib::TStrings& lines) override;
  virtual void PrintIndented(classlib::TStrings& lines, int indent);
  virtual bool IsSelectedBy(const std::string& state) const;

  // Creates a child of the kind's class under this option; any other kind number is a broken expectation.
  TOption* AddChild(int kind);
  bool HasButton() const;
  bool HasNoVisibleOptions() const;
  TOptionGroup* GetParentGroup() const;

  // The name the debug print gives the kind.
  static std::string KindName(int kind);

 protected:
  // The common part of the dump and the heading of a kind's own fields; gives the indent.
  std::string PrintWithExtras(classlib::TStrings& lines, int indent);
};

class TOptionCmdOptions;

class TOptionGroup : public TOption {
  QL_DECLARE_CLASS(TOptionGroup)
 public:
  TOptionGroup() : TOption(okGroup) {}
  TOptionCmdOptions* CmdOptions = nullptr;  // one of the children
};

class TOptionText : public TOption {
  QL_DECLARE_CLASS(TOptionText)
 public:
  TOptionText() : TOption(okText) {}
  bool Multi = false;
  bool ReadOnly = false;
  void PrintIndented(classlib::TStrings& lines, int indent) override;
  bool IsSelectedBy(const std::string& state) const override;
};

class TOptionChoice;

class TOptionChoices : public TOption {
  QL_DECLARE_CLASS(TOptionChoices)
 public:
  TOptionChoices() : TOption(okChoices) {}
  bool Single = false;
  void PrintIndented(classlib::TStrings& lines, int indent) override;

  std::string GetChoiceCaption(const std::string& id) const;
  std::string GetChoiceId(const std::string& caption) const;
  TOptionChoice* GetFirstChoice() const;
  // 0 a list with one selection, 1 a check list, 2 one check box, 3 nothing to show.
  int GetDisplayKind() const;
};

class TOptionChoice : public TOption {
  QL_DECLARE_CLASS(TOptionChoice)
 public:
  TOptionChoice() : TOption(okChoice) {}
  // The state is a comma list of the selected choices' ids.
  bool IsSelectedBy(const std::string& state) const override;
};

class TOptionFileExists : public TOption {
  QL_DECLARE_CLASS(TOptionFileExists)
 public:
  TOptionFileExists() : TOption(okFileExists) {}
  std::string FileName;
  void PrintIndented(classlib::TStrings& lines, int indent) override;
  bool IsSelectedBy(const std::string& state) const override;
};

class TOptionFileSuffixInProject : public TOption {
  QL_DECLARE_CLASS(TOptionFileSuffixInProject)
 public:
  TOptionFileSuffixInProject() : TOption(okFileSuffixInProject) {}
  classlib::TStringList Suffixes;
  void PrintIndented(classlib::TStrings& lines, int indent) override;
};

class TOptionBitfieldTest : public TOption {
  QL_DECLARE_CLASS(TOptionBitfieldTest)
 public:
  TOptionBitfieldTest() : TOption(okBitfieldTest) {}
  std::string AssociateId;
  int Lsb = 0, Msb = 0;
  int64_t MinValue = 0, MaxValue = 0;
  // Raise the upper bound to the lower one when it is below it (only at that moment).
  void SetLsb(int value);
  void SetMinValue(int64_t value);
  void PrintIndented(classlib::TStrings& lines, int indent) override;
};

// A table's cells: one row per entry, one cell per column in column-id order.
using TTableArray = std::vector<std::vector<std::string>>;

class TOptionTableEdit : public TOption {
  QL_DECLARE_CLASS(TOptionTableEdit)
 public:
  TOptionTableEdit() : TOption(okTableEdit) {}
  bool IsSelectedBy(const std::string& state) const override;

  // The id of the one option inside every column, filled on first use.
  const classlib::TStringList& GetColumnIds() const;
  std::string RowsToState(const TTableArray& table) const;
  TTableArray StateToRows(const std::string& state) const;
  bool IsColumnMajor(const classlib::TStrings& items) const;
  bool IsMacroPair() const;
  // What of a macro table's state defines nothing that a person meant to define: an item its double quotes
  // leave without a name ("the item A=""x gives no macro name"), a name that is no identifier ("1X is no
  // macro name"). Empty for any other table.
  std::vector<std::string> MacroRowProblems(const std::string& state) const;

 private:
  mutable classlib::TStringList FColumnIds;
  mutable bool FColumnIdsFilled = false;
};

class TOptionColumn : public TOption {
  QL_DECLARE_CLASS(TOptionColumn)
 public:
  TOptionColumn() : TOption(okColumn) {}
};

class TOptionBitfieldList : public TOption {
  QL_DECLARE_CLASS(TOptionBitfieldList)
 public:
  TOptionBitfieldList() : TOption(okBitfieldList) {}
  std::string AssociateId;
  void PrintIndented(classlib::TStrings& lines, int indent) override;
};

class TOptionBitfield : public TOption {
  QL_DECLARE_CLASS(TOptionBitfield)
 public:
  TOptionBitfield() : TOption(okBitfield) {}
  int Lsb = 0, Msb = 0;
  void SetLsb(int value);
  void PrintIndented(classlib::TStrings& lines, int indent) override;
};

class TOptionButton : public TOption {
  QL_DECLARE_CLASS(TOptionButton)
 public:
  TOptionButton() : TOption(okButton) {}
};

class TOptionSubGroup : public TOption {
  QL_DECLARE_CLASS(TOptionSubGroup)
 public:
  TOptionSubGroup() : TOption(okSubGroup) {}
};

class TOptionCmdOptions : public TOption {
  QL_DECLARE_CLASS(TOptionCmdOptions)
 public:
  TOptionCmdOptions();
  std::string ToolIdRef;
  void PrintIndented(classlib::TStrings& lines, int indent) override;
};

// The comma list with the item added (when absent) or its first match removed (case ignored).
std::string ToggleListItem(const std::string& listText, const std::string& item, bool add);

}  // namespace toolchain
