/*
 * Builds the classic frames from strips filled straight into the canvas, so its clip applies to
 * every part. Two nested rings make an edge two pixels thick, and the functions that answer a
 * rectangle return what is left inside it. Buttons fill their face before the frame is drawn over
 * it, so a caller paints its content last.
 */
#include "controls/classic_draw.h"

namespace controls {

using namespace rtl;

void DrawEdgeRing(TCanvas& canvas, const TRect& r, TEdgeKind kind, bool soft) {
  if (r.IsEmpty()) return;
  TColor tl, br;
  switch (kind) {
    case ekRaisedOuter:
      tl = soft ? clBtnHighlight : cl3DLight;
      br = cl3DDkShadow;
      break;
    case ekRaisedInner:
      tl = soft ? cl3DLight : clBtnHighlight;
      br = clBtnShadow;
      break;
    case ekSunkenOuter:
      tl = clBtnShadow;
      br = clBtnHighlight;
      break;
    default:
      tl = cl3DDkShadow;
      br = cl3DLight;
      break;
  }
  // The top and left strips stop one pixel short, so the bottom and right ones own the shared
  // corners: in a 10 x 10 ring the top covers columns 0 to 8 and the right strip all of column 9.
  canvas.FillRect({r.Left, r.Top, r.Right - 1, r.Top + 1}, tl);
  canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom - 1}, tl);
  canvas.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, br);
  canvas.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, br);
}

TRect DrawSunkenEdge(TCanvas& canvas, const TRect& rect) {
  DrawEdgeRing(canvas, rect, ekSunkenOuter);
  DrawEdgeRing(canvas, rect.Inflated(-1, -1), ekSunkenInner);
  return rect.Inflated(-2, -2);
}

TRect DrawClassicButton(TCanvas& canvas, const TRect& rect, bool pushed, bool hot) {
  (void)hot;
  canvas.FillRect(rect, clBtnFace);
  if (pushed) {
    canvas.FrameRect(rect, cl3DDkShadow);
    canvas.FrameRect(rect.Inflated(-1, -1), clBtnShadow);
  } else {
    DrawEdgeRing(canvas, rect, ekRaisedOuter, true);
    DrawEdgeRing(canvas, rect.Inflated(-1, -1), ekRaisedInner, true);
  }
  return rect.Inflated(-2, -2);
}

void DrawClassicCheckBox(TCanvas& canvas, const TRect& rect, bool checked, bool grayed, bool inactive, bool pushed) {
  TRect inner = DrawSunkenEdge(canvas, rect);
  canvas.FillRect(inner, (pushed || inactive || grayed) ? clBtnFace : clWindow);
  if (!checked) return;
  TColor ink = inactive ? clGrayText : (grayed ? clBtnShadow : clWindowText);
  // A tick of seven columns, three pixels high, its lowest point at the third column.
  int x0 = inner.Left + (inner.Width() - 7) / 2, y0 = inner.Top + (inner.Height() - 7) / 2;
  // The drops run to 4 and each column is three pixels high, hence the 7 x 7 box centred above.
  const int drop[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int i = 0; i < 7; ++i) canvas.FillRect({x0 + i, y0 + drop[i], x0 + i + 1, y0 + drop[i] + 3}, ink);
}

namespace {

// A filled triangle whose base is size pixels wide (odd), centred on (cx, cy).
void FillArrow(TCanvas& canvas, int cx, int cy, int size, TScrollArrowDirection direction, TColor color) {
  // Size 5 gives 3 rows with half widths 0, 1, 2 for up and left, and 2, 1, 0 for down and right;
  // a half width of 2 is the full base of 5 pixels.
  const int rows = size / 2 + 1;
  for (int r = 0; r < rows; ++r) {
    int half = (direction == sadUp || direction == sadLeft) ? r : rows - 1 - r;
    int along = r - rows / 2;
    if (direction == sadUp || direction == sadDown)
      canvas.FillRect({cx - half, cy + along, cx + half + 1, cy + along + 1}, color);
    else
      canvas.FillRect({cx + along, cy - half, cx + along + 1, cy + half + 1}, color);
  }
}

}  // namespace

void DrawClassicScrollArrow(TCanvas& canvas, const TRect& rect, TScrollArrowDirection direction, bool pushed,
                            bool inactive) {
  if (rect.IsEmpty()) return;
  canvas.FillRect(rect, clBtnFace);
  if (pushed) {
    canvas.FrameRect(rect, clBtnShadow);
  } else {
    DrawEdgeRing(canvas, rect, ekRaisedOuter, false);
    DrawEdgeRing(canvas, rect.Inflated(-1, -1), ekRaisedInner, false);
  }
  // The arrow's base is a little under half the smaller side, at least 3 pixels, always odd.
  int size = std::max(3, std::min(rect.Width(), rect.Height()) / 2 - 1) | 1;
  // The last pixel is Right - 1, so a 16 x 16 button at the origin centres on 7; its arrow size is
  // 8 - 1 = 7.
  int cx = (rect.Left + rect.Right - 1) / 2, cy = (rect.Top + rect.Bottom - 1) / 2;
  if (pushed) ++cx, ++cy;
  if (inactive) {
    // The highlight copy goes first, or it would cover the shadow-coloured arrow.
    FillArrow(canvas, cx + 1, cy + 1, size, direction, clBtnHighlight);
    FillArrow(canvas, cx, cy, size, direction, clBtnShadow);
  } else {
    FillArrow(canvas, cx, cy, size, direction, clBtnText);
  }
}

}  // namespace controls
