// The colour and bitmap routines as a script form's script calls them: on the pictures of its panels (by the
// picture or its handle) and on a canvas (by the canvas or its handle, the device context). The panel holds
// what the routine made of its picture; what is no picture or canvas, or a canvas outside a paint handler, is
// the script's error.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "controls/script_forms/script_forms.h"
#include "controls/xp_ext_panel.h"
#include "script/scripter.h"

namespace fs = std::filesystem;

namespace {

class BitmapRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/quill_bitmaps_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    FFolder = folder;
    std::ofstream(FFolder / "Pictures.dfm") << "object PicturesForm: TPicturesForm\n"
                                               "  object Picture1: TXPExtPanel\n  end\n"
                                               "  object Picture2: TXPExtPanel\n  end\n"
                                               "  object Picture3: TXPExtPanel\n  end\n"
                                               "end\n";
    std::ofstream(FFolder / "Pictures.pas") << kScript;
    FScripter.OnError = [this](script::TDCScripter*, const script::TExcepInfo& info, int32_t, int32_t, bool& handled) {
      if (FError.empty()) FError = info.Description;
      handled = true;
    };
    FScripter.SetScriptFile((FFolder / "Pictures.pas").string());
    ASSERT_NO_THROW(FScripter.Compile());
    ASSERT_NE(FScripter.Module(), nullptr);
  }
  void TearDown() override { fs::remove_all(FFolder); }

  controls::TXPExtPanel* Panel(int N) {
    return dynamic_cast<controls::TXPExtPanel*>(
        controls::WidgetOf(FScripter.Module()->FindComponent("Picture" + std::to_string(N))));
  }
  // The message of the script's error, or "" when the routine ran through.
  std::string ErrorOf(const std::string& Routine, const std::vector<script::Variant>& Args = {}) {
    FError.clear();
    std::vector<script::Variant> args(Args.rbegin(), Args.rend());  // last first
    script::Variant r;
    try {
      FScripter.CallFunctionEx(Routine, static_cast<int32_t>(args.size()), r, args.data());
    } catch (const std::exception& e) {
      if (FError.empty()) FError = e.what();
    }
    return FError;
  }
  void Call(const std::string& Routine) { ASSERT_EQ(ErrorOf(Routine), "") << Routine; }
  // A panel's picture as a form file gives it: its byte count (4 bytes, low first), then a BMP file's bytes.
  void SetPicture(int N, const QImage& Image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Image.save(&buffer, "BMP"));
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<char>((bytes.size() >> (8 * i)) & 0xFF);
    data.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    ASSERT_EQ(ErrorOf("SetPicture", {script::Variant(N), script::Variant(data)}), "");
  }
  QImage Picture(int N) { return Panel(N)->Bitmap(); }

  // Colours as scripts write them ($00BBGGRR); pixels as Qt holds them.
  static constexpr const char* kScript =
      "procedure SetPicture(N, Data);\nbegin\n  case N of\n    1: Picture1.Bitmap.Data := Data;\n"
      "    2: Picture2.Bitmap.Data := Data;\n    3: Picture3.Bitmap.Data := Data;\n  end;\nend;\n"
      "procedure Wash; begin ApplyColorWash(Picture1.Bitmap, $FF0000, 0.25); end;\n"
      "procedure KeyByHandle; begin ChangeBitmapColor(Picture1.Bitmap.Handle, $FF00FF, $00FF00); end;\n"
      "procedure TableEntry; begin ReplaceBitmapColor(Picture1.Bitmap, $FF00FF, $00FF00); end;\n"
      "procedure Centred; begin CopyImageIntoImage_Centred(Picture2.Bitmap, Picture3.Bitmap, True); end;\n"
      "procedure Offset; begin CopyImageIntoImage(Picture2.Bitmap, Picture3.Bitmap, 3, -1, False); end;\n"
      "procedure Tint; begin UpdateWatermark($0032C8, Picture1.Bitmap); end;\n"
      "procedure Blur; begin BlurBitmap(Picture1.Bitmap, Picture2.Bitmap, 1, False, 0, 0, 0); end;\n"
      "procedure SizeOfPicture; begin Picture3.Caption := IntToStr(Picture3.Bitmap.Width) + 'x' + "
      "IntToStr(Picture3.Bitmap.Height); end;\n"
      "procedure CanvasAsBitmap; begin ChangeBitmapColor(Picture1.Canvas.Handle, 0, 0); end;\n"
      "procedure NumberAsBitmap; begin ChangeBitmapToButtonFace(12345); end;\n"
      "procedure BitmapAsCanvas; begin DrawVerticalGradient(Picture1.Bitmap.Handle, Rect(0, 0, 4, 4), 0, 0); end;\n"
      "procedure GradientOutsidePaint; begin DrawHorizontalGradient(Picture1.Canvas.Handle, Rect(0, 0, 4, 4), 0, 0); end;\n"
      "procedure CellOutsidePaint; begin DrawClearCell(Picture1.Canvas, Rect(0, 0, 4, 4), 0); end;\n"
      "procedure SmallBlurTarget; begin BlurBitmap(Picture1.Bitmap, Picture3.Bitmap, 1, False, 0, 0, 0); end;\n"
      "procedure NoPicture; begin ApplyColorWash(nil, 0, 0.5); end;\n"
      "begin\nend.\n";

  static QImage Pixels(int Width, int Height, std::initializer_list<QRgb> Values) {
    QImage image(Width, Height, QImage::Format_RGB32);
    auto it = Values.begin();
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) image.setPixel(x, y, it == Values.end() ? qRgb(255, 255, 255) : *it++);
    return image;
  }
  static QRgb At(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) & 0xFFFFFF; }

  fs::path FFolder;
  script::TDCScripter FScripter;
  std::string FError;
};

