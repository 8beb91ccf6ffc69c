#pragma once
// The registration interface: routines, methods, constructors, properties, fields, variables, constants,
// classes, interfaces, event types, record factories and runners become known to scripts by name, and the
// object wrappers, the scripter and the interpreter find them again. Names compare with case ignored; the
// first registration of a name in a scope stays (events excepted: a later description replaces).
// Everything is registered at start-up by explicit Initialize routines; nothing is ever removed until
// script::Finalize.
//
// Native code is called through typed adapters (binding.h builds them from C++ functions); a routine given
// only a code address (an external procedure) is called through libffi.

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/interfaces.h"
#include "classlib/object.h"
#include "script/dispatch.h"
#include "script/type_info.h"
#include "script/variant.h"

namespace script {

using classlib::TClass;
using classlib::TObject;

class TScriptRunner;
class TDCScripter;
struct TPropertyInfo;

// Interfaces kept by identity (a TGUID has no padding: its bytes are its value). Its two halves mixed by a
// multiply are spread enough for a table with a prime number of buckets, without hashing bytes one by one.
struct TGuidHash {
  size_t operator()(const classlib::TGUID& g) const {
    static_assert(sizeof g == 16);
    uint64_t half[2];
    std::memcpy(half, &g, sizeof g);
    return static_cast<size_t>(half[0] ^ (half[1] * 0x9E3779B97F4A7C15ull));
  }
};

// Routine kinds.
enum TRoutineKind : uint8_t {
  rkGlobal = 0,       // no instance
  rkMethod = 1,       // instance as self
  rkClassMethod = 2,  // class as self
  rkConstructor = 3,  // class as self; returns a new instance
  rkDestructor = 4,   // instance as self
  rkOpen = 5,         // (count, arguments last-first, result): any argument count
  rkOpenMethod = 6,   // the same with the instance in front
};

// Calling conventions (all the same on this platform; kept because registrations name them).
enum TCallConv : uint8_t { ccRegister, ccPascal, ccCdecl, ccStdCall, ccSafeCall };

// One parameter: its native size, its flags (bit 0: travels by reference) and its type; the conversions
// are those of the marshalling table (ScriptToNative and the rest below).
struct TParamDesc {
  int32_t Size = 0;
  bool InRegister = false;
  uint8_t Flags = 0;
  TParamType Type;
  bool ByRef() const { return (Flags & 1) != 0; }
};

// A typed adapter: self is the instance (rkMethod, rkDestructor, rkOpenMethod), the class (rkClassMethod,
// rkConstructor) or nullptr; args are in dispatch order (last first) and have been followed through
// references only where the adapter chooses to (it writes var parameters back through them).
using TNativeInvoker = std::function<void(void* self, Variant* args, int32_t count, Variant& result)>;

// What kind of record a dispatch id stands for.
enum class TMemberKind : uint8_t { mkRoutine, mkProperty, mkIntfProperty, mkField, mkVariable, mkConstant,
                                   mkClass, mkPublished };

struct TMemberRecord {
  virtual ~TMemberRecord() = default;
  TMemberKind MemberKind = TMemberKind::mkRoutine;
  int32_t MemberIndex = -1;  // its place in the member table; its dispatch id is kMemberIdBase + index
};
constexpr int32_t kMemberIdBase = 65536;

struct TRegisteredClassInfo;

struct TMethodInfo : TMemberRecord {
  int32_t ParamCount = 0;
  int32_t Entry = 0;
  TParamType ResultType;
  int32_t ArgSize = 0;
  std::vector<TParamDesc> Params;
  const TTypeInfo* MethodType = nullptr;
  uint8_t Kind = rkGlobal;
  uint8_t CallConv = ccRegister;
  uint8_t HasSelf = 0;
  uint8_t Virtual = 0;
  uint8_t Dynamic = 0;
  uint8_t IntfMethod = 0;
  std::string Name;
  TNativeInvoker Invoker;       // the adapter; empty for a routine given by code address
  void* CodeAddress = nullptr;  // a native function (external procedures)
  // A routine of a binding table is described at its first lookup (most of a start's thousands are never
  // looked up): until then these two are set and the description above (parameters, result, name,
  // adapter) is empty. Every lookup and call gives the record described.
  void (*Describer)(TMethodInfo& m) = nullptr;
  const char* LaterName = nullptr;
  // The native unit that registered a global routine (nil: none).
  const TRegisteredClassInfo* Unit = nullptr;

