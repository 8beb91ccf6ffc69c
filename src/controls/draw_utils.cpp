/*
 * Draws pixels and text onto a canvas and works out where a caption and its glyph go. The blits
 * first bring the source into a 32-bit format and then pass through one pixel loop that does all
 * the clipping; the stretching ones scale a cut-out of the source and hand it to their plain
 * counterpart. The nine-part frame and the parent background are built on those blits. Text is
 * measured and drawn from the same layout step, so a size measured with the same arguments matches
 * what is drawn. Vertical text is laid out as if horizontal, with the sides swapped or the painter
 * turned at the end.
 */
#include "controls/draw_utils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include "classlib/sysutils.h"
#include "controls/smooth_text.h"
#include "controls/text_utils.h"

namespace controls {

namespace {

uint8_t Channel(QRgb p, int shift) { return static_cast<uint8_t>((p >> shift) & 0xFF); }

// x * (255 - a) / 255, rounded to the nearest integer.
int Fade(int x, int a) { return (x * (255 - a) + 127) / 255; }

// An image already in this format is returned as it is, sharing its pixels. AlphaBlit needs
// colours already multiplied by their alpha, as it adds them without weighting them.
QImage Premultiplied(const QImage& src) {
  return src.format() == QImage::Format_ARGB32_Premultiplied ? src
                                                             : src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Runs fn(destPixel, srcPixel) for every visible pixel of the destination area; src holds the area's pixels
// from (srcX, srcY) on.
template <class Fn>
void ForEachPixel(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY, Fn fn) {
  if (width <= 0 || height <= 0) return;
  QImage& img = dest.Image();
  // The visible rectangles lie within both the image and the clip, so destination pixels need no
  // check of their own; source positions are checked below, and pixels outside the source leave
  // the destination alone.
  for (const QRect& r : dest.Visible(Bounds(x, y, width, height))) {
    for (int dy = r.top(); dy <= r.bottom(); ++dy) {
      // The source follows the unclipped origin, not the visible part: with y = 10 and srcY = 4,
      // destination row 12 reads source row 6 even when rows 10 and 11 are clipped away.
      int sy = srcY + (dy - y);
      if (sy < 0 || sy >= src.height()) continue;
      QRgb* dline = reinterpret_cast<QRgb*>(img.scanLine(dy));
      const QRgb* sline = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
      for (int dx = r.left(); dx <= r.right(); ++dx) {
        int sx = srcX + (dx - x);
        if (sx < 0 || sx >= src.width()) continue;
        fn(dline[dx], sline[sx]);
      }
    }
  }
}

QImage Scaled(const QImage& src, int srcX, int srcY, int srcWidth, int srcHeight, int width, int height, bool smooth) {
  // The part is cut out before scaling, so smoothing cannot draw in pixels from beside it, such as
  // a neighbouring picture in a strip.
  return src.copy(srcX, srcY, srcWidth, srcHeight)
      .scaled(width, height, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
}

// The colour bits of a 32-bit image as they stand (a colour-keyed source may hold colours under alpha 0,
// which a format conversion would wipe out).
QImage RawRGB(const QImage& src) {
  if (src.depth() != 32) return src.convertToFormat(QImage::Format_RGB32);
  // This wraps the source's own memory without copying it, so the result must not outlive src.
  return QImage(src.constBits(), src.width(), src.height(), src.bytesPerLine(), QImage::Format_RGB32);
}

int QtTextFlags(uint8_t flags) {
  int q = (flags & tfWordWrap) ? Qt::TextWordWrap : Qt::TextSingleLine;
  if (!(flags & tfNoPrefix)) q |= Qt::TextShowMnemonic;
  return q;
}

// clDefault stands for the font's own colour; other values pass through unchanged.
TColor EffectiveColor(TColor color, const TFont& font) { return color == rtl::clDefault ? font.Color : color; }

}  // namespace

void GradientRect(TCanvas& canvas, const TRect& rect, TColor color1, TColor color2, bool horizontal) {
  if (rect.IsEmpty()) return;
  TColor c1 = rtl::ColorToRGB(color1), c2 = rtl::ColorToRGB(color2);
  int n = horizontal ? rect.Width() : rect.Height();
  // One colour per column or row of the whole rectangle, not of its visible part, so areas
  // repainted piece by piece join without a seam.
  std::vector<QRgb> ramp(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // A single step has no distance to run over, and the formula below would divide by n - 1 = 0.
    if (n == 1) {
      ramp[0] = ColorToPixel(c1);
      break;
    }
    // Both ends come out exactly: for a channel going from 200 to 100 over 3 steps, i = 0, 1, 2
    // give 200, 150, 100.
    auto ch = [i, n](int a, int b) {
      return static_cast<int>(classlib::Round(static_cast<double>(i) * (b - a) / (n - 1)) + a);
    };
    ramp[static_cast<size_t>(i)] = qRgb(ch(rtl::GetRValue(c1), rtl::GetRValue(c2)), ch(rtl::GetGValue(c1), rtl::GetGValue(c2)),
                                        ch(rtl::GetBValue(c1), rtl::GetBValue(c2)));
  }
  QImage& img = canvas.Image();
  for (const QRect& r : canvas.Visible(rect)) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = r.left(); x <= r.right(); ++x)
        line[x] = ramp[static_cast<size_t>(horizontal ? x - rect.Left : y - rect.Top)];
    }
  }
}

void TransparentBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY,
                     TColor transparentColor) {
  QImage s = RawRGB(src);
  // Alpha is left out of the key and of the comparison, so a source pixel matches by its colour
  // alone; pixels that do not match are written fully opaque.
  QRgb key = ColorToPixel(transparentColor) & 0xFFFFFF;
  ForEachPixel(dest, x, y, width, height, s, srcX, srcY, [key](QRgb& d, QRgb sp) {
    if ((sp & 0xFFFFFF) != key) d = sp | 0xFF000000u;
  });
}

void TransparentStretchBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX,
                            int srcY, int srcWidth, int srcHeight, TColor transparentColor) {
  // Sizes of zero or less draw nothing, and the source is never scaled from or to an empty area.
  if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  // Nearest pixels only: smoothing would smear the key colour into its neighbours.
  TransparentBlit(dest, x, y, width, height, Scaled(RawRGB(src), srcX, srcY, srcWidth,
                                                    srcHeight, width, height, false),
                  0, 0, transparentColor);
}

void AlphaBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY) {
  QImage s = Premultiplied(src);
  // Source over destination with premultiplied colours: source red 100 at alpha 128 over red 200
  // gives 100 + Fade(200, 128) = 100 + 100 = 200.
  ForEachPixel(dest, x, y, width, height, s, srcX, srcY, [](QRgb& d, QRgb sp) {
    int a = qAlpha(sp);
    if (a == 255) {
      d = sp;
      return;
    }
    // Only a pixel that is zero throughout is skipped; one with alpha 0 but some colour still adds
    // that colour to the destination.
    if (a == 0 && (sp & 0xFFFFFF) == 0) return;
    d = qRgba(Channel(sp, 16) + Fade(qRed(d), a), Channel(sp, 8) + Fade(qGreen(d), a), Channel(sp, 0) + Fade(qBlue(d), a),
              a + Fade(qAlpha(d), a));
  });
}

void AlphaStretchBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY,
                      int srcWidth, int srcHeight) {
  if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  // At equal sizes the pixels are taken as they are, which avoids the intermediate copy and the
  // scaling.
  if (width == srcWidth && height == srcHeight) {
    AlphaBlit(dest, x, y, width, height, src, srcX, srcY);
    return;
  }
  AlphaBlit(dest, x, y, width, height, Scaled(Premultiplied(src), srcX, srcY, srcWidth, srcHeight, width, height, true), 0, 0);
}

// Replaces the destination pixels, alpha included, without blending: transparent source pixels
// make the destination transparent too.
void CopyBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY) {
  QImage s = Premultiplied(src);
  ForEachPixel(dest, x, y, width, height, s, srcX, srcY, [](QRgb& d, QRgb sp) { d = sp; });
}

void StretchBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY,
                 int srcWidth, int srcHeight) {
  if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  if (width == srcWidth && height == srcHeight) {
    CopyBlit(dest, x, y, width, height, src, srcX, srcY);
    return;
  }
  CopyBlit(dest, x, y, width, height, Scaled(Premultiplied(src), srcX, srcY, srcWidth, srcHeight, width, height, true), 0, 0);
}

