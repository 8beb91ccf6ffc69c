/*
 * Prefaults a range's whole pages with madvise, ignoring failure; does nothing where
 * MADV_POPULATE_WRITE is undefined.
 */
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void MakePagesPresent(const void* from, const void* to) {
#ifdef MADV_POPULATE_WRITE
  constexpr uintptr_t kPage = 4096;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~(kPage - 1);
  // Addresses 100 to 200 give first 4096 and end 0; unchecked, the unsigned length would wrap.
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)from;
  (void)to;
#endif
}

}  // namespace platform
