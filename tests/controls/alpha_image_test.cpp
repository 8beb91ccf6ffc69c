/*
 * Checks alpha images, the compressed bitmap, the picture-format registry and the HSL functions.
 * The stream tests build their input byte by byte with RawStream, let the code under test read it,
 * and compare the 32-bit words it holds in memory, where colours are already multiplied by alpha.
 * Stored rows and ScanLine count from the bottom while QImage counts from the top, so many
 * expected values depend on which end a row is taken from. Streams written by a test must be
 * rewound before they are read back.
 */
#include "controls/alpha_image.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "controls/hsl.h"
#include "rtl/stream_adapter.h"

using namespace controls;
using classlib::TStringStream;

namespace {

// Appends v low byte first, so 40 becomes the bytes 28 00 00 00 whatever the byte order of the
// machine.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A raw alpha-image stream built by hand: length, header fields, then bottom-up BGRA pixels.
std::string RawStream(int32_t w, int32_t h, const std::vector<uint8_t>& bgra, uint32_t headerSize = 40,
                      uint16_t bits = 32, int64_t lengthOverride = -1) {
  std::string s;
  // The length field covers the 40 header bytes and the pixels but not its own four bytes: one
  // pixel gives 44. A negative override means "compute it"; zero or more is written as given, to
  // build streams whose length contradicts their contents.
  uint32_t n = lengthOverride >= 0 ? static_cast<uint32_t>(lengthOverride) : 40 + static_cast<uint32_t>(bgra.size());
  Put32(s, n);
  Put32(s, headerSize);
  Put32(s, static_cast<uint32_t>(w));
  Put32(s, static_cast<uint32_t>(h));
  s += static_cast<char>(1), s += static_cast<char>(0);  // planes
  // Just the low byte of bits is written and the high byte is fixed at zero, so values above 255
  // cannot be expressed here.
  s += static_cast<char>(bits), s += static_cast<char>(0);
  Put32(s, 0);  // compression
  Put32(s, static_cast<uint32_t>(bgra.size()));
  // The fields from the header size on take 4 + 4 + 4 + 2 + 2 + 4 + 4 = 24 bytes; these 16 zeros
  // bring the header to 40.
  for (int i = 0; i < 16; ++i) s += '\0';
  for (uint8_t b : bgra) s += static_cast<char>(b);
  return s;
}

// Compression works on the stream in place, so the packed bytes are taken from the same stream the
// raw ones went into.
std::string Packed(const std::string& raw) {
  classlib::TMemoryStream m;
  m.WriteString(raw);
  rtl::CompressStream(m);
  return std::string(m.Bytes().begin(), m.Bytes().end());
}

// Reads the stored word, 0xAARRGGBB, directly. QImage::pixel would undo the premultiplication and
// hide what these tests look at. The image must have 32 bits per pixel, and x and y must lie
// inside it.
uint32_t Held(const QImage& img, int x, int y) { return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x]; }

TEST(RawAlphaImage, ReadingPremultiplies) {
  TStringStream s(RawStream(1, 1, {200, 100, 50, 128}));
  QImage img = ReadRawAlphaImage(s);
  // blue 200, green 100, red 50 at alpha 128 are held as 100, 50, 25.
  EXPECT_EQ(Held(img, 0, 0), 0x80193264u);
}

TEST(RawAlphaImage, RowsAreStoredBottomUp) {
  // Two rows: the first stored row is the bottom one.
  TStringStream s(RawStream(1, 2, {1, 2, 3, 255, 4, 5, 6, 255}));
  QImage img = ReadRawAlphaImage(s);
  // The first stored pixel, blue 1, green 2, red 3, lands in the lower row and reads 0xFF030201 as
  // a word.
  EXPECT_EQ(Held(img, 0, 1), 0xFF030201u);
  EXPECT_EQ(Held(img, 0, 0), 0xFF060504u);
}

