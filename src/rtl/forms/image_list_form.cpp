/*
 * Draws small status images in code and keeps them in one shared object, addressed by image index.
 * The constructor draws everything once: first the cells of the version-control table, then a dot
 * for four error levels. CreateImageListForm has to run before ImageListForm returns an object,
 * and FreeImageListForm ends its life.
 */
#include "rtl/forms/image_list_form.h"

#include <QPainter>
#include <QPainterPath>

#include "rtl/workspace.h"

namespace rtl {

namespace {

// Holds null until CreateImageListForm fills it; being a local static, it is set up on first use.
std::unique_ptr<TImageListForm>& Instance() {
  static std::unique_ptr<TImageListForm> instance;
  return instance;
}

// Red sits in the lowest byte, then green, then blue; higher bits are dropped. 0xFF8000 gives red
// 0, green 128, blue 255.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

enum class TGlyph { Dot, DotWithCentre, Square, FramedSquare, Padlock, Triangle, Cross, Minus, Plus, Ring };

struct TCell {
  int Index;
  TGlyph Glyph;
  QColor Color;
};

const QColor kGreen(0, 150, 0), kOrange(230, 120, 0), kBlue(40, 90, 210), kRed(210, 30, 30), kGray(120, 120, 120),
    kYellow(230, 190, 0);

// The version-control states; several states share one image, as the status table says.
const TCell kVersionControlCells[] = {
    {160, TGlyph::Dot, kGreen},           // no modification
    {161, TGlyph::DotWithCentre, kOrange},  // modified
    {162, TGlyph::Triangle, kYellow},     // out of date
    {163, TGlyph::Cross, kRed},           // conflict, inconsistent
    {164, TGlyph::Square, kGreen},        // checked out by me
    {165, TGlyph::Square, kOrange},       // modified by me
    {166, TGlyph::FramedSquare, kBlue},   // checked out exclusively
    {167, TGlyph::FramedSquare, kOrange},  // modified exclusively
    {168, TGlyph::FramedSquare, kGreen},  // checked out exclusively by me
    {169, TGlyph::FramedSquare, kRed},    // modified exclusively by me
    {170, TGlyph::Padlock, kGray},        // locked
    {171, TGlyph::Padlock, kGreen},       // locked by me
    {172, TGlyph::Padlock, kRed},         // locked exclusively
    {173, TGlyph::Padlock, kBlue},        // locked exclusively by me
    {174, TGlyph::Dot, kBlue},            // checked out
    {175, TGlyph::Minus, kRed},           // deleted, missing
    {176, TGlyph::Plus, kGreen},          // added
    {177, TGlyph::Ring, kGray},           // refreshing
};

// Coordinates end in .5 so that a one-pixel outline falls on whole pixels: an edge at 3.5 covers 3
// to 4.
QImage Draw(TGlyph glyph, const QColor& color) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen outline(color.darker(150), 1);
  p.setPen(outline);
  p.setBrush(color);
  switch (glyph) {
    case TGlyph::Dot: p.drawEllipse(QRectF(2.5, 2.5, 11, 11)); break;
    case TGlyph::DotWithCentre:
      p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
      p.setBrush(Qt::white);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(6, 6, 4, 4));
      break;
    case TGlyph::Square: p.drawRect(QRectF(3.5, 3.5, 9, 9)); break;
    case TGlyph::FramedSquare:
      // Without a brush the frame stays hollow, leaving a transparent gap of two pixels before the
      // inner square.
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(color);
      p.drawRect(QRectF(4.5, 4.5, 7, 7));
      break;
    case TGlyph::Padlock: {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(color.darker(150), 2));
      // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so this is
      // the upper half. It ends at height 6, where the two lines carry on down to 8; the body,
      // drawn last from 7.5, covers their ends.
      p.drawArc(QRectF(4, 1.5, 8, 9), 0, 180 * 16);
      p.drawLine(QPointF(4, 6), QPointF(4, 8));
      p.drawLine(QPointF(12, 6), QPointF(12, 8));
      p.setPen(outline);
      p.setBrush(color);
      p.drawRect(QRectF(2.5, 7.5, 11, 7));
      break;
    }
    case TGlyph::Triangle: {
      QPainterPath path;
      path.moveTo(8, 1.5);
      path.lineTo(14.5, 14);
      path.lineTo(1.5, 14);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case TGlyph::Cross:
      p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
      p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
      break;
    case TGlyph::Minus: p.drawRect(QRectF(2.5, 6.5, 11, 3)); break;
    case TGlyph::Plus:
      p.drawRect(QRectF(2.5, 6.5, 11, 3));
      p.drawRect(QRectF(6.5, 2.5, 3, 11));
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(6.5, 6.5, 3, 3));  // no outline across the middle
      break;
    case TGlyph::Ring:
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(color, 2.5));
      // From 30 degrees over 300 to 330, which leaves a gap of 60 degrees on the right.
      p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 300 * 16);
      break;
  }
  return image;
}

}  // namespace

TImageListForm::TImageListForm() {
  int count = 0;
  // The highest index plus one, 178 with this table. Indexes without a drawing keep a transparent
  // image, so an index addresses the vector directly.
  for (const auto& cell : kVersionControlCells) count = std::max(count, cell.Index + 1);
  QImage empty(16, 16, QImage::Format_ARGB32_Premultiplied);
  empty.fill(Qt::transparent);
  FImages.assign(static_cast<size_t>(count), empty);
  for (const auto& cell : kVersionControlCells) FImages[static_cast<size_t>(cell.Index)] = Draw(cell.Glyph, cell.Color);
  // Drawn last, these dots replace a table image at the same index. The vector does not grow here,
  // so every error-level index must be below count. Colours are read only now: a later change
  // shows after freeing and creating again.
  for (int level = 0; level < 4; ++level)
    FImages[static_cast<size_t>(cErrorLevelImageIndex[level])] = Draw(TGlyph::Dot, ToQColor(GetErrorLevelColor(level)));
}

// An index out of range gives a null image, unlike an unused slot, which gives a transparent one.
QImage TImageListForm::Image(int index) const {
  return index >= 0 && index < Count() ? FImages[static_cast<size_t>(index)] : QImage();
}

// Null before creation and after freeing. The object stays owned here, so callers must not delete
// it.
TImageListForm* ImageListForm() { return Instance().get(); }

void CreateImageListForm() {
  if (!Instance()) Instance() = std::make_unique<TImageListForm>();
}

// Pointers obtained from ImageListForm earlier are invalid afterwards; without an instance this
// does nothing.
void FreeImageListForm() { Instance().reset(); }

}  // namespace rtl
