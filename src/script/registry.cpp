#include "script/registry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "platform/memory.h"
#include "script/array_marshal.h"
#include "script/comp_wrapper.h"
#include "script/handle_table.h"

namespace script {

using classlib::TGUID;

// ---------------------------------------------------------------- standard types

int32_t TTypeInfo::SetSize() const {
  int32_t lo = MinValue / 8, hi = MaxValue / 8;
  int32_t n = hi - lo + 1;
  return n == 3 ? 4 : n;
}

namespace types {
namespace {
TTypeInfo Ord(const char* name, TTypeKind kind, TOrdType ot, int32_t lo, int32_t hi, bool boolean = false) {
  TTypeInfo t;
  t.Kind = kind;
  t.Name = name;
  t.OrdType = ot;
  t.MinValue = lo;
  t.MaxValue = hi;
  t.IsBoolean = boolean;
  return t;
}
TTypeInfo Flt(const char* name, TFloatType ft) {
  TTypeInfo t;
  t.Kind = TTypeKind::tkFloat;
  t.Name = name;
  t.FloatType = ft;
  return t;
}
TTypeInfo Simple(const char* name, TTypeKind kind) {
  TTypeInfo t;
  t.Kind = kind;
  t.Name = name;
  return t;
}
TTypeInfo Intf(const char* name, const char* guid) {
  TTypeInfo t;
  t.Kind = TTypeKind::tkInterface;
  t.Name = name;
  t.HasGuid = true;
  t.Guid = TGUID::Parse(guid);
  return t;
}
TTypeInfo Cls() {
  TTypeInfo t;
  t.Kind = TTypeKind::tkClass;
  t.Name = "TObject";
  t.ClassType = classlib::TObject::StaticClass();
  return t;
}
}  // namespace
const TTypeInfo ShortInt = Ord("ShortInt", TTypeKind::tkInteger, otSByte, -128, 127);
const TTypeInfo Byte = Ord("Byte", TTypeKind::tkInteger, otUByte, 0, 255);
const TTypeInfo SmallInt = Ord("SmallInt", TTypeKind::tkInteger, otSWord, -32768, 32767);
const TTypeInfo Word = Ord("Word", TTypeKind::tkInteger, otUWord, 0, 65535);
const TTypeInfo Integer = Ord("Integer", TTypeKind::tkInteger, otSLong, INT32_MIN, INT32_MAX);
const TTypeInfo Cardinal = Ord("Cardinal", TTypeKind::tkInteger, otULong, 0, -1);
const TTypeInfo Boolean = Ord("Boolean", TTypeKind::tkEnumeration, otUByte, 0, 1, true);
const TTypeInfo LongBool = Ord("LongBool", TTypeKind::tkEnumeration, otSLong, INT32_MIN, INT32_MAX);
const TTypeInfo Char = Ord("Char", TTypeKind::tkChar, otUByte, 0, 255);
const TTypeInfo WideChar = Ord("WideChar", TTypeKind::tkWChar, otUWord, 0, 65535);
const TTypeInfo Single = Flt("Single", ftSingle);
const TTypeInfo Double = Flt("Double", ftDouble);
const TTypeInfo Extended = Flt("Extended", ftExtended);
const TTypeInfo Comp = Flt("Comp", ftComp);
const TTypeInfo Currency = Flt("Currency", ftCurr);
const TTypeInfo TDateTime = Flt("TDateTime", ftDouble);
const TTypeInfo ShortString = Simple("ShortString", TTypeKind::tkString);
const TTypeInfo String = Simple("string", TTypeKind::tkLString);
const TTypeInfo WideString = Simple("WideString", TTypeKind::tkWString);
const TTypeInfo Variant = Simple("Variant", TTypeKind::tkVariant);
const TTypeInfo OleVariant = Simple("OleVariant", TTypeKind::tkVariant);
const TTypeInfo TObject = Cls();
const TTypeInfo IInterface = Intf("IInterface", "{00000000-0000-0000-C000-000000000046}");
const TTypeInfo IDispatch = Intf("IDispatch", "{00020400-0000-0000-C000-000000000046}");
const TTypeInfo Int64 = Simple("Int64", TTypeKind::tkInt64);
}  // namespace types

// ---------------------------------------------------------------- the registries

namespace {

// Upper case of every byte (ASCII letters only), by table: each registration and lookup passes here.
constexpr std::array<char, 256> kUpper = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return t;
}();
inline char UpperAscii(char c) { return kUpper[static_cast<unsigned char>(c)]; }

// A name upper-cased for a search, on the stack for the usual lengths: a lookup allocates nothing.
class TKey {
 public:
  explicit TKey(std::string_view name) {
    char* p = FShort;
    if (name.size() > sizeof FShort) {
      FLong = std::make_unique_for_overwrite<char[]>(name.size());
      p = FLong.get();
    }
    size_t i = 0;
    // eight letters at a time: a byte from 'a' to 'z' (never one with the top bit set) loses its 0x20 bit
    for (; i + 8 <= name.size(); i += 8) {
      constexpr uint64_t kOnes = 0x0101010101010101ull;
      uint64_t x;
      std::memcpy(&x, name.data() + i, 8);
      const uint64_t low7 = x & (0x7f * kOnes);
      const uint64_t fromA = low7 + (0x80 - 'a') * kOnes;     // top bit set where the byte is >= 'a'
      const uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kOnes;  // top bit set where the byte is > 'z'
      x ^= ((fromA ^ pastZ) & ~x & (0x80 * kOnes)) >> 2;
      std::memcpy(p + i, &x, 8);
    }
    for (; i < name.size(); ++i) p[i] = UpperAscii(name[i]);
    FView = std::string_view(p, name.size());
  }
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  operator std::string_view() const { return FView; }

 private:
  char FShort[64];
  std::unique_ptr<char[]> FLong;
  std::string_view FView;
};

// Memory handed out in large blocks and given back only as a whole, with the registries.
class TBlockPool {
 public:
  // align: a power of two
  void* Allocate(size_t size, size_t align) {
    size_t skip = (0 - reinterpret_cast<uintptr_t>(FNext)) & (align - 1);
    if (!FNext || skip + size > FLeft) [[unlikely]] {
      NewBlock(size + align);
      skip = (0 - reinterpret_cast<uintptr_t>(FNext)) & (align - 1);
    }
    char* p = FNext + skip;
    FNext = p + size;
    FLeft -= skip + size;
    return p;
  }

 private:
  // out of line: the allocation above stays a few instructions with no registers to save
  [[gnu::noinline]] void NewBlock(size_t least) {
    const size_t blockSize = std::max(least, kBlock);
    FBlocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
    FNext = FBlocks.back().get();
    FLeft = blockSize;
    // A start fills several blocks: their pages come in one call each rather than one fault a page.
    platform::MakePagesPresent(FNext, FNext + blockSize);
  }

  static constexpr size_t kBlock = 65536;
  std::vector<std::unique_ptr<char[]>> FBlocks;
  char* FNext = nullptr;
  size_t FLeft = 0;
};

// The keys of every name map, kept once in large blocks (a start registers a few thousand names); they go
// with the registries. Nothing is taken back before that: only run-time classes are removed, and they have
// no names here.
class TNameStore {
 public:
  std::string_view Keep(std::string_view key) {
    if (key.empty()) return std::string_view("", 0);
    char* p = static_cast<char*>(FPool.Allocate(key.size(), 1));
    std::memcpy(p, key.data(), key.size());
    return {p, key.size()};
  }

 private:
  TBlockPool FPool;
};

// What a global name was registered as, so far: a lookup of one kind passes over the table lines of a name
// that never was of its kind.
// gkEarlier marks, while a put-off stage of registrations runs, the names registered before it.
enum TGlobalKind : uint8_t { gkRoutine = 1, gkConstant = 2, gkOther = 4, gkEarlier = 8 };

// The global names noted so far, as views of kept keys, with the kinds each was registered as: an
// open-addressing table, as a start notes a couple of thousand names and asks for each once.
class TNameSet {
 public:
  TNameSet() : FSlots(kInitial), FKinds(kInitial), FRoutineUnits(kInitial), FConstantUnits(kInitial) {}
  // The place of the kept view equal to key, or of the empty one (no data) where it goes; valid until the
  // next call.
  size_t Slot(std::string_view key) {
    if ((FCount + 1) * 4 > FSlots.size() * 3) Grow();  // room for the name that may follow
    for (size_t i = Hash(key) & (FSlots.size() - 1);; i = (i + 1) & (FSlots.size() - 1))
      if (!FSlots[i].data() || FSlots[i] == key) return i;
  }
  std::string_view Key(size_t slot) const { return FSlots[slot]; }
  uint8_t& Kinds(size_t slot) { return FKinds[slot]; }
  // The native unit (its number, 0 for none) that first registered the name as a routine, a constant.
  uint8_t& RoutineUnit(size_t slot) { return FRoutineUnits[slot]; }
  uint8_t& ConstantUnit(size_t slot) { return FConstantUnits[slot]; }
  // The kinds noted for key; none for a name never noted.
  uint8_t KindsOf(std::string_view key) const {
    for (size_t i = Hash(key) & (FSlots.size() - 1);; i = (i + 1) & (FSlots.size() - 1)) {
      if (!FSlots[i].data()) return 0;
      if (FSlots[i] == key) return FKinds[i];
    }
  }
  // Puts a kept key into the empty place that Slot gave for it.
  void Fill(size_t slot, std::string_view kept) {
    FSlots[slot] = kept;
    ++FCount;
  }
  // Adds kind to every name noted so far.
  void MarkAll(uint8_t kind) {
    for (size_t i = 0; i < FSlots.size(); ++i)
      if (FSlots[i].data()) FKinds[i] |= kind;
  }

 private:
  // a power of two: room for the names of a start at three quarters' load (the hash spreads them well enough
  // for short probes, and a smaller table is fewer pages to clear)
  static constexpr size_t kInitial = 2048;
  // eight bytes at a time, mixed by multiplying (the words as TNameLess reads them)
  static size_t Hash(std::string_view s) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const char* p = s.data();
    const size_t n = s.size();
    uint64_t h = n * kMul;
    if (n < 8) {
      h = (h ^ detail::ShortWord(p, n)) * kMul;
    } else {
      size_t i = 0;
      for (; i + 8 < n; i += 8) h = (h ^ detail::LoadWord(p + i, 8)) * kMul;
      h = (h ^ detail::LoadWord(p + n - 8, 8)) * kMul;
    }
    // the low bits pick the slot: every bit of the words reaches them
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
  }
  void Grow() {
    std::vector<std::string_view> slots(FSlots.size() * 2);
    std::vector<uint8_t> kinds(slots.size()), routineUnits(slots.size()), constantUnits(slots.size());
    for (size_t k = 0; k < FSlots.size(); ++k) {
      if (!FSlots[k].data()) continue;
      size_t i = Hash(FSlots[k]) & (slots.size() - 1);
      while (slots[i].data()) i = (i + 1) & (slots.size() - 1);
      slots[i] = FSlots[k];
      kinds[i] = FKinds[k];
      routineUnits[i] = FRoutineUnits[k];
      constantUnits[i] = FConstantUnits[k];
    }
    FSlots.swap(slots);
    FKinds.swap(kinds);
    FRoutineUnits.swap(routineUnits);
    FConstantUnits.swap(constantUnits);
  }
  std::vector<std::string_view> FSlots;
  std::vector<uint8_t> FKinds;
  std::vector<uint8_t> FRoutineUnits, FConstantUnits;
  size_t FCount = 0;
};

