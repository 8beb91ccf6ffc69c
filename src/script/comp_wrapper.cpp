/*
 * Lets script code reach native objects, class references and bare interfaces through IDispatch. A
 * name is first turned into an id by ResolveName, then DoInvoke picks a route from the range of
 * that id and calls a registered reader, writer or routine. Wrappers are found again through lists
 * in one global state, and a destroy notification on each wrapped object keeps wrapper and object
 * in step. The set routines, CreateObject and library loading are registered as script routines by
 * InitializeWrappers, and FinalizeWrappers must undo the hooks before the engine goes away.
 */
#include "script/comp_wrapper.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "classlib/sysutils.h"
#include "script/handle_table.h"
#include "script/script_runner.h"
#include "script/script_unit.h"
#include "script/scripter.h"

namespace script {

using classlib::DISP_E_BADPARAMCOUNT;
using classlib::DISP_E_EXCEPTION;
using classlib::DISP_E_MEMBERNOTFOUND;
using classlib::DISP_E_UNKNOWNNAME;
using classlib::E_NOINTERFACE;
using classlib::E_NOTIMPL;
using classlib::S_OK;

namespace {

// The lists and the map hold plain pointers and count no references; a wrapper takes itself out of
// them in its destructor. Only Global keeps its wrapper alive.
struct TWrapperState {
  TWrapperList Shared;
  // Wrappers made with notShared live here, apart from the shared ones, so one object can have a
  // wrapper of each sort at the same time.
  TWrapperList Module;
  // Finds the shared wrapper of an object without walking the list. The key is an address that may
  // be reused, so GetWrapper also compares the class before it trusts an entry.
  std::unordered_map<TObject*, TDCompWrapper*> SharedByObject;
  IPtr<IDispatch> Global;
};

TWrapperState* GState = nullptr;

// Creates the state on first use, also when called after FinalizeWrappers has deleted it. Code
// that must not bring it back tests GState directly instead.
TWrapperState& State() {
  if (!GState) GState = new TWrapperState;
  return *GState;
}

}  // namespace

// ---------------------------------------------------------------- lists

void TWrapperList::Add(TDCompWrapper* w) {
  // The key is the IDispatch address, because that is the pointer a script value carries and it
  // can differ from the wrapper's own address. A second Add of the same wrapper changes nothing.
  if (!FIndex.emplace(static_cast<IDispatch*>(w), FItems.size()).second) return;
  FItems.push_back(w);
}

// Removal leaves a null slot, so the positions in the index stay valid and the cost is spread.
// With five slots, the first two removals only leave gaps (2 and 4 are below 5); the third gives 6
// and closes them, leaving two slots.
void TWrapperList::Remove(TDCompWrapper* w) {
  auto it = FIndex.find(static_cast<IDispatch*>(w));
  if (it == FIndex.end()) return;
  FItems[it->second] = nullptr;
  FIndex.erase(it);
  if (++FGaps * 2 < FItems.size()) return;
  // close the gaps, keeping the order
  size_t n = 0;
  for (TDCompWrapper* x : FItems)
    if (x) {
      // The index must follow each move, or Find would return the wrong wrapper or a slot beyond
      // the end after the resize.
      FIndex[static_cast<IDispatch*>(x)] = n;
      FItems[n++] = x;
    }
  FItems.resize(n);
  FGaps = 0;
}

TDCompWrapper* TWrapperList::Find(const IDispatch* d) const {
  auto it = FIndex.find(d);
  return it == FIndex.end() ? nullptr : FItems[it->second];
}

// Returns a snapshot without the gaps, so the caller can release or remove wrappers while going
// through it.
std::vector<TDCompWrapper*> TWrapperList::Items() const {
  std::vector<TDCompWrapper*> items;
  items.reserve(FIndex.size());
  for (TDCompWrapper* w : FItems)
    if (w) items.push_back(w);
  return items;
}

// ---------------------------------------------------------------- life

TDCompWrapper::TDCompWrapper(TObject* obj, const TClass* classRef) : FObject(obj), FClassRef(classRef) {}

// The hook goes first: dropping the interface or deleting the owned object may destroy that
// object, and a hook still in place would call back into a wrapper that is half gone.
TDCompWrapper::~TDCompWrapper() {
  if (FHooked && FObject) FObject->RemoveDestroyNotification(FHookId);
  FStandsFor.Reset();
  // The owned object is remembered here and deleted last, when the wrapper has left the lists, so
  // code run by the object's destructor cannot find this wrapper there.
  TObject* owned = FOwnsObject ? FObject : nullptr;
  FObject = nullptr;
  if (GState) {
    GState->Shared.Remove(this);
    GState->Module.Remove(this);
    ForgetShared();
  }
  if (FList && (!GState || (FList != &GState->Shared && FList != &GState->Module))) FList->Remove(this);
  delete owned;
}

// Works from FSharedKey because FObject may already be null when this runs, as in the destructor
// and the destroy hook.
void TDCompWrapper::ForgetShared() {
  if (!GState || !FSharedKey) return;
  auto it = GState->SharedByObject.find(FSharedKey);
  // The entry may by now belong to a newer wrapper, since GetWrapper replaces it when an object of
  // another class turns up at the same address. Only an entry that still points here is erased.
  if (it != GState->SharedByObject.end() && it->second == this) GState->SharedByObject.erase(it);
  FSharedKey = nullptr;
}

// Ties the wrapper's life to the object's. The hook holds one reference, so the wrapper survives
// while no script uses it and the object gets the same wrapper next time; the object's end gives
// that reference back.
void TDCompWrapper::Attach() {
  if (!FObject) return;  // nil and class references record nothing
  FHookId = FObject->AddDestroyNotification([this](TObject*) {
    // an owning wrapper gave the hook's reference to the script at TakeOwnership
    const bool hookHoldsReference = !FOwnsObject;
    // All fields are cleared before the release, which may delete this wrapper. An owning wrapper
    // lives on until the script lets go, and its destructor must then find nothing left to delete.
    FOwnsObject = false;
    FObject = nullptr;
    FStandsFor.Reset();
    FHooked = false;
    ForgetShared();
    if (hookHoldsReference) Release();
  });
  FHooked = true;
  AddRef();
  // Kept after the object is gone: WrappedClass falls back on it, and GetWrapper uses it to tell
  // this object from a later one of another class at the same address.
  FClass = FObject->ClassType();
  CollectInterfaces();
}

// Gathers each registered interface that answers, followed by its registered ancestors, without
// duplicates. The order counts, because ResolveName takes the first match. An ancestor is added on
// the strength of the registration alone and is not asked for itself.
void TDCompWrapper::CollectInterfaces() {
  for (TRegisteredIntfInfo* e : RegisteredInterfaces()) {
    if (!Answers(e->Guid)) continue;
    for (TRegisteredIntfInfo* p = e; p;) {
      if (std::find(FInterfaces.begin(), FInterfaces.end(), p) == FInterfaces.end()) FInterfaces.push_back(p);
      // Without a known parent GUID the chain cannot be followed. A parent that has a GUID but is
      // not registered ends the loop through the null pointer.
      if (!p->ParentGiven || !p->ParentType || !p->ParentType->HasGuid) break;
      p = FindRegisteredInterface(p->ParentType->Guid);
    }
  }
}

IPtr<IInterface> TDCompWrapper::AskStandsFor(const TGUID& guid) const {
  void* q = nullptr;
  if (!FStandsFor || classlib::Failed(FStandsFor->QueryInterface(guid, &q)) || !q) return {};
  // The query has already counted the reference, so Attach adopts it instead of adding another.
  return IPtr<IInterface>::Attach(static_cast<IInterface*>(q));
}

bool TDCompWrapper::Answers(const TGUID& guid) const {
  return FObject ? static_cast<bool>(GetObjectInterface(FObject, guid)) : static_cast<bool>(AskStandsFor(guid));
}

// The source must be the same as in Answers: the object while there is one, otherwise the
// interface. The caller holds the result for as long as it calls through it.
IPtr<IInterface> TDCompWrapper::Implementation(const TRegisteredIntfInfo* intf) const {
  if (FObject) return QueryRegisteredInterface(FObject, intf->Guid);
  // an interface alone (its object lives in another module, with a class library of its own)
  return QueryRegisteredInterfaceOf(FStandsFor.Get(), intf->Guid);
}

// The wrapper answers for its own identity and for IDispatch itself. Other interfaces come from
// the held interface first and then from the object, while a class reference has no others to
// offer.
HRESULT TDCompWrapper::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return classlib::E_POINTER;
  *obj = nullptr;
  if (iid == IDCompWrapper::IID || iid == IInterface::IID) {
    *obj = static_cast<IDCompWrapper*>(this);
  } else if (iid == IDispatch::IID) {
    *obj = static_cast<IDispatch*>(this);
  } else if (!FClassRef) {
    if (FStandsFor) {
      void* q = nullptr;
      if (classlib::Succeeded(FStandsFor->QueryInterface(iid, &q))) {
        *obj = q;
        // Returns at once because the reference on this pointer is already counted; going on to
        // AddRef would add one to the wrapper, which nobody would release.
        return S_OK;
      }
    }
    if (auto i = GetObjectInterface(FObject, iid)) {
      *obj = i.Detach();
      // Detach passes the counted reference to the caller, so AddRef is skipped here too.
      return S_OK;
    }
    return E_NOINTERFACE;
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

int32_t TDCompWrapper::AddRef() { return ++FRefCount; }

int32_t TDCompWrapper::Release() {
  // The count is copied to a local because the wrapper may be deleted before the return.
  int32_t r = --FRefCount;
  if (r == 0) {
    delete this;
  } else if (r == 1 && FHooked && !FOwnsObject && FStandsFor) {
    // Only the destroy hook holds the wrapper now, so no script can reach the interface it stands for. Holding
    // it would keep the object alive, and with it the hook and this wrapper: let it go. Its going may destroy
    // the object, whose hook then releases this wrapper, so nothing of this is touched after.
    IPtr<IInterface> held = std::move(FStandsFor);
    held.Reset();
  }
  return r;
}

// Separates a wrapper from its object without freeing either, and sorts what is left to do into
// the two lists. FinalizeWrappers does this for all wrappers before it deletes the first object,
// so no deletion can fire a hook.
void TDCompWrapper::Unhook(std::vector<TObject*>& owned, std::vector<TDCompWrapper*>& hookReferences) {
  if (!FHooked || !FObject) return;
  FObject->RemoveDestroyNotification(FHookId);
  FHooked = false;
  // An owning wrapper's hook no longer holds a reference, so its object goes on the list to
  // delete. Otherwise the hook's reference is still outstanding and has to be released later.
  if (FOwnsObject) owned.push_back(FObject);
  else hookReferences.push_back(this);
  FOwnsObject = false;
  FObject = nullptr;
  FStandsFor.Reset();
}

// Makes the last script reference decide the object's life. After Attach the hook holds one
// reference and the script one, so the count is 2; here it drops to 1, and the script's release
// then reaches 0 and the destructor deletes the object. The caller must hold a reference, as this
// bare decrement does not delete at zero.
void TDCompWrapper::TakeOwnership() {
  // a second call (a constructor run by CreateObject) changes nothing; an object that came as an interface
  // lives by its reference count
  if (FOwnsObject || !FObject || FStandsFor) return;
  FOwnsObject = true;
  // the script's reference becomes the only one: the hook stops holding the wrapper
  if (FHooked) --FRefCount;
}

// Zero tells callers that no type information exists, in keeping with GetTypeInfo, which refuses.
// Callers have to resolve members by name.
HRESULT TDCompWrapper::GetTypeInfoCount(int32_t* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT TDCompWrapper::GetTypeInfo(int32_t, IInterface** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

// Null means that no class is known: the global wrapper, a runner's scope or an interface alone.
// ResolveName tells these cases apart by the other fields.
const TClass* TDCompWrapper::WrappedClass() const {
  if (FClassRef) return FClassRef;
  if (FObject) return FObject->ClassType();
  // a freed object's members still resolve, so that their use reports the nil object
  return FClass;
}

// The value native routines get as their instance: the class for a class reference, otherwise the
// object, which is null for the global wrapper and after the object was freed.
void* TDCompWrapper::Self() const {
  if (FClassRef) return const_cast<TClass*>(FClassRef);
  return FObject;
}

// ---------------------------------------------------------------- names

TDispID TDCompWrapper::ResolveName(const std::string& name) {
  // A runner's scope has a short search of its own and never goes on to the registered names
  // below. A routine of the runner wins at once; after that, the script's own class name overrides
  // a user variable found first.
  if (FRunner) {
    if (TMethodInfo* m = FindRunnerRoutine(FRunner->ClassType(), name)) return kMemberIdBase + m->MemberIndex;
    TDispID id = DISPID_UNKNOWN;
    if (TDCScripter* s = FRunner->Scripter()) {
      int32_t pos = s->GetUserVarID(name);
      // Variable 0 becomes -2 because -1 is DISPID_UNKNOWN and 0 the default member. The limit
      // keeps ids within the range DoInvoke decodes: 64997 gives -64999.
      if (pos >= 0 && pos <= 64997) id = -2 - pos;
    }
    // The script's own form or data-module class takes precedence over a user variable of that name.
    std::string cls = FRunner->ModuleClassName();
    if (TDCScripter* s = FRunner->Scripter(); s && !cls.empty() && classlib::SameText(cls, name)) {
      // a script unit class has no line in the name table: its scripter leads to it
      const TClass* c = s->UnitClass() ? s->UnitClass()->Class() : FindRegisteredClassByName(cls);
      if (auto* info = FindClassInfo(c)) id = kMemberIdBase + info->MemberIndex;
    }
    return id;
  }
  // The steps below are in order of precedence, and the first hit wins. Moving one changes what
  // existing scripts reach when two members share a name.
  const TClass* cls = WrappedClass();
  // FClass is part of the test because a wrapper whose object was freed has lost everything else.
  // Without it, such a wrapper would pass for the global one and resolve global routines.
  bool global = !FObject && !FClassRef && !FClass && !FStandsFor;
  // an interface alone has no class whose members could answer
  bool classless = !cls && !global;
  // 1. a child component
  if (auto* comp = dynamic_cast<classlib::TComponent*>(FObject))
    for (int i = 0; i < comp->ComponentCount(); ++i)
      if (classlib::SameText(comp->Components(i)->Name(), name)) return i + 1;
  // 2. a registered method along the class chain (the global scope only for the global wrapper)
  if (TMethodInfo* m = global ? FindScriptMethod(nullptr, name) : classless ? nullptr : FindScriptMethod(cls, name))
    return kMemberIdBase + m->MemberIndex;
  // a native unit's constant, when the class reference stands for a unit
  if (FClassRef)
    if (TRegisteredConstInfo* k = FindUnitConstant(FClassRef, name)) return kMemberIdBase + k->MemberIndex;
  // 3, 4. methods, then properties of the registered interfaces the object implements
  std::string key = classlib::UpperCase(name);
  for (TRegisteredIntfInfo* e : FInterfaces)
    if (TIntfMethodInfo* m = FindInterfaceMethod(e, name)) return kMemberIdBase + m->MemberIndex;
  // A second pass, so that a method of any interface is preferred to a property of the same name,
  // even if the property's interface comes earlier in the list.
  for (TRegisteredIntfInfo* e : FInterfaces) {
    auto it = e->Properties.find(key);
    if (it != e->Properties.end()) return kMemberIdBase + it->second->MemberIndex;
  }
  // 5. a published property of the instance's class
  if (FObject && cls)
    if (const classlib::TPublishedMember* pm = cls->FindMember(name))
      if (pm->Kind == classlib::TMemberKind::mkProperty) return kMemberIdBase + PublishedRecordOf(pm)->MemberIndex;
  // 6. a registered property along the class chain
  if (TPropertyInfo* p = global ? FindScriptProperty(nullptr, name) : classless ? nullptr : FindScriptProperty(cls, name))
    return kMemberIdBase + p->MemberIndex;
  // 7. a registered class name
  if (const TClass* c = FindRegisteredClassByName(name))
    if (auto* info = FindClassInfo(c)) return kMemberIdBase + info->MemberIndex;
  // 8. a registered constant, 9. a registered variable
  if (auto* k = FindScriptConstant(name)) return kMemberIdBase + k->MemberIndex;
  // Class names, constants and variables are looked up without regard to what is wrapped, so they
  // also resolve on an object, unless one of the steps above finds a member of that name.
  if (auto* v = FindScriptVariable(name)) return kMemberIdBase + v->MemberIndex;
  // 10. a registered field along the class chain
  if (TFieldInfo* f = global ? FindScriptField(nullptr, name) : classless ? nullptr : FindScriptField(cls, name))
    return kMemberIdBase + f->MemberIndex;
  return DISPID_UNKNOWN;
}

namespace {
TNameObserver gNameObserver = nullptr;
}

// Hands back the previous observer, so a caller can put it back afterwards.
TNameObserver SetNameObserver(TNameObserver observer) { return std::exchange(gNameObserver, observer); }

TNameObserver NameObserver() { return gNameObserver; }

HRESULT TDCompWrapper::GetIDsOfNames(const std::string* names, int32_t count, TDispID* ids) {
  if (count <= 0 || !names || !ids) return classlib::E_INVALIDARG;
  // Only the first name is resolved. Further names, which IDispatch callers use for named
  // arguments, are reported as unknown, and the return value speaks for the first name alone.
  for (int32_t i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  ids[0] = ResolveName(names[0]);
  // A user variable (a negative id) is the script's own; a child component or a registered name is not.
  if (gNameObserver && ids[0] != DISPID_UNKNOWN && ids[0] > 0) {
    const TClass* cls = WrappedClass();
    const bool global = !FObject && !FClassRef && !FClass && !FStandsFor;
    // The observer gets the kind of scope along with the name: Runner, the class name, an empty
    // text for the global wrapper, or a question mark for an interface without a class.
    gNameObserver(FRunner ? std::string("Runner") : cls ? cls->Name : global ? std::string() : std::string("?"), names[0]);
  }
  return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

// ---------------------------------------------------------------- invoke

HRESULT TDCompWrapper::Invoke(TDispID id, uint16_t flags, TDispParams& params, Variant* result, TExcepInfo* excepInfo) {
  // A put flag decides even if read flags are set as well. Method call and property read are
  // treated alike, since a script's syntax need not tell them apart.
  bool put;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
    put = true;
  else if (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))
    put = false;
  else
    return DISP_E_MEMBERNOTFOUND;
  if (id == DISPID_UNKNOWN) return DISP_E_MEMBERNOTFOUND;
  // Stands in when the caller wants no result, so DoInvoke can write one without a test.
  Variant local;
  Variant& res = result ? *result : local;
  try {
    return DoInvoke(id, put, params, res);
  } catch (const classlib::Exception& e) {
    // Without a place to describe the error, the exception goes on to the caller. Exceptions not
    // derived from classlib::Exception pass through in either case.
    if (!excepInfo) throw;
    ExceptionToExcepInfo(e, *excepInfo);
    return DISP_E_EXCEPTION;
  }
}

// To be called only while the exception is being handled, since the bare rethrow below has nothing
// to throw otherwise and would end the program.
void ExceptionToExcepInfo(const classlib::Exception& e, TExcepInfo& info) {
  // An allocation that failed is no error of the routine's: it goes on as it is (a catch handler calls this), to
  // the engine's one error for it, as a failed allocation of the engine's own does.
  if (dynamic_cast<const classlib::EOutOfMemory*>(&e)) throw;
  info.Clear();
  info.Code = 9999;
  info.Source = e.ClassName();
  info.Description = e.Message();
  info.HelpContext = e.HelpContext();
  info.SCode = DISP_E_EXCEPTION;
}

// Looks from the class upwards for a default property with exactly this many indexes. One with
// another number of indexes is passed over and the search goes on; one that matches but has no
// reader ends it.
HRESULT TDCompWrapper::ReadDefault(const TClass* cls, Variant* args, int32_t count, Variant& result) {
  for (const TClass* c = cls; c; c = c->Parent) {
    auto* info = FindClassInfo(c);
    if (info && info->DefaultProperty && info->DefaultProperty->IndexCount == count) {
      if (!info->DefaultProperty->Reader) return DISP_E_MEMBERNOTFOUND;
      info->DefaultProperty->Reader(FObject, args, count, result);
      return S_OK;
    }
  }
  return DISP_E_BADPARAMCOUNT;
}

HRESULT TDCompWrapper::WriteDefault(const TClass* cls, Variant* args, int32_t count) {
  for (const TClass* c = cls; c; c = c->Parent) {
    auto* info = FindClassInfo(c);
    // A put carries the new value besides the indexes. X[3] := V arrives with two arguments and so
    // matches a default property with one index.
    if (info && info->DefaultProperty && info->DefaultProperty->IndexCount == count - 1) {
      if (!info->DefaultProperty->Writer) return DISP_E_MEMBERNOTFOUND;
      info->DefaultProperty->Writer(FObject, args, count, info->DefaultProperty);
      return S_OK;
    }
  }
  return DISP_E_BADPARAMCOUNT;
}

namespace {

// Reads a published property into a script value.
Variant PublishedToScript(const classlib::TPublishedMember& m, TObject* obj) {
  if (!m.Get) return {};
  classlib::TPropValue v = m.Get(obj);
  if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? Variant(true) : Variant(0);
  // Ordinals reach the script as 32-bit integers, so a stored 4294967295 reads as -1.
  if (std::holds_alternative<int64_t>(v)) {
    if (classlib::SameText(m.TypeName, "Int64")) return {};
    return Variant(static_cast<int32_t>(std::get<int64_t>(v)));
  }
  if (std::holds_alternative<double>(v)) return Variant(std::get<double>(v));
  if (std::holds_alternative<std::string>(v)) return Variant(std::get<std::string>(v));
  if (std::holds_alternative<TObject*>(v)) {
    Variant r;
    VarFromObject(std::get<TObject*>(v), r);
    return r;
  }
  return {};
}

// The type code alone decides how the memory at the field's address is read, so it must match the
// field's real type. Without an address the result is cleared.
void ReadField(const TFieldInfo& f, TObject* obj, Variant& result) {
  void* p = f.FieldAddress(obj);
  if (!p) {
    result.Clear();
    return;
  }
  switch (f.Code) {
    case fcInt8: result = Variant(static_cast<int32_t>(*static_cast<int8_t*>(p))); break;
    case fcUInt8: result = Variant(static_cast<int32_t>(*static_cast<uint8_t*>(p))); break;
    case fcInt16: result = Variant(static_cast<int32_t>(*static_cast<int16_t*>(p))); break;
    case fcUInt16: result = Variant(static_cast<int32_t>(*static_cast<uint16_t*>(p))); break;
    case fcInt32: result = Variant(*static_cast<int32_t*>(p)); break;
    // Keeps the bits and not the value: 4294967295 becomes -1.
    case fcUInt32: result = Variant(static_cast<int32_t>(*static_cast<uint32_t*>(p))); break;
    case fcSingle: result = Variant(static_cast<double>(*static_cast<float*>(p))); break;
    case fcDouble: result = Variant(*static_cast<double*>(p)); break;
    case fcExtended: result = Variant(static_cast<double>(*static_cast<long double*>(p))); break;
    // The 64-bit whole number goes out as a double, which is exact up to 2 to the power of 53.
    case fcComp: result = Variant(static_cast<double>(*static_cast<int64_t*>(p))); break;
    // The stored integer is passed on as it is, so the amount does not go through floating point.
    case fcCurrency: result = Variant::Currency(*static_cast<int64_t*>(p)); break;
    case fcLString:
    case fcWString: result = Variant(*static_cast<std::string*>(p)); break;
    default: result.Clear(); break;
  }
}

void WriteField(const TFieldInfo& f, TObject* obj, const Variant& vin) {
  void* p = f.FieldAddress(obj);
  if (!p) return;
  // An argument may refer to a script variable; the conversions below work on the value behind it.
  const Variant& v = vin.Deref();
  switch (f.Code) {
    // an ordinal takes a 32-bit value (a narrower one its low bits); a value beyond 32 bits is an overflow
    case fcInt8: *static_cast<int8_t*>(p) = static_cast<int8_t>(v.AsInteger()); break;
    case fcUInt8: *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v.AsInteger()); break;
    case fcInt16: *static_cast<int16_t*>(p) = static_cast<int16_t>(v.AsInteger()); break;
    case fcUInt16: *static_cast<uint16_t*>(p) = static_cast<uint16_t>(v.AsInteger()); break;
    case fcInt32: *static_cast<int32_t*>(p) = v.AsInteger(); break;
    case fcUInt32: *static_cast<uint32_t*>(p) = v.AsLongWord(); break;
    case fcSingle: *static_cast<float*>(p) = static_cast<float>(v.AsDouble()); break;
    case fcDouble: *static_cast<double*>(p) = v.AsDouble(); break;
    case fcExtended: *static_cast<long double*>(p) = v.AsDouble(); break;
    case fcComp: *static_cast<int64_t*>(p) = Variant(v.AsDouble()).AsInt64(); break;
    case fcCurrency: *static_cast<int64_t*>(p) = v.AsCurrency(); break;
    case fcLString:
    case fcWString: *static_cast<std::string*>(p) = v.AsString(); break;
    default: break;
  }
}

// Writes a published property from a script value; false when the property has no writer.
bool PublishedFromScript(const classlib::TPublishedMember& m, TObject* obj, const Variant& vin) {
  if (!m.Set) return false;
  const Variant& v = vin.Deref();
  // The declared type name chooses the conversion, and the order of the tests matters. TDateTime
  // has to be caught by name before a leading T sends a type to the class branch, and names
  // without that T, such as Int64, count as ordinals.
  const std::string& t = m.TypeName;
  classlib::TPropValue pv;
  if (classlib::SameText(t, "Boolean")) {
    // Any number other than zero is true, so 5 sets the property to True.
    pv = v.IsBoolean() ? v.RawBool() : v.AsInt64() != 0;
  } else if (classlib::SameText(t, "Double") || classlib::SameText(t, "Single") ||
             classlib::SameText(t, "Extended") || classlib::SameText(t, "TDateTime") ||
             classlib::SameText(t, "Currency")) {
    pv = v.AsDouble();
  } else if (classlib::SameText(t, "String") || classlib::SameText(t, "WideString") ||
             classlib::SameText(t, "AnsiString")) {
    pv = v.AsString();
  } else if (classlib::SameText(t, "Variant")) {
    // a variant property takes the value in the descriptor's own terms
    if (v.IsText()) pv = v.AsString();
    else if (v.IsBoolean()) pv = v.RawBool();
    else if (v.IsFastInt()) pv = static_cast<int64_t>(v.RawInt());
    else if (v.IsNumeric()) pv = v.AsDouble();
    else return true;
  } else if (classlib::SameText(t, "Integer") || classlib::SameText(t, "Cardinal") ||
             classlib::SameText(t, "Byte") || classlib::SameText(t, "Word") || classlib::SameText(t, "Char") ||
             classlib::SameText(t, "SmallInt") || classlib::SameText(t, "ShortInt") || classlib::StartsText("T", t) == false) {
    // as an ordinal parameter takes it: a value beyond 32 bits is an overflow, never its low bits
    if (v.IsBoolean()) pv = static_cast<int64_t>(v.RawBool() ? 1 : 0);
    else if (classlib::SameText(t, "Int64")) pv = v.AsInt64();
    else if (classlib::SameText(t, "Cardinal")) pv = int64_t{v.AsLongWord()};
    else pv = int64_t{v.AsInteger()};
  } else {
    // a class property: Null gives nil, a wrapped object itself, anything else changes nothing
    if (v.IsNull()) pv = static_cast<TObject*>(nullptr);
    else if (v.IsDispatch()) pv = DispatchToObject(v.RawDispatch());
    else return true;
  }
  // Reached only with a converted value. The branches that return true earlier leave the property
  // unchanged, and that is not reported as an error.
  m.Set(obj, pv);
  return true;
}

}  // namespace

// The id's range selects the route: -2 and below are user variables, 0 is the default member, ids
// under kMemberIdBase are child components and the rest are registered records. Arguments come
// last first, so a put has its new value in args[0] and its indexes after it.
HRESULT TDCompWrapper::DoInvoke(TDispID id, bool put, TDispParams& params, Variant& result) {
  Variant* args = params.Args;
  int32_t count = params.ArgCount;
  const TClass* cls = WrappedClass();
  // -2 - n: user variable n
  if (id <= -2 && id >= -64999) {
    // Reverses the encoding of ResolveName: id -7 is variable 5.
    int32_t n = -2 - id;
    TDCScripter* s = FRunner ? FRunner->Scripter() : nullptr;
    if (!put) {
      // A variable takes no arguments: this is the call of a routine that nothing declares.
      if (count > 0) return classlib::DISP_E_UNKNOWNNAME;
      if (s)
        s->GetUserVar(n, result);
      else
        result.Clear();
      return S_OK;
    }
    if (!s || count < 1) return DISP_E_MEMBERNOTFOUND;
    return s->SetUserVar(n, args[0].Deref());
  }
  if (id == 0) {
    if (put) return WriteDefault(cls, args, count);
    if (count > 0) return ReadDefault(cls, args, count, result);
    // Reading the default member without arguments gives the wrapper itself, so a plain mention of
    // an object yields the object.
    result = Variant(static_cast<IDispatch*>(this));
    return S_OK;
  }
  if (id > 0 && id < kMemberIdBase) {
    if (put) return DISP_E_MEMBERNOTFOUND;
    auto* comp = dynamic_cast<classlib::TComponent*>(FObject);
    // The id is a position plus one, and components may have gone since the name was resolved, so
    // the bound is checked on each call. After a change in the list, an old id can stand for
    // another child.
    if (!comp || id > comp->ComponentCount()) return DISP_E_MEMBERNOTFOUND;
    TObject* child = comp->Components(id - 1);
    // Arguments after a child's name are meant for the child's own default property, so the read
    // is passed to its wrapper.
    if (count > 0) {
      auto w = IPtr<IDispatch>(ObjectToDispatch(child));
      TDispParams p = params;
      return w->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, p, &result, nullptr);
    }
    VarFromObject(child, result);
    return S_OK;
  }
  TMemberRecord* rec = MemberById(id);
  if (!rec) return DISP_E_MEMBERNOTFOUND;
  switch (rec->MemberKind) {
    case TMemberKind::mkClass: {
      auto* info = static_cast<TRegisteredClassInfo*>(rec);
      if (put) return DISP_E_MEMBERNOTFOUND;
      if (count == 0) {
        result = Variant(ClassToDispatch(info->Class));
        return S_OK;
      }
      // a type cast: the argument is an object handle (or an object already)
      const Variant& a = args[0].Deref();
      // A number is looked up in the handle table and an object value is taken as it is. Where no
      // object comes out, the cast yields Null.
      TObject* obj = a.IsDispatch() ? DispatchToObject(a.RawDispatch()) : Handles().LookupObject(a.AsInteger());
      VarFromObject(obj, result);
      return S_OK;
    }
    case TMemberKind::mkIntfProperty: {
      auto* p = static_cast<TIntfPropInfo*>(rec);
      TIntfMethodInfo* m = put ? p->Setter : p->Getter;
      if (!m) return DISP_E_MEMBERNOTFOUND;
      // The pointer is held in a local for the whole call, because the accessor method runs on
      // this interface and not on the wrapped object.
      IPtr<IInterface> impl = Implementation(p->Owner);
      if (!impl) return DISP_E_MEMBERNOTFOUND;
      // Accessors write to a local, so a put leaves the caller's result alone.
      Variant r;
      CallScriptMethod(impl.Get(), m, count, args, r);
      if (!put) result = std::move(r);
      return S_OK;
    }
    case TMemberKind::mkProperty: {
      auto* p = static_cast<TPropertyInfo*>(rec);
      if (put) {
        if (!p->Writer) return DISP_E_MEMBERNOTFOUND;
        // A put needs exactly one value beyond the indexes, while a read below refuses only too
        // few arguments.
        if (count != p->IndexCount + 1) return DISP_E_BADPARAMCOUNT;
        p->Writer(FObject, args, count, p);
        return S_OK;
      }
      if (count < p->IndexCount) return DISP_E_BADPARAMCOUNT;
      if (!p->Reader) return DISP_E_MEMBERNOTFOUND;
      // Handles reads such as X.Lines[2] where Lines itself takes no index: the property is read
      // first, and the arguments then go to the default property of the object it returned.
      if (count > 0 && p->IndexCount == 0) {
        Variant obj;
        p->Reader(FObject, nullptr, 0, obj);
        IPtr<IDispatch> d = obj.AsDispatch();
        if (!d) return DISP_E_BADPARAMCOUNT;
        TDispParams pp = params;
        return d->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, pp, &result, nullptr);
      }
      p->Reader(FObject, args, count, result);
      return S_OK;
    }
    case TMemberKind::mkVariable: {
      auto* v = static_cast<TVarInfo*>(rec);
      if (put) {
        if (v->Setter) v->Setter(FObject, args, count);
        // Covers both the case with a setter and the case without.
        return S_OK;  // a variable without setter ignores the put
      }
      if (v->Getter) v->Getter(FObject, args, count, result);
      else result.Clear();
      return S_OK;
    }
    case TMemberKind::mkConstant: {
      if (put) return DISP_E_MEMBERNOTFOUND;
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      result = static_cast<TRegisteredConstInfo*>(rec)->Value;
      return S_OK;
    }
    case TMemberKind::mkField: {
      auto* f = static_cast<TFieldInfo*>(rec);
      if (put) {
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        WriteField(*f, FObject, args[0]);
        return S_OK;
      }
      ReadField(*f, FObject, result);
      return S_OK;
    }
    case TMemberKind::mkPublished: {
      const classlib::TPublishedMember& m = *static_cast<TPublishedRecord*>(rec)->Member;
      // A published property needs a live instance, so a class reference or a freed object stops
      // here.
      if (!FObject) return DISP_E_MEMBERNOTFOUND;
      if (put) {
        if (!m.Set) return DISP_E_MEMBERNOTFOUND;
        // More than the value alone means an indexed put, as in X.Items[2] := V. The property
        // itself is not assigned; the object it currently holds gets the put on its default
        // property.
        if (count > 1) {
          Variant cur = PublishedToScript(m, FObject);
          IPtr<IDispatch> d = cur.AsDispatch();
          if (!d) return S_OK;
          TDispParams pp = params;
          return d->Invoke(DISPID_VALUE, DISPATCH_PROPERTYPUT, pp, nullptr, nullptr);
        }
        if (count < 1) return DISP_E_BADPARAMCOUNT;
        PublishedFromScript(m, FObject, args[0]);
        return S_OK;
      }
      Variant v = PublishedToScript(m, FObject);
      if (count > 0) {
        IPtr<IDispatch> d = v.AsDispatch();
        if (!d) return DISP_E_BADPARAMCOUNT;
        TDispParams pp = params;
        return d->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, pp, &result, nullptr);
      }
      result = std::move(v);
      return S_OK;
    }
    case TMemberKind::mkRoutine: {
      auto* m = static_cast<TMethodInfo*>(rec);
      // Open routines take any number of arguments; all others need the exact number they declare.
      if (m->Kind != rkOpen && m->Kind != rkOpenMethod && count != m->ParamCount) return DISP_E_BADPARAMCOUNT;
      void* self = Self();
      IPtr<IInterface> impl;
      if (m->IntfMethod) {
        auto* im = static_cast<TIntfMethodInfo*>(m);
        impl = Implementation(im->Owner);
        if (!impl) return DISP_E_MEMBERNOTFOUND;
        // An interface method runs on the interface pointer, which impl keeps alive until the call
        // is over.
        self = impl.Get();
      } else if (m->Kind == rkConstructor || m->Kind == rkClassMethod) {
        // Constructors and class methods expect a class as their instance, even when the script
        // calls them through an object.
        self = const_cast<TClass*>(cls);
      }
      // The caller's result is assigned only after the call has returned, so an exception leaves
      // it as it was.
      Variant r;
      CallScriptMethod(self, m, count, args, r);
      if (!put) result = std::move(r);
      return S_OK;
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

// ---------------------------------------------------------------- wrapping

TDCompWrapper* GetWrapper(TObject* obj, const TClass* classRef, TWrapperList* list, bool notShared) {
  // Returns the existing wrapper of an object or makes and registers a new one. Class references
  // are never looked up, so each call for one makes a new wrapper.
  auto& S = State();
  if (obj && !classRef) {
    if (notShared) {
      // Comparing the classes rejects a wrapper kept for an earlier object at the same address.
      // The shared branch does the same.
      if (TDCompWrapper* w = S.Module.FindIf([obj](TDCompWrapper* w) { return w->Object() == obj && w->FClass == obj->ClassType(); }))
        return w;
    } else {
      auto it = S.SharedByObject.find(obj);
      if (it != S.SharedByObject.end() && it->second->FClass == obj->ClassType()) return it->second;
    }
  }
  auto* w = new TDCompWrapper(classRef ? nullptr : obj, classRef);
  TWrapperList* target = list ? list : (notShared ? &S.Module : &S.Shared);
  target->Add(w);
  // Remembered so that the destructor knows which list to leave.
  w->FList = target;
  // A wrapper on a list of the caller's is also entered in the shared list, so DispatchToWrapper
  // finds it there directly.
  if (target != &S.Shared && !notShared) S.Shared.Add(w);
  if (obj && !classRef && !notShared) {
    S.SharedByObject[obj] = w;
    w->FSharedKey = obj;
  }
  // For an object, the hook now holds a reference. For a class reference Attach does nothing, so
  // the count is still zero and the caller must take a reference at once.
  w->Attach();
  return w;
}

// Only shared wrappers are consulted; an object known only through a module wrapper counts as not
// owned.
bool ScriptOwnsObject(TObject* obj) {
  if (!obj || !GState) return false;
  auto it = GState->SharedByObject.find(obj);
  return it != GState->SharedByObject.end() && it->second->OwnsObject();
}

// Nil gives the global wrapper here, whereas VarFromObject turns nil into Null. An interface is
// recorded only if the wrapper has none yet, so the first one stays.
IPtr<IDispatch> ObjectToDispatch(TObject* obj, TWrapperList* list, IInterface* standsFor) {
  if (!obj) return GlobalWrapper();
  TDCompWrapper* w = GetWrapper(obj, nullptr, list, false);
  if (standsFor && !w->StandsFor()) w->SetStandsFor(standsFor);
  return IPtr<IDispatch>(static_cast<IDispatch*>(w));
}

// There is no object to hook, so Attach is not used and the interfaces are collected here, after
// SetStandsFor because Answers asks that interface. The wrapper is on no list, and wrapping the
// same interface twice gives two wrappers.
IPtr<IDispatch> InterfaceToDispatch(IInterface* intf) {
  if (!intf) return {};
  auto* w = new TDCompWrapper(nullptr, nullptr);
  w->SetStandsFor(intf);
  w->CollectInterfaces();
  return IPtr<IDispatch>(static_cast<IDispatch*>(w));
}

IPtr<IDispatch> ClassToDispatch(const TClass* cls) {
  if (!cls) return GlobalWrapper();
  return IPtr<IDispatch>(static_cast<IDispatch*>(GetWrapper(nullptr, cls, nullptr, false)));
}

void VarFromObject(TObject* obj, Variant& result) {
  if (!obj) {
    result = Variant::Null();
    return;
  }
  result = Variant(ObjectToDispatch(obj));
}

// Uses the module list, so the mark set here never lands on the shared wrapper of the same
// component.
IPtr<IDispatch> ModuleObjectToDispatch(classlib::TComponent* component) {
  if (!component) return {};
  TDCompWrapper* w = GetWrapper(component, nullptr, nullptr, true);
  w->MarkModuleWrapper();
  return IPtr<IDispatch>(static_cast<IDispatch*>(w));
}

// Returns null for a dispatch that is not a wrapper. The result is borrowed: the caller must keep
// its own reference to d while using it.
TDCompWrapper* DispatchToWrapper(IDispatch* d) {
  if (!d || !GState) return nullptr;
  if (TDCompWrapper* w = GState->Shared.Find(d)) return w;
  if (TDCompWrapper* w = GState->Module.Find(d)) return w;
  // wrappers of other lists (a runner's scope wrapper) answer through their interface
  void* q = nullptr;
  if (classlib::Succeeded(d->QueryInterface(IDCompWrapper::IID, &q)) && q) {
    auto* w = static_cast<TDCompWrapper*>(static_cast<IDCompWrapper*>(q));
    // Gives back the reference that QueryInterface added; the one behind d still keeps the wrapper
    // alive.
    w->Release();
    return w;
  }
  return nullptr;
}

// Null can also mean a wrapper without an object: a class reference, an interface alone, the
// global wrapper or one whose object was freed.
TObject* DispatchToObject(IDispatch* d) {
  TDCompWrapper* w = DispatchToWrapper(d);
  return w ? w->Object() : nullptr;
}

IPtr<IDispatch> GlobalWrapper() {
  auto& S = State();
  if (!S.Global) S.Global = IPtr<IDispatch>(static_cast<IDispatch*>(new TDCompWrapper(nullptr, nullptr)));
  return S.Global;
}

IPtr<IDispatch> CreateRunnerScopeWrapper(TScriptRunner* runner) {
  auto* w = new TDCompWrapper(nullptr, nullptr);
  w->SetRunner(runner);
  return IPtr<IDispatch>(static_cast<IDispatch*>(w));
}

// ---------------------------------------------------------------- record wrappers

QL_DEFINE_CLASS(TDCRecordWrapper, classlib::TObject)

HRESULT TDCRecordWrapper::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return classlib::E_POINTER;
  if (iid == IDCRecordWrapper::IID || iid == IInterface::IID) {
    *obj = static_cast<IDCRecordWrapper*>(this);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

// ---------------------------------------------------------------- sets
// An Integer set is a 32-bit mask: a value beyond 32 bits is an overflow, as for any 32-bit parameter.

namespace {

// The set as bytes, least significant byte first.
std::vector<uint8_t> SetBytes(const Variant& vin) {
  const Variant& v = vin.Deref();
  std::vector<uint8_t> b;
  if (v.IsText()) {
    std::string_view s = v.TextView();
    // Text sets keep the highest byte first, so it is read from its end. The number 258 gives the
    // bytes 2, 1, 0, 0 in the other branch, in the same order.
    for (size_t i = s.size(); i-- > 0;) b.push_back(static_cast<uint8_t>(s[i]));
  } else {
    const uint32_t x = v.AsLongWord();
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(x >> (8 * i)));
  }
  return b;
}

// The reverse of the text branch of SetBytes. High zero bytes are kept, so the text is as long as
// the byte list.
Variant BytesToText(const std::vector<uint8_t>& b) {
  std::string s(b.size(), '\0');
  for (size_t i = 0; i < b.size(); ++i) s[b.size() - 1 - i] = static_cast<char>(b[i]);
  return Variant(s);
}

}  // namespace

bool SetInSet(int32_t element, const Variant& vin) {
  const Variant& set = vin.Deref();
  if (set.IsText()) {
    std::string_view s = set.TextView();
    // A negative element is refused before the conversion to an unsigned type. Elements beyond the
    // end of the text are simply not in the set.
    if (element < 0 || static_cast<size_t>(element / 8) >= s.size()) return false;
    // Counts from the end of the text. In a text of five characters, element 34 is bit 2 of the
    // first character: 34 / 8 is 4, and 34 % 8 is 2.
    auto byte = static_cast<uint8_t>(s[s.size() - 1 - static_cast<size_t>(element / 8)]);
    return ((byte >> (element % 8)) & 1) != 0;
  }
  if (element < 0 || element > 31) return false;
  return ((set.AsLongWord() >> element) & 1u) != 0;
}

// The highest member decides the form: up to 31 the set is a 32-bit number, above that a text.
// Members 1 and 3 give 2 + 8 = 10, and no members give 0; member 40 needs 40 / 8 + 1 = 6 bytes.
Variant SetMake(const std::vector<uint32_t>& members) {
  uint32_t highest = 0;
  // Only the low eight bits of a member count, so 256 stands for 0. The loops below apply the same
  // cut, which keeps their indexes within the bytes allocated.
  for (uint32_t m : members) highest = std::max(highest, m & 255u);
  if (highest <= 31) {
    uint32_t mask = 0;
    for (uint32_t m : members) mask |= 1u << (m & 31u);
    return Variant(static_cast<int32_t>(mask));
  }
  std::vector<uint8_t> b(highest / 8 + 1, 0);
  for (uint32_t m : members) {
    m &= 255u;
    b[m / 8] = static_cast<uint8_t>(b[m / 8] | (1u << (m % 8)));
  }
  return BytesToText(b);
}

Variant SetMakeRange(int32_t lo, int32_t hi) {
  // A range that runs backwards is the empty set, whatever its bounds.
  if (lo > hi) return Variant(0);
  lo = std::max(lo, 0);
  // Bounds outside 0 to 255 are cut off here, not wrapped as SetMake does with its members. The
  // range -3 to 1 becomes 0 to 1 and gives 3, and 2 to 4 gives 4 + 8 + 16 = 28.
  hi = std::min(hi, 255);
  if (hi <= 31) {
    uint32_t mask = 0;
    for (int32_t i = lo; i <= hi; ++i) mask |= 1u << i;
    return Variant(static_cast<int32_t>(mask));
  }
  std::vector<uint8_t> b(static_cast<size_t>(hi / 8 + 1), 0);
  for (int32_t i = lo; i <= hi; ++i) b[static_cast<size_t>(i / 8)] = static_cast<uint8_t>(b[static_cast<size_t>(i / 8)] | (1u << (i % 8)));
  return BytesToText(b);
}

// Two numbers give a number. As soon as one side is a text, the result is a text as long as the
// longer side, even if the members left would fit in a number; a number counts as four bytes
// there.
Variant SetCombine(const Variant& ain, const Variant& bin, TSetOp op) {
  const Variant& a = ain.Deref();
  const Variant& b = bin.Deref();
  if (!a.IsText() && !b.IsText()) {
    const uint32_t x = a.AsLongWord(), y = b.AsLongWord();
    // Difference keeps the bits of the first set that the second lacks: 14 without 6 leaves 8,
    // which is member 3.
    uint32_t r = op == TSetOp::Union ? (x | y) : op == TSetOp::Intersection ? (x & y) : (x & ~y);
    return Variant(static_cast<int32_t>(r));
  }
  std::vector<uint8_t> x = SetBytes(a), y = SetBytes(b);
  size_t n = std::max(x.size(), y.size());
  x.resize(n, 0);  // padding in front of the text is padding at the high end here
  y.resize(n, 0);
  std::vector<uint8_t> r(n);
  for (size_t i = 0; i < n; ++i)
    r[i] = op == TSetOp::Union ? (x[i] | y[i]) : op == TSetOp::Intersection ? (x[i] & y[i]) : (x[i] & ~y[i]);
  return BytesToText(r);
}

// True when the first set has no member outside the second, so 6 is a subset of 14 and the empty
// set is a subset of any set.
bool SetSubSet(const Variant& ain, const Variant& bin) {
  const Variant& a = ain.Deref();
  const Variant& b = bin.Deref();
  if (!a.IsText() && !b.IsText()) {
    const uint32_t x = a.AsLongWord(), y = b.AsLongWord();
    return (x & ~y) == 0;
  }
  std::vector<uint8_t> x = SetBytes(a), y = SetBytes(b);
  size_t n = std::max(x.size(), y.size());
  // Both sides need the same length for the loop; the added zero bytes are high ones and bring in
  // no members.
  x.resize(n, 0);
  y.resize(n, 0);
  for (size_t i = 0; i < n; ++i)
    if (x[i] & ~y[i]) return false;
  return true;
}

// ---------------------------------------------------------------- CreateObject and the built-ins

void CreateObjectRoutine(int32_t count, Variant* args, Variant& result) {
  // Null stays the answer when the first argument is not a class reference or no constructor is
  // found.
  result = Variant::Null();
  if (count < 1) return;
  // Arguments come last first, so the class is at the end. For CreateObject(C, A, B) the array is
  // B, A, C, and passing count - 1 hands the constructor B, A without moving anything.
  const Variant& first = args[count - 1].Deref();
  TDCompWrapper* w = first.IsDispatch() ? DispatchToWrapper(first.RawDispatch()) : nullptr;
  if (!w || !w->IsClassRef()) return;
  const TClass* cls = w->ClassRef();
  TMethodInfo* ctor = nullptr;
  // Searches upwards for the nearest class with a registered constructor of that name; a Create of
  // another kind is passed over. The constructor is still called with the class asked for, not
  // with the ancestor that declares it.
  for (const TClass* c = cls; c && !ctor; c = c->Parent) {
    TMethodInfo* m = FindOwnScriptMethod(FindClassInfo(c), "Create");
    if (m && m->Kind == rkConstructor) ctor = m;
  }
  if (!ctor) return;
  Variant r;
  CallScriptMethod(const_cast<TClass*>(cls), ctor, count - 1, args, r);
  result = r;
  // Ownership is taken while r, result and d hold references, as TakeOwnership lowers the count
  // without a check for zero.
  if (IPtr<IDispatch> d = r.AsDispatch())
    if (TDCompWrapper* made = DispatchToWrapper(d.Get())) made->TakeOwnership();
}

namespace {

TTypeInfo MakeMethodType(const char* name, uint8_t kind, std::vector<TMethodParamDesc> params) {
  TTypeInfo t;
  t.Kind = TTypeKind::tkMethod;
  t.Name = name;
  t.MethodKind = kind;
  t.Params = std::move(params);
  return t;
}

// Fits a plain function to the native call form. These routines are global, so the instance
// argument is dropped.
TNativeInvoker Adapter(std::function<Variant(Variant* args, int32_t count)> f) {
  return [f = std::move(f)](void*, Variant* args, int32_t count, Variant& result) { result = f(args, count); };
}

}  // namespace

void InitializeWrappers() {
  State();
  GlobalWrapper();
  // The descriptors are static because the registrations are given pointers to them, which must
  // stay valid after this function returns.
  static const TTypeInfo inSetType = MakeMethodType("TInSet", 1, {{0, "Element", "Integer"}, {0, "Set", "Variant"}});
  static const TTypeInfo rangeType = MakeMethodType("TMkSetRange", 1, {{0, "Lo", "Integer"}, {0, "Hi", "Integer"}});
  static const TTypeInfo chrType = MakeMethodType("TChr", 1, {{0, "X", "Byte"}});
  static const TTypeInfo twoSetsType = MakeMethodType("TSetOp", 1, {{0, "A", "Variant"}, {0, "B", "Variant"}});
  static const TTypeInfo loadLibType = MakeMethodType("TLoadLibrary", 1, {{0, "FileName", "string"}});
  static const TTypeInfo freeLibType = MakeMethodType("TFreeLibrary", 1, {{0, "Module", "Cardinal"}});

  // In these registrations the type list names the parameters in order and the result last; the
  // number after it counts the parameters only.
  RegisterScriptRoutine(nullptr, "LoadLibrary", rkGlobal, &loadLibType, {types::String, types::Cardinal}, 1, 65535,
                        ccStdCall, Adapter([](Variant* a, int32_t) {
                          std::string file = a[0].Deref().AsString();
                          void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
                          // The script gets a number from the handle table instead of the pointer,
                          // and 0 when the library could not be loaded.
                          return Variant(h ? Handles().HandleOf(THandleKind::hkLibrary, h) : 0);
                        }));
  RegisterScriptRoutine(nullptr, "FreeLibrary", rkGlobal, &freeLibType, {types::Cardinal, types::Boolean}, 1, 65535,
                        ccStdCall, Adapter([](Variant* a, int32_t) {
                          int32_t h = a[0].Deref().AsInteger();
                          // The lookup asks for a library handle, so a number that belongs to
                          // another kind of object gives False and is not closed.
                          void* lib = Handles().Lookup(h, THandleKind::hkLibrary);
                          if (!lib) return Variant(false);
                          // The handle is dropped before the library is closed, so the number no
                          // longer leads to a closed library, whatever dlclose returns.
                          Handles().Remove(h);
                          return Variant(dlclose(lib) == 0);
                        }));
  RegisterScriptRoutine(nullptr, "InSet", rkGlobal, &inSetType, {types::Integer, types::Variant, types::Boolean}, 2,
                        65535, ccRegister, Adapter([](Variant* a, int32_t) {
                          // The arguments are reversed: the element, declared first, is a[1], and
                          // the set is a[0].
                          return Variant(SetInSet(a[1].Deref().AsInteger(), a[0]));
                        }));
  RegisterOpenRoutine(nullptr, "MkSet", [](int32_t count, Variant* args, Variant& result) {
    std::vector<uint32_t> members;
    // Counts down to take the members in the order the script wrote them.
    for (int32_t i = count - 1; i >= 0; --i) members.push_back(args[i].Deref().AsLongWord());
    result = SetMake(members);
  }, false);
  RegisterScriptRoutine(nullptr, "MkSetRange", rkGlobal, &rangeType, {types::Integer, types::Integer, types::OleVariant},
                        2, 65535, ccRegister, Adapter([](Variant* a, int32_t) {
                          return SetMakeRange(a[1].Deref().AsInteger(), a[0].Deref().AsInteger());
                        }));
  RegisterScriptRoutine(nullptr, "Chr", rkGlobal, &chrType, {types::Byte, types::String}, 1, 65535, ccRegister,
                        Adapter([](Variant* a, int32_t) {
                          // Only the low byte is used, so 321 gives the character with code 65.
                          char c = static_cast<char>(static_cast<uint8_t>(a[0].Deref().AsInteger()));
                          // The explicit length keeps Chr(0) a string of one character, where a
                          // plain C string would end at once.
                          return Variant(std::string_view(&c, 1));
                        }));
  RegisterOpenRoutine(nullptr, "CreateObject", CreateObjectRoutine, false);
  struct {
    const char* Name;
    TSetOp Op;
  } ops[] = {{"SetUnion", TSetOp::Union}, {"SetIntersection", TSetOp::Intersection}, {"SetDifference", TSetOp::Difference}};
  for (auto& o : ops) {
    // Copied into a local so the routine captures the value; the table it comes from is gone once
    // this function returns.
    TSetOp op = o.Op;
    RegisterScriptRoutine(nullptr, o.Name, rkGlobal, &twoSetsType, {types::Variant, types::Variant, types::OleVariant},
                          2, 65535, ccRegister,
                          Adapter([op](Variant* a, int32_t) { return SetCombine(a[1], a[0], op); }));
  }
  // The first set is a[1] and the second a[0]. The order matters here, as it does for the
  // difference above, because neither test is symmetric.
  RegisterScriptRoutine(nullptr, "SubSet", rkGlobal, &twoSetsType, {types::Variant, types::Variant, types::Boolean}, 2,
                        65535, ccRegister,
                        Adapter([](Variant* a, int32_t) { return Variant(SetSubSet(a[1], a[0])); }));
}

void FinalizeWrappers() {
  if (!GState) return;
  // Goes first, while the state still exists, because the wrapper's destructor looks into it.
  GState->Global.Reset();
  // Objects outlive the engine (the host's project, a list of the host): a wrapper must not stay hooked on
  // them, or their end would call into code that is gone. Unhook every wrapper first, then free what the
  // scripts owned, then drop the hooks' references.
  std::vector<TDCompWrapper*> all = GState->Shared.Items();
  for (TDCompWrapper* w : GState->Module.Items())
    if (!GState->Shared.Find(w)) all.push_back(w);
  std::vector<TObject*> owned;
  std::vector<TDCompWrapper*> hookReferences;
  for (TDCompWrapper* w : all) w->Unhook(owned, hookReferences);
  for (TObject* o : owned) delete o;
  // Releasing only these is right because an owning wrapper's hook gave up its reference in
  // TakeOwnership; a release there would take away the script's own.
  for (TDCompWrapper* w : hookReferences) w->Release();
  // wrappers still alive are left to their holders; they no longer find the lists
  TWrapperState* s = GState;
  GState = nullptr;
  delete s;
}

}  // namespace script
