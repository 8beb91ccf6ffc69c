/*
 * Shows the program's message boxes and file dialogs and forwards cursor, keyboard and focus
 * requests to the window system. Captioned boxes funnel through ShowBox, which in test mode prints
 * the text and ends the process instead of waiting. Window-system calls go to the object in
 * gDesktop, and the open-document dialog is run by the host through a parameter string in a shared
 * buffer. InitializeUtilities connects the class library to the same test-mode query, and
 * FinalizeUtilities disconnects it.
 */
#include "rtl/message_dialogs.h"

#include <unistd.h>

#include <cstdio>

#include "classlib/message_box.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "platform/registry.h"
#include "rtl/client.h"
#include "rtl/folders.h"
#include "rtl/host_api.h"
#include "rtl/parameter_list.h"
#include "rtl/string_utils.h"

namespace rtl {

using namespace classlib;

namespace {

TDesktopServices gNoDesktop;
// Never nil: SetDesktopServices(nullptr) goes back to gNoDesktop, so callers need no check. A
// service object set here is not owned and must live until it is replaced.
TDesktopServices* gDesktop = &gNoDesktop;

// The button the class library's dialog focuses: OK, else Yes, else the first one offered.
int DefaultButton(unsigned Buttons) {
  // The order of the tests is the priority: mbYes | mbNo | mbCancel gives mrYes, and a set with
  // none of these four falls back to mrOk.
  if (Buttons & mbOK) return mrOk;
  if (Buttons & mbYes) return mrYes;
  if (Buttons & mbNo) return mrNo;
  if (Buttons & mbCancel) return mrCancel;
  return mrOk;
}

// Every box with a caption of its own goes through here, and the system-modal error too: an unattended run
// must never wait for a click. (The plain confirmations are the class library's boxes, which keep a test
// mode of their own.)
int ShowBox(const std::string& Caption, const std::string& S, TMsgDlgType DlgType, unsigned Buttons) {
  if (InTestMode()) {
    std::string line = "ShowDialogWithCaption with" + Caption + " " + S + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Does not return, so no box appears in test mode and the run ends with exit code 1.
    TerminateWithExitCode(1);
  }
  return classlib::MessageBox(Caption, S, DlgType, Buttons, DefaultButton(Buttons));
}

// The caption for a box without one of its own; a type outside the four gives an empty caption.
const char* PlainCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return "";
  }
}

// Size in bytes of the buffer shared with the host, terminating zero included.
constexpr int cCommonDialogBufferSize = 64000;

}  // namespace

int ShowDialogWithCaption(const std::string& Caption, const std::string& S, TMsgDlgType DlgType, unsigned Buttons) {
  return ShowBox(Caption, S, DlgType, Buttons);
}

int ShowError(const std::string& S, const std::string& Caption) {
  // An empty caption stands for the default, so a box titled with nothing has to go through
  // ShowDialogWithCaption directly.
  return ShowDialogWithCaption(Caption.empty() ? "Error" : Caption, S, mtError, mbOK);
}

int ShowInfo(const std::string& S, const std::string& Caption) {
  return ShowDialogWithCaption(Caption.empty() ? "Information" : Caption, S, mtInformation, mbOK);
}

int ShowWarning(const std::string& S, const std::string& Caption) {
  return ShowDialogWithCaption(Caption.empty() ? "Warning" : Caption, S, mtWarning, mbOK);
}

void ShowInfoWithCaption(const std::string& Caption, const std::string& S) {
  ShowDialogWithCaption(Caption, S, mtInformation, mbOK);
}

bool ConfirmOKCancelWithCaption(const std::string& Caption, const std::string& S) {
  // Any answer other than OK counts as a refusal.
  return ShowDialogWithCaption(Caption, S, mtConfirmation, mbOK | mbCancel) == mrOk;
}

bool ConfirmNoYesWithCaption(const std::string& Caption, const std::string& S) {
  return ShowDialogWithCaption(Caption, S, mtConfirmation, mbYes | mbNo) == mrYes;
}

bool ConfirmNoYesWithCaptionEx(const std::string& Caption, const std::string& S, TMsgDlgType DlgType) {
  return ShowDialogWithCaption(Caption, S, DlgType, mbYes | mbNo) == mrYes;
}

int ConfirmNoYesCancelWithCaption(const std::string& Caption, const std::string& S) {
  // Returns the button itself, because the caller has to tell No from Cancel.
  return ShowDialogWithCaption(Caption, S, mtConfirmation, mbYes | mbNo | mbCancel);
}

namespace {
// Calls the class library without ShowBox, so the print-and-exit step there does not apply to
// these boxes.
int PlainBox(const std::string& S, unsigned Buttons) {
  return classlib::MessageBox(PlainCaption(mtConfirmation), S, mtConfirmation, Buttons, DefaultButton(Buttons));
}
}  // namespace

