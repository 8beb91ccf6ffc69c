// The registry import file reader: any input either reads or is refused with the registry's error; what it
// reads the store can hold, so that its text form reads back to the same keys and values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/reg_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<platform::TRegFileAction> actions;
  try {
    actions = platform::ParseRegFile(text, "fuzz.reg");
  } catch (const platform::ERegistryException&) {
    return 0;
  }
  platform::TRegHive hive;
  for (const auto& a : actions) {
    Check(!a.Key.empty() && a.Key == platform::NormalizeKeyPath(a.Key));
    if (a.Kind != platform::TRegFileAction::akSetValue) continue;
    platform::TRegKey& key = hive.AddKey(a.Key);
    if (platform::TRegValue* v = key.FindValue(a.Value.Name))
      *v = a.Value;
    else
      key.Values.push_back(a.Value);
  }
  platform::TRegHive back = platform::ParseRegistryText(platform::RegistryText(hive), "fuzz.ini");
  Check(back.Keys.size() == hive.Keys.size());
  for (size_t k = 0; k < hive.Keys.size(); ++k) {
    Check(back.Keys[k].Values.size() == hive.Keys[k].Values.size());
    for (size_t i = 0; i < hive.Keys[k].Values.size(); ++i) {
      const auto& x = hive.Keys[k].Values[i];
      const auto& y = back.Keys[k].Values[i];
      Check(x.Name == y.Name && x.DataType == y.DataType);
      Check(x.DataType == platform::rdInteger ? x.Integer == y.Integer : x.Text == y.Text);
    }
  }
  return 0;
}
