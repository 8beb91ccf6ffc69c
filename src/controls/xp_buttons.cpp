/*
 * Handles input and painting for the push buttons, the bitmap button, the check controls, the
 * up-down and the splitter handles. Mouse and key events are fed to a model object, FPress in the
 * buttons and FModel in the up-down, whose answer or callback leads to a virtual click method,
 * while its OnRepaint schedules an update. Painting then reads the model's state and branches on
 * GetLookMode: 0 uses the classic drawing routines, 1 the skin images, and the remaining look the
 * QStyle. Splitter handles have no model and paint from the settings of their splitter.
 */
#include "controls/xp_buttons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

#include "controls/alpha_image.h"
#include "controls/classic_draw.h"
#include "controls/event_guard.h"
#include "controls/form.h"
#include "controls/look.h"
#include "controls/skins.h"

namespace controls {

namespace {

uint8_t SmoothFlag(bool smooth) { return smooth ? tfSmooth : 0; }

}  // namespace

// ---- TWinXPCustomButtonControl ----

TWinXPCustomButtonControl::TWinXPCustomButtonControl(QWidget* parent) : TXPCustomControl(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends move events only while a button is held; with it, FPress hears of
  // each move over the control.
  setMouseTracking(true);
  FPress.OnRepaint = [this] { update(); };
}

void TWinXPCustomButtonControl::SetCaption(const QString& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  update();
}

void TWinXPCustomButtonControl::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  update();
}

void TWinXPCustomButtonControl::Click() {
  if (OnClick) OnClick();
}

// Returns false for a character that is not the caption's accelerator, so the caller can offer it
// to another control. Focus moves before the click, so OnClick already finds this control focused.
// Click is virtual, so a derived button's own handling runs here too.
bool TWinXPCustomButtonControl::HandleAccelerator(QChar ch) {
  if (!IsAccelerator(FCaption, ch)) return false;
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::ShortcutFocusReason);
  Click();
  return true;
}

void TWinXPCustomButtonControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Taking the focus first lets the control that loses it finish its focus-out work before the
  // press counts. A control with the NoFocus policy skips this and is pressed directly.
  if (!hasFocus() && focusPolicy() != Qt::NoFocus) {
    setFocus(Qt::MouseFocusReason);
    // Focus refused elsewhere: the press is ignored. A window that is not active yet (the press itself
    // activates it, once a modal dialog over it has gone) only notes the focus for later: the press counts.
    if (!hasFocus() && isVisible() && isActiveWindow()) return;
  }
  FPress.PressMouse();
}

void TWinXPCustomButtonControl::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click is a release followed by another press.
  if (event->button() != Qt::LeftButton) return;
  FPress.PressMouse();
}

void TWinXPCustomButtonControl::mouseMoveEvent(QMouseEvent* event) {
  FPress.MoveMouse(rect().contains(event->position().toPoint()));
}

void TWinXPCustomButtonControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The model decides whether this release completes a press. The position goes along because a
  // release outside the control can still arrive here: Qt keeps sending mouse events to the widget
  // where the button went down.
  if (FPress.ReleaseMouse(rect().contains(event->position().toPoint()))) Click();
}

void TWinXPCustomButtonControl::keyPressEvent(QKeyEvent* event) {
  // A held Space repeats its press event; the repeats stop here, so the model sees one KeyDown for
  // one physical press. The event stays accepted, so the repeats do not travel on to the parent.
  if (event->isAutoRepeat() && event->key() == Qt::Key_Space) return;
  int vk = VirtualKeyFromQt(event->key());
  // The model is told of keys other than Space as well, although those are then ignored so that
  // they reach the parent.
  FPress.KeyDown(vk);
  if (vk == vkSpace)
    event->accept();
  else
    event->ignore();  // Enter, Escape and the rest go to the form
}

void TWinXPCustomButtonControl::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  // The click comes on the release, not on the press, and goes through ClickByKey, so a derived
  // class can treat a key click differently from a mouse click.
  if (FPress.KeyUp(VirtualKeyFromQt(event->key()))) ClickByKey();
}

void TWinXPCustomButtonControl::focusInEvent(QFocusEvent* event) {
  TXPCustomControl::focusInEvent(event);
  update();
}

