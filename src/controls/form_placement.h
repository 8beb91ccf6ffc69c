#pragma once
// Remembered form bounds (one registry-backed INI section per form class under the forms settings key),
// monitor lookup and centring.

#include <string>

#include "controls/geometry.h"

class QWidget;

namespace controls {

std::string GetFormSettingsKey();
void SetFormSettingsKey(const std::string& key);

// Reads "Width" and "Height" (loadSize) and "Left" and "Top" (loadPosition) from the section, each with the
// form's current value as default, and sets the bounds at once. A position that would put the form off
// every screen is moved onto the nearest one.
void LoadFormPlacement(QWidget* form, const std::string& section, bool loadSize, bool loadPosition);
void SaveFormPlacement(QWidget* form, const std::string& section, bool saveSize, bool savePosition);

// The full rectangle of the monitor nearest to a point (empty without any screen).
TRect GetMonitorRectAt(TPoint point);
// Bounds moved (never resized) so that they lie on the nearest screen as far as they fit.
TRect ClampToVisibleScreen(const TRect& bounds);
void CentreWindowOnMonitor(QWidget* window, const TRect& monitor);
// Centres the window on the full rectangle of the monitor nearest to the active window; nothing without an
// active window other than the window itself.
void CentreOnActiveMonitor(QWidget* window);

}  // namespace controls
