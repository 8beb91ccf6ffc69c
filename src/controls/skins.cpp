/*
 * Draws the bitmaps of the emulated XP look, plus a few classic ones, in memory and hands them out
 * by name. SkinImage looks a name up in the table from Makers, runs the drawing function found
 * there on first use and caches the result; PremultipliedSkin keeps a second cache of the same
 * images in another pixel format. The drawing functions build on the small painters at the top and
 * lay out their states as equal cells in one strip, so whoever cuts a strip up depends on cell
 * size and order. Some strips carry real alpha, while others sit on an opaque magenta background.
 * Scroll-bar images come from MakeScrollSkin and pass through the same table and caches.
 */
#include "controls/skins.h"

#include <QPainter>
#include <cmath>
#include <functional>
#include <map>

#include "controls/scroll_skins.h"

namespace controls {

namespace {

// ---- small pixel painters ----

QRgb Rgb(int r, int g, int b, int a = 255) { return qRgba(r, g, b, a); }

// Blends the four channels separately, alpha included: t = 0 gives a, t = 1 gives b. Keep t within
// 0..1, because the result is not clamped and qRgba keeps just the low eight bits of a channel.
// Halves round away from zero, so 255 to 214 at t = 0.5 is 234.5 and becomes 235.
QRgb Lerp(QRgb a, QRgb b, double t) {
  auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return qRgba(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)), m(qAlpha(a), qAlpha(b)));
}

// The default fill of 0 is fully transparent. The format is not premultiplied, so later steps can
// change a pixel's alpha without rescaling its colour.
QImage Blank(int w, int h, QRgb fill = 0) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(fill);
  return img;
}

// Overwrites the pixel and never blends, which is why drawing with colour 0 erases. Clipping is
// against the whole image, not the cell, so a shape that leaves its cell paints into the
// neighbouring one.
void Put(QImage& img, int x, int y, QRgb c) {
  if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) img.setPixel(x, y, c);
}

// A width or height of zero or less draws nothing.
void Fill(QImage& img, int x, int y, int w, int h, QRgb c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) Put(img, i, j, c);
}

// Dividing by h - 1 makes the first row exactly top and the last exactly bottom. A single row
// would divide by zero, so it takes the top colour.
void VGradient(QImage& img, int x, int y, int w, int h, QRgb top, QRgb bottom) {
  for (int j = 0; j < h; ++j) Fill(img, x, y + j, w, 1, Lerp(top, bottom, h > 1 ? double(j) / (h - 1) : 0));
}

// The same scheme as VGradient, column by column.
void HGradient(QImage& img, int x, int y, int w, int h, QRgb left, QRgb right) {
  for (int i = 0; i < w; ++i) Fill(img, x + i, y, 1, h, Lerp(left, right, w > 1 ? double(i) / (w - 1) : 0));
}

// The outline lies inside the box, so a frame inset by one pixel needs a width and height smaller
// by two.
void Frame(QImage& img, int x, int y, int w, int h, QRgb c) {
  Fill(img, x, y, w, 1, c);
  Fill(img, x, y + h - 1, w, 1, c);
  Fill(img, x, y, 1, h, c);
  Fill(img, x + w - 1, y, 1, h, c);
}

// Cuts the corners of a cell to make it look rounded: the corner pixel goes, its neighbours fade.
void RoundCorners(QImage& img, int x, int y, int w, int h) {
  // Run this after the cell's fill and frame, which would otherwise paint the corners solid again.
  // The cell must lie wholly inside the image, since pixel(), unlike Put, does not clip.
  const int cx[] = {x, x + w - 1}, cy[] = {y, y + h - 1};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      Put(img, cx[i], cy[j], 0);
      int dx = i == 0 ? 1 : -1, dy = j == 0 ? 1 : -1;
      // The neighbours are read back so that they keep their colour and lose just half their
      // alpha: an opaque 255 becomes 127.
      QRgb a = img.pixel(cx[i] + dx, cy[j]), b = img.pixel(cx[i], cy[j] + dy);
      Put(img, cx[i] + dx, cy[j], qRgba(qRed(a), qGreen(a), qBlue(a), qAlpha(a) / 2));
      Put(img, cx[i], cy[j] + dy, qRgba(qRed(b), qGreen(b), qBlue(b), qAlpha(b) / 2));
    }
  }
}

