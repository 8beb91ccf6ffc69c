/*
 * Works on pixels in memory and paints small pieces onto a canvas. The pixel routines bring an
 * image to a 32-bit format where needed and walk its rows in place, while the scheme-colour
 * variants edit an indexed image's colour table instead. Both routes run the same ordered key
 * lists through one helper that is handed the replacing function. The image list stores masked,
 * premultiplied cells and blends them at draw time, building the disabled look from a scratch
 * copy.
 */
#include "controls/bitmap_utils.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "classlib/sysutils.h"

namespace controls {

using rtl::RGBColor;

namespace {

// The three accepted formats all hold one QRgb per pixel, which the row access below needs; other
// formats are converted in place and lose their alpha. Premultiplied images stay premultiplied, so
// callers then see scaled colour values.
QImage& AsRGB32(QImage& img) {
  if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32 &&
      img.format() != QImage::Format_ARGB32_Premultiplied)
    img = img.convertToFormat(QImage::Format_RGB32);
  return img;
}

// The non-const form goes through scanLine, which detaches a shared QImage, so writing a row does
// not change other copies of the image.
QRgb* Line(QImage& img, int y) { return reinterpret_cast<QRgb*>(img.scanLine(y)); }
const QRgb* Line(const QImage& img, int y) { return reinterpret_cast<const QRgb*>(img.constScanLine(y)); }

// Band i ends where band i + 1 starts, so the bands leave no gaps. When size is below 256 some
// bands are empty: 100 pixels leave at least 156 with nothing to fill.
void Gradient(TCanvas& canvas, const TRect& rect, TColor from, TColor to, bool vertical) {
  int size = vertical ? rect.Height() : rect.Width();
  for (int i = 0; i < 256; ++i) {
    int a = MulDiv(i, size, 256), b = MulDiv(i + 1, size, 256);
    // Dividing by 255 rather than 256 makes the last band exactly the end colour. From 200 to 98,
    // step 5 gives 200 - 2 = 198 and step 255 gives 98.
    auto ch = [i](int f, int t) { return f + MulDiv(i, t - f, 255); };
    TColor c = RGBColor(ch(rtl::GetRValue(from), rtl::GetRValue(to)), ch(rtl::GetGValue(from), rtl::GetGValue(to)),
                        ch(rtl::GetBValue(from), rtl::GetBValue(to)));
    if (vertical)
      canvas.FillRect({rect.Left, rect.Top + a, rect.Right, rect.Top + b}, c);
    else
      canvas.FillRect({rect.Left + a, rect.Top, rect.Left + b, rect.Bottom}, c);
  }
}

}  // namespace

// Alpha is left out of the comparison and kept in the result, so a half-transparent pixel that
// matches stays half-transparent.
void ChangeBitmapColor(QImage& bitmap, TColor oldColor, TColor newColor) {
  AsRGB32(bitmap);
  QRgb from = ColorToPixel(oldColor) & 0xFFFFFF, to = ColorToPixel(newColor) & 0xFFFFFF;
  for (int y = 0; y < bitmap.height(); ++y) {
    QRgb* line = Line(bitmap, y);
    for (int x = 0; x < bitmap.width(); ++x)
      if ((line[x] & 0xFFFFFF) == from) line[x] = (line[x] & 0xFF000000u) | to;
  }
}

namespace {

struct TKeyColor {
  TColor From, To;
};
// The key colours of toolbar and tree bitmaps, in the order they are replaced: a later step also catches
// pixels that an earlier one produced.
const TKeyColor kButtonFaceKeys[] = {{RGBColor(255, 0, 255), rtl::clBtnFace},
                                     {RGBColor(191, 191, 191), rtl::clBtnFace},
                                     {RGBColor(192, 192, 192), rtl::clBtnFace},
                                     {RGBColor(128, 128, 128), rtl::clBtnShadow},
                                     {rtl::clWhite, rtl::clBtnHighlight}};
// Magenta comes last here, so pixels turned into the window colour are not caught again by a grey
// key, even if the window colour is one of those greys.
const TKeyColor kTreeKeys[] = {{RGBColor(191, 191, 191), rtl::clBtnFace},
                               {RGBColor(192, 192, 192), rtl::clBtnFace},
                               {RGBColor(128, 128, 128), rtl::clBtnShadow},
                               {RGBColor(255, 0, 255), rtl::clWindow}};

// N is deduced from the array, so lists of different length share this loop. The function passed
// in decides whether pixels or colour-table entries change.
template <size_t N>
void ApplyKeys(QImage& bitmap, const TKeyColor (&keys)[N], void (*replace)(QImage&, TColor, TColor)) {
  for (const TKeyColor& k : keys) replace(bitmap, k.From, k.To);
}

}  // namespace