  // Describes the parameters from the types (the result type after the last parameter when
  // `isFunction`); flags come from the method type when one is given.
  void Describe(const TTypeInfo* methodType, const std::vector<TParamType>& types, bool isFunction);
};

struct TRegisteredIntfInfo;

struct TIntfMethodInfo : TMethodInfo {
  TRegisteredIntfInfo* Owner = nullptr;
  bool Accessor = false;
};

struct TIntfPropInfo : TMemberRecord {
  TRegisteredIntfInfo* Owner = nullptr;
  TIntfMethodInfo* Getter = nullptr;
  TIntfMethodInfo* Setter = nullptr;
  std::string TypeName;
};

// Reader: (instance, args last-first, count, result). Writer: (instance, args with the new value first,
// count, the property). Variable getter/setter: the same without the property.
using TPropReader = std::function<void(TObject* instance, Variant* args, int32_t count, Variant& result)>;
using TPropWriter = std::function<void(TObject* instance, Variant* args, int32_t count, TPropertyInfo* prop)>;
using TVarGetter = TPropReader;
using TVarSetter = std::function<void(TObject* instance, Variant* args, int32_t count)>;

struct TPropertyInfo : TMemberRecord {
  int32_t IndexCount = 0;
  TPropReader Reader;
  TPropWriter Writer;  // empty: read-only
  std::string TypeName;
  std::string Name;
};

// Field value codes.
enum TFieldCode : int32_t {
  fcInt8, fcUInt8, fcInt16, fcUInt16, fcInt32, fcUInt32, fcSingle, fcDouble, fcExtended, fcComp, fcCurrency,
  fcLString, fcWString
};

struct TFieldInfo : TMemberRecord {
  int32_t Offset = 0;
  int32_t Code = fcInt32;
  // Where the field lies in an instance; without it the offset counts from the object's address.
  std::function<void*(TObject*)> Address;
  void* FieldAddress(TObject* obj) const;
};

struct TVarInfo : TMemberRecord {
  TVarGetter Getter;
  TVarSetter Setter;  // empty: read-only
};

struct TRegisteredConstInfo : TMemberRecord {
  Variant Value;
  const TRegisteredClassInfo* Unit = nullptr;  // the native unit that registered it (nil: none)
};

// The nodes of the name maps come from a pool of the registries: a start makes a few thousand and none is
// given back before script::Finalize, which drops the pool as a whole (a node erased before stays in it).
void* AllocateRegistryNode(size_t size, size_t align);

template <class T>
struct TRegistryAllocator {
  using value_type = T;
  TRegistryAllocator() = default;
  template <class U>
  TRegistryAllocator(const TRegistryAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateRegistryNode(n * sizeof(T), alignof(T))); }
  void deallocate(T*, size_t) {}
  template <class U>
  bool operator==(const TRegistryAllocator<U>&) const { return true; }
};

namespace detail {
inline uint64_t LoadWord(const char* p, size_t n) {
  uint64_t x = 0;
  std::memcpy(&x, p, n);
  return x;
}
// The bytes of a name at most eight long as one number, without a loop or a call: the two overlapping
// halves (as wide as the length allows) are put side by side, which tells apart any two names of one length.
inline uint64_t ShortWord(const char* p, size_t n) {
  if (n >= 4) return LoadWord(p, 4) << 32 | LoadWord(p + n - 4, 4);
  if (n >= 2) return LoadWord(p, 2) << 16 | LoadWord(p + n - 2, 2);
  return n ? static_cast<unsigned char>(*p) : 0;
}
}  // namespace detail

