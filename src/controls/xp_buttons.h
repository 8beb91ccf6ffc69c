/*
 * Declares a chain of controls in which each level adds one concern: input that ends in Click,
 * then default, cancel and modal result, then a kind with a glyph; the check controls branch off
 * after the first level. State sits mostly in model objects held by value, to which the widgets
 * forward. The up-down stands outside that chain with its own model and timer, and the splitter
 * classes build on Qt's splitter. Behaviour is attached through std::function members, which may
 * stay empty.
 */
#pragma once
// Push buttons, the bitmap button, the check box, the up-down and the splitter, painted in the three looks.

#include <QImage>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTimer>
#include <functional>
#include <memory>

#include "controls/bitmap_utils.h"
#include "controls/button_model.h"
#include "controls/draw_utils.h"
#include "controls/xp_control.h"

namespace controls {

// Base of the buttons and check controls: it feeds mouse and key events to FPress and calls Click
// when the model reports a finished press. It paints nothing itself; a derived class supplies
// Paint and GetDrawState.
class TWinXPCustomButtonControl : public TXPCustomControl {
  Q_OBJECT
 public:
  explicit TWinXPCustomButtonControl(QWidget* parent = nullptr);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  bool Down() const { return FPress.Down; }
  bool MouseOver() const { return FMouseOver; }
  bool Busy() const { return FPress.Busy(); }
  TButtonPressModel& Press() { return FPress; }
  std::function<void()> OnClick;

  // Mouse release, accelerator and, through ClickByKey, the keyboard all end here, so overriding
  // it covers each of these ways.
  virtual void Click();
  virtual void ClickByKey() { Click(); }
  // Turns the three flags into the state number by which the skin images are cut; the numbering
  // belongs to the derived class.
  virtual int GetDrawState(bool enabled, bool down, bool hot) const = 0;
  // The caption's accelerator: focus and click (buttons) or toggle (check boxes).
  virtual bool HandleAccelerator(QChar ch);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

  // Holds the pressed state for mouse and keyboard together, which Down() and Busy() report.
  TButtonPressModel FPress;

 private:
  QString FCaption;
  bool FWordWrap = false;
  // Kept by the enter and leave events, apart from the press model.
  bool FMouseOver = false;
};

enum TXPButtonStyle { xpbsOffice, xpbsWindows };

// Push button that can act for Enter and Escape and hands a modal result to its form. Paint draws
// the Office style itself and leaves the Windows style to DrawButtonFace.
class TWinXPCustomButton : public TWinXPCustomButtonControl {
  Q_OBJECT
 public:
  explicit TWinXPCustomButton(QWidget* parent = nullptr);

  bool Default() const { return FPush.Default; }
  void SetDefault(bool value);
  bool Cancel() const { return FPush.Cancel; }
  void SetCancel(bool value) { FPush.Cancel = value; }
  bool Active() const { return FPush.Active; }
  // Virtual because TXPCustomBitBtn keeps the value in its model; code here must call the method
  // and not read FModalResult.
  virtual int ModalResult() const { return FModalResult; }
  virtual void SetModalResult(int value) { FModalResult = value; }
  TXPButtonStyle Style() const { return FStyle; }
  void SetStyle(TXPButtonStyle value);
  // Used by the Office style while the button is enabled; disabled buttons take their colours from
  // XPColors().
  TColor HotColor = 13811126, PressedColor = 11899525, HotFrameColor = 6956042, FrameColor = rtl::clWindowFrame;

  void Click() override;
  int GetDrawState(bool enabled, bool down, bool hot) const override { return FPush.DrawState(enabled, down, hot); }
  // Enter when this button acts as the default, Escape when it is the cancel button.
  bool HandleDialogKey(int key);
  virtual bool ShiftGlyphWhenDown() const { return true; }
  virtual void DrawCaption(TCanvas& canvas, const TRect& rect, TColor textColor);
  virtual void DrawContent(TCanvas& canvas, const TRect& rect, TColor textColor);
  // A null clipRect means no extra clipping. Public, so the face can be drawn in a given state and
  // rectangle.
  virtual void DrawButtonFace(TCanvas& canvas, TColor textColor, const TRect& rect, bool withContent, bool hot,
                              bool down, bool enabled, const TRect* clipRect);
  // The argument is the widget that now has the focus, or null when none has it.
  void FocusChanged(QWidget* now);