void ChangeBitmapToButtonFace(QImage& bitmap) { ApplyKeys(bitmap, kButtonFaceKeys, ChangeBitmapColor); }

void ChangeTreeBitmapToCurrentSetting(QImage& bitmap) { ApplyKeys(bitmap, kTreeKeys, ChangeBitmapColor); }

// An image without a colour table gives an empty one, and nothing happens. Later entries holding
// the same colour keep it, because the search stops at the first match.
void ReplaceBitmapColor(QImage& bitmap, TColor oldColor, TColor newColor) {
  QVector<QRgb> table = bitmap.colorTable();
  QRgb from = ColorToPixel(oldColor) & 0xFFFFFF;
  for (int i = 0; i < std::min<int>(256, static_cast<int>(table.size())); ++i) {
    if ((table[i] & 0xFFFFFF) == from) {
      bitmap.setColor(i, ColorToPixel(newColor));
      return;
    }
  }
}

// Only the table changes; the pixel indices stay as they are, so the image keeps its indexed
// format.
void UpdateBitmapWithSchemeColors(QImage& bitmap) { ApplyKeys(bitmap, kButtonFaceKeys, ReplaceBitmapColor); }

void UpdateTreeBitmapWithSchemeColors(QImage& bitmap) { ApplyKeys(bitmap, kTreeKeys, ReplaceBitmapColor); }

void DrawVerticalGradient(TCanvas& canvas, const TRect& rect, TColor fromColor, TColor toColor) {
  Gradient(canvas, rect, fromColor, toColor, true);
}

void DrawHorizontalGradient(TCanvas& canvas, const TRect& rect, TColor fromColor, TColor toColor) {
  Gradient(canvas, rect, fromColor, toColor, false);
}

// Each result pixel is the plain average of a square reaching blur pixels to every side, so the
// work per pixel grows with the square of blur. A target larger than the source keeps its surplus
// area unchanged.
void BlurBitmap(const QImage& sourceImage, QImage& target, int blur, bool modifyColor, uint8_t modifyR,
                uint8_t modifyG, uint8_t modifyB) {
  // Holding a separate QImage lets source and target be the same image: the first write detaches
  // the target, and the averages still read the unblurred pixels.
  const QImage source = sourceImage.convertToFormat(QImage::Format_RGB32);
  const int w = source.width(), h = source.height();
  if (target.width() < w || target.height() < h || target.depth() != 32) return;  // the target must hold it
  blur = std::max(0, blur);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // n counts the pixels really summed, so borders are not darkened: with blur 1 a corner
      // averages 4 pixels, an edge 6, the inside 9. It is at least 1, since the pixel itself is
      // included.
      long sr = 0, sg = 0, sb = 0, n = 0;
      for (int j = std::max(0, y - blur); j <= std::min(h - 1, y + blur); ++j) {
        const QRgb* line = Line(source, j);
        for (int i = std::max(0, x - blur); i <= std::min(w - 1, x + blur); ++i) {
          sr += qRed(line[i]);
          sg += qGreen(line[i]);
          sb += qBlue(line[i]);
          ++n;
        }
      }
      int r = static_cast<int>(classlib::Round(double(sr) / n)), g = static_cast<int>(classlib::Round(double(sg) / n)),
          b = static_cast<int>(classlib::Round(double(sb) / n));
      if (modifyColor) {
        TColor c = RGBColor(r, g, g);
        c = rtl::ApplyLight(c, 15);
        c = rtl::ModifyColor(1, c, rtl::GetState_GrayLevel(c));
        r = rtl::GetLightValue(static_cast<uint8_t>(rtl::GetRValue(c)), modifyR);
        g = rtl::GetLightValue(static_cast<uint8_t>(rtl::GetGValue(c)), modifyG);
        b = rtl::GetLightValue(static_cast<uint8_t>(rtl::GetBValue(c)), modifyB);
      }
      Line(target, y)[x] = qRgb(r, g, b);
    }
  }
}

