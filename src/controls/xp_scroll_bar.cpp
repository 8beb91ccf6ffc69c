/*
 * Connects a scroll bar model to a Qt widget: input events go into the model as client-area points
 * and key codes, and its callbacks come back as repaints, notifications and timer changes. The
 * model owns the part rectangles and their states; the widget only tells it the client size and
 * asks for both again at each paint. UpdateBounds therefore has to run before a point is tested or
 * a part is drawn, which ClientPoint and Paint both see to.
 */
#include "controls/xp_scroll_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOption>
#include <memory>

#include "controls/alpha_image.h"
#include "controls/classic_draw.h"
#include "controls/draw_utils.h"
#include "controls/event_guard.h"
#include "controls/look.h"
#include "controls/skins.h"

namespace controls {

namespace {

// The classic shaft pattern follows the system colours; made by the first bar, kept until exit.
struct TScrollPattern {
  std::unique_ptr<TAlphaImage> Image;
  TScrollPattern() { LoadSystemColoredImage(Image, "STDSCROLLPATTERN"); }
  // The destructor body runs before the members are destroyed, so the image is still alive while
  // it is being forgotten.
  ~TScrollPattern() { ForgetSystemColoredImage(Image.get()); }
};

const QImage& ScrollPattern() {
  static TScrollPattern pattern;
  return pattern.Image->Bits();
}

}  // namespace

TCustomXPScrollBar::TCustomXPScrollBar(QWidget* parent) : TXPCustomControl(parent) {
  // Qt does not erase the background under an opaque widget, so Paint has to cover the whole bar
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends moves only while a button is down, and the model could not follow
  // the pointer for its hot parts.
  setMouseTracking(true);
  // Called for its side effect: the pattern is loaded with the first bar instead of during a
  // paint.
  ScrollPattern();
  FModel.OnRepaint = [this] { update(); };
  FModel.OnChange = [this] {
    // The handler is looked up at each call, so one assigned or cleared after construction takes
    // effect at once.
    if (OnChange) OnChange();
  };
  // The position travels by reference, so a handler can replace the value the model is about to
  // use.
  FModel.OnScroll = [this](TScrollCode code, int& position) {
    if (OnScroll) OnScroll(code, position);
  };
  FModel.TimerChanged = [this] {
    if (!FModel.TimerRunning()) {
      FTimer.stop();
      return;
    }
    // Restarting would postpone the next tick: only the interval of a running timer changes.
    if (FTimer.isActive())
      FTimer.setInterval(FModel.TimerInterval());
    else
      FTimer.start(FModel.TimerInterval());
  };
  connect(&FTimer, &QTimer::timeout, this, Guarded([this] { FModel.TimerTick(); }));
  resize(121, XPColors().ScrollBarSize);
  UpdateBounds();
}

void TCustomXPScrollBar::SetEmbedded(bool value) {
  if (value == FEmbedded) return;
  FEmbedded = value;
  setFocusPolicy(value ? Qt::NoFocus : Qt::StrongFocus);
  // In the classic look the client area depends on FEmbedded, so the model has to learn its new
  // size here.
  UpdateBounds();
  update();
}

TRect TCustomXPScrollBar::ClientArea() const {
  TRect r{0, 0, width(), height()};
  // The classic edge takes one pixel on each side: a bar of 121 by 17 leaves 119 by 15 for the
  // parts.
  if (GetLookMode() == 0 && !FEmbedded) r = r.Inflated(-1, -1);
  return r;
}

TPoint TCustomXPScrollBar::ClientPoint(const QPointF& p) {
  // A hidden widget gets its resize event only when shown: the model learns the size here too.
  UpdateBounds();
  // The model counts from the corner of the client area: with the classic edge, widget x 5 becomes
  // 4. Paint adds the same offset back when it places the parts.
  TRect c = ClientArea();
  return {static_cast<int>(p.x()) - c.Left, static_cast<int>(p.y()) - c.Top};
}

void TCustomXPScrollBar::UpdateBounds() {
  TRect c = ClientArea();
  FModel.SetBounds(c.Width(), c.Height());
}

// ---- painting ----

void TCustomXPScrollBar::Paint(TCanvas& canvas) {
  // The look can change without a resize, and with it the client area, so the size is handed over
  // again before the parts are read.
  UpdateBounds();
  const int look = GetLookMode();
  const TRect client = ClientArea();
  if (look == 0 && !FEmbedded) DrawEdgeRing(canvas, {0, 0, width(), height()}, ekSunkenOuter);
  if (look == 2 && !IgnoreThemes()) {
    PaintThemed(canvas, client);
    return;
  }
  const bool enabled = isEnabled(), classic = look == 0;
  auto at = [&](TScrollBarPart part) { return FModel.PartRect(part).Offset(client.Left, client.Top); };
  DrawShaft(canvas, at(spShaftBefore), FModel.PartState(spShaftBefore, enabled, classic));
  DrawShaft(canvas, at(spShaftAfter), FModel.PartState(spShaftAfter, enabled, classic));
  DrawThumb(canvas, at(spThumb), FModel.PartState(spThumb, enabled, classic));
  const bool vertical = Kind() == sbVertical;
  // The last argument picks a group of four glyph rows in the skin: up 0, down 4, left 8, right
  // 12. DrawArrow adds the state to it.
  DrawArrow(canvas, at(spFirstArrow), FModel.PartState(spFirstArrow, enabled, classic), true, vertical ? 0 : 8);
  DrawArrow(canvas, at(spSecondArrow), FModel.PartState(spSecondArrow, enabled, classic), false, vertical ? 4 : 12);
}

void TCustomXPScrollBar::PaintThemed(TCanvas& canvas, const TRect& client) {
  // The style draws a scroll bar only as a whole, at its own geometry; our parts are drawn with its
  // primitives instead, in the themed order: tracks, thumb, arrows.
  PaintParentBackgroundEx(this, canvas);
  QPainter& p = canvas.Painter();
  const bool vertical = Kind() == sbVertical;
  auto at = [&](TScrollBarPart part) { return ToQRect(FModel.PartRect(part).Offset(client.Left, client.Top)); };
  auto styled = [&](QStyleOption& opt, TScrollBarPart part) {
    opt.initFrom(this);
    opt.rect = at(part);
    // initFrom describes the whole widget. Its hover and focus flags are cleared so that only the
    // part the model calls hot or pressed shows it, not all of them together.
    opt.state &= ~(QStyle::State_Sunken | QStyle::State_MouseOver | QStyle::State_HasFocus);
    switch (FModel.PartState(part, isEnabled(), false)) {
      case spsPressed: opt.state |= QStyle::State_Sunken; break;
      case spsHot: opt.state |= QStyle::State_MouseOver; break;
      default: opt.state |= QStyle::State_Raised; break;
    }
  };
  const QColor groove = palette().color(QPalette::Window).darker(108);
  for (TScrollBarPart part : {spShaftBefore, spShaftAfter}) {
    QRect r = at(part);
    if (r.isEmpty()) continue;
    p.fillRect(r, FModel.PartState(part, isEnabled(), false) == spsPressed ? groove.darker(125) : groove);
  }
  if (!at(spThumb).isEmpty()) {
    QStyleOptionButton thumb;
    styled(thumb, spThumb);
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &thumb, &p, this);
  }
  const QStyle::PrimitiveElement arrows[2] = {vertical ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowLeft,
                                              vertical ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight};
  const TScrollBarPart arrowParts[2] = {spFirstArrow, spSecondArrow};
  for (int i = 0; i < 2; ++i) {
    if (at(arrowParts[i]).isEmpty()) continue;
    QStyleOptionToolButton button;
    styled(button, arrowParts[i]);
    style()->drawPrimitive(QStyle::PE_PanelButtonTool, &button, &p, this);
    QStyleOption arrow;
    styled(arrow, arrowParts[i]);
    // The arrow is drawn 3 pixels inside its button: 17 by 17 leaves 11 by 11.
    arrow.rect = arrow.rect.adjusted(3, 3, -3, -3);
    style()->drawPrimitive(arrows[i], &arrow, &p, this);
  }
}

