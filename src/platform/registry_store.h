#pragma once
// The registry's storage: one INI-like text file per root key in the registry folder. A key is a section
// named by its path without the leading backslash ("[Software\Quorin\TestMode]", matched with case
// ignored); it exists when its section exists, even empty, or when a key below it exists. Values are
// "Name=text" for strings, "Name=dword:N" for 32-bit integers (decimal) and "@=text" for the default value.
// A name that could not be read back as written (one holding "=", starting with a quote, "[", ";" or "#",
// with blanks at its ends, or a value really named "@") is written in double quotes, a quote inside
// doubled. The text runs to the end of its line as it stands. Blank lines and lines beginning with ";" or
// "#" are comments. Files are replaced atomically (temporary file in the same folder, then rename), under
// an advisory lock on the folder so that two writers do not lose each other's changes.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/exception.h"

namespace platform {

using classlib::Exception;
QL_EXCEPTION_CLASS(ERegistryException, Exception)

enum TRootKey : uint32_t {
  HKEY_CLASSES_ROOT = 0x80000000u,
  HKEY_CURRENT_USER = 0x80000001u,
  HKEY_LOCAL_MACHINE = 0x80000002u,
};

// "HKEY_CURRENT_USER" and so on; raises ERegistryException for a value that is no root.
std::string RootKeyName(TRootKey root);

// $QUILLMARK_REGISTRY, else $XDG_CONFIG_HOME/quillmark/registry, else $HOME/.config/quillmark/registry.
std::string RegistryFolder();
// The file that holds a root: <folder>/<root name>.ini.
std::string RegistryFileName(TRootKey root);

enum TRegDataType { rdUnknown, rdString, rdInteger };

struct TRegValue {
  std::string Name;  // "" is the default value, written "@"
  TRegDataType DataType = rdString;
  std::string Text;  // rdString
  int32_t Integer = 0;  // rdInteger
  std::vector<std::string> Comments;  // comment lines just above it, kept on rewrite
};

struct TRegKey {
  std::string Path;  // without leading or trailing backslash, as first written
  std::vector<std::string> Comments;  // comment lines just above the section header, kept on rewrite
  std::vector<TRegValue> Values;      // in file order

  TRegValue* FindValue(std::string_view name);
  const TRegValue* FindValue(std::string_view name) const;
};

// One root's content. Key paths and value names compare with case ignored.
struct TRegHive {
  std::vector<std::string> Trailer;  // comment lines after the last key
  std::vector<TRegKey> Keys;

  TRegKey* FindKey(std::string_view path);
  const TRegKey* FindKey(std::string_view path) const;
  // True when the key has a section or some section lies below it; the root (empty path) always exists.
  bool KeyExists(std::string_view path) const;
  TRegKey& AddKey(std::string_view path);  // the existing section, or a new one at the end
  // The names of the keys directly below path, each once, in order of first appearance.
  std::vector<std::string> SubKeyNames(std::string_view path) const;
  // Removes the key and every key below it; false when nothing was there.
  bool DeleteKey(std::string_view path);
};

// Brings a key path to its stored form: backslashes (and slashes) as separators, empty parts dropped.
std::string NormalizeKeyPath(std::string_view path);

// Reads a file's text; raises ERegistryException naming the file and line for a malformed line.
TRegHive ParseRegistryText(std::string_view text, const std::string& fileName);
std::string RegistryText(const TRegHive& hive);

// The stored content of a root, read afresh whenever the file changed. A missing file is an empty hive.
TRegHive LoadRegistryHive(TRootKey root);

// Reads, changes and writes back a root's file while holding the folder's lock. When `change` returns
// false the file is left untouched. Raises ERegistryException when the file cannot be written.
void UpdateRegistryHive(TRootKey root, const std::function<bool(TRegHive&)>& change);

// Forgets the cached file contents (at shut-down, and for tests that swap the registry folder).
void ClearRegistryCache();

}  // namespace platform
