/*
 * Passes status codes to the host's status bar and turns counted steps into percent messages.
 * BeginProgress opens a phase and a bar and resets the shared counter, the step functions send the
 * percents gained since the last step, and EndProgress closes bar and phase in reverse order.
 * Steps outside such a pair do nothing.
 */
#include "rtl/progress.h"

#include "classlib/sysutils.h"
#include "rtl/client.h"

namespace rtl {

namespace {

// Main thread only, like the host's status bar itself.
struct TProgressState {
  bool Active = false;
  int32_t Total = 0;
  int32_t Position = 0;
  int32_t LastPercent = 0;
} gProgress;

}  // namespace

void SetHostStatusBarState(int32_t Code, const std::string& Text) {
  IPtr<IClient> client = Client();
  if (!client) return;
  IPtr<IGUIManager> manager;
  classlib::OleCheck(client->GetGUIManager(manager));
  if (manager) classlib::OleCheck(manager->StatusBar_SetState(Code, Text));
}

void ResetHostStatusBar() { SetHostStatusBarState(-1, ""); }
void BeginHostStatus() { SetHostStatusBarState(-3, ""); }
void EndHostStatus() { SetHostStatusBarState(-4, ""); }

void BeginProgress(const std::string& Caption, int32_t Total) {
  SetHostStatusBarState(-3, "");
  SetHostStatusBarState(-5, Caption);
  // Set only after both host calls, so a call that raises leaves the counter as it was.
  gProgress.Total = Total;
  gProgress.Position = 0;
  gProgress.LastPercent = 0;
  gProgress.Active = true;
}

void StepProgress() {
  if (!gProgress.Active) return;
  ++gProgress.Position;
  int32_t percent = 100;
  if (gProgress.Total != 0) {
    // The product is formed in double, beyond the 32-bit range. With a Total of 3 the steps reach
    // 33, 67 and 100, sending 33, 34 and 33 messages.
    int64_t rounded = classlib::Round(static_cast<double>(gProgress.Position) * 100.0 / gProgress.Total);
    percent = rounded > 100 ? 100 : static_cast<int32_t>(rounded);
  }
  for (int32_t i = gProgress.LastPercent; i < percent; ++i) SetHostStatusBarState(-7, "");
  gProgress.LastPercent = percent;
}

void StepProgressBy(int32_t N) {
  if (!gProgress.Active) return;
  // StepProgress adds the last one itself: N = 5 adds 4 here.
  gProgress.Position += N - 1;
  StepProgress();
}

void EndProgress() {
  if (!gProgress.Active) return;
  SetHostStatusBarState(-6, "");
  SetHostStatusBarState(-4, "");
  gProgress.Active = false;
}

bool ProgressActive() { return gProgress.Active; }

void ApplySystemFont(TFontAttributes* Font) {
  IPtr<IClient> client = Client();
  if (!Font || !client) return;
  bool useSysFont = false;
  std::string name;
  int32_t size = 0;
  TFontStyles style = 0;
  TColor color = 0;
  TFontCharset charset = 0;
  // Read into locals, so Font stays unchanged when the query raises or the host declines.
  classlib::OleCheck(client->QuerySystemFont(eGetFont, useSysFont, name, size, style, color, charset));
  if (!useSysFont) return;
  Font->Name = name;
  Font->Size = size;
  Font->Style = style;
  Font->Color = color;
  Font->Charset = charset;
}

}  // namespace rtl