void TWinXPCustomButtonControl::focusOutEvent(QFocusEvent* event) {
  TXPCustomControl::focusOutEvent(event);
  // A press still under way must not outlive the focus, since the matching key release would go to
  // another widget.
  FPress.FocusLost();
  FPress.KeyboardFlag = false;
  update();
}

void TWinXPCustomButtonControl::enterEvent(QEnterEvent* event) {
  TXPCustomControl::enterEvent(event);
  FMouseOver = true;
  update();
}

void TWinXPCustomButtonControl::leaveEvent(QEvent* event) {
  TXPCustomControl::leaveEvent(event);
  FMouseOver = false;
  update();
}

void TWinXPCustomButtonControl::changeEvent(QEvent* event) {
  TXPCustomControl::changeEvent(event);
  // The painted colours and states depend on isEnabled(), so switching it needs a repaint.
  if (event->type() == QEvent::EnabledChange) update();
}

// ---- TWinXPCustomButton ----

TWinXPCustomButton::TWinXPCustomButton(QWidget* parent) : TWinXPCustomButtonControl(parent) {
  SetColor(rtl::clBtnFace);
  resize(75, 25);
  // focusChanged is sent for the whole application, so the button also hears of focus moving
  // between other widgets; FocusChanged sorts that out. Passing this as the context ends the
  // connection when the button is destroyed.
  connect(qApp, &QApplication::focusChanged, this, Guarded([this](QWidget*, QWidget* now) { FocusChanged(now); }));
}

// Active follows Default at once, so a new default button is painted as such without waiting for
// the next focus change.
void TWinXPCustomButton::SetDefault(bool value) {
  FPush.Default = value;
  FPush.Active = value;
  update();
}

void TWinXPCustomButton::SetStyle(TXPButtonStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  update();
}

// Tells the push model whether the focus went to this button or to another push button, from which
// Active() can move between buttons. Focus arriving in another window is ignored. A null widget,
// when no widget has the focus, passes on with both flags false. A check box does not count as
// another push button, because the cast looks for TWinXPCustomButton.
void TWinXPCustomButton::FocusChanged(QWidget* now) {
  if (now && now->window() != window()) return;
  bool toThis = now == this;
  bool toOther = !toThis && qobject_cast<TWinXPCustomButton*>(now) != nullptr;
  FPush.FocusChanged(toThis, toOther);
  update();
}

void TWinXPCustomButton::Click() {
  // The accelerator path does not test for a disabled button itself, so the test is made here.
  if (!isEnabled()) return;
  // as in the class library's modal loop, the result is looked at once the click is through: OnClick sees
  // it (and may take it back) before the form's CloseQuery and Close
  QPointer<TForm> form = ParentForm(this);
  const int result = ModalResult();
  // Stored even when it is 0, so a value left on the form by an earlier click does not survive
  // into this one.
  if (form) form->StoreModalResult(result);
  TWinXPCustomButtonControl::Click();
  // OnClick may have destroyed the form, which sets the QPointer to null. The form's present value
  // counts, not the button's: with a result of 1, a handler that sets the form's value back to 0
  // keeps this step from running, and one that sets it to 2 makes 2 the result. A button whose own
  // result is 0 does not take this step.
  if (form && result != 0 && form->ModalResult() != 0) form->SetModalResult(form->ModalResult());
}

bool TWinXPCustomButton::HandleDialogKey(int key) {
  // The model compares the key with its Default, Cancel and Active state. False means that the key
  // was not used and the caller may try another button.
  if (!FPush.WantsDialogKey(key, isEnabled())) return false;
  Click();
  return true;
}

void TWinXPCustomButton::Paint(TCanvas& canvas) {
  const TRect client{0, 0, width(), height()};
  const TColor textColor = isEnabled() ? FontColor() : XPColors().GrayText;
  if (FStyle == xpbsWindows) {
    DrawButtonFace(canvas, textColor, client, true, MouseOver(), Down(), isEnabled(), nullptr);
  } else {
    TColor pen, brush;
    if (isEnabled()) {
      // Pressed wins over hot: the fill takes PressedColor first, then HotColor, then the plain
      // Color().
      pen = Down() || MouseOver() ? HotFrameColor : FrameColor;
      brush = Down() ? PressedColor : MouseOver() ? HotColor : Color();
    } else {
      pen = XPColors().Shadow;
      brush = XPColors().BtnHighlight;
    }
    TRect r = client;
    canvas.FillRect(r, brush);
    canvas.FrameRect(r, pen);
    r = r.Inflated(-1, -1);
    // A second frame just inside the first makes a border two pixels thick; it covers the outer
    // pixel of the fill.
    canvas.FrameRect(r, pen);
    if (Active()) r = r.Inflated(-1, -1);
    DrawContent(canvas, r, textColor);
  }
  if (hasFocus()) {
    int d = FStyle == xpbsWindows ? 3 : 1;
    controls::DrawFocusRect(canvas, client.Inflated(-d, -d));
  }
}