// Also called by DrawThumb, which paints a disabled classic thumb as a piece of shaft.
void TCustomXPScrollBar::DrawShaft(TCanvas& canvas, const TRect& rect, TScrollPartState state) {
  if (rect.IsEmpty()) return;
  switch (GetLookMode()) {
    case 0:
      if (state == spsPressed)
        canvas.FillRect(rect, rtl::clBlack);
      else
        canvas.Painter().fillRect(ToQRect(rect), QBrush(ScrollPattern()));
      break;
    case 1: {
      const bool vertical = Kind() == sbVertical;
      const QImage& shaft = PremultipliedSkin(vertical ? "SCROLLSHAFTVERTICAL" : "SCROLLSHAFTHORIZONTAL");
      // The state cells lie below one another, 17 pixels high, so state value 2 starts at row 34.
      // The one-pixel borders kept from stretching run along the shaft, on its two long sides.
      DrawNineGrid(rect, vertical ? TRect{1, 0, 16, 17} : TRect{0, 1, 17, 16}, Bounds(0, 17 * state, 17, 17), canvas,
                   shaft, false);
      break;
    }
    default: break;
  }
}

void TCustomXPScrollBar::DrawArrow(TCanvas& canvas, const TRect& rect, TScrollPartState state, bool isFirst,
                                   int glyphGroup) {
  if (rect.IsEmpty()) return;
  if (GetLookMode() == 0) {
    const bool vertical = Kind() == sbVertical;
    TScrollArrowDirection dir = vertical ? (isFirst ? sadUp : sadDown) : (isFirst ? sadLeft : sadRight);
    DrawClassicScrollArrow(canvas, rect, dir, state == spsPressed, state == spsDisabled);
    return;
  }
  DrawNineGrid(rect, {5, 5, 12, 12}, Bounds(0, 17 * state, 17, 17), canvas, PremultipliedSkin("SCROLLARROWS"), false);
  const QImage& glyphs = PremultipliedSkin("SCROLLARROWGLYPHS");
  // The top left pixel of the glyph picture names the colour that is left out when the glyph is
  // drawn.
  TColor key = PixelToColor(glyphs.pixel(0, 0));
  // Centres the 9-pixel glyph: in a button from 0 to 17 it starts at (17 - 9) / 2 = 4. State value
  // 1 in group 4 takes the row at 9 * 5 = 45.
  TransparentStretchBlit(canvas, (rect.Left + rect.Right - 9) / 2, (rect.Top + rect.Bottom - 9) / 2, 9, 9, glyphs, 0,
                         9 * (state + glyphGroup), 9, 9, key);
}

