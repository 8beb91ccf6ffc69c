// The parameter-string reader: parsing never fails, every pair comes out trimmed with a name free of "|"
// and "=", what GetState_ToString writes reads back to the same pairs, and an encoded value (one that
// holds neither "[]" nor "{}") travels through a parameter text and decodes to itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "classlib/sysutils.h"
#include "rtl/parameter_list.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs PairsOf(const rtl::TParameterList& list) {
  Pairs out;
  for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Items(i)->Name, list.Items(i)->Value);
  return out;
}

bool Trimmed(const std::string& s) {
  return s.empty() || (static_cast<unsigned char>(s.front()) > 32 && static_cast<unsigned char>(s.back()) > 32);
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  rtl::TParameterList list;
  list.SetState_FromString(text);
  Pairs pairs = PairsOf(list);
  for (const auto& [name, value] : pairs) {
    Check(!name.empty() && Trimmed(name) && Trimmed(value));
    Check(name.find_first_of("|=") == std::string::npos && value.find('|') == std::string::npos);
  }

  rtl::TParameterList again;
  again.SetState_FromString(list.GetState_ToString());
  Check(PairsOf(again) == pairs);

  // Each value, encoded, as the value of a parameter of its own.
  for (const auto& [name, value] : pairs) {
    std::string raw = name + "|" + value;  // any text, "|" and "=" included
    if (raw.find("[]") != std::string::npos || raw.find("{}") != std::string::npos) continue;
    std::string encoded = rtl::EncodeParameterString(raw);
    Check(encoded.find_first_of("|=") == std::string::npos);
    Check(rtl::DecodeParameterString(encoded) == raw);
    std::string p = list.GetState_ToString();
    rtl::SetState_Parameter(p, "Encoded", encoded);
    std::string back;
    Check(rtl::GetState_Parameter(p, "Encoded", back));
    Check(rtl::DecodeParameterString(back) == classlib::Trim(raw));  // values are kept trimmed
  }
  return 0;
}