// Name maps are keyed by the upper-cased name, a view into the registries' name store; both live until
// script::Finalize. Shorter names sort first, names of one length by their bytes taken eight at a time as
// numbers: a comparison costs a few instructions and no call (nothing depends on the order of the names).
struct TNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    const size_t n = a.size();
    if (n != b.size()) return n < b.size();
    const char* p = a.data();
    const char* q = b.data();
    if (n < 8) return detail::ShortWord(p, n) < detail::ShortWord(q, n);
    size_t i = 0;
    for (; i + 8 < n; i += 8) {
      const uint64_t x = detail::LoadWord(p + i, 8), y = detail::LoadWord(q + i, 8);
      if (x != y) return x < y;
    }
    // the last eight bytes, overlapping what was found equal already
    return detail::LoadWord(p + n - 8, 8) < detail::LoadWord(q + n - 8, 8);
  }
};
template <class T>
using TNameMap = std::map<std::string_view, T, TNameLess, TRegistryAllocator<std::pair<const std::string_view, T>>>;

// A binding table's routine or interface method, kept as its literal name and describer until the first
// lookup of that name in its scope makes its record (a start notes thousands, a script looks up a few).
struct TTableLine;
struct TTableLines {
  TTableLine* First = nullptr;
  TTableLine* Last = nullptr;
};

// Methods holds the records made so far; lines not yet looked up wait in Lines, so names are found through
// the lookups below, never in the map alone.
struct TRegisteredClassInfo : TMemberRecord {
  const TClass* Class = nullptr;
  bool Unit = false;  // the entry of a native unit (BeginUnit)
  TNameMap<TMethodInfo*> Methods;
  TTableLines Lines;
  TNameMap<TPropertyInfo*> Properties;
  TNameMap<TFieldInfo*> Fields;
  TPropertyInfo* DefaultProperty = nullptr;
};

struct TRegisteredIntfInfo {
  classlib::TGUID Guid{};
  const TTypeInfo* ParentType = nullptr;
  const TTypeInfo* Type = nullptr;
  bool ParentGiven = false;
  TNameMap<TIntfMethodInfo*> Methods;
  TTableLines Lines;
  TNameMap<TIntfPropInfo*> Properties;
};

// A published property reached through a class descriptor: its record in the member table.
struct TPublishedRecord : TMemberRecord {
  const classlib::TPublishedMember* Member = nullptr;
};

struct TEventInfo {
  const TTypeInfo* Type = nullptr;
  TMethodInfo Method;
};

struct TRunnerEntry {
  const TClass* RunnerClass = nullptr;
  std::map<std::string, std::string> Values;  // "ScriptRun.Extension", "ScriptRun.Description"
  std::function<TScriptRunner*(TDCScripter* scripter, const std::string& unitName)> Factory;
};

// ---- registration ----
TMethodInfo* RegisterScriptRoutine(const TClass* cls, std::string_view name, uint8_t kind,
                                   const TTypeInfo* methodType, const std::vector<TParamType>& types,
                                   int32_t highIndex, int32_t entry, uint8_t callConv,
                                   TNativeInvoker invoker = {});
TMethodInfo* RegisterScriptMethod(const TClass* cls, std::string_view name, const TTypeInfo* methodType,
                                  const std::vector<TParamType>& types, int32_t highIndex, int32_t entry,
                                  TNativeInvoker invoker = {});
TMethodInfo* RegisterRunnerRoutineEx(const TClass* runnerClass, std::string_view name,
                                     const TTypeInfo* methodType, const std::vector<TParamType>& types,
                                     int32_t highIndex, int32_t entry, uint8_t callConv, uint8_t kind,
                                     TNativeInvoker invoker = {});
TMethodInfo* RegisterRunnerRoutine(const TClass* runnerClass, std::string_view name, const TTypeInfo* methodType,
                                   const std::vector<TParamType>& types, int32_t highIndex, int32_t entry,
                                   uint8_t callConv, TNativeInvoker invoker = {});
// An open routine (kind 5) of a runner class or the global scope, in one line.
using TOpenHandler = std::function<void(int32_t count, Variant* args, Variant& result)>;
TMethodInfo* RegisterOpenRoutine(const TClass* cls, std::string_view name, TOpenHandler handler, bool runner);
// A routine whose description is made at its first lookup by `describer` (which calls DescribeRoutine).
// The name must live as long as the process (a binding table's literal).
TMethodInfo* RegisterRoutineDescribedLater(const TClass* cls, const char* name, uint8_t kind,
                                           void (*describer)(TMethodInfo& m));