TEST(RawAlphaImage, WritingUnpremultipliesSoARoundTripKeepsTranslucentPixels) {
  TStringStream in(RawStream(1, 1, {200, 100, 50, 128}));
  QImage img = ReadRawAlphaImage(in);
  TStringStream out;
  WriteRawAlphaImage(out, img);
  EXPECT_EQ(out.DataString(), RawStream(1, 1, {200, 100, 50, 128}));

  TStringStream in2(RawStream(1, 1, {30, 60, 90, 77}));
  // A zlib header followed by data that breaks off: the failure has to surface as the stream's
  // read error.
  TStringStream corrupt(std::string("\x78\xDA\x01\x02", 4));
  TAlphaBitmap broken;
  EXPECT_THROW(broken.LoadFromStream(corrupt), classlib::EReadError);
  TAlphaBitmap bmp;
  bmp.LoadRaw(in2);
  uint32_t first = Held(bmp.Image(), 0, 0);
  // 30 * 77 / 255 = 9.06, 60 gives 18.1 and 90 gives 27.2. Dividing the alpha out again is inexact
  // (9 * 255 / 77 = 29.8), so the loop checks that the held pixel does not drift over repeated
  // saves and loads.
  EXPECT_EQ(first, 0x4D1B1209u);  // 9, 18, 27 at alpha 77
  for (int round = 0; round < 3; ++round) {
    TStringStream packed;
    bmp.SaveToStream(packed);
    // Writing leaves the position at the end; without the rewind the load would find nothing to
    // read.
    packed.SetPosition(0);
    bmp.LoadFromStream(packed);
    EXPECT_TRUE(bmp.AlphaMode());
    EXPECT_EQ(Held(bmp.Image(), 0, 0), first) << "round " << round;
  }
}

// Each case breaks the header in a different way. In the length case, 2 x 2 pixels need 40 + 16 =
// 56 bytes but the field says 44; in the oversized header case, 400 exceeds the length of 44.
TEST(RawAlphaImage, HeaderFieldsAreCheckedBeforeAllocation) {
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"huge width", RawStream(100000, 1, {1, 2, 3, 4})},
      {"zero height", RawStream(1, 0, {})},
      {"negative width", RawStream(-4, 1, {1, 2, 3, 4})},
      {"24 bits", RawStream(1, 1, {1, 2, 3, 4}, 40, 24)},
      {"header larger than the length", RawStream(1, 1, {1, 2, 3, 4}, 400)},
      {"length too short for the pixels", RawStream(2, 2, {1, 2, 3, 4}, 40, 32, 44)},
      {"header size below 40", RawStream(1, 1, {1, 2, 3, 4}, 12)},
  };
  for (const Case& c : cases) {
    TStringStream s(c.data);
    EXPECT_THROW(ReadRawAlphaImage(s), EInvalidGraphic) << c.what;
  }
  // A stream that ends inside the pixels fails with the stream's read error.
  std::string cut = RawStream(2, 2, std::vector<uint8_t>(16, 7));
  // The header stays valid and promises 56 bytes, so the checks pass and the shortage of three
  // bytes shows up while the pixels are read, with a different exception than above.
  cut.resize(cut.size() - 3);
  TStringStream s(cut);
  EXPECT_THROW(ReadRawAlphaImage(s), classlib::EReadError);
}

std::string BitmapFile(const QImage& img) {
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "BMP");
  return data.toStdString();
}

// The fuchsia at the bottom left is the key colour; the one at the top left must vanish with it,
// and the right column must stay opaque.
QImage FuchsiaCornerBitmap() {
  QImage img(2, 2, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(255, 0, 255));
  img.setPixel(1, 0, qRgb(10, 20, 30));
  img.setPixel(0, 1, qRgb(255, 0, 255));  // bottom-left
  img.setPixel(1, 1, qRgb(40, 50, 60));
  return img;
}

TEST(AlphaBitmap, PlainBitmapStreamsTakeTheTransparentColourMode) {
  std::string bmp = BitmapFile(FuchsiaCornerBitmap());
  // The same file is loaded bare and behind a four-byte prefix. The explicit length 4 is needed
  // because the literal contains zero bytes, at which a plain C string would end.
  for (const std::string& data : {bmp, std::string("\x10\x00\x00\x00", 4) + bmp}) {
    TStringStream s(data);
    TAlphaBitmap a;
    a.LoadFromStream(s);
    EXPECT_FALSE(a.AlphaMode());
    EXPECT_TRUE(a.Transparent());
    EXPECT_EQ(Held(a.Image(), 0, 0) >> 24, 0u);
    EXPECT_EQ(Held(a.Image(), 0, 1) >> 24, 0u);
    EXPECT_EQ(Held(a.Image(), 1, 0), 0xFF0A141Eu);
    EXPECT_EQ(Held(a.Image(), 1, 1), 0xFF28323Cu);
  }
}

