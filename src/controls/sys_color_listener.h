#pragma once
// The system colours follow the desktop: the application's palette is the desktop's colour scheme here, and
// a change of it (a new scheme, or the application's setPalette) refills the system colour table from the
// palette and tells the controls (SysColorsChanged), so that colours and cached images are made again.
// Widgets repaint on the palette change as Qt sends it to them.

class QPalette;

namespace controls {

// The system colour table entries from a palette: window, text, button face and text, highlight, the 3D
// shades, grayed text, tooltip and menu colours.
void SysColorsFromPalette(const QPalette& palette);

// Listens to the application's palette changes while a widget application runs; both are harmless without
// one and when called twice.
void InstallSysColorListener();
void RemoveSysColorListener();

}  // namespace controls
