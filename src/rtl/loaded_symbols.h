#pragma once
// What the loaded objects define, read from their own symbol hash tables. A failed dlsym builds an error
// message each time; asking these tables first lets a caller skip dlsym for names nobody defines (a program
// that exports no host function at all answers its whole table this way).

#include <cstdint>
#include <vector>

namespace rtl {

class TLoadedSymbols {
 public:
  // Takes the objects loaded now; an object loaded later is not seen.
  TLoadedSymbols();
  // False only when no object taken defines Name; true when one does or when an object's tables could not
  // be read (then only dlsym can tell).
  bool MayDefine(const char* Name) const;

 private:
  struct TObject {
    const char* Strings = nullptr;
    const void* Symbols = nullptr;     // Elf symbol records
    const uint32_t* GnuHash = nullptr;  // DT_GNU_HASH, preferred
    const uint32_t* SysvHash = nullptr;  // DT_HASH
  };
  std::vector<TObject> FObjects;
  bool FUnreadable = false;
};

}  // namespace rtl