bool ConfirmNoYes(const std::string& S) { return PlainBox(S, mbYes | mbNo) == mrYes; }
bool ConfirmOKCancel(const std::string& S) { return PlainBox(S, mbOK | mbCancel) == mrOk; }
int ConfirmNoYesCancel(const std::string& S) { return PlainBox(S, mbYes | mbNo | mbCancel); }

int ShowError_SystemModal(const std::string& S) { return ShowBox("Quorin Valdren", S, mtError, mbOK); }

void DisplayNotImplementedMessage(const std::string& S1, const std::string& S2) {
  ShowInfo("Feature Not Implemented in this version\r\r" + S1 + "\r" + S2);
}

bool InTestMode() {
  // The key's presence alone turns test mode on; no value is read. It is looked up on each call,
  // so a change takes effect at the next box.
  platform::TRegistry registry(platform::HKEY_LOCAL_MACHINE);
  return registry.OpenKey("\\Software\\Quorin\\TestMode", false);
}

void TerminateWithExitCode(int ExitCode) {
  // std::cout writes straight through to stdout (no program here turns their synchronisation off), so
  // flushing stdout flushes both; leaving <iostream> out spares the programs the stream and locale set-up
  std::fflush(stdout);
  // Leaves without running atexit handlers or static destructors, and without flushing stdio,
  // which is why stdout is flushed first.
  _exit(ExitCode);
}

// ---- window system ----

void SetDesktopServices(TDesktopServices* Services) { gDesktop = Services ? Services : &gNoDesktop; }
int32_t ColorResolution() { return gDesktop->ColorResolution(); }

// The cursor goes through the host's client API, while InitProcess and ResetProcess below set a
// wait flag on the desktop object. Each pair has to be closed by its own counterpart.
void BeginHourGlass(int16_t ACursor) { ClientAPI_BeginCursor(ACursor); }
void EndHourGlass() { ClientAPI_EndCursor(); }
void InitProcess() { gDesktop->SetWaitCursor(true); }
void ResetProcess() { gDesktop->SetWaitCursor(false); }
void HardResetProcess() { gDesktop->SetWaitCursor(false); }
void StartExceptionTracking() {}
void StopExceptionTracking() {}
void ProcessPaintMessages() { gDesktop->ProcessPaintMessages(); }
bool ProcessUserAbortMessages() { return gDesktop->ProcessUserAbortMessages(); }
void AddStartupMessage(const std::string& S) { ClientAPI_AddStartupMessage(S); }
void AddShutdownMessage(const std::string& S) { ClientAPI_AddShutdownMessage(S); }
bool ControlKeyDown() { return gDesktop->KeyDown(TStateKey::Control); }
bool ShiftKeyDown() { return gDesktop->KeyDown(TStateKey::Shift); }
bool AltKeyDown() { return gDesktop->KeyDown(TStateKey::Alt); }
bool EscKeyDown() { return gDesktop->KeyDown(TStateKey::Escape); }
bool FocusControl(uintptr_t Control) { return gDesktop->FocusControl(Control); }
void DDB_DragNDropUpdateCursor(const TMessage& Msg) { gDesktop->DragNDropUpdateCursor(Msg); }

// Packs three flags into one set: shifted and alted without control gives ssShift | ssAlt.
TShiftState GetAltCtrlShift(bool IsShifted, bool IsCtrled, bool IsAlted) {
  TShiftState state = 0;
  if (IsShifted) state |= ssShift;
  if (IsCtrled) state |= ssCtrl;
  if (IsAlted) state |= ssAlt;
  return state;
}

bool IsTreeListHotKey(int32_t Key) {
  // Both ends of the range count: 32 and 40 give true, 41 gives false.
  return Key == 8 || Key == 9 || Key == 13 || Key == 27 || (Key >= 32 && Key <= 40) || Key == 45 || Key == 46 ||
         Key == 113;
}

namespace {
bool IsKeyWith(TShiftState Needed, char C, uint16_t Key, TShiftState Shift) {
  // Only the needed modifier is tested; others may be held as well.
  if (!(Shift & Needed)) return false;
  // Only the low byte is compared, in either case: Key 0x0141 gives 0x41, 'A', which matches C
  // 'a'.
  char k = static_cast<char>(Key & 0xFF);
  return k == UpCase(C) || k == LoCase(C);
}
}  // namespace

bool IsControlKey(char C, uint16_t Key, TShiftState Shift) { return IsKeyWith(ssCtrl, C, Key, Shift); }
bool IsShiftKey(char C, uint16_t Key, TShiftState Shift) { return IsKeyWith(ssShift, C, Key, Shift); }

