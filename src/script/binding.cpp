#include "script/binding.h"

#include <charconv>
#include <map>
#include <unordered_map>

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

const TTypeInfo* InterfaceTypeInfo(const TGUID& guid, const char* name, const TTypeInfo* parent) {
  // by identity: every interface parameter of every registration asks here (a start makes a couple of hundred)
  static std::unordered_map<TGUID, TTypeInfo*, TGuidHash> made(512);
  auto it = made.find(guid);
  // a description made or named here is what the registrations put off would have found or named first
  if ((it == made.end() || parent || it->second->Name == "interface") && DeferredRegistrationStages() > 0) {
    RunDeferredRegistrations();
    it = made.find(guid);
  }
  if (it != made.end()) {
    TTypeInfo* t = it->second;
    // the interface's own registration names it and its parent; a parameter's use made it nameless
    if (parent) t->ParentInterface = parent;
    if ((parent || t->Name == "interface") && t->Name != name) t->Name = name;
    return t;
  }
  TTypeInfo t;
  t.Kind = TTypeKind::tkInterface;
  t.Name = name;
  t.HasGuid = true;
  t.Guid = guid;
  t.ParentInterface = parent;
  Store().push_back(std::move(t));
  made.emplace(guid, &Store().back());
  return &Store().back();
}

const TTypeInfo* MethodTypeInfo(std::vector<TMethodParamDesc> params, bool isFunction, bool unique) {
  auto make = [&] {
    TTypeInfo t;
    t.Kind = TTypeKind::tkMethod;
    t.MethodKind = isFunction ? 1 : 0;
    t.Params = std::move(params);
    Store().push_back(std::move(t));
    return &Store().back();
  };
  if (unique) return make();  // a description of its own, shared with no other
  // one description per shape, so that an engine started again reuses what the first start made
  static std::map<std::string, const TTypeInfo*, std::less<>> made;
  std::string key(1, isFunction ? 'f' : 'p');
  for (const TMethodParamDesc& p : params) {
    char flags[4];
    key.append(flags, std::to_chars(flags, flags + sizeof flags, p.Flags).ptr);
    key += ':';
    key += p.Name;
    key += ':';
    key += p.TypeName;
    key += ';';
  }
  auto it = made.lower_bound(key);
  if (it != made.end() && it->first == key) return it->second;
  const TTypeInfo* t = make();
  made.emplace_hint(it, std::move(key), t);
  return t;
}

TMethodInfo* RegisterAlias(const std::string& alias, const std::string& target) {
  TMethodInfo* m = FindScriptMethod(nullptr, target);
  if (!m) return nullptr;
  std::vector<TParamType> types;
  for (const TParamDesc& d : m->Params) types.push_back(d.Type);
  const bool function = !m->ResultType.IsNone();
  if (function) types.push_back(m->ResultType);
  return RegisterScriptRoutine(nullptr, alias, m->Kind, m->MethodType, types, static_cast<int32_t>(types.size()) - 1,
                               m->Entry, m->CallConv, m->Invoker);
}

}  // namespace script::bind
