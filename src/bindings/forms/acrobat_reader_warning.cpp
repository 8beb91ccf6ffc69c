/*
 * Shows the warning for a script by trying four ways in order: the test-mode exit, a preset
 * answer, a message box where no window can be shown, and last the real form. The first that
 * applies ends the call, and only the form can set FDontShowAgain to true.
 */
#include "bindings/forms/acrobat_reader_warning.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "controls/script_forms/script_forms.h"
#include "rtl/forms/acrobat_reader_warning.h"
#include "rtl/message_dialogs.h"

namespace bindings {

QL_DEFINE_CLASS(TAcrobatReaderWarning, classlib::TObject)

int32_t TAcrobatReaderWarning::ShowModal() {
  if (rtl::InTestMode()) {
    std::fputs("Running modal dialog TAcrobatReaderWarning Warning\n", stdout);
    rtl::TerminateWithExitCode(1);
  }
  // Cleared first, so that a tick from an earlier call does not outlast one that never shows the
  // form.
  FDontShowAgain = false;
  // Zero means that no answer is preset; any other value is returned as it is.
  if (const int answer = controls::ScriptFormModalAnswer()) return answer;
  const QString platform = QApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") {
    rtl::ShowDialogWithCaption("Warning", std::string(rtl::TAcrobatReaderWarning::cText) + "\n" +
                                              rtl::TAcrobatReaderWarning::cLatestText,
                               classlib::mtWarning, classlib::mbOK);
    return classlib::mrOk;
  }
  // A handler that runs while the form waits may free this object: the answer is kept only while it lives.
  auto alive = std::make_shared<bool>(true);
  // The flag is shared with the lambda and lies outside this object, so it can still be read after
  // the object is gone.
  const int watch = AddDestroyNotification([alive](classlib::TObject*) { *alive = false; });
  rtl::TAcrobatReaderWarning form(QApplication::activeWindow());
  const int32_t result = form.exec() == QDialog::Accepted ? classlib::mrOk : classlib::mrCancel;
  // Once the object is freed, neither its notification list nor its field may be touched; the
  // result is a local and is still returned.
  if (*alive) {
    RemoveDestroyNotification(watch);
    FDontShowAgain = form.DontShowAgain();
  }
  return result;
}

}  // namespace bindings
