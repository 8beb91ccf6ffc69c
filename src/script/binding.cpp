#include "script/binding.h"

#include <map>

namespace script::bind {

namespace {
// Type descriptions made for the bindings live as long as the process: registrations point at them.
std::deque<TTypeInfo>& Store() {
  static std::deque<TTypeInfo> store;
  return store;
}
}  // namespace

const TTypeInfo* ClassTypeInfo(const TClass* cls) {
  static std::map<const TClass*, const TTypeInfo*> made;
  auto it = made.find(cls);
  if (it != made.end()) return it->second;
  TTypeInfo t;
  t.Kind = TTypeKind::tkClass;
  t.Name = cls ? cls->Name : "TObject";
  t.ClassType = cls;
  Store().push_back(t);
  made[cls] = &Store().back();
  return &Store().back();
}

const TTypeInfo* InterfaceTypeInfo(const TGUID& guid, const char* name) {
  static std::vector<const TTypeInfo*> made;
  for (const TTypeInfo* t : made)
    if (t->Guid == guid) return t;
  TTypeInfo t;
  t.Kind = TTypeKind::tkInterface;
  t.Name = name;
  t.HasGuid = true;
  t.Guid = guid;
  Store().push_back(t);
  made.push_back(&Store().back());
  return &Store().back();
}

const TTypeInfo* MethodTypeInfo(std::vector<TMethodParamDesc> params, bool isFunction) {
  TTypeInfo t;
  t.Kind = TTypeKind::tkMethod;
  t.MethodKind = isFunction ? 1 : 0;
  t.Params = std::move(params);
  Store().push_back(t);
  return &Store().back();
}

}  // namespace script::bind
