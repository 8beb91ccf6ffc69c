/*
 * Loads, saves, recolours and draws 32-bit images with alpha, held premultiplied in memory. The
 * raw stream form is a length, a bitmap header and bottom-up rows with straight alpha; Pack and
 * Unpack wrap it in zlib. TAlphaBitmap objects share one pixel image until one of them writes
 * through Pixels, and carry a mode that decides between alpha drawing and a transparent key
 * colour. System-coloured images sit in one list and are rebuilt from their resources on demand. A
 * second list says which class handles which file extension.
 */
#include "controls/alpha_image.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <map>

#include "classlib/sysutils.h"
#include "rtl/stream_adapter.h"
#include "controls/bitmap_utils.h"
#include "controls/draw_utils.h"
#include "controls/hsl.h"
#include "controls/skins.h"

namespace controls {

QL_DEFINE_CLASS(EInvalidGraphicOperation, Exception)
QL_DEFINE_CLASS(EInvalidGraphic, Exception)

namespace {

constexpr uint32_t FillPixel = 0xFF000000u;  // opaque black
constexpr int MaxSide = 32768;

uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

[[noreturn]] void InvalidImage() { throw EInvalidGraphic("Bitmap image is not valid"); }

// zlib streams: packed at the maximum level; unpacking refuses corrupt input and caps the output.
std::string Pack(const std::string& data) {
  classlib::TMemoryStream m;
  m.WriteString(data);
  if (!rtl::CompressStream(m)) throw classlib::EStreamError("Compression error");
  return std::string(m.Bytes().begin(), m.Bytes().end());
}

std::string Unpack(const std::string& data) {
  classlib::TMemoryStream m;
  m.WriteString(data);
  if (!rtl::DecompressStream(m, static_cast<int64_t>(data.size()) * 4)) throw classlib::EReadError("Stream read error");
  return std::string(m.Bytes().begin(), m.Bytes().end());
}

// Takes everything up to the end of the stream, so an image read this way has to be the last thing
// in it.
std::string ReadRest(classlib::TStream& stream) {
  int64_t n = stream.Size() - stream.Position();
  if (n <= 0) return {};
  return stream.ReadString(n);
}

QImage NewImage(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull() && w > 0 && h > 0) throw classlib::EOutOfMemory("Out of system resources");
  img.fill(FillPixel);
  return img;
}

QImage ReadBitmapFile(const std::string& bytes) {
  QImage img;
  if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP"))
    InvalidImage();
  return img;
}

std::string WriteBitmapFile(const QImage& image) {
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  image.save(&buf, "BMP");
  return data.toStdString();
}

// Plain pointers that the list does not own: an image has to leave it through
// ForgetSystemColoredImage before it is freed, since RecolorSystemColoredImages follows every
// entry.
struct SystemColoredList {
  std::vector<TAlphaImage*> Images;
};
SystemColoredList& SystemColored() {
  static SystemColoredList list;
  return list;
}

std::vector<TPictureFormat>& Formats() {
  static std::vector<TPictureFormat> formats{{"bmp", "Bitmaps", "TBitmap"}};
  return formats;
}

}  // namespace

