/*
 * Paints a container panel in the background kind chosen for it and keeps its contents margins,
 * window mask and colour in step with its properties. Paint takes the rectangle inside the border
 * from PaintRect and passes it to the painter of the current kind, unless an OnPaint handler takes
 * over. ClientArea starts from the same rectangle and Realign turns the result into contents
 * margins, so a change of kind, border width, size or font has to end in Realign. Colour and
 * default-colour flag are tied together: outside loading, a changed colour clears the flag.
 */
#include "controls/xp_ext_panel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

#include "controls/classic_draw.h"
#include "controls/hsl.h"
#include "controls/look.h"

namespace controls {

using rtl::RGBColor;

TXPCustomExtPanel::TXPCustomExtPanel(QWidget* parent) : TXPCustomControl(parent) {
  resize(185, 41);
  setFocusPolicy(Qt::NoFocus);
  // The field starts out true, so it is cleared first; otherwise SetUseDefaultColor(true) would
  // return at its equality test and the face colour would not be set here.
  FUseDefaultColor = false;
  SetUseDefaultColor(true);
  Realign();
}

void TXPCustomExtPanel::SetKind(TXPExtPanelKind value) {
  if (value == FKind) return;
  FKind = value;
  UpdateWindowRegion();
  Realign();
  update();
}

// Assigning the colour the panel already has returns early and leaves the default-colour flag as
// it was.
void TXPCustomExtPanel::SetColor(TColor value) {
  if (value == Color()) return;
  TXPCustomControl::SetColor(value);
  if (!Loading()) FUseDefaultColor = false;
}

void TXPCustomExtPanel::SetUseDefaultColor(bool value) {
  if (value == FUseDefaultColor) return;
  // SetColor can clear the flag, so the flag is stored after it. Switching the default off keeps
  // the current colour.
  if (value) SetColor(XPColors().Face);
  FUseDefaultColor = value;
}

void TXPCustomExtPanel::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  update();
}

void TXPCustomExtPanel::SetBorderWidth(int value) {
  if (value == FBorderWidth) return;
  // A negative width would make PaintRect larger than the widget, so it counts as zero.
  FBorderWidth = std::max(0, value);
  Realign();
  update();
}

void TXPCustomExtPanel::SetBitmap(const QImage& bitmap) {
  // A null image clears the bitmap, and PaintBitmap then falls back to the plain colour.
  FBitmap = bitmap.isNull() ? QImage() : bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  update();
}

void TXPCustomExtPanel::SetCaption(const QString& value) {
  if (value == FCaption) return;
  FCaption = value;
  // The other kinds do not draw the caption, so they need no repaint.
  if (FKind == epkMSMoney) update();
}

void TXPCustomExtPanel::Loaded() {
  TXPCustomControl::Loaded();
  // The colour set may have changed since the panel was made; this assignment counts as a colour change.
  if (FUseDefaultColor) SetColor(XPColors().Face);
}

int TXPCustomExtPanel::TitleTextHeight() const {
  QFont bold = font();
  bold.setBold(true);
  return QFontMetrics(bold).height();
}

// A 185 x 41 panel with a border width of 2 gives {2, 2, 183, 39}.
TRect TXPCustomExtPanel::PaintRect() const {
  return TRect{0, 0, width(), height()}.Inflated(-FBorderWidth, -FBorderWidth);
}

TRect TXPCustomExtPanel::ClientArea() const {
  TRect r = PaintRect();
  if (FKind == epkBackground) {
    r = r.Inflated(-3, -3);
  } else if (FKind == epkMSMoney) {
    // For a 185 x 41 panel without a border the inset gives {7, 7, 178, 34}. The extra 60 moves
    // the left edge to 67, the column where PaintCaption starts the title and its line; the top
    // then moves down by one text line and 7 more pixels.
    r = r.Inflated(-7, -7);
    r.Left += 60;
    r.Top += QFontMetrics(font()).height() + 7;
  }
  return r;
}

void TXPCustomExtPanel::Realign() {
  TRect c = ClientArea();
  // Margins are distances from the widget's edges, so right and bottom are taken from the far
  // side. A default-kind panel of 185 x 41 has the client area {3, 3, 182, 38} and so a margin of
  // 3 on each side.
  setContentsMargins(c.Left, c.Top, std::max(0, width() - c.Right), std::max(0, height() - c.Bottom));
}

QRegion TXPCustomExtPanel::CreateWindowRegion() const {
  // A rounded rectangle with a 5 x 5 corner ellipse: two pixels cut on the outer row of each corner, one
  // on the row inside it.
  const int w = width(), h = height();
  QRegion region(0, 0, w, h);
  for (int y : {0, h - 1}) {
    region -= QRegion(0, y, 2, 1);
    region -= QRegion(w - 2, y, 2, 1);
  }
  for (int y : {1, h - 2}) {
    region -= QRegion(0, y, 1, 1);
    region -= QRegion(w - 1, y, 1, 1);
  }
  return region;
}