// A filled triangle pointing in a direction (0 up, 1 down, 2 left, 3 right) inside a w x h box at (x, y).
void Arrow(QImage& img, int x, int y, int w, int h, int dir, QRgb c) {
  if (dir <= 1) {
    // Each row is two pixels wider than the one nearer the tip, so a width of w allows at most (w
    // + 1) / 2 rows. A 7 x 4 box gives rows 1, 3, 5 and 7 wide. A 10 x 7 box gives 5 rows, at most
    // 9 wide, centred one pixel down, and its last column stays empty.
    int rows = std::min(h, (w + 1) / 2);
    int top = y + (h - rows) / 2;
    for (int r = 0; r < rows; ++r) {
      int half = dir == 0 ? r : rows - 1 - r;
      int mid = x + (w - 1) / 2;
      Fill(img, mid - half, top + r, 2 * half + 1, 1, c);
    }
  } else {
    // The same computation with the axes exchanged: columns grow or shrink by two pixels in
    // height.
    int cols = std::min(w, (h + 1) / 2);
    int left = x + (w - cols) / 2;
    for (int k = 0; k < cols; ++k) {
      int half = dir == 2 ? k : cols - 1 - k;
      int mid = y + (h - 1) / 2;
      Fill(img, left + k, mid - half, 1, 2 * half + 1, c);
    }
  }
}

// ---- palettes of the emulated XP look ----
const QRgb kXPBorder = Rgb(0, 60, 116);
const QRgb kXPFaceTop = Rgb(255, 255, 255), kXPFaceBottom = Rgb(214, 208, 197);
const QRgb kXPHot = Rgb(255, 200, 60);
// Runs from dark to light, the reverse of the normal face, so that a pressed button looks sunken.
const QRgb kXPPressedTop = Rgb(209, 204, 193), kXPPressedBottom = Rgb(240, 240, 234);
const QRgb kXPDisabledBorder = Rgb(201, 199, 186), kXPDisabledFace = Rgb(245, 244, 234);
const QRgb kXPDefault = Rgb(105, 130, 238);
const QRgb kCaptionTop = Rgb(0, 88, 238), kCaptionBottom = Rgb(2, 60, 190);
const QRgb kCaptionInactiveTop = Rgb(122, 150, 223), kCaptionInactiveBottom = Rgb(157, 185, 235);
// Opaque magenta as the background of StdArrows, GlyphStrip and KindGlyph. It is still there in
// the images that SkinImage and PremultipliedSkin return.
const QRgb kKey = Rgb(255, 0, 255);
// Folder compares its ink with kGlyph to recognise the enabled cell, so the enabled ink that
// GlyphStrip passes must stay this value.
const QRgb kGlyph = Rgb(0, 0, 0), kGlyphDisabled = Rgb(161, 161, 146);

// Push-button cells 20 x 23: normal, hot, pressed, disabled, defaulted.
QImage PushButton() {
  // Five cells of 23 rows make the 115 rows of the strip.
  QImage img = Blank(20, 115);
  for (int state = 0; state < 5; ++state) {
    int y = state * 23;
    bool disabled = state == 3;
    if (state == 2)
      VGradient(img, 0, y, 20, 23, kXPPressedTop, kXPPressedBottom);
    else if (disabled)
      Fill(img, 0, y, 20, 23, kXPDisabledFace);
    else
      VGradient(img, 0, y, 20, 23, kXPFaceTop, kXPFaceBottom);
    Frame(img, 0, y, 20, 23, disabled ? kXPDisabledBorder : kXPBorder);
    // The hot and defaulted rings sit one pixel inside the border, hence 18 x 21, and leave the
    // border itself visible.
    if (state == 1) Frame(img, 1, y + 1, 18, 21, kXPHot);
    if (state == 4) Frame(img, 1, y + 1, 18, 21, kXPDefault);
    RoundCorners(img, 0, y, 20, 23);
  }
  return img;
}

