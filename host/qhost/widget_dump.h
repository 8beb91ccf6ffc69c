#pragma once
// A hook for the window tests: with QHOST_WIDGET_DUMP=FILE in the environment, qhost-verbs writes into FILE
// (a temporary file renamed over it) what a person sees of its windows, every 50 ms while it changes, so
// that a test finds where to click as a person finds it by looking. One record a line, fields separated by
// tabs, texts with tabs, line breaks and backslashes written \t, \n and \\, rectangles in screen pixels:
//
//   window  INDEX  XID  CLASS  NAME  X  Y  W  H  MINW  MINH  FLAGS  TITLE
//   widget  WINDOW  CLASS  NAME  X  Y  W  H  HINTW  HINTH  MINW  MINH  FLAGS  TEXT
//   item    WINDOW  VIEW  COLUMN  X  Y  W  H  FLAGS  TEXT
//   tab     WINDOW  BAR  X  Y  W  H  FLAGS  TEXT
//   ready   N
//
// HINT is the size a widget asks for, MIN the least it takes (its minimum size or hint, whichever is
// larger). WINDOW is the INDEX of the window a record belongs to; window FLAGS: m modal, a active, p popup,
// v mapped (exposed); widget FLAGS: f the focus widget, t a tab stop, d disabled; item FLAGS: c current, s selected (in the view's
// selection model), e expanded, k checked (an inspector's check row); tab FLAGS: c current. Widgets are
// listed parents first, siblings in the order they were made; items of a view (a window that is a view
// too) only where they show, TEXT
// being the cell's text (an inspector's value cell: its row's text).
//
// Ready: a test that writes a number N into FILE.ready (a temporary file renamed over it) waits for the last
// line "ready N". qhost writes it once every event the X server had for it then has been taken and two views
// of its windows 50 ms apart agree: what a click or key led to (focus, layout, paint, a popup) is done, and
// the dump that carries the line shows it. Reading the dump before that may show a window half made.

#include <string>

namespace qhost {

// Starts the dump when the environment asks for it (needs the widget application).
void StartWidgetDumpFromEnvironment();

// The dump's text now.
std::string WidgetDumpText();

}  // namespace qhost