// Member records are made in the registries' pool: their owner runs their destructors, the pool takes the
// memory back as a whole.
struct TRecordDestroy {
  void operator()(TMemberRecord* r) const { r->~TMemberRecord(); }
};
template <class T>
using TRecordPtr = std::unique_ptr<T, TRecordDestroy>;

// A binding table's constant, kept as its key and value until the first lookup of its name makes its record
// (a start notes hundreds, a script reads a few). Lines live in the registries' pool; the list runs the
// destructors of the values it still holds.
struct TConstLine {
  TConstLine* Next = nullptr;
  std::string_view Key;  // kept in the name store
  Variant Value;
  const TRegisteredClassInfo* Unit = nullptr;  // the native unit that registered it
};
struct TConstLines {
  TConstLine* First = nullptr;
  TConstLine* Last = nullptr;
  TConstLines() = default;
  TConstLines(const TConstLines&) = delete;
  TConstLines& operator=(const TConstLines&) = delete;
  ~TConstLines() {
    for (TConstLine* line = First; line;) {
      TConstLine* next = line->Next;
      line->~TConstLine();
      line = next;
    }
  }
};

// A native unit: the class that stands for it (its name, no ancestors). The global scope's routines and
// constants carry the unit that registered them; a unit holds only those of its own whose names another
// unit registered first (its entry the routines, its lines and map the constants).
struct TUnitInfo {
  TClass Class;
  TRegisteredClassInfo* Info = nullptr;
  uint8_t Number = 0;  // from 1, in the order the units were first opened
  TConstLines ConstLines;
  TNameMap<TRegisteredConstInfo*> Constants;  // records owned by the registries
};

struct TRegistries {
  // first, so that they go last: the maps below hold views into the one and nodes from the other
  TNameStore Names;
  TBlockPool Nodes;
  // before the class entries, whose keys they are
  std::vector<std::unique_ptr<TUnitInfo>> Units;
  TUnitInfo* CurrentUnit = nullptr;  // the unit a binding table registers into besides the global scope
  std::unordered_map<const TClass*, std::unique_ptr<TRegisteredClassInfo>> Classes;
  std::unordered_map<const TClass*, std::unique_ptr<TRegisteredClassInfo>> RunnerRoutines;
  TNameMap<TRegisteredClassInfo*> ClassNames;
  std::unordered_map<TGUID, std::unique_ptr<TRegisteredIntfInfo>, TGuidHash> Interfaces;
  std::vector<TRegisteredIntfInfo*> InterfaceOrder;
  std::vector<void (*)()> DeferredInterfaceUnits;  // run, in order, at the first use of the interfaces
  // the registrations put off to their first need (DeferRegistrations), in their order, from Next on
  std::vector<void (*)()> DeferredStages;
  size_t NextStage = 0;
  bool Deferred() const { return NextStage < DeferredStages.size(); }
  bool RunningStage = false;
  TNameMap<std::unique_ptr<TVarInfo>> Variables;
  TNameMap<TRecordPtr<TRegisteredConstInfo>> Constants;
  TConstLines ConstLines;  // constants noted, not yet looked up
  std::map<const TTypeInfo*, std::unique_ptr<TEventInfo>> Events;
  std::vector<const TTypeInfo*> OpenArrayTypes, DynArrayTypes;
  std::vector<std::unique_ptr<TRunnerEntry>> Runners;
  std::vector<TRunnerEntry*> RunnerList;
  std::vector<TDCScripter*> ScripterList;
  // Records owned here that live in no class entry (interface members, runner-less records).
  std::vector<TRecordPtr<TMemberRecord>> Owned;
  std::vector<TMemberRecord*> Members;  // the member table
  std::unordered_map<const classlib::TPublishedMember*, std::unique_ptr<TPublishedRecord>> Published;
  // every global name (routine, runner routine, variable, constant, class) in registration order, and the
  // names that a later registration claimed again
  TNameSet GlobalNames;
  std::vector<std::string> GlobalTwice;
  // one-entry cache of the registration operations
  const TClass* LastClass = nullptr;
  TRegisteredClassInfo* LastInfo = nullptr;
  TRegisteredIntfInfo* LastIntf = nullptr;
  TRegisteredClassInfo* GlobalScope = nullptr;  // the entry of the nil class, once made
  uint64_t Generation = 1;
};

TRegistries* GRegs = nullptr;
// The registries as every operation sees them: nil until they are made and while registrations are put
// off (DeferRegistrations), so that the first operation runs them (one test of one pointer, as before).
// Global lookups of names the registrations put off cannot change look past them (TPeek).
TRegistries* GReady = nullptr;

TRegistrationFailureReport GFailureReport = nullptr;

// Runs a registration put off, telling the failure report of its failure before it goes on.
void RunPutOff(void (*run)()) {
  try {
    run();
  } catch (...) {
    if (GFailureReport) {
      try {
        GFailureReport(classlib::CurrentExceptionMessage());
      } catch (...) {
        // The report is a courtesy; the failure goes on to the caller.
      }
    }
    throw;
  }
}

// What runs when the registries are made (RegisterAtMaking), and the stages put off before they were.
std::vector<void (*)()> GAtMaking;
std::vector<void (*)()> GStagesBeforeMaking;

// Lets the registrations in its scope see the registries as they are, the stages left waiting.
class TAsMade {
 public:
  explicit TAsMade(TRegistries& R) : FBefore(GReady) { GReady = &R; }
  ~TAsMade() { GReady = FBefore; }
  TAsMade(const TAsMade&) = delete;
  TAsMade& operator=(const TAsMade&) = delete;

 private:
  TRegistries* FBefore;
};

TRegistries& MakeRegistries() {
  GRegs = new TRegistries;
  // A start registers a few thousand names: sized once instead of growing through every power of two.
  constexpr size_t kExpected = 4096;
  GRegs->Members.reserve(kExpected);
  GRegs->Owned.reserve(kExpected);
  constexpr size_t kInterfaces = 512;  // a start registers a couple of hundred
  GRegs->Interfaces.reserve(kInterfaces);
  GRegs->InterfaceOrder.reserve(kInterfaces);
  TRegistries& R = *GRegs;
  R.DeferredStages = std::move(GStagesBeforeMaking);
  GStagesBeforeMaking.clear();
  // The registrations of the making run before the stages, as if they had run when they were asked for;
  // taken off the list first, so that one that fails is not run again and the stages still come.
  std::vector<void (*)()> atMaking;
  atMaking.swap(GAtMaking);
  if (!atMaking.empty()) {
    const TAsMade asMade(R);
    for (void (*registration)() : atMaking) RunPutOff(registration);
  }
  return R;
}

// Runs the next stage put off. A stage registers no global name that was registered before it
// (NoteGlobalName checks), so that a lookup of such a name can answer without the stages still put off.
void RunNextStage(TRegistries& R) {
  void (*stage)() = R.DeferredStages[R.NextStage++];
  R.GlobalNames.MarkAll(gkEarlier);
  TRegistries* const before = GReady;
  GReady = &R;  // what the stage registers and looks up is its own business
  R.RunningStage = true;
  struct TDone {
    TRegistries& R;
    TRegistries* Before;
    ~TDone() {
      R.RunningStage = false;
      GReady = R.Deferred() ? Before : &R;
    }
  } done{R, before};
  RunPutOff(stage);
}

// Makes the registries if need be and runs every stage put off, in order.
[[gnu::noinline]] TRegistries& ReadyRegistries() {
  TRegistries& R = GRegs ? *GRegs : MakeRegistries();
  while (R.Deferred()) RunNextStage(R);
  R.DeferredStages.clear();
  R.NextStage = 0;
  GReady = &R;
  return R;
}

inline TRegistries& Regs() { return GReady ? *GReady : ReadyRegistries(); }

// The registries as they are, what is put off left so: for what it cannot change.
inline TRegistries& Noted() { return GRegs ? *GRegs : MakeRegistries(); }

// Lets the operations in its scope see the registries without running what is put off.
class TPeek {
 public:
  TPeek() : FBefore(GReady) { GReady = &Noted(); }
  ~TPeek() { GReady = FBefore; }
  TPeek(const TPeek&) = delete;
  TPeek& operator=(const TPeek&) = delete;

 private:
  TRegistries* FBefore;
};

// True when a lookup of the global name key (upper case) may answer from what is registered now, the
// stages before the first that notes the name run: a stage registers no global name registered before it
// (a routine, constant, variable, class, unit or runner routine), so every global lookup of a name noted
// has its answer already. False with nothing put off or every stage run.
[[gnu::noinline]] bool PutOffStagesWait(std::string_view key) {
  TRegistries& R = Noted();
  while (R.Deferred()) {
    if (R.GlobalNames.KindsOf(key)) return true;
    RunNextStage(R);
  }
  Regs();
  return false;
}
inline bool AnswersNow(std::string_view key) { return !GReady && PutOffStagesWait(key); }

// A global lookup by name: find() run on the registries as they may answer for key (upper case).
template <class Find>
auto FindGlobal(std::string_view key, Find find) {
  if (AnswersNow(key)) {
    const TPeek peek;
    return find();
  }
  return find();
}

// A check of the rule above while a stage runs: what lookups answered without it is not its to change.
[[noreturn, gnu::noinline]] void StageBreaksOrder(std::string_view what) {
  throw classlib::Exception("A put-off registration stage registers " + std::string(what) +
                            ", which lookups answered without it");
}

}  // namespace

void* AllocateRegistryNode(size_t size, size_t align) { return Noted().Nodes.Allocate(size, align); }

namespace {
template <class T>
TRecordPtr<T> MakeRecord() {
  return TRecordPtr<T>(new (AllocateRegistryNode(sizeof(T), alignof(T))) T());
}
}  // namespace

