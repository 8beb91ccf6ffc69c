/*
 * Runs a script's text through the scriptor, as statements or as an expression, and keeps failures
 * from reaching the caller. Both entry points hand over the text, an error context and the routine
 * name; an abort ends quietly, while other exceptions go to ShowFailure, which records and
 * displays them.
 */
#include "toolchain/option_script.h"

#include "classlib/exception.h"
#include "rtl/message_dialogs.h"
#include "toolchain/delphi_scriptor.h"

namespace toolchain {

QL_DEFINE_CLASS(TOptionScript, classlib::TObject)

TOptionScript::TOptionScript(const std::string& name, const std::string& text, const std::string& location,
                             TScriptPlace place)
    : Name(name), Text(text), Location(location), Place(std::move(place)) {
  for (char& c : Name)
    if (c == ' ') c = '_';
}

std::string TOptionScript::ErrorContext() const {
  return "TCC file error location: " + Location + "\r\n" + "Script Source: " + Text;
}

void TOptionScript::ShowFailure(TDelphiScriptor& scriptor, const std::string& message) const {
  // An empty message leaves nothing to report, so neither the note nor the dialog is made.
  if (message.empty()) return;
  const std::string reason = scriptor.ReasonOf(message);
  scriptor.NoteScriptError(reason + "\r\n" + ErrorContext());
  rtl::ShowError("Script Error:" + reason + "\r\n" + "Source:" + Text + "\r\n" + Location);
}

void TOptionScript::Execute(TDelphiScriptor& scriptor) {
  try {
    scriptor.Execute(Text, ErrorContext(), Name);
  } catch (const classlib::EAbort&) {
  } catch (...) {
    ShowFailure(scriptor, classlib::CurrentExceptionMessage());
  }
}

void TOptionScript::Evaluate(TDelphiScriptor& scriptor, script::Variant& result) {
  try {
    scriptor.Evaluate(Text, ErrorContext(), result, Name);
  } catch (const classlib::EAbort&) {
    result.Clear();
  } catch (...) {
    // Cleared before the failure is shown, so the caller's variable holds no partial value even
    // while the dialog is up.
    result.Clear();
    ShowFailure(scriptor, classlib::CurrentExceptionMessage());
  }
}

}  // namespace toolchain