// Check-box cells 13 x 13: unchecked, checked, mixed, each normal, hot, pressed, disabled.
QImage CheckBox() {
  QImage img = Blank(13, 156);
  for (int mark = 0; mark < 3; ++mark) {
    for (int state = 0; state < 4; ++state) {
      // The mark selects a group of four cells and the state a cell in it: checked and pressed is
      // (1 * 4 + 2) * 13 = row 78.
      int y = (mark * 4 + state) * 13;
      bool disabled = state == 3;
      QRgb border = disabled ? kXPDisabledBorder : Rgb(28, 81, 128);
      if (state == 2)
        VGradient(img, 1, y + 1, 11, 11, Rgb(176, 176, 167), Rgb(243, 243, 238));
      else if (disabled)
        Fill(img, 1, y + 1, 11, 11, Rgb(255, 255, 255));
      else
        VGradient(img, 1, y + 1, 11, 11, Rgb(220, 220, 215), Rgb(255, 255, 255));
      Frame(img, 0, y, 13, 13, border);
      // Covers the outermost pixels of the face, leaving 9 x 9 for the mark; the tick and the
      // square both stay inside that.
      if (state == 1) Frame(img, 1, y + 1, 11, 11, kXPHot);
      QRgb ink = disabled ? kGlyphDisabled : Rgb(33, 161, 33);
      if (mark == 1) {
        // A tick: down from (3,5) to (5,7), then up to (9,3), three pixels thick.
        for (int t = 0; t < 3; ++t) {
          for (int i = 0; i <= 2; ++i) Put(img, 3 + i, y + 5 + i + t, ink);
          for (int i = 0; i <= 4; ++i) Put(img, 5 + i, y + 7 - i + t, ink);
        }
      } else if (mark == 2) {
        Fill(img, 3, y + 3, 7, 7, ink);
      }
    }
  }
  return img;
}

// Button faces 15 x 16 stacked: normal, hot, pressed, disabled; a gradient between two colours per state.
QImage ButtonFaces(const QRgb (&shades)[3][2], bool rounded) {
  // The shades cover just the first three states. The fourth, disabled, has the same flat colour
  // at top and bottom and a grey border whatever the caller passes.
  QImage img = Blank(15, 64);
  for (int state = 0; state < 4; ++state) {
    int y = state * 16;
    QRgb top = Rgb(244, 243, 238), bottom = top;
    // The test also keeps state 3 from indexing past the end of shades.
    if (state < 3) top = shades[state][0], bottom = shades[state][1];
    VGradient(img, 0, y, 15, 16, top, bottom);
    Frame(img, 0, y, 15, 16, state == 3 ? kXPDisabledBorder : Rgb(255, 255, 255));
    if (rounded) RoundCorners(img, 0, y, 15, 16);
  }
  return img;
}

// All four spin directions share this face; the arrow is a separate image from SpinGlyph.
QImage SpinButton() {
  static const QRgb shades[3][2] = {{Rgb(198, 211, 247), Rgb(180, 200, 246)},
                                    {Rgb(218, 230, 255), Rgb(200, 218, 255)},
                                    {Rgb(152, 178, 238), Rgb(177, 196, 244)}};
  return ButtonFaces(shades, true);
}

QImage ComboButton() {
  static const QRgb shades[3][2] = {{Rgb(193, 211, 251), Rgb(168, 194, 250)},
                                    {Rgb(214, 232, 255), Rgb(189, 214, 255)},
                                    {Rgb(139, 165, 228), Rgb(168, 190, 240)}};
  return ButtonFaces(shades, false);
}

