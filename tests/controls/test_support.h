#pragma once
// Shared helpers of the control tests: the look and the system colours put back after each test.

#include <QDir>
#include <QImage>
#include <QString>

#include "controls/look.h"
#include "rtl/colors.h"

namespace controls::test {

class TLookGuard {
 public:
  explicit TLookGuard(int look) {
    TLookEnvironment env;
    env.ThemesActive = look == 2;
    SetUseXPStyle(look == 1);
    SetLookEnvironment(env);
  }
  ~TLookGuard() {
    rtl::ResetSysColors();
    SetUseXPStyle(true);
    SetLookEnvironment(TLookEnvironment{});
  }
};

// Saves what a test rendered under <build>/screenshots/<name>.png, for a person to look at.
inline void SaveScreenshot(const QImage& image, const QString& name) {
  const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
  QDir().mkpath(folder);
  image.save(folder + "/" + name + ".png");
}

}  // namespace controls::test