// The leading length n counts header and pixels but not itself: a 2 x 1 image has n = 40 + 8 = 48.
// Only positive heights are taken, so rows are stored bottom-up. Bytes that n counts beyond header
// and pixels stay unread in the stream.
QImage ReadRawAlphaImage(classlib::TStream& stream) {
  uint8_t head[44];
  stream.ReadBuffer(head, sizeof head);
  uint32_t n = Get32(head);
  const uint8_t* bih = head + 4;
  uint32_t headerSize = Get32(bih);
  int32_t width = static_cast<int32_t>(Get32(bih + 4));
  int32_t height = static_cast<int32_t>(Get32(bih + 8));
  uint16_t planes = Get16(bih + 12), bits = Get16(bih + 14);
  uint32_t compression = Get32(bih + 16);
  // Every field that sizes what follows is checked before anything is allocated.
  if (headerSize < 40 || headerSize > n || width <= 0 || height <= 0 || width > MaxSide || height > MaxSide ||
      planes != 1 || bits != 32 || compression != 0)
    InvalidImage();
  uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * 4;
  if (uint64_t(headerSize) + pixelBytes > n) InvalidImage();
  if (headerSize > 40) {
    std::string skip = stream.ReadString(headerSize - 40);
    if (skip.size() != headerSize - 40) throw classlib::EReadError("Stream read error");
  }
  std::vector<uint8_t> raw(static_cast<size_t>(pixelBytes));
  stream.ReadBuffer(raw.data(), static_cast<int64_t>(pixelBytes));
  QImage img = NewImage(width, height);
  for (int row = 0; row < height; ++row) {
    const uint8_t* src = raw.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
    uint32_t* dst = reinterpret_cast<uint32_t*>(img.scanLine(height - 1 - row));  // stored bottom-up
    for (int x = 0; x < width; ++x) {
      // Bytes lie as blue, green, red, alpha. Premultiplying truncates: red 128 at alpha 128 is
      // 16384 / 255 = 64. WriteRawAlphaImage relies on this exact division.
      uint32_t b = src[4 * x], g = src[4 * x + 1], r = src[4 * x + 2], a = src[4 * x + 3];
      dst[x] = (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
    }
  }
  return img;
}

void WriteRawAlphaImage(classlib::TStream& stream, const QImage& premultiplied) {
  QImage img = premultiplied;
  if (img.depth() != 32) img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = img.width(), h = img.height();
  const uint32_t pixelBytes = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4;
  std::vector<uint8_t> out(44 + static_cast<size_t>(pixelBytes), 0);
  Put32(out.data(), 40 + pixelBytes);
  uint8_t* bih = out.data() + 4;
  Put32(bih, 40);
  Put32(bih + 4, static_cast<uint32_t>(w));
  Put32(bih + 8, static_cast<uint32_t>(h));
  Put16(bih + 12, 1);
  Put16(bih + 14, 32);
  Put32(bih + 20, pixelBytes);
  for (int row = 0; row < h; ++row) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(img.constScanLine(h - 1 - row));
    uint8_t* dst = out.data() + 44 + static_cast<size_t>(row) * static_cast<size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      // With a = 2 and c = 1, (255 + 1) / 2 gives 128, and 128 * 2 / 255 reads back as 1; rounding
      // down to 127 would read back as 0. The cap of 255 covers a colour greater than its alpha.
      // At alpha 0 the colour is dropped.
      uint32_t p = src[x], a = p >> 24;
      // Un-premultiply by rounding up, so that the reader's c * a / 255 gives the held value back.
      auto un = [a](uint32_t c) { return a == 0 ? 0u : std::min<uint32_t>(255, (c * 255 + a - 1) / a); };
      dst[4 * x] = static_cast<uint8_t>(un(p & 0xFF));
      dst[4 * x + 1] = static_cast<uint8_t>(un((p >> 8) & 0xFF));
      dst[4 * x + 2] = static_cast<uint8_t>(un((p >> 16) & 0xFF));
      dst[4 * x + 3] = static_cast<uint8_t>(a);
    }
  }
  stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

bool ImageResourceExists(const std::string& name) { return !SkinImage(name).isNull(); }

QImage LoadImageResource(const std::string& name) {
  QImage img = SkinImage(name);
  if (img.isNull()) throw classlib::EResNotFound("Resource " + name + " not found");
  return img;
}

