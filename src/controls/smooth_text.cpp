/*
 * Measures and draws text with glyphs painted large once, reduced to lightness maps and kept per
 * font. A measuring or drawing call gets the font's glyph set from one shared cache, splits the
 * text into lines and adds up glyph widths. Drawing copies the maps into one unturned block,
 * places the block by alignment and layout, and blends it onto the canvas image, turning
 * coordinates for vertical text. Asking the cache for a new font may free another font's set, so
 * references to sets must be fetched again afterwards.
 */
#include "controls/smooth_text.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "controls/draw_utils.h"

namespace controls {

namespace {

// Despite the name this is the font's full line height, so all glyphs of one font get the same
// cell height.
int XHeight(const QFont& font) { return QFontMetrics(font).height(); }

// Qt reports a pixel size of -1 for a font sized in points, so whichever size the font carries is
// the one multiplied.
QFont Enlarged(const QFont& font, int factor) {
  QFont big(font);
  if (font.pixelSize() > 0)
    big.setPixelSize(font.pixelSize() * factor);
  else
    big.setPointSizeF(font.pointSizeF() * factor);
  return big;
}

// Adding 0.99 before cutting off rounds up: 33 / 16 = 2.06 becomes 3, while 32 / 16 stays 2. It
// holds for factors up to 16, whose smallest remainder, 1/16, is well above 0.01.
int CeilDiv(int value, int factor) { return static_cast<int>(std::trunc(static_cast<double>(value) / factor + 0.99)); }

// Paints the character in black on white at factor times its size, then averages each factor x
// factor block down to one byte. Width covers the ink and Advance is the step to the next glyph,
// both rounded up to whole target pixels.
TSmoothSymbol RenderGlyph(const QFont& font, char16_t c) {
  TSmoothSymbol g;
  int cy = XHeight(font);
  int factor = GlyphScaleFactor(cy);
  QFont big = Enlarged(font, factor);
  QFontMetrics fm(big);
  QChar ch(c);
  int extent = fm.horizontalAdvance(ch);
  // The ink may reach past the advance (a negative right bearing): the black box then decides the width.
  int ink = std::max(extent, extent - fm.rightBearing(ch));
  g.Width = std::max(0, CeilDiv(ink, factor));
  g.Height = cy;
  g.Advance = CeilDiv(extent, factor);
  int bw = g.Width * factor, bh = cy * factor;
  g.Bits.assign(static_cast<size_t>(g.Width) * static_cast<size_t>(cy), 255);
  // A glyph without width keeps its Height and Advance, so it still counts in line heights and
  // moves the pen; its Bits stay empty.
  if (bw <= 0 || bh <= 0) return g;
  QImage work(bw, bh, QImage::Format_RGB32);
  work.fill(Qt::white);
  {
    // The painter lives in its own scope so that it has finished with the image before the scan
    // lines are read.
    QPainter p(&work);
    p.setFont(big);
    p.setPen(Qt::black);
    if (font.underline()) {
      // So that the underline runs to the right edge.
      int space = fm.horizontalAdvance(QChar(' '));
      p.drawText(QPoint(bw - space / 2, fm.ascent()), QString(QChar(' ')));
    }
    p.drawText(QPoint(0, fm.ascent()), QString(ch));
  }
  // Reduce: each target pixel is the mean of its factor x factor block; lightness is the mean of the channels.
  for (int r = 0; r < cy; ++r) {
    for (int col = 0; col < g.Width; ++col) {
      int sr = 0, sg = 0, sb = 0;
      for (int y = r * factor; y < (r + 1) * factor; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(work.constScanLine(y));
        for (int x = col * factor; x < (col + 1) * factor; ++x) {
          sr += qRed(line[x]);
          sg += qGreen(line[x]);
          sb += qBlue(line[x]);
        }
      }
      // With factor 16, a block holding 128 white and 128 black pixels sums to 32640 per channel;
      // divided by 256 that gives a lightness of 127.
      int n = factor * factor;
      int red = sr / n, green = sg / n, blue = sb / n;
      g.Bits[static_cast<size_t>(r) * static_cast<size_t>(g.Width) + static_cast<size_t>(col)] =
          static_cast<uint8_t>((blue + green + red) / 3);
    }
  }
  return g;
}

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Token at position i: a line break (CR LF, CR or LF), a run of word characters, or one other character.
int TokenLength(const QString& text, int i, bool& lineBreak) {
  lineBreak = false;
  QChar c = text[i];
  if (c == u'\r') {
    lineBreak = true;
    // CR LF counts as one token, else it would end two lines.
    return (i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
  }
  if (c == u'\n') {
    lineBreak = true;
    return 1;
  }
  // A blank or punctuation mark is a token of its own, so a line may break on either side of it:
  // "ab, cd" yields "ab", ",", " " and "cd".
  if (!IsWordChar(c)) return 1;
  int j = i;
  while (j < text.size() && IsWordChar(text[j])) ++j;
  return j - i;
}

// Removes plain spaces and leaves tabs and other blanks in place.
QString TrimRight(const QString& s) {
  int n = static_cast<int>(s.size());
  while (n > 0 && s[n - 1] == u' ') --n;
  return s.left(n);
}

// The line count for SmoothTextHeight. Without word wrap it is 1 even if the text holds line
// breaks, in step with LayOutLines.
int Lines(const QString& text, const TRect& rect, uint8_t flags, TSmoothSymbolSet& set) {
  if (!(flags & tfWordWrap)) return 1;
  // Vertical lines run along the rectangle's height, so that is the length they wrap to.
  int width = (flags & tfVertical) ? rect.Height() : rect.Width();
  auto lw = [&set](const QString& s) { return SmoothLineWidth(set, s); };
  return static_cast<int>(SmoothWrapText(text, width, lw).size());
}

}  // namespace

// Keeps the enlarged bitmap within bounds for common sizes: 50 pixels x 16 and 100 x 8 both give
// 800 rows. Above 100 the factor stays 4 and the bitmap grows with the font.
int GlyphScaleFactor(int xHeight) { return xHeight < 51 ? 16 : xHeight < 101 ? 8 : 4; }

bool SmoothFontsEqual(const QFont& a, const QFont& b) {
  // A font sized in pixels never matches one sized in points, even if both would look alike on
  // screen.
  bool sizeSame = a.pixelSize() > 0 ? a.pixelSize() == b.pixelSize() : (b.pixelSize() <= 0 && a.pointSizeF() == b.pointSizeF());
  return sizeSame && a.family() == b.family() && a.fixedPitch() == b.fixedPitch() && a.bold() == b.bold() &&
         a.italic() == b.italic() && a.underline() == b.underline() && a.strikeOut() == b.strikeOut();
}

TSmoothSymbolSet::TSmoothSymbolSet(const QFont& font) : FFont(font) {}

// The reference stays valid while the set lives, since an unordered_map does not move its elements
// when it grows.
const TSmoothSymbol& TSmoothSymbolSet::Glyph(char16_t c) {
  auto it = FGlyphs.find(c);
  if (it != FGlyphs.end()) return it->second;
  return FGlyphs.emplace(c, RenderGlyph(FFont, c)).first->second;
}

int64_t TSmoothSymbolSet::CachedPixels() const {
  int64_t total = 0;
  for (const auto& [c, g] : FGlyphs) total += static_cast<int64_t>(g.Width) * g.Height;
  return total;
}

// The search stops at the first empty slot, so occupied slots must stay contiguous from slot 1.
// SetFor keeps this by filling the first free slot, or at once the one Evict has emptied.
int TSmoothSymbolCache::Find(const QFont& font) const {
  for (int slot = 1; slot <= SlotCount && FSlots[slot - 1]; ++slot)
    if (SmoothFontsEqual(FSlots[slot - 1]->Font(), font)) return slot;
  return 0;
}

// The cache keeps ownership; the result is null for an empty slot or a number outside
// 1..SlotCount.
TSmoothSymbolSet* TSmoothSymbolCache::Slot(int slot) const {
  if (slot < 1 || slot > SlotCount) return nullptr;
  return FSlots[slot - 1].get();
}

int64_t TSmoothSymbolCache::TotalPixels() const {
  int64_t total = 0;
  for (const auto& s : FSlots)
    if (s) total += s->CachedPixels();
  return total;
}

int TSmoothSymbolCache::Evict() {
  // Advance the pointer to the next occupied slot (wrapping), free that set and hand its slot out.
  for (int tries = 0; tries < SlotCount; ++tries) {
    // The pointer is 1-based and 0 means that nothing was evicted yet, so the first eviction tries
    // slot 1; after slot 1000 it returns to 1.
    FRoundRobin = FRoundRobin >= SlotCount ? 1 : FRoundRobin + 1;
    if (FSlots[FRoundRobin - 1]) break;
  }
  FSlots[FRoundRobin - 1].reset();
  return FRoundRobin;
}

// Returns the font's set, building an empty one if there is none. The reference lasts until a
// later call evicts that slot or Clear runs.
TSmoothSymbolSet& TSmoothSymbolCache::SetFor(const QFont& font) {
  if (int slot = Find(font)) return *FSlots[slot - 1];
  // The pixel total is checked when a new font arrives, not when a known font gains glyphs, and
  // one new font evicts at most one set. The total can therefore stay above PixelLimit for a
  // while.
  int64_t total = TotalPixels();
  int slot = 1;
  for (;;) {
    if (slot > SlotCount) {
      slot = Evict();
      break;
    }
    // True at the slot following the last evicted one: pointer 3 gives slot 4, pointer 1000 gives
    // 1000 % 1000 + 1 = 1. With pointer 0 it is true from slot 2 on, so a first set alone is not
    // evicted for its size.
    bool afterPointer = FRoundRobin == 0 ? slot > 1 : slot == FRoundRobin % SlotCount + 1;
    if (afterPointer && total > PixelLimit) {
      slot = Evict();
      break;
    }
    if (!FSlots[slot - 1]) break;
    ++slot;
  }
  FSlots[slot - 1] = std::make_unique<TSmoothSymbolSet>(font);
  return *FSlots[slot - 1];
}

void TSmoothSymbolCache::Clear() {
  for (auto& s : FSlots) s.reset();
  // The next eviction starts again at slot 1.
  FRoundRobin = 0;
}

TSmoothSymbolCache& SmoothSymbolCache() {
  static TSmoothSymbolCache cache;
  return cache;
}

// Lines are ranges into text: break characters belong to no line, while the blank at a wrap stays
// in the line it ends. With room for three equal characters "ab cd" gives {0, 3} and {3, 2}, as
// "ab " is measured without its blank. With width 0 lineWidth is not called and may be null.
std::vector<TTextLine> SmoothWrapText(const QString& text, int width,
                                      const std::function<int(const QString&)>& lineWidth) {
  std::vector<TTextLine> lines;
  int n = static_cast<int>(text.size());
  int start = 0, len = 0;  // the line being built
  int i = 0;
  while (i < n) {
    bool lineBreak = false;
    int tl = TokenLength(text, i, lineBreak);
    if (lineBreak) {
      // Pushed even when empty, so that "a\n\nb" gives three lines.
      lines.push_back({start, len});
      i += tl;
      start = i;
      len = 0;
      continue;
    }
    // The len > 0 test lets a token that is too wide start its line; without it an empty line
    // would be pushed before the token.
    if (width > 0 && len > 0 && lineWidth(TrimRight(text.mid(start, len + tl))) > width) {
      lines.push_back({start, len});
      start = i;
      len = 0;
    }
    len += tl;
    i += tl;
  }
  // A break at the very end opens no further line: "a\n" is one line. Empty text still gives one
  // empty line, so callers get at least one.
  if (len > 0 || lines.empty()) lines.push_back({start, len});
  return lines;
}

void VerticalPlacement(uint8_t flags, int& alignment, int& layout) {
  if (!(flags & tfVertical)) return;
  // Both values are copied first because each result is computed from the other's old value.
  int a = alignment, l = layout;
  bool cw = flags & tfClockwise;
  // The block's alignment along the rectangle's height comes from the text's alignment, its placement across
  // from the text's layout.
  if (cw) {
    // Clockwise text starts at the top and its upper side faces right, so left-justified becomes
    // top and top becomes right. Text turned the other way starts at the bottom and faces left.
    layout = a == taLeftJustify ? tlTop : a == taRightJustify ? tlBottom : tlCenter;
    alignment = l == tlTop ? taRightJustify : l == tlBottom ? taLeftJustify : taCenter;
  } else {
    layout = a == taLeftJustify ? tlBottom : a == taRightJustify ? tlTop : tlCenter;
    alignment = l == tlTop ? taLeftJustify : l == tlBottom ? taRightJustify : taCenter;
  }
}

// The last glyph counts with its ink width, the others with their advance: advances 7, 7, 7 and a
// last ink width of 8 give 22, so overhanging ink at the end has room.
int SmoothLineWidth(TSmoothSymbolSet& set, const QString& line) {
  int w = 0;
  for (int i = 0; i < line.size(); ++i) {
    const TSmoothSymbol& g = set.Glyph(line[i].unicode());
    w += (i + 1 == line.size()) ? g.Width : g.Advance;
  }
  return w;
}

namespace {

// The lines of the text: wrapped to the available width when asked, else the text as one line.
std::vector<TTextLine> LayOutLines(const QString& text, int available, uint8_t flags, TSmoothSymbolSet& set) {
  if (flags & tfWordWrap)
    return SmoothWrapText(text, available, [&set](const QString& s) { return SmoothLineWidth(set, s); });
  return {{0, static_cast<int>(text.size())}};
}

// Trailing blanks count here, unlike in the wrapping test.
int WidestLine(const QString& text, const std::vector<TTextLine>& lines, TSmoothSymbolSet& set) {
  int widest = 0;
  for (const TTextLine& l : lines) widest = std::max(widest, SmoothLineWidth(set, text.mid(l.Start, l.Length)));
  return widest;
}

}  // namespace

// The result is measured along the text, also for vertical text. Accelerator marks are not
// stripped here, so they count as characters.
int SmoothTextWidth(const QFont& font, const QString& text, const TRect& rect, uint8_t flags) {
  TSmoothSymbolSet& set = SmoothSymbolCache().SetFor(font);
  return WidestLine(text, LayOutLines(text, (flags & tfVertical) ? rect.Height() : rect.Width(), flags, set), set);
}

int SmoothTextHeight(const QFont& font, const QString& text, const TRect& rect, uint8_t flags) {
  TSmoothSymbolSet& set = SmoothSymbolCache().SetFor(font);
  // Empty text is measured as "X", giving it the height of one line and avoiding a division by
  // zero.
  QString chars = text.isEmpty() ? QStringLiteral("X") : text;
  double sum = 0;
  for (QChar c : chars) sum += set.Glyph(c.unicode()).Height;
  int one = static_cast<int>(std::lround(sum / chars.size()));
  return one * Lines(text, rect, flags, set);
}

int SmoothTextExtent(const QFont& font, const QString& text) {
  TSmoothSymbolSet& set = SmoothSymbolCache().SetFor(font);
  int widest = 0;
  // Width 0 splits at line breaks alone, which is why no measuring function is needed.
  for (const TTextLine& l : SmoothWrapText(text, 0, nullptr))
    widest = std::max(widest, SmoothLineWidth(set, text.mid(l.Start, l.Length)));
  return widest;
}

namespace {

void SmoothTextOutOnce(TCanvas& canvas, const TRect& rect, const QString& source, const TFont& font, TColor color,
                       int alignment, int layout, uint8_t flags, int ellipsis) {
  // One pixel more on each side leaves room for the focus rectangle, which is drawn a pixel
  // outside the text block.
  TClipGuard clip(canvas, rect.Inflated(1, 1));
  TSmoothSymbolSet& set = SmoothSymbolCache().SetFor(font.Font);
  // The 1-based position in text of the character to underline; 0 means none.
  int accel = 0;
  QString text = flags & tfNoPrefix ? source : StripAccelerator(source, &accel);
  // The turned values place the whole block, while the lines inside it are still aligned by the
  // original alignment.
  int blockAlign = alignment, blockLayout = layout;
  VerticalPlacement(flags, blockAlign, blockLayout);
  bool vertical = flags & tfVertical;
  int available = vertical ? rect.Height() : rect.Width();
  auto lineWidth = [&set](const QString& s) { return SmoothLineWidth(set, s); };

  std::vector<TTextLine> lines = LayOutLines(text, available, flags, set);
  int width = WidestLine(text, lines, set);
  if (width > available && ellipsis != elNone) {
    text = FitWithEllipsis(text, ellipsis, available, lineWidth);
    // Shortening changes the text, so the accelerator position and the line ranges no longer fit
    // it; the accelerator is dropped and the lines are made anew.
    accel = 0;
    lines = LayOutLines(text, available, flags, set);
    width = WidestLine(text, lines, set);
  }
  // Word wrap is masked out to get the height of a single line, which is then multiplied by the
  // number of lines.
  int lineHeight = text.isEmpty() ? 0 : SmoothTextHeight(font.Font, text, rect, flags & ~tfWordWrap);
  int height = lineHeight * static_cast<int>(lines.size());
  if (width <= 0 || height <= 0) return;

  // The block of lightness values, 255 = paper.
  std::vector<uint8_t> block(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
  QFont underlined(font.Font);
  underlined.setUnderline(true);
  // The underlined font is a cache entry of its own. After this call neither set nor lineWidth may
  // be used, as the set they refer to may be gone.
  TSmoothSymbolSet* accelSet = accel > 0 ? &SmoothSymbolCache().SetFor(underlined) : nullptr;
  TSmoothSymbolSet& plainSet = SmoothSymbolCache().SetFor(font.Font);  // the underlined set may have evicted it
  for (size_t li = 0; li < lines.size(); ++li) {
    const TTextLine& line = lines[li];
    QString lineText = text.mid(line.Start, line.Length);
    // Trailing blanks are left out of the alignment: in a block 100 wide, a line of 60 starts at
    // 40 when right-justified and at 20 when centred.
    int lw = SmoothLineWidth(plainSet, TrimRight(lineText));
    int x = alignment == taRightJustify ? width - lw : alignment == taCenter ? (width - lw) / 2 : 0;
    int y0 = static_cast<int>(li) * lineHeight;
    for (int k = 0; k < lineText.size(); ++k) {
      bool isAccel = accelSet && line.Start + k + 1 == accel;
      const TSmoothSymbol& g = (isAccel ? *accelSet : plainSet).Glyph(lineText[k].unicode());
      for (int gy = 0; gy < g.Height && y0 + gy < height; ++gy) {
        for (int gx = 0; gx < g.Width; ++gx) {
          int bx = x + gx;
          if (bx < 0 || bx >= width) continue;
          uint8_t d = g.Bits[static_cast<size_t>(gy) * static_cast<size_t>(g.Width) + static_cast<size_t>(gx)];
          // Paper pixels are skipped so that a glyph's empty margin does not wipe out ink of the
          // previous glyph reaching into it.
          if (d != 255) block[static_cast<size_t>(y0 + gy) * static_cast<size_t>(width) + static_cast<size_t>(bx)] = d;
        }
      }
      x += g.Advance;
    }
  }

  // Place the block in the rectangle.
  int bw = vertical ? height : width, bh = vertical ? width : height;
  int px = blockAlign == taLeftJustify ? rect.Left
           : blockAlign == taRightJustify ? rect.Right - bw
                                          : (rect.Left + rect.Right - bw) / 2;
  int py = blockLayout == tlTop ? rect.Top : blockLayout == tlCenter ? (rect.Top + rect.Bottom - bh) / 2 : rect.Bottom - bh;

  QRgb ink = ColorToPixel(color);
  QImage& img = canvas.Image();
  // The loops index the block without a further check, so this region must stay inside the bounds
  // passed here.
  QRegion visible = canvas.Visible(Bounds(px, py, bw, bh));
  for (const QRect& r : visible) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = r.left(); x <= r.right(); ++x) {
        int dx = x - px, dy = y - py;
        // Block coordinates: clockwise text reads top to bottom, the other way bottom to top.
        int bxx = dx, byy = dy;
        if (vertical) {
          // For a block of width 80 and height 15, block pixel (0, 0) lands at dx = 14, dy = 0 for
          // clockwise text and at dx = 0, dy = 79 for the other direction.
          if (flags & tfClockwise) {
            bxx = dy;
            byy = height - 1 - dx;
          } else {
            bxx = width - 1 - dy;
            byy = dx;
          }
        }
        uint8_t d = block[static_cast<size_t>(byy) * static_cast<size_t>(width) + static_cast<size_t>(bxx)];
        if (d == 255) continue;
        // Full ink is written directly, because the shift by 8 below divides by 256 and would turn
        // a channel of 255 into 254.
        if (d == 0) {
          line[x] = ink;
          continue;
        }
        QRgb bg = line[x];
        // The lightness d is the share of the background: d = 128 over white with black ink gives
        // 128 * 255 >> 8 = 127. The pixel keeps the background's alpha.
        auto mix = [d](int b, int c) { return (d * b + (255 - d) * c) >> 8; };
        line[x] = qRgba(mix(qRed(bg), qRed(ink)), mix(qGreen(bg), qGreen(ink)), mix(qBlue(bg), qBlue(ink)), qAlpha(bg));
      }
    }
  }
  if (flags & tfFocusRect) {
    // The frame surrounds the part of the block inside the rectangle, not the whole rectangle.
    TRect focus = rect.Intersected(Bounds(px, py, bw, bh)).Inflated(1, 1);
    DrawFocusRect(canvas, focus);
  }
}

}  // namespace

// Embossed text ignores color: a highlight copy goes one pixel down and right, then the shadow
// copy over it, so this order matters. The first pass drops tfFocusRect so that the frame is drawn
// once, at the unshifted place.
void SmoothTextOut(TCanvas& canvas, const TRect& rect, const QString& text, const TFont& font, TColor color,
                   int alignment, int layout, uint8_t flags, int ellipsis) {
  if (flags & tfEmbossed) {
    SmoothTextOutOnce(canvas, rect.Offset(1, 1), text, font, rtl::clBtnHighlight, alignment, layout,
                      flags & ~tfFocusRect, ellipsis);
    SmoothTextOutOnce(canvas, rect, text, font, rtl::clBtnShadow, alignment, layout, flags, ellipsis);
  } else {
    SmoothTextOutOnce(canvas, rect, text, font, color, alignment, layout, flags, ellipsis);
  }
}

}  // namespace controls