// The cell is 7 x 6 for up and down, 6 x 7 for left and right. Up and down arrows get a box of 4
// rows starting one row down; for left and right Arrow centres its 4 columns itself. Both leave
// one blank pixel before and after the arrow.
QImage SpinGlyph(int dir) {
  bool vertical = dir <= 1;
  int w = vertical ? 7 : 6, h = vertical ? 6 : 7;
  QImage img = Blank(w, 4 * h);
  for (int state = 0; state < 4; ++state)
    Arrow(img, 0, state * h + (vertical ? 1 : 0), w, vertical ? 4 : h, dir,
          state == 3 ? kGlyphDisabled : Rgb(77, 97, 133));
  return img;
}

// The classic 8 x 8 arrows on magenta: rows down, up, right, left; enabled left, disabled right.
QImage StdArrows() {
  QImage img = Blank(16, 32, kKey);
  // Translates the row order into Arrow's direction codes: down, up, right, left.
  const int dirs[] = {1, 0, 3, 2};
  for (int row = 0; row < 4; ++row) {
    Arrow(img, 0, row * 8 + 1, 8, 6, dirs[row], kGlyph);
    // The white copy lies one pixel right and down and must be drawn first; the grey arrow then
    // covers all but its edge, which gives the etched disabled look.
    Arrow(img, 9, row * 8 + 2, 8, 6, dirs[row], Rgb(255, 255, 255));
    Arrow(img, 8, row * 8 + 1, 8, 6, dirs[row], Rgb(128, 128, 128));
  }
  return img;
}

// Two-cell glyph strips of the button edits: enabled left, disabled right, on magenta.
QImage GlyphStrip(int cellW, int h, const std::function<void(QImage&, int x, QRgb ink)>& draw) {
  // The same callback draws both cells and learns which one it is in from x and the ink, so it
  // must add x to each horizontal position.
  QImage img = Blank(2 * cellW, h, kKey);
  draw(img, 0, kGlyph);
  draw(img, cellW, Rgb(128, 128, 128));
  return img;
}

QImage ComboArrow(int cellW, int h) {
  return GlyphStrip(cellW, h, [cellW, h](QImage& img, int x, QRgb ink) { Arrow(img, x, 0, cellW, h, 1, ink); });
}

QImage Ellipsis() {
  return GlyphStrip(10, 4, [](QImage& img, int x, QRgb ink) {
    for (int d = 0; d < 3; ++d) Fill(img, x + 1 + d * 3, 1, 2, 2, ink);
  });
}

QImage Folder() {
  return GlyphStrip(12, 11, [](QImage& img, int x, QRgb ink) {
    Frame(img, x + 1, 3, 10, 7, ink);
    Fill(img, x + 1, 2, 4, 1, ink);
    // The ink tells the cells apart: yellow inside for the enabled folder, light grey for the
    // disabled one. Row 4 inside the outline is left in the background colour.
    Fill(img, x + 2, 5, 8, 4, ink == kGlyph ? Rgb(240, 200, 80) : Rgb(210, 210, 210));
  });
}

QImage FileName() {
  return GlyphStrip(12, 11, [](QImage& img, int x, QRgb ink) {
    Frame(img, x + 2, 0, 8, 11, ink);
    // The page is painted opaque white; otherwise the magenta background would show between the
    // text lines.
    Fill(img, x + 3, 1, 6, 9, Rgb(255, 255, 255));
    for (int l = 0; l < 3; ++l) Fill(img, x + 4, 3 + 2 * l, 4, 1, ink);
  });
}

