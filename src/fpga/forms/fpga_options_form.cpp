/*
 * Shows the options of a tool stage as inspector rows and carries each edit to the model, which
 * decides whether to take it. An edit runs from the inspector through RowEdited to the model, and
 * Sync then writes the model's texts back into the rows. Refill rebuilds the rows when the model's
 * list itself changes. The form adds the buttons and closes with OK only after the model has
 * stored its values; the install function makes this form the runner of the option dialog.
 */
#include "fpga/forms/fpga_options_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "classlib/classlib.h"
#include "controls/event_guard.h"
#include "controls/message_box.h"

namespace fpga_forms {

using controls::TInspectorRow;

// The frame keeps a reference to the model, and its handlers use it, so the model must outlive the
// frame.
TFPGAOptionsFrame::TFPGAOptionsFrame(fpga::TFPGAOptionsDialogModel& Model, QWidget* parent)
    : QWidget(parent), FModel(Model) {
  Inspector = new controls::TInspector(this);
  Inspector->setObjectName("Inspector");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Inspector);
  controls::TInspectorModel& rows = Inspector->Model();
  rows.DividerPos = 200;
  rows.OnEdited = [this](TInspectorRow& row) { RowEdited(row, row.Text()); };
  Inspector->OnRowStyle = [this](const TInspectorRow& row) {
    controls::TInspectorRowStyle style;
    style.Bold = row.IsCategory();
    int i = IndexOf(row);
    // Category rows are not in FRows and keep the plain bold style; an option row takes both marks
    // from the model.
    if (i < 0) return style;
    style.Silver = FModel.RowDisabled(i);
    style.Bold = FModel.RowBold(i);
    return style;
  };
  Refill();
}

int TFPGAOptionsFrame::IndexOf(const TInspectorRow& Row) const {
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i] == &Row) return static_cast<int>(i);
  return -1;
}

void TFPGAOptionsFrame::Refill() {
  controls::TInspectorModel& rows = Inspector->Model();
  // An open edit is dropped before its row goes away. FRows is emptied along with the inspector,
  // since its pointers would otherwise refer to removed rows.
  rows.CancelEdit();
  rows.BeginUpdate();
  rows.Clear();
  FRows.clear();
  std::vector<TInspectorRow*> categories;
  for (const std::string& name : FModel.Categories()) {
    TInspectorRow* category = rows.AddRow(nullptr, controls::irkCategory, name);
    category->Expanded = true;
    categories.push_back(category);
  }
  for (const fpga::TOptionRow& r : FModel.Rows()) {
    const bool pick = r.Editor == fpga::TOptionRowEditor::Pick;
    const bool spin = r.Editor == fpga::TOptionRowEditor::Spin;
    // The category number indexes the list built just above, in the order of FModel.Categories();
    // at() throws for a number outside it.
    TInspectorRow* row = rows.AddRow(categories.at(static_cast<size_t>(r.Category)),
                                     pick ? controls::irkPick : spin ? controls::irkSpin : controls::irkText,
                                     r.Option->Id);
    row->Items = r.Items;
    // The limits as whole numbers: the numbers from the lower limit up to the upper one.
    row->SpinMin = static_cast<int64_t>(std::ceil(r.Minimum));
    // Limits of 0.5 and 3.7 give a spin range of 1 to 3.
    row->SpinMax = static_cast<int64_t>(std::floor(r.Maximum));
    row->Hint = r.Hint;
    row->ShowHint = true;
    // A pick row's choice arrives here before the edit ends; the text is the model's to accept.
    if (pick) row->OnValueChange = [this](TInspectorRow& target, const std::string& text) { RowEdited(target, text); };
    // Rows are added in the model's order, so a position in FRows is the model's row index.
    // IndexOf, RowOf and Sync depend on this.
    FRows.push_back(row);
  }
  Sync();
  rows.EndUpdate();
  Inspector->RowsChanged();
}

void TFPGAOptionsFrame::Sync() {
  // Counts on FRows matching FModel.Rows() in length and order. When the model's list changes,
  // Refill has to run instead.
  for (size_t i = 0; i < FRows.size(); ++i) {
    FRows[i]->SetText(FModel.Rows()[i].Text);
    FRows[i]->SetReadOnly(FModel.RowDisabled(static_cast<int>(i)));
  }
  Inspector->viewport()->update();
}

