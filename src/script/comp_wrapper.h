#pragma once
// How scripts see native objects: every object, class and the global scope is a dispatch interface made
// by TDCompWrapper, which turns names into dispatch ids through the registries, the object's class
// descriptor and its child components, and carries out reads, writes and calls. Also the engine's set
// values and the built-in routines that work on them, and CreateObject.

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "classlib/component.h"
#include "script/dispatch.h"
#include "script/registry.h"

namespace script {

class IDCompWrapper : public IInterface {
 public:
  QL_INTERFACE_ID("{BA0887B2-F1D3-11D3-BBEA-0000E8DC209E}")
  virtual void TakeOwnership() = 0;
  virtual void MarkModuleWrapper() = 0;

 protected:
  ~IDCompWrapper() = default;
};

// The record wrapper's interface: the address of the record bytes it keeps.
class IDCRecordWrapper : public IInterface {
 public:
  QL_INTERFACE_ID("{7BF6F0A1-FCA0-11D3-AE7F-0000E8DC5099}")
  virtual void* GetRecordPointer() = 0;

 protected:
  ~IDCRecordWrapper() = default;
};

// Base of the record wrappers the bindings make per record type: an object that keeps the record and
// publishes one property per field. Its dispatch wrapper owns it, so it lives as long as script references.
class TDCRecordWrapper : public classlib::TObject, public IDCRecordWrapper {
  QL_DECLARE_CLASS(TDCRecordWrapper)
 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  int32_t AddRef() override { return -1; }  // counted through its dispatch wrapper
  int32_t Release() override { return -1; }
};

class TDCompWrapper;

// Wrappers in the order they were made. Adding, removing and finding one take constant time, so that a
// script's thousands of objects cost it no more each than a few: a removed wrapper leaves a gap, closed
// when the gaps are half the list.
class TWrapperList {
 public:
  void Add(TDCompWrapper* w);
  void Remove(TDCompWrapper* w);
  // The wrapper of the list whose dispatch interface d is; nil when none is.
  TDCompWrapper* Find(const IDispatch* d) const;
  std::vector<TDCompWrapper*> Items() const;
  // The first wrapper, in order, for which pred holds; nil when none does.
  template <class P>
  TDCompWrapper* FindIf(P pred) const {
    for (TDCompWrapper* w : FItems)
      if (w && pred(w)) return w;
    return nullptr;
  }

 private:
  std::vector<TDCompWrapper*> FItems;
  std::unordered_map<const IDispatch*, size_t> FIndex;
  size_t FGaps = 0;
};

class TDCompWrapper final : public IDCompWrapper, public IDispatch {
 public:
  // A wrapper for an instance, a class reference (cls set, obj nil) or the global scope (both nil).
  TDCompWrapper(TObject* obj, const TClass* classRef);
  TDCompWrapper(const TDCompWrapper&) = delete;
  TDCompWrapper& operator=(const TDCompWrapper&) = delete;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  int32_t AddRef() override;
  int32_t Release() override;
  void TakeOwnership() override;
  void MarkModuleWrapper() override { FModuleWrapper = true; }
  HRESULT GetTypeInfoCount(int32_t* count) override;
  HRESULT GetTypeInfo(int32_t index, IInterface** info) override;
  HRESULT GetIDsOfNames(const std::string* names, int32_t count, TDispID* ids) override;
  HRESULT Invoke(TDispID id, uint16_t flags, TDispParams& params, Variant* result, TExcepInfo* excepInfo) override;

  TObject* Object() const { return FObject; }
  const TClass* ClassRef() const { return FClassRef; }
  bool IsClassRef() const { return FClassRef != nullptr; }
  bool OwnsObject() const { return FOwnsObject; }
  TScriptRunner* Runner() const { return FRunner; }
  void SetRunner(TScriptRunner* r) { FRunner = r; }
  IInterface* StandsFor() const { return FStandsFor.Get(); }
  void SetStandsFor(IInterface* i) { FStandsFor = i; }
  int32_t RefCount() const { return FRefCount.load(); }
  // What a registered routine of the wrapper gets as its instance: the class reference or the object.
  void* Self() const;
  // The class whose members answer: the class reference's, the object's, or a freed object's.
  const TClass* WrappedClass() const;

  // Registers the wrapper with its object (destruction hook, interfaces, class); done by GetWrapper.
  void Attach();
  // Notes the registered interfaces that the object, or the interface the wrapper stands for, answers.
  void CollectInterfaces();
  // At the engine's end: leaves the object (an owned one is added to owned, to be freed; a wrapper whose
  // hook held a reference is added to hookReferences, to be released once).
  void Unhook(std::vector<TObject*>& owned, std::vector<TDCompWrapper*>& hookReferences);