// splits holds two cut positions per axis, counted from the source rectangle's edge, not border
// widths. With a source 20 wide and cuts at 5 and 15, the columns are 5, 10 and 5 wide; in a
// destination 50 wide the corners keep their 5 and the middle stretches to 40.
void DrawNineGrid(const TRect& destRect, const TRect& splits, const TRect& sourceRect, TCanvas& dest,
                  const QImage& bitmap, bool useAlpha) {
  const int sw = sourceRect.Width(), sh = sourceRect.Height();
  const int left = splits.Left, top = splits.Top;
  const int right = sw - splits.Right, bottom = sh - splits.Bottom;
  const int midSW = splits.Right - splits.Left, midSH = splits.Bottom - splits.Top;
  // Degenerate sizes: a destination smaller than the corners gets no middle, never a negative one.
  const int midDW = std::max(0, destRect.Width() - left - right);
  // A middle of size 0 makes the stretching calls below return at once. The corners still keep
  // their full size and overlap: in a width of 8 with 5-wide corners, the right ones start at 3
  // and are drawn over the left ones.
  const int midDH = std::max(0, destRect.Height() - top - bottom);
  const int sx = sourceRect.Left, sy = sourceRect.Top;
  const int dx = destRect.Left, dy = destRect.Top;
  const int dRight = destRect.Right - right, dBottom = destRect.Bottom - bottom;

  auto copy = [&](int x, int y, int w, int h, int srcX, int srcY) {
    if (useAlpha)
      AlphaBlit(dest, x, y, w, h, bitmap, srcX, srcY);
    else
      CopyBlit(dest, x, y, w, h, bitmap, srcX, srcY);
  };
  auto stretch = [&](int x, int y, int w, int h, int srcX, int srcY, int srcW, int srcH) {
    if (useAlpha)
      AlphaStretchBlit(dest, x, y, w, h, bitmap, srcX, srcY, srcW, srcH);
    else
      StretchBlit(dest, x, y, w, h, bitmap, srcX, srcY, srcW, srcH);
  };
  // Corners.
  copy(dx, dy, left, top, sx, sy);
  copy(dRight, dy, right, top, sx + splits.Right, sy);
  copy(dx, dBottom, left, bottom, sx, sy + splits.Bottom);
  copy(dRight, dBottom, right, bottom, sx + splits.Right, sy + splits.Bottom);
  // Edges and centre.
  stretch(dx + left, dy, midDW, top, sx + left, sy, midSW, top);
  stretch(dx + left, dBottom, midDW, bottom, sx + left, sy + splits.Bottom, midSW, bottom);
  stretch(dx, dy + top, left, midDH, sx, sy + top, left, midSH);
  stretch(dRight, dy + top, right, midDH, sx + splits.Right, sy + top, right, midSH);
  stretch(dx + left, dy + top, midDW, midDH, sx + left, sy + top, midSW, midSH);
}

// Renders the parent's background behind the control into a temporary image and copies it to the
// canvas. rect is in the control's coordinates and null means the whole control; without a parent
// nothing is painted.
void PaintParentBackgroundEx(const QWidget* control, TCanvas& canvas, const TRect* rect) {
  QWidget* parent = control ? control->parentWidget() : nullptr;
  if (!parent || control->width() <= 0 || control->height() <= 0) return;
  TRect area{0, 0, control->width(), control->height()};
  if (rect) area = area.Intersected(*rect);
  if (area.IsEmpty()) return;
  QImage under(area.Width(), area.Height(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and CopyBlit would carry over whatever the parent does
  // not paint.
  under.fill(Qt::transparent);
  // From the control's coordinates to the parent's: for a control at (30, 10), an area starting at
  // (5, 0) is read from (35, 10).
  QRect source = ToQRect(area).translated(control->pos());
  // Without the DrawChildren flag the parent's children are left out, so the control being painted
  // is not rendered again from here.
  parent->render(&under, QPoint(0, 0), QRegion(source), QWidget::DrawWindowBackground);
  CopyBlit(canvas, area.Left, area.Top, area.Width(), area.Height(), under, 0, 0);
}

void PaintParentBackground(const QWidget* control, TCanvas& canvas) { PaintParentBackgroundEx(control, canvas, nullptr); }

// Meant for text already known to be too wide: the dots are added from the first try on, even if
// the bare text would have fitted. Lengths are tried from the longest down, with one call of width
// for each.
QString FitWithEllipsis(const QString& text, int ellipsis, int available, const std::function<int(const QString&)>& width) {
  const QString dots = QStringLiteral("...");
  int sep = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u'/'));
  QString candidate = text;
  if (ellipsis == elPath && sep >= 0) {
    QString head = text.left(sep), rest = text.mid(sep);
    // The name after the last separator is kept whole and the folders lose characters from their
    // end: "C:\docs\a.txt" is tried as "C:\docs...\a.txt", "C:\doc...\a.txt" and so on down to
    // "...\a.txt", which is returned even when it is still too wide.
    for (int k = static_cast<int>(head.size()); k >= 0; --k) {
      candidate = head.left(k) + dots + rest;
      if (width(candidate) <= available) break;
    }
    return candidate;
  }
  // At least the first character stays, even if it does not fit with the dots. Empty text skips
  // the loop and comes back unchanged.
  for (int k = static_cast<int>(text.size()); k >= 1; --k) {
    candidate = text.left(k) + dots;
    if (width(candidate) <= available) break;
  }
  return candidate;
}

