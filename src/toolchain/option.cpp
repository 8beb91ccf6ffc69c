/*
 * Builds the tree of tool options, prints it as indented text, and decides from an option's state
 * string whether it counts as selected. AddChild is the step that makes a node of the right class
 * and ties it to its parent; visiting and printing then work on the finished nodes. The second
 * half deals with options edited as tables: RowsToState turns rows into one comma-delimited
 * string, and StateToRows reads that string back, trying several layouts in turn. Both depend on
 * the column ids, which are gathered from the child columns once and then kept.
 */
#include "toolchain/option.h"

#include <algorithm>

#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "rtl/message_dialogs.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

using classlib::SameText;

QL_DEFINE_CLASS(TFreezeState, classlib::TObject)
QL_DEFINE_CLASS(TOption, TVisitable)
QL_DEFINE_CLASS(TOptionGroup, TOption)
QL_DEFINE_CLASS(TOptionText, TOption)
QL_DEFINE_CLASS(TOptionChoices, TOption)
QL_DEFINE_CLASS(TOptionChoice, TOption)
QL_DEFINE_CLASS(TOptionFileExists, TOption)
QL_DEFINE_CLASS(TOptionFileSuffixInProject, TOption)
QL_DEFINE_CLASS(TOptionBitfieldTest, TOption)
QL_DEFINE_CLASS(TOptionTableEdit, TOption)
QL_DEFINE_CLASS(TOptionColumn, TOption)
QL_DEFINE_CLASS(TOptionBitfieldList, TOption)
QL_DEFINE_CLASS(TOptionBitfield, TOption)
QL_DEFINE_CLASS(TOptionButton, TOption)
QL_DEFINE_CLASS(TOptionSubGroup, TOption)
QL_DEFINE_CLASS(TOptionCmdOptions, TOption)