 private:
  ~TDCompWrapper();
  // Takes the wrapper out of the engine's wrappers by object, where GetWrapper put it.
  void ForgetShared();
  friend TDCompWrapper* GetWrapper(TObject*, const TClass*, TWrapperList*, bool);
  TDispID ResolveName(const std::string& name);
  HRESULT DoInvoke(TDispID id, bool put, TDispParams& params, Variant& result);
  HRESULT ReadDefault(const TClass* cls, Variant* args, int32_t count, Variant& result);
  HRESULT WriteDefault(const TClass* cls, Variant* args, int32_t count);
  IPtr<IInterface> AskStandsFor(const TGUID& guid) const;
  bool Answers(const TGUID& guid) const;
  // The object's implementation of a registered interface, found by the interface's identity.
  IPtr<IInterface> Implementation(const TRegisteredIntfInfo* intf) const;

  std::atomic<int32_t> FRefCount{0};
  TObject* FObject = nullptr;
  const TClass* FClassRef = nullptr;
  bool FOwnsObject = false;
  bool FModuleWrapper = false;
  bool FHooked = false;
  int FHookId = 0;
  std::vector<TRegisteredIntfInfo*> FInterfaces;
  const TClass* FClass = nullptr;
  IPtr<IInterface> FStandsFor;
  TScriptRunner* FRunner = nullptr;
  TWrapperList* FList = nullptr;
  TObject* FSharedKey = nullptr;  // the object under which the engine finds this wrapper
};

// Told of each registered name that a script asks an engine object (or the global scope, or a runner's scope)
// for, and of the unit a script loads: `scope` is the class whose member the name is ("" the global scope,
// "Runner" a runner's own routines and units). A program asks once for each place that calls a name, so the
// observer learns every routine and property that a run reaches; user variables and names that nothing
// answers are not told. For a caller that must know what the scripts it runs may read.
using TNameObserver = void (*)(const std::string& scope, const std::string& name);
// Installs the observer (nil: none); returns the one before it.
TNameObserver SetNameObserver(TNameObserver observer);
TNameObserver NameObserver();

// The object's dispatch value; nil gives Null.
void VarFromObject(TObject* obj, Variant& result);
// nil gives the global wrapper. standsFor: an interface the wrapper holds for its caller (interfaces that are
// no dispatch interfaces are wrapped through their object).
IPtr<IDispatch> ObjectToDispatch(TObject* obj, TWrapperList* list = nullptr, IInterface* standsFor = nullptr);
// A wrapper for an interface whose object this engine cannot see (one of another module's class-library
// copy, or no object of a class library at all): its registered interfaces answer by identity. nil gives nil.
IPtr<IDispatch> InterfaceToDispatch(IInterface* intf);
// What the dispatch interface reports of a registered routine that failed with e (DISP_E_EXCEPTION). Called from
// the handler that caught e: an EOutOfMemory is thrown on instead.
void ExceptionToExcepInfo(const classlib::Exception& e, TExcepInfo& info);
// True when a script made the object and its wrapper frees it (a constructor's result).
bool ScriptOwnsObject(TObject* obj);
// A class reference as a dispatch value (a fresh wrapper each time).
IPtr<IDispatch> ClassToDispatch(const TClass* cls);
TDCompWrapper* GetWrapper(TObject* obj, const TClass* classRef, TWrapperList* list, bool notShared);
IPtr<IDispatch> ModuleObjectToDispatch(classlib::TComponent* component);
// The object behind a wrapper of this engine; nil for anything else.
TObject* DispatchToObject(IDispatch* d);
// The wrapper behind a dispatch interface of this engine; nil for anything else.
TDCompWrapper* DispatchToWrapper(IDispatch* d);
// The wrapper of the global scope (registered global routines, classes, constants, variables).
IPtr<IDispatch> GlobalWrapper();
// A runner's global-scope wrapper: its routines, the scripter's user variables, the script unit class.
IPtr<IDispatch> CreateRunnerScopeWrapper(TScriptRunner* runner);

// ---- script sets: an Integer bit mask while every member is at most 31, else a byte string with the most
// significant byte first ----
bool SetInSet(int32_t element, const Variant& set);
Variant SetMake(const std::vector<uint32_t>& members);
Variant SetMakeRange(int32_t lo, int32_t hi);
enum class TSetOp { Union, Intersection, Difference };
Variant SetCombine(const Variant& a, const Variant& b, TSetOp op);
bool SetSubSet(const Variant& a, const Variant& b);

// CreateObject: args last-first, the class being the last element.
void CreateObjectRoutine(int32_t count, Variant* args, Variant& result);

// Registers Chr, InSet, MkSet, MkSetRange, SetUnion, SetIntersection, SetDifference, SubSet, CreateObject,
// LoadLibrary and FreeLibrary; creates the global wrapper.
void InitializeWrappers();
void FinalizeWrappers();

}  // namespace script