void DrawFocusRect(TCanvas& canvas, const TRect& rect) {
  if (rect.IsEmpty()) return;
  QImage& img = canvas.Image();
  const QRegion visible = canvas.Visible(rect);  // the image and the clip, worked out once
  // Flips the colour bits and leaves alpha alone, so drawing the same frame a second time restores
  // the pixels.
  auto invert = [&](int x, int y) {
    if (visible.contains(QPoint(x, y))) {
      QRgb* p = reinterpret_cast<QRgb*>(img.scanLine(y)) + x;
      *p ^= 0x00FFFFFFu;
    }
  };
  for (int x = rect.Left; x < rect.Right; ++x) {
    if ((x + rect.Top) % 2 == 0) invert(x, rect.Top);
    // In a rectangle one pixel high the bottom row is the top row, and inverting it twice would
    // erase the dots.
    if (rect.Bottom - 1 > rect.Top && (x + rect.Bottom - 1) % 2 == 0) invert(x, rect.Bottom - 1);
  }
  // The corners belong to the rows above, so the columns start one pixel in and end one pixel
  // early; the second test guards a one-pixel width in the same way.
  for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
    if ((rect.Left + y) % 2 == 0) invert(rect.Left, y);
    if (rect.Right - 1 > rect.Left && (rect.Right - 1 + y) % 2 == 0) invert(rect.Right - 1, y);
  }
}

