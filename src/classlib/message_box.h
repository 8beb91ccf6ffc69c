#pragma once
// The class library's message box (MessageBox, classlib.h) behind the host's hook: its test mode, and the
// copy of the library that shows the boxes of the whole process.
//
// In test mode a box shows nothing, writes "Running modal dialog TMessageForm " + caption to standard
// output and ends the process with exit code 1, as the modal dialogs do, so that an unattended run never
// waits for a click. A module that joined its loader's message hub (ShareMessageHub, thread.h) shows its
// boxes through the loader's copy of MessageBox, with the loader's hook and test mode.

#include <cstdint>
#include <string>

#include "classlib/classlib.h"

namespace classlib {

// Whether the test mode is on: the host client layer installs its registry test; without one it is off.
using TTestModeQuery = bool (*)();
void SetTestModeQuery(TTestModeQuery query);

// The message-box routine of the copy of the library that made the message hub.
using TMessageBoxRoutine = int (*)(const std::string& caption, const std::string& text, TMsgDlgType type,
                                   unsigned buttons, int defaultButton);
TMessageBoxRoutine HubMessageBox();

// How many boxes this copy of the library was asked to show so far (whoever answered them): a piece of work
// can tell whether it asked anybody anything.
uint64_t MessageBoxesShown();

}  // namespace classlib
