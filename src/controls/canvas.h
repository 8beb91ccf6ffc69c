#pragma once
// The drawing surface every control paints on: a 32-bit image (premultiplied ARGB) with a clip region, a
// font and a painter made on demand. Exact pixel arithmetic (blends, gradients, nine-grids, key colours)
// works on the image directly; text, lines and shapes go through the painter. Image() ends the painter
// before it hands out the pixels, so the two never touch the memory at the same time.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <functional>
#include <optional>

#include "controls/geometry.h"
#include "rtl/colors.h"

namespace controls {

using rtl::TColor;

inline QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
inline TRect FromQRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// A colour (system colours resolved) as an opaque 32-bit pixel and as a QColor.
QRgb ColorToPixel(TColor color);
QColor ToQColor(TColor color);
TColor PixelToColor(QRgb pixel);  // the pixel's red, green and blue as a colour

// A font with its colour, as the class library's font carries one.
struct TFont {
  QFont Font;
  TColor Color = rtl::clWindowText;
};

class TCanvas {
 public:
  explicit TCanvas(QImage& image);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  QImage& Image();      // ends the painter
  QPainter& Painter();  // begins it on demand, with the clip and font applied
  void End();

  int Width() const { return FImage.width(); }
  int Height() const { return FImage.height(); }
  TRect Bounds() const { return {0, 0, FImage.width(), FImage.height()}; }

  const std::optional<QRegion>& Clip() const { return FClip; }
  void SetClip(std::optional<QRegion> clip);
  // The parts of rect that lie inside the clip and the image.
  QRegion Visible(const TRect& rect) const;

  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& font);

  void FillRect(const TRect& rect, TColor color);
  void FrameRect(const TRect& rect, TColor color);  // a one-pixel ring inside rect
  void SetPixel(int x, int y, TColor color);
  QRgb Pixel(int x, int y) const;

 private:
  QImage& FImage;
  QPainter FPainter;
  std::optional<QRegion> FClip;
  QFont FFont;
};

// An image of at least 1 x 1 pixels, transparent to start with, that paint draws on.
QImage PaintToImage(int width, int height, const QFont& font, const std::function<void(TCanvas&)>& paint);

// Saves the canvas's clip in `saved` and limits it to rect (intersect) or removes rect from it (exclude).
void LimitClipRect(TCanvas& canvas, const TRect& rect, std::optional<QRegion>& saved, bool exclude);
void RestoreClipRegion(TCanvas& canvas, std::optional<QRegion> saved);

// Restores the clip when it leaves scope, also when an exception passes.
class TClipGuard {
 public:
  TClipGuard(TCanvas& canvas, const TRect& rect, bool exclude = false) : FCanvas(canvas) {
    LimitClipRect(canvas, rect, FSaved, exclude);
  }
  ~TClipGuard() { RestoreClipRegion(FCanvas, FSaved); }
  TClipGuard(const TClipGuard&) = delete;
  TClipGuard& operator=(const TClipGuard&) = delete;

 private:
  TCanvas& FCanvas;
  std::optional<QRegion> FSaved;
};

}  // namespace controls