TEST_F(BitmapRoutines, ThePanelHoldsWhatTheRoutineMadeOfItsPicture) {
  const QRgb red = qRgb(255, 0, 0), fuchsia = qRgb(255, 0, 255), lime = qRgb(0, 255, 0), white = qRgb(255, 255, 255);
  // a quarter of blue washed over: each channel 0.75 of its own and 0.25 of the wash's, rounded
  SetPicture(1, Pixels(2, 1, {red, qRgb(100, 200, 52)}));
  Call("Wash");
  EXPECT_EQ(At(Picture(1), 0, 0), qRgb(191, 0, 64) & 0xFFFFFF);
  EXPECT_EQ(At(Picture(1), 1, 0), qRgb(75, 150, 103) & 0xFFFFFF);

  // by the picture's handle: fuchsia pixels become lime, others stay
  SetPicture(1, Pixels(2, 1, {fuchsia, red}));
  Call("KeyByHandle");
  EXPECT_EQ(At(Picture(1), 0, 0), lime & 0xFFFFFF);
  EXPECT_EQ(At(Picture(1), 1, 0), red & 0xFFFFFF);

  // an indexed picture: its colour table's fuchsia entry becomes lime, and so the pixels of that entry
  QImage indexed(2, 1, QImage::Format_Indexed8);
  indexed.setColorTable({red, fuchsia});
  indexed.setPixel(0, 0, 1);
  indexed.setPixel(1, 0, 0);
  SetPicture(1, indexed);
  Call("TableEntry");
  EXPECT_EQ(At(Picture(1), 0, 0), lime & 0xFFFFFF);
  EXPECT_EQ(At(Picture(1), 1, 0), red & 0xFFFFFF);
  // a picture of 32-bit pixels has no colour table: nothing changes
  SetPicture(1, Pixels(1, 1, {fuchsia}));
  Call("TableEntry");
  EXPECT_EQ(At(Picture(1), 0, 0), fuchsia & 0xFFFFFF);

  // a 3 x 3 red picture centred in a 5 x 5 white one, its corners left out: offsets 1 and 1
  SetPicture(2, Pixels(3, 3, {red, red, red, red, red, red, red, red, red}));
  SetPicture(3, Pixels(5, 5, {}));
  Call("Centred");
  EXPECT_EQ(At(Picture(3), 1, 1), white & 0xFFFFFF);  // a corner of the source
  EXPECT_EQ(At(Picture(3), 2, 1), red & 0xFFFFFF);
  EXPECT_EQ(At(Picture(3), 2, 2), red & 0xFFFFFF);
  EXPECT_EQ(At(Picture(3), 3, 3), white & 0xFFFFFF);
  EXPECT_EQ(At(Picture(3), 0, 2), white & 0xFFFFFF);
  // at offsets 3 and -1 the part outside the target is left away
  SetPicture(3, Pixels(5, 5, {}));
  Call("Offset");
  EXPECT_EQ(At(Picture(3), 3, 0), red & 0xFFFFFF);
  EXPECT_EQ(At(Picture(3), 4, 1), red & 0xFFFFFF);
  EXPECT_EQ(At(Picture(3), 4, 2), white & 0xFFFFFF);
  EXPECT_EQ(At(Picture(3), 2, 0), white & 0xFFFFFF);
  Call("SizeOfPicture");
  EXPECT_EQ(Panel(3)->Caption().toStdString(), "5x5");

  // the top-left pixel (100, 100, 100) takes the target (200, 50, 0): red doubled, green halved, blue none,
  // clamped to 255
  SetPicture(1, Pixels(2, 1, {qRgb(100, 100, 100), qRgb(160, 30, 255)}));
  Call("Tint");
  EXPECT_EQ(At(Picture(1), 0, 0), qRgb(200, 50, 0) & 0xFFFFFF);
  EXPECT_EQ(At(Picture(1), 1, 0), qRgb(255, 15, 0) & 0xFFFFFF);

  // a box blur of radius 1 over a row of three: the averages of the pixels inside the image
  SetPicture(1, Pixels(3, 1, {qRgb(0, 0, 0), qRgb(90, 90, 90), qRgb(30, 30, 30)}));
  SetPicture(2, Pixels(3, 1, {}));
  Call("Blur");
  EXPECT_EQ(At(Picture(2), 0, 0), qRgb(45, 45, 45) & 0xFFFFFF);
  EXPECT_EQ(At(Picture(2), 1, 0), qRgb(40, 40, 40) & 0xFFFFFF);
  EXPECT_EQ(At(Picture(2), 2, 0), qRgb(60, 60, 60) & 0xFFFFFF);
}

