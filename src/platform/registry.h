#pragma once
// TRegistry: the registry accessor over the registry store. One root at a time, one open key at a time.
// A key text that begins with "\" is taken from the root; any other is taken relative to the open key
// (from the root when none is open). Reads go to the stored files every time (cached while unchanged),
// writes replace the root's file at once, so separate accessors and processes see each other's changes.

#include <cstdint>
#include <string>

#include "classlib/object.h"
#include "platform/registry_store.h"

namespace classlib {
class TStrings;
}

namespace platform {

class TRegistry : public classlib::TObject {
  QL_DECLARE_CLASS(TRegistry)
 public:
  TRegistry() = default;  // HKEY_CURRENT_USER
  explicit TRegistry(TRootKey root) : FRootKey(root) {}

  TRootKey RootKey() const { return FRootKey; }
  void SetRootKey(TRootKey root);  // closes the open key
  // The open key's path from the root, without leading backslash; empty when none is open.
  const std::string& CurrentPath() const { return FCurrentPath; }
  bool HasCurrentKey() const { return FOpen; }
  bool ReadOnly() const { return FReadOnly; }

  // Opens the key for reading and writing; with canCreate a missing key is created (its section written).
  // False when the key does not exist and may not be created.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens an existing key for reading only; writes through it raise ERegistryException.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();

  bool KeyExists(const std::string& key) const;
  // The names of the open key's sub-keys, or of its values; the list is cleared first.
  void GetKeyNames(classlib::TStrings& strings) const;
  void GetValueNames(classlib::TStrings& strings) const;
  // Deletes the key with all keys below it; false when it does not exist.
  bool DeleteKey(const std::string& key);

  // Value names are compared with case ignored; the empty name is the key's default value.
  bool ValueExists(const std::string& name) const;
  TRegDataType GetDataType(const std::string& name) const;  // rdUnknown when absent
  // An absent value reads as empty text; an integer value raises "Invalid data type for '<name>'".
  std::string ReadString(const std::string& name) const;
  // An absent value raises "Failed to get data for '<name>'", a string value "Invalid data type for ...".
  int32_t ReadInteger(const std::string& name) const;
  // Raise "Failed to set data for '<name>'" without a writable open key, or with a text that the store
  // cannot hold (a line break, or a text beginning with "dword:"), or when the file cannot be written.
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int32_t value);
  bool DeleteValue(const std::string& name);

 private:
  std::string Resolve(const std::string& key) const;
  const TRegValue* FindValue(const TRegHive& hive, const std::string& name) const;
  void WriteValue(const std::string& name, const TRegValue& value);

  TRootKey FRootKey = HKEY_CURRENT_USER;
  std::string FCurrentPath;
  bool FOpen = false;
  bool FReadOnly = false;
};

}  // namespace platform