// Draws the face for the given hot, down and enabled values, which may differ from the button's
// own. Active() is still read from the button, and so are the pressed shift and the disabled look
// of the caption drawn with withContent.
void TWinXPCustomButton::DrawButtonFace(TCanvas& canvas, TColor textColor, const TRect& rect, bool withContent,
                                        bool hot, bool down, bool enabled, const TRect* clipRect) {
  // The guard lives to the end of the method, so the clip covers the content as well as the face.
  std::optional<TClipGuard> clip;
  if (clipRect) clip.emplace(canvas, *clipRect);
  switch (GetLookMode()) {
    case 0: {
      TRect r = rect;
      if (Active()) {
        // The default button gets a dark outer line, and the classic face shrinks by one pixel on
        // each side to make room for it.
        canvas.FrameRect(r, rtl::clWindowFrame);
        r = r.Inflated(-1, -1);
      }
      DrawClassicButton(canvas, r, down, hot);
      break;
    }
    case 1: {
      PaintParentBackgroundEx(this, canvas);
      // The skin strip stacks faces of 23 pixels in height, and the first belongs to draw state 2:
      // state 2 reads from y 0, state 3 from y 23, state 4 from y 46.
      int row = GetDrawState(enabled, down, hot) - 2;
      DrawNineGrid(rect, {8, 8, 11, 14}, Bounds(0, 23 * row, 20, 23), canvas, PremultipliedSkin("XPPUSHBUTTON"), true);
      break;
    }
    default: {
      PaintParentBackgroundEx(this, canvas);
      QStyleOptionButton opt;
      opt.initFrom(this);
      opt.rect = ToQRect(rect);
      if (down) opt.state |= QStyle::State_Sunken;
      if (hot) opt.state |= QStyle::State_MouseOver;
      if (Active()) opt.features |= QStyleOptionButton::DefaultButton;
      QPainter& p = canvas.Painter();
      style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
      break;
    }
  }
  if (withContent) DrawContent(canvas, rect, textColor);
}

void TWinXPCustomButton::DrawContent(TCanvas& canvas, const TRect& rect, TColor textColor) {
  DrawCaption(canvas, rect, textColor);
}

void TWinXPCustomButton::DrawCaption(TCanvas& canvas, const TRect& rect, TColor textColor) {
  if (Caption().isEmpty()) return;
  // The text stays 3 pixels inside the control whatever rectangle the caller passes. A button of
  // 75 by 25 leaves at most 3,3 to 72,22.
  TRect r = TRect{0, 0, width(), height()}.Inflated(-3, -3).Intersected(rect);
  // Only the classic look moves the text with the press, and it does so after the clipping, so the
  // shifted text keeps its full size.
  if (Down() && GetLookMode() == 0) r = r.Offset(1, 1);
  uint8_t flags = (isEnabled() ? 0 : tfEmbossed) | (WordWrap() ? tfWordWrap : 0) | SmoothFlag(SmoothDraw());
  DrawControlText(canvas, r, Caption(), ControlFont(), textColor, taCenter, tlCenter, flags, elNone);
}

// ---- TXPCustomBitBtn ----

TXPCustomBitBtn::TXPCustomBitBtn(QWidget* parent) : TWinXPCustomButton(parent) {
  // The model asks for a kind's picture by name through this callback. A name without a resource
  // yields a null image, which clears the glyph instead of leaving the one of the previous kind.
  FModel.LoadKindGlyph = [this](const std::string& name) { SetGlyph(ImageResourceExists(name) ? SkinImage(name) : QImage()); };
}

