/*
 * Holds the panel's properties as plain fields that the paint code reads each time it runs.
 * Setters for properties that matter only to certain kinds go through SetAndRepaint, which stores
 * the value and asks for a repaint if the current kind uses it. Kind, border width, colour, bitmap
 * and caption have setters of their own, because they also touch layout, other fields or the
 * stored form of the value. Descendants adjust the painting and the window shape through the
 * virtual methods.
 */
#pragma once
// TXPCustomExtPanel: the container panel with eight backgrounds (a look-dependent frame, a bitmap, a
// gradient, a plain fill with single lines on chosen sides, a captioned style with a rounded window, two
// wavy shadings, a gradient under a bitmap). Its client area is the widget's contents margins, so a layout
// placed inside keeps to it.

#include <QImage>
#include <QString>
#include <functional>

#include "controls/draw_utils.h"
#include "controls/xp_control.h"

namespace controls {

// The kind selects the branch in Paint. It also sets the client area: epkBackground insets it by
// 3, epkMSMoney leaves room for the title, and the others use the whole painting area.
enum TXPExtPanelKind {
  epkBackground,
  epkBitmap,
  epkGradient,
  epkSimple,
  epkMSMoney,
  epkWavy,
  epkGradientWithBitmap,
  epkVerticalWavy
};
enum TGradientPanelStyle { gsLeftToRight, gsTopToBottom, gsTopShadow };

class TXPCustomExtPanel : public TXPCustomControl {
  Q_OBJECT
 public:
  explicit TXPCustomExtPanel(QWidget* parent = nullptr);

  TXPExtPanelKind Kind() const { return FKind; }
  void SetKind(TXPExtPanelKind value);
  // Outside loading a colour change switches the default colour off.
  void SetColor(TColor value) override;
  bool UseDefaultColor() const { return FUseDefaultColor; }
  void SetUseDefaultColor(bool value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int value);
  bool ShowBorder() const { return FShowBorder; }
  // While this is off, the four side switches and the border colour have no visible effect.
  void SetShowBorder(bool value) { SetAndRepaint(FShowBorder, value, {epkSimple}); }
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor value) { SetAndRepaint(FBorderColor, value, {epkSimple}); }
  bool ShowTop() const { return FShowTop; }
  void SetShowTop(bool value) { SetAndRepaint(FShowTop, value, {epkSimple}); }
  bool ShowBottom() const { return FShowBottom; }
  void SetShowBottom(bool value) { SetAndRepaint(FShowBottom, value, {epkSimple}); }
  bool ShowLeft() const { return FShowLeft; }
  void SetShowLeft(bool value) { SetAndRepaint(FShowLeft, value, {epkSimple}); }
  bool ShowRight() const { return FShowRight; }
  void SetShowRight(bool value) { SetAndRepaint(FShowRight, value, {epkSimple}); }
  TColor BeginColor() const { return FBeginColor; }
  void SetBeginColor(TColor value) { SetAndRepaint(FBeginColor, value, {epkGradient, epkGradientWithBitmap}); }
  TColor EndColor() const { return FEndColor; }
  void SetEndColor(TColor value) { SetAndRepaint(FEndColor, value, {epkGradient, epkGradientWithBitmap}); }
  TGradientPanelStyle GradientStyle() const { return FGradientStyle; }
  void SetGradientStyle(TGradientPanelStyle value) {
    SetAndRepaint(FGradientStyle, value, {epkGradient, epkGradientWithBitmap});
  }
  const QImage& Bitmap() const { return FBitmap; }
  void SetBitmap(const QImage& bitmap);  // a copy
  bool BitmapTransparent() const { return FBitmapTransparent; }
  void SetBitmapTransparent(bool value) { SetAndRepaint(FBitmapTransparent, value, {epkBitmap, epkGradientWithBitmap}); }
  TTextAlignment Alignment() const { return FAlignment; }
  // Alignment and layout place the bitmap at its own size; with Stretch on it fills the painting
  // area and both are ignored.
  void SetAlignment(TTextAlignment value) { SetAndRepaint(FAlignment, value, {epkBitmap, epkGradientWithBitmap}); }
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout value) { SetAndRepaint(FLayout, value, {epkBitmap, epkGradientWithBitmap}); }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value) { SetAndRepaint(FStretch, value, {epkBitmap, epkGradientWithBitmap}); }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& value);
  // Replaces the panel's own painting.
  std::function<void(TCanvas&)> OnPaint;

  // The client area (widget coordinates): where children go.
  TRect ClientArea() const;
  // The painting area: the widget less the border width.
  TRect PaintRect() const;
  void Loaded() override;

  // When true, the bitmap and the caption are left out, while frames, fills, gradients and
  // shadings are still painted.
  virtual bool SkipsOwnPainting() const { return false; }
  // An override whose answer depends on more than the kind needs UpdateWindowRegion to run when
  // that answer changes; here it runs on a change of kind and on a resize.
  virtual bool UsesWindowRegion() const { return FKind == epkMSMoney; }
  virtual QRegion CreateWindowRegion() const;

 protected:
  void Paint(TCanvas& canvas) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // A new property that affects painting must list here each kind that reads it, or a change stays
  // unseen until something else repaints the panel. Unchanged values return early.
  template <class T>
  void SetAndRepaint(T& field, T value, std::initializer_list<TXPExtPanelKind> kinds) {
    if (field == value) return;
    field = value;
    for (TXPExtPanelKind k : kinds)
      if (k == FKind) update();
  }
  // Copies ClientArea into the contents margins; needed after anything ClientArea depends on has
  // changed.
  void Realign();
  void UpdateWindowRegion();
  void PaintBackgroundFrame(TCanvas& canvas, const TRect& r);
  void PaintBitmap(TCanvas& canvas, const TRect& r, bool erase);
  void PaintGradient(TCanvas& canvas, const TRect& r);
  void PaintSimple(TCanvas& canvas, const TRect& r);
  void PaintWavy(TCanvas& canvas, const TRect& r, bool vertical);
  void PaintCaption(TCanvas& canvas, const TRect& r);
  int TitleTextHeight() const;

  TXPExtPanelKind FKind = epkBackground;
  bool FUseDefaultColor = true;
  // Read only by the simple and bitmap kinds, where the parent's background is painted in place of
  // the colour fill.
  bool FTransparent = true;
  int FBorderWidth = 0;
  bool FShowBorder = false;
  TColor FBorderColor = rtl::cl3DDkShadow;
  // All four sides are on from the start, so switching the border on draws a complete frame.
  bool FShowTop = true, FShowBottom = true, FShowLeft = true, FShowRight = true;
  TColor FBeginColor = rtl::cl3DDkShadow;
  TColor FEndColor = rtl::clBtnFace;
  TGradientPanelStyle FGradientStyle = gsTopShadow;
  QImage FBitmap;
  bool FBitmapTransparent = false;
  TTextAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FStretch = false;
  QString FCaption;
};

class TXPExtPanel : public TXPCustomExtPanel {
  Q_OBJECT
 public:
  using TXPCustomExtPanel::TXPCustomExtPanel;
};

}  // namespace controls
