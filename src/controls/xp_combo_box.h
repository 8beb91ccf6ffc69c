#pragma once
// TXPCustomComboBox and TXPComboBox: the owner-drawn combo box (behaviour in TXPComboBoxModel) on the
// button edit, with a second button; TXPPopupListBox: its drop-down list, a frameless top-level tool window
// owned by the combo box that never takes the focus. While the list is down the combo box passes keys and
// the wheel to it, and an application event filter, installed only then, closes it on a click elsewhere or
// when the application's activation changes.

#include <QString>
#include <functional>
#include <memory>

#include "controls/combo_box_model.h"
#include "controls/xp_edit.h"
#include "controls/xp_list_box.h"

namespace controls {

class TXPCustomComboBox;

class TXPPopupListBox : public TCustomXPListBox, public IComboPopup {
  Q_OBJECT
 public:
  // tallerFrame: 2 pixels of frame in the XP looks (the form combo's list), else 1.
  TXPPopupListBox(TXPCustomComboBox* combo, bool tallerFrame);

  // ---- IComboPopup ----
  TXPListBoxModel& List() override { return Model(); }
  void PrepareShow() override;
  void ShowAt(const TRect& screenBounds) override;
  void HidePopup() override { hide(); }
  TRect ScreenRect() const override;

  int FrameWidth() const override;

 protected:
  TColor BorderColor() const override { return rtl::clWindowFrame; }
  void PaintFrame(TCanvas& canvas) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TXPCustomComboBox* FCombo;
  bool FTallerFrame;
};

class TXPCustomComboBox : public TXPCustomButtonEdit {
  Q_OBJECT
 public:
  explicit TXPCustomComboBox(QWidget* parent = nullptr, TComboBoxVariant variant = TComboBoxVariant::Standard());
  ~TXPCustomComboBox() override;

 protected:
  // For a combo box whose drop-down list is of a class of its own.
  using TPopupFactory = std::function<TXPPopupListBox*(TXPCustomComboBox* combo)>;
  TXPCustomComboBox(QWidget* parent, TComboBoxVariant variant, const TPopupFactory& makePopup);

 public:

  TXPComboBoxModel& Combo() { return *FCombo; }
  TXPPopupListBox* PopupList() const { return FPopup; }
  TXPEditButton* Button2() const { return FButton2; }

  TXPComboBoxStyle Style() const { return FCombo->Style(); }
  void SetStyle(TXPComboBoxStyle value) { FCombo->SetStyle(value); }
  TXPListBoxStrings& Items() { return FCombo->Items(); }
  int ItemIndex() { return FCombo->ItemIndex(); }
  void SetItemIndex(int value) { FCombo->SetItemIndex(value); }
  // The Text writer of the combo box (the edit's is hidden on purpose).
  std::string Text() const { return TCustomXPEdit::Text(); }
  void SetText(const std::string& value);
  void SetTextW(const QString& value) { FCombo->SetText(value.toStdU16String()); }
  bool DroppedDown() const { return FCombo->DroppedDown(); }
  bool ShowButton2() const { return FCombo->ShowButton2; }
  void SetShowButton2(bool value);
  void Clear() { FCombo->Clear(); }

  std::function<void()>& OnButton2Click() { return FCombo->OnButton2Click; }
  int GetItemWidth(int index) const;
  // The edit's preferred width, and the second button's while it shows.
  int GetPreferredWidth() const;

  TRect GetTextRect() const override;
  TRect GetButtonRect() const override;
  void DrawButton(TCanvas& canvas, TXPEditButton* button) override;
  void DrawButtonGlyph(TCanvas& canvas, TXPEditButton* button, const TRect& rect) override;
  QImage GetButtonGlyph(TXPEditButton* button) const override;
  void UpdateButtonVisibility() override;
  void ButtonClick() override { FCombo->DropDownRequest(); }
  void ClickButton() override { FCombo->ClickButton2(); }
  void EditButtonClicked(TXPEditButton* button) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void DrawEditText(TCanvas& canvas, const TRect& rect, const TEditColors& colors) override;
  void HotTrackChanged(bool entering) override;
  bool ShowEditCaret() const override { return FCombo->Style() == csDropDown; }
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool ComboEvent(QEvent* event);
  bool FilterEvent(QObject* watched, QEvent* event);
  void PlaceButtons();
  void KeyWhileDown(QKeyEvent* event);
  TXPPopupListBox* FPopup;
  std::unique_ptr<TXPComboBoxModel> FCombo;
  TXPEditButton* FButton2;
  bool FFilterInstalled = false;
  QString FSavedToolTip;
};

class TXPComboBox : public TXPCustomComboBox {
  Q_OBJECT
 public:
  explicit TXPComboBox(QWidget* parent = nullptr) : TXPCustomComboBox(parent) {}
};

}  // namespace controls