namespace {

// registration: false for the record of a table line noted before (no name became known: caches of name
// lookups stay valid)
void AddMember(TMemberRecord* r, TMemberKind kind, bool registration = true) {
  auto& R = Regs();
  r->MemberKind = kind;
  r->MemberIndex = static_cast<int32_t>(R.Members.size());
  R.Members.push_back(r);
  if (registration) ++R.Generation;
}

// A global name noted: its key as kept in the name store (for the map that takes the registration), and
// the kinds it had been registered as before.
struct TNoted {
  std::string_view Kept;
  uint8_t Before = 0;
  // Of a routine or constant registered before: the number of the native unit of its first registration
  // (0: none); the open unit's own has to be kept apart when they differ.
  uint8_t FirstUnit = 0;
  bool OtherUnitFirst(const TUnitInfo* unit, TGlobalKind kind) const;
};

// Notes a global name (a routine, runner routine, variable, constant or class) registered as kind.
TNoted NoteGlobalName(std::string_view key, std::string_view name, TGlobalKind kind) {
  auto& R = Regs();
  const size_t slot = R.GlobalNames.Slot(key);
  uint8_t& kinds = R.GlobalNames.Kinds(slot);
  uint8_t* firstUnit = kind == gkRoutine ? &R.GlobalNames.RoutineUnit(slot)
                       : kind == gkConstant ? &R.GlobalNames.ConstantUnit(slot) : nullptr;
  if (firstUnit && !(kinds & kind)) *firstUnit = R.CurrentUnit ? R.CurrentUnit->Number : 0;
  const TNoted noted{R.GlobalNames.Key(slot), kinds, firstUnit ? *firstUnit : uint8_t{0}};
  kinds |= kind;
  if (noted.Kept.data()) {
    // a routine or constant registered again loses and changes no global answer; a new kind of the name,
    // or a variable, class or runner routine of it would
    if (R.RunningStage && (noted.Before & gkEarlier) && (!(noted.Before & kind) || kind == gkOther))
      StageBreaksOrder("the name " + std::string(name) + " again");
    R.GlobalTwice.emplace_back(name);
    return noted;
  }
  std::string_view kept = R.Names.Keep(key);
  R.GlobalNames.Fill(slot, kept);
  return {kept, 0};
}

bool TNoted::OtherUnitFirst(const TUnitInfo* unit, TGlobalKind kind) const {
  return unit && (Before & kind) && FirstUnit != unit->Number;
}

// The key of a name in a scope of its own (members of a class or interface).
std::string_view KeepKey(std::string_view key) { return Regs().Names.Keep(key); }

TRegisteredClassInfo* ClassEntry(const TClass* cls, bool create) {
  auto& R = Regs();
  if (cls && cls == R.LastClass && R.LastInfo) return R.LastInfo;
  if (!cls && R.GlobalScope) return R.GlobalScope;
  auto it = R.Classes.find(cls);
  TRegisteredClassInfo* info = nullptr;
  if (it != R.Classes.end()) {
    info = it->second.get();
  } else if (create) {
    auto p = std::make_unique<TRegisteredClassInfo>();
    p->Class = cls;
    info = p.get();
    R.Classes.emplace(cls, std::move(p));
    AddMember(info, TMemberKind::mkClass);
    if (cls) {
      TKey key(cls->Name);
      R.ClassNames.emplace(NoteGlobalName(key, cls->Name, gkOther).Kept, info);
    }
  }
  if (cls && info) {
    R.LastClass = cls;
    R.LastInfo = info;
  }
  if (!cls) R.GlobalScope = info;
  return info;
}

TRegisteredClassInfo* RunnerEntryOf(const TClass* cls) {
  auto& R = Regs();
  auto& slot = R.RunnerRoutines[cls];
  if (!slot) {
    slot = std::make_unique<TRegisteredClassInfo>();
    slot->Class = cls;
  }
  return slot.get();
}

bool IsResultTypeFunction(const TTypeInfo* methodType, const std::vector<TParamType>& types, int32_t highIndex) {
  if (methodType && methodType->Kind == TTypeKind::tkMethod) return methodType->MethodKind == 1;
  (void)types;
  (void)highIndex;
  return false;
}

}  // namespace

void TMethodInfo::Describe(const TTypeInfo* methodType, const std::vector<TParamType>& types, bool isFunction) {
  MethodType = methodType;
  size_t n = types.size();
  if (isFunction && n > 0) {
    ResultType = types[n - 1];
    --n;
  } else {
    ResultType = TParamType();
  }
  ParamCount = static_cast<int32_t>(n);
  Params.assign(n, TParamDesc());
  ArgSize = 0;
  for (size_t i = 0; i < n; ++i) {
    TParamDesc& d = Params[i];
    d.Type = types[i];
    d.Size = NativeSize(d.Type);
    if (methodType && i < methodType->Params.size()) d.Flags = methodType->Params[i].Flags;
    const TTypeInfo* ti = d.Type.Info;
    // Variants, short strings and large sets always travel by reference; open arrays never do.
    if (ti && (ti->Kind == TTypeKind::tkVariant || ti->Kind == TTypeKind::tkString ||
               (ti->Kind == TTypeKind::tkSet && !ti->IsSmallSet() && ti->SetSize() > 4)))
      d.Flags |= 1;
    if (d.Type.Code >= tcOpenArrayBase && d.Type.Code < 33000) d.Flags &= static_cast<uint8_t>(~1u);
    d.InRegister = d.Size <= 4;
    ArgSize += (d.Size + 3) / 4 * 4;
  }
}

TEntryKind DecodeEntry(int32_t entry, int32_t& value) {
  int64_t e = entry;
  if ((e < 0 ? -e : e) >= 65535) {
    value = entry;
    return TEntryKind::ekAddress;
  }
  if (entry < -199) {
    value = entry + 199;
    return TEntryKind::ekDynamic;
  }
  value = entry;
  return TEntryKind::ekVirtual;
}

static void SetEntry(TMethodInfo* m, int32_t entry) {
  m->Entry = entry;
  int32_t v;
  switch (DecodeEntry(entry, v)) {
    case TEntryKind::ekDynamic: m->Dynamic = 1; break;
    case TEntryKind::ekVirtual: m->Virtual = 1; break;
    default: break;
  }
}

static TRegisteredIntfInfo* IntfEntry(const TGUID& guid);

namespace {

// Describes a routine record's parameters and result from the types up to highIndex (a constructor's
// result is an object even when no type says so).
void DescribeSignature(TMethodInfo& m, uint8_t kind, const TTypeInfo* methodType, const std::vector<TParamType>& types,
                       int32_t highIndex) {
  const bool function = IsResultTypeFunction(methodType, types, highIndex) || kind == rkConstructor;
  const size_t used = std::min<size_t>(types.size(), static_cast<size_t>(highIndex + 1));
  if (used == types.size()) {
    m.Describe(methodType, types, function);  // the usual case: every type given is used, no copy
  } else {
    std::vector<TParamType> ts(types.begin(), types.begin() + static_cast<std::ptrdiff_t>(used));
    m.Describe(methodType, ts, function);
  }
  if (kind == rkConstructor && m.ResultType.IsNone()) m.ResultType = TParamType(types::TObject);
}

// Describes a routine record from its registration's arguments.
void FillMethod(TMethodInfo& m, std::string_view name, uint8_t kind, const TTypeInfo* methodType,
                const std::vector<TParamType>& types, int32_t highIndex, int32_t entry, uint8_t callConv,
                TNativeInvoker invoker) {
  DescribeSignature(m, kind, methodType, types, highIndex);
  m.Name = name;
  m.Kind = kind;
  m.CallConv = callConv;
  m.Invoker = std::move(invoker);
  SetEntry(&m, entry);
}

// Where a name goes in a sorted list, and whether the list holds it already (the first registration wins):
// the one search a registration makes.
template <class Map>
std::pair<typename Map::iterator, bool> FreePlace(Map& m, std::string_view key) {
  auto at = m.lower_bound(key);
  return {at, at != m.end() && !m.key_comp()(key, at->first)};
}

// Enters a routine record in a class's method list (at the place FreePlace found) and the member table.
TMethodInfo* AddRoutine(TRegisteredClassInfo* info, TNameMap<TMethodInfo*>::iterator at, std::string_view key,
                        TRecordPtr<TMethodInfo> m, bool registration = true) {
  TMethodInfo* raw = m.get();
  info->Methods.emplace_hint(at, key, raw);
  auto& R = Regs();
  R.Owned.push_back(std::move(m));
  AddMember(raw, TMemberKind::mkRoutine, registration);
  return raw;
}

// How a routine noted for a later description starts: by code address, its description left to the
// describer.
void DescribeLater(TMethodInfo& m, uint8_t kind, uint8_t callConv, const char* name, void (*describer)(TMethodInfo& m)) {
  m.Kind = kind;
  m.CallConv = callConv;
  m.Entry = 65535;  // a code address: neither virtual nor dynamic
  m.Describer = describer;
  m.LaterName = name;
}

}  // namespace

struct TTableLine {
  TTableLine* Next = nullptr;
  const char* Name = nullptr;  // a literal: its end is its NUL, no length is measured for the thousands noted
  void (*Describer)(TMethodInfo& m) = nullptr;
  const TRegisteredClassInfo* Unit = nullptr;  // the native unit of a global line
  int32_t Slot = 0;
  uint8_t Kind = rkGlobal;
};