// Button-kind glyphs: two 16 x 16 cells (enabled, disabled) on magenta.
QImage KindGlyph(const std::string& kind) {
  // A kind that matches no branch leaves both cells plain magenta.
  QImage img = Blank(32, 16, kKey);
  for (int cell = 0; cell < 2; ++cell) {
    int x = cell * 16;
    // In the second cell all three inks are the same grey, so the branches below need no disabled
    // case of their own.
    QRgb ink = cell ? Rgb(128, 128, 128) : Rgb(0, 128, 0);
    QRgb red = cell ? Rgb(128, 128, 128) : Rgb(192, 0, 0);
    QRgb blue = cell ? Rgb(128, 128, 128) : Rgb(0, 0, 160);
    if (kind == "BBOK" || kind == "BBYES" || kind == "BBALL") {
      for (int t = 0; t < 2; ++t) {
        // A short stroke from (3,7) down to (6,10) and a long one up to (12,4), each two pixels
        // thick.
        for (int i = 0; i < 4; ++i) Put(img, x + 3 + i, 7 + i + t, ink);
        for (int i = 0; i < 7; ++i) Put(img, x + 6 + i, 10 - i + t, ink);
      }
      if (kind == "BBALL")
        for (int t = 0; t < 2; ++t)
          for (int i = 0; i < 5; ++i) Put(img, x + 9 + i, 13 - i + t - 1, ink);
    } else if (kind == "BBCANCEL" || kind == "BBNO" || kind == "BBABORT") {
      // Two diagonals over nine rows that cross at i = 4, where 3 + 4 and 11 - 4 are both column
      // 7. The t loop thickens them sideways.
      for (int i = 0; i < 9; ++i)
        for (int t = 0; t < 2; ++t) {
          Put(img, x + 3 + i + t, 3 + i, red);
          Put(img, x + 11 - i + t, 3 + i, red);
        }
    } else if (kind == "BBHELP") {
      Frame(img, x + 5, 2, 6, 2, blue);
      Fill(img, x + 10, 3, 2, 4, blue);
      Fill(img, x + 7, 7, 3, 2, blue);
      Fill(img, x + 7, 9, 2, 2, blue);
      Fill(img, x + 7, 12, 2, 2, blue);
    } else if (kind == "BBCLOSE") {
      Frame(img, x + 3, 2, 9, 12, blue);
      Fill(img, x + 9, 7, 2, 2, ink);
    } else if (kind == "BBRETRY") {
      Frame(img, x + 3, 3, 10, 10, ink);
      Fill(img, x + 10, 1, 4, 3, ink);
      // Painting with the background colour cuts a gap into the top edge of the frame, so this has
      // to follow the Frame call.
      Fill(img, x + 7, 3, 3, 1, kKey);
    } else if (kind == "BBIGNORE") {
      Fill(img, x + 3, 7, 10, 2, blue);
      Arrow(img, x + 10, 4, 5, 8, 3, blue);
    }
  }
  return img;
}

// Progress bar: the bar (a rounded trough) and its chunks.
QImage ProgressBar(bool horizontal) {
  int w = horizontal ? 9 : 19, h = horizontal ? 19 : 9;
  QImage img = Blank(w, h, Rgb(255, 255, 255));
  if (horizontal)
    VGradient(img, 1, 1, w - 2, h - 2, Rgb(238, 238, 229), Rgb(255, 255, 255));
  else
    HGradient(img, 1, 1, w - 2, h - 2, Rgb(238, 238, 229), Rgb(255, 255, 255));
  Frame(img, 0, 0, w, h, Rgb(104, 104, 104));
  // Comes last, so that the corners of the grey frame are cleared too.
  RoundCorners(img, 0, 0, w, h);
  return img;
}

QImage ProgressChunk(bool horizontal) {
  // For the horizontal bar the shading runs down the 12 rows, for the vertical one across the 12
  // columns. The fills below leave two pixels transparent, at the right end or at the top, as the
  // gap between chunks.
  int w = horizontal ? 10 : 12, h = horizontal ? 12 : 10;
  QImage img = Blank(w, h);
  QRgb edge = Rgb(44, 209, 44), centre = Rgb(150, 237, 150);
  // Light in the middle across the bar, a blank pixel line along its end to separate the chunks.
  for (int i = 0; i < (horizontal ? h : w); ++i) {
    double t = std::abs(i - ((horizontal ? h : w) - 1) / 2.0) / (((horizontal ? h : w) - 1) / 2.0);
    QRgb c = Lerp(centre, edge, t);
    if (horizontal)
      Fill(img, 0, i, w - 2, 1, c);
    else
      Fill(img, i, 2, 1, h - 2, c);
  }
  return img;
}

