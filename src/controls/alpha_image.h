#pragma once
// 32-bit images with a per-pixel alpha channel: the raw alpha-image stream (a 4-byte length, a 40-byte
// bitmap header, bottom-up rows of blue, green, red, alpha) kept zlib-compressed; TAlphaImage, the light
// holder the controls draw their skins from; TAlphaBitmap, the full graphic with alpha drawing, a
// transparent-colour mode, resizing and a grayed look; TCompressedBitmap, a bitmap whose streamed data is
// zlib-compressed. Pixels are held premultiplied, as the alpha blit wants them.

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "classlib/stream.h"
#include "controls/canvas.h"

namespace controls {

using classlib::Exception;
QL_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception)
QL_EXCEPTION_CLASS(EInvalidGraphic, Exception)

// The raw stream. Reading validates the header before anything is allocated and premultiplies; writing
// un-premultiplies, so that reading back gives the same held pixels.
QImage ReadRawAlphaImage(classlib::TStream& stream);
void WriteRawAlphaImage(classlib::TStream& stream, const QImage& premultiplied);

// The module's own images by name (our skins are drawn in code); EResNotFound when there is none.
QImage LoadImageResource(const std::string& name);
bool ImageResourceExists(const std::string& name);

class TAlphaImage {
 public:
  TAlphaImage() = default;
  explicit TAlphaImage(const std::string& resourceName) { LoadFromResource(resourceName); }

  void LoadFromResource(const std::string& name);
  void LoadFromStream(classlib::TStream& stream);  // a zlib-compressed raw stream

  const std::string& ResourceName() const { return FResourceName; }
  const QImage& Bits() const { return FBits; }  // premultiplied, top row first
  QImage& Bits() { return FBits; }
  int Width() const { return FBits.width(); }
  int Height() const { return FBits.height(); }

  // Every pixel whose red, green and blue equal fromColor's takes toColor's; alpha stays.
  static void ReplaceColor(TAlphaImage& image, TColor fromColor, TColor toColor);

 private:
  std::string FResourceName;
  QImage FBits;
};

// Loads the named image and maps its greys to the current system colours (white to button highlight,
// 0xC0C0C0 to button face, 0x808080 to button shadow, black to button text).
void RecolorAlphaImage(TAlphaImage& image, const std::string& resourceName);
// Creates, recolours and lists the image (the list owns nothing; the caller frees the image and must call
// ForgetSystemColoredImage before it does).
void LoadSystemColoredImage(std::unique_ptr<TAlphaImage>& image, const std::string& resourceName);
void ForgetSystemColoredImage(TAlphaImage* image);
void RecolorSystemColoredImages();

// Multiplies the colour channels of every pixel whose alpha is not 255 by alpha / 255, rounded.
void PremultiplyAlpha(QImage& image);

class TAlphaBitmap {
 public:
  TAlphaBitmap();

  void Assign(const TAlphaBitmap* source);      // nil empties; another alpha bitmap shares its image
  void AssignBitmap(const QImage& bitmap);      // a plain bitmap: copied, transparent-colour mode
  void Draw(TCanvas& canvas, const TRect& rect) const;
  void DrawAt(TCanvas& canvas, int x, int y) const;
  void DrawArea(TCanvas& canvas, const TRect& destRect, const TRect& srcRect) const;

  bool Empty() const;
  int Width() const;
  int Height() const;
  void SetWidth(int width);
  void SetHeight(int height);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  bool AlphaMode() const { return FAlphaMode; }

  void LoadFromStream(classlib::TStream& stream);
  void LoadRaw(classlib::TStream& stream);
  void SaveToStream(classlib::TStream& stream) const;
  void LoadFromClipboardFormat();
  void SaveToClipboardFormat() const;
  void LoadFromResource(const std::string& name);

  // Pixels for drawing into; a shared image is copied first. The change notification follows Changed().
  QImage& Pixels();
  const QImage& Image() const;
  // Row of the held memory counted bottom-up, as the raw stream stores it.
  uint32_t* ScanLine(int row);
  void SetGrayed(bool value);
  void Changed();
  std::function<void()> OnChange;

  bool SharesImageWith(const TAlphaBitmap& other) const { return FImage == other.FImage; }

 private:
  void SetImage(QImage image);
  void Unshare();
  std::shared_ptr<QImage> FImage;
  bool FAlphaMode = true;
  bool FTransparent = false;
};

class TCompressedBitmap {
 public:
  QImage Bitmap;
  // Form-file data: a zlib stream around an ordinary bitmap file.
  void ReadData(classlib::TStream& stream);
  void WriteData(classlib::TStream& stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
};

// The picture file formats: extension, description and the graphic class that reads them.
struct TPictureFormat {
  std::string Extension;
  std::string Description;
  std::string GraphicClass;
};
const std::vector<TPictureFormat>& PictureFormats();
const TPictureFormat* FindPictureFormat(const std::string& extension);  // case ignored
void RegisterPictureFormats();
void UnregisterPictureFormats();

}  // namespace controls