 protected:
  void Paint(TCanvas& canvas) override;
  TPushButtonModel FPush;

 private:
  int FModalResult = 0;
  TXPButtonStyle FStyle = xpbsWindows;
};

// Button with a kind and a strip of up to four glyph cells. FModel and the inherited FPush both
// hold Default and Cancel, so each use of the kind copies them from FPush first.
class TXPCustomBitBtn : public TWinXPCustomButton {
  Q_OBJECT
 public:
  explicit TXPCustomBitBtn(QWidget* parent = nullptr);

  const QImage& Glyph() const { return FGlyph; }
  void SetGlyph(const QImage& glyph);  // a copy
  int NumGlyphs() const { return FModel.NumGlyphs; }
  void SetNumGlyphs(int value);
  // Not const, because the model is brought up to date first: SetDefault and SetCancel change
  // FPush alone.
  TBitBtnKind Kind() {
    FModel.Default = Default();
    FModel.Cancel = Cancel();
    return FModel.Kind();
  }
  void SetKind(TBitBtnKind kind);
  int Layout() const { return FLayout; }
  void SetLayout(int value);
  int Margin() const { return FModel.Margin(); }
  void SetMargin(int value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int value);
  int ModalResult() const override { return FModel.ModalResult; }
  void SetModalResult(int value) override { FModel.ModalResult = value; }
  void SetLoading(bool loading) { FModel.Loading = loading; }
  // The glyph cell a paint draws now.
  int CurrentGlyphCell() const { return FModel.GlyphCell(isEnabled(), Down()); }
  const TImageList& Images() const { return FImages; }

  void Click() override;
  void DrawContent(TCanvas& canvas, const TRect& rect, TColor textColor) override;

 private:
  void RebuildImages();
  void SyncFromModel();
  TBitBtnModel FModel;
  QImage FGlyph;
  // The cells cut from FGlyph by RebuildImages, with their transparent colour applied.
  TImageList FImages;
  int FLayout = blGlyphLeft;
  int FSpacing = 4;
};

class TXPBitBtn : public TXPCustomBitBtn {
  Q_OBJECT
 public:
  using TXPCustomBitBtn::TXPCustomBitBtn;
};

// Base for controls with a box beside a caption. It does the layout and painting, and asks the
// derived class for the checked state and the skin.
class TXPCheckControl : public TWinXPCustomButtonControl {
  Q_OBJECT
 public:
  explicit TXPCheckControl(QWidget* parent = nullptr);
  int Alignment() const { return FAlignment; }  // taRightJustify: box at the left
  void SetAlignment(int value);
  bool DrawFocusRect() const { return FDrawFocusRect; }
  void SetDrawFocusRect(bool value);
  virtual bool GetChecked() const = 0;
  virtual void SetChecked(bool value) = 0;
  virtual void Toggle() = 0;
  virtual int GetThemePart() const = 0;
  // The draw state that belongs to the top row of the skin strip; Paint subtracts it to find the
  // row.
  virtual int GetBaseThemeState() const = 0;
  virtual std::string GetSkinImage() const = 0;
  virtual void DrawCaption(TCanvas& canvas, TColor backColor, TColor textColor);
  bool HandleAccelerator(QChar ch) override;
  TRect BoxRect() const;

 protected:
  void Paint(TCanvas& canvas) override;
  void changeEvent(QEvent* event) override;
  virtual bool Grayed() const { return false; }