void TAlphaImage::LoadFromResource(const std::string& name) {
  // The old pixels go and the new name is kept before loading: if the resource is missing, the
  // image is left empty under that name.
  FBits = QImage();
  FResourceName = name;
  FBits = LoadImageResource(name).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TAlphaImage::LoadFromStream(classlib::TStream& stream) {
  classlib::TStringStream raw(Unpack(ReadRest(stream)));
  FBits = ReadRawAlphaImage(raw);
}

void TAlphaImage::ReplaceColor(TAlphaImage& image, TColor fromColor, TColor toColor) {
  ChangeBitmapColor(image.FBits, fromColor, toColor);  // keeps each pixel's alpha
}

// Starts from the resource each time, because one pass replaces the four key colours in the
// pixels, and they could not be matched again for new system colours.
void RecolorAlphaImage(TAlphaImage& image, const std::string& resourceName) {
  image.LoadFromResource(resourceName);
  TAlphaImage::ReplaceColor(image, 0xFFFFFF, rtl::clBtnHighlight);
  TAlphaImage::ReplaceColor(image, 0xC0C0C0, rtl::clBtnFace);
  TAlphaImage::ReplaceColor(image, 0x808080, rtl::clBtnShadow);
  TAlphaImage::ReplaceColor(image, 0x000000, rtl::clBtnText);
}

void LoadSystemColoredImage(std::unique_ptr<TAlphaImage>& image, const std::string& resourceName) {
  image = std::make_unique<TAlphaImage>();
  // Comes before the listing below, so a missing resource adds no entry.
  RecolorAlphaImage(*image, resourceName);
  auto& list = SystemColored().Images;
  if (std::find(list.begin(), list.end(), image.get()) == list.end()) list.push_back(image.get());
}

void ForgetSystemColoredImage(TAlphaImage* image) {
  auto& list = SystemColored().Images;
  list.erase(std::remove(list.begin(), list.end(), image), list.end());
}

void RecolorSystemColoredImages() {
  for (TAlphaImage* image : SystemColored().Images) RecolorAlphaImage(*image, image->ResourceName());
}

// Turns straight alpha into premultiplied in place, so it may run only once per image: a second
// run would scale the colours down again.
void PremultiplyAlpha(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    uint32_t* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      uint32_t p = line[x], a = p >> 24;
      if (a == 255) continue;
      // MulDiv: rounded, halves away from zero.
      auto m = [a](uint32_t c) { return (c * a * 2 + 255) / 510; };
      // Rounds where ReadRawAlphaImage truncates: c = 50 at alpha 100 is 19.6 and gives (10000 +
      // 255) / 510 = 20, not 19.
      line[x] = (a << 24) | (m((p >> 16) & 0xFF) << 16) | (m((p >> 8) & 0xFF) << 8) | m(p & 0xFF);
    }
  }
}

// ---- TAlphaBitmap ----

TAlphaBitmap::TAlphaBitmap() : FImage(std::make_shared<QImage>()) {}

void TAlphaBitmap::SetImage(QImage image) { FImage = std::make_shared<QImage>(std::move(image)); }

// Copy on write between bitmaps. Copying a QImage only shares its data, so detach is needed to get
// separate pixels.
void TAlphaBitmap::Unshare() {
  if (FImage.use_count() > 1) {
    QImage copy = *FImage;
    copy.detach();
    FImage = std::make_shared<QImage>(std::move(copy));
  }
}

void TAlphaBitmap::Assign(const TAlphaBitmap* source) {
  if (!source) {
    SetImage(QImage());
    FAlphaMode = true;
  } else {
    FImage = source->FImage;
    FAlphaMode = source->FAlphaMode;
  }
  Changed();
}

void TAlphaBitmap::AssignBitmap(const QImage& bitmap) {
  QImage img = NewImage(bitmap.width(), bitmap.height());
  QImage opaque = bitmap.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    std::memcpy(img.scanLine(y), opaque.constScanLine(y), static_cast<size_t>(img.width()) * 4);
  SetImage(std::move(img));
  // Cleared before SetTransparent, which leaves the pixels alone in alpha mode; here it has to set
  // alpha to 0 on those of the bottom-left colour.
  FAlphaMode = false;
  SetTransparent(true);
  Changed();
}

bool TAlphaBitmap::Empty() const { return FImage->isNull() || FImage->width() == 0 || FImage->height() == 0; }
int TAlphaBitmap::Width() const { return FImage->width(); }
int TAlphaBitmap::Height() const { return FImage->height(); }
const QImage& TAlphaBitmap::Image() const { return *FImage; }

// A change in place has to go through here, or it would show in other bitmaps sharing the image.
// Raising OnChange is left to the caller.
QImage& TAlphaBitmap::Pixels() {
  Unshare();
  return *FImage;
}

void TAlphaBitmap::Draw(TCanvas& canvas, const TRect& rect) const {
  DrawArea(canvas, rect, {0, 0, Width(), Height()});
}

void TAlphaBitmap::DrawAt(TCanvas& canvas, int x, int y) const {
  DrawArea(canvas, Bounds(x, y, Width(), Height()), {0, 0, Width(), Height()});
}

