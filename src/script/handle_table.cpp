/*
 * Gives scripts integers in place of native pointers and turns them back only when slot,
 * generation and, for lookups, kind all agree. HandleOf fills a slot of FEntries, taken from FFree
 * when one is free, and records it in FIndexOf so the same pointer and kind find it again. Remove
 * empties the slot, advances its generation and puts it back on FFree. Entries for objects also
 * hold a destroy notification, which calls Remove when the object goes.
 */
#include "script/handle_table.h"

#include <cstdlib>
#include <unordered_map>

#include "classlib/object.h"

namespace script {

namespace {
// handle = (index + 1) | generation << 20: positive, at most 2^20 - 1 live entries.
constexpr int kIndexBits = 20;
constexpr int32_t kIndexMask = (1 << kIndexBits) - 1;
constexpr uint16_t kGenerationMask = 0x7FF;

// Index 0 with generation 1 gives 0x100001. Eleven generation bits above twenty index bits leave
// the sign bit clear, and index + 1 keeps the low part nonzero.
int32_t MakeHandle(int index, uint16_t generation) {
  return static_cast<int32_t>((static_cast<uint32_t>(generation & kGenerationMask) << kIndexBits) |
                              static_cast<uint32_t>(index + 1));
}
}  // namespace

int THandleTable::Find(THandleKind kind, void* ptr) const {
  auto it = FIndexOf.find(Key{ptr, kind});
  return it == FIndexOf.end() ? -1 : it->second;
}

int32_t THandleTable::HandleOf(THandleKind kind, void* ptr, uint32_t size) {
  if (!ptr) return 0;
  int found = Find(kind, ptr);
  if (found >= 0) return MakeHandle(found, FEntries[static_cast<size_t>(found)].Generation);
  int index;
  if (!FFree.empty()) {
    index = FFree.back();
    FFree.pop_back();
  } else {
    // The last index plus one must still fit in kIndexMask; a full table answers 0, which Lookup
    // treats as nil.
    if (FEntries.size() >= static_cast<size_t>(kIndexMask)) return 0;
    FEntries.emplace_back();
    index = static_cast<int>(FEntries.size()) - 1;
  }
  Entry& e = FEntries[static_cast<size_t>(index)];
  e.Kind = kind;
  e.Ptr = ptr;
  e.Size = size;
  FIndexOf[Key{ptr, kind}] = index;
  int32_t h = MakeHandle(index, e.Generation);
  if (kind == THandleKind::hkObject) {
    e.NotificationId =
        static_cast<classlib::TObject*>(ptr)->AddDestroyNotification([this, h](classlib::TObject*) {
          int i = (h & kIndexMask) - 1;
          // Clearing the id first keeps Remove from unregistering a notification that is just
          // being delivered.
          if (i >= 0 && static_cast<size_t>(i) < FEntries.size()) FEntries[static_cast<size_t>(i)].NotificationId = 0;
          Remove(h);
        });
  }
  return h;
}

void* THandleTable::Lookup(int32_t handle, THandleKind kind) const {
  if (handle <= 0) return nullptr;
  int index = (handle & kIndexMask) - 1;
  if (index < 0 || static_cast<size_t>(index) >= FEntries.size()) return nullptr;
  const Entry& e = FEntries[static_cast<size_t>(index)];
  // Rebuilding the handle from the slot's current generation rejects one issued before the slot
  // was released.
  if (e.Kind != kind || MakeHandle(index, e.Generation) != handle) return nullptr;
  return e.Ptr;
}

uint32_t THandleTable::SizeOf(int32_t handle) const {
  if (handle <= 0) return 0;
  int index = (handle & kIndexMask) - 1;
  if (index < 0 || static_cast<size_t>(index) >= FEntries.size()) return 0;
  const Entry& e = FEntries[static_cast<size_t>(index)];
  if (e.Kind == THandleKind::hkFree || MakeHandle(index, e.Generation) != handle) return 0;
  return e.Size;
}

void THandleTable::SetEntry(int32_t handle, void* ptr, uint32_t size) {
  int index = (handle & kIndexMask) - 1;
  if (handle <= 0 || index < 0 || static_cast<size_t>(index) >= FEntries.size()) return;
  Entry& e = FEntries[static_cast<size_t>(index)];
  if (e.Kind == THandleKind::hkFree || MakeHandle(index, e.Generation) != handle) return;
  // Must run before Ptr changes, because the old pointer is the key to erase.
  Forget(e);
  e.Ptr = ptr;
  e.Size = size;
  FIndexOf[Key{ptr, e.Kind}] = index;
}

// SetEntry can leave two entries with the same pointer and kind; the address comparison keeps one
// from erasing the other's mapping.
void THandleTable::Forget(const Entry& e) {
  auto it = FIndexOf.find(Key{e.Ptr, e.Kind});
  if (it != FIndexOf.end() && &FEntries[static_cast<size_t>(it->second)] == &e) FIndexOf.erase(it);
}

void THandleTable::Remove(int32_t handle) {
  int index = (handle & kIndexMask) - 1;
  if (handle <= 0 || index < 0 || static_cast<size_t>(index) >= FEntries.size()) return;
  Entry& e = FEntries[static_cast<size_t>(index)];
  if (e.Kind == THandleKind::hkFree || MakeHandle(index, e.Generation) != handle) return;
  if (e.Kind == THandleKind::hkObject && e.NotificationId)
    static_cast<classlib::TObject*>(e.Ptr)->RemoveDestroyNotification(e.NotificationId);
  Forget(e);
  e.Kind = THandleKind::hkFree;
  e.Ptr = nullptr;
  e.Size = 0;
  e.NotificationId = 0;
  e.Generation = static_cast<uint16_t>((e.Generation + 1) & kGenerationMask);
  // After 0x7FF the generation wraps to 1, skipping 0.
  if (e.Generation == 0) e.Generation = 1;
  FFree.push_back(index);
}

void THandleTable::RemovePointer(THandleKind kind, void* ptr) {
  int i = Find(kind, ptr);
  if (i >= 0) Remove(MakeHandle(i, FEntries[static_cast<size_t>(i)].Generation));
}

void THandleTable::Clear() {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (FEntries[i].Kind == THandleKind::hkFree) continue;
    // memory blocks that scripts left behind go with the table
    if (FEntries[i].Kind == THandleKind::hkMemory) std::free(FEntries[i].Ptr);
    // Uses the freed pointer only as a map key, without reading through it.
    Remove(MakeHandle(static_cast<int>(i), FEntries[i].Generation));
  }
  FEntries.clear();
  FFree.clear();
  FIndexOf.clear();
}

THandleTable& Handles() {
  static THandleTable table;
  return table;
}

}  // namespace script
