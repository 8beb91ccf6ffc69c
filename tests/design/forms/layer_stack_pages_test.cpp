// The heading of a printed layer-stack page: a long board path loses folders, never the board's name.
#include "host/outputs/layer_stack_pages.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace {

TEST(LayerStackPages, AHeadingGivesUpFoldersNeverTheBoardsName) {
  QFont font("DejaVu Sans");
  font.setPixelSize(18);
  const QFontMetrics metrics(font);
  const std::string folders = "/home/someone/projects/customer-boards/revision-b/layout";
  const auto width = [&](const QString& s) { return metrics.horizontalAdvance(s); };

  // it fits: as it is
  outputs::TFittedHeading fitted = outputs::FitHeading(font, "Layer stack of /b/four.qbd", 714);
  EXPECT_EQ(fitted.Text.toStdString(), "Layer stack of /b/four.qbd");
  EXPECT_EQ(fitted.PixelSize, 18);

  // too wide: the outer folders go, as few as need to, and the rest fits
  const QString full = QString::fromStdString("Layer stack of " + folders + "/four.qbd");
  const int box = width("Layer stack of \u2026/revision-b/layout/four.qbd") + 2;
  ASSERT_LT(box, width(full));
  fitted = outputs::FitHeading(font, full.toStdString(), box);
  EXPECT_EQ(fitted.Text.toStdString(), "Layer stack of \u2026/revision-b/layout/four.qbd");
  EXPECT_EQ(fitted.PixelSize, 18);

  // not even the name fits at this size: the font grows smaller rather than the name being cut, and at the
  // smaller size as many of the inner folders stay as fit
  const std::string name = "a-board-whose-name-alone-is-longer-than-the-page-is-wide.qbd";
  ASSERT_GT(width(QString::fromStdString("Layer stack of \u2026/" + name)), 400);
  fitted = outputs::FitHeading(font, "Layer stack of " + folders + "/" + name, 400);
  const std::string text = fitted.Text.toStdString();
  EXPECT_EQ(text.rfind("Layer stack of \u2026/", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - name.size() - 1), "/" + name) << text;
  EXPECT_LT(fitted.PixelSize, 18);
  EXPECT_GE(fitted.PixelSize, outputs::cSmallestHeading);
  QFont smaller = font;
  smaller.setPixelSize(fitted.PixelSize);
  EXPECT_LE(QFontMetrics(smaller).horizontalAdvance(fitted.Text), 400) << text;
}

}  // namespace
