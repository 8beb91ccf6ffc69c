/*
 * Writes solid colours straight into the image's pixels and leaves other drawing to a QPainter
 * begun on the first call of Painter. Clip and font live in the canvas, so the painter can be
 * ended and begun again without losing them. Image and FillRect end the painter, so code that
 * draws with it must ask Painter again afterwards.
 */
#include "controls/canvas.h"

namespace controls {

QRgb ColorToPixel(TColor color) {
  TColor c = rtl::ColorToRGB(color);
  return qRgb(rtl::GetRValue(c), rtl::GetGValue(c), rtl::GetBValue(c));
}

QColor ToQColor(TColor color) { return QColor::fromRgb(ColorToPixel(color)); }

TColor PixelToColor(QRgb pixel) { return rtl::RGBColor(qRed(pixel), qGreen(pixel), qBlue(pixel)); }

TCanvas::TCanvas(QImage& image) : FImage(image) {}

TCanvas::~TCanvas() { End(); }

void TCanvas::End() {
  if (FPainter.isActive()) FPainter.end();
}

QImage& TCanvas::Image() {
  End();
  return FImage;
}

QPainter& TCanvas::Painter() {
  if (!FPainter.isActive()) {
    FPainter.begin(&FImage);
    // A newly begun painter starts from defaults, so font and clip are applied again each time.
    FPainter.setFont(FFont);
    if (FClip) FPainter.setClipRegion(*FClip);
  }
  return FPainter;
}

void TCanvas::SetClip(std::optional<QRegion> clip) {
  FClip = std::move(clip);
  if (FPainter.isActive()) {
    if (FClip)
      FPainter.setClipRegion(*FClip);
    else
      FPainter.setClipping(false);
  }
}

QRegion TCanvas::Visible(const TRect& rect) const {
  QRegion r(ToQRect(rect.Intersected(Bounds())));
  if (FClip) r = r.intersected(*FClip);
  return r;
}

void TCanvas::SetFont(const QFont& font) {
  FFont = font;
  if (FPainter.isActive()) FPainter.setFont(font);
}

void TCanvas::FillRect(const TRect& rect, TColor color) {
  QRgb px = ColorToPixel(color);
  QImage& img = Image();
  // Visible has cut the rectangle to the image, so no row or column here lies outside the pixel
  // memory.
  for (const QRect& r : Visible(rect)) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      std::fill(line + r.left(), line + r.left() + r.width(), px);
    }
  }
}

void TCanvas::FrameRect(const TRect& rect, TColor color) {
  if (rect.IsEmpty()) return;
  FillRect({rect.Left, rect.Top, rect.Right, rect.Top + 1}, color);
  FillRect({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, color);
  FillRect({rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, color);
  FillRect({rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, color);
}

void TCanvas::SetPixel(int x, int y, TColor color) { FillRect({x, y, x + 1, y + 1}, color); }

QRgb TCanvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FImage.width() || y >= FImage.height()) return 0;
  return reinterpret_cast<const QRgb*>(FImage.constScanLine(y))[x];
}

QImage PaintToImage(int width, int height, const QFont& font, const std::function<void(TCanvas&)>& paint) {
  // A zero size would give a null image, which a painter cannot draw on.
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  TCanvas canvas(image);
  canvas.SetFont(font);
  paint(canvas);
  canvas.End();
  return image;
}

void LimitClipRect(TCanvas& canvas, const TRect& rect, std::optional<QRegion>& saved, bool exclude) {
  saved = canvas.Clip();
  // With no clip set, the whole image stands in, so there is a region to subtract from; `saved`
  // keeps the empty optional, and restoring it turns clipping off again.
  QRegion current = canvas.Clip() ? *canvas.Clip() : QRegion(ToQRect(canvas.Bounds()));
  QRegion r(ToQRect(rect));
  canvas.SetClip(exclude ? current.subtracted(r) : current.intersected(r));
}

void RestoreClipRegion(TCanvas& canvas, std::optional<QRegion> saved) { canvas.SetClip(std::move(saved)); }

}  // namespace controls
