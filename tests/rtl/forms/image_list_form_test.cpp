/*
 * Checks the shared image list form by its lifetime and by the pixels it hands out. One test
 * drives the create and free functions around the single shared instance; the other builds a list
 * of its own and reads images through the status table and the error level table. Blank and Centre
 * reduce an image to one fact each for the comparisons. The distinct status images end up in one
 * picture in the build folder.
 */
#include "rtl/forms/image_list_form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <set>

#include "rtl/workspace.h"

using namespace rtl;

namespace {

// The alpha byte alone decides, so colour bits under zero alpha do not count; a null image is
// blank as well, having no pixels to visit.
bool Blank(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return false;
  return true;
}

// Forces alpha to 255 so that the result can be compared with a qRgb value, which is opaque.
QRgb Centre(const QImage& image) { return image.pixel(8, 8) | 0xFF000000u; }

TEST(ImageListForm, MadeOnceAndFreed) {
  FreeImageListForm();
  EXPECT_EQ(ImageListForm(), nullptr);
  CreateImageListForm();
  TImageListForm* first = ImageListForm();
  ASSERT_NE(first, nullptr);
  CreateImageListForm();
  EXPECT_EQ(ImageListForm(), first);
  FreeImageListForm();
  EXPECT_EQ(ImageListForm(), nullptr);
  FreeImageListForm();  // freeing twice is harmless
}

TEST(ImageListForm, TheStatusTableFindsItsImages) {
  TImageListForm list;
  ASSERT_EQ(list.Count(), 178);  // the highest status index is 177
  EXPECT_TRUE(list.Image(-1).isNull());
  EXPECT_TRUE(list.Image(178).isNull());
  EXPECT_TRUE(Blank(list.Image(0)));
  EXPECT_TRUE(Blank(list.Image(159)));

  std::set<int> indexes;
  for (const auto& status : cVersionControlStatuses) {
    SCOPED_TRACE(status.Text);
    if (status.ImageIndex < 0) continue;
    QImage image = list.Image(status.ImageIndex);
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_FALSE(Blank(image));
    indexes.insert(status.ImageIndex);
  }
  EXPECT_EQ(indexes.size(), 18u);  // 160 to 177, two shared
  for (int a : indexes)
    for (int b : indexes)
      if (a < b) {
        EXPECT_NE(list.Image(a), list.Image(b)) << a << " / " << b;
      }

  // Pixel probes: the colours say the state.
  const struct {
    int Index;
    QRgb Colour;
  } probes[] = {{160, qRgb(0, 150, 0)}, {176, qRgb(0, 150, 0)}, {175, qRgb(210, 30, 30)},
                {174, qRgb(40, 90, 210)}, {164, qRgb(0, 150, 0)}, {161, qRgb(255, 255, 255)}};
  for (const auto& p : probes) EXPECT_EQ(Centre(list.Image(p.Index)), p.Colour) << p.Index;
  // The message panel's error levels: a dot in the level's colour.
  const QRgb levels[4] = {qRgb(0, 128, 0), qRgb(102, 102, 255), qRgb(255, 128, 64), qRgb(255, 0, 0)};
  for (int level = 0; level < 4; ++level) EXPECT_EQ(Centre(list.Image(cErrorLevelImageIndex[level])), levels[level]);

  // The images side by side, twice their size, for a person to look at.
  QImage strip(18 * 36, 36, QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::white);
  QPainter painter(&strip);
  int x = 0;
  for (int index : indexes) {
    painter.drawImage(QRect(x + 2, 2, 32, 32), list.Image(index));
    x += 36;
  }
  painter.end();
  QDir().mkpath(QUILL_BUILD_DIR "/gallery");
  EXPECT_TRUE(strip.save(QUILL_BUILD_DIR "/gallery/image_list.png"));
}

}  // namespace
