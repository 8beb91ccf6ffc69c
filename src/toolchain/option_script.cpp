#include "toolchain/option_script.h"

namespace toolchain {

QL_DEFINE_CLASS(TOptionScript, classlib::TObject)

TOptionScript::TOptionScript(const std::string& name, const std::string& text, const std::string& location)
    : Name(name), Text(text), Location(location) {
  for (char& c : Name)
    if (c == ' ') c = '_';
}

}  // namespace toolchain