// The same for a routine of a runner class.
TMethodInfo* RegisterRunnerRoutineDescribedLater(const TClass* runnerClass, const char* name, uint8_t kind,
                                                 void (*describer)(TMethodInfo& m));
// Gives a routine registered for a later description its parameters, result and adapter.
void DescribeRoutine(TMethodInfo& m, const TTypeInfo* methodType, const std::vector<TParamType>& types,
                     TNativeInvoker invoker);
// The record, described now if its description was left for its first lookup.
inline TMethodInfo* Described(TMethodInfo* m) {
  if (m && m->Describer) {
    auto describer = m->Describer;
    m->Describer = nullptr;
    describer(*m);
  }
  return m;
}
// A table line of a class (nil: the global scope): noted with its name (a literal), its record made at the
// first lookup of the name in its scope, as RegisterRoutineDescribedLater would have made it. The first
// registration of a name still wins, whether line or record.
void AddTableLine(const TClass* cls, const char* name, uint8_t kind, void (*describer)(TMethodInfo& m));
// The same for an interface method at its slot.
void AddInterfaceLine(const classlib::TGUID& guid, const char* name, int32_t slot, void (*describer)(TMethodInfo& m));
TMethodInfo* RegisterRecordFactory(std::string_view name, std::function<IPtr<IDispatch>()> factory);
TFieldInfo* RegisterScriptField(const TClass* cls, std::string_view name, int32_t offset, int32_t code,
                                std::function<void*(TObject*)> address = {});
TRegisteredIntfInfo* RegisterScriptInterface(const classlib::TGUID& guid, const TTypeInfo* type);
// A unit of interface registrations run when the interfaces are first used: before any later interface
// registration, lookup or walk, so everything sees what it would have seen had the unit run now. A start
// that never meets an interface does without it.
void DeferInterfaceRegistrations(void (*unit)());
// Runs the units put off so far now.
void RunDeferredInterfaceRegistrations();
// Registrations (the binding libraries') put off until something first needs them, as stages in their
// order: before any later registration and before any lookup or walk whose answer they could change, the
// stages run, all and in order, so that everything sees what it would have seen had they run at once. A
// global lookup by name runs the stages only until one has registered the name: a stage must register no
// global name registered before it again, other than a routine or constant that loses to the first
// (checked when it runs), no runner and no property or field of the global scope. So a script that uses
// only names registered before runs no stage.
void DeferRegistrations(std::vector<void (*)()> stages);
// Runs the stages put off, if any, now.
void RunDeferredRegistrations();
// Told of a put-off registration (a stage or an interface unit) that failed where something first needed
// it, before the failure goes on to that caller: a start that put its registrations off still reports
// their failure as a failed start. The stage that failed is not run again. nil: nobody is told.
using TRegistrationFailureReport = void (*)(const std::string& reason);
void SetRegistrationFailureReport(TRegistrationFailureReport report);
// How many stages are still put off.
int DeferredRegistrationStages();
// A registration run when the registries are made, at their first use: before any stage and any other
// registration, lookup or walk, so that everything sees what it would have seen had it run now. Unlike a
// stage it may register anything (a runner, the global scope's fields). Registries made already run it
// now. A failure is told as a stage's is, and the registration is not run again.
void RegisterAtMaking(void (*registration)());
// Whether the registries are made (nothing registered or looked up yet makes them).
bool RegistriesMade();
// Makes the registries, with the registrations of their making, if they are not made; runs no stage.
void MakeRegistriesNow();
TIntfMethodInfo* RegisterInterfaceMethod(const classlib::TGUID& guid, std::string_view name,
                                         const TTypeInfo* methodType, const std::vector<TParamType>& types,
                                         int32_t highIndex, int32_t slot, uint8_t callConv,
                                         TNativeInvoker invoker = {});
TPropertyInfo* RegisterScriptPropertyEx(const TClass* cls, std::string_view name, int32_t indexCount,
                                        bool isDefault, TPropReader reader, TPropWriter writer,
                                        const std::string& typeName);
TPropertyInfo* RegisterScriptProperty(const TClass* cls, std::string_view name, TPropReader reader,
                                      TPropWriter writer, const std::string& typeName);