void TXPCustomBitBtn::SyncFromModel() {
  FPush.Default = FModel.Default;
  FPush.Cancel = FModel.Cancel;
  FPush.Active = FModel.Default;
  SetCaption(QString::fromStdString(FModel.Caption));
}

// Default, Cancel and the caption exist both in the model and in the button. The button's values
// are copied in first, because they may have changed since the last call, then the model applies
// the kind, and SyncFromModel copies the outcome back.
void TXPCustomBitBtn::SetKind(TBitBtnKind kind) {
  FModel.Default = Default();
  FModel.Cancel = Cancel();
  FModel.Caption = Caption().toStdString();
  FModel.SetKind(kind);
  SyncFromModel();
  update();
}

void TXPCustomBitBtn::SetGlyph(const QImage& glyph) {
  // copy() gives the button its own pixels, even when the image passed in wraps a buffer owned by
  // the caller.
  FGlyph = glyph.copy();
  // The model gets the new size before RebuildImages reads NumGlyphs from it to cut the cells.
  FModel.GlyphChanged(FGlyph.width(), FGlyph.height());
  RebuildImages();
  update();
}

void TXPCustomBitBtn::SetNumGlyphs(int value) {
  // The lower bound of 1 matters because NumGlyphs is the divisor for the cell width in
  // RebuildImages and DrawContent.
  FModel.NumGlyphs = std::clamp(value, 1, 4);
  FModel.GlyphModified = true;
  RebuildImages();
  update();
}

// Cuts the glyph strip into equal cells, one for each button state the strip provides. A strip of
// 32 by 16 with NumGlyphs 2 gives two cells of 16 by 16, taken from x 0 and x 16. With no glyph
// the list stays empty. It must run again whenever FGlyph or NumGlyphs changes.
void TXPCustomBitBtn::RebuildImages() {
  FImages.Clear();
  if (FGlyph.isNull()) return;
  int cellW = FGlyph.width() / FModel.NumGlyphs, h = FGlyph.height();
  FImages.SetSize(cellW, h);
  // The bottom left pixel of the whole strip sets the transparent colour for all its cells, not
  // one pixel per cell.
  TColor mask = PixelToColor(FGlyph.pixel(0, h - 1));
  for (int i = 0; i < FModel.NumGlyphs; ++i) FImages.AddMasked(FGlyph.copy(i * cellW, 0, cellW, h), mask);
}

void TXPCustomBitBtn::SetLayout(int value) {
  if (value == FLayout) return;
  FLayout = value;
  update();
}

void TXPCustomBitBtn::SetMargin(int value) {
  if (FModel.SetMargin(value)) update();
}

void TXPCustomBitBtn::SetSpacing(int value) {
  if (value == FSpacing) return;
  FSpacing = value;
  update();
}

void TXPCustomBitBtn::Click() {
  // The kind's own model keeps Default and Cancel in step with the push-button state.
  FModel.Default = Default();
  FModel.Cancel = Cancel();
  switch (FModel.Kind()) {
    case bkHelp:
      // Looks for a help context on the button first and then on its parents outward; the nearest
      // one that is not 0 wins. Showing help replaces the ordinary click, so OnClick does not run.
      // When no widget has a context, the ordinary click follows.
      for (QWidget* w = this; w; w = w->parentWidget()) {
        if (int context = HelpContextOf(w)) {
          ApplicationHelpContext(context);
          return;
        }
      }
      break;
    case bkClose:
      if (TForm* form = ParentForm(this)) {
        // Closing the form replaces the ordinary click: neither the modal result nor OnClick is
        // involved. A button without a parent form falls through to the ordinary click.
        form->Close();
        return;
      }
      break;
    default:
      break;
  }
  TWinXPCustomButton::Click();
}

void TXPCustomBitBtn::DrawContent(TCanvas& canvas, const TRect& rect, TColor textColor) {
  // The layout needs the size of one cell, not of the strip. Without a glyph the size is 0 by 0.
  TSize glyph = FGlyph.isNull() ? TSize{0, 0} : TSize{FGlyph.width() / FModel.NumGlyphs, FGlyph.height()};
  TPoint pos;
  TRect textRect;
  uint8_t flags = (WordWrap() ? tfWordWrap : 0) | SmoothFlag(SmoothDraw());
  CalcGlyphLayout(canvas, rect, ControlFont(), Caption(), glyph, FLayout, FModel.Margin(), FSpacing, pos, textRect, flags);
  // Only the glyph is moved here; DrawCaption applies its own shift to the text.
  if (Down() && ShiftGlyphWhenDown()) pos = {pos.X + 1, pos.Y + 1};
  if (!FGlyph.isNull()) FImages.Draw(canvas, pos.X, pos.Y, CurrentGlyphCell(), true);
  DrawCaption(canvas, textRect, textColor);
}

