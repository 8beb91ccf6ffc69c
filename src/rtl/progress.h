#pragma once
// The host's progress and status display, driven through IGUIManager::StatusBar_SetState (code, text), and
// the module-wide progress counter that turns steps of a known number into whole-percent steps.
//
// Codes: -7 one percent further, -6 end the progress bar, -5 start one (text: its caption), -4 close and -3
// open a status phase, -1 reset the status bar, 0 clear the status text, 1 to 3 show the text as status.

#include <cstdint>
#include <string>

#include "rtl/host_interfaces.h"

namespace rtl {

// Sends the pair to the host's status bar; nothing without a client. A host failure raises.
void SetHostStatusBarState(int32_t Code, const std::string& Text);
void ResetHostStatusBar();
void BeginHostStatus();
void EndHostStatus();

// One progress bar at a time: a second BeginProgress takes over the counter without ending the first.
void BeginProgress(const std::string& Caption, int32_t Total);
// One step further: sends one -7 per percent gained (Position * 100 / Total rounded, halves to even, at
// most 100; 100 when Total is 0). Nothing while no bar is active.
void StepProgress();
void StepProgressBy(int32_t N);
// Sends -6 and -4 when a bar is active.
void EndProgress();
bool ProgressActive();

// A font as the host's system-font query describes it.
struct TFontAttributes {
  std::string Name;
  int32_t Size = 0;
  TFontStyles Style = 0;
  TColor Color = 0;
  TFontCharset Charset = 0;
};

// Takes the host's system font into Font when the host says to use it; nothing for nil or without a client.
void ApplySystemFont(TFontAttributes* Font);

}  // namespace rtl