namespace {

void AppendLine(TTableLines& lines, const char* name, uint8_t kind, int32_t slot, void (*describer)(TMethodInfo& m),
                const TRegisteredClassInfo* unit = nullptr) {
  auto* line = new (AllocateRegistryNode(sizeof(TTableLine), alignof(TTableLine))) TTableLine;
  line->Name = name;
  line->Describer = describer;
  line->Unit = unit;
  line->Slot = slot;
  line->Kind = kind;
  (lines.Last ? lines.Last->Next : lines.First) = line;
  lines.Last = line;
  ++Regs().Generation;
}

// Takes the first line named key (upper case) out of the list; nullptr when there is none.
TTableLine* TakeLine(TTableLines& lines, std::string_view key) {
  for (TTableLine *line = lines.First, *before = nullptr; line; before = line, line = line->Next) {
    const char* name = line->Name;
    size_t i = 0;
    while (i < key.size() && name[i] && UpperAscii(name[i]) == key[i]) ++i;
    if (i != key.size() || name[i]) continue;
    (before ? before->Next : lines.First) = line->Next;
    if (lines.Last == line) lines.Last = before;
    return line;
  }
  return nullptr;
}

// The record of a scope's method named key: the one made already, or the one its first table line makes
// now (a line noted after a record of its name is dead, as a second registration is).
template <class Info>
auto* FindMethodIn(Info* info, std::string_view key) {
  auto at = info->Methods.lower_bound(key);
  if (at != info->Methods.end() && !info->Methods.key_comp()(key, at->first)) return at->second;
  using TRecord = std::remove_pointer_t<typename decltype(info->Methods)::mapped_type>;
  TRecord* none = nullptr;
  if (!info->Lines.First) return none;
  if constexpr (std::is_same_v<Info, TRegisteredClassInfo>)
    if ((!info->Class || info->Unit) && !(Regs().GlobalNames.KindsOf(key) & gkRoutine))
      return none;  // the global scope's (and the units') many lines
  TTableLine* line = TakeLine(info->Lines, key);
  if (!line) return none;
  auto m = MakeRecord<TRecord>();
  m->HasSelf = 1;
  if constexpr (std::is_same_v<TRecord, TIntfMethodInfo>) {
    DescribeLater(*m, rkMethod, ccSafeCall, line->Name, line->Describer);
    m->Owner = info;
    m->IntfMethod = 1;
    m->Entry = line->Slot;
    TRecord* raw = m.get();
    info->Methods.emplace_hint(at, KeepKey(key), raw);
    Regs().Owned.push_back(std::move(m));
    AddMember(raw, TMemberKind::mkRoutine, false);
    return raw;
  } else {
    DescribeLater(*m, line->Kind, ccRegister, line->Name, line->Describer);
    m->HasSelf = info->Class != nullptr && !info->Unit;
    m->Unit = line->Unit;
    return AddRoutine(info, at, KeepKey(key), std::move(m), false);
  }
}

// Enters a routine of a class (nil: the global scope) unless its name is taken there (the first
// registration of a name wins); fill(record) describes it.
template <class Fill>
TMethodInfo* AddClassRoutine(const TClass* cls, std::string_view name, Fill fill) {
  TRegisteredClassInfo* info = ClassEntry(cls, true);
  TKey key(name);
  const TNoted noted = cls ? TNoted{{}, gkRoutine} : NoteGlobalName(key, name, gkRoutine);
  if (noted.Before & gkRoutine) FindMethodIn(info, key);  // a table line of the name noted before has the name
  auto [at, taken] = FreePlace(info->Methods, key);
  TUnitInfo* unit = cls ? nullptr : Regs().CurrentUnit;
  if (taken) {
    // The global scope keeps its first; a unit other than the first's keeps a record of its own.
    if (!noted.OtherUnitFirst(unit, gkRoutine)) return nullptr;
    FindMethodIn(unit->Info, key);
    auto [place, held] = FreePlace(unit->Info->Methods, key);
    if (held) return nullptr;
    auto m = MakeRecord<TMethodInfo>();
    fill(*m);
    m->Unit = unit->Info;
    AddRoutine(unit->Info, place, KeepKey(key), std::move(m));
    return nullptr;
  }
  auto m = MakeRecord<TMethodInfo>();
  fill(*m);
  m->HasSelf = cls != nullptr;
  if (unit) m->Unit = unit->Info;
  return AddRoutine(info, at, cls ? KeepKey(key) : noted.Kept, std::move(m));
}

// Enters a method of an interface unless its name is taken there; fill(record) describes it.
template <class Fill>
TIntfMethodInfo* AddInterfaceMethod(const TGUID& guid, std::string_view name, int32_t slot, Fill fill) {
  TRegisteredIntfInfo* e = IntfEntry(guid);
  TKey key(name);
  FindMethodIn(e, key);  // a table line of the name noted before has the name
  auto [at, taken] = FreePlace(e->Methods, key);
  if (taken) return nullptr;
  auto m = MakeRecord<TIntfMethodInfo>();
  fill(*m);
  m->Owner = e;
  m->HasSelf = 1;
  m->IntfMethod = 1;
  m->Entry = slot;
  TIntfMethodInfo* raw = m.get();
  e->Methods.emplace_hint(at, KeepKey(key), raw);
  Regs().Owned.push_back(std::move(m));
  AddMember(raw, TMemberKind::mkRoutine);
  return raw;
}

}  // namespace

TMethodInfo* RegisterScriptRoutine(const TClass* cls, std::string_view name, uint8_t kind,
                                   const TTypeInfo* methodType, const std::vector<TParamType>& types,
                                   int32_t highIndex, int32_t entry, uint8_t callConv, TNativeInvoker invoker) {
  return AddClassRoutine(cls, name, [&](TMethodInfo& m) {
    FillMethod(m, name, kind, methodType, types, highIndex, entry, callConv, std::move(invoker));
  });
}

TMethodInfo* RegisterScriptMethod(const TClass* cls, std::string_view name, const TTypeInfo* methodType,
                                  const std::vector<TParamType>& types, int32_t highIndex, int32_t entry,
                                  TNativeInvoker invoker) {
  return RegisterScriptRoutine(cls, name, rkMethod, methodType, types, highIndex, entry, ccRegister,
                               std::move(invoker));
}

namespace {
// Enters a routine of a runner class unless its name is taken there; fill(record) describes it.
template <class Fill>
TMethodInfo* AddRunnerRoutine(const TClass* runnerClass, std::string_view name, Fill fill) {
  TRegisteredClassInfo* info = RunnerEntryOf(runnerClass);
  TKey key(name);
  std::string_view kept = NoteGlobalName(key, name, gkOther).Kept;
  auto [at, taken] = FreePlace(info->Methods, key);
  if (taken) return nullptr;
  auto m = MakeRecord<TMethodInfo>();
  fill(*m);
  m->HasSelf = 0;
  return AddRoutine(info, at, kept, std::move(m));
}
}  // namespace

TMethodInfo* RegisterRunnerRoutineEx(const TClass* runnerClass, std::string_view name,
                                     const TTypeInfo* methodType, const std::vector<TParamType>& types,
                                     int32_t highIndex, int32_t entry, uint8_t callConv, uint8_t kind,
                                     TNativeInvoker invoker) {
  return AddRunnerRoutine(runnerClass, name, [&](TMethodInfo& m) {
    FillMethod(m, name, kind, methodType, types, highIndex, entry, callConv, std::move(invoker));
  });
}

TMethodInfo* RegisterRunnerRoutineDescribedLater(const TClass* runnerClass, const char* name, uint8_t kind,
                                                 void (*describer)(TMethodInfo& m)) {
  return AddRunnerRoutine(runnerClass, name,
                          [&](TMethodInfo& m) { DescribeLater(m, kind, ccRegister, name, describer); });
}

TMethodInfo* RegisterRunnerRoutine(const TClass* runnerClass, std::string_view name, const TTypeInfo* methodType,
                                   const std::vector<TParamType>& types, int32_t highIndex, int32_t entry,
                                   uint8_t callConv, TNativeInvoker invoker) {
  return RegisterRunnerRoutineEx(runnerClass, name, methodType, types, highIndex, entry, callConv, rkGlobal,
                                 std::move(invoker));
}

TMethodInfo* RegisterRoutineDescribedLater(const TClass* cls, const char* name, uint8_t kind,
                                           void (*describer)(TMethodInfo& m)) {
  return AddClassRoutine(cls, name, [&](TMethodInfo& m) { DescribeLater(m, kind, ccRegister, name, describer); });
}

void AddTableLine(const TClass* cls, const char* name, uint8_t kind, void (*describer)(TMethodInfo& m)) {
  TRegisteredClassInfo* info = ClassEntry(cls, true);
  // a global name is noted now, so that the names registered twice are listed in the order of the start
  if (!cls) {
    const std::string_view n(name);
    TKey key(n);
    const TNoted noted = NoteGlobalName(key, n, gkRoutine);
    TUnitInfo* unit = Regs().CurrentUnit;
    // a name another unit registered first: the unit keeps a line of its own
    if (noted.OtherUnitFirst(unit, gkRoutine)) AppendLine(unit->Info->Lines, name, kind, 0, describer, unit->Info);
    AppendLine(info->Lines, name, kind, 0, describer, unit ? unit->Info : nullptr);
    return;
  }
  AppendLine(info->Lines, name, kind, 0, describer);
}

void DescribeRoutine(TMethodInfo& m, const TTypeInfo* methodType, const std::vector<TParamType>& types,
                     TNativeInvoker invoker) {
  DescribeSignature(m, m.Kind, methodType, types, static_cast<int32_t>(types.size()) - 1);
  if (m.LaterName) m.Name = m.LaterName;
  m.Invoker = std::move(invoker);
}

TMethodInfo* RegisterOpenRoutine(const TClass* cls, std::string_view name, TOpenHandler handler, bool runner) {
  TNativeInvoker inv = [h = std::move(handler)](void*, Variant* args, int32_t count, Variant& result) {
    h(count, args, result);
  };
  if (runner) return RegisterRunnerRoutineEx(cls, name, nullptr, {}, -1, 65535, ccRegister, rkOpen, std::move(inv));
  return RegisterScriptRoutine(cls, name, rkOpen, nullptr, {}, -1, 65535, ccRegister, std::move(inv));
}

TMethodInfo* RegisterRecordFactory(std::string_view name, std::function<IPtr<IDispatch>()> factory) {
  static TTypeInfo factoryType = [] {
    TTypeInfo t;
    t.Kind = TTypeKind::tkMethod;
    t.Name = "TRecordFactory";
    t.MethodKind = 1;
    t.ResultTypeName = "IDispatch";
    return t;
  }();
  TNativeInvoker inv = [f = std::move(factory)](void*, Variant*, int32_t, Variant& result) { result = Variant(f()); };
  return RegisterScriptRoutine(nullptr, name, rkGlobal, &factoryType, {TParamType(types::IDispatch)}, 0, 65535,
                               ccRegister, std::move(inv));
}

void* TFieldInfo::FieldAddress(TObject* obj) const {
  if (!obj) return nullptr;
  if (Address) return Address(obj);
  return reinterpret_cast<char*>(obj) + Offset;
}

TFieldInfo* RegisterScriptField(const TClass* cls, std::string_view name, int32_t offset, int32_t code,
                                std::function<void*(TObject*)> address) {
  if (!cls && Regs().RunningStage) StageBreaksOrder("a field of the global scope");
  TRegisteredClassInfo* info = ClassEntry(cls, true);
  TKey key(name);
  auto [at, taken] = FreePlace(info->Fields, key);
  if (taken) return nullptr;
  auto f = MakeRecord<TFieldInfo>();
  f->Offset = offset;
  f->Code = code;
  f->Address = std::move(address);
  TFieldInfo* raw = f.get();
  info->Fields.emplace_hint(at, KeepKey(key), raw);
  Regs().Owned.push_back(std::move(f));
  AddMember(raw, TMemberKind::mkField);
  return raw;
}

namespace {
// Two identities compared as two 8-byte numbers (the member-wise comparison goes byte by byte).
bool SameGuid(const TGUID& a, const TGUID& b) {
  uint64_t x[2], y[2];
  std::memcpy(x, &a, sizeof x);
  std::memcpy(y, &b, sizeof y);
  return x[0] == y[0] && x[1] == y[1];
}
}  // namespace

namespace {
// Runs the interface registrations put off so far, before the interfaces are first registered, looked up
// or walked; a unit that registers interfaces itself finds the list already emptied.
void RunDeferredInterfaceUnits(TRegistries& R) {
  while (!R.DeferredInterfaceUnits.empty()) {
    void (*unit)() = R.DeferredInterfaceUnits.front();
    R.DeferredInterfaceUnits.erase(R.DeferredInterfaceUnits.begin());
    RunPutOff(unit);
  }
}
inline TRegistries& InterfaceRegs() {
  auto& R = Regs();
  if (!R.DeferredInterfaceUnits.empty()) [[unlikely]]
    RunDeferredInterfaceUnits(R);
  return R;
}
}  // namespace

void DeferInterfaceRegistrations(void (*unit)()) { Regs().DeferredInterfaceUnits.push_back(unit); }

void DeferRegistrations(std::vector<void (*)()> stages) {
  if (!GRegs && GStagesBeforeMaking.empty()) {
    // nothing made yet: the stages wait for the making, after its own registrations
    GStagesBeforeMaking = std::move(stages);
    return;
  }
  auto& R = Regs();  // stages put off before run first, in their place
  R.DeferredStages = std::move(stages);
  R.NextStage = 0;
  if (R.Deferred()) GReady = nullptr;
}

void RunDeferredRegistrations() { Regs(); }