// A linear mix that keeps alpha: channel 100 washed with 200 at 0.25 gives 75 + 50 = 125. The
// clamp holds the result in a byte when washAlpha lies outside 0 to 1.
void ApplyColorWash(QImage& bitmap, TColor washColor, double washAlpha) {
  AsRGB32(bitmap);
  int wr = rtl::GetRValue(washColor), wg = rtl::GetGValue(washColor), wb = rtl::GetBValue(washColor);
  auto mix = [washAlpha](int c, int w) {
    return static_cast<int>(std::clamp<int64_t>(classlib::Round((1 - washAlpha) * c + washAlpha * w), 0, 255));
  };
  for (int y = 0; y < bitmap.height(); ++y) {
    QRgb* line = Line(bitmap, y);
    for (int x = 0; x < bitmap.width(); ++x)
      line[x] = qRgba(mix(qRed(line[x]), wr), mix(qGreen(line[x]), wg), mix(qBlue(line[x]), wb), qAlpha(line[x]));
  }
}

// Scales each channel by the ratio that turns the top-left pixel into targetColor. With reference
// red 200 and wanted red 100, a red of 240 becomes 120.
void UpdateWatermark(TColor targetColor, QImage& target) {
  target = target.convertToFormat(QImage::Format_RGB32);
  if (target.isNull() || target.width() == 0 || target.height() == 0) return;
  TColor t = rtl::ColorToRGB(targetColor);
  // Taken by value before the loop, which overwrites this pixel first.
  QRgb ref = Line(target, 0)[0];
  // A zero reference channel has no ratio, so that channel is left unchanged.
  auto factor = [](int want, int have) { return have == 0 ? 1.0 : double(want) / have; };
  double fr = factor(rtl::GetRValue(t), qRed(ref)), fg = factor(rtl::GetGValue(t), qGreen(ref)),
         fb = factor(rtl::GetBValue(t), qBlue(ref));
  auto ch = [](int c, double f) { return static_cast<int>(std::clamp<int64_t>(classlib::Round(c * f), 0, 255)); };
  for (int y = 0; y < target.height(); ++y) {
    QRgb* line = Line(target, y);
    for (int x = 0; x < target.width(); ++x)
      line[x] = qRgb(ch(qRed(line[x]), fr), ch(qGreen(line[x]), fg), ch(qBlue(line[x]), fb));
  }
}

// An empty source or target returns before the target's format is touched; otherwise the target
// becomes RGB32 and carries no alpha afterwards.
void CopyImageIntoImage(const QImage& sourceImage, QImage& target, int offsetX, int offsetY, bool leaveCorners) {
  if (sourceImage.width() == 0 || sourceImage.height() == 0 || target.width() == 0 || target.height() == 0) return;
  const QImage source = sourceImage.convertToFormat(QImage::Format_RGB32);
  target = target.convertToFormat(QImage::Format_RGB32);
  const int w = source.width(), h = source.height();
  for (int y = 0; y < h; ++y) {
    int ty = y + offsetY;
    if (ty < 0 || ty >= target.height()) continue;
    for (int x = 0; x < w; ++x) {
      int tx = x + offsetX;
      if (tx < 0 || tx >= target.width()) continue;
      // Corners are those of the source, one pixel each, whether or not clipping cuts them off.
      // With leaveCorners the target's own pixels show there.
      bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      if (leaveCorners && corner) continue;
      Line(target, ty)[tx] = Line(source, y)[x];
    }
  }
}

// A source larger than the target gets negative offsets and is cropped. Division truncates toward
// zero: 19 columns into 16 gives -1, losing one column on the left and two on the right.
void CopyImageIntoImage_Centred(const QImage& source, QImage& target, bool leaveCorners) {
  CopyImageIntoImage(source, target, (target.width() - source.width()) / 2, (target.height() - source.height()) / 2,
                     leaveCorners);
}

