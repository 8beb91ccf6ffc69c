#pragma once
// Smooth (anti-aliased) text of our own: each glyph is rendered once per font at 4 to 16 times its size and
// reduced to a map of lightness bytes (255 paper, 0 full ink); drawing copies those maps into a block and
// blends the block onto the canvas in the text colour. The glyph cache keeps up to 1000 fonts and, loosely,
// a million cached pixels, evicting round-robin.

#include <QFont>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "controls/canvas.h"

namespace controls {

struct TSmoothSymbol {
  std::vector<uint8_t> Bits;  // Width x Height lightness bytes, row by row
  int Height = -1;
  int Width = -1;  // ink width
  int Advance = 0;
  bool Rendered() const { return !(Width == -1 && Height == -1); }
};

// The glyph scale factor for a font whose "X" is cy pixels high.
int GlyphScaleFactor(int xHeight);

// Fonts are the same for the cache when their pixel heights (or, without one, their point sizes), names,
// pitches and styles agree; colour does not matter.
bool SmoothFontsEqual(const QFont& a, const QFont& b);

class TSmoothSymbolSet {
 public:
  explicit TSmoothSymbolSet(const QFont& font);
  const QFont& Font() const { return FFont; }
  // Renders the glyph on first use. Glyphs are kept sparsely: only characters that were drawn have a record.
  const TSmoothSymbol& Glyph(char16_t c);
  bool HasGlyph(char16_t c) const { return FGlyphs.count(c) != 0; }
  int64_t CachedPixels() const;

 private:
  QFont FFont;
  std::unordered_map<char16_t, TSmoothSymbol> FGlyphs;
};

class TSmoothSymbolCache {
 public:
  static constexpr int SlotCount = 1000;
  static constexpr int64_t PixelLimit = 1000000;

  // The set of the font, added (and an old one evicted) when the font is new.
  TSmoothSymbolSet& SetFor(const QFont& font);
  int Find(const QFont& font) const;  // slot 1..1000, or 0
  TSmoothSymbolSet* Slot(int slot) const;
  int RoundRobin() const { return FRoundRobin; }
  void Clear();

 private:
  int64_t TotalPixels() const;
  int Evict();
  std::array<std::unique_ptr<TSmoothSymbolSet>, SlotCount> FSlots;
  int FRoundRobin = 0;
};

TSmoothSymbolCache& SmoothSymbolCache();

// Splits text into lines: line breaks always; with a positive width also between tokens, so that each line
// (trailing blanks trimmed) fits; a single token that does not fit forms a line of its own.
struct TTextLine {
  int Start = 0;
  int Length = 0;
};
std::vector<TTextLine> SmoothWrapText(const QString& text, int width, const std::function<int(const QString&)>& lineWidth);

// With tfVertical the block's placement turns with the text: alignment and layout trade places.
void VerticalPlacement(uint8_t flags, int& alignment, int& layout);

int SmoothLineWidth(TSmoothSymbolSet& set, const QString& line);
int SmoothTextWidth(const QFont& font, const QString& text, const TRect& rect, uint8_t flags);
int SmoothTextHeight(const QFont& font, const QString& text, const TRect& rect, uint8_t flags);
int SmoothTextExtent(const QFont& font, const QString& text);

void SmoothTextOut(TCanvas& canvas, const TRect& rect, const QString& text, const TFont& font, TColor color,
                   int alignment, int layout, uint8_t flags, int ellipsis);

}  // namespace controls