int DeferredRegistrationStages() {
  return GRegs ? static_cast<int>(GRegs->DeferredStages.size() - GRegs->NextStage)
               : static_cast<int>(GStagesBeforeMaking.size());
}

void RegisterAtMaking(void (*registration)()) {
  if (GRegs) {
    // made already: now, before the stages left, as the making would have run it
    const TAsMade asMade(*GRegs);
    registration();
    return;
  }
  GAtMaking.push_back(registration);
}

bool RegistriesMade() { return GRegs != nullptr; }

void MakeRegistriesNow() { Noted(); }

void RunDeferredInterfaceRegistrations() { InterfaceRegs(); }

void SetRegistrationFailureReport(TRegistrationFailureReport report) { GFailureReport = report; }

static TRegisteredIntfInfo* IntfEntry(const TGUID& guid) {
  auto& R = InterfaceRegs();
  // an interface's methods are registered one after another
  if (R.LastIntf && SameGuid(R.LastIntf->Guid, guid)) return R.LastIntf;
  auto& slot = R.Interfaces[guid];
  if (!slot) {
    slot = std::make_unique<TRegisteredIntfInfo>();
    slot->Guid = guid;
    R.InterfaceOrder.push_back(slot.get());
    ++R.Generation;
  }
  R.LastIntf = slot.get();
  return slot.get();
}

TRegisteredIntfInfo* RegisterScriptInterface(const TGUID& guid, const TTypeInfo* type) {
  TRegisteredIntfInfo* e = IntfEntry(guid);
  e->Type = type;
  e->ParentType = type ? type->ParentInterface : nullptr;
  e->ParentGiven = true;
  return e;
}

TIntfMethodInfo* RegisterInterfaceMethod(const TGUID& guid, std::string_view name, const TTypeInfo* methodType,
                                         const std::vector<TParamType>& types, int32_t highIndex, int32_t slot,
                                         uint8_t callConv, TNativeInvoker invoker) {
  return AddInterfaceMethod(guid, name, slot, [&](TMethodInfo& m) {
    FillMethod(m, name, rkMethod, methodType, types, highIndex, 65535, callConv, std::move(invoker));
  });
}

void AddInterfaceLine(const TGUID& guid, const char* name, int32_t slot, void (*describer)(TMethodInfo& m)) {
  AppendLine(IntfEntry(guid)->Lines, name, rkMethod, slot, describer);
}

TPropertyInfo* RegisterScriptPropertyEx(const TClass* cls, std::string_view name, int32_t indexCount,
                                        bool isDefault, TPropReader reader, TPropWriter writer,
                                        const std::string& typeName) {
  if (!cls && Regs().RunningStage) StageBreaksOrder("a property of the global scope");
  TRegisteredClassInfo* info = ClassEntry(cls, true);
  auto p = MakeRecord<TPropertyInfo>();
  p->IndexCount = indexCount;
  p->Reader = std::move(reader);
  p->Writer = std::move(writer);
  p->TypeName = typeName;
  p->Name = name;
  TPropertyInfo* raw = p.get();
  TKey key(name);
  auto [at, taken] = FreePlace(info->Properties, key);
  if (!taken) info->Properties.emplace_hint(at, KeepKey(key), raw);  // a name already present keeps its first record
  auto& R = Regs();
  R.Owned.push_back(std::move(p));
  AddMember(raw, TMemberKind::mkProperty);
  if (isDefault) info->DefaultProperty = raw;
  return raw;
}

TPropertyInfo* RegisterScriptProperty(const TClass* cls, std::string_view name, TPropReader reader,
                                      TPropWriter writer, const std::string& typeName) {
  return RegisterScriptPropertyEx(cls, name, 0, false, std::move(reader), std::move(writer), typeName);
}

TIntfPropInfo* RegisterInterfacePropertyEx(const TGUID& guid, std::string_view name, int32_t indexCount,
                                           bool isDefault, const std::string& getterName,
                                           const std::string& setterName, const std::string& typeName) {
  (void)indexCount;
  (void)isDefault;
  TRegisteredIntfInfo* e = IntfEntry(guid);
  auto p = MakeRecord<TIntfPropInfo>();
  p->Owner = e;
  p->Getter = getterName.empty() ? nullptr : FindInterfaceMethod(e, getterName);
  p->Setter = setterName.empty() ? nullptr : FindInterfaceMethod(e, setterName);
  p->TypeName = typeName;
  TIntfPropInfo* raw = p.get();
  TKey key(name);
  auto [at, taken] = FreePlace(e->Properties, key);
  if (!taken) e->Properties.emplace_hint(at, KeepKey(key), raw);
  Regs().Owned.push_back(std::move(p));
  AddMember(raw, TMemberKind::mkIntfProperty);
  return raw;
}

TIntfPropInfo* RegisterInterfaceProperty(const TGUID& guid, std::string_view name, const std::string& getterName,
                                         const std::string& setterName, const std::string& typeName) {
  return RegisterInterfacePropertyEx(guid, name, 0, false, getterName, setterName, typeName);
}

TVarInfo* RegisterScriptVariable(std::string_view name, TVarGetter getter, TVarSetter setter) {
  auto& R = Regs();
  TKey key(name);
  std::string_view kept = NoteGlobalName(key, name, gkOther).Kept;
  auto [at, taken] = FreePlace(R.Variables, key);
  if (taken) return nullptr;
  auto v = std::make_unique<TVarInfo>();
  v->Getter = std::move(getter);
  v->Setter = std::move(setter);
  TVarInfo* raw = v.get();
  R.Variables.emplace_hint(at, kept, std::move(v));
  AddMember(raw, TMemberKind::mkVariable);
  return raw;
}

TRegisteredClassInfo* RegisterScriptClass(const TClass* cls) { return ClassEntry(cls, true); }

TRegisteredClassInfo* RegisterRuntimeClass(const TClass* cls) {
  auto& R = Regs();
  auto p = std::make_unique<TRegisteredClassInfo>();
  p->Class = cls;
  TRegisteredClassInfo* info = p.get();
  R.Classes[cls] = std::move(p);
  if (!cls) R.GlobalScope = info;
  AddMember(info, TMemberKind::mkClass);
  return info;
}

void UnregisterScriptClass(const TClass* cls) {
  auto& R = Regs();
  auto it = R.Classes.find(cls);
  if (it == R.Classes.end()) return;
  TRegisteredClassInfo* info = it->second.get();
  // its id stays taken but finds nothing
  if (info->MemberIndex >= 0 && static_cast<size_t>(info->MemberIndex) < R.Members.size())
    R.Members[static_cast<size_t>(info->MemberIndex)] = nullptr;
  for (auto n = R.ClassNames.begin(); n != R.ClassNames.end();)
    n = n->second == info ? R.ClassNames.erase(n) : std::next(n);
  if (R.LastInfo == info) {
    R.LastClass = nullptr;
    R.LastInfo = nullptr;
  }
  if (R.GlobalScope == info) R.GlobalScope = nullptr;
  R.Classes.erase(it);
  ++R.Generation;
}

void RegisterScriptClasses(const std::vector<const TClass*>& classes) {
  for (const TClass* c : classes) RegisterScriptClass(c);
}

TEventInfo* RegisterEvent(const TTypeInfo* methodType, const std::vector<TParamType>& types, int32_t highIndex) {
  auto& slot = Regs().Events[methodType];
  if (!slot) slot = std::make_unique<TEventInfo>();
  slot->Type = methodType;
  std::vector<TParamType> ts(types.begin(), types.begin() + std::min<size_t>(types.size(), static_cast<size_t>(highIndex + 1)));
  slot->Method = TMethodInfo();
  slot->Method.Describe(methodType, ts, methodType && methodType->MethodKind == 1);
  slot->Method.Kind = rkMethod;
  slot->Method.HasSelf = 1;
  ++Regs().Generation;
  return slot.get();
}

namespace {
// The record of the constant named key: the one made already, or the one its first line makes now.
TRegisteredConstInfo* FindConstant(std::string_view key) {
  auto& R = Regs();
  auto at = R.Constants.lower_bound(key);
  if (at != R.Constants.end() && !R.Constants.key_comp()(key, at->first)) return at->second.get();
  if (!R.ConstLines.First || !(R.GlobalNames.KindsOf(key) & gkConstant)) return nullptr;
  for (TConstLine *line = R.ConstLines.First, *before = nullptr; line; before = line, line = line->Next) {
    if (line->Key != key) continue;
    (before ? before->Next : R.ConstLines.First) = line->Next;
    if (R.ConstLines.Last == line) R.ConstLines.Last = before;
    auto c = MakeRecord<TRegisteredConstInfo>();
    c->Value = std::move(line->Value);
    c->Unit = line->Unit;
    TRegisteredConstInfo* raw = c.get();
    R.Constants.emplace_hint(at, line->Key, std::move(c));
    line->~TConstLine();
    AddMember(raw, TMemberKind::mkConstant, false);
    return raw;
  }
  return nullptr;
}
}  // namespace

namespace {
void AppendConstLine(TConstLines& lines, std::string_view kept, const Variant& value, const TRegisteredClassInfo* unit) {
  auto* line =
      new (AllocateRegistryNode(sizeof(TConstLine), alignof(TConstLine))) TConstLine{nullptr, kept, value, unit};
  (lines.Last ? lines.Last->Next : lines.First) = line;
  lines.Last = line;
}

// A constant of a name another unit registered first: the open unit keeps a line of its own.
void NoteUnitConstant(const TNoted& noted, const Variant& value) {
  TUnitInfo* unit = Regs().CurrentUnit;
  if (noted.OtherUnitFirst(unit, gkConstant)) AppendConstLine(unit->ConstLines, noted.Kept, value, unit->Info);
}
}  // namespace

void AddConstantLine(std::string_view name, const Variant& value) {
  auto& R = Regs();
  const TNoted noted = NoteGlobalName(TKey(name), name, gkConstant);
  NoteUnitConstant(noted, value);
  AppendConstLine(R.ConstLines, noted.Kept, value, R.CurrentUnit ? R.CurrentUnit->Info : nullptr);
  ++R.Generation;
}

TRegisteredConstInfo* RegisterScriptConstant(std::string_view name, const Variant& value) {
  auto& R = Regs();
  TKey key(name);
  const TNoted noted = NoteGlobalName(key, name, gkConstant);
  if (noted.Before & gkConstant) FindConstant(key);  // a line of the name noted before has the name
  const std::string_view kept = noted.Kept;
  NoteUnitConstant(noted, value);
  auto [at, taken] = FreePlace(R.Constants, key);
  if (taken) return nullptr;
  auto c = MakeRecord<TRegisteredConstInfo>();
  c->Value = value;
  c->Unit = R.CurrentUnit ? R.CurrentUnit->Info : nullptr;
  TRegisteredConstInfo* raw = c.get();
  R.Constants.emplace_hint(at, kept, std::move(c));
  AddMember(raw, TMemberKind::mkConstant);
  return raw;
}

int32_t RegisterOpenArrayType(const TTypeInfo* elementType) {
  auto& v = Regs().OpenArrayTypes;
  v.push_back(elementType);
  return tcOpenArrayBase + static_cast<int32_t>(v.size()) - 1;
}