namespace {

// KindName indexes this by kind, so the names must stand in the order of the option kinds, with
// okCmdOptions last. A new kind needs its entry at the same position here and in kValueRoles.
const char* const kKindNames[] = {"optGroup",       "optText",        "optChoices",        "optChoice",
                                  "optFileExists",  "optFileSuffixInProject", "optBitfieldTest", "optTableEdit",
                                  "optColumn",      "optBitfieldList", "optBitfield",      "optButton",
                                  "optSubGroup",    "optCmdOptions"};

// AddChild reads this by kind, in the same order as kKindNames. Choices, columns and bitfields
// have the role vrParent.
const uint8_t kValueRoles[] = {vrOwn, vrOwn, vrOwn, vrParent, vrNone, vrNone, vrNone,
                               vrOwn, vrParent, vrOwn, vrParent, vrOwn, vrOwn, vrNone};

std::string YesNo(bool b) { return b ? "Yes" : "No"; }

// An unset script gives no line, so callers can pass the pointer without testing it.
void PrintScript(classlib::TStrings& lines, const std::string& pad, const std::unique_ptr<TOptionScript>& s) {
  if (s) lines.Add(pad + s->Name + ":" + s->Text);
}

// A macro name is an ASCII letter or underscore followed by such letters, underscores or digits:
// A_1 passes, while 1A, A-B and the empty name do not. The caller trims blanks first, since a
// blank fails too.
bool IsValidIdent(const std::string& s) {
  if (s.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(s[0])) return false;
  for (char c : s)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace

// ---- TOption ----

TOption::TOption(TOptionKind kind) : Kind(kind) {}

// A kind outside the table gives "opt?" instead of reading past the array.
std::string TOption::KindName(int kind) {
  return kind >= 0 && kind <= okCmdOptions ? kKindNames[kind] : std::string("opt?");
}

void TOption::Accept(TSimpleVisitor& visitor) {
  // Options are the only nodes a visitor may decline, and declining skips the whole subtree.
  if (!visitor.CanVisit(*this)) return;
  visitor.Visit(*this);
  // The enter and leave calls are made even for an option without children, so a visitor that
  // counts depth sees them in pairs.
  visitor.EnterChildren();
  for (TOption* child : Children) child->Accept(visitor);
  visitor.LeaveChildren();
}

void TOption::Print(classlib::TStrings& lines) { PrintIndented(lines, Level); }

// Prints this node only; children are not followed. Optional members that are empty or unset leave
// no line, whereas Local, Global and Visible are printed whatever their value.
void TOption::PrintIndented(classlib::TStrings& lines, int indent) {
  std::string pad = IndentText(indent);
  lines.Add(pad + "----------------");
  lines.Add(pad + KindName(Kind));
  lines.Add(pad + "----------------");
  if (!Caption.empty()) lines.Add(pad + "Caption : " + Caption);
  if (!Id.empty()) lines.Add(pad + "ID : " + Id);
  if (!ToolId.empty()) lines.Add(pad + "For Tool:" + ToolId);
  if (GenerateIf) lines.Add(pad + "GenerateIf : " + GenerateIf->Text);
  for (TFreezeState* f : FreezeStates)
    lines.Add(pad + "IF " + (f->Condition ? f->Condition->Text : std::string()) + " THEN State := " + f->State);
  lines.Add(pad + "Local : " + YesNo(Local));
  lines.Add(pad + "Global : " + YesNo(Global));
  lines.Add(pad + "Visible : " + YesNo(Visible));
  if (!DefaultState.empty()) lines.Add(pad + "Default state:" + DefaultState);
  if (!ToolTip.empty()) lines.Add(pad + "Tool tip:" + ToolTip);
  PrintScript(lines, pad, Selected);
  PrintScript(lines, pad, NotSelected);
  PrintScript(lines, pad, OnClick);
  PrintScript(lines, pad, OnChange);
  PrintScript(lines, pad, OnClose);
  for (int i = 0; i < FileMasks.Count(); ++i) lines.Add(pad + "File mask:" + FileMasks[i]);
}

// Shared start of the overrides: the common part, a separator line, then the padding handed back
// for the lines they add. The call names TOption explicitly because a virtual call would land in
// the override again and never end.
std::string TOption::PrintWithExtras(classlib::TStrings& lines, int indent) {
  TOption::PrintIndented(lines, indent);
  std::string pad = IndentText(indent);
  lines.Add(pad + "[extra members]");
  return pad;
}

// The default rule compares the whole state with the id, case included; several kinds below
// replace it.
bool TOption::IsSelectedBy(const std::string& state) const { return state == Id; }

TOption* TOption::AddChild(int kind) {
  TOption* child = nullptr;
  switch (kind) {
    case okGroup: child = new TOptionGroup; break;
    case okText: child = new TOptionText; break;
    case okChoices: child = new TOptionChoices; break;
    case okChoice: child = new TOptionChoice; break;
    case okFileExists: child = new TOptionFileExists; break;
    case okFileSuffixInProject: child = new TOptionFileSuffixInProject; break;
    case okBitfieldTest: child = new TOptionBitfieldTest; break;
    case okTableEdit: child = new TOptionTableEdit; break;
    case okColumn: child = new TOptionColumn; break;
    case okBitfieldList: child = new TOptionBitfieldList; break;
    case okBitfield: child = new TOptionBitfield; break;
    case okButton: child = new TOptionButton; break;
    case okSubGroup: child = new TOptionSubGroup; break;
    case okCmdOptions: child = new TOptionCmdOptions; break;
    default: QL_ASSERT(false, "forgot new type in case");
  }
  // The role and level are set here and not by the constructors, so an option created without
  // AddChild lacks its place in the tree. Level is one more than this node's, and Print uses it as
  // the indent.
  child->ValueRole = kValueRoles[kind];
  child->Level = Level + 1;
  child->Parent = this;
  Children.Add(child);
  return child;
}

// Looks at direct children only; a button deeper in the tree does not count.
bool TOption::HasButton() const {
  for (TOption* c : Children)
    if (dynamic_cast<TOptionButton*>(c)) return true;
  return false;
}

// Nested groups are passed over, even when they hold visible options, so a group made up only of
// other groups answers true, as does one without children.
bool TOption::HasNoVisibleOptions() const {
  for (TOption* c : Children)
    if (!dynamic_cast<TOptionGroup*>(c) && c->Visible) return false;
  return true;
}

// The search starts at the parent, so a group gets the group around it and never itself; null
// means there is none above.
TOptionGroup* TOption::GetParentGroup() const {
  for (TOption* p = Parent; p; p = p->Parent)
    if (auto* g = dynamic_cast<TOptionGroup*>(p)) return g;
  return nullptr;
}

// ---- kinds ----

void TOptionText::PrintIndented(classlib::TStrings& lines, int indent) {
  std::string pad = PrintWithExtras(lines, indent);
  lines.Add(pad + "Multi : " + YesNo(Multi));
  lines.Add(pad + "ReadOnly : " + YesNo(ReadOnly));
}

// For a visible option any text that is not blank counts, even the word NOTSELECTED. For a hidden
// one that word means off, but a GenerateIf script makes the answer true whatever the state is.
bool TOptionText::IsSelectedBy(const std::string& state) const {
  std::string t = classlib::Trim(state);
  if (Visible) return !t.empty();
  // A hidden text option is "off" by its marker word, unless a condition decides for it.
  return (!t.empty() && t != "NOTSELECTED") || GenerateIf != nullptr;
}

void TOptionChoices::PrintIndented(classlib::TStrings& lines, int indent) {
  std::string pad = PrintWithExtras(lines, indent);
  lines.Add(pad + "Single : " + YesNo(Single));
}

// The first choice with the id wins, and children of other kinds are skipped. An empty result can
// mean no match or a choice with an empty caption.
std::string TOptionChoices::GetChoiceCaption(const std::string& id) const {
  for (TOption* c : Children)
    if (dynamic_cast<TOptionChoice*>(c) && c->Id == id) return c->Caption;
  return {};
}

std::string TOptionChoices::GetChoiceId(const std::string& caption) const {
  for (TOption* c : Children)
    if (dynamic_cast<TOptionChoice*>(c) && c->Caption == caption) return c->Id;
  return {};
}

TOptionChoice* TOptionChoices::GetFirstChoice() const {
  for (TOption* c : Children)
    if (auto* choice = dynamic_cast<TOptionChoice*>(c)) return choice;
  return nullptr;
}

// Gives 0 for a single selection; otherwise the number of choices decides: 2 for exactly one, 3
// for none and 1 for several.
int TOptionChoices::GetDisplayKind() const {
  if (Single) return 0;
  int n = 0;
  for (TOption* c : Children)
    if (dynamic_cast<TOptionChoice*>(c)) ++n;
  return n == 1 ? 2 : n == 0 ? 3 : 1;
}

// The state is a comma-separated list, and the option is selected when one token equals its id
// exactly. Commas come back as tokens of their own and are skipped. The loop ends only when the
// rest is blank, so it relies on NextToken taking text off it at each call.
bool TOptionChoice::IsSelectedBy(const std::string& state) const {
  std::string rest = state;
  std::string token;
  while (!classlib::Trim(rest).empty()) {
    NextToken(rest, ",", token);
    if (token != "," && token == Id) return true;
  }
  return false;
}

void TOptionFileExists::PrintIndented(classlib::TStrings& lines, int indent) {
  std::string pad = PrintWithExtras(lines, indent);
  lines.Add(pad + "File : " + FileName);
}

// The state is not trimmed here, so a single blank already counts as selected, unlike in a text
// option.
bool TOptionFileExists::IsSelectedBy(const std::string& state) const { return !state.empty(); }

void TOptionFileSuffixInProject::PrintIndented(classlib::TStrings& lines, int indent) {
  std::string pad = PrintWithExtras(lines, indent);
  for (int i = 0; i < Suffixes.Count(); ++i) lines.Add(pad + "Suffix : " + Suffixes[i]);
}

// Keeps Msb at or above Lsb by pulling Msb up: with Msb 7, setting Lsb to 3 leaves 7, and setting
// it to 9 gives 9..9.
void TOptionBitfieldTest::SetLsb(int value) {
  Lsb = value;
  if (Msb < Lsb) Msb = Lsb;
}

// Same rule for the value range: a minimum above the maximum raises the maximum to it.
void TOptionBitfieldTest::SetMinValue(int64_t value) {
  MinValue = value;
  if (MaxValue < MinValue) MaxValue = MinValue;
}

void TOptionBitfieldTest::PrintIndented(classlib::TStrings& lines, int indent) {
  std::string pad = PrintWithExtras(lines, indent);
  lines.Add(pad + "Associate id : " + AssociateId);
  lines.Add(pad + "Bits : " + classlib::IntToStr(Msb) + ".." + classlib::IntToStr(Lsb));
  lines.Add(pad + "Range : " + classlib::IntToStr(MinValue) + ".." + classlib::IntToStr(MaxValue));
}

void TOptionBitfieldList::PrintIndented(classlib::TStrings& lines, int indent) {
  std::string pad = PrintWithExtras(lines, indent);
  lines.Add(pad + "Associate id : " + AssociateId);
}

void TOptionBitfield::SetLsb(int value) {
  Lsb = value;
  if (Msb < Lsb) Msb = Lsb;
}

void TOptionBitfield::PrintIndented(classlib::TStrings& lines, int indent) {
  std::string pad = PrintWithExtras(lines, indent);
  lines.Add(pad + "Bits : " + classlib::IntToStr(Msb) + ".." + classlib::IntToStr(Lsb));
}

TOptionCmdOptions::TOptionCmdOptions() : TOption(okCmdOptions) {
  Caption = "Command line options";
  ToolTip =
      "This is a read-only field. It lists the command line options corresponding to the project options in "
      "Quorin Valdren.";
}

void TOptionCmdOptions::PrintIndented(classlib::TStrings& lines, int indent) {
  std::string pad = PrintWithExtras(lines, indent);
  lines.Add(pad + "Tool : " + ToolIdRef);
}

// ---- tables ----

bool TOptionTableEdit::IsSelectedBy(const std::string& state) const { return !state.empty(); }

// A column is known by the id of its first child, and a column without children is left out, so
// positions here count only the columns that have one. The list is filled at the first call and
// kept; columns must be complete before then, as later ones are not seen.
const classlib::TStringList& TOptionTableEdit::GetColumnIds() const {
  if (!FColumnIdsFilled) {
    for (TOption* c : Children)
      if (dynamic_cast<TOptionColumn*>(c) && !c->Children.Empty()) FColumnIds.Add(c->Children[0]->Id);
    FColumnIdsFilled = true;
  }
  return FColumnIds;
}

// The two columns must come name first, value second. Case does not matter, and the families may
// be mixed, as in CMacro with LkValue.
bool TOptionTableEdit::IsMacroPair() const {
  const auto& ids = GetColumnIds();
  if (ids.Count() != 2) return false;
  auto oneOf = [](const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (SameText(s, n)) return true;
    return false;
  };
  return oneOf(ids[0], {"CMacro", "AsmMacro", "LkMacro"}) && oneOf(ids[1], {"CValue", "AsmValue", "LkValue"});
}

// Macro tables become one item per row, as in A=1,B. Other tables are written column by column,
// each led by its id: columns X and Y with rows (1,2) and (3,4) give X,1,3,Y,2,4. A macro row with
// a bad name raises an error box and is left out, while the remaining rows are still written.
std::string TOptionTableEdit::RowsToState(const TTableArray& table) const {
  if (table.empty()) return {};
  const auto& ids = GetColumnIds();
  // A row may be shorter than the column list; its absent cells read as empty.
  auto cell = [](const std::vector<std::string>& row, int k) {
    return k < static_cast<int>(row.size()) ? row[static_cast<size_t>(k)] : std::string();
  };
  std::vector<std::string> items;
  if (IsMacroPair()) {
    for (const auto& row : table) {
      std::string raw = cell(row, 0);
      std::string name = classlib::Trim(raw);
      if (name.empty()) {
        rtl::ShowError("Macro Error: macro name cannot be empty");
        continue;
      }
      if (!IsValidIdent(name)) {
        rtl::ShowError("Macro Error: invalid macro name \"" + raw + "\"");
        continue;
      }
      std::string value = cell(row, 1);
      // The pair is written by the delimited-text rule too, so that a value with a blank, a comma or a quote
      // reads back as it was.
      items.push_back(value.empty() ? name : classlib::JoinDelimited({name, value}, '='));
    }
    return items.empty() ? std::string() : classlib::JoinDelimited(items, ',');
  }
  for (int k = 0; k < ids.Count(); ++k) {
    items.push_back(ids[k]);
    for (const auto& row : table) items.push_back(cell(row, k));
  }
  return classlib::JoinDelimited(items, ',');
}

// Tests for the layout of equal columns, where each id heads a block of the same length. With 6
// items and 2 columns the block length is 3, so the ids must stand at 0 and 3. The length check
// also keeps the indexing within the list when there are fewer items than columns.
bool TOptionTableEdit::IsColumnMajor(const classlib::TStrings& items) const {
  const auto& ids = GetColumnIds();
  int c = ids.Count();
  if (c == 0) return false;
  int a = items.Count() / c;
  if (a < 1) return false;
  for (int k = 0; k < c; ++k)
    if (!SameText(items[a * k], ids[k])) return false;
  return true;
}

// Tries the layouts from strict to loose: equal columns, then columns of unequal length found by
// their ids, then macro items. The order matters, because the macro form is only right once no
// column has yielded values.
TTableArray TOptionTableEdit::StateToRows(const std::string& state) const {
  TTableArray table;
  if (classlib::Trim(state).empty()) return table;
  classlib::TStringList list;
  list.AddStrings(classlib::SplitDelimited(state, ','));
  const auto& ids = GetColumnIds();
  int c = ids.Count();
  if (IsColumnMajor(list)) {
    // The block length includes the heading, hence one row fewer. For X,1,3,Y,2,4 it is 3, and row
    // 0 takes items 1 and 4, giving (1,2).
    int a = list.Count() / c;
    for (int r = 0; r < a - 1; ++r) {
      std::vector<std::string> row;
      for (int k = 0; k < c; ++k) row.push_back(list[(r + 1) + a * k]);
      table.push_back(std::move(row));
    }
    return table;
  }
  auto isColumnId = [&](const std::string& s) {
    for (int k = 0; k < c; ++k)
      if (SameText(s, ids[k])) return true;
    return false;
  };
  // Collects what follows each column's id up to the next id. For X,1,3,Y,2 the runs are (1,3) and
  // (2), which make the rows (1,2) and (3,empty). A cell equal to a column id would end the run.
  std::vector<std::vector<std::string>> runs(static_cast<size_t>(c));
  size_t longest = 0;
  for (int k = 0; k < c; ++k) {
    int i = 0;
    while (i < list.Count() && !SameText(list[i], ids[k])) ++i;
    if (i == list.Count()) continue;
    for (++i; i < list.Count() && !isColumnId(list[i]); ++i) runs[static_cast<size_t>(k)].push_back(list[i]);
    longest = std::max(longest, runs[static_cast<size_t>(k)].size());
  }
  if (longest >= 1) {
    // Full-width empty rows come first, so that shorter runs leave empty cells and each row can be
    // indexed by any column.
    table.assign(longest, std::vector<std::string>(static_cast<size_t>(c)));
    for (size_t k = 0; k < runs.size(); ++k)
      for (size_t r = 0; r < runs[k].size(); ++r) table[r][k] = runs[k][r];
    return table;
  }
  if (c == 2 && IsMacroPair()) {
    // Each item yields exactly one row, a blank one when it does not split into one or two parts.
    // MacroRowProblems relies on this to match row r with item r.
    for (int i = 0; i < list.Count(); ++i) {
      auto parts = classlib::SplitDelimited(list[i], '=');
      if (parts.size() == 1)
        table.push_back({parts[0], ""});
      else if (parts.size() == 2)
        table.push_back({parts[0], parts[1]});
      else
        table.push_back({"", ""});
    }
  }
  return table;
}

// Applies the name rule of RowsToState to a stored state, but returns the complaints as text
// instead of showing boxes. A table that is no macro pair, or a blank state, has none.
std::vector<std::string> TOptionTableEdit::MacroRowProblems(const std::string& state) const {
  std::vector<std::string> problems;
  if (!IsMacroPair() || classlib::Trim(state).empty()) return problems;
  const TTableArray rows = StateToRows(state);
  const std::vector<std::string> items = classlib::SplitDelimited(state, ',');
  const auto& ids = GetColumnIds();
  // Without a column's name among the items each row is one item, NAME or NAME=VALUE; else the items list
  // the names, then the values.
  const bool itemForm = std::none_of(items.begin(), items.end(), [&](const std::string& item) {
    return SameText(item, ids[0]) || SameText(item, ids[1]);
  });
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string name = classlib::Trim(rows[r][0]);
    if (itemForm) {
      const std::string& item = r < items.size() ? items[r] : rows[r][0];
      if (classlib::Trim(item).empty()) continue;  // two commas in a row: nothing was meant there
      if (name.empty())
        problems.push_back("the item " + item + " gives no macro name");
      else if (!IsValidIdent(name))
        problems.push_back(item + " is no macro name");
    } else if (name.empty()) {
      // A row with neither name nor value is passed over; a value alone is reported. In
      // CMacro,A,CValue,1,2,3 the values 2 and 3 fall into rows without a name.
      if (!classlib::Trim(rows[r][1]).empty()) problems.push_back("the value " + rows[r][1] + " has no macro name");
    } else if (!IsValidIdent(name)) {
      problems.push_back(rows[r][0] + " is no macro name");
    }
  }
  return problems;
}

// Items are matched without regard to case. Adding one already present keeps its spelling and
// place, and removing takes out only the first match: a,b without A gives b.
std::string ToggleListItem(const std::string& listText, const std::string& item, bool add) {
  auto items = classlib::SplitDelimited(listText, ',');
  int found = -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (SameText(items[i], item)) {
      found = static_cast<int>(i);
      break;
    }
  if (add && found < 0) items.push_back(item);
  if (!add && found >= 0) items.erase(items.begin() + found);
  return classlib::JoinDelimited(items, ',');
}

}  // namespace toolchain