TEST_F(BitmapRoutines, WhatIsNoPictureOrCanvasIsTheScriptsError) {
  SetPicture(1, Pixels(3, 1, {}));
  SetPicture(3, Pixels(2, 1, {}));
  const struct {
    const char* Routine;
    const char *Starts, *Ends;  // the error's text
  } cases[] = {
      {"CanvasAsBitmap", "ChangeBitmapColor: ", " is no bitmap handle"},
      {"NumberAsBitmap", "ChangeBitmapToButtonFace: 12345", " is no bitmap handle"},
      {"BitmapAsCanvas", "DrawVerticalGradient: ", " is no device context handle"},
      {"GradientOutsidePaint", "Canvas does not allow drawing", ""},
      {"CellOutsidePaint", "Canvas does not allow drawing", ""},
      {"SmallBlurTarget", "BlurBitmap: the target must be a 32-bit picture at least as large as the source", ""},
      {"NoPicture", "ApplyColorWash needs an object", ""},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.Routine);
    EXPECT_EQ(error.rfind(c.Starts, 0), 0u) << c.Routine << ": " << error;
    EXPECT_TRUE(error.size() >= std::strlen(c.Ends) && error.compare(error.size() - std::strlen(c.Ends), std::string::npos, c.Ends) == 0)
        << c.Routine << ": " << error;
  }
  // the refused blur left its target as it was
  EXPECT_EQ(At(Picture(3), 0, 0), qRgb(255, 255, 255) & 0xFFFFFF);
}

}  // namespace
