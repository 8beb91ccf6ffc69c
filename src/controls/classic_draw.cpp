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
  const int drop[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int i = 0; i < 7; ++i) canvas.FillRect({x0 + i, y0 + drop[i], x0 + i + 1, y0 + drop[i] + 3}, ink);
}

}  // namespace controls