bool RunOpenDocumentDialog(const std::string& Caption, bool MultiSelect, std::string& Path,
                           std::string& SelectedType, std::string& Editor, const TStrings* FileTypes,
                           TStrings* Files) {
  // The request is built up as named parameters in one string. File types are numbered from 1, so
  // the list's entry 0 is sent as FileType1.
  std::string request;
  SetState_Parameter(request, "Dialog", "FileOpenSave");
  SetState_Parameter(request, "Prompt", Caption);
  SetState_Parameter(request, "SelectedType", SelectedType);
  SetState_Parameter(request, "Path", Path);
  SetState_Parameter(request, "DocumentType", Editor);
  SetState_Parameter(request, "Mode", MultiSelect ? "2" : "0");
  if (FileTypes)
    for (int i = 0; i < FileTypes->Count(); ++i)
      SetState_Parameter(request, "FileType" + IntToStr(i + 1), FileTypes->Get(i));
  // A request that does not fit the buffer is not sent cut short.
  if (request.size() >= static_cast<size_t>(cCommonDialogBufferSize)) return false;

  // A request is at most 63999 characters here, so at least one zero follows it in the buffer.
  std::vector<char> buffer(cCommonDialogBufferSize, '\0');
  std::copy(request.begin(), request.end(), buffer.begin());
  // The buffer carries both directions: the host overwrites the request with its answer.
  SendHostProcessMessage("Client:RunCommonDialog", buffer.data(), cCommonDialogBufferSize, nullptr);
  // Forces an end to the text, since the string below is read up to the first zero.
  buffer.back() = '\0';
  std::string answer(buffer.data());

  std::string value;
  // The request sets no Result, so a buffer the host left alone reads as a cancelled dialog. The
  // caller's strings and Files are then untouched.
  bool result = GetState_Parameter(answer, "Result", value) && StringsEqual(value, "True");
  if (!result) return false;
  // After an accepted dialog an entry missing from the answer clears the caller's string, so no
  // old value passes for a new choice.
  if (GetState_Parameter(answer, "Path", value)) Path = value; else Path.clear();
  if (GetState_Parameter(answer, "SelectedType", value)) SelectedType = value; else SelectedType.clear();
  if (GetState_Parameter(answer, "DocumentType", value)) Editor = value; else Editor.clear();
  if (Files) {
    Files->Clear();
    // Stops at the first missing number: File1, File2 and File4 yield two names.
    for (int n = 1; GetState_Parameter(answer, "File" + IntToStr(n), value); ++n) Files->Add(value);
  }
  return true;
}

bool GetSingleExistingFileName(const std::string& ATitle, const std::string& AFilter, std::string& AFilePath) {
  // Cleared before the dialog runs, so a cancelled one leaves the path empty.
  AFilePath.clear();
  std::string chosen;
  if (!gDesktop->RunOpenFileDialog(ATitle, AFilter.empty() ? "All files (*.*)" : AFilter, chosen)) return false;
  AFilePath = chosen;
  return true;
}

bool RunOpenFileDialog(const std::string& Title, const std::string& Filter, int FilterIndex, std::string& FileName) {
  // The dialog works on a copy that starts from the current name; cancelling leaves FileName as it
  // was.
  std::string chosen = FileName;
  if (!gDesktop->RunOpenFileDialogAt(Title, Filter, FilterIndex, chosen)) return false;
  FileName = chosen;
  return true;
}

namespace {
using TNetConnectDialog = int32_t(uintptr_t Window, int32_t Kind);
void RunNetworkDialog(uintptr_t HWindow, int32_t Kind) {
  // The network dialogs live in a system module that this platform does not have; then nothing happens.
  if (auto* fn = reinterpret_cast<TNetConnectDialog*>(ResolveExport("USER.EXE", "WNETCONNECTDIALOG")))
    fn(HWindow, Kind);
}
}  // namespace

void RunNetWorkConnectionDialog(uintptr_t HWindow) { RunNetworkDialog(HWindow, 1); }
void RunNetWorkPrintersDialog(uintptr_t HWindow) { RunNetworkDialog(HWindow, 3); }

void InitializeUtilities() {
  ResetPreferenceLocations();
  SetCursorApiProcedures();
  // Lets the class library's own boxes, used by the plain confirmations, ask the same test-mode
  // question.
  classlib::SetTestModeQuery(&InTestMode);
}

void FinalizeUtilities() {
  // Takes the query back, so the class library no longer calls into this code after shutdown.
  classlib::SetTestModeQuery(nullptr);
  ResetPreferenceLocations();
}

}  // namespace rtl