// ---- themed dialog frame ----
QImage TwoCellStrip(int w, int cellH, const std::function<void(QImage&, int y, bool active)>& draw) {
  // The active window's cell is on top, the inactive one below. The callback must add y to its
  // rows.
  QImage img = Blank(w, 2 * cellH);
  draw(img, 0, true);
  draw(img, cellH, false);
  return img;
}

QImage FrameCaption() {
  return TwoCellStrip(66, 29, [](QImage& img, int y, bool active) {
    VGradient(img, 0, y, 66, 29, active ? kCaptionTop : kCaptionInactiveTop, active ? kCaptionBottom : kCaptionInactiveBottom);
    Fill(img, 0, y, 66, 1, active ? Rgb(60, 140, 255) : Rgb(170, 190, 240));
    // The rounded top corners of the window.
    for (int r = 0; r < 5; ++r) {
      // Cuts of 5, 3, 2, 1 and 1 pixels from the top row down approximate a curve. Filling with 0
      // erases what the gradient and highlight painted, so the cut comes after them.
      int cut = r == 0 ? 5 : r == 1 ? 3 : r == 2 ? 2 : 1;
      Fill(img, 0, y + r, cut, 1, 0);
      Fill(img, 66 - cut, y + r, cut, 1, 0);
    }
  });
}

QImage FrameSide(bool left) {
  return TwoCellStrip(5, 31, [left](QImage& img, int y, bool active) {
    // The dark shade belongs on the window's outside edge, so the gradient is mirrored between the
    // left and right sides.
    QRgb outer = active ? Rgb(0, 25, 207) : Rgb(117, 137, 220), inner = active ? Rgb(0, 84, 227) : Rgb(150, 170, 230);
    HGradient(img, 0, y, 5, 31, left ? outer : inner, left ? inner : outer);
  });
}

QImage FrameBottom() {
  return TwoCellStrip(49, 5, [](QImage& img, int y, bool active) {
    QRgb outer = active ? Rgb(0, 25, 207) : Rgb(117, 137, 220), inner = active ? Rgb(0, 84, 227) : Rgb(150, 170, 230);
    VGradient(img, 0, y, 49, 5, inner, outer);
  });
}

QImage CaptionButton(bool close) {
  // Eight cells of 21 rows: four states for the active window, then the same four for the inactive
  // one.
  QImage img = Blank(21, 168);
  for (int cell = 0; cell < 8; ++cell) {
    int y = cell * 21, state = cell % 4;
    bool active = cell < 4;
    QRgb top = close ? Rgb(227, 92, 59) : Rgb(61, 149, 255), bottom = close ? Rgb(192, 53, 19) : Rgb(0, 84, 227);
    // The adjustments add up in this order. An inactive cell is first lightened or flipped for its
    // state and then drawn 60% towards grey, so its states still differ slightly. For the close
    // button in cell 3, the red of the top colour goes from 227 to 211.
    if (state == 1) top = Lerp(top, Rgb(255, 255, 255), 0.3), bottom = Lerp(bottom, Rgb(255, 255, 255), 0.2);
    if (state == 2) std::swap(top, bottom);
    if (state == 3 || !active) top = Lerp(top, Rgb(200, 200, 200), 0.6), bottom = Lerp(bottom, Rgb(200, 200, 200), 0.6);
    VGradient(img, 0, y, 21, 21, top, bottom);
    // The border is slightly see-through, and RoundCorners halves its 220 to 110 beside the
    // corners.
    Frame(img, 0, y, 21, 21, Rgb(255, 255, 255, 220));
    RoundCorners(img, 0, y, 21, 21);
  }
  return img;
}

