#pragma once
// The option dialog of a vendor tool stage: TFPGAOptionsFrame draws the model's rows on the property
// inspector and passes edits to the model; TFPGAOptionsForm holds the frame with "Show Advanced Options",
// "Set To Defaults", OK and Cancel. What a row may hold and what OK does is the model's business.

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

#include "controls/inspector.h"
#include "controls/server_dialog.h"
#include "fpga/fpga_options_model.h"

namespace fpga_forms {

class TFPGAOptionsFrame : public QWidget {
  Q_OBJECT
 public:
  TFPGAOptionsFrame(fpga::TFPGAOptionsDialogModel& Model, QWidget* parent = nullptr);
  controls::TInspector* Inspector;
  // The model's rows changed as a whole (advanced options, defaults): the inspector is filled again.
  void Refill();
  // The inspector row that shows the model's row Index.
  controls::TInspectorRow* RowOf(int Index) const { return FRows.at(static_cast<size_t>(Index)); }
  // A row's new text, as the inspector's editors hand it over: refused texts go back to the model's.
  void RowEdited(controls::TInspectorRow& Row, const std::string& Text);

 private:
  int IndexOf(const controls::TInspectorRow& Row) const;
  // Texts and read-only states after an edit: conditions may have enabled or disabled other rows.
  void Sync();
  fpga::TFPGAOptionsDialogModel& FModel;
  std::vector<controls::TInspectorRow*> FRows;  // by the model's row index
};

class TFPGAOptionsForm : public controls::TServerDialog {
  Q_OBJECT
 public:
  TFPGAOptionsForm(const std::string& Caption, fpga::TFPGAOptionsDialogModel& Model);
  QWidget* Panel_Frame;
  TFPGAOptionsFrame* Frame;
  QPushButton* Button_OK;
  QPushButton* Button_Cancel;
  QCheckBox* Check_AdvancedMode;
  QPushButton* Button_Defaults;

 protected:
  // Enter presses OK and Escape Cancel, as in every other dialog of the module.
  bool DialogKey(int key, controls::TShiftState shift) override;

 private:
  fpga::TFPGAOptionsDialogModel& FModel;
};

// Where a widget application runs, the option dialog is this form; without one it stays cancelled.
void InstallFPGAOptionsDialog();
void RemoveFPGAOptionsDialog();

}  // namespace fpga_forms
