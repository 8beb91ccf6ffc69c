/*
 * Paints the button of the grid's button edit, and draws or measures the text of a cell.
 * DrawWideCellText takes its rectangle from WideCellTextRect, then either reports sizes back
 * through the view or paints within that rectangle.
 */
#include "controls/xp_dx_edit.h"

#include <QFontMetrics>

#include "controls/classic_draw.h"
#include "controls/skins.h"

namespace controls {

void TXPDXCustomButtonEdit::DrawButton(TCanvas& canvas, TXPEditButton* button) {
  const int state = button->DrawState();
  const TRect r{0, 0, button->width(), button->height()};
  TRect content = DrawClassicButton(canvas, r, state == 3, state == 2);
  DrawButtonGlyph(canvas, button, content);
}

QImage TXPDXCustomButtonEdit::GetButtonGlyph(TXPEditButton*) const { return SkinImage(GetEllipsisGlyph()); }

int TXPDXCustomButtonEdit::PreferredWidth() const {
  int w = GetPreferredWidth();
  if (Button() && Button()->isVisibleTo(this)) w += Button()->width();
  return w;
}

QRect WideCellTextRect(const QRect& cell, const TWideCellViewData& view) {
  TRect r = FromQRect(cell);
  if (view.InsetByTwo) {
    r = r.Inflated(-2, -2);
  } else {
    r = r.Inflated(-1, -1);
    // The offsets come on top of the one pixel already taken from each side. With all three at 1,
    // a 100 x 20 cell gives text from x 2 to 98 (97 when right-aligned) and y 2 to 19.
    r.Left += view.LeftOffset;
    r.Top += view.TopOffset;
    r.Right -= view.RightOffset + (view.Alignment == 1 ? 1 : 0);
  }
  return ToQRect(r);
}

bool DrawWideCellText(QPainter& painter, const QRect& cell, const QString& text, bool skip, TWideCellViewData& view) {
  if (skip && view.SkipDrawing) return false;
  const QRect r = WideCellTextRect(cell, view);
  int flags = view.Alignment == 1 ? Qt::AlignRight : view.Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
  flags |= view.Layout == 0 ? Qt::AlignTop : view.Layout == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
  if (view.WordWrap) flags |= Qt::TextWordWrap;
  if (!view.MultiLine && !view.WordWrap) flags |= Qt::TextSingleLine;
  QFontMetrics fm(view.Font);
  // Measuring returns before the painter is touched. A height of 16 with TopOffset 1 gives
  // TextHeight 13, or 14 under InsetByTwo. LineCount rounds down, and keeps its old value while
  // LineHeight is 0.
  if (view.Measure) {
    // One line measures the font's height, as the system's text measuring does.
    int height = (flags & Qt::TextSingleLine) ? fm.height() : fm.boundingRect(r, flags, text).height();
    view.TextHeight = height - 2 - (view.InsetByTwo ? 0 : view.TopOffset);
    if (view.LineHeight > 0) view.LineCount = height / view.LineHeight;
    return true;
  }
  if (view.BrushColor != rtl::clNone) painter.fillRect(cell, ToQColor(view.BrushColor));
  QString shown = text;
  if (view.EndEllipsis && !view.WordWrap) shown = fm.elidedText(text, Qt::ElideRight, r.width());
  painter.save();
  painter.setFont(view.Font);
  painter.setPen(ToQColor(view.TextColor));
  painter.setClipRect(r, Qt::IntersectClip);
  painter.drawText(r, flags, shown);
  painter.restore();
  return true;
}

}  // namespace controls