void TAlphaBitmap::DrawArea(TCanvas& canvas, const TRect& destRect, const TRect& srcRect) const {
  if (Empty()) return;
  if (FAlphaMode) {
    AlphaStretchBlit(canvas, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), *FImage, srcRect.Left,
                     srcRect.Top, srcRect.Width(), srcRect.Height());
  } else {
    QRgb bottomLeft = reinterpret_cast<const QRgb*>(FImage->constScanLine(Height() - 1))[0];
    TransparentStretchBlit(canvas, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), *FImage,
                           srcRect.Left, srcRect.Top, srcRect.Width(), srcRect.Height(), PixelToColor(bottomLeft));
  }
}

void TAlphaBitmap::SetWidth(int width) {
  int h = Height();
  // New columns stay opaque black: widening from 10 to 16 keeps columns 0 to 9 and adds 10 to 15.
  // A negative width counts as 0.
  QImage img = NewImage(std::max(0, width), h);
  if (!Empty()) {
    int w = std::min(width, Width());
    for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), FImage->constScanLine(y), static_cast<size_t>(std::max(0, w)) * 4);
  }
  SetImage(std::move(img));
  Changed();
}

// Grows and shrinks at the top: from 3 rows to 5, old row 2 moves to 4 and old row 0 to 2, while
// rows 0 and 1 are opaque black.
void TAlphaBitmap::SetHeight(int height) {
  int oldH = Height(), w = Width();
  QImage img = NewImage(w, std::max(0, height));
  if (!Empty()) {
    // Rows are anchored at the bottom, where the stored image starts.
    for (int k = 0; k < std::min(oldH, height); ++k)
      std::memcpy(img.scanLine(height - 1 - k), FImage->constScanLine(oldH - 1 - k), static_cast<size_t>(w) * 4);
  }
  SetImage(std::move(img));
  Changed();
}

// Outside alpha mode, alpha only marks visibility: 0 for pixels of the key colour, 255 for the
// others. The colour bits stay under alpha 0, so passing false can show them again. In alpha mode
// or without pixels just the flag is kept.
void TAlphaBitmap::SetTransparent(bool value) {
  FTransparent = value;
  if (FAlphaMode || Empty()) return;
  QImage& img = Pixels();
  uint32_t key = reinterpret_cast<const uint32_t*>(img.constScanLine(img.height() - 1))[0] & 0xFFFFFF;
  for (int y = 0; y < img.height(); ++y) {
    uint32_t* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      uint32_t alpha = (!value || (line[x] & 0xFFFFFF) != key) ? 0xFF000000u : 0;
      line[x] = (line[x] & 0xFFFFFF) | alpha;
    }
  }
}

// The first two bytes choose the form and are then read again. 78 DA is the zlib header of maximum
// compression, and BM starts a bitmap file. With anything else four bytes are skipped and a bitmap
// file has to follow.
void TAlphaBitmap::LoadFromStream(classlib::TStream& stream) {
  int64_t start = stream.Position();
  uint8_t sig[2] = {0, 0};
  stream.ReadBuffer(sig, 2);
  stream.SetPosition(start);
  if (sig[0] == 0x78 && sig[1] == 0xDA) {
    classlib::TStringStream raw(Unpack(ReadRest(stream)));
    LoadRaw(raw);
    return;
  }
  if (!(sig[0] == 'B' && sig[1] == 'M')) stream.Seek(4, classlib::soCurrent);
  AssignBitmap(ReadBitmapFile(ReadRest(stream)));
}

void TAlphaBitmap::LoadRaw(classlib::TStream& stream) {
  // The stream is decoded before the old image is replaced, so a failure leaves pixels and mode
  // unchanged.
  SetImage(ReadRawAlphaImage(stream));
  FAlphaMode = true;
  Changed();
}

// Writes the packed alpha form in both modes, so the result loads back in alpha mode.
void TAlphaBitmap::SaveToStream(classlib::TStream& stream) const {
  classlib::TStringStream raw;
  WriteRawAlphaImage(raw, *FImage);
  stream.WriteString(Pack(raw.DataString()));
}

void TAlphaBitmap::LoadFromClipboardFormat() {
  throw EInvalidGraphicOperation("Clipboard does not support alpha images");
}