// ---- TXPCheckControl ----

TXPCheckControl::TXPCheckControl(QWidget* parent) : TWinXPCustomButtonControl(parent) {
  resize(113, 17);
  // The default height of 17 already holds a 13 pixel box with its 4 pixels of room, so the
  // control grows only for a larger indicator of the style: one of 16 makes the height 20.
  int box = GetLookMode() == 2 ? style()->pixelMetric(QStyle::PM_IndicatorHeight) : 13;
  if (height() < box + 4) resize(width(), box + 4);
}

void TXPCheckControl::SetAlignment(int value) {
  if (value == FAlignment) return;
  FAlignment = value;
  update();
}

void TXPCheckControl::SetDrawFocusRect(bool value) {
  if (value == FDrawFocusRect) return;
  FDrawFocusRect = value;
  update();
}

// Differs from the base in that the focus is set without asking for the focus policy.
bool TXPCheckControl::HandleAccelerator(QChar ch) {
  if (!IsAccelerator(Caption(), ch)) return false;
  setFocus(Qt::ShortcutFocusReason);
  Click();
  return true;
}

TRect TXPCheckControl::BoxRect() const {
  const int look = GetLookMode();
  if (look == 1) {
    // With the box at the right, one pixel stays free beside it: at a width of 113 it starts at x
    // 99 and ends before 112. The height of 17 puts its top at 2.
    int x = FAlignment == taRightJustify ? 0 : width() - 14;
    return Bounds(x, (height() - 13) / 2, 13, 13);
  }
  TPoint g = GetCheckGlyphSize();
  if (look == 2) g = {style()->pixelMetric(QStyle::PM_IndicatorWidth), style()->pixelMetric(QStyle::PM_IndicatorHeight)};
  int x = FAlignment == taRightJustify ? 0 : width() - g.X - 1;
  return Bounds(x, (height() - g.Y) / 2, g.X, g.Y);
}

void TXPCheckControl::Paint(TCanvas& canvas) {
  const int look = GetLookMode();
  // The parent's background goes first, because the box and the text do not cover the whole
  // control.
  PaintParentBackgroundEx(this, canvas);
  TColor textColor = isEnabled() ? FontColor() : (look == 0 ? rtl::clGrayText : XPColors().Shadow);
  TRect box = BoxRect();
  int state = GetDrawState(isEnabled(), Down(), MouseOver());
  if (look == 0) {
    DrawClassicCheckBox(canvas, box, state - 15 >= 4, Grayed(), !isEnabled(), Down());
  } else if (look == 1) {
    // The rows of the skin strip are 13 pixels high and start at the base state: with a base of
    // 15, state 17 reads from y 26.
    AlphaBlit(canvas, box.Left, box.Top, 13, 13, PremultipliedSkin(GetSkinImage()), 0, 13 * (state - GetBaseThemeState()));
  } else {
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = ToQRect(box);
    // GetChecked() is asked before Grayed(), so the undecided mark appears only for a state that
    // does not count as checked.
    opt.state |= GetChecked() ? QStyle::State_On : Grayed() ? QStyle::State_NoChange : QStyle::State_Off;
    if (Down()) opt.state |= QStyle::State_Sunken;
    QPainter& p = canvas.Painter();
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
  }
  DrawCaption(canvas, Color(), textColor);
}