void TCustomXPScrollBar::DrawThumb(TCanvas& canvas, const TRect& rect, TScrollPartState state) {
  if (rect.IsEmpty()) return;
  const bool vertical = Kind() == sbVertical;
  if (GetLookMode() == 0) {
    // A disabled thumb merges with the shaft, so the classic bar then shows nothing to drag.
    if (state == spsDisabled)
      DrawShaft(canvas, rect, state);
    else
      DrawClassicButton(canvas, rect, state == spsPressed, state == spsHot);
    return;
  }
  // One state cell of the thumb skin: 15 by 22 when vertical, 22 by 15 when horizontal, with 5
  // pixels kept unstretched at each edge.
  const int cw = vertical ? 15 : 22, ch = vertical ? 22 : 15;
  DrawNineGrid(rect, {5, 5, cw - 5, ch - 5}, Bounds(0, ch * state, cw, ch), canvas,
               PremultipliedSkin(vertical ? "SCROLLTHUMBVERTICAL" : "SCROLLTHUMBHORIZONTAL"), false);
  const QImage& gripper = PremultipliedSkin(vertical ? "SCROLLTHUMBGRIPPERVERTICAL" : "SCROLLTHUMBGRIPPERHORIZONTAL");
  TColor key = PixelToColor(gripper.pixel(0, 0));
  TransparentStretchBlit(canvas, (rect.Left + rect.Right - 8) / 2, (rect.Top + rect.Bottom - 8) / 2, 8, 8, gripper, 0,
                         8 * state, 8, 8, key);
}

// ---- input ----

void TCustomXPScrollBar::keyPressEvent(QKeyEvent* event) {
  // A key the model has no use for goes to the base class, so it can travel on to the parent.
  if (FModel.KeyDown(VirtualKeyFromQt(event->key())))
    event->accept();
  else
    TXPCustomControl::keyPressEvent(event);
}

void TCustomXPScrollBar::keyReleaseEvent(QKeyEvent* event) {
  TXPCustomControl::keyReleaseEvent(event);
  // Qt sends release and press pairs while a key is held. Only the real release may reach the
  // model, or a held key would end at its first repeat.
  if (!event->isAutoRepeat()) FModel.KeyUp(VirtualKeyFromQt(event->key()));
}

void TCustomXPScrollBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (FEmbedded) {
    // The focus moves before the model hears of the press, so focus handlers run ahead of any
    // scrolling it starts.
    QWidget* owner = FocusOwner ? FocusOwner : parentWidget();
    if (owner) owner->setFocus(Qt::MouseFocusReason);
  } else {
    setFocus(Qt::MouseFocusReason);
  }
  FModel.MouseDown(ClientPoint(event->position()));
}

void TCustomXPScrollBar::mouseMoveEvent(QMouseEvent* event) { FModel.MouseMove(ClientPoint(event->position())); }

void TCustomXPScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FModel.MouseUp(ClientPoint(event->position()));
}

// Qt sends this event in place of the second press of a quick pair, so without it that press would
// be lost to the model.
void TCustomXPScrollBar::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FModel.MouseDoubleClick(ClientPoint(event->position()));
}

void TCustomXPScrollBar::enterEvent(QEnterEvent* event) {
  TXPCustomControl::enterEvent(event);
  FModel.MouseEnterLeave(ClientPoint(event->position()));
}

void TCustomXPScrollBar::leaveEvent(QEvent* event) {
  TXPCustomControl::leaveEvent(event);
  FModel.MouseEnterLeave({-1, -1});  // the pointer is outside now
}

void TCustomXPScrollBar::resizeEvent(QResizeEvent* event) {
  TXPCustomControl::resizeEvent(event);
  UpdateBounds();
}

void TCustomXPScrollBar::changeEvent(QEvent* event) {
  TXPCustomControl::changeEvent(event);
  // The enabled state is read at each paint, so a repaint is enough.
  if (event->type() == QEvent::EnabledChange) update();
}

}  // namespace controls