int32_t RegisterDynArrayType(const TTypeInfo* dynArrayType) {
  auto& v = Regs().DynArrayTypes;
  v.push_back(dynArrayType);
  return tcDynArrayBase + static_cast<int32_t>(v.size()) - 1;
}

TRunnerEntry* RegisterScriptRunner(const TClass* runnerClass, const std::string& extension,
                                   const std::string& language,
                                   std::function<TScriptRunner*(TDCScripter*, const std::string&)> factory) {
  if (Regs().RunningStage) StageBreaksOrder("a script runner");
  auto e = std::make_unique<TRunnerEntry>();
  e->RunnerClass = runnerClass;
  e->Values["ScriptRun.Extension"] = extension;
  e->Values["ScriptRun.Description"] = language;
  e->Factory = std::move(factory);
  TRunnerEntry* raw = e.get();
  Regs().Runners.push_back(std::move(e));
  Regs().RunnerList.push_back(raw);
  return raw;
}

// ---------------------------------------------------------------- lookups

template <class Map>
static typename Map::mapped_type FindIn(const Map& m, std::string_view key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : it->second;
}

TRegisteredClassInfo* FindClassInfo(const TClass* cls) {
  auto& R = Regs();
  auto it = R.Classes.find(cls);
  return it == R.Classes.end() ? nullptr : it->second.get();
}

TMethodInfo* FindScriptMethod(const TClass* cls, const std::string& name) {
  TKey key(name);
  if (!cls) {
    // a class or unit can get members from the registrations put off, the global scope only routines of
    // names not registered before them
    return FindGlobal(key, [&]() -> TMethodInfo* {
      auto* g = FindClassInfo(nullptr);
      return g ? Described(FindMethodIn(g, key)) : nullptr;
    });
  }
  for (const TClass* c = cls; c; c = c->Parent)
    if (auto* info = FindClassInfo(c)) {
      if (auto* m = FindMethodIn(info, key)) return Described(m);
      // a unit's routine is the global one unless another unit registered the name first
      if (info->Unit) {
        auto* g = FindClassInfo(nullptr);
        TMethodInfo* m = g ? FindMethodIn(g, key) : nullptr;
        return m && m->Unit == info ? Described(m) : nullptr;
      }
    }
  return nullptr;
}

TMethodInfo* FindOwnScriptMethod(TRegisteredClassInfo* info, const std::string& name) {
  return info ? Described(FindMethodIn(info, TKey(name))) : nullptr;
}

TMethodInfo* FindRunnerRoutine(const TClass* runnerClass, const std::string& name) {
  TKey key(name);
  return FindGlobal(key, [&]() -> TMethodInfo* {
    auto& R = Regs();
    for (const TClass* c = runnerClass; c; c = c->Parent) {
      auto it = R.RunnerRoutines.find(c);
      if (it != R.RunnerRoutines.end())
        if (auto* m = FindIn(it->second->Methods, key)) return Described(m);
    }
    return nullptr;
  });
}

TPropertyInfo* FindScriptProperty(const TClass* cls, const std::string& name) {
  TKey key(name);
  if (!cls) {
    const TPeek peek;  // nothing put off registers a property of the global scope (RegisterScriptPropertyEx checks)
    auto* g = FindClassInfo(nullptr);
    return g ? FindIn(g->Properties, key) : nullptr;
  }
  for (const TClass* c = cls; c; c = c->Parent)
    if (auto* info = FindClassInfo(c))
      if (auto* p = FindIn(info->Properties, key)) return p;
  return nullptr;
}

TFieldInfo* FindScriptField(const TClass* cls, const std::string& name) {
  TKey key(name);
  if (!cls) {
    const TPeek peek;  // nothing put off registers a field of the global scope (RegisterScriptField checks)
    auto* g = FindClassInfo(nullptr);
    return g ? FindIn(g->Fields, key) : nullptr;
  }
  for (const TClass* c = cls; c; c = c->Parent)
    if (auto* info = FindClassInfo(c))
      if (auto* f = FindIn(info->Fields, key)) return f;
  return nullptr;
}

TRegisteredIntfInfo* FindRegisteredInterface(const TGUID& guid) {
  auto& R = InterfaceRegs();
  auto it = R.Interfaces.find(guid);
  return it == R.Interfaces.end() ? nullptr : it->second.get();
}

TIntfMethodInfo* FindInterfaceMethod(TRegisteredIntfInfo* intf, const std::string& name) {
  TKey key(name);
  for (int guard = 0; intf && guard < 64; ++guard) {
    if (auto* m = FindMethodIn(intf, key)) {
      m->Accessor = true;
      Described(m);
      return m;
    }
    if (!intf->ParentGiven || !intf->ParentType || !intf->ParentType->HasGuid) break;
    intf = IntfEntry(intf->ParentType->Guid);  // a parent without an entry gets an empty one
  }
  return nullptr;
}

namespace {
// An interface's answer to a request by identity; empty when it has none.
IPtr<IInterface> AskInterface(IInterface* unk, const TGUID& guid) {
  void* out = nullptr;
  if (classlib::Failed(unk->QueryInterface(guid, &out)) || !out) return {};
  return IPtr<IInterface>::Attach(static_cast<IInterface*>(out));
}

// The implementation of a registered interface, asked by its own identity, then by a registered child's.
template <class Ask>
IPtr<IInterface> OwnOrChildInterface(const TGUID& guid, Ask ask) {
  if (auto own = ask(guid)) return own;
  for (TRegisteredIntfInfo* e : InterfaceRegs().InterfaceOrder) {
    if (!e->ParentType || !e->ParentType->HasGuid || !(e->ParentType->Guid == guid)) continue;
    if (auto impl = ask(e->Guid)) return impl;
  }
  return {};
}
}  // namespace

IPtr<IInterface> GetObjectInterface(TObject* obj, const TGUID& guid) {
  if (!obj) return {};
  void* out = nullptr;
  // the object's own answer first: a cast to IInterface is ambiguous for one that implements several
  if (obj->GetInterface(guid, &out) && out) return IPtr<IInterface>::Attach(static_cast<IInterface*>(out));
  auto* unk = dynamic_cast<classlib::IInterface*>(obj);
  if (!unk) return {};
  return AskInterface(unk, guid);
}

IPtr<IInterface> QueryRegisteredInterface(TObject* obj, const TGUID& guid) {
  if (!obj) return {};
  return OwnOrChildInterface(guid, [obj](const TGUID& g) { return GetObjectInterface(obj, g); });
}

IPtr<IInterface> QueryRegisteredInterfaceOf(IInterface* intf, const TGUID& guid) {
  if (!intf) return {};
  return OwnOrChildInterface(guid, [intf](const TGUID& g) { return AskInterface(intf, g); });
}

bool IsRegisteredClass(const TClass* cls) { return cls && FindClassInfo(cls) != nullptr; }

const TClass* FindRegisteredClassByName(const std::string& name) {
  TKey key(name);
  return FindGlobal(key, [&]() -> const TClass* {
    auto* info = FindIn(Regs().ClassNames, key);
    return info ? info->Class : nullptr;
  });
}

TVarInfo* FindScriptVariable(const std::string& name) {
  TKey key(name);
  return FindGlobal(key, [&]() -> TVarInfo* {
    auto& m = Regs().Variables;
    auto it = m.find(std::string_view(key));
    return it == m.end() ? nullptr : it->second.get();
  });
}

TRegisteredConstInfo* FindScriptConstant(const std::string& name) {
  TKey key(name);
  return FindGlobal(key, [&] { return FindConstant(key); });
}

// ---------------------------------------------------------------- native units

void BeginUnit(std::string_view name) {
  auto& R = Regs();
  const std::string wanted(name);
  for (auto& u : R.Units)
    if (classlib::SameText(u->Class.Name, wanted)) {
      R.CurrentUnit = u.get();
      return;
    }
  if (R.Units.size() >= 255) throw classlib::Exception("Too many native units: " + wanted);
  auto u = std::make_unique<TUnitInfo>();
  u->Number = static_cast<uint8_t>(R.Units.size() + 1);
  u->Class.Name = wanted;
  u->Info = ClassEntry(&u->Class, true);  // its name goes into the name table: scripts name the unit
  u->Info->Unit = true;
  R.CurrentUnit = u.get();
  R.Units.push_back(std::move(u));
}

void EndUnit() { Regs().CurrentUnit = nullptr; }

namespace {
TUnitInfo* UnitOf(const TClass* cls) {
  if (!cls || !GRegs) return nullptr;
  for (auto& u : GRegs->Units)
    if (&u->Class == cls) return u.get();
  return nullptr;
}
}  // namespace

const TClass* FindNativeUnit(const std::string& name) {
  const TClass* cls = FindRegisteredClassByName(name);
  return UnitOf(cls) ? cls : nullptr;
}

TRegisteredConstInfo* FindUnitConstant(const TClass* unit, const std::string& name) {
  Regs();  // a unit gets constants of its own from later registrations
  TUnitInfo* u = UnitOf(unit);
  if (!u) return nullptr;
  TKey upper(name);
  const std::string_view key = upper;
  auto at = u->Constants.lower_bound(key);
  if (at != u->Constants.end() && !u->Constants.key_comp()(key, at->first)) return at->second;
  for (TConstLine *line = u->ConstLines.First, *before = nullptr; line; before = line, line = line->Next) {
    if (line->Key != key) continue;
    (before ? before->Next : u->ConstLines.First) = line->Next;
    if (u->ConstLines.Last == line) u->ConstLines.Last = before;
    auto c = MakeRecord<TRegisteredConstInfo>();
    c->Value = std::move(line->Value);
    c->Unit = line->Unit;
    TRegisteredConstInfo* raw = c.get();
    u->Constants.emplace_hint(at, line->Key, raw);
    line->~TConstLine();
    GRegs->Owned.push_back(std::move(c));
    AddMember(raw, TMemberKind::mkConstant, false);
    return raw;
  }
  // the global constant unless another unit registered the name first
  TRegisteredConstInfo* global = FindConstant(key);
  return global && global->Unit == u->Info ? global : nullptr;
}

TEventInfo* FindEventInfo(const TTypeInfo* methodType) {
  auto& m = Regs().Events;
  auto it = m.find(methodType);
  return it == m.end() ? nullptr : it->second.get();
}

// Nothing put off registers a runner (RegisterScriptRunner checks): the runners are known without it.
const std::vector<TRunnerEntry*>& RunnerEntries() { return Noted().RunnerList; }

const TClass* FindScriptRunner(const std::string& extension) {
  for (TRunnerEntry* e : Noted().RunnerList)
    if (classlib::SameText(e->Values["ScriptRun.Extension"], extension)) return e->RunnerClass;
  return nullptr;
}

namespace {
// The type of a code given out: one made already keeps its code, what is put off only appends.
const TTypeInfo* TypeOfCode(std::vector<const TTypeInfo*> TRegistries::*list, int32_t code, int32_t base) {
  const int32_t i = code - base;
  if (i < 0) return nullptr;
  const auto* v = &(Noted().*list);
  if (static_cast<size_t>(i) >= v->size()) v = &(Regs().*list);
  return static_cast<size_t>(i) < v->size() ? (*v)[static_cast<size_t>(i)] : nullptr;
}
}  // namespace

