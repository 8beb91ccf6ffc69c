/*
 * Answers message boxes without a window. The wanted answer is read from the environment once,
 * when the hook is installed, and serves each box shown through that hook. It is then matched
 * against the buttons the box offers.
 */
#include "module/console_dialogs.h"

#include <cstdlib>
#include <iostream>

#include "classlib/sysutils.h"

namespace module {

TDialogAnswer DialogAnswerFromText(const std::string& text) {
  if (classlib::SameText(text, "yes")) return TDialogAnswer::Yes;
  if (classlib::SameText(text, "no")) return TDialogAnswer::No;
  return TDialogAnswer::Default;
}

// With "yes", an OK/Cancel box gives mrOk; a box with only No and Cancel has neither wanted bit,
// so defaultButton is returned.
int ConsoleDialogResult(TDialogAnswer answer, unsigned buttons, int defaultButton) {
  if (answer == TDialogAnswer::Yes) {
    if (buttons & classlib::mbYes) return classlib::mrYes;
    if (buttons & classlib::mbOK) return classlib::mrOk;
  } else if (answer == TDialogAnswer::No) {
    if (buttons & classlib::mbNo) return classlib::mrNo;
    if (buttons & classlib::mbCancel) return classlib::mrCancel;
  }
  return defaultButton;
}

std::string ButtonName(int result) {
  switch (result) {
    case classlib::mrOk: return "OK";
    case classlib::mrCancel: return "Cancel";
    case classlib::mrAbort: return "Abort";
    case classlib::mrRetry: return "Retry";
    case classlib::mrIgnore: return "Ignore";
    case classlib::mrYes: return "Yes";
    case classlib::mrNo: return "No";
    default: return "None";
  }
}

TDialogAnswer AskedDialogAnswer() {
  const char* asked = std::getenv("QUILLMARK_DIALOG_ANSWER");
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  return DialogAnswerFromText(asked ? asked : "");
}

void InstallConsoleDialogs() {
  const TDialogAnswer answer = AskedDialogAnswer();
  // The answer is captured by value, as the hook outlives this call.
  classlib::SetMessageBoxHook([answer](const std::string& caption, const std::string& text, classlib::TMsgDlgType,
                                       unsigned buttons, int defaultButton) {
    int result = ConsoleDialogResult(answer, buttons, defaultButton);
    std::cerr << caption << ": " << text << " [" << ButtonName(result) << "]" << std::endl;
    return result;
  });
}

}  // namespace module
