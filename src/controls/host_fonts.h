#pragma once
// Fonts the host may rewrite: a control's font goes to the host as its logical-font record, and when the
// host answers True the font is made again from the record as the host left it.

#include <QFont>

#include "rtl/host_api.h"

class QWidget;

namespace controls {

// The record of a font, sizes in pixels at 96 dots per inch (lfHeight negative: the character height);
// weight on the 100 to 900 scale, the default character set, fixed pitch when the font has it. The face
// name is cut to 31 bytes, never inside a character.
rtl::TLogFont LogFontFromFont(const QFont& font);
// The font again from a record the host rewrote: face, weight, italic, underline, strike-out and pitch as
// the record says; the size only when the host changed the height (so that a point size survives).
QFont FontFromLogFont(const rtl::TLogFont& record, const rtl::TLogFont& before, const QFont& font);

// Hands the control's font to the host and takes back what it rewrote, then the same for every control
// the control holds.
void UpdateFontsThroughHost(QWidget* component);

}  // namespace controls
