#pragma once
// The scroll bar's skins of the emulated XP look and its classic shaft pattern, drawn in code at the sizes
// the scroll bar cuts them at. SkinImage serves them by name.

#include <QImage>
#include <string>

namespace controls {

QImage MakeScrollSkin(const std::string& name);  // a null image for a name that is not a scroll skin

}  // namespace controls
