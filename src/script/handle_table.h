#pragma once
// The handle table: integers that scripts hold for native objects, memory blocks, texts and libraries.
// A script never turns an integer into an address by a cast; it asks this table, and an integer the table
// does not know (or knows for another kind) gives nil. Handles are positive 32-bit numbers that carry a
// generation, so a handle of a released entry is not taken for the entry that later reuses its place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace classlib {
class TObject;
}

namespace script {

enum class THandleKind : uint8_t { hkFree, hkObject, hkMemory, hkText, hkLibrary };

class THandleTable {
 public:
  // The handle of ptr as a kind, made on first use (the same pointer and kind give the same handle).
  // An object's handle is dropped when the object is destroyed.
  int32_t HandleOf(THandleKind kind, void* ptr, uint32_t size = 0);
  void* Lookup(int32_t handle, THandleKind kind) const;
  // Size recorded with the entry (memory blocks); 0 for unknown handles.
  uint32_t SizeOf(int32_t handle) const;
  void SetEntry(int32_t handle, void* ptr, uint32_t size);
  void Remove(int32_t handle);
  void RemovePointer(THandleKind kind, void* ptr);
  void Clear();  // frees the memory blocks still held (blocks are malloc'd)

  classlib::TObject* LookupObject(int32_t handle) const {
    return static_cast<classlib::TObject*>(Lookup(handle, THandleKind::hkObject));
  }

 private:
  struct Entry {
    THandleKind Kind = THandleKind::hkFree;
    uint16_t Generation = 1;
    uint32_t Size = 0;
    void* Ptr = nullptr;
    int NotificationId = 0;
  };
  struct Key {
    void* Ptr;
    THandleKind Kind;
    bool operator==(const Key& o) const { return Ptr == o.Ptr && Kind == o.Kind; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<void*>()(k.Ptr) ^ static_cast<size_t>(k.Kind);
    }
  };
  int Find(THandleKind kind, void* ptr) const;
  void Forget(const Entry& e);  // drops e from FIndexOf
  std::vector<Entry> FEntries;
  std::vector<int32_t> FFree;
  // where each live pointer's entry is, so that making or dropping a handle does not walk the table
  std::unordered_map<Key, int32_t, KeyHash> FIndexOf;
};

// The engine's table (created by script::Initialize).
THandleTable& Handles();

}  // namespace script
