/*
 * Turns a set of options into grouped, editable rows and carries the user's edits back into that
 * set. Fill filters the options and builds the rows, each holding a pointer to its option. Edit
 * checks a text and writes it to the option's EditValue, so edits outlive a plain rebuild of the
 * rows, while Value stays as it was until Accept. ShowFPGAOptionsDialog hands a model to the
 * installed runner and accepts it if the runner said yes without having done so.
 */
#include "fpga/fpga_options_model.h"

#include "classlib/string_list.h"
#include "classlib/sysutils.h"

namespace fpga {

namespace {
TFPGAOptionsDialogRunner gDialogRunner;

bool ShowsUnspecified(TFPGAOption_Abstract& o) {
  return (o.Kind == okBoolean || o.Kind == okEnum) && !o.HasStoredValue && !o.HasDefaultScriptOrCommand() &&
         o.EditValue == o.DefaultValue;
}

// Text that is no number gives 0, and two zero limits make Edit skip the range test.
double NumberOrZero(const std::string& Text) { return classlib::StrToFloatDef(Text, 0); }
}  // namespace

std::string WrapTooltip(const std::string& Text) {
  std::string result;
  int column = 0;
  bool wrapAtBlank = false;
  for (char c : Text) {
    result += c;
    if (c == '\r' || c == '\n') {
      column = 0;
      wrapAtBlank = false;
      continue;
    }
    if (wrapAtBlank && (c == ' ' || c == '\t')) {
      result += "\r\n";
      column = 0;
      wrapAtBlank = false;
      continue;
    }
    // A blank that is itself the 81st character is only counted here, so the break waits for the
    // next blank. Words are not split, however long.
    if (++column >= 81) wrapAtBlank = true;
  }
  return result;
}

TFPGAOptionsDialogModel::TFPGAOptionsDialogModel(TFPGAOptions& Options, std::string DeviceName,
                                                 std::string ToolVersion)
    : FOptions(Options),
      FDeviceName(std::move(DeviceName)),
      FToolVersion(std::move(ToolVersion)),
      FShowAdvanced(Options.AdvancedOptionsEnabled) {
  FOptions.EvaluateConditions();
  Fill(false);
}

// Rebuilds the rows from scratch, so references to rows and row numbers taken before are void.
// Reset touches the options that pass the filters below; hidden advanced ones keep their edits.
void TFPGAOptionsDialogModel::Fill(bool Reset) {
  FCategories.clear();
  FRows.clear();
  for (int i = 0; i < FOptions.Count(); ++i) {
    TFPGAOption_Abstract* o = FOptions.Items(i);
    if (!o->IsAvailableForDevice(FDeviceName) || !o->IsAvailableForToolVersion(FToolVersion)) continue;
    if (o->Advanced && !FShowAdvanced) continue;
    if (Reset) {
      o->EditValue = o->DefaultValue;
      o->HasStoredValue = false;
    }
    TOptionRow row;
    row.Option = o;
    row.Category = -1;
    // Sections match without regard to case; the first spelling met becomes the category, in order
    // of appearance.
    for (size_t c = 0; c < FCategories.size(); ++c)
      if (classlib::SameText(FCategories[c], o->SectionId)) row.Category = static_cast<int>(c);
    if (row.Category < 0) {
      row.Category = static_cast<int>(FCategories.size());
      FCategories.push_back(o->SectionId);
    }
    row.Text = ShowsUnspecified(*o) ? cUnspecified : o->EditValue;
    // Reads the flag after a reset has cleared it, so a reset option is not drawn bold.
    o->IsSet = row.Text == cUnspecified ? false : o->HasStoredValue;
    switch (o->Kind) {
      case okInteger:
        row.Editor = TOptionRowEditor::Spin;
        row.Minimum = NumberOrZero(o->GetMinValue());
        row.Maximum = NumberOrZero(o->GetMaxValue());
        row.Hint = o->Tooltip;
        break;
      case okBoolean:
        row.Editor = TOptionRowEditor::Pick;
        row.Items = {cUnspecified, "False", "True"};
        row.Hint = WrapTooltip(o->Tooltip);
        break;
      case okEnum: {
        row.Editor = TOptionRowEditor::Pick;
        row.Items = {cUnspecified};
        classlib::TStringList values;
        values.SetCommaText(o->GetValues());
        for (int v = 0; v < values.Count(); ++v) row.Items.push_back(values[v]);
        row.Hint = WrapTooltip(o->Tooltip);
        break;
      }
      default:
        row.Editor = TOptionRowEditor::Text;
        row.Hint = WrapTooltip(o->Tooltip);
    }
    FRows.push_back(std::move(row));
  }
}

void TFPGAOptionsDialogModel::SetShowAdvanced(bool Show) {
  FShowAdvanced = Show;
  Fill(false);
}

void TFPGAOptionsDialogModel::SetToDefaults() {
  // Defaults go in first, so that the conditions are evaluated on the new values.
  Fill(true);
  FOptions.EvaluateConditions();
}

bool TFPGAOptionsDialogModel::Edit(int Row, const std::string& Text) {
  TOptionRow& row = FRows.at(static_cast<size_t>(Row));
  TFPGAOption_Abstract& o = *row.Option;
  if (!o.Enabled) return false;
  // What the tool could not take never reaches the value; a line break would split a generated line.
  if (Text.find_first_of("\r\n") != std::string::npos) return false;
  if (Text != cUnspecified && !o.IsValidValue(Text)) return false;
  // A spin row takes the numbers between its limits (both 0: no limits, as the grid's spin editor has it).
  if (row.Editor == TOptionRowEditor::Spin && (row.Minimum != 0 || row.Maximum != 0)) {
    // Unreadable text becomes one less than the minimum and so fails the test: with limits 1 to
    // 16, "abc" gives 0 and is refused.
    const double value = classlib::StrToFloatDef(Text, row.Minimum - 1);
    if (value < row.Minimum || value > row.Maximum) return false;
  }
  o.EditValue = Text;
  o.IsSet = Text != cUnspecified;
  row.Text = Text;
  FOptions.EvaluateConditions();
  return true;
}

bool TFPGAOptionsDialogModel::RowBold(int Row) const {
  const TFPGAOption_Abstract& o = *FRows.at(static_cast<size_t>(Row)).Option;
  return o.Enabled && o.IsSet;
}

void TFPGAOptionsDialogModel::Accept() {
  std::vector<std::string> before;
  const bool advancedBefore = FOptions.AdvancedOptionsEnabled;
  // Covers the whole set, not just the visible rows; before[i] belongs to option i, which the
  // rollback relies on.
  for (int i = 0; i < FOptions.Count(); ++i) {
    TFPGAOption_Abstract* o = FOptions.Items(i);
    before.push_back(o->Value);
    o->Value = o->EditValue == cUnspecified ? o->GetDefaultValue() : o->EditValue;
  }
  // Set ahead of Store, so that Store finds the new values and the new flag together.
  FOptions.AdvancedOptionsEnabled = FShowAdvanced;
  try {
    if (Store) Store();
  } catch (...) {
    for (int i = 0; i < FOptions.Count(); ++i) FOptions.Items(i)->Value = before[static_cast<size_t>(i)];
    FOptions.AdvancedOptionsEnabled = advancedBefore;
    throw;
  }
  FAccepted = true;
}

void SetFPGAOptionsDialogRunner(TFPGAOptionsDialogRunner Runner) { gDialogRunner = std::move(Runner); }

bool ShowFPGAOptionsDialog(const std::string& Caption, TFPGAOptions& Options, const std::string& DeviceName,
                           const std::string& ToolVersion, std::function<void()> Store) {
  TFPGAOptionsDialogModel model(Options, DeviceName, ToolVersion);
  // Must be in place before the runner starts, as the runner may call Accept itself.
  model.Store = std::move(Store);
  if (!gDialogRunner || !gDialogRunner(Caption, model)) return false;
  // A dialog's OK accepts while it is open; a runner that only answers leaves it to here.
  if (!model.Accepted()) model.Accept();
  return true;
}

}  // namespace fpga
