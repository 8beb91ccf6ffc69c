/*
 * Implements the registry accessor as a root, a path and two flags on top of the hive functions.
 * Key texts go through Resolve to become paths from the root. Reads then load the hive and look
 * the path up afresh, while changes run as a callback inside UpdateRegistryHive, whose result
 * tells whether anything changed and the file must be written. An open key is just a remembered
 * path, so another accessor can delete it in the meantime; reads then find nothing, and WriteValue
 * reports it.
 */
#include "platform/registry.h"

#include "classlib/string_list.h"
#include "classlib/sysutils.h"

namespace platform {

// The factory's object starts on HKEY_CURRENT_USER with no key open.
QL_DEFINE_CLASS(TRegistry, classlib::TObject, [](classlib::TClass& c) {
  c.Factory = [] { return new TRegistry; };
})

namespace {

// The store keeps one line per value, so a line break in a name or text would split the entry.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

[[noreturn]] void SetDataFailed(const std::string& name, const std::string& why) {
  throw ERegistryException("Failed to set data for '" + name + "'" + (why.empty() ? "" : ": " + why));
}

}  // namespace

// The check comes first, so a refused root leaves the accessor as it was. The key is closed
// because its path belongs to the old root.
void TRegistry::SetRootKey(TRootKey root) {
  RootKeyName(root);  // refuses a value that is no root
  CloseKey();
  FRootKey = root;
}

// With Software\App open, Sub gives Software\App\Sub, while \Sub gives Sub from the root.
std::string TRegistry::Resolve(const std::string& key) const {
  if (!key.empty() && key[0] == '\\') return NormalizeKeyPath(key);
  if (FOpen && !FCurrentPath.empty()) return NormalizeKeyPath(FCurrentPath + "\\" + key);
  return NormalizeKeyPath(key);
}

// The accessor's state changes only at the end, so a failed open leaves the previously opened key
// open.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  std::string path = Resolve(key);
  bool exists = LoadRegistryHive(FRootKey).KeyExists(path);
  if (!exists) {
    if (!canCreate || HasLineBreak(path)) return false;
    UpdateRegistryHive(FRootKey, [&](TRegHive& hive) {
      // Another process may have created the key since the check above; then there is nothing to
      // write.
      if (hive.KeyExists(path)) return false;
      hive.AddKey(path);
      return true;
    });
  }
  FCurrentPath = path;
  FOpen = true;
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  std::string path = Resolve(key);
  if (!LoadRegistryHive(FRootKey).KeyExists(path)) return false;
  FCurrentPath = path;
  FOpen = true;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FCurrentPath.clear();
  FOpen = false;
  FReadOnly = false;
}

bool TRegistry::KeyExists(const std::string& key) const {
  return LoadRegistryHive(FRootKey).KeyExists(Resolve(key));
}

void TRegistry::GetKeyNames(classlib::TStrings& strings) const {
  strings.Clear();
  if (!FOpen) return;
  for (const auto& n : LoadRegistryHive(FRootKey).SubKeyNames(FCurrentPath)) strings.Add(n);
}

void TRegistry::GetValueNames(classlib::TStrings& strings) const {
  strings.Clear();
  if (!FOpen) return;
  // The hive must be held in a variable, because k points into it throughout the loop.
  TRegHive hive = LoadRegistryHive(FRootKey);
  if (const TRegKey* k = hive.FindKey(FCurrentPath))
    for (const auto& v : k->Values) strings.Add(v.Name);
}

bool TRegistry::DeleteKey(const std::string& key) {
  std::string path = Resolve(key);
  // An empty path is the root itself, which is not deleted.
  if (path.empty()) return false;
  bool deleted = false;
  // The assignment serves twice: it gives the caller the answer and tells the update whether to
  // write the file.
  UpdateRegistryHive(FRootKey, [&](TRegHive& hive) { return deleted = hive.DeleteKey(path); });
  return deleted;
}