void DrawFocusRect(QPainter& painter, const QRect& rect) {
  if (rect.isEmpty()) return;
  painter.save();
  // XOR with white inverts the colours, so here too a second drawing takes the frame away.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPen pen(Qt::white, 1);
  pen.setDashPattern({1, 1});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A one-pixel outline drawn by drawRect reaches one pixel past the given width and height; the
  // smaller rectangle keeps it inside rect.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}

namespace {

// The text as it will be shown, perhaps shortened, with its size along and across the reading
// direction, before any turning.
struct TGDILayout {
  QString Text;
  int Width = 0, Height = 0;
};

TGDILayout LayoutGDI(const TRect& rect, const QString& text, const TFont& font, uint8_t flags, int ellipsis) {
  QFontMetrics fm(font.Font);
  int q = QtTextFlags(flags);
  bool vertical = flags & tfVertical;
  // Vertical text runs along the rectangle's height, so that is the length it must fit.
  int logicalW = vertical ? rect.Height() : rect.Width();
  TGDILayout l;
  l.Text = text;
  auto measure = [&](const QString& s) {
    // The wrap width is kept at 1 or more, and the height is large enough not to limit the text.
    if (flags & tfWordWrap) return fm.boundingRect(QRect(0, 0, std::max(1, logicalW), 1 << 20), q, s).size();
    return fm.size(q, s);
  };
  QSize sz = measure(l.Text);
  // Only text that is not wrapped is shortened, and only when too wide, as FitWithEllipsis
  // expects.
  if (ellipsis != elNone && !(flags & tfWordWrap) && sz.width() > logicalW) {
    l.Text = FitWithEllipsis(text, ellipsis, logicalW, [&](const QString& s) { return fm.size(q, s).width(); });
    sz = measure(l.Text);
  }
  l.Width = sz.width();
  // Empty text takes no height, whatever line height the font metrics report.
  l.Height = text.isEmpty() ? 0 : sz.height();
  return l;
}

}  // namespace

TSize MeasureTextGDI(const TRect& rect, const QString& text, const TFont& font, uint8_t flags, int ellipsis) {
  TGDILayout l = LayoutGDI(rect, text, font, flags, ellipsis);
  if (flags & tfVertical) return {l.Height, l.Width};
  return {l.Width, l.Height};
}

void DrawTextGDI(TCanvas& canvas, const TRect& rect, const QString& text, const TFont& font, TColor color,
                 int alignment, int layout, uint8_t flags, int ellipsis) {
  // The extra pixel on each side leaves room for the embossed highlight, which is offset by 1, and
  // for the focus frame, which is inflated by 1.
  TClipGuard clip(canvas, rect.Inflated(1, 1));
  TGDILayout l = LayoutGDI(rect, text, font, flags, ellipsis);
  bool vertical = flags & tfVertical;
  int logicalW = vertical ? rect.Height() : rect.Width();
  int logicalH = vertical ? rect.Width() : rect.Height();
  int x = 0, y = 0;
  // Alignment works along the text and layout across it: a text 40 long in a room of 100 starts at
  // 60 when right-justified and at 30 when centred. Text longer than the room gets a negative
  // start and is cut by the clip.
  if (alignment == taRightJustify)
    x = logicalW - l.Width;
  else if (alignment == taCenter)
    x = (logicalW - l.Width) / 2;
  if (layout == tlCenter)
    y = (logicalH - l.Height) / 2;
  else if (layout == tlBottom)
    y = logicalH - l.Height;
  int q = QtTextFlags(flags) | Qt::AlignLeft | Qt::AlignTop;
  QPainter& p = canvas.Painter();
  p.save();
  p.setFont(font.Font);
  if (vertical) {
    if (flags & tfClockwise) {
      // From the top right corner, turned clockwise: the text runs down and its lines advance to
      // the left, into the rectangle.
      p.translate(rect.Right, rect.Top);
      p.rotate(90);
    } else {
      // From the bottom left corner, turned the other way: the text runs up and its lines advance
      // to the right.
      p.translate(rect.Left, rect.Bottom);
      p.rotate(-90);
    }
  } else {
    p.translate(rect.Left, rect.Top);
  }
  QRect box(x, y, l.Width, l.Height);
  // The highlight goes first, one pixel along and across, and the shadow-coloured text covers it;
  // the colour passed in is not used here.
  if (flags & tfEmbossed) {
    p.setPen(ToQColor(rtl::clBtnHighlight));
    p.drawText(box.translated(1, 1), q, l.Text);
    p.setPen(ToQColor(rtl::clBtnShadow));
  } else {
    p.setPen(ToQColor(EffectiveColor(color, font)));
  }
  p.drawText(box, q, l.Text);
  // The focus frame is drawn on the image in unrotated pixels, so the box must be mapped before
  // restore() drops the transform.
  QRect device = p.transform().mapRect(QRectF(box)).toAlignedRect();
  p.restore();
  if ((flags & tfFocusRect) && !text.isEmpty()) DrawFocusRect(canvas, rect.Intersected(FromQRect(device)).Inflated(1, 1));
}

void DrawControlText(TCanvas& canvas, const TRect& rect, const QString& text, const TFont& font, TColor color,
                     int alignment, int layout, uint8_t flags, int ellipsis) {
  // The default colour is resolved before the paths part, so the smooth one also gets a real
  // colour.
  color = EffectiveColor(color, font);
  if (flags & tfSmooth)
    SmoothTextOut(canvas, rect, text, font, color, alignment, layout, flags, ellipsis);
  else
    DrawTextGDI(canvas, rect, text, font, color, alignment, layout, flags, ellipsis);
}

// marked may be null; otherwise it receives the marked character's place in the stripped text,
// counted from 1.
QString StripAccelerator(const QString& text, int* marked) {
  std::u16string s = text.toStdU16String();
  int place = StripAcceleratorInPlaceW(s);
  if (marked) *marked = place;
  return QString::fromStdU16String(s);
}

bool IsAccelerator(const QString& caption, QChar ch) {
  int place = 0;
  QString stripped = StripAccelerator(caption, &place);
  // The place counts from 1, so 3 means stripped[2]. The test for a positive place comes first, as
  // without a marker there is no character to index. Case is ignored.
  return place > 0 && stripped[place - 1].toUpper() == ch.toUpper();
}

TSize MeasureControlText(TCanvas&, const TRect& rect, const QString& text, const TFont& font, uint8_t flags,
                         int ellipsis) {
  // Must choose by tfSmooth just as DrawControlText does, or the measured size would belong to the
  // other renderer.
  if (!(flags & tfSmooth)) return MeasureTextGDI(rect, text, font, flags, ellipsis);
  // Accelerator markers take no room.
  QString shown = flags & tfNoPrefix ? text : StripAccelerator(text);
  int w = SmoothTextWidth(font.Font, shown, rect, flags);
  int h = shown.isEmpty() ? 0 : SmoothTextHeight(font.Font, shown, rect, flags);
  if (flags & tfVertical) return {h, w};
  return {w, h};
}

// Positions are worked out relative to the client's corner and moved to its place at the end. A
// margin or spacing of -1 means "work it out from the free room".
void CalcGlyphLayout(const TRect& client, const QString& caption, TSize glyphSize, int layout, int margin,
                     int spacing, TPoint& glyphPos, TRect& textBounds, const TMeasureText& measure) {
  const int cw = client.Width(), ch = client.Height();
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  TSize text{0, 0};
  if (!caption.isEmpty()) {
    TRect r = client;
    // The caption is measured in what the glyph leaves over, which matters for wrapped text; a
    // spacing of -1 is not known yet and takes no room here.
    if (glyphSize.cx > 0 && glyphSize.cy > 0) {
      int extra = spacing > 0 ? spacing : 0;
      if (horizontal)
        r.Right -= glyphSize.cx + extra;
      else
        r.Bottom -= glyphSize.cy + extra;
    }
    text = measure(r, caption);
  }
  TPoint textPos;
  if (horizontal) {
    // The added 1 rounds an odd remainder up for the glyph, while the text rounds down: in a
    // height of 20, a glyph 15 high starts at 3 and a text 15 high at 2.
    glyphPos.Y = (ch - glyphSize.cy + 1) / 2;
    textPos.Y = (ch - text.cy) / 2;
  } else {
    glyphPos.X = (cw - glyphSize.cx + 1) / 2;
    textPos.X = (cw - text.cx) / 2;
  }
  // With just a glyph or just a caption there is nothing to separate. This also turns a spacing of
  // -1 into 0, so a margin of -1 then simply centres what is there.
  if (text.cx == 0 || glyphSize.cx == 0) spacing = 0;
  const int room = horizontal ? cw : ch;
  const int glyph = horizontal ? glyphSize.cx : glyphSize.cy;
  const int textLen = horizontal ? text.cx : text.cy;
  // Free room is shared in equal thirds before, between and after: room 100, glyph 16 and text 40
  // give (100 - 56) / 3 = 14 for both values.
  if (margin == -1 && spacing == -1) {
    margin = (room - (glyph + textLen)) / 3;
    spacing = margin;
  } else if (margin == -1) {
    // The pair is centred as one block: with the same sizes and spacing 4, the margin is (100 -
    // 60) / 2 = 20.
    margin = (room - (glyph + spacing + textLen)) / 2;
  } else if (spacing == -1) {
    // The text is centred in what remains beside the glyph: with margin 10, the spacing is (100 -
    // 26 - 40) / 2 = 17.
    spacing = ((room - (margin + glyph)) - textLen) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      glyphPos.X = margin;
      textPos.X = glyphPos.X + glyphSize.cx + spacing;
      break;
    case blGlyphRight:
      glyphPos.X = cw - margin - glyphSize.cx;
      textPos.X = glyphPos.X - spacing - text.cx;
      break;
    case blGlyphTop:
      glyphPos.Y = margin;
      textPos.Y = glyphPos.Y + glyphSize.cy + spacing;
      break;
    // Any layout other than the three above puts the glyph at the bottom.
    default:
      glyphPos.Y = ch - margin - glyphSize.cy;
      textPos.Y = glyphPos.Y - spacing - text.cy;
      break;
  }
  glyphPos.X += client.Left;
  glyphPos.Y += client.Top;
  textBounds = Bounds(textPos.X + client.Left, textPos.Y + client.Top, text.cx, text.cy);
}

void CalcGlyphLayout(TCanvas& canvas, const TRect& client, const TFont& font, const QString& caption,
                     TSize glyphSize, int layout, int margin, int spacing, TPoint& glyphPos, TRect& textBounds,
                     uint8_t textFlags) {
  // elNone asks for the size of the full caption, so a long one can give bounds larger than the
  // client area.
  CalcGlyphLayout(client, caption, glyphSize, layout, margin, spacing, glyphPos, textBounds,
                  [&](const TRect& r, const QString& s) { return MeasureControlText(canvas, r, s, font, textFlags, elNone); });
}

}  // namespace controls