void TXPCustomExtPanel::UpdateWindowRegion() {
  // The mask is built for the current size, so it is made anew on each resize and change of kind.
  // Without clearMask a panel leaving the rounded kind would keep its cut corners.
  if (UsesWindowRegion())
    setMask(CreateWindowRegion());
  else
    clearMask();
}

void TXPCustomExtPanel::resizeEvent(QResizeEvent* event) {
  TXPCustomControl::resizeEvent(event);
  UpdateWindowRegion();
  Realign();
}

void TXPCustomExtPanel::changeEvent(QEvent* event) {
  TXPCustomControl::changeEvent(event);
  // The captioned kind's top margin contains the font height, so a new font moves the client area.
  if (event->type() == QEvent::FontChange) Realign();
}

// ---- painting ----

void TXPCustomExtPanel::Paint(TCanvas& canvas) {
  if (OnPaint) {
    OnPaint(canvas);
    return;
  }
  const TRect r = PaintRect();
  // The fill covers the whole canvas; the clip keeps it out of r, which leaves just the border
  // strip.
  if (FBorderWidth > 0) {
    TClipGuard clip(canvas, r, true);
    canvas.FillRect(canvas.Bounds(), Color());
  }
  switch (FKind) {
    case epkBackground: PaintBackgroundFrame(canvas, r); break;
    case epkBitmap: PaintBitmap(canvas, r, true); break;
    case epkGradient: PaintGradient(canvas, r); break;
    case epkSimple: PaintSimple(canvas, r); break;
    case epkMSMoney:
      PaintWavy(canvas, r, false);
      // A descendant that skips its own painting still gets the shading here, but not the caption.
      if (!SkipsOwnPainting()) PaintCaption(canvas, r);
      break;
    case epkWavy: PaintWavy(canvas, r, false); break;
    case epkGradientWithBitmap:
      PaintGradient(canvas, r);
      PaintBitmap(canvas, r, false);
      break;
    case epkVerticalWavy: PaintWavy(canvas, r, true); break;
  }
}

void TXPCustomExtPanel::PaintBackgroundFrame(TCanvas& canvas, const TRect& r) {
  switch (GetLookMode()) {
    case 0: DrawClassicButton(canvas, r, false); break;
    case 1: {
      const int w = r.Width(), h = r.Height(), x = r.Left, y = r.Top;
      // Both helpers take coordinates relative to the frame and leave out the end point: with w =
      // 185, hline(2, w - 2, ...) paints columns 2 to 182.
      auto hline = [&](int x1, int x2, int yy, TColor c) {  // x1 .. x2 - 1
        canvas.FillRect({x + std::min(x1, x2), y + yy, x + std::max(x1, x2), y + yy + 1}, c);
      };
      auto vline = [&](int xx, int y1, int y2, TColor c) {  // y1 .. y2 - 1
        canvas.FillRect({x + xx, y + std::min(y1, y2), x + xx + 1, y + std::max(y1, y2)}, c);
      };
      canvas.FrameRect({x, y, x + w, y + h}, RGBColor(255, 247, 247));
      canvas.FrameRect({x + 1, y + 1, x + w - 1, y + h - 1}, RGBColor(255, 247, 247));
      hline(2, w - 2, 2, RGBColor(160, 159, 156));
      hline(2, w - 2, h - 3, RGBColor(160, 159, 156));
      vline(2, 3, h - 3, RGBColor(187, 186, 184));
      vline(w - 3, 3, h - 3, RGBColor(187, 186, 184));
      // Polylines: every segment without its end point, the last vertex not drawn.
      vline(3, 4, h - 3, rtl::clWhite);
      hline(3, w - 3, 3, rtl::clWhite);
      vline(w - 4, 4, h - 3, RGBColor(216, 216, 216));
      hline(4, w - 3, h - 4, RGBColor(216, 216, 216));
      canvas.FillRect({x + 4, y + 4, x + w - 4, y + h - 4}, RGBColor(236, 233, 216));
      break;
    }
    default: {
      // Other looks let the widget style draw a tab page frame. The window brush goes down first,
      // so whatever the frame leaves unpainted still has a background.
      QStyleOptionTabWidgetFrame opt;
      opt.initFrom(this);
      opt.rect = ToQRect(r);
      opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
      QPainter& p = canvas.Painter();
      p.fillRect(opt.rect, palette().window());
      style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
      break;
    }
  }
}