// Finds the place of the text by laying out the caption beside a glyph as large as the box, with a
// margin of 0 and a spacing of 3. The glyph position that comes back is dropped, since BoxRect
// decides where the box goes. The background colour is not used.
void TXPCheckControl::DrawCaption(TCanvas& canvas, TColor, TColor textColor) {
  TRect client{0, 0, width(), height()};
  TRect box = BoxRect();
  uint8_t flags = (WordWrap() ? tfWordWrap : 0) | SmoothFlag(SmoothDraw());
  TPoint pos;
  TRect textRect;
  CalcGlyphLayout(canvas, client, ControlFont(), Caption(), {box.Width(), box.Height()},
                  FAlignment == taRightJustify ? blGlyphLeft : blGlyphRight, 0, 3, pos, textRect, flags);
  // With the box at the right, the text is moved to the left edge, away from the box.
  if (FAlignment == taLeftJustify) textRect = textRect.Offset(-textRect.Left, 0);
  textRect = textRect.Intersected(client.Inflated(-1, -1));
  if (hasFocus() && FDrawFocusRect) flags |= tfFocusRect;
  DrawControlText(canvas, textRect, Caption(), ControlFont(), textColor, taLeftJustify, tlCenter, flags, elNone);
}

void TXPCheckControl::changeEvent(QEvent* event) {
  TWinXPCustomButtonControl::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // The accelerator mark is stripped before measuring, as it is not drawn as a character. The
    // control only grows for a larger font; a smaller one leaves the height as it is.
    int need = QFontMetrics(font()).boundingRect(StripAccelerator(Caption())).height() + 2;
    if (height() < need) resize(width(), need);
  }
}

TXPCheckBox::TXPCheckBox(QWidget* parent) : TXPCheckControl(parent) {
  // OnClick is looked up when the model calls back, so a handler set or replaced after
  // construction is the one that runs.
  FModel.OnClick = [this] {
    if (OnClick) OnClick();
  };
  FModel.OnRepaint = [this] { update(); };
}

// ---- TXPUpDown ----

TXPUpDown::TXPUpDown(QWidget* parent) : TXPCustomControl(parent) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  resize(FModel.Width, FModel.Height);
  FModel.OnRepaint = [this] { update(); };
  // Going through the virtual methods lets a derived class handle the clicks of the model, both
  // from the mouse and from the timer.
  FModel.OnUpClick = [this] { UpClick(); };
  FModel.OnDownClick = [this] { DownClick(); };
  FModel.StartTimer = [this](int interval) {
    // The timer is made and connected once; later starts reuse it, and start() on a running timer
    // restarts it with the new interval.
    if (!FTimer) {
      FTimer = std::make_unique<QTimer>();
      connect(FTimer.get(), &QTimer::timeout, this, Guarded([this] { FModel.TimerTick(); }));
    }
    FTimer->start(interval);
  };
  FModel.StopTimer = [this] {
    if (FTimer) FTimer->stop();
  };
}

void TXPUpDown::SetFlat(bool value) {
  FFlat = value;
  // The model sets its size for the kind first, and the widget then takes that size.
  FModel.SetKind(FModel.Kind);
  resize(FModel.Width, FModel.Height);
  update();
}

void TXPUpDown::SetKind(TUpDownKind kind) {
  FModel.SetKind(kind);
  resize(FModel.Width, FModel.Height);
  update();
}

void TXPUpDown::UpClick() {
  if (OnUpClick) OnUpClick();
}

void TXPUpDown::DownClick() {
  if (OnDownClick) OnDownClick();
}

void TXPUpDown::resizeEvent(QResizeEvent* event) {
  TXPCustomControl::resizeEvent(event);
  // Keeps the model at the widget's real size, from which the areas of the two buttons are taken
  // for painting and for mouse hits.
  FModel.Width = width();
  FModel.Height = height();
}

void TXPUpDown::Paint(TCanvas& canvas) {
  QWidget* p = parentWidget();
  canvas.FillRect({0, 0, width(), height()}, p ? PixelToColor(p->palette().color(QPalette::Window).rgb()) : Color());
  DrawButton(canvas, FModel.FirstButton(), FModel.Pressed(true), true, FModel.Hot(true));
  DrawButton(canvas, FModel.SecondButton(), FModel.Pressed(false), false, FModel.Hot(false));
}

