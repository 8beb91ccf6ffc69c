/*
 * Offers the keys below one registry key as the sections of an ini file, with their values as the
 * entries. Each call builds its own TRegistry on the stored root and opens the section through
 * SectionPath, so no open key carries over from one call to the next. Reads fall back to the
 * caller's default, and writes create the section when needed.
 */
#include "platform/registry_ini_file.h"

#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "platform/registry.h"

namespace platform {

TRegistryIniFile::TRegistryIniFile(std::string fileName, TRootKey root)
    : FFileName(std::move(fileName)), FRootKey(root) {}

// The leading backslash makes TRegistry take the path from the root. File name Tools\App and
// section Main give \Tools\App\Main.
std::string TRegistryIniFile::SectionPath(const std::string& section) const {
  return "\\" + NormalizeKeyPath(FFileName) + "\\" + section;
}

bool TRegistryIniFile::SectionExists(const std::string& section) const {
  TRegistry reg(FRootKey);
  return reg.KeyExists(SectionPath(section));
}

bool TRegistryIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  TRegistry reg(FRootKey);
  // The key must be open before the value is looked up; a missing section ends the test with
  // false.
  return reg.OpenKeyReadOnly(SectionPath(section)) && reg.ValueExists(ident);
}

std::string TRegistryIniFile::ReadString(const std::string& section, const std::string& ident,
                                         const std::string& def) const {
  TRegistry reg(FRootKey);
  if (!reg.OpenKeyReadOnly(SectionPath(section))) return def;
  // The type is asked first because TRegistry::ReadString raises on an integer. A stored 5 reads
  // as "5", an absent value as def, but a stored empty text stays empty.
  switch (reg.GetDataType(ident)) {
    case rdString: return reg.ReadString(ident);
    case rdInteger: return classlib::IntToStr(reg.ReadInteger(ident));
    default: return def;
  }
}

int32_t TRegistryIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t def) const {
  TRegistry reg(FRootKey);
  if (!reg.OpenKeyReadOnly(SectionPath(section))) return def;
  switch (reg.GetDataType(ident)) {
    case rdInteger: return reg.ReadInteger(ident);
    // A text such as "12" reads as 12; one that is no number gives def.
    case rdString: return classlib::StrToIntDef(reg.ReadString(ident), def);
    default: return def;
  }
}

void TRegistryIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  TRegistry reg(FRootKey);
  // The result needs no check: if the open fails, this new accessor has no key open and the write
  // below raises.
  reg.OpenKey(SectionPath(section), true);
  reg.WriteString(ident, value);
}

void TRegistryIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  TRegistry reg(FRootKey);
  reg.OpenKey(SectionPath(section), true);
  reg.WriteInteger(ident, value);
}

void TRegistryIniFile::ReadSection(const std::string& section, classlib::TStrings& strings) const {
  // Cleared here as well, so that a missing section leaves the list empty.
  strings.Clear();
  TRegistry reg(FRootKey);
  if (reg.OpenKeyReadOnly(SectionPath(section))) reg.GetValueNames(strings);
}

void TRegistryIniFile::ReadSections(classlib::TStrings& strings) const {
  strings.Clear();
  TRegistry reg(FRootKey);
  if (reg.OpenKeyReadOnly("\\" + NormalizeKeyPath(FFileName))) reg.GetKeyNames(strings);
}

// Removes the section with all keys below it; a missing section is silently accepted.
void TRegistryIniFile::EraseSection(const std::string& section) {
  TRegistry reg(FRootKey);
  reg.DeleteKey(SectionPath(section));
}

void TRegistryIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  TRegistry reg(FRootKey);
  // Opened without creating, so that deleting from a missing section does not add it, and not
  // read-only, because DeleteValue would then refuse.
  if (reg.OpenKey(SectionPath(section), false)) reg.DeleteValue(ident);
}

}  // namespace platform