TEST(AlphaBitmap, TransparentModeDrawsKeyedOnTheBottomLeftPixel) {
  TAlphaBitmap a;
  a.AssignBitmap(FuchsiaCornerBitmap());
  QImage target(2, 2, QImage::Format_ARGB32_Premultiplied);
  target.fill(qRgb(0, 0, 255));
  {
    // The inner block ends the canvas before the target's pixels are read.
    TCanvas c(target);
    a.DrawAt(c, 0, 0);
  }
  EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(target.pixel(1, 0), qRgb(10, 20, 30));
  a.SetTransparent(false);
  // Switching transparency off gives the key pixel its alpha of 255 back, so keying must not lose
  // the colour information for good.
  EXPECT_EQ(Held(a.Image(), 0, 1) >> 24, 255u);
}

TEST(AlphaBitmap, ResizingKeepsTheBottomLeftAndFillsOpaqueBlack) {
  TStringStream s(RawStream(1, 1, {1, 2, 3, 255}));
  TAlphaBitmap a;
  a.LoadRaw(s);
  a.SetWidth(3);
  EXPECT_EQ(a.Width(), 3);
  EXPECT_EQ(Held(a.Image(), 0, 0), 0xFF030201u);
  EXPECT_EQ(Held(a.Image(), 1, 0), 0xFF000000u);
  EXPECT_EQ(Held(a.Image(), 2, 0), 0xFF000000u);
  a.SetHeight(2);
  EXPECT_EQ(Held(a.Image(), 0, 1), 0xFF030201u);  // the old row stays at the bottom
  EXPECT_EQ(Held(a.Image(), 0, 0), 0xFF000000u);
  EXPECT_TRUE(a.AlphaMode());
}

// Assign shares the image; graying b has to detach it first, or a would turn grey as well.
TEST(AlphaBitmap, CopiesShareUntilOneChanges) {
  TStringStream s(RawStream(1, 1, {0, 0, 0, 255}));
  TAlphaBitmap a, b;
  a.LoadRaw(s);
  b.Assign(&a);
  EXPECT_TRUE(b.SharesImageWith(a));
  b.SetGrayed(true);
  EXPECT_FALSE(b.SharesImageWith(a));
  EXPECT_EQ(Held(a.Image(), 0, 0), 0xFF000000u);
  // Opaque black grays to 128: l = 0 gives ((255 - 0) div 2) xor 255 = 128.
  EXPECT_EQ(Held(b.Image(), 0, 0), 0xFF808080u);
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
}

TEST(AlphaBitmap, ScanLineCountsRowsBottomUp) {
  TStringStream s(RawStream(1, 2, {1, 2, 3, 255, 4, 5, 6, 255}));
  TAlphaBitmap a;
  a.LoadRaw(s);
  // Row 0 is the bottom row here, the reverse of the y that Held takes.
  EXPECT_EQ(*a.ScanLine(0), 0xFF030201u);
  EXPECT_EQ(*a.ScanLine(1), 0xFF060504u);
}

TEST(AlphaBitmap, ClipboardIsRefused) {
  TAlphaBitmap a;
  try {
    a.SaveToClipboardFormat();
    FAIL();
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(e.Message(), "Clipboard does not support alpha images");
  }
  EXPECT_THROW(a.LoadFromClipboardFormat(), EInvalidGraphicOperation);
}

TEST(AlphaBitmap, ChangeNotification) {
  TAlphaBitmap a;
  int changes = 0;
  a.OnChange = [&] { ++changes; };
  a.AssignBitmap(FuchsiaCornerBitmap());
  a.SetWidth(4);
  a.SetGrayed(false);
  // The total matches one notification per call, SetGrayed(false) included, although nothing had
  // been grayed before.
  EXPECT_EQ(changes, 3);
}