QImage CaptionGlyph(const std::string& which) {
  // Eight cells of 13 rows in the same order as CaptionButton, so one cell index fits both the
  // face and its glyph.
  QImage img = Blank(13, 104);
  for (int cell = 0; cell < 8; ++cell) {
    int y = cell * 13, state = cell % 4;
    // Disabled glyphs and all four inactive ones are the same white at reduced alpha.
    QRgb ink = state == 3 || cell >= 4 ? Rgb(255, 255, 255, 150) : Rgb(255, 255, 255);
    if (which == "CLOSEBUTTONGLYPH") {
      for (int i = 0; i < 9; ++i)
        for (int t = 0; t < 2; ++t) {
          Put(img, 2 + i + t, y + 2 + i, ink);
          Put(img, 10 - i + t, y + 2 + i, ink);
        }
    } else if (which == "MAXBUTTONGLYPH") {
      Frame(img, 2, y + 2, 9, 9, ink);
      Fill(img, 2, y + 3, 9, 2, ink);
    } else if (which == "RESTOREBUTTONGLYPH") {
      Frame(img, 4, y + 1, 7, 7, ink);
      // Clears the area of the front window before its outline is drawn; without this the rear
      // window's lines would show through it.
      Fill(img, 2, y + 4, 7, 7, 0);
      Frame(img, 2, y + 4, 7, 7, ink);
      Fill(img, 2, y + 5, 7, 1, ink);
    } else if (which == "MINBUTTONGLYPH") {
      Fill(img, 2, y + 9, 6, 2, ink);
    } else {  // help
      // Reached for any name not tested above, not just the help glyph.
      Fill(img, 4, y + 1, 5, 2, ink);
      Fill(img, 8, y + 2, 2, 3, ink);
      Fill(img, 6, y + 5, 3, 2, ink);
      Fill(img, 6, y + 7, 2, 2, ink);
      Fill(img, 6, y + 10, 2, 2, ink);
    }
  }
  return img;
}

using Maker = std::function<QImage()>;

