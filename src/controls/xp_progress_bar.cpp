/*
 * Paints how far a position has come within a range, as a row of chunks or one solid run, in the
 * look GetLookMode names at that moment. The setters hand values to the model or a field and ask
 * for a repaint. The geometry is worked out anew from the current size and look at each call:
 * Metrics first, then InnerRect, then ChunkCount. Paint lays the filling from the left end, or
 * from the bottom when vertical.
 */
#include "controls/xp_progress_bar.h"

#include <QStyle>
#include <QStyleOption>

#include "controls/classic_draw.h"
#include "controls/draw_utils.h"
#include "controls/look.h"
#include "controls/skins.h"

namespace controls {

TXPProgressBar::TXPProgressBar(QWidget* parent) : TXPCustomControl(parent) {
  resize(150, XPColors().ScrollBarSize);
  SetColor(XPColors().Window);
  setFocusPolicy(Qt::NoFocus);
}

void TXPProgressBar::SetMin(int value) {
  FModel.SetMin(value);
  update();
}

void TXPProgressBar::SetMax(int value) {
  FModel.SetMax(value);
  update();
}

void TXPProgressBar::SetPosition(int value) {
  FModel.SetPosition(value);
  update();
}

// The early return matters: a repeated call with the same value would swap the sides back. A 150
// by 20 bar turned vertical becomes 20 by 150.
void TXPProgressBar::SetOrientation(TProgressBarOrientation value) {
  if (value == FOrientation) return;
  FOrientation = value;
  resize(height(), width());
  update();
}

void TXPProgressBar::SetSmooth(bool value) {
  FSmooth = value;
  update();
}

TProgressMetrics TXPProgressBar::Metrics() const {
  return ProgressMetrics(GetLookMode(), FOrientation == pbVertical, width(), height());
}

TRect TXPProgressBar::InnerRect() const {
  TProgressMetrics m = Metrics();
  // The far edges cannot come before the near ones: with a width of 4 and a MarginX of 3 the right
  // edge would be 1 and is raised to 3, giving width 0 instead of -2.
  return {m.MarginX, m.MarginY, std::max(m.MarginX, width() - m.MarginX), std::max(m.MarginY, height() - m.MarginY)};
}

int TXPProgressBar::ChunkCount() const {
  TProgressMetrics m = Metrics();
  TRect inner = InnerRect();
  int length = FOrientation == pbVertical ? inner.Height() : inner.Width();
  return ProgressChunkCount(Min(), Max(), Position(), length, m.ChunkAlong, m.Gap);
}

void TXPProgressBar::Paint(TCanvas& canvas) {
  const int look = GetLookMode();
  const bool vertical = FOrientation == pbVertical;
  const TRect client{0, 0, width(), height()};
  const TProgressMetrics m = Metrics();
  const TRect inner = InnerRect();
  const int length = vertical ? inner.Height() : inner.Width();
  const int n = ChunkCount();
  // The part of the bar the k-th run of `along` pixels starting at `offset` covers.
  auto along = [&](int offset, int size) {
    // A vertical bar fills upwards: with inner.Bottom at 98, offset 10 and size 8 cover the rows
    // from 80 up to 88.
    return vertical ? TRect{inner.Left, inner.Bottom - offset - size, inner.Right, inner.Bottom - offset}
                    : TRect{inner.Left + offset, inner.Top, inner.Left + offset + size, inner.Bottom};
  };
  if (look == 0) {
    DrawEdgeRing(canvas, client, ekSunkenOuter);
    canvas.FrameRect(client.Inflated(-1, -1), Color());
    // The clip cuts a chunk that reaches past the inner rectangle, so it cannot paint over the
    // frame.
    TClipGuard clip(canvas, inner);
    canvas.FillRect(inner, Color());
    if (FSmooth) {
      canvas.FillRect(along(0, ProgressFilledLength(Min(), Max(), Position(), length)), rtl::clHighlight);
    } else {
      for (int i = 0; i < n; ++i) canvas.FillRect(along(i * (m.ChunkAlong + m.Gap), m.ChunkAlong), rtl::clHighlight);
    }
    return;
  }
  // The skin and the style may leave pixels uncovered, so the parent's background goes down first.
  PaintParentBackgroundEx(this, canvas);
  if (look == 1) {
    const QImage& bar = PremultipliedSkin(vertical ? "XPPROGRESSBARVERT" : "XPPROGRESSBARHORZ");
    DrawNineGrid(client, {m.MarginX, m.MarginY, bar.width() - m.MarginX, bar.height() - m.MarginY},
                 {0, 0, bar.width(), bar.height()}, canvas, bar, true);
    const QImage& chunk = PremultipliedSkin(vertical ? "XPPROGRESSCHUNKVERT" : "XPPROGRESSCHUNKHORZ");
    TRect splits = vertical ? TRect{6, 0, 7, 10} : TRect{0, 6, 10, 7};
    TClipGuard clip(canvas, inner);
    for (int i = 0; i < n; ++i)
      DrawNineGrid(along(i * m.ChunkAlong, m.ChunkAlong), splits, {0, 0, chunk.width(), chunk.height()}, canvas, chunk, true);
    return;
  }
  QStyleOptionProgressBar opt;
  opt.initFrom(this);
  opt.rect = ToQRect(client);
  opt.minimum = Min();
  opt.maximum = Max();
  opt.progress = Position();
  QPainter& p = canvas.Painter();
  style()->drawControl(QStyle::CE_ProgressBarGroove, &opt, &p, this);
  TClipGuard clip(canvas, inner);
  TColor ink = PixelToColor(palette().color(QPalette::Highlight).rgb());
  // One-pixel chunks without a gap make a solid bar, drawn here as a single rectangle.
  if (m.ChunkAlong != 1 || m.Gap != 0) {
    for (int i = 0; i < n; ++i) canvas.FillRect(along(i * (m.ChunkAlong + m.Gap), m.ChunkAlong), ink);
  } else {
    canvas.FillRect(along(0, ProgressFilledLength(Min(), Max(), Position(), length)), ink);
  }
}

}  // namespace controls
