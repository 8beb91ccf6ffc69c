#pragma once
// The class library's TList as scripts hold it: a list of pointers, which in a script are objects or integers.
// An object is kept as its number in the engine's handle table and read back as the object, so an entry whose
// object has gone reads nil, never freed memory; an integer is kept and read back as it is.

#include <cstdint>
#include <vector>

#include "classlib/object.h"
#include "script/variant.h"

namespace bindings {

class TList : public classlib::TObject {
  QL_DECLARE_CLASS(TList)
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  script::Variant Get(int32_t Index) const;
  void Put(int32_t Index, const script::Variant& Item);
  int32_t Add(const script::Variant& Item);
  void Insert(int32_t Index, const script::Variant& Item);
  void Delete(int32_t Index);
  void Clear() { FItems.clear(); }
  int32_t IndexOf(const script::Variant& Item) const;
  int32_t Remove(const script::Variant& Item);
  // An object of this module's class library (nil: a nil entry).
  void AddObject(classlib::TObject* Object);

 private:
  struct TEntry {
    int32_t Value = 0;    // the integer, or the object's handle
    bool Object = false;  // nil is an object entry whose handle is 0
    bool operator==(const TEntry&) const = default;
  };
  static TEntry EntryOf(const script::Variant& Item);
  std::vector<TEntry> FItems;
};

}  // namespace bindings
