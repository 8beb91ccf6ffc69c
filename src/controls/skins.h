#pragma once
// The module's own skin and glyph images, drawn in code on first use and kept for the life of the process.
// Alpha skins come back as non-premultiplied 32-bit images; the glyph bitmaps of the edits, the arrow strip
// and the button-kind glyphs are opaque, their bottom-left pixel being the transparent colour.

#include <QImage>
#include <string>
#include <vector>

namespace controls {

QImage SkinImage(const std::string& name);  // a null image for an unknown name
// The same skin premultiplied, as the canvas draws it; converted once and kept.
const QImage& PremultipliedSkin(const std::string& name);
std::vector<std::string> SkinNames();

}  // namespace controls
