#pragma once
// Message boxes and confirmations of the module, the automated test mode, and the small services that tie
// the module to the host's user interface (busy cursor, message pumping, key state, file dialogs).
//
// Every box ends in one routine. In test mode (the key Software\Quorin\TestMode exists under
// HKEY_LOCAL_MACHINE in the registry store) that routine shows nothing, writes
// "ShowDialogWithCaption with<Caption> <Text>" to standard output and ends the process with exit code 1.
// Outside test mode it asks the class library's message-box hook, which the host installs.

#include <cstdint>
#include <string>

#include "classlib/classlib.h"

namespace classlib {
class TStrings;
}

namespace rtl {

using classlib::TMsgDlgType;
// Buttons: classlib::mbYes, mbNo, mbOK, mbCancel; results: classlib::mrOk (1), mrCancel (2), mrYes (6), mrNo (7).

int ShowDialogWithCaption(const std::string& Caption, const std::string& S, TMsgDlgType DlgType, unsigned Buttons);
int ShowError(const std::string& S, const std::string& Caption = {});    // empty caption: "Error"
int ShowInfo(const std::string& S, const std::string& Caption = {});     // empty caption: "Information"
int ShowWarning(const std::string& S, const std::string& Caption = {});  // empty caption: "Warning"
void ShowInfoWithCaption(const std::string& Caption, const std::string& S);
bool ConfirmOKCancelWithCaption(const std::string& Caption, const std::string& S);
bool ConfirmNoYesWithCaption(const std::string& Caption, const std::string& S);
bool ConfirmNoYesWithCaptionEx(const std::string& Caption, const std::string& S, TMsgDlgType DlgType);
int ConfirmNoYesCancelWithCaption(const std::string& Caption, const std::string& S);
// Without a caption of their own: the class library's plain caption ("Confirm", "Quorin Valdren").
bool ConfirmNoYes(const std::string& S);
bool ConfirmOKCancel(const std::string& S);
int ConfirmNoYesCancel(const std::string& S);
int ShowError_SystemModal(const std::string& S);
void DisplayNotImplementedMessage(const std::string& S1, const std::string& S2);

// Whether the test-mode key can be opened; asked anew every time.
bool InTestMode();
// Flushes standard output and ends the process at once; no shut-down routine runs.
[[noreturn]] void TerminateWithExitCode(int ExitCode);

// ---- the window system, as far as the module asks it ----

using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;

enum class TStateKey { Control, Shift, Alt, Escape };

// A window message as the host passes it: id, wParam, lParam and result, 32 bits each.
struct TMessage {
  uint32_t Msg = 0;
  uint32_t WParam = 0;
  uint32_t LParam = 0;
  uint32_t Result = 0;
};
constexpr uint32_t WM_KEYDOWN = 0x100, WM_KEYUP = 0x101, WM_MOUSEMOVE = 0x200;
constexpr uint32_t VK_SHIFT = 0x10, VK_CONTROL = 0x11;

// What a windowed host answers; the Qt layer installs its own. The default has no window system: no
// pending messages, no key held, every dialog cancelled.
class TDesktopServices {
 public:
  virtual ~TDesktopServices() = default;
  virtual void SetWaitCursor(bool /*Wait*/) {}
  // Dispatches the pending paint messages of the calling thread and nothing else.
  virtual void ProcessPaintMessages() {}
  // Takes the pending key messages; True when Escape was among them.
  virtual bool ProcessUserAbortMessages() { return false; }
  virtual bool KeyDown(TStateKey /*Key*/) { return false; }
  // Moves the focus to the control behind a window handle; True only when its form was not active.
  virtual bool FocusControl(uintptr_t /*Control*/) { return false; }
  // On a key going down or up, posts a mouse move to the window holding the mouse capture.
  virtual void DragNDropUpdateCursor(const TMessage& /*Msg*/) {}
  // The open-file dialog: True and the chosen file when the user confirms.
  virtual bool RunOpenFileDialog(const std::string& /*Title*/, const std::string& /*Filter*/,
                                 std::string& /*FileName*/) {
    return false;
  }
  // The same with the filter selected at the start (1-based); a dialog without the notion ignores it.
  virtual bool RunOpenFileDialogAt(const std::string& Title, const std::string& Filter, int /*FilterIndex*/,
                                   std::string& FileName) {
    return RunOpenFileDialog(Title, Filter, FileName);
  }
  // Bits per pixel of the screen. Without a window system there is no screen and images are drawn off
  // screen in 32 bits (Qt's offscreen screen says the same), so that is the answer there.
  virtual int32_t ColorResolution() { return 32; }
};

// Installs the services (not owned; nil restores the default).
void SetDesktopServices(TDesktopServices* Services);
// Bits per pixel of the screen, as the installed services say.
int32_t ColorResolution();

// ---- host interaction ----

// The host's busy cursor (cursor -11 is the hourglass); nothing when the host lacks its cursor exports.
void BeginHourGlass(int16_t ACursor = -11);
void EndHourGlass();
void InitProcess();  // the system wait cursor
void ResetProcess();
void HardResetProcess();
void StartExceptionTracking();
void StopExceptionTracking();
void ProcessPaintMessages();
bool ProcessUserAbortMessages();
void AddStartupMessage(const std::string& S);
void AddShutdownMessage(const std::string& S);
bool ControlKeyDown();
bool ShiftKeyDown();
bool AltKeyDown();
bool EscKeyDown();
TShiftState GetAltCtrlShift(bool IsShifted, bool IsCtrled, bool IsAlted);
bool IsTreeListHotKey(int32_t Key);
bool IsControlKey(char C, uint16_t Key, TShiftState Shift);
bool IsShiftKey(char C, uint16_t Key, TShiftState Shift);
// Control is a window handle (rtl/forms/window_handles); 0 or an unknown handle gives False.
bool FocusControl(uintptr_t Control);
// A drag in progress re-evaluates its cursor when Ctrl or Shift is pressed or released.
void DDB_DragNDropUpdateCursor(const TMessage& Msg);

// The host's common document dialog ("Client:RunCommonDialog"). On True, Path, SelectedType, Editor and
// Files (when given) receive the host's answer; on False nothing changes.
bool RunOpenDocumentDialog(const std::string& Caption, bool MultiSelect, std::string& Path,
                           std::string& SelectedType, std::string& Editor, const classlib::TStrings* FileTypes,
                           classlib::TStrings* Files);
// Empties AFilePath, then asks for one existing file ("All files (*.*)" without a filter).
bool GetSingleExistingFileName(const std::string& ATitle, const std::string& AFilter, std::string& AFilePath);
// The open-file dialog of the desktop services; FileName changes only when the user accepts.
bool RunOpenFileDialog(const std::string& Title, const std::string& Filter, int FilterIndex, std::string& FileName);
void RunNetWorkConnectionDialog(uintptr_t HWindow);
void RunNetWorkPrintersDialog(uintptr_t HWindow);

// The utility unit's start-up: forgets the preference locations and binds the host's cursor exports.
void InitializeUtilities();
void FinalizeUtilities();

}  // namespace rtl
