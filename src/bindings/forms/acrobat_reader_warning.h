#pragma once
// The PDF reader warning as scripts hold it: TAcrobatReaderWarning.Create(nil) makes it, ShowModal shows it
// and answers mrOk (1) for OK or mrCancel (2) for a close, and DontShowAgain says whether the person ticked
// "Don't show this again" (what the box decides is the script's to keep; ShowAcrobatReaderWarning keeps it
// itself). ShowModal keeps the dialog bases' rules: in test mode it writes "Running modal dialog
// TAcrobatReaderWarning Warning" and ends the process; qhost's --modal-answer answers it unseen; where nobody
// can answer a window (Qt drawing off screen) the warning goes through the message-box routine instead.

#include "classlib/object.h"

namespace bindings {

class TAcrobatReaderWarning : public classlib::TObject {
  QL_DECLARE_CLASS(TAcrobatReaderWarning)
 public:
  int32_t ShowModal();
  bool DontShowAgain() const { return FDontShowAgain; }

 private:
  bool FDontShowAgain = false;
};

}  // namespace bindings
