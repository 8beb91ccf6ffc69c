#include "toolchain/option_script.h"

#include "classlib/exception.h"
#include "rtl/message_dialogs.h"
#include "toolchain/delphi_scriptor.h"

namespace toolchain {

QL_DEFINE_CLASS(TOptionScript, classlib::TObject)

TOptionScript::TOptionScript(const std::string& name, const std::string& text, const std::string& location)
    : Name(name), Text(text), Location(location) {
  for (char& c : Name)
    if (c == ' ') c = '_';
}

std::string TOptionScript::ErrorContext() const {
  return "TCC file error location: " + Location + "\r\n" + "Script Source: " + Text;
}

void TOptionScript::ShowFailure(const TDelphiScriptor& scriptor, const std::string& message) const {
  if (message.empty()) return;
  rtl::ShowError("Script Error:" + scriptor.ReasonOf(message) + "\r\n" + "Source:" + Text + "\r\n" + Location);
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
    result.Clear();
    ShowFailure(scriptor, classlib::CurrentExceptionMessage());
  }
}

}  // namespace toolchain