void TFPGAOptionsFrame::RowEdited(TInspectorRow& Row, const std::string& Text) {
  int i = IndexOf(Row);
  // Rows that stand for no option, such as categories, are ignored.
  if (i < 0) return;
  FModel.Edit(i, Text);  // refused: the row shows the model's text again
  Sync();
}

TFPGAOptionsForm::TFPGAOptionsForm(const std::string& Caption, fpga::TFPGAOptionsDialogModel& Model)
    : FModel(Model) {
  SetCaption(Caption);
  Panel_Frame = new QWidget(this);
  Panel_Frame->setObjectName("Panel_Frame");
  auto* panelLayout = new QVBoxLayout(Panel_Frame);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  Frame = new TFPGAOptionsFrame(Model, Panel_Frame);
  Frame->setObjectName("Frame");
  panelLayout->addWidget(Frame);

  Check_AdvancedMode = new QCheckBox("Show Advanced Options", this);
  Check_AdvancedMode->setObjectName("Check_AdvancedMode");
  Check_AdvancedMode->setChecked(Model.ShowAdvanced());
  Button_Defaults = new QPushButton("Set To Defaults", this);
  Button_Defaults->setObjectName("Button_Defaults");
  Button_OK = new QPushButton("OK", this);
  Button_OK->setObjectName("Button_OK");
  Button_OK->setDefault(true);
  Button_Cancel = new QPushButton("Cancel", this);
  Button_Cancel->setObjectName("Button_Cancel");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Check_AdvancedMode);
  buttons->addWidget(Button_Defaults);
  buttons->addStretch();
  buttons->addWidget(Button_OK);
  buttons->addWidget(Button_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel_Frame, 1);
  layout->addLayout(buttons);

  // The clicked signal comes from the user's click and not from setChecked, so setting the box
  // from code does not refill the frame.
  connect(Check_AdvancedMode, &QCheckBox::clicked, this, controls::Guarded([this](bool checked) {
            FModel.SetShowAdvanced(checked);
            Frame->Refill();
          }));
  connect(Button_Defaults, &QPushButton::clicked, this, controls::Guarded([this] {
            FModel.SetToDefaults();
            Frame->Refill();
          }));
  connect(Button_OK, &QPushButton::clicked, this, controls::Guarded([this] {
            // Text still in an open editor goes to the model first; otherwise Accept would store
            // the values without it.
            Frame->Inspector->CommitEdit();
            // The values are stored (and the project saved) before the window closes: a failure is shown in a
            // box over it, and it stays open for OK again or Cancel.
            try {
              FModel.Accept();
            } catch (...) {
              controls::ShowMessageBox("Error", classlib::CurrentExceptionMessage(), classlib::mtError, classlib::mbOK,
                                       classlib::mrOk);
              return;
            }
            SetModalResult(classlib::mrOk);
          }));
  connect(Button_Cancel, &QPushButton::clicked, this,
          controls::Guarded([this] { SetModalResult(classlib::mrCancel); }));
  resize(520, 420);
}

bool TFPGAOptionsForm::DialogKey(int key, controls::TShiftState shift) {
  if (!(shift & (controls::ssAlt | controls::ssCtrl))) {
    // Enter and Escape go through click(), which runs the same handlers as the mouse and does
    // nothing on a disabled button. With Alt or Ctrl held, the key is left to the base dialog.
    if (key == controls::vkReturn) return Button_OK->click(), true;
    if (key == controls::vkEscape) return Button_Cancel->click(), true;
  }
  return controls::TServerDialog::DialogKey(key, shift);
}

void InstallFPGAOptionsDialog() {
  // The cast gives null when there is no application object or only one without widgets. No runner
  // is set then, as no window could be shown.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  fpga::SetFPGAOptionsDialogRunner([](const std::string& Caption, fpga::TFPGAOptionsDialogModel& Model) {
    auto form = controls::TServerDialog::Create<TFPGAOptionsForm>(Caption, Model);
    // A result other than mrOk counts as cancelled. The model is borrowed for the modal call,
    // which returns before the caller's reference can end.
    return form->ShowModal() == classlib::mrOk;
  });
}

void RemoveFPGAOptionsDialog() { fpga::SetFPGAOptionsDialogRunner({}); }

}  // namespace fpga_forms