void TXPUpDown::DrawButton(TCanvas& canvas, const TRect& rect, bool pressed, bool isFirst, bool hot) {
  const bool enabled = isEnabled();
  // Disabled hides pressed, and pressed hides hot. The number also picks the row in the skin
  // strips below.
  const int state = !enabled ? 3 : pressed ? 2 : hot ? 1 : 0;
  const bool vertical = FModel.Kind == udkVertical;
  // Arrow direction: up or left for the first button, down or right for the second.
  const int dir = vertical ? (isFirst ? 0 : 1) : (isFirst ? 2 : 3);
  if (FFlat) {
    TColor fill = !enabled ? XPColors().BtnHighlight : pressed ? TColor(11899525) : hot ? TColor(13811126) : rtl::clBtnFace;
    canvas.FillRect(rect, fill);
    if (enabled && (pressed || hot)) canvas.FrameRect(rect, 6956042);
    TColor ink = !enabled ? XPColors().Shadow : pressed ? rtl::clWindow : rtl::clWindowText;
    // A base of 7 pixels with its middle left out, then 5, 3 and 1 toward the tip.
    int cx = (rect.Left + rect.Right) / 2, cy = (rect.Top + rect.Bottom) / 2;
    for (int k = 0; k < 4; ++k) {
      int half = 3 - k;
      // Up and left run from +1 to -2 around the centre, down and right from -2 to +1, so the
      // single pixel at k = 3 is the tip in both cases.
      int along = (dir == 0 || dir == 2) ? 1 - k : k - 2;  // lines step toward the tip
      for (int i = -half; i <= half; ++i) {
        if (k == 0 && i == 0) continue;
        if (vertical)
          canvas.SetPixel(cx + i, cy + along, ink);
        else
          canvas.SetPixel(cx + along, cy + i, ink);
      }
    }
    return;
  }
  switch (GetLookMode()) {
    case 0: {
      DrawClassicButton(canvas, rect, pressed, hot);
      static const int rows[4] = {1, 0, 3, 2};  // up, down, left, right in the strip's rows down, up, right, left
      // The arrow is 8 by 8 and centred; a pressed button moves it one pixel right and down.
      // Disabled arrows sit in the second column of the strip, at x 8.
      int x = (rect.Left + rect.Right - 8) / 2 + (pressed ? 1 : 0), y = (rect.Top + rect.Bottom - 8) / 2 + (pressed ? 1 : 0);
      TransparentBlit(canvas, x, y, 8, 8, SkinImage("STDARROWS"), enabled ? 0 : 8, 8 * rows[dir], rtl::clFuchsia);
      break;
    }
    case 1: {
      static const char* faces[4] = {"XPSPINBTNUP", "XPSPINBTNDOWN", "XPSPINBTNLEFT", "XPSPINBTNRIGHT"};
      static const char* glyphs[4] = {"XPSPINGLYPHUP", "XPSPINGLYPHDOWN", "XPSPINGLYPHLEFT", "XPSPINGLYPHRIGHT"};
      DrawNineGrid(rect, {4, 4, 11, 12}, Bounds(0, 16 * state, 15, 16), canvas, PremultipliedSkin(faces[dir]), true);
      const QImage& g = PremultipliedSkin(glyphs[dir]);
      // The glyph strip stacks four states of equal height, in the same order as the faces.
      int gh = g.height() / 4;
      AlphaBlit(canvas, (rect.Left + rect.Right - g.width()) / 2, (rect.Top + rect.Bottom - gh) / 2, g.width(), gh, g, 0,
                state * gh);
      break;
    }
    default: {
      // Limited to this button's rectangle, so painting the second button does not wipe out the
      // first.
      PaintParentBackgroundEx(this, canvas, &rect);
      QStyleOption opt;
      opt.initFrom(this);
      opt.rect = ToQRect(rect);
      if (pressed) opt.state |= QStyle::State_Sunken;
      QPainter& p = canvas.Painter();
      style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, this);
      static const QStyle::PrimitiveElement arrows[4] = {QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown,
                                                         QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowRight};
      style()->drawPrimitive(arrows[dir], &opt, &p, this);
      break;
    }
  }
}

void TXPUpDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  QPoint p = event->position().toPoint();
  FModel.MouseDown({p.x(), p.y()});
}

// Qt sends the second press of a fast pair as a double click; without this, every other quick
// click would be lost.
void TXPUpDown::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TXPUpDown::mouseMoveEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  // Moves arrive with no button held as well, so the model is told whether the left one is down.
  FModel.MouseMove({p.x(), p.y()}, event->buttons() & Qt::LeftButton);
}

void TXPUpDown::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  QPoint p = event->position().toPoint();
  FModel.MouseUp({p.x(), p.y()});
}