// With erase set the method is responsible for the whole background; without it the bitmap goes
// over what is already there, as on the gradient.
void TXPCustomExtPanel::PaintBitmap(TCanvas& canvas, const TRect& r, bool erase) {
  if (erase && FTransparent) PaintParentBackgroundEx(this, canvas);
  if (FBitmap.isNull() || SkipsOwnPainting()) {
    if (erase) canvas.FillRect(r, Color());
    return;
  }
  const int bw = FBitmap.width(), bh = FBitmap.height();
  TRect b = r;
  if (!FStretch) {
    // Offsets go negative when the bitmap is larger than r. A bitmap 100 wide, centred in 185,
    // starts at 42; one 205 wide starts at -10, and the clip below cuts off the overhang.
    int x = FAlignment == taRightJustify ? r.Width() - bw : FAlignment == taCenter ? (r.Width() - bw) / 2 : 0;
    int y = FLayout == tlBottom ? r.Height() - bh : FLayout == tlCenter ? (r.Height() - bh) / 2 : 0;
    b = Bounds(r.Left + x, r.Top + y, bw, bh);
  }
  if (erase && !FTransparent) {
    std::optional<QRegion> saved;
    // An opaque bitmap covers its own rectangle, so the fill goes only around it. A bitmap with a
    // transparent colour shows what is beneath, so there the fill must cover r completely.
    if (!FBitmapTransparent) LimitClipRect(canvas, b, saved, true);
    canvas.FillRect(r, Color());
    if (!FBitmapTransparent) RestoreClipRegion(canvas, saved);
  }
  TClipGuard clip(canvas, r);
  if (FBitmapTransparent) {
    // The top left pixel decides which colour counts as transparent.
    TColor key = PixelToColor(FBitmap.pixel(0, 0));
    if (FStretch)
      TransparentStretchBlit(canvas, b.Left, b.Top, b.Width(), b.Height(), FBitmap, 0, 0, bw, bh, key);
    else
      TransparentBlit(canvas, b.Left, b.Top, bw, bh, FBitmap, 0, 0, key);
  } else if (FStretch) {
    StretchBlit(canvas, b.Left, b.Top, b.Width(), b.Height(), FBitmap, 0, 0, bw, bh);
  } else {
    CopyBlit(canvas, b.Left, b.Top, bw, bh, FBitmap, 0, 0);
  }
}

void TXPCustomExtPanel::PaintGradient(TCanvas& canvas, const TRect& r) {
  // The two plain styles run over the whole rectangle; gsTopShadow shades only the top four rows
  // and leaves the rest in the panel's own colour, not the end colour.
  if (FGradientStyle != gsTopShadow) {
    GradientRect(canvas, r, FBeginColor, FEndColor, FGradientStyle == gsLeftToRight);
    return;
  }
  const TColor begin = rtl::ColorToRGB(FBeginColor), end = rtl::ColorToRGB(FEndColor);
  const double fractions[4] = {0, 0.6, 0.8, 0.95};
  // The second condition stops the shadow at the bottom edge of a panel lower than four rows.
  for (int row = 0; row < 4 && r.Top + row < r.Bottom; ++row)
    canvas.FillRect({r.Left, r.Top + row, r.Right, r.Top + row + 1}, BlendColors(begin, end, fractions[row]));
  canvas.FillRect({r.Left, r.Top + 4, r.Right, r.Bottom}, Color());
}

void TXPCustomExtPanel::PaintSimple(TCanvas& canvas, const TRect& r) {
  if (FTransparent)
    PaintParentBackgroundEx(this, canvas);
  else
    canvas.FillRect(r, Color());
  // The border switch overrides the four side switches. The lines lie inside r, on top of the
  // background.
  if (!FShowBorder) return;
  if (FShowTop) canvas.FillRect({r.Left, r.Top, r.Right, r.Top + 1}, FBorderColor);
  if (FShowBottom) canvas.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, FBorderColor);
  if (FShowLeft) canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, FBorderColor);
  if (FShowRight) canvas.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, FBorderColor);
}

void TXPCustomExtPanel::PaintWavy(TCanvas& canvas, const TRect& r, bool vertical) {
  int h = 0, s = 0, l = 0;
  ColorToHSL(rtl::ColorToRGB(Color()), h, s, l);
  const int n = vertical ? r.Width() : r.Height();
  for (int i = 0; i < n; ++i) {
    double light = 3 * std::sin(i - n / 2.0) + l - 20.0 * i / n;
    int li = static_cast<int>(std::lround(std::clamp(light, 0.0, 255.0)));
    TColor c = HSLToColor(h, s, li);
    if (vertical)
      canvas.FillRect({r.Left + i, r.Top, r.Left + i + 1, r.Bottom}, c);
    else
      canvas.FillRect({r.Left, r.Top + i, r.Right, r.Top + i + 1}, c);
  }
}

void TXPCustomExtPanel::PaintCaption(TCanvas& canvas, const TRect& r) {
  int h = 0, s = 0, l = 0;
  ColorToHSL(rtl::ColorToRGB(Color()), h, s, l);
  // The title keeps the panel's hue and saturation at two thirds of its lightness, so 210 becomes
  // 140, and it follows every change of the panel colour.
  const TColor title = HSLToColor(h, s, l * 2 / 3);
  TFont bold = ControlFont();
  bold.Font.setBold(true);
  DrawControlText(canvas, {r.Left + 67, r.Top + 7, r.Right, r.Bottom}, FCaption, bold, title, taLeftJustify, tlCenter,
                  tfWordWrap, elEnd);
  // The line uses the bold height because the title is bold. If bold and normal text are both 13
  // high, it lies at 20 and the client area starts at 27. Its right end matches the client area's
  // right edge.
  const int y = r.Top + TitleTextHeight() + 7;
  canvas.FillRect({r.Left + 67, y, r.Left + r.Width() - 7, y + 1}, title);
}

}  // namespace controls
