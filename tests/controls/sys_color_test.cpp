/*
 * Changes the application's palette and checks that the new colours reach the system colour table
 * and a button painted from it, and that they no longer do once the listener is removed. Palette
 * and table belong to the whole process, so the test puts the palette back itself and leaves the
 * table to the look guard.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPalette>

#include "controls/sys_color_listener.h"
#include "controls/xp_buttons.h"
#include "rtl/colors.h"
#include "test_support.h"

using namespace controls;

namespace {

// qRgb gives opaque colours, so the alpha is forced to 0xFF to make the two comparable.
QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

TEST(SysColors, APaletteChangeReachesTheTableAndTheControls) {
  test::TLookGuard look(0);  // the classic look paints straight from the system colours
  const QPalette original = QApplication::palette();
  TXPBitBtn button;
  button.resize(75, 25);
  ASSERT_EQ(At(button.grab().toImage(), 30, 12), qRgb(212, 208, 200));  // the classic face

  InstallSysColorListener();
  InstallSysColorListener();  // once is enough
  QPalette pal = original;
  pal.setColor(QPalette::Button, QColor(10, 120, 200));
  pal.setColor(QPalette::Highlight, QColor(200, 0, 100));
  pal.setColor(QPalette::Disabled, QPalette::Text, QColor(90, 91, 92));
  QApplication::setPalette(pal);
  EXPECT_EQ(rtl::GetSysColor(rtl::COLOR_BTNFACE), rtl::RGBColor(10, 120, 200));
  EXPECT_EQ(rtl::GetSysColor(rtl::COLOR_HIGHLIGHT), rtl::RGBColor(200, 0, 100));
  EXPECT_EQ(rtl::GetSysColor(rtl::COLOR_GRAYTEXT), rtl::RGBColor(90, 91, 92));
  QImage repainted = button.grab().toImage();
  EXPECT_EQ(At(repainted, 30, 12), qRgb(10, 120, 200));  // painted again in the new face
  QDir().mkpath(QUILL_BUILD_DIR "/gallery");
  EXPECT_TRUE(repainted.save(QUILL_BUILD_DIR "/gallery/button_after_palette_change.png"));

  // Without the listener a change leaves the table alone.
  RemoveSysColorListener();
  pal.setColor(QPalette::Button, QColor(1, 2, 3));
  QApplication::setPalette(pal);
  EXPECT_EQ(rtl::GetSysColor(rtl::COLOR_BTNFACE), rtl::RGBColor(10, 120, 200));
  RemoveSysColorListener();
  // Done after the listener is gone, so the restored palette is not written into the table.
  QApplication::setPalette(original);
}

}  // namespace
