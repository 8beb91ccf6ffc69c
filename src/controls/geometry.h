#pragma once
// Rectangles and points as the controls compute them: Right and Bottom are exclusive, as in the window
// system the layouts were written for. Widget code converts at the edge (ToQRect, FromQRect).

#include <algorithm>

namespace controls {

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  TRect Inflated(int dx, int dy) const { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
  TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  TRect Intersected(const TRect& o) const {
    TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right), std::min(Bottom, o.Bottom)};
    if (r.IsEmpty()) return {};
    return r;
  }
  bool Intersects(const TRect& o) const { return !Intersected(o).IsEmpty(); }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// Pascal's div: truncates toward zero (as C++ does); named to keep the formulas readable.
inline int Div(int a, int b) { return a / b; }

}  // namespace controls

namespace controls {

// (a * b) / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
inline int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  bool negative = (p < 0) != (c < 0);
  long long q = ((p < 0 ? -p : p) * 2 + (c < 0 ? -c : c)) / (2LL * (c < 0 ? -c : c));
  return static_cast<int>(negative ? -q : q);
}

}  // namespace controls