void TXPUpDown::leaveEvent(QEvent* event) {
  TXPCustomControl::leaveEvent(event);
  FModel.MouseLeave();
}

// ---- splitter ----

void PaintSplitterBar(TCanvas& canvas, const TRect& rect, bool transparent, bool useDefaultColor, TColor color,
                      bool beveled, bool drawNotch) {
  const bool vertical = rect.Width() < rect.Height();
  if (!transparent) {
    canvas.FillRect(rect, useDefaultColor ? XPColors().Face : color);
    if (beveled) {
      // The ring is stretched 2 pixels past both ends of the bar, so that its short sides are not
      // drawn across the ends.
      TRect r = vertical ? TRect{rect.Left, rect.Top - 2, rect.Right, rect.Bottom + 2}
                         : TRect{rect.Left - 2, rect.Top, rect.Right + 2, rect.Bottom};
      DrawEdgeRing(canvas, r, ekRaisedOuter, true);
    }
  }
  if (!drawNotch) return;
  const int length = vertical ? rect.Height() : rect.Width();
  const int across = vertical ? rect.Width() : rect.Height();
  // Centres nine dots of 3 pixels set 4 apart. A bar 100 long and 7 wide has start 32 and side 2,
  // so the dots begin at 32, 36 and so on to 64.
  const int start = (length - 36) / 2, side = (across - 3) / 2;
  for (int i = 0; i < 9; ++i) {
    int a = start + 4 * i;
    int x = rect.Left + (vertical ? side : a), y = rect.Top + (vertical ? a : side);
    const TColor dark = 4210720, mid = 8421472;
    // The white square is drawn first; the four pixels set over its top left corner leave white
    // along the right and bottom edges, which makes the dot look sunken.
    canvas.FillRect({x, y, x + 3, y + 3}, rtl::clWhite);
    canvas.SetPixel(x, y, dark);
    canvas.SetPixel(x + 1, y, dark);
    canvas.SetPixel(x, y + 1, dark);
    canvas.SetPixel(x + 1, y + 1, mid);
  }
}

TXPSplitterHandle::TXPSplitterHandle(Qt::Orientation orientation, TXPSplitter* parent)
    : QSplitterHandle(orientation, parent), FSplitter(parent) {}

void TXPSplitterHandle::Paint(TCanvas& canvas) {
  TRect r{0, 0, width(), height()};
  // A handler takes over completely: not even the parent's background is painted before it.
  if (FSplitter->OnPaint) {
    FSplitter->OnPaint(canvas, r);
    return;
  }
  if (FSplitter->Transparent()) PaintParentBackgroundEx(this, canvas);
  PaintSplitterBar(canvas, r, FSplitter->Transparent(), FSplitter->UseDefaultColor(), FSplitter->Color(),
                   FSplitter->Beveled(), FSplitter->DrawNotch());
}

QImage TXPSplitterHandle::RenderToImage() {
  return PaintToImage(width(), height(), font(), [this](TCanvas& canvas) { Paint(canvas); });
}

bool TXPSplitterHandle::event(QEvent* event) {
  return GuardEvent([&] { return QSplitterHandle::event(event); });
}

void TXPSplitterHandle::paintEvent(QPaintEvent*) {
  // The handle is drawn into an image first and then copied over in one step.
  QImage image = RenderToImage();
  QPainter p(this);
  p.drawImage(0, 0, image);
}

TXPSplitter::TXPSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {}

QSplitterHandle* TXPSplitter::createHandle() { return new TXPSplitterHandle(orientation(), this); }

void TXPSplitter::Repaint() {
  // The settings show on the handles, which are widgets of their own, so each one is asked to
  // repaint.
  for (int i = 0; i < count(); ++i)
    if (QSplitterHandle* h = handle(i)) h->update();
}

void TXPSplitter::SetDrawNotch(bool value) {
  FDrawNotch = value;
  Repaint();
}

void TXPSplitter::SetTransparent(bool value) {
  FTransparent = value;
  Repaint();
}

void TXPSplitter::SetUseDefaultColor(bool value) {
  FUseDefaultColor = value;
  Repaint();
}

void TXPSplitter::SetBeveled(bool value) {
  FBeveled = value;
  Repaint();
}

void TXPSplitter::SetColor(TColor value) {
  FColor = value;
  Repaint();
}

}  // namespace controls