// The result points into hive, so the caller must keep that hive alive while using it. Null stands
// for no open key, a key that is gone, or an absent value.
const TRegValue* TRegistry::FindValue(const TRegHive& hive, const std::string& name) const {
  if (!FOpen) return nullptr;
  const TRegKey* k = hive.FindKey(FCurrentPath);
  return k ? k->FindValue(name) : nullptr;
}

bool TRegistry::ValueExists(const std::string& name) const {
  // The temporary hive lives until the end of the whole expression, long enough for the comparison
  // with null.
  return FindValue(LoadRegistryHive(FRootKey), name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
  TRegHive hive = LoadRegistryHive(FRootKey);  // the value lives in the hive: keep it until read
  const TRegValue* v = FindValue(hive, name);
  return v ? v->DataType : rdUnknown;
}

std::string TRegistry::ReadString(const std::string& name) const {
  TRegHive hive = LoadRegistryHive(FRootKey);
  const TRegValue* v = FindValue(hive, name);
  if (!v) return {};
  if (v->DataType != rdString) throw ERegistryException("Invalid data type for '" + name + "'");
  return v->Text;
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
  TRegHive hive = LoadRegistryHive(FRootKey);
  const TRegValue* v = FindValue(hive, name);
  if (!v) throw ERegistryException("Failed to get data for '" + name + "'");
  if (v->DataType != rdInteger) throw ERegistryException("Invalid data type for '" + name + "'");
  return v->Integer;
}

// Shared end of WriteString and WriteInteger. Failures, including those of the store, leave here
// as "Failed to set data" with the value's name.
void TRegistry::WriteValue(const std::string& name, const TRegValue& value) {
  if (!FOpen || FCurrentPath.empty()) SetDataFailed(name, "no key is open");
  if (FReadOnly) SetDataFailed(name, "the key is open for reading only");
  if (HasLineBreak(name)) SetDataFailed(name, "a value name cannot hold a line break");
  bool keyGone = false;
  try {
    UpdateRegistryHive(FRootKey, [&](TRegHive& hive) {
      if (!hive.KeyExists(FCurrentPath)) {
        keyGone = true;
        return false;
      }
      // The key is known to exist here, so AddKey only fetches it for changing. Without the check
      // above, writing would bring a deleted key back.
      TRegKey& key = hive.AddKey(FCurrentPath);
      if (TRegValue* old = key.FindValue(name)) {
        if (old->DataType == value.DataType && old->Text == value.Text && old->Integer == value.Integer)
          return false;  // unchanged: leave the file alone
        old->DataType = value.DataType;
        old->Text = value.Text;
        old->Integer = value.Integer;
      } else {
        key.Values.push_back(value);
      }
      return true;
    });
  } catch (const ERegistryException& e) {
    SetDataFailed(name, e.Message());
  }
  // Raised after the update because an exception thrown in the callback would reach the catch
  // above and get the "Failed to set data" prefix twice.
  if (keyGone) SetDataFailed(name, "the key has been deleted");
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (HasLineBreak(value)) SetDataFailed(name, "a registry text cannot hold a line break");
  // The store marks numbers with this prefix, so such a text would read back as a number.
  if (value.rfind("dword:", 0) == 0) SetDataFailed(name, "a registry text cannot begin with \"dword:\"");
  TRegValue v;
  v.Name = name;
  v.DataType = rdString;
  v.Text = value;
  WriteValue(name, v);
}

// Text stays empty, so overwriting a string value with a number also clears the old text.
void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  TRegValue v;
  v.Name = name;
  v.DataType = rdInteger;
  v.Integer = value;
  WriteValue(name, v);
}

bool TRegistry::DeleteValue(const std::string& name) {
  if (!FOpen || FReadOnly) return false;
  bool deleted = false;
  UpdateRegistryHive(FRootKey, [&](TRegHive& hive) {
    TRegKey* k = hive.FindKey(FCurrentPath);
    if (!k) return false;
    size_t before = k->Values.size();
    std::erase_if(k->Values, [&](const TRegValue& v) -> bool { return classlib::SameText(v.Name, name); });
    // The file is rewritten only if the list became shorter; an absent name leaves it alone.
    return deleted = k->Values.size() != before;
  });
  return deleted;
}

}  // namespace platform
