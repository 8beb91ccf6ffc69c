#include "controls/scroll_skins.h"

#include <cmath>

namespace controls {

namespace {

const QRgb kKey = qRgb(255, 0, 255);  // the glyph and gripper cells' transparent colour (top-left pixel)

QRgb Mix(QRgb a, QRgb b, double t) {
  auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return qRgb(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)));
}

QImage Opaque(int w, int h, QRgb fill) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(fill);
  return img;
}

void Fill(QImage& img, int x, int y, int w, int h, QRgb c) {
  for (int j = std::max(0, y); j < std::min(img.height(), y + h); ++j)
    for (int i = std::max(0, x); i < std::min(img.width(), x + w); ++i) img.setPixel(i, j, c);
}

void Frame(QImage& img, int x, int y, int w, int h, QRgb c) {
  Fill(img, x, y, w, 1, c);
  Fill(img, x, y + h - 1, w, 1, c);
  Fill(img, x, y, 1, h, c);
  Fill(img, x + w - 1, y, 1, h, c);
}

// A gradient across a cell: along x when acrossX, else along y.
void Gradient(QImage& img, int x, int y, int w, int h, QRgb from, QRgb to, bool acrossX) {
  int n = acrossX ? w : h;
  for (int k = 0; k < n; ++k) {
    QRgb c = Mix(from, to, n > 1 ? double(k) / (n - 1) : 0);
    if (acrossX)
      Fill(img, x + k, y, 1, h, c);
    else
      Fill(img, x, y + k, w, 1, c);
  }
}

// Cell colours by state: normal, hot, pressed, disabled.
struct TFace {
  QRgb Border, Light, Dark;
};
const TFace kFaces[4] = {
    {qRgb(190, 207, 246), qRgb(241, 246, 255), qRgb(197, 213, 252)},
    {qRgb(151, 177, 235), qRgb(253, 255, 255), qRgb(182, 206, 255)},
    {qRgb(131, 158, 216), qRgb(165, 189, 245), qRgb(209, 223, 254)},
    {qRgb(232, 232, 223), qRgb(244, 243, 238), qRgb(238, 237, 229)},
};

// 17 x 68: four arrow-button faces.
QImage Arrows() {
  QImage img = Opaque(17, 68, qRgb(255, 255, 255));
  for (int s = 0; s < 4; ++s) {
    Gradient(img, 1, s * 17 + 1, 15, 15, kFaces[s].Light, kFaces[s].Dark, false);
    Frame(img, 0, s * 17, 17, 17, kFaces[s].Border);
  }
  return img;
}

// 9 x 144: sixteen 9 x 9 chevrons; rows 0-3 up, 4-7 down, 8-11 left, 12-15 right, each by state.
QImage ArrowGlyphs() {
  QImage img = Opaque(9, 144, kKey);
  const QRgb ink[4] = {qRgb(77, 97, 133), qRgb(77, 97, 133), qRgb(77, 97, 133), qRgb(201, 199, 186)};
  for (int dir = 0; dir < 4; ++dir) {
    for (int s = 0; s < 4; ++s) {
      int y0 = (dir * 4 + s) * 9;
      // A chevron two pixels thick: its tip at the cell's middle, its arms reaching 3 pixels back.
      for (int k = 0; k <= 3; ++k) {
        for (int t = 0; t < 2; ++t) {
          int along = 3 + k + t, across1 = 4 - k, across2 = 4 + k;
          switch (dir) {
            case 0: Fill(img, across1, y0 + along, 1, 1, ink[s]), Fill(img, across2, y0 + along, 1, 1, ink[s]); break;
            case 1: Fill(img, across1, y0 + 8 - along, 1, 1, ink[s]), Fill(img, across2, y0 + 8 - along, 1, 1, ink[s]); break;
            case 2: Fill(img, along, y0 + across1, 1, 1, ink[s]), Fill(img, along, y0 + across2, 1, 1, ink[s]); break;
            default: Fill(img, 8 - along, y0 + across1, 1, 1, ink[s]), Fill(img, 8 - along, y0 + across2, 1, 1, ink[s]); break;
          }
        }
      }
    }
  }
  return img;
}

