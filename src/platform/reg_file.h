#pragma once
// Registry export files (".reg"), as the registry editor imports them silently: a first line "REGEDIT4" or
// "Windows Registry Editor Version 5.00"; "[ROOT\path]" creates a key and "[-ROOT\path]" deletes it with
// everything below; under a key, "name"=... or @=... sets a value: "text" (with \\ and \" escapes),
// dword:XXXXXXXX (hexadecimal), or - to delete it. Blank lines and lines starting with ";" are skipped.
// The roots are the three of the registry store, with their full names. A file may be UTF-8 (with or
// without a byte-order mark) or UTF-16LE with its mark, as the editor writes it. Binary and other typed
// values cannot live in the store and refuse the file.

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_store.h"

namespace platform {

struct TRegFileAction {
  enum TKind { akCreateKey, akDeleteKey, akSetValue, akDeleteValue } Kind = akCreateKey;
  TRootKey Root = HKEY_CURRENT_USER;
  std::string Key;   // normalised path below the root
  TRegValue Value;   // akSetValue: name, type and data; akDeleteValue: the name
};

// Reads a whole file's content; raises ERegistryException naming the file and line of the first fault.
std::vector<TRegFileAction> ParseRegFile(std::string_view content, const std::string& fileName);

// Reads and applies a file: nothing is written unless the whole file reads. Raises ERegistryException
// when it cannot be read, does not parse or cannot be stored.
void ImportRegFile(const std::string& fileName);

}  // namespace platform