const TTypeInfo* OpenArrayElementType(int32_t code) {
  return TypeOfCode(&TRegistries::OpenArrayTypes, code, tcOpenArrayBase);
}

const TTypeInfo* DynArrayType(int32_t code) { return TypeOfCode(&TRegistries::DynArrayTypes, code, tcDynArrayBase); }

std::vector<TRegisteredIntfInfo*> RegisteredInterfaces() { return InterfaceRegs().InterfaceOrder; }

namespace {
// Every record is in the member table with its kind; the table is searched by address, so a pointer that
// is no record is never read. Only checks ask, so the start pays for no identity sets.
bool IsMemberOfKind(const void* rec, TMemberKind kind) {
  if (!GRegs || !rec) return false;
  for (const TMemberRecord* m : GRegs->Members)
    if (m == rec) return m->MemberKind == kind;
  return false;
}
}  // namespace

bool IsRoutineInfo(const void* rec) { return IsMemberOfKind(rec, TMemberKind::mkRoutine); }
bool IsPropertyInfo(const void* rec) { return IsMemberOfKind(rec, TMemberKind::mkProperty); }
bool IsIntfPropInfo(const void* rec) { return IsMemberOfKind(rec, TMemberKind::mkIntfProperty); }
bool IsFieldInfo(const void* rec) { return IsMemberOfKind(rec, TMemberKind::mkField); }
bool IsVarInfo(const void* rec) { return IsMemberOfKind(rec, TMemberKind::mkVariable); }
bool IsConstInfo(const void* rec) { return IsMemberOfKind(rec, TMemberKind::mkConstant); }

const std::vector<std::string>& GlobalNamesRegisteredTwice() { return Regs().GlobalTwice; }

namespace {
bool HoldsScriptName(std::string_view key) {
  auto& R = Regs();
  if (R.Variables.count(key) || FindConstant(key) || R.ClassNames.count(key)) return true;
  // a routine or property of any class, the global scope or a runner
  auto holds = [&](const auto& infos) {
    for (const auto& [cls, info] : infos)
      if (FindMethodIn(info.get(), key) || info->Properties.count(key)) return true;
    return false;
  };
  return holds(R.Classes) || holds(R.RunnerRoutines);
}
}  // namespace

bool IsRegisteredScriptName(const std::string& name) {
  TKey key(name);
  // a name registered stays registered: a yes from what is known already needs nothing put off
  return FindGlobal(key, [&] { return HoldsScriptName(key); }) || HoldsScriptName(key);
}

TMemberRecord* MemberById(int32_t id) {
  if (!GRegs || id < kMemberIdBase) return nullptr;
  size_t i = static_cast<size_t>(id - kMemberIdBase);
  TMemberRecord* r = i < GRegs->Members.size() ? GRegs->Members[i] : nullptr;
  if (r && r->MemberKind == TMemberKind::mkRoutine) Described(static_cast<TMethodInfo*>(r));
  return r;
}

TPublishedRecord* PublishedRecordOf(const classlib::TPublishedMember* member) {
  auto& slot = Regs().Published[member];
  if (!slot) {
    slot = std::make_unique<TPublishedRecord>();
    slot->Member = member;
    AddMember(slot.get(), TMemberKind::mkPublished);
  }
  return slot.get();
}

uint64_t RegistryGeneration() { return GRegs ? GRegs->Generation : 0; }

