/*
 * Refills the system colour table from the application's palette whenever that palette changes,
 * then notifies the controls. Installing creates a single event filter on the application object,
 * which does both steps on a palette change; removing takes it off again and deletes it.
 * Installing does not fill the table itself, so the first fill needs its own call of
 * SysColorsFromPalette.
 */
#include "controls/sys_color_listener.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <memory>

#include "controls/look.h"
#include "rtl/colors.h"

namespace controls {

namespace {

class TSysColorListener : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter on the application sees every object's events; the change is handled once, for the application.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
      // The table is refilled before the notice, so that whoever reacts to it reads the new
      // colours.
      SysColorsFromPalette(QApplication::palette());
      SysColorsChanged();
    }
    // False lets the event travel on to its receiver.
    return false;
  }
};

// The one owner of the filter; a non-null pointer also serves as the mark that it is installed.
// The filter has no QObject parent, so Qt does not delete it as well.
std::unique_ptr<TSysColorListener>& Listener() {
  static std::unique_ptr<TSysColorListener> listener;
  return listener;
}

// The alpha of the palette colour is dropped.
rtl::TColor FromQColor(const QColor& c) { return rtl::RGBColor(c.red(), c.green(), c.blue()); }

}  // namespace

void SysColorsFromPalette(const QPalette& palette) {
  const struct {
    int Index;
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
  } map[] = {
      {rtl::COLOR_WINDOW, QPalette::Active, QPalette::Base},
      {rtl::COLOR_WINDOWTEXT, QPalette::Active, QPalette::Text},
      {rtl::COLOR_BTNFACE, QPalette::Active, QPalette::Button},
      {rtl::COLOR_BTNTEXT, QPalette::Active, QPalette::ButtonText},
      {rtl::COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight},
      {rtl::COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText},
      {rtl::COLOR_BTNHIGHLIGHT, QPalette::Active, QPalette::Light},
      {rtl::COLOR_3DLIGHT, QPalette::Active, QPalette::Midlight},
      {rtl::COLOR_BTNSHADOW, QPalette::Active, QPalette::Dark},
      {rtl::COLOR_3DDKSHADOW, QPalette::Active, QPalette::Shadow},
      {rtl::COLOR_GRAYTEXT, QPalette::Disabled, QPalette::Text},
      {rtl::COLOR_INFOBK, QPalette::Active, QPalette::ToolTipBase},
      {rtl::COLOR_INFOTEXT, QPalette::Active, QPalette::ToolTipText},
      {rtl::COLOR_HOTLIGHT, QPalette::Active, QPalette::Link},
      {rtl::COLOR_MENU, QPalette::Active, QPalette::Window},
      {rtl::COLOR_MENUBAR, QPalette::Active, QPalette::Window},
      {rtl::COLOR_MENUTEXT, QPalette::Active, QPalette::WindowText},
      {rtl::COLOR_APPWORKSPACE, QPalette::Active, QPalette::Mid},
  };
  // Table entries not listed in the map keep their values.
  for (const auto& m : map) rtl::SetSysColor(m.Index, FromQColor(palette.color(m.Group, m.Role)));
}

void InstallSysColorListener() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // The cast also gives null for an application without widgets, and nothing is installed then.
  if (!app || Listener()) return;
  Listener() = std::make_unique<TSysColorListener>();
  app->installEventFilter(Listener().get());
}

void RemoveSysColorListener() {
  if (!Listener()) return;
  // The application may already be gone, in which case just the filter object is left to delete.
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(Listener().get());
  Listener().reset();
}

}  // namespace controls