void TAlphaBitmap::SaveToClipboardFormat() const {
  throw EInvalidGraphicOperation("Clipboard does not support alpha images");
}

void TAlphaBitmap::LoadFromResource(const std::string& name) {
  QImage img = LoadImageResource(name).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  SetImage(std::move(img));
  FAlphaMode = true;
  Changed();
}

uint32_t* TAlphaBitmap::ScanLine(int row) {
  QImage& img = Pixels();
  return reinterpret_cast<uint32_t*>(img.scanLine(img.height() - 1 - row));
}

// Changes the pixels for good: passing false brings no colour back and only raises OnChange.
void TAlphaBitmap::SetGrayed(bool value) {
  if (value && !Empty()) {
    QImage& img = Pixels();
    for (int y = 0; y < img.height(); ++y) {
      uint32_t* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        uint32_t p = line[x], a = p >> 24;
        if (a == 0) continue;
        uint32_t g = (77 * ((p >> 16) & 0xFF) + 151 * ((p >> 8) & 0xFF) + 28 * (p & 0xFF)) / 256;
        int h = 0, s = 0, l = 0;
        ColorToHSL(rtl::RGBColor(g, g, g), h, s, l);
        // Halves the distance to white; for 0 to 255 the xor equals 255 minus the value. l = 0
        // gives 127 ^ 255 = 128 and l = 255 stays 255, so the grey ends in the light half.
        int l2 = ((255 - l) / 2) ^ 255;
        TColor c = HSLToColor(h, s, l2);
        line[x] = (a << 24) | (uint32_t(rtl::GetRValue(c)) << 16) | (uint32_t(rtl::GetGValue(c)) << 8) |
                  uint32_t(rtl::GetBValue(c));
      }
    }
  }
  Changed();
}

void TAlphaBitmap::Changed() {
  if (OnChange) OnChange();
}

// ---- TCompressedBitmap ----

void TCompressedBitmap::ReadData(classlib::TStream& stream) {
  // Undoes WriteData: a zlib stream holding a whole bitmap file. Bitmap is assigned last, so a
  // failure keeps the old one.
  Bitmap = ReadBitmapFile(Unpack(ReadRest(stream)));
}

void TCompressedBitmap::WriteData(classlib::TStream& stream) const { stream.WriteString(Pack(WriteBitmapFile(Bitmap))); }

void TCompressedBitmap::LoadFromFile(const std::string& fileName) {
  classlib::TFileStream f(fileName, classlib::fmOpenRead);
  Bitmap = ReadBitmapFile(ReadRest(f));
}

void TCompressedBitmap::SaveToFile(const std::string& fileName) const {
  classlib::TFileStream f(fileName, classlib::fmCreate);
  f.WriteString(WriteBitmapFile(Bitmap));
}

// ---- picture formats ----

const std::vector<TPictureFormat>& PictureFormats() { return Formats(); }

// The first match wins, and extensions are listed without a dot. The pointer goes stale once
// registering or unregistering changes the list.
const TPictureFormat* FindPictureFormat(const std::string& extension) {
  for (const TPictureFormat& f : Formats())
    if (classlib::SameText(f.Extension, extension)) return &f;
  return nullptr;
}

void RegisterPictureFormats() {
  auto& f = Formats();
  // Entries are removed by class, not by extension. The old bmp entry has to go, or
  // FindPictureFormat would find it before the new one.
  f.erase(std::remove_if(f.begin(), f.end(), [](const TPictureFormat& p) { return p.GraphicClass == "TBitmap"; }), f.end());
  f.push_back({"bmp", "Bitmaps", "TCompressedBitmap"});
  f.push_back({"bmpx", "Bitmaps", "TBitmap"});
  f.push_back({"img", "Compressed bitmaps with alpha channel", "TAlphaBitmap"});
}

void UnregisterPictureFormats() {
  auto& f = Formats();
  f.erase(std::remove_if(f.begin(), f.end(),
                         [](const TPictureFormat& p) {
                           return p.GraphicClass == "TCompressedBitmap" || p.GraphicClass == "TAlphaBitmap";
                         }),
          f.end());
  f.push_back({"bmp", "Bitmaps", "TBitmap"});
}

}  // namespace controls