TIntfPropInfo* RegisterInterfacePropertyEx(const classlib::TGUID& guid, std::string_view name,
                                           int32_t indexCount, bool isDefault, const std::string& getterName,
                                           const std::string& setterName, const std::string& typeName);
TIntfPropInfo* RegisterInterfaceProperty(const classlib::TGUID& guid, std::string_view name,
                                         const std::string& getterName, const std::string& setterName,
                                         const std::string& typeName);
TVarInfo* RegisterScriptVariable(std::string_view name, TVarGetter getter, TVarSetter setter);
TRegisteredClassInfo* RegisterScriptClass(const TClass* cls);
// A class made at run time (a script unit's form class): registered without a name-table line, so only the
// scripter that made it leads scripts to it; removed again when the class goes.
TRegisteredClassInfo* RegisterRuntimeClass(const TClass* cls);
void UnregisterScriptClass(const TClass* cls);
void RegisterScriptClasses(const std::vector<const TClass*>& classes);
TEventInfo* RegisterEvent(const TTypeInfo* methodType, const std::vector<TParamType>& types, int32_t highIndex);
TRegisteredConstInfo* RegisterScriptConstant(std::string_view name, const Variant& value);
// A binding table's constant: noted now, its record made at the first lookup of its name (the first
// registration of a name still wins, whether line or record).
void AddConstantLine(std::string_view name, const Variant& value);
int32_t RegisterOpenArrayType(const TTypeInfo* elementType);
int32_t RegisterDynArrayType(const TTypeInfo* dynArrayType);
TRunnerEntry* RegisterScriptRunner(const TClass* runnerClass, const std::string& extension,
                                   const std::string& language,
                                   std::function<TScriptRunner*(TDCScripter*, const std::string&)> factory);

// ---- native units ----
// The binding tables of a library's unit register into the global scope, where the first registration of
// a name wins, and, while the unit is open, into the unit too: a registered class named after the unit,
// without ancestors, whose methods are the unit's global routines and which answers the unit's constants.
// So a script reaches the routine or constant of one unit that another registered first under that name:
// qualified (Rt_Schematic.CoordUnitToString), or unqualified once it uses the unit (uses Rt_Schematic;),
// the unit then answering before the global scope.
// Opens the unit of that name (made at its first opening) until EndUnit.
void BeginUnit(std::string_view name);
void EndUnit();
// The unit's class; nil when no unit has that name (case ignored).
const TClass* FindNativeUnit(const std::string& name);
// A constant of a unit; nil when the class is no unit or the unit has none of that name.
TRegisteredConstInfo* FindUnitConstant(const TClass* unit, const std::string& name);

// ---- lookups ----
TMethodInfo* FindScriptMethod(const TClass* cls, const std::string& name);
TMethodInfo* FindRunnerRoutine(const TClass* runnerClass, const std::string& name);
TPropertyInfo* FindScriptProperty(const TClass* cls, const std::string& name);
TFieldInfo* FindScriptField(const TClass* cls, const std::string& name);
TIntfMethodInfo* FindInterfaceMethod(TRegisteredIntfInfo* intf, const std::string& name);
TRegisteredIntfInfo* FindRegisteredInterface(const classlib::TGUID& guid);
// The object's implementation of a registered interface (or of one whose registered parent it is).
IPtr<IInterface> QueryRegisteredInterface(TObject* obj, const classlib::TGUID& guid);
// The same for an interface whose object is not seen (one of another module's class library): it is asked
// by identity, its own or a registered child's. nil gives nothing.
IPtr<IInterface> QueryRegisteredInterfaceOf(IInterface* intf, const classlib::TGUID& guid);
bool IsRegisteredClass(const TClass* cls);
TRegisteredClassInfo* FindClassInfo(const TClass* cls);  // nil class: the global scope
// A method of the class itself (not of its parents), its table line made a record if need be.
TMethodInfo* FindOwnScriptMethod(TRegisteredClassInfo* info, const std::string& name);
const TClass* FindRegisteredClassByName(const std::string& name);
TVarInfo* FindScriptVariable(const std::string& name);
TRegisteredConstInfo* FindScriptConstant(const std::string& name);
TEventInfo* FindEventInfo(const TTypeInfo* methodType);
const std::vector<TRunnerEntry*>& RunnerEntries();
const TClass* FindScriptRunner(const std::string& extension);
const TTypeInfo* OpenArrayElementType(int32_t code);
const TTypeInfo* DynArrayType(int32_t code);
// Every registered interface in registration order.
std::vector<TRegisteredIntfInfo*> RegisteredInterfaces();

