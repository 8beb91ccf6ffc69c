/*
 * Carries a QFont to the host as a logical-font record and back, over a whole widget tree. The
 * walk makes a record, keeps a copy, lets the host edit the record in place, and rebuilds the font
 * only on a true answer. Record and copy travel together because the difference in height decides
 * whether the size changes.
 */
#include "controls/host_fonts.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace controls {

namespace {
constexpr uint8_t kDefaultCharset = 1;
constexpr uint8_t kFixedPitch = 1, kVariablePitch = 2;

// A font sized in points reports no positive pixel size, so its points are converted: 9 points
// give 12 pixels.
int PixelHeight(const QFont& font) {
  if (font.pixelSize() > 0) return font.pixelSize();
  return static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
}
}  // namespace

rtl::TLogFont LogFontFromFont(const QFont& font) {
  rtl::TLogFont r;
  r.lfHeight = -PixelHeight(font);
  r.lfWeight = font.weight();
  r.lfItalic = font.italic() ? 1 : 0;
  r.lfUnderline = font.underline() ? 1 : 0;
  r.lfStrikeOut = font.strikeOut() ? 1 : 0;
  r.lfCharSet = kDefaultCharset;
  r.lfPitchAndFamily = font.fixedPitch() ? kFixedPitch : 0;
  std::string face = font.family().toStdString();
  // One byte of the field is held back for the terminating zero.
  size_t n = std::min(face.size(), sizeof r.lfFaceName - 1);
  while (n > 0 && n < face.size() && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80) --n;  // whole characters
  std::memcpy(r.lfFaceName, face.data(), n);
  return r;
}

QFont FontFromLogFont(const rtl::TLogFont& record, const rtl::TLogFont& before, const QFont& font) {
  QFont f = font;
  size_t len = strnlen(record.lfFaceName, sizeof record.lfFaceName);
  if (len > 0) f.setFamily(QString::fromUtf8(record.lfFaceName, static_cast<qsizetype>(len)));
  if (record.lfHeight != before.lfHeight && record.lfHeight != 0) f.setPixelSize(std::abs(record.lfHeight));
  // Weight 0 becomes normal; others are clamped to the range QFont accepts.
  int weight = record.lfWeight == 0 ? QFont::Normal : std::clamp(record.lfWeight, 1, 1000);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(record.lfItalic != 0);
  f.setUnderline(record.lfUnderline != 0);
  f.setStrikeOut(record.lfStrikeOut != 0);
  if ((record.lfPitchAndFamily & 3) == kFixedPitch) f.setFixedPitch(true);
  if ((record.lfPitchAndFamily & 3) == kVariablePitch) f.setFixedPitch(false);
  return f;
}

void UpdateFontsThroughHost(QWidget* component) {
  if (!component) return;
  rtl::TLogFont record = LogFontFromFont(component->font());
  const rtl::TLogFont before = record;
  // The parent's font is set before the children are visited, so a child that inherits it offers
  // the host the rewritten font.
  if (rtl::ClientAPI_UpdateFont(record)) component->setFont(FontFromLogFont(record, before, component->font()));
  for (QWidget* child : component->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) UpdateFontsThroughHost(child);
}

}  // namespace controls