TEST(AlphaImage, ResourcesAndColourReplacement) {
  TAlphaImage img("XPCHECKBOX");
  EXPECT_EQ(img.Width(), 13);
  EXPECT_EQ(img.Height(), 156);
  EXPECT_THROW(TAlphaImage("NOSUCHIMAGE"), classlib::EResNotFound);

  TStringStream s(Packed(RawStream(2, 1, {0, 0, 0, 128, 9, 9, 9, 255})));
  TAlphaImage b;
  b.LoadFromStream(s);
  // Colours are matched without regard to alpha, so the translucent black pixel is replaced too.
  // The new colour goes in as it is, not scaled by the alpha of 128.
  TAlphaImage::ReplaceColor(b, rtl::clBlack, rtl::RGBColor(1, 2, 3));
  EXPECT_EQ(Held(b.Bits(), 0, 0), 0x80010203u);  // alpha kept
  EXPECT_EQ(Held(b.Bits(), 1, 0), 0xFF090909u);
}

// Truncating would turn the blue of 1 into 0. The second pixel shows that alpha 255 leaves a
// colour unchanged.
TEST(AlphaImage, PremultiplyRoundsLikeMulDiv) {
  QImage img(2, 1, QImage::Format_ARGB32);
  reinterpret_cast<uint32_t*>(img.scanLine(0))[0] = 0x80FF6401u;  // alpha 128: 255, 100, 1
  reinterpret_cast<uint32_t*>(img.scanLine(0))[1] = 0xFF123456u;
  PremultiplyAlpha(img);
  // 255*128/255 = 128; 100*128/255 = 50.2 -> 50; 1*128/255 = 0.502 -> 1.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(img.scanLine(0))[0], 0x80803201u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(img.scanLine(0))[1], 0xFF123456u);
}

TEST(CompressedBitmap, FormDataRoundTrip) {
  TCompressedBitmap a;
  a.Bitmap = FuchsiaCornerBitmap();
  TStringStream s;
  a.WriteData(s);
  EXPECT_EQ(static_cast<uint8_t>(s.DataString()[0]), 0x78);
  s.SetPosition(0);
  TCompressedBitmap b;
  b.ReadData(s);
  EXPECT_EQ(b.Bitmap.pixel(1, 1), qRgb(40, 50, 60));
}

// Registration takes "bmp" over for the compressed class and keeps the plain one reachable as
// "bmpx"; removal gives "bmp" back. Lookups ignore case, and an unknown extension yields null.
TEST(PictureFormats, RegisteredAndRemoved) {
  RegisterPictureFormats();
  ASSERT_NE(FindPictureFormat("BMP"), nullptr);
  EXPECT_EQ(FindPictureFormat("bmp")->GraphicClass, "TCompressedBitmap");
  EXPECT_EQ(FindPictureFormat("bmpx")->GraphicClass, "TBitmap");
  EXPECT_EQ(FindPictureFormat("img")->Description, "Compressed bitmaps with alpha channel");
  UnregisterPictureFormats();
  EXPECT_EQ(FindPictureFormat("bmp")->GraphicClass, "TBitmap");
  EXPECT_EQ(FindPictureFormat("img"), nullptr);
}

TEST(HSL, Conversions) {
  // The odd start values reveal which outputs are written: red must overwrite the hue of 77, the
  // grey below must not.
  int h = 77, s = -1, l = -1;
  ColorToHSL(rtl::clRed, h, s, l);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 255);
  EXPECT_EQ(l, 128);
  h = 77;
  ColorToHSL(rtl::RGBColor(128, 128, 128), h, s, l);
  EXPECT_EQ(h, 77);  // a grey leaves the hue alone
  EXPECT_EQ(s, 0);
  EXPECT_EQ(l, 128);
  EXPECT_EQ(HSLToColor(0, 0, 77), rtl::RGBColor(77, 77, 77));
  // s = 1, l = 128/255: m2 = 1, m1 = 1/255; red at 1/3 takes m2, green and blue take m1.
  EXPECT_EQ(HSLToColor(0, 255, 128), rtl::RGBColor(255, 1, 1));
  // Halves go to the even neighbour: 127.5 becomes 128, but 2.5 becomes 2.
  EXPECT_EQ(BlendColors(rtl::clBlack, rtl::RGBColor(255, 10, 5), 0.5), rtl::RGBColor(128, 5, 2));
}

}  // namespace