bool IsRoutineInfo(const void* rec);
bool IsPropertyInfo(const void* rec);
bool IsIntfPropInfo(const void* rec);
bool IsFieldInfo(const void* rec);
bool IsVarInfo(const void* rec);
bool IsConstInfo(const void* rec);
// True when the name is a registered routine, variable, constant, class or property name.
// The global names (routines, runner routines, variables, constants, classes) that a registration found
// taken, in registration order: the first registration stays, so the later one is dead.
const std::vector<std::string>& GlobalNamesRegisteredTwice();
bool IsRegisteredScriptName(const std::string& name);

// ---- the member table: dispatch ids of registered records ----
TMemberRecord* MemberById(int32_t id);  // nullptr when the id is no member id
TPublishedRecord* PublishedRecordOf(const classlib::TPublishedMember* member);
// Bumped by every registration; caches of name lookups compare it.
uint64_t RegistryGeneration();

// ---- calling ----
// Calls a registered routine with script values (args last-first); var parameters are written back into
// by-reference arguments. "Parameter type mismatch" for an open array given no array.
void CallScriptMethod(void* instance, TMethodInfo* method, int32_t count, Variant* args, Variant& result);

// Calls a routine given by code address through the platform's C calling convention (every convention
// name maps to it here), converting the arguments by the marshalling table.
void CallNativeAddress(TMethodInfo* method, int32_t count, Variant* args, Variant& result);

// ---- the marshalling table ----
int32_t NativeSize(const TParamType& t);
// Scratch memory that lives until the call's release step (text copies, interface references, blocks).
class TMarshalScratch {
 public:
  ~TMarshalScratch();
  std::string& NewText();
  std::u16string& NewWideText();
  std::vector<uint8_t>& NewBlock(size_t size);
  std::vector<Variant>& NewVariants(size_t count);  // a block of empty values
  void HoldInterface(IInterface* i);

 private:
  std::vector<std::unique_ptr<std::vector<Variant>>> FVariants;
  std::vector<std::unique_ptr<std::string>> FTexts;
  std::vector<std::unique_ptr<std::u16string>> FWideTexts;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> FBlocks;
  std::vector<IInterface*> FInterfaces;
};
// dst points at the native representation of the type (see registry.cpp for each kind's C++ form).
void ScriptToNative(const TParamType& t, const Variant& v, void* dst, TMarshalScratch& scratch);
Variant NativeToScript(const TParamType& t, const void* src);
void StoreInPlace(const TParamType& t, const Variant& v, void* dst);

// ---- conversion helpers for the bindings ----
IPtr<IInterface> GetObjectInterface(TObject* obj, const classlib::TGUID& guid);
void VarFromInterface(IInterface* intf, Variant& result);
bool VarToDispatch(const Variant& v, IPtr<IDispatch>& out);
TObject* VarToObject(const Variant& v);
TObject* VarToObjectRef(const Variant& v);
char VarToChar(const Variant& v);
void VarFromSet(const void* set, int32_t size, Variant& result);
void VarToSet(void* set, int32_t size, const Variant& v);

// Entry encoding: an absolute value of 65535 or more is a code address; below -199 (and above -65535) a
// dynamic method of index entry + 199; anything else a byte offset into the virtual-method table.
enum class TEntryKind { ekAddress, ekDynamic, ekVirtual };
TEntryKind DecodeEntry(int32_t entry, int32_t& value);

// Frees the registries and what was put off for their making (script::Finalize).
void FinalizeRegistries();

// The live scripters.
void AddScripter(TDCScripter* s);
void RemoveScripter(TDCScripter* s);
const std::vector<TDCScripter*>& Scripters();

}  // namespace script