void AddScripter(TDCScripter* s) {
  auto& v = Noted().ScripterList;
  if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

void RemoveScripter(TDCScripter* s) {
  if (!GRegs) return;
  auto& v = GRegs->ScripterList;
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

const std::vector<TDCScripter*>& Scripters() { return Noted().ScripterList; }

void FinalizeRegistries() {
  delete GRegs;
  GRegs = nullptr;
  GReady = nullptr;
  std::vector<void (*)()>().swap(GAtMaking);
  std::vector<void (*)()>().swap(GStagesBeforeMaking);
}

// ---------------------------------------------------------------- the marshalling table

TMarshalScratch::~TMarshalScratch() {
  for (IInterface* i : FInterfaces) i->Release();
}
std::string& TMarshalScratch::NewText() {
  FTexts.push_back(std::make_unique<std::string>());
  return *FTexts.back();
}
std::u16string& TMarshalScratch::NewWideText() {
  FWideTexts.push_back(std::make_unique<std::u16string>());
  return *FWideTexts.back();
}
std::vector<Variant>& TMarshalScratch::NewVariants(size_t count) {
  FVariants.push_back(std::make_unique<std::vector<Variant>>(count));
  return *FVariants.back();
}
std::vector<uint8_t>& TMarshalScratch::NewBlock(size_t size) {
  FBlocks.push_back(std::make_unique<std::vector<uint8_t>>(size, 0));
  return *FBlocks.back();
}
void TMarshalScratch::HoldInterface(IInterface* i) {
  if (i) FInterfaces.push_back(i);
}

int32_t NativeSize(const TParamType& t) {
  if (!t.Info) {
    switch (t.Code) {
      case tcPChar:
      case tcPWideChar:
      case tcPointer: return 4;
      case tcDouble:
      case tcUntyped:
      case tcArrayOfConst: return 8;
      default:
        if (t.Code >= tcOpenArrayBase && t.Code < 33000) return 8;
        if (t.Code >= tcDynArrayBase && t.Code <= 65000) return 4;
        return 0;
    }
  }
  const TTypeInfo& i = *t.Info;
  switch (i.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
      return i.OrdType <= otUByte ? 1 : i.OrdType <= otUWord ? 2 : 4;
    case TTypeKind::tkWChar: return 2;
    case TTypeKind::tkFloat:
      return i.FloatType == ftSingle ? 4 : i.FloatType == ftExtended ? 10 : 8;
    case TTypeKind::tkString: return 256;
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
    case TTypeKind::tkClass:
    case TTypeKind::tkInterface: return 4;
    case TTypeKind::tkVariant: return 16;
    case TTypeKind::tkMethod: return 8;
    case TTypeKind::tkSet: return i.SetSize();
    default: return 0;
  }
}

namespace {

// The value an ordinal parameter of 32 bits or fewer takes: the platform's conversion to Integer (a text of
// decimal digits is a number like any other), or to LongWord for the unsigned 32-bit kind. A value beyond
// 32 bits (an Int64, a real, a text) is an overflow, never its low bits; narrower kinds keep the low bits of
// a 32-bit value. An unsigned ordinal (trueIsOne) takes a Boolean True as 1, not -1.
int64_t OrdinalOf(const Variant& v, bool trueIsOne, bool unsigned32 = false) {
  const Variant& d = v.Deref();
  if (d.IsBoolean() && trueIsOne) return d.RawBool() ? 1 : 0;
  return unsigned32 ? int64_t{d.AsLongWord()} : int64_t{d.AsInteger()};
}

void WriteOrdinal(const TTypeInfo& i, int64_t x, void* dst) {
  switch (i.OrdType) {
    case otSByte: *static_cast<int8_t*>(dst) = static_cast<int8_t>(x); break;
    case otUByte: *static_cast<uint8_t*>(dst) = static_cast<uint8_t>(x); break;
    case otSWord: *static_cast<int16_t*>(dst) = static_cast<int16_t>(x); break;
    case otUWord: *static_cast<uint16_t*>(dst) = static_cast<uint16_t>(x); break;
    case otSLong: *static_cast<int32_t*>(dst) = static_cast<int32_t>(x); break;
    case otULong: *static_cast<uint32_t*>(dst) = static_cast<uint32_t>(x); break;
  }
}

int64_t ReadOrdinal(const TTypeInfo& i, const void* src) {
  switch (i.OrdType) {
    case otSByte: return *static_cast<const int8_t*>(src);
    case otUByte: return *static_cast<const uint8_t*>(src);
    case otSWord: return *static_cast<const int16_t*>(src);
    case otUWord: return *static_cast<const uint16_t*>(src);
    case otSLong: return *static_cast<const int32_t*>(src);
    default: return *static_cast<const uint32_t*>(src);
  }
}

std::u16string ToUtf16(std::string_view s) { return Utf8ToUtf16(s); }

std::string FromUtf16(const char16_t* p) { return p ? Utf16ToUtf8(std::u16string_view(p)) : std::string(); }

}  // namespace

// Native forms: ordinals as their C++ integer of the ordinal width (Boolean uint8_t 0/1), floats as float,
// double, long double (extended), int64_t (comp, currency scaled by 10000); all strings std::string;
// Variant as Variant; classes TObject*; interfaces IInterface* (a reference held for the call); small sets
// their 1, 2 or 4 bytes, larger sets their bytes; code 1 const char*, code 2 const char16_t*, code 3 double,
// code 4 void* (a zeroed scratch area), code 6 void*.
void ScriptToNative(const TParamType& t, const Variant& vin, void* dst, TMarshalScratch& scratch) {
  const Variant& v = vin.Deref();
  if (!t.Info) {
    switch (t.Code) {
      case tcPChar: {
        const char* p = nullptr;
        if (v.IsFastInt()) {
          // an Integer stands for a text or block that the handle table knows; 0 and unknown give nil
          if (auto* text = static_cast<const char*>(Handles().Lookup(v.RawInt(), THandleKind::hkText))) {
            std::string& s = scratch.NewText();
            s = text;
            p = s.c_str();
          } else if (auto* block = static_cast<const char*>(Handles().Lookup(v.RawInt(), THandleKind::hkMemory))) {
            std::string& s = scratch.NewText();
            s.assign(block, strnlen(block, Handles().SizeOf(v.RawInt())));
            p = s.c_str();
          }
        } else {
          std::string& s = scratch.NewText();
          s = v.AsString();
          p = s.c_str();
        }
        *static_cast<const char**>(dst) = p;
        return;
      }
      case tcPWideChar: {
        if (v.IsFastInt() && v.RawInt() == 0) {
          *static_cast<const char16_t**>(dst) = nullptr;
          return;
        }
        std::u16string& s = scratch.NewWideText();
        s = ToUtf16(v.AsString());
        *static_cast<const char16_t**>(dst) = s.c_str();
        return;
      }
      case tcDouble: *static_cast<double*>(dst) = v.AsDouble(); return;
      case tcUntyped: *static_cast<void**>(dst) = scratch.NewBlock(8).data(); return;
      case tcPointer: {
        void* p = nullptr;
        if (v.IsNull()) {
          p = nullptr;
        } else if (v.IsDispatch()) {
          p = DispatchToObject(v.RawDispatch());
        } else {
          int32_t h = v.AsInteger();
          p = Handles().Lookup(h, THandleKind::hkObject);
          if (!p) p = Handles().Lookup(h, THandleKind::hkMemory);
        }
        *static_cast<void**>(dst) = p;
        return;
      }
      default:
        if (t.Code == tcArrayOfConst || IsOpenArrayCode(t.Code) || IsDynArrayCode(t.Code))
          ArrayToNative(t, v, dst, scratch);
        return;
    }
  }
  const TTypeInfo& i = *t.Info;
  switch (i.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration: {
      if (i.OrdType == otUByte && v.IsText()) {
        std::string_view s = v.TextView();
        *static_cast<uint8_t*>(dst) = s.empty() ? 0 : static_cast<uint8_t>(s[0]);
        return;
      }
      if (i.OrdType == otSByte && v.IsBoolean()) {
        *static_cast<int8_t*>(dst) = v.RawBool() ? -1 : 0;
        return;
      }
      WriteOrdinal(i, OrdinalOf(v, i.OrdType != otSByte, i.OrdType == otULong), dst);
      if (i.IsBoolean) *static_cast<uint8_t*>(dst) = *static_cast<uint8_t*>(dst) != 0 ? 1 : 0;
      return;
    }
    case TTypeKind::tkWChar: *static_cast<uint16_t*>(dst) = static_cast<uint16_t>(OrdinalOf(v, true)); return;
    case TTypeKind::tkFloat:
      switch (i.FloatType) {
        case ftSingle: *static_cast<float*>(dst) = static_cast<float>(v.AsDouble()); return;
        case ftDouble: *static_cast<double*>(dst) = v.AsDouble(); return;
        case ftExtended: *static_cast<long double*>(dst) = v.AsDouble(); return;
        case ftComp: *static_cast<int64_t*>(dst) = Variant(v.AsDouble()).AsInt64(); return;
        case ftCurr: *static_cast<int64_t*>(dst) = v.AsCurrency(); return;
      }
      return;
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString: *static_cast<std::string*>(dst) = v.AsString(); return;
    case TTypeKind::tkVariant: *static_cast<Variant*>(dst) = v; return;
    case TTypeKind::tkClass:
      *static_cast<TObject**>(dst) = v.IsDispatch() ? DispatchToObject(v.RawDispatch()) : nullptr;
      return;
    case TTypeKind::tkMethod: std::memset(dst, 0, 8); return;
    case TTypeKind::tkInterface: {
      IPtr<IInterface> u = v.AsUnknown();
      IInterface* out = nullptr;
      if (u) {
        if (i.HasGuid) {
          void* q = nullptr;
          if (classlib::Succeeded(u->QueryInterface(i.Guid, &q))) out = static_cast<IInterface*>(q);
        } else {
          out = u.Detach();
        }
      }
      scratch.HoldInterface(out);
      *static_cast<IInterface**>(dst) = out;
      return;
    }
    case TTypeKind::tkSet: {
      int32_t size = i.SetSize();
      if (i.IsSmallSet()) {
        uint32_t mask = v.IsText() ? 0 : v.AsLongWord();  // a mask beyond 32 bits is an overflow
        if (v.IsText()) VarToSet(&mask, 4, v);
        std::memcpy(dst, &mask, static_cast<size_t>(std::min(size, 4)));
      } else {
        std::memset(dst, 0, static_cast<size_t>(size));
        VarToSet(dst, size, v);
      }
      return;
    }
    default: return;  // a type of unknown kind passes nothing
  }
}

Variant NativeToScript(const TParamType& t, const void* src) {
  if (!t.Info) {
    switch (t.Code) {
      case tcPChar: {
        const char* p = *static_cast<const char* const*>(src);
        return Variant(p ? std::string_view(p) : std::string_view());
      }
      case tcPWideChar: return Variant(FromUtf16(*static_cast<const char16_t* const*>(src)));
      case tcDouble: return Variant(*static_cast<const double*>(src));
      case tcPointer: {
        void* p = *static_cast<void* const*>(src);
        if (!p) return Variant(0);
        if (int32_t h = Handles().HandleOf(THandleKind::hkMemory, p); h && Handles().Lookup(h, THandleKind::hkMemory))
          return Variant(h);
        return Variant(0);
      }
      default: return {};
    }
  }
  const TTypeInfo& i = *t.Info;
  switch (i.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration: {
      int64_t x = ReadOrdinal(i, src);
      if (i.IsBoolean) return Variant(x != 0);
      return Variant(static_cast<int32_t>(x));
    }
    case TTypeKind::tkWChar: return Variant(static_cast<int32_t>(*static_cast<const uint16_t*>(src)));
    case TTypeKind::tkFloat:
      switch (i.FloatType) {
        case ftSingle: return Variant(static_cast<double>(*static_cast<const float*>(src)));
        case ftDouble: return Variant(*static_cast<const double*>(src));
        case ftExtended: return Variant(static_cast<double>(*static_cast<const long double*>(src)));
        case ftComp: return Variant(static_cast<double>(*static_cast<const int64_t*>(src)));
        case ftCurr: return Variant::Currency(*static_cast<const int64_t*>(src));
      }
      return {};
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString: return Variant(*static_cast<const std::string*>(src));
    case TTypeKind::tkVariant: return *static_cast<const Variant*>(src);
    case TTypeKind::tkClass: {
      Variant r;
      VarFromObject(*static_cast<TObject* const*>(src), r);
      return r;
    }
    case TTypeKind::tkInterface: {
      Variant r;
      VarFromInterface(*static_cast<IInterface* const*>(src), r);
      return r;
    }
    case TTypeKind::tkSet: {
      if (!i.IsSmallSet()) return {};  // a large set is never written back and never a result
      uint32_t mask = 0;
      std::memcpy(&mask, src, static_cast<size_t>(std::min(i.SetSize(), 4)));
      return Variant(static_cast<int32_t>(mask));
    }
    default: return {};
  }
}

void StoreInPlace(const TParamType& t, const Variant& vin, void* dst) {
  const Variant& v = vin.Deref();
  if (!t.Info) {
    if (t.Code == tcPChar || t.Code == tcPWideChar || t.Code == tcUntyped || t.Code == tcArrayOfConst) return;
    TMarshalScratch scratch;
    ScriptToNative(t, v, dst, scratch);
    return;
  }
  const TTypeInfo& i = *t.Info;
  switch (i.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
      if (i.OrdType == otUByte && v.IsText()) {
        std::string_view s = v.TextView();
        if (!s.empty()) *static_cast<uint8_t*>(dst) = static_cast<uint8_t>(s[0]);
        return;
      }
      if (i.IsBoolean) {
        *static_cast<uint8_t*>(dst) = v.AsBoolean() ? 1 : 0;
        return;
      }
      WriteOrdinal(i, OrdinalOf(v, i.OrdType != otSByte, i.OrdType == otULong), dst);
      return;
    case TTypeKind::tkWChar:
      if (v.IsText()) {
        std::u16string w = ToUtf16(v.TextView());
        *static_cast<uint16_t*>(dst) = w.empty() ? 0 : w[0];
        return;
      }
      *static_cast<uint16_t*>(dst) = static_cast<uint16_t>(OrdinalOf(v, true));
      return;
    case TTypeKind::tkSet:
      if (!i.IsSmallSet()) return;
      [[fallthrough]];
    default: {
      TMarshalScratch scratch;
      ScriptToNative(t, v, dst, scratch);
      if (i.Kind == TTypeKind::tkInterface) {
        // the store keeps its own reference
        if (auto* p = *static_cast<IInterface**>(dst)) p->AddRef();
      }
    }
  }
}

// ---------------------------------------------------------------- conversion helpers

void VarFromInterface(IInterface* intf, Variant& result) {
  if (!intf) {
    result = Variant::Unknown(nullptr);
    return;
  }
  if (auto d = classlib::Supports<IDispatch>(intf)) {
    result = Variant(d.Get());
    return;
  }
  if (auto* obj = dynamic_cast<TObject*>(intf)) {
    result = Variant(ObjectToDispatch(obj, nullptr, intf));
    return;
  }
  // no object of this module's class library stands behind it: the interface alone answers
  result = Variant(InterfaceToDispatch(intf));
}

bool VarToDispatch(const Variant& v, IPtr<IDispatch>& out) {
  const Variant& d = v.Deref();
  if (d.IsDispatch()) {
    out = IPtr<IDispatch>(d.RawDispatch());
    return true;
  }
  return false;
}

TObject* VarToObject(const Variant& vin) {
  const Variant& v = vin.Deref();
  if (v.IsNull() || v.IsEmpty()) return nullptr;
  if (v.IsDispatch()) return DispatchToObject(v.RawDispatch());
  if (v.IsInterface()) return nullptr;
  // an integer stands for an object only through the handle table
  return Handles().LookupObject(v.AsInteger());
}

TObject* VarToObjectRef(const Variant& vin) {
  const Variant& v = vin.Deref();
  if (v.IsDispatch()) return DispatchToObject(v.RawDispatch());
  return nullptr;
}

char VarToChar(const Variant& v) {
  std::string s = v.Deref().AsString();
  return s.empty() ? '\0' : s[0];
}

void VarFromSet(const void* set, int32_t size, Variant& result) {
  const auto* b = static_cast<const uint8_t*>(set);
  switch (size) {
    case 1: result = Variant::Byte(b[0]); return;
    case 2: {
      uint16_t w;
      std::memcpy(&w, b, 2);
      result = Variant::Word(w);
      return;
    }
    case 3:
    case 4: {
      uint32_t d = 0;
      std::memcpy(&d, b, static_cast<size_t>(size));
      result = Variant(static_cast<int32_t>(d));
      return;
    }
    default: {
      std::string s(static_cast<size_t>(std::max(size, 0)), '\0');
      for (int32_t k = 0; k < size; ++k) s[static_cast<size_t>(k)] = static_cast<char>(b[size - 1 - k]);
      result = Variant(s);
      return;
    }
  }
}

void VarToSet(void* set, int32_t size, const Variant& vin) {
  const Variant& v = vin.Deref();
  auto* b = static_cast<uint8_t*>(set);
  if (v.VType() == varOleStr || v.VType() == varString) {
    // the last character holds members 0 .. 7; members past the native set's bytes are not taken
    std::string_view s = v.TextView();
    int32_t n = std::min(static_cast<int32_t>(s.size()), size);
    for (int32_t k = 0; k < n; ++k) b[k] = static_cast<uint8_t>(s[s.size() - 1 - static_cast<size_t>(k)]);
    return;
  }
  const uint32_t x = v.AsLongWord();
  if (size == 1)
    b[0] = static_cast<uint8_t>(x);
  else if (size == 2) {
    auto w = static_cast<uint16_t>(x);
    std::memcpy(b, &w, 2);
  } else {
    std::memcpy(b, &x, 4);
  }
}

// ---------------------------------------------------------------- calling

void CallScriptMethod(void* instance, TMethodInfo* method, int32_t count, Variant* args, Variant& result) {
  if (!method) return;
  Described(method);
  if (method->Invoker) {
    method->Invoker(instance, args, count, result);
    if (method->ResultType.IsNone() && method->Kind != rkOpen && method->Kind != rkOpenMethod) result.Clear();
    return;
  }
  if (method->CodeAddress) {
    CallNativeAddress(method, count, args, result);
    return;
  }
  throw classlib::Exception("Routine " + method->Name + " has no native entry");
}

}  // namespace script
