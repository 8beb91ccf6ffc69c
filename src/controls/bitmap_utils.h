#pragma once
// Bitmap touch-ups and small cell painters: key colours mapped to the current system colours, the 256-band
// gradients, a box blur with tint, a colour wash, watermark re-tinting, copying one image into another, and
// an image list of equal cells drawn masked.

#include <QImage>
#include <QString>
#include <vector>

#include "controls/canvas.h"
#include "controls/draw_utils.h"

namespace controls {

// Pixels of exactly oldColor take newColor (the whole bitmap; system colours resolved).
void ChangeBitmapColor(QImage& bitmap, TColor oldColor, TColor newColor);
void ChangeBitmapToButtonFace(QImage& bitmap);
void ChangeTreeBitmapToCurrentSetting(QImage& bitmap);
// Indexed bitmaps only: the first colour-table entry equal to oldColor becomes newColor.
void ReplaceBitmapColor(QImage& bitmap, TColor oldColor, TColor newColor);
void UpdateBitmapWithSchemeColors(QImage& bitmap);
void UpdateTreeBitmapWithSchemeColors(QImage& bitmap);

void DrawVerticalGradient(TCanvas& canvas, const TRect& rect, TColor fromColor, TColor toColor);
void DrawHorizontalGradient(TCanvas& canvas, const TRect& rect, TColor fromColor, TColor toColor);

void BlurBitmap(const QImage& source, QImage& target, int blur, bool modifyColor, uint8_t modifyR, uint8_t modifyG,
                uint8_t modifyB);
void ApplyColorWash(QImage& bitmap, TColor washColor, double washAlpha);
void UpdateWatermark(TColor targetColor, QImage& target);
// Copies source into target at the offsets; the part that falls outside the target is clipped away.
void CopyImageIntoImage(const QImage& source, QImage& target, int offsetX, int offsetY, bool leaveCorners);
void CopyImageIntoImage_Centred(const QImage& source, QImage& target, bool leaveCorners);
int ColorResolution();

// Equal cells, each added with a mask colour; drawn masked, or grayed when disabled.
class TImageList {
 public:
  TImageList(int width = 16, int height = 16) : FWidth(width), FHeight(height) {}
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return static_cast<int>(FImages.size()); }
  void Clear() { FImages.clear(); }
  void SetSize(int width, int height);
  void AddMasked(const QImage& cell, TColor maskColor);  // mask pixels become transparent
  void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;
  const QImage& Image(int index) const { return FImages.at(static_cast<size_t>(index)); }

 private:
  int FWidth, FHeight;
  std::vector<QImage> FImages;  // premultiplied
};

void DrawClearCell(TCanvas& canvas, const TRect& rect, TColor color);
void DrawDisableCell(TCanvas& canvas, const TRect& rect, TColor color);
void DrawUpdatedImage(const TImageList& list, TCanvas& canvas, const TRect& rect, int imageIndex);
void DrawString(TCanvas& canvas, const TRect& rect, TColor color, const QString& text, const TFont& font, int alignment);
void DrawColor(TCanvas& canvas, const TRect& rect, TColor newColor);

}  // namespace controls
