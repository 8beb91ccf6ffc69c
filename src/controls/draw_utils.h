#pragma once
// Drawing routines shared by every control: gradients, colour-keyed and alpha blits, the nine-grid, the
// parent's background behind transparent controls, the text front end and the glyph-beside-caption layout.

#include <QFont>
#include <QImage>
#include <QString>
#include <functional>

#include "controls/canvas.h"
#include "controls/geometry.h"

class QWidget;

namespace controls {

// Text flags.
constexpr uint8_t tfFocusRect = 0x01;
constexpr uint8_t tfEmbossed = 0x02;
constexpr uint8_t tfWordWrap = 0x04;
constexpr uint8_t tfNoPrefix = 0x08;
constexpr uint8_t tfSmooth = 0x10;
constexpr uint8_t tfVertical = 0x20;
constexpr uint8_t tfClockwise = 0x40;

// Ellipsis modes, alignments and layouts.
enum TEllipsis : int { elNone = 0, elPath = 1, elEnd = 2, elWord = 3 };
enum TTextAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TTextLayout : int { tlTop = 0, tlCenter = 1, tlBottom = 2 };
// Glyph positions beside a caption.
enum TButtonLayout : int { blGlyphLeft = 0, blGlyphRight = 1, blGlyphTop = 2, blGlyphBottom = 3 };

// ---- gradients and blits ----
// Linear gradient, left to right (horizontal) or top to bottom; channel i of n = round(i*(c2-c1)/(n-1)) + c1.
void GradientRect(TCanvas& canvas, const TRect& rect, TColor color1, TColor color2, bool horizontal);

// Copies the source area, keeping the destination where the source has the transparent colour.
void TransparentBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY,
                     TColor transparentColor);
void TransparentStretchBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX,
                            int srcY, int srcWidth, int srcHeight, TColor transparentColor);
// Source-over with per-pixel alpha of a premultiplied source: d = s + d * (255 - sa) / 255, rounded.
void AlphaBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY);
void AlphaStretchBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY,
                      int srcWidth, int srcHeight);
// Plain copy of an area (scaled when the sizes differ).
void CopyBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY);
void StretchBlit(TCanvas& dest, int x, int y, int width, int height, const QImage& src, int srcX, int srcY,
                 int srcWidth, int srcHeight);

// Draws sourceRect of bitmap into destRect keeping its corners unscaled. splits: Left and Top are the widths
// of the left column and the top row; Right and Bottom are where the right column and bottom row begin
// (source-relative).
void DrawNineGrid(const TRect& destRect, const TRect& splits, const TRect& sourceRect, TCanvas& dest,
                  const QImage& bitmap, bool useAlpha);

// Paints what the control's parent shows under it (background and the parent's own painting, not its
// other children) into the canvas; only the part inside rect (control coordinates) when rect is given.
void PaintParentBackgroundEx(const QWidget* control, TCanvas& canvas, const TRect* rect = nullptr);
void PaintParentBackground(const QWidget* control, TCanvas& canvas);

// ---- text ----
// The text without its accelerator markers; marked gets the 1-based place of the marked character (0: none).
QString StripAccelerator(const QString& text, int* marked = nullptr);
// Whether ch (in either case) is the accelerator the caption marks.
bool IsAccelerator(const QString& caption, QChar ch);
void DrawControlText(TCanvas& canvas, const TRect& rect, const QString& text, const TFont& font, TColor color,
                     int alignment, int layout, uint8_t flags, int ellipsis);
TSize MeasureControlText(TCanvas& canvas, const TRect& rect, const QString& text, const TFont& font,
                         uint8_t flags, int ellipsis);
void DrawTextGDI(TCanvas& canvas, const TRect& rect, const QString& text, const TFont& font, TColor color,
                 int alignment, int layout, uint8_t flags, int ellipsis);
TSize MeasureTextGDI(const TRect& rect, const QString& text, const TFont& font, uint8_t flags, int ellipsis);
// The dotted focus ring: every other pixel of the rectangle's edge inverted.
void DrawFocusRect(TCanvas& canvas, const TRect& rect);
// The same ring painted straight onto a widget (views and editors that Qt paints).
void DrawFocusRect(QPainter& painter, const QRect& rect);

// Ellipsis candidates, longest first: mode 1 with a "\" cuts the part before the last "\", otherwise the
// text's start is cut, and "..." goes where the cut is. The first candidate that fits wins (or the last).
QString FitWithEllipsis(const QString& text, int ellipsis, int available, const std::function<int(const QString&)>& width);

// ---- glyph and caption ----
using TMeasureText = std::function<TSize(const TRect& bounds, const QString& caption)>;
void CalcGlyphLayout(const TRect& client, const QString& caption, TSize glyphSize, int layout, int margin,
                     int spacing, TPoint& glyphPos, TRect& textBounds, const TMeasureText& measure);
void CalcGlyphLayout(TCanvas& canvas, const TRect& client, const TFont& font, const QString& caption,
                     TSize glyphSize, int layout, int margin, int spacing, TPoint& glyphPos, TRect& textBounds,
                     uint8_t textFlags);

}  // namespace controls