 private:
  int FAlignment = taRightJustify;
  bool FDrawFocusRect = true;
};

// Check box whose state lives in FModel. Setting the state passes Busy() along, so the model knows
// of a press under way.
class TXPCheckBox : public TXPCheckControl {
  Q_OBJECT
 public:
  explicit TXPCheckBox(QWidget* parent = nullptr);
  TCheckBoxModel& Model() { return FModel; }
  bool AllowGrayed() const { return FModel.AllowGrayed; }
  void SetAllowGrayed(bool value) { FModel.AllowGrayed = value; }
  TCheckBoxState State() const { return FModel.State(); }
  void SetState(TCheckBoxState value) { FModel.SetState(value, Busy()); }
  bool GetChecked() const override { return FModel.Checked(); }
  void SetChecked(bool value) override { FModel.SetChecked(value, Busy()); }
  void Toggle() override { FModel.Toggle(); }
  // Replaces the base Click: OnClick runs when the model calls the callback set in the
  // constructor.
  void Click() override { FModel.Click(); }
  int GetDrawState(bool enabled, bool down, bool hot) const override { return FModel.DrawState(enabled, down, hot); }
  int GetThemePart() const override { return 3; }
  int GetBaseThemeState() const override { return 15; }
  std::string GetSkinImage() const override { return "XPCHECKBOX"; }
  bool IsValueModified() const override { return FModel.IsValueModified(); }
  void SaveValue() override { FModel.SaveValue(); }

 protected:
  bool Grayed() const override { return FModel.State() == cbGrayed; }

 private:
  TCheckBoxModel FModel;
};

// A pair of arrow buttons without focus. The model works out hits, presses and repeats, and asks
// the widget for a timer through callbacks.
class TXPUpDown : public TXPCustomControl {
  Q_OBJECT
 public:
  explicit TXPUpDown(QWidget* parent = nullptr);
  TUpDownModel& Model() { return FModel; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  TUpDownKind Kind() const { return FModel.Kind; }
  void SetKind(TUpDownKind kind);
  std::function<void()> OnUpClick, OnDownClick;
  virtual void UpClick();
  virtual void DownClick();
  // isFirst marks the up or left button; the arrow's direction follows from it and the kind.
  virtual void DrawButton(TCanvas& canvas, const TRect& rect, bool pressed, bool isFirst, bool hot);

 protected:
  void Paint(TCanvas& canvas) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Declared before FTimer, so the timer, whose ticks call into the model, is destroyed first.
  TUpDownModel FModel;
  bool FFlat = false;
  std::unique_ptr<QTimer> FTimer;  // made on first use
};

class TXPSplitter;

// Handle that reads its looks from the splitter at each paint and keeps no copy of them.
class TXPSplitterHandle : public QSplitterHandle {
  Q_OBJECT
 public:
  TXPSplitterHandle(Qt::Orientation orientation, TXPSplitter* parent);
  // Draws the handle at its present size, just as paintEvent shows it.
  QImage RenderToImage();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Paint(TCanvas& canvas);
  // Not owned: the splitter is the parent of the handle.
  TXPSplitter* FSplitter;
};

class TXPSplitter : public QSplitter {
  Q_OBJECT
 public:
  explicit TXPSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);
  bool DrawNotch() const { return FDrawNotch; }
  void SetDrawNotch(bool value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  bool UseDefaultColor() const { return FUseDefaultColor; }
  void SetUseDefaultColor(bool value);
  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  std::function<void(TCanvas&, const TRect&)> OnPaint;  // when set, it paints the handle alone

 protected:
  // Qt calls this whenever the splitter needs a handle; the new one is a child of the splitter,
  // which deletes it.
  QSplitterHandle* createHandle() override;

 private:
  void Repaint();
  // While FTransparent has its initial value, the colour and bevel settings do not show.
  bool FDrawNotch = false, FTransparent = true, FUseDefaultColor = true, FBeveled = false;
  TColor FColor = rtl::clBtnFace;
};

// Paints a splitter bar of the given size (the handle's painting, reachable without a splitter).
void PaintSplitterBar(TCanvas& canvas, const TRect& rect, bool transparent, bool useDefaultColor, TColor color,
                      bool beveled, bool drawNotch);

}  // namespace controls
