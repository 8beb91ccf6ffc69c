/*
 * Keeps a form's bounds between runs and places windows on monitors. Loading starts from the
 * current geometry, overlays the stored values, and pulls a loaded position back onto a screen
 * before setting it. NearestScreen is the base of both the clamping and the monitor lookup, so a
 * point that lies on no screen still leads to one as long as any exists.
 */
#include "controls/form_placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "controls/canvas.h"
#include "platform/registry_ini_file.h"

namespace controls {

namespace {
std::string& SettingsKey() {
  static std::string key;
  return key;
}

// The distance is squared, and 0 for a point inside. With screens at x 0..1919 and 1920..3839, the
// point x = -50 gives 2500 for the first and far more for the second. A tie keeps the screen
// listed first.
QScreen* NearestScreen(const QPoint& p) {
  QScreen* best = nullptr;
  long long bestDistance = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    QRect g = s->geometry();
    long long dx = p.x() < g.left() ? g.left() - p.x() : p.x() > g.right() ? p.x() - g.right() : 0;
    long long dy = p.y() < g.top() ? g.top() - p.y() : p.y() > g.bottom() ? p.y() - g.bottom() : 0;
    long long d = dx * dx + dy * dy;
    if (!best || d < bestDistance) {
      best = s;
      bestDistance = d;
    }
  }
  return best;
}
}  // namespace

std::string GetFormSettingsKey() { return SettingsKey(); }
void SetFormSettingsKey(const std::string& key) { SettingsKey() = key; }

TRect GetMonitorRectAt(TPoint point) {
  QScreen* s = NearestScreen(QPoint(point.X, point.Y));
  return s ? FromQRect(s->geometry()) : TRect{};
}

TRect ClampToVisibleScreen(const TRect& bounds) {
  QScreen* s = NearestScreen(QPoint(bounds.Left + bounds.Width() / 2, bounds.Top + bounds.Height() / 2));
  if (!s) return bounds;
  QRect area = s->availableGeometry();
  // The inner min pulls the right edge in, the outer max then protects the left one, so it must
  // come last. In an area 1920 wide starting at 0, a width of 800 at 1500 moves to 1120; a width
  // of 2000 would give -80 and ends at 0, its right side overhanging.
  int left = std::max(area.left(), std::min(bounds.Left, area.left() + area.width() - bounds.Width()));
  int top = std::max(area.top(), std::min(bounds.Top, area.top() + area.height() - bounds.Height()));
  return Bounds(left, top, bounds.Width(), bounds.Height());
}

void LoadFormPlacement(QWidget* form, const std::string& section, bool loadSize, bool loadPosition) {
  platform::TRegistryIniFile ini(GetFormSettingsKey());
  QRect g = form->geometry();
  int width = g.width(), height = g.height(), left = g.x(), top = g.y();
  if (loadSize) {
    width = ini.ReadInteger(section, "Width", width);
    height = ini.ReadInteger(section, "Height", height);
  }
  if (loadPosition) {
    left = ini.ReadInteger(section, "Left", left);
    top = ini.ReadInteger(section, "Top", top);
  }
  TRect r = Bounds(left, top, width, height);
  // Clamped with the loaded size, since that decides how far the form reaches. When only the size
  // is loaded, the position stays as it is.
  if (loadPosition) r = ClampToVisibleScreen(r);
  form->setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

void SaveFormPlacement(QWidget* form, const std::string& section, bool saveSize, bool savePosition) {
  platform::TRegistryIniFile ini(GetFormSettingsKey());
  // geometry() leaves the frame out, as setGeometry does on loading, so repeated saving and
  // loading does not shift the form by its title bar.
  QRect g = form->geometry();
  if (saveSize) {
    ini.WriteInteger(section, "Width", g.width());
    ini.WriteInteger(section, "Height", g.height());
  }
  if (savePosition) {
    ini.WriteInteger(section, "Left", g.x());
    ini.WriteInteger(section, "Top", g.y());
  }
}

void CentreWindowOnMonitor(QWidget* window, const TRect& monitor) {
  if (!window || monitor.IsEmpty()) return;
  // the window's whole rectangle, frame included, as move places it
  const QRect frame = window->frameGeometry();
  // Adding both edges covers monitors that do not start at 0: for 1920..3840 and a frame of 800,
  // (5760 - 800) / 2 = 2480, which is 560 from the left edge.
  int left = (monitor.Left + monitor.Right - frame.width()) / 2;
  int top = (monitor.Top + monitor.Bottom - frame.height()) / 2;
  window->move(left, top);
}

void CentreOnActiveMonitor(QWidget* window) {
  QWidget* active = QApplication::activeWindow();
  if (!window || !active || active == window) return;
  const QRect g = active->frameGeometry();
  CentreWindowOnMonitor(window, GetMonitorRectAt({g.center().x(), g.center().y()}));
}

}  // namespace controls
