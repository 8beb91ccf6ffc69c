/*
 * Answers whether a loaded object could define a symbol by reading the ELF hash tables directly.
 * The constructor walks the loaded objects once and notes where each keeps its strings, symbols
 * and hash tables; MayDefine then searches those notes. The tables are not copied, so an object
 * unloaded later leaves dangling pointers behind.
 */
#include "rtl/loaded_symbols.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace rtl {

namespace {

// The hash of DT_GNU_HASH: h * 33 + byte, wrapping at 32 bits. "a" gives 5381 * 33 + 97 = 177670.
// Bytes are read unsigned, as the table's builder did.
uint32_t GnuHashOf(const char* Name) {
  uint32_t h = 5381;
  for (auto* p = reinterpret_cast<const unsigned char*>(Name); *p; ++p) h = h * 33 + *p;
  return h;
}

uint32_t SysvHashOf(const char* Name) {
  uint32_t h = 0;
  for (auto* p = reinterpret_cast<const unsigned char*>(Name); *p; ++p) {
    h = (h << 4) + *p;
    const uint32_t g = h & 0xf0000000u;
    // Folds the top four bits into bits 4 to 7 before they are cleared, so the result stays within
    // 28 bits.
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

}  // namespace

TLoadedSymbols::TLoadedSymbols() {
  dl_iterate_phdr(
      [](dl_phdr_info* Info, size_t, void* Data) {
        auto* self = static_cast<TLoadedSymbols*>(Data);
        const ElfW(Dyn)* dyn = nullptr;
        for (int i = 0; i < Info->dlpi_phnum; ++i)
          if (Info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dyn = reinterpret_cast<const ElfW(Dyn)*>(Info->dlpi_addr + Info->dlpi_phdr[i].p_vaddr);
        // Zero tells dl_iterate_phdr to go on with the next object.
        if (!dyn) return 0;  // nothing dynamic: it defines nothing dlsym could find
        // The loader rebases these addresses in place, except in objects whose dynamic section is read-only
        // (the vDSO): there they are still offsets from the load address.
        const auto at = [Info](ElfW(Addr) p) -> const void* {
          // With a load address of 0x7000, the offset 0x200 becomes 0x7200, while an already
          // rebased 0x7200 is kept.
          return reinterpret_cast<const void*>(p < Info->dlpi_addr ? p + Info->dlpi_addr : p);
        };
        TObject o;
        for (; dyn->d_tag != DT_NULL; ++dyn) {
          switch (dyn->d_tag) {
            case DT_STRTAB: o.Strings = static_cast<const char*>(at(dyn->d_un.d_ptr)); break;
            case DT_SYMTAB: o.Symbols = at(dyn->d_un.d_ptr); break;
            case DT_GNU_HASH: o.GnuHash = static_cast<const uint32_t*>(at(dyn->d_un.d_ptr)); break;
            case DT_HASH: o.SysvHash = static_cast<const uint32_t*>(at(dyn->d_un.d_ptr)); break;
            default: break;
          }
        }
        if (!o.Strings || !o.Symbols || (!o.GnuHash && !o.SysvHash))
          self->FUnreadable = true;
        else
          self->FObjects.push_back(o);
        return 0;
      },
      this);
}

bool TLoadedSymbols::MayDefine(const char* Name) const {
  // One unreadable object settles it: false would let the caller skip a dlsym that might succeed.
  if (FUnreadable) return true;
  const uint32_t gnu = GnuHashOf(Name);
  uint32_t sysv = 0;
  bool sysvKnown = false;  // most objects carry the GNU table: the older hash is worked out only when needed
  for (const TObject& o : FObjects) {
    const auto* symbols = static_cast<const ElfW(Sym)*>(o.Symbols);
    const auto defines = [&](uint32_t i) {
      const ElfW(Sym)& s = symbols[i];
      // Undefined entries are imports of the object, not definitions.
      return s.st_shndx != SHN_UNDEF && std::strcmp(o.Strings + s.st_name, Name) == 0;
    };
    if (o.GnuHash) {
      const uint32_t buckets = o.GnuHash[0], first = o.GnuHash[1], bloomWords = o.GnuHash[2],
                     shift = o.GnuHash[3];
      if (buckets == 0 || bloomWords == 0) continue;
      const auto* bloom = reinterpret_cast<const ElfW(Addr)*>(o.GnuHash + 4);
      constexpr uint32_t bits = sizeof(ElfW(Addr)) * 8;
      const ElfW(Addr) word = bloom[(gnu / bits) % bloomWords];
      const ElfW(Addr) mask = (ElfW(Addr){1} << (gnu % bits)) | (ElfW(Addr){1} << ((gnu >> shift) % bits));
      // A clear bit proves the name absent; two set bits may be chance, so the chain still
      // decides. For hash 177670 with 64-bit words and a shift of 6, the bits are 6 and 24.
      if ((word & mask) != mask) continue;
      const auto* bucket = reinterpret_cast<const uint32_t*>(bloom + bloomWords);
      const uint32_t* chain = bucket + buckets;
      uint32_t i = bucket[gnu % buckets];
      // An empty bucket holds 0, below the first hashed symbol.
      if (i < first) continue;
      for (;; ++i) {
        const uint32_t h = chain[i - first];
        // The low bit of a chain entry marks the chain's end, so it is masked out of the
        // comparison.
        if ((h | 1) == (gnu | 1) && defines(i)) return true;
        if (h & 1) break;  // the end of this bucket's chain
      }
    } else {
      const uint32_t buckets = o.SysvHash[0];
      if (buckets == 0) continue;
      if (!sysvKnown) {
        sysv = SysvHashOf(Name);
        sysvKnown = true;
      }
      // Skips the two header words, the bucket and chain counts.
      const uint32_t* bucket = o.SysvHash + 2;
      const uint32_t* chain = bucket + buckets;
      for (uint32_t i = bucket[sysv % buckets]; i != STN_UNDEF; i = chain[i])
        if (defines(i)) return true;
    }
  }
  return false;
}

}  // namespace rtl
