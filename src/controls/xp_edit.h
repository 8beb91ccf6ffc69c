#pragma once
// TCustomXPEdit: the owner-drawn single-line edit (behaviour in TXPEditModel); TXPCustomButtonEdit adds an
// embedded button at its right edge, whose glyph each descendant supplies.

#include <QFontMetrics>
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "controls/edit_model.h"
#include "controls/xp_control.h"

class QMenu;

namespace controls {

class TCustomXPEdit : public TXPCustomControl {
  Q_OBJECT
 public:
  explicit TCustomXPEdit(QWidget* parent = nullptr);
  ~TCustomXPEdit() override;

  TXPEditModel& Model() { return FModel; }
  const TXPEditModel& Model() const { return FModel; }

  // Text: the property is 8-bit (UTF-8 here); the edit keeps 16-bit text.
  std::string Text() const;
  void SetText(const std::string& value);
  QString TextW() const { return QString::fromStdU16String(FModel.Text()); }
  void SetTextW(const QString& value) { FModel.SetTextW(value.toStdU16String()); }

  bool ReadOnly() const { return FModel.ReadOnly; }
  void SetReadOnly(bool value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool value);
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool value) { FHotTrack = value; }
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool value) { FOEMConvert = value; }  // one character set here: nothing to convert
  std::function<void()> OnChange;

  int BorderWidth() const;
  int InnerMargin() const;
  virtual TRect GetTextRect() const;
  virtual TRect GetButtonRect() const { return {}; }
  int GetPreferredWidth() const;
  int AutoHeight() const;
  QSize sizeHint() const override;
  // A layout leaves an edit its whole height and room for its buttons and a few characters.
  QSize minimumSizeHint() const override;

  bool IsValueModified() const override { return FModel.IsValueModified(); }
  void SaveValue() override { FModel.SaveValue(); }

  bool MouseOver() const { return FMouseOver; }
  // The themed element state: disabled, read-only, focused, hot or normal.
  enum TThemeState { etsNormal = 1, etsHot = 2, etsFocused = 5, etsDisabled = 4, etsReadOnly = 6 };
  int GetThemeState() const;

  // The colours a paint uses, worked out from the look, the state and the colour set.
  struct TEditColors {
    TColor Background, Text, SelBackground, SelText, Border;
  };
  TEditColors GetEditColors() const;

 protected:
  void Paint(TCanvas& canvas) override;
  virtual void DrawEditText(TCanvas& canvas, const TRect& rect, const TEditColors& colors);
  virtual void HotTrackChanged(bool entering);
  // The look that decides sizes and frame (the grid's editors keep the classic one in every look).
  virtual int FrameLookMode() const;
  // Whether the focused edit shows its caret (a combo box in a list style shows none).
  virtual bool ShowEditCaret() const { return true; }
  // The client area inside the classic look's sunken frame.
  TRect ClientRect() const;

  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void UpdateView();
  TXPEditModel FModel;
  QFontMetrics FMetrics;  // of the current font: the model measures text with it character by character
  bool FAutoSize = true;
  TBorderStyle FBorderStyle = bsSingle;
  bool FTransparent = false;
  bool FHotTrack = false;
  bool FOEMConvert = false;
  bool FMouseOver = false;
};

class TXPCustomButtonEdit;

// The button inside a button edit; the edit paints it. It takes no focus unless its owner makes it a Tab
// stop: then it shows the focus, and Space or Enter clicks it.
class TXPEditButton : public QWidget {
  Q_OBJECT
 public:
  explicit TXPEditButton(TXPCustomButtonEdit* edit);
  // 4 disabled, 3 pressed, 2 hot, 1 normal.
  int DrawState() const;
  bool Down() const { return FDown; }
  bool MouseOver() const { return FMouseOver; }
  QImage RenderToImage();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TXPCustomButtonEdit* FEdit;
  bool FDown = false;
  bool FMouseOver = false;
};

class TXPCustomButtonEdit : public TCustomXPEdit {
  Q_OBJECT
 public:
  explicit TXPCustomButtonEdit(QWidget* parent = nullptr);

  bool ShowButton() const { return FShowButton; }
  void SetShowButton(bool value);
  std::function<void()> OnButtonClick;
  TXPEditButton* Button() const { return FButton; }

  TRect GetTextRect() const override;
  TRect GetButtonRect() const override;
  void SetTransparent(bool value) override;

  virtual void DrawButton(TCanvas& canvas, TXPEditButton* button);
  virtual void DrawButtonGlyph(TCanvas& canvas, TXPEditButton* button, const TRect& rect);
  virtual bool ButtonShouldShow(TXPEditButton* button, bool showButton) const;
  virtual void ButtonClick() {}
  virtual void ClickButton();
  // The glyph strip: enabled image in the left half, disabled in the right, bottom-left pixel transparent.
  virtual QImage GetButtonGlyph(TXPEditButton* button) const = 0;
  virtual void UpdateButtonVisibility();
  void ButtonClicked();  // the button was clicked
  // Which button was clicked, for edits with more than one; the one button by default.
  virtual void EditButtonClicked(TXPEditButton* /*button*/) { ButtonClicked(); }

  // Glyph names for the descendants.
  static std::string GetComboGlyph();
  static std::string GetEllipsisGlyph() { return "XPELLIPSIS"; }
  static std::string GetFolderGlyph() { return "XPDIR"; }
  static std::string GetFileNameGlyph() { return "XPFILENAME"; }

 protected:
  void Paint(TCanvas& canvas) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void PlaceButton();
  TXPEditButton* FButton;
  bool FShowButton = true;
};

}  // namespace controls