int ColorResolution() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->depth() : 32;
}

// Drops the stored cells, so indices handed out before are no longer valid and the cells must be
// added again.
void TImageList::SetSize(int width, int height) {
  FWidth = width;
  FHeight = height;
  FImages.clear();
}

// Matching pixels become 0, since a premultiplied transparent pixel must have no colour left. The
// comparison follows the conversion, so partly transparent pixels are matched by their scaled
// colour.
void TImageList::AddMasked(const QImage& cell, TColor maskColor) {
  QImage img = cell.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QRgb key = ColorToPixel(maskColor) & 0xFFFFFF;
  for (int y = 0; y < img.height(); ++y) {
    QRgb* line = Line(img, y);
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  FImages.push_back(std::move(img));
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  const QImage& img = FImages[static_cast<size_t>(index)];
  if (enabled) {
    AlphaBlit(canvas, x, y, img.width(), img.height(), img, 0, 0);
    return;
  }
  // Disabled: the shape embossed in highlight and shadow, as the classic image list draws it.
  QImage shape = img;
  // Recolours the scratch copy; the cell in the list stays as it was. Any pixel with non-zero
  // alpha takes the full colour, so soft edges turn hard.
  for (int yy = 0; yy < shape.height(); ++yy) {
    QRgb* line = Line(shape, yy);
    for (int xx = 0; xx < shape.width(); ++xx)
      if (qAlpha(line[xx])) line[xx] = ColorToPixel(rtl::clBtnHighlight);
  }
  // The highlight goes down first, one pixel right and below, so the shadow drawn over it leaves
  // only a lower-right rim visible.
  AlphaBlit(canvas, x + 1, y + 1, shape.width(), shape.height(), shape, 0, 0);
  // Reuses the same copy, so it relies on the highlight pixels still having non-zero alpha.
  for (int yy = 0; yy < shape.height(); ++yy) {
    QRgb* line = Line(shape, yy);
    for (int xx = 0; xx < shape.width(); ++xx)
      if (qAlpha(line[xx])) line[xx] = ColorToPixel(rtl::clBtnShadow);
  }
  AlphaBlit(canvas, x, y, shape.width(), shape.height(), shape, 0, 0);
}

void DrawClearCell(TCanvas& canvas, const TRect& rect, TColor color) { canvas.FillRect(rect, color); }

// Hatches the cell with diagonals rising to the right, 8 pixels apart.
void DrawDisableCell(TCanvas& canvas, const TRect& rect, TColor color) {
  if (rect.IsEmpty()) return;
  auto line = [&](int x, int y) {
    for (; x < rect.Right && y >= rect.Top; ++x, --y) canvas.SetPixel(x, y, color);
  };
  for (int y = rect.Bottom - 1; y >= rect.Top; y -= 8) line(rect.Left, y);
  // Starts at Left + 8 because the diagonal from the bottom-left corner is already drawn by the
  // loop above; this keeps the spacing even across both loops.
  for (int x = rect.Left + 8; x < rect.Right; x += 8) line(x, rect.Bottom - 1);
}

// Aligned to the right edge by the list's cell width; an index outside the list draws nothing.
void DrawUpdatedImage(const TImageList& list, TCanvas& canvas, const TRect& rect, int imageIndex) {
  list.Draw(canvas, rect.Right - list.Width(), rect.Top, imageIndex, true);
}

// The colour is set on a copy of the font, and the text keeps 2 pixels free at both sides.
void DrawString(TCanvas& canvas, const TRect& rect, TColor color, const QString& text, const TFont& font, int alignment) {
  TFont f = font;
  f.Color = color;
  DrawTextGDI(canvas, {rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom}, text, f, color, alignment, tlCenter,
              tfNoPrefix, elNone);
}

// Paints a centred swatch about as wide as the rect is high: height 17 gives half 8, so 16 wide.
// It expects a rect at least that wide.
void DrawColor(TCanvas& canvas, const TRect& rect, TColor newColor) {
  int half = rect.Height() / 2, cx = (rect.Left + rect.Right) / 2;
  canvas.FillRect({cx - half, rect.Top, cx + half, rect.Bottom}, newColor);
}

}  // namespace controls
