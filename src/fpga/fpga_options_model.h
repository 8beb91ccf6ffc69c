#pragma once
// What the option dialog shows and does, without widgets: the rows of the inspector grouped by section,
// their editors and texts, the edit rules, "Show Advanced Options", "Set To Defaults" and OK. The Qt form
// draws these rows; tests drive the model directly.

#include <functional>
#include <string>
#include <vector>

#include "fpga/fpga_options.h"

namespace fpga {

enum class TOptionRowEditor { Spin, Pick, Text };

struct TOptionRow {
  int Category = 0;  // index into Categories()
  TFPGAOption_Abstract* Option = nullptr;
  TOptionRowEditor Editor = TOptionRowEditor::Text;
  std::vector<std::string> Items;  // pick rows
  double Minimum = 0, Maximum = 0;  // spin rows
  std::string Hint;
  std::string Text;  // what the row shows
};

// A tooltip wrapped for a hint: after 81 characters of a line the next blank or tab ends the line.
std::string WrapTooltip(const std::string& Text);

class TFPGAOptionsDialogModel {
 public:
  TFPGAOptionsDialogModel(TFPGAOptions& Options, std::string DeviceName, std::string ToolVersion);

  const std::vector<std::string>& Categories() const { return FCategories; }
  const std::vector<TOptionRow>& Rows() const { return FRows; }
  bool ShowAdvanced() const { return FShowAdvanced; }

  // The check box: refills with or without the advanced options, keeping what was edited.
  void SetShowAdvanced(bool Show);
  // The button: every shown option goes back to its default and loses its stored value.
  void SetToDefaults();
  // A row's new text. False, and nothing changes, when the option is disabled or the text is no valid value
  // for its kind (or holds a line break), or a number outside a spin row's limits.
  bool Edit(int Row, const std::string& Text);
  // Disabled rows are drawn in silver, set ones bold.
  bool RowDisabled(int Row) const { return !FRows.at(static_cast<size_t>(Row)).Option->Enabled; }
  bool RowBold(int Row) const;
  // OK: the edited texts become the values, then Store (given with the dialog) keeps them where they
  // belong. When Store raises, the values are as they were before and the exception goes on: the dialog
  // stays open, to be accepted again or cancelled.
  void Accept();
  bool Accepted() const { return FAccepted; }
  std::function<void()> Store;

 private:
  void Fill(bool Reset);

  TFPGAOptions& FOptions;
  std::string FDeviceName, FToolVersion;
  bool FShowAdvanced;
  std::vector<std::string> FCategories;
  std::vector<TOptionRow> FRows;
  bool FAccepted = false;
};

// The dialog as the platform shows it: edits the model and answers True for OK. The Qt form installs
// one; without one (no window system) the dialog is cancelled at once.
using TFPGAOptionsDialogRunner = std::function<bool(const std::string& Caption, TFPGAOptionsDialogModel& Model)>;
void SetFPGAOptionsDialogRunner(TFPGAOptionsDialogRunner Runner);

// Shows the dialog for the set; on OK the values change, Store runs and the answer is True; else no value
// changes.
bool ShowFPGAOptionsDialog(const std::string& Caption, TFPGAOptions& Options, const std::string& DeviceName,
                           const std::string& ToolVersion, std::function<void()> Store = {});

}  // namespace fpga