// The table is built on the first call and lists the names that SkinImage knows. Names match
// exactly, case included, and the map keeps them sorted. An entry holds a function, so nothing is
// drawn until its image is asked for.
const std::map<std::string, Maker>& Makers() {
  static const std::map<std::string, Maker> makers = {
      {"XPPUSHBUTTON", PushButton},
      {"XPCHECKBOX", CheckBox},
      {"XPCOMBOBUTTON", ComboButton},
      {"XPCOMBO", [] { return ComboArrow(10, 7); }},
      {"STDCOMBO", [] { return ComboArrow(9, 5); }},
      {"XPELLIPSIS", Ellipsis},
      {"XPDIR", Folder},
      {"XPFILENAME", FileName},
      {"XPSPINBTNUP", SpinButton},
      {"XPSPINBTNDOWN", SpinButton},
      {"XPSPINBTNLEFT", SpinButton},
      {"XPSPINBTNRIGHT", SpinButton},
      {"XPSPINGLYPHUP", [] { return SpinGlyph(0); }},
      {"XPSPINGLYPHDOWN", [] { return SpinGlyph(1); }},
      {"XPSPINGLYPHLEFT", [] { return SpinGlyph(2); }},
      {"XPSPINGLYPHRIGHT", [] { return SpinGlyph(3); }},
      {"STDARROWS", StdArrows},
      {"XPPROGRESSBARHORZ", [] { return ProgressBar(true); }},
      {"XPPROGRESSBARVERT", [] { return ProgressBar(false); }},
      {"XPPROGRESSCHUNKHORZ", [] { return ProgressChunk(true); }},
      {"XPPROGRESSCHUNKVERT", [] { return ProgressChunk(false); }},
      {"FRAMECAPTION", FrameCaption},
      {"FRAMELEFT", [] { return FrameSide(true); }},
      {"FRAMERIGHT", [] { return FrameSide(false); }},
      {"FRAMEBOTTOM", FrameBottom},
      {"CAPTIONBUTTON", [] { return CaptionButton(false); }},
      {"CLOSEBUTTON", [] { return CaptionButton(true); }},
      {"CLOSEBUTTONGLYPH", [] { return CaptionGlyph("CLOSEBUTTONGLYPH"); }},
      {"HELPBUTTONGLYPH", [] { return CaptionGlyph("HELPBUTTONGLYPH"); }},
      {"MAXBUTTONGLYPH", [] { return CaptionGlyph("MAXBUTTONGLYPH"); }},
      {"MINBUTTONGLYPH", [] { return CaptionGlyph("MINBUTTONGLYPH"); }},
      {"RESTOREBUTTONGLYPH", [] { return CaptionGlyph("RESTOREBUTTONGLYPH"); }},
      {"BBOK", [] { return KindGlyph("BBOK"); }},
      {"BBCANCEL", [] { return KindGlyph("BBCANCEL"); }},
      {"BBHELP", [] { return KindGlyph("BBHELP"); }},
      {"BBYES", [] { return KindGlyph("BBYES"); }},
      {"BBNO", [] { return KindGlyph("BBNO"); }},
      {"BBCLOSE", [] { return KindGlyph("BBCLOSE"); }},
      {"BBABORT", [] { return KindGlyph("BBABORT"); }},
      {"BBRETRY", [] { return KindGlyph("BBRETRY"); }},
      {"BBIGNORE", [] { return KindGlyph("BBIGNORE"); }},
      {"BBALL", [] { return KindGlyph("BBALL"); }},
      {"SCROLLARROWS", [] { return MakeScrollSkin("SCROLLARROWS"); }},
      {"SCROLLARROWGLYPHS", [] { return MakeScrollSkin("SCROLLARROWGLYPHS"); }},
      {"SCROLLSHAFTHORIZONTAL", [] { return MakeScrollSkin("SCROLLSHAFTHORIZONTAL"); }},
      {"SCROLLSHAFTVERTICAL", [] { return MakeScrollSkin("SCROLLSHAFTVERTICAL"); }},
      {"SCROLLTHUMBHORIZONTAL", [] { return MakeScrollSkin("SCROLLTHUMBHORIZONTAL"); }},
      {"SCROLLTHUMBVERTICAL", [] { return MakeScrollSkin("SCROLLTHUMBVERTICAL"); }},
      {"SCROLLTHUMBGRIPPERHORIZONTAL", [] { return MakeScrollSkin("SCROLLTHUMBGRIPPERHORIZONTAL"); }},
      {"SCROLLTHUMBGRIPPERVERTICAL", [] { return MakeScrollSkin("SCROLLTHUMBGRIPPERVERTICAL"); }},
      {"STDSCROLLPATTERN", [] { return MakeScrollSkin("STDSCROLLPATTERN"); }},
  };
  return makers;
}

}  // namespace

// Returns a QImage by value, which is cheap because copies share their pixels until one of them is
// changed. A caller that paints on its copy therefore leaves the cached image as it was.
QImage SkinImage(const std::string& name) {
  static std::map<std::string, QImage> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  auto m = Makers().find(name);
  // An unknown name gives a null image and is not cached; callers can test for it with isNull().
  if (m == Makers().end()) return QImage();
  return cache.emplace(name, m->second()).first->second;
}

// The reference stays valid while the program runs: nothing is erased from the map, and adding
// entries to a std::map does not move existing ones. Premultiplied pixels are the form QPainter
// blends fastest; white at alpha 150 is stored as 150 in each channel. An unknown name yields a
// null image, which is cached here under that name.
const QImage& PremultipliedSkin(const std::string& name) {
  static std::map<std::string, QImage> cache;
  auto it = cache.find(name);
  if (it == cache.end())
    it = cache.emplace(name, SkinImage(name).convertToFormat(QImage::Format_ARGB32_Premultiplied)).first;
  return it->second;
}

// Lists the table's keys in sorted order without drawing any of the images.
std::vector<std::string> SkinNames() {
  std::vector<std::string> names;
  for (const auto& [name, maker] : Makers()) names.push_back(name);
  return names;
}

}  // namespace controls
