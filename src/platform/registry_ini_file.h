#pragma once
// TRegistryIniFile: an INI file kept in the registry. The file name is a key path under the root; its
// sections are the key's sub-keys and their entries are the sub-keys' values. The key is created on the
// first write, not by merely reading.

#include <cstdint>
#include <string>

#include "platform/registry_store.h"

namespace classlib {
class TStrings;
}

namespace platform {

class TRegistryIniFile {
 public:
  explicit TRegistryIniFile(std::string fileName, TRootKey root = HKEY_CURRENT_USER);

  const std::string& FileName() const { return FFileName; }
  TRootKey RootKey() const { return FRootKey; }

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  // A missing entry gives the default; an integer entry reads as its decimal text.
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) const;
  // A missing entry, or a text entry that is no integer, gives the default.
  int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t def) const;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
  // The entry names of a section, and the section names; the list is cleared first.
  void ReadSection(const std::string& section, classlib::TStrings& strings) const;
  void ReadSections(classlib::TStrings& strings) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);

 private:
  std::string SectionPath(const std::string& section) const;

  std::string FFileName;
  TRootKey FRootKey;
};

}  // namespace platform