// 17 x 68: four shaft cells; the shade runs across the bar.
QImage Shaft(bool horizontal) {
  QImage img = Opaque(17, 68, qRgb(255, 255, 255));
  const QRgb base[4] = {qRgb(243, 241, 236), qRgb(238, 237, 229), qRgb(202, 210, 232), qRgb(247, 246, 243)};
  for (int s = 0; s < 4; ++s) {
    Gradient(img, 0, s * 17, 17, 17, Mix(base[s], qRgb(255, 255, 255), 0.6), base[s], horizontal ? false : true);
    if (horizontal)
      Fill(img, 0, s * 17, 17, 1, Mix(base[s], qRgb(0, 0, 0), 0.08));
    else
      Fill(img, 0, s * 17, 1, 17, Mix(base[s], qRgb(0, 0, 0), 0.08));
  }
  return img;
}

// Thumb cells: 22 x 15 (horizontal) or 15 x 22 (vertical), four by state.
QImage Thumb(bool horizontal) {
  const int cw = horizontal ? 22 : 15, ch = horizontal ? 15 : 22;
  QImage img = Opaque(cw, 4 * ch, qRgb(255, 255, 255));
  for (int s = 0; s < 4; ++s) {
    Gradient(img, 1, s * ch + 1, cw - 2, ch - 2, kFaces[s].Light, kFaces[s].Dark, !horizontal);
    Frame(img, 0, s * ch, cw, ch, kFaces[s].Border);
  }
  return img;
}

// 8 x 32: four gripper cells, four ridges across the thumb with a light and a dark line each.
QImage Gripper(bool horizontal) {
  QImage img = Opaque(8, 32, kKey);
  const QRgb light[4] = {qRgb(238, 244, 254), qRgb(252, 253, 255), qRgb(207, 221, 253), qRgb(247, 247, 244)};
  const QRgb dark[4] = {qRgb(140, 176, 248), qRgb(156, 189, 254), qRgb(131, 158, 216), qRgb(216, 216, 206)};
  for (int s = 0; s < 4; ++s) {
    for (int r = 0; r < 4; ++r) {
      int at = 2 * r;
      if (horizontal) {
        Fill(img, at, s * 8 + 1, 1, 6, light[s]);
        Fill(img, at + 1, s * 8 + 1, 1, 6, dark[s]);
      } else {
        Fill(img, 1, s * 8 + at, 6, 1, light[s]);
        Fill(img, 1, s * 8 + at + 1, 6, 1, dark[s]);
      }
    }
  }
  return img;
}

// 8 x 8: the classic shaft's checker of white and light grey, which follows the system colours.
QImage StdScrollPattern() {
  QImage img = Opaque(8, 8, qRgb(255, 255, 255));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x + y) % 2) img.setPixel(x, y, qRgb(0xC0, 0xC0, 0xC0));
  return img;
}

}  // namespace

QImage MakeScrollSkin(const std::string& name) {
  if (name == "SCROLLARROWS") return Arrows();
  if (name == "SCROLLARROWGLYPHS") return ArrowGlyphs();
  if (name == "SCROLLSHAFTHORIZONTAL") return Shaft(true);
  if (name == "SCROLLSHAFTVERTICAL") return Shaft(false);
  if (name == "SCROLLTHUMBHORIZONTAL") return Thumb(true);
  if (name == "SCROLLTHUMBVERTICAL") return Thumb(false);
  if (name == "SCROLLTHUMBGRIPPERHORIZONTAL") return Gripper(true);
  if (name == "SCROLLTHUMBGRIPPERVERTICAL") return Gripper(false);
  if (name == "STDSCROLLPATTERN") return StdScrollPattern();
  return QImage();
}

}  // namespace controls
