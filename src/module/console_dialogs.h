#pragma once
// The module's message boxes while no window system shows them: each box is written to standard error as
// "Caption: text [Button]" and answered with its default button. A host without windows may ask for
// another answer through the environment variable QUILLMARK_DIALOG_ANSWER: "yes" answers Yes (or OK),
// "no" answers No (or Cancel). In a widget application without such an answer the forms library makes the
// boxes windows.

#include <string>

#include "classlib/classlib.h"

namespace module {

enum class TDialogAnswer { Default, Yes, No };

// The answer the host asked for; Default for an absent or unknown value.
TDialogAnswer DialogAnswerFromText(const std::string& text);
// The button a console box presses.
int ConsoleDialogResult(TDialogAnswer answer, unsigned buttons, int defaultButton);
std::string ButtonName(int result);
// The answer the host asked for through the environment.
TDialogAnswer AskedDialogAnswer();
// Installs the console boxes as the class library's message-box hook.
void InstallConsoleDialogs();

}  // namespace module
