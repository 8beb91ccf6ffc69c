#pragma once
// TBinProg: a loaded DelphiScript program and the frame-and-slot machine that runs it. At load the stack code
// of each routine is translated into the machine's forms (bin_forms.def; the translation is bin_translate.cpp):
// operands found where they lie, the compiler's temporaries propagated away, comparisons feeding jumps, calls
// writing their arguments into the callee's frame. The interpreter (bin_prog.cpp) runs the forms by threaded
// dispatch and rewrites a form into the form for the kinds of values it meets. The value stack is one reserved
// region whose entries never move, so references to entries stay valid.

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "script/dispatch.h"
#include "script/instructions.h"
#include "script/program_stream.h"
#include "script/variant.h"

namespace script {

class TDelphiRunner;
class TDCompWrapper;
struct TMethodInfo;
struct TMemberRecord;

// Raised by the machine for an error that no try block of the program handled; the program's current error
// text and error position are set.
class EScriptRunError : public classlib::Exception {
 public:
  using classlib::Exception::Exception;
};

// How the loader translates programs, for comparing the ways (tests), set by QUILL_SCRIPT_FORMS in the
// environment: Fast (unset), the translation rules and the forms rewritten for the kinds they meet; General
// ("general"), the translation rules with every form kept general; Plain ("plain"), one form per instruction of
// the stack code, each following the variant rules.
enum class TFormsMode { Fast, General, Plain };
// How many times the general form of an element test (ElemShort, ElemAndShort, ElemAndIf) ran in this process:
// a site whose array its kind form takes runs it once, whatever the elements. Tests weigh the work by it.
uint64_t ElementTestsRunGeneral();
TFormsMode FormsMode();
// The way for the programs loaded from now on (tests compare the ways in one process).
void SetFormsMode(TFormsMode mode);

// Equality as scripts have it (=, <>, case), one answer in the machine, the expression evaluator and the
// compiler's folding: two objects that wrap the same host object are equal; where a value of another kind than
// Empty, Null, integer or object takes part, the variant equality decides (VarEquals: Null equals only Null
// there); otherwise Empty equals only Empty, and the others are equal when their integer images are, Null
// counting as 0, an object as its reference. So Null = 0, Null = nil and nil = 0 hold, and an object equals nil
// (the integer 0) exactly when it is none. The ordering is the variant ordering (VarCompare), where Null lies
// below everything but Empty: Null < 0 holds as well.
bool ValuesEqual(const Variant& a, const Variant& b);

// The value stack: one reserved region (reused from program to program); entries never move. Entries above the
// top are always Empty (popping clears them), so pushing Empty entries only moves the top. The machine keeps the
// top in a register while it runs and hands it back before anything else touches the stack.
class TValueStack {
 public:
  TValueStack();
  ~TValueStack();
  TValueStack(const TValueStack&) = delete;
  TValueStack& operator=(const TValueStack&) = delete;
  Variant* Base() const { return FBase; }
  Variant* Next() const { return FTop; }  // the entry the next push fills
  void SetNext(Variant* top) { FTop = top; }
  // The entries the stack may use so far without growing; kSpare Empty entries beyond it lie in the region.
  Variant* Limit() const { return FEnd; }
  int32_t Height() const { return static_cast<int32_t>(FTop - FBase); }
  Variant* Top() { return FTop - 1; }
  // Makes room for n more entries above next ("Stack overflow" when they do not fit).
  void Reserve(Variant* next, int32_t n) {
    if (FEnd - next < n) Grow(next, n);
  }
  Variant* PushEmpty() {
    Reserve(FTop, 1);
    return FTop++;
  }
  void Push(const Variant& v) { PushEmpty()->Assign(v); }
  void Pop(Variant& into);
  // Drops the entries above height.
  void CutTo(int32_t height) {
    if (height < 0) Underflow();
    if (height < Height()) DropTo(FBase + height);
  }
  // Drops the entries from stop up to next, next and stop as the machine holds them: the new next.
  static constexpr int32_t kSpare = 8;
  [[gnu::always_inline]] static Variant* Drop(Variant* stop, Variant* next) {
    // a frame is mostly plain values: kSpare entries at a time are tested and emptied at once, from the bottom
    // (entries above the top are Empty, and the region keeps kSpare of them past its end); from the first group
    // holding anything else, ClearDown goes on
    if (next - stop <= kSpare) [[likely]] {  // the common small frame: one group
      if (const uint16_t tags = Tags(stop); tags < varOleStr)
        EmptyGroup(stop);
      else
        ClearDown(stop, next, tags);
    } else {
      DropGroups(stop, next);
    }
    return stop;
  }
  [[noreturn]] static void Underflow();

 private:
  void DropTo(Variant* stop) { FTop = Drop(stop, FTop); }
  // Drop of a frame of more than one group.
  [[gnu::noinline]] static void DropGroups(Variant* v, Variant* next) {
    uint16_t tags;
    while ((tags = Tags(v)) < varOleStr) {
      EmptyGroup(v);
      if ((v += kSpare) >= next) return;
    }
    ClearDown(v, next, tags);
  }
  // Drop's rest, from the group at v, whose tags are tags: from the first group holding anything but plain
  // values, the entries go one by one from the top down. A group of Booleans and the other small kinds holds
  // nothing to release either (ClearSmall).
  [[gnu::noinline]] static void ClearDown(Variant* v, Variant* next, uint16_t tags) {
    if (tags < 32) [[unlikely]] return ClearSmall(v, next);
    OneByOne(v, next);
  }
  [[gnu::noinline]] static void ClearSmall(Variant* v, Variant* next) {
    while (SmallKinds(v)) {
      EmptyGroup(v);
      if ((v += kSpare) >= next || Tags(v) >= 32) break;
    }
    if (v < next) OneByOne(v, next);
  }
  [[gnu::always_inline]] static void OneByOne(Variant* v, Variant* next) {
    for (Variant* e = next; e > v;)
      if ((--e)->VType() >= varOleStr) e->ClearShared();
      else e->ClearFast();
  }
  // The kSpare entries' tags from v, or-ed: below varOleStr, none holds anything to release.
  [[gnu::always_inline]] static uint16_t Tags(const Variant* v) {
    return static_cast<uint16_t>(v[0].VType() | v[1].VType() | v[2].VType() | v[3].VType() | v[4].VType() |
                                 v[5].VType() | v[6].VType() | v[7].VType());
  }
  // Whether the kSpare entries from v, whose tags are all below 32, hold nothing to release: a look by kind.
  [[gnu::always_inline]] static bool SmallKinds(const Variant* v) {
    const uint32_t kinds = 1u << v[0].VType() | 1u << v[1].VType() | 1u << v[2].VType() | 1u << v[3].VType() |
                           1u << v[4].VType() | 1u << v[5].VType() | 1u << v[6].VType() | 1u << v[7].VType();
    return !(kinds & Variant::kSharedTags);
  }
  // Empties the kSpare entries from v (all zero is Empty; one 16-byte store an entry).
  [[gnu::always_inline]] static void EmptyGroup(Variant* v) {
    using TWide = int64_t __attribute__((vector_size(16), may_alias, aligned(8)));
    static_assert(sizeof(Variant) == sizeof(TWide) && kSpare == 8);
    TWide* const w = reinterpret_cast<TWide*>(v);
    w[0] = TWide{}, w[1] = TWide{}, w[2] = TWide{}, w[3] = TWide{};
    w[4] = TWide{}, w[5] = TWide{}, w[6] = TWide{}, w[7] = TWide{};
  }
  void Grow(Variant* next, int32_t n);
  Variant* FBase = nullptr;
  Variant* FTop = nullptr;
  Variant* FEnd = nullptr;
  int32_t FLimit = 0;  // the entries the region holds
  size_t FBytes = 0;
};

// The routine-frame stack: a plain array that grows by doubling, up to a fixed depth ("Stack overflow"). Below
// the first entry lies one value-initialised entry that is never handed out: back() of an empty stack is that
// entry, so a return finds "no caller" there without testing for an empty stack first.
template <typename T>
class TFrameStack {
 public:
  TFrameStack() { Allocate(kFirst, 0); }
  bool empty() const { return FTop == First(); }
  size_t size() const { return static_cast<size_t>(FTop - First()); }
  T& back() { return FTop[-1]; }
  const T& back() const { return FTop[-1]; }
  T& operator[](size_t i) { return First()[i]; }
  [[gnu::always_inline]] T* push() {
    if (FTop == FEnd) [[unlikely]] Grow();
    return FTop++;
  }
  void pop_back() { --FTop; }
  void resize(size_t n) {  // shrinks only
    if (n < size()) FTop = First() + n;
  }

 private:
  T* First() const { return FItems.get() + 1; }
  void Allocate(size_t capacity, size_t size) {
    std::unique_ptr<T[]> items(new T[capacity + 1]());
    for (size_t i = 0; i < size; ++i) items[i + 1] = FItems[i + 1];
    FItems = std::move(items);
    FTop = First() + size;
    FEnd = First() + capacity;
  }
  [[gnu::noinline]] void Grow() {
    const size_t capacity = static_cast<size_t>(FEnd - First());
    if (capacity >= kMaxDepth) throw classlib::Exception("Stack overflow");
    Allocate(capacity * 2, size());
  }
  static constexpr size_t kFirst = 64;
  static constexpr size_t kMaxDepth = size_t{1} << 20;
  std::unique_ptr<T[]> FItems;
  T* FTop = nullptr;
  T* FEnd = nullptr;
};

// A cache of where a global late-bound name was found.
struct TLateBoundCache {
  IPtr<IDispatch> Target;
  TDispID Id = DISPID_UNKNOWN;
  uint64_t Generation = 0;
};

// The machine's forms (bin_forms.def).
enum TForm : uint8_t {
#define FORM(name, cls, reads, writes, kinds) f##name,
#include "script/bin_forms.def"
#undef FORM
  kFormCount
};

// An operand of a form: a byte offset from the frame, or from the statics (the globals, then the constants), its
// kind in the low bits (offsets are multiples of a value's 16 bytes).
using TOperand = int32_t;
constexpr TOperand kStaticOperand = 1;   // in the statics
constexpr TOperand kRefOperand = 2;      // a by-reference parameter's frame slot: the variable it refers to
constexpr TOperand kNoOperand = 4;       // none
constexpr TOperand kPassRefOperand = 8;  // an argument pushed as a reference to the operand

// One form in the machine's code.
struct TCode {
  void* Handler = nullptr;
  TOperand D = kNoOperand, A = kNoOperand, B = kNoOperand;
  int32_t X = 0;  // a jump's target as a distance in bytes from this record; a fourth operand; an index; an integer
  uint8_t Form = fInvalid;
  uint8_t Flags = 0;
  uint8_t Spare = 0;
  int8_t Shift = 0;  // a two-index element form's second index's displacement (the first's is Flags, signed)
  int32_t Src = 0;  // the instruction of the stack code it comes from: errors and try blocks name it
};
static_assert(sizeof(TCode) == 32);

class TBinProg {
 public:
  TBinProg(TProgramImage&& image, TDelphiRunner* runner);
  ~TBinProg();

  // Runs one routine for a caller outside the program (args last-first; result for functions).
  void CallRoutine(int32_t entry, Variant* args, int32_t count, int32_t identIndex, Variant* result);
  void Run();
  void Stop() {
    FStop = true;
    FPC = -1;
  }
  void Terminate() { FStop = true; }

  const std::string& CurrentErrorText() const { return FErrorText; }
  int32_t ErrorPosition() const { return FErrorPos; }
  int32_t CurrentInstruction() const { return FCurrent; }
  const TInstrRecord* Record(int32_t i) const {
    return i >= 0 && static_cast<size_t>(i) < FRaw.size() ? &FRaw[static_cast<size_t>(i)] : nullptr;
  }
  bool InTryBlock() const { return !FTry.empty(); }
  // The value of a variable by slot address (globals, and frame slots while a routine runs).
  Variant* VariableSlot(int32_t address);
  int32_t WithCount() const { return static_cast<int32_t>(FWith.size()); }
  IDispatch* WithObject(int32_t i) const { return FWith[static_cast<size_t>(i)].Get(); }
  // The identifier index of the routine being run (-1 at unit level).
  int32_t CurrentRoutine() const;
  // The names the program calls and reaches late-bound.
  const std::vector<std::string>& Names() const { return FNames; }
  // Whether the program evaluates texts, loads units or calls external procedures.
  bool Evaluates() const;
  // The machine's code (tests look at what the translation made of a program).
  const std::vector<TCode>& Code() const { return FCode; }

  // A member call (or a default property's element access) found to be a registered routine or property of
  // the receiver's class: while the registrations stay as they were, the receiver (the cache's Target, whose
  // wrapper Receiver is) or another object of that class has it called straight (TBinProg::MemberCall).
  struct TMemberSite {
    TMemberRecord* Member = nullptr;
    const classlib::TClass* MemberClass = nullptr;
    TDCompWrapper* Receiver = nullptr;
  };
  // 64 bytes: every call by name finds its cache by a shift
  struct TCache : TLateBoundCache {
    bool Self = false;   // the name is the target itself (a named object)
    uint8_t Native = 0;  // the TNativeBuiltin that Method is: the machine runs its common cases itself
    uint64_t NotNamed = 0;  // the named objects' generation in which the name was none of them
    // A call by name found to be a registered routine of the cached target: while the cache holds, the
    // routine is called straight, without the dispatch interface.
    TMethodInfo* Method = nullptr;
    TDCompWrapper* Wrapper = nullptr;
    TMemberSite* Site = nullptr;  // a member call's, made when it first finds one (FMemberSites holds it)
    TMemberRecord* Member() const { return Site ? Site->Member : nullptr; }
  };
  static_assert(sizeof(TCache) == 64);
  struct TFinalInfo {
    int32_t BodyStart, Handler;
    bool Finally;
    int32_t FrameDepth, StackHeight, FrameBase, ObjectDepth, WithDepth, PendingDepth;
  };
  // A finally block's pending action, tagged with the depth of the frame that runs the block: the actions of
  // a frame lie above those of its callers and go with it.
  struct TPending {
    int32_t Action;  // 0 none, 1 jump, 2 return, 3 raise again
    int32_t Target;
    int32_t Frame;
  };
  // A routine's frame. Return is nil for a frame entered from outside (its return ends the run); ResultTo is
  // the variable that takes a function's result, nil where the result stays in its place on the stack.
  struct TFrame {
    const TCode* Return;
    Variant* PrevFrame;
    const TCode* Entry;
    Variant* ResultTo;
    Variant* Low;  // the frame's first entry: its first parameter, or the result's place that ResultTo takes from
  };

 private:
  friend class TTranslator;
  // Translates the stack code into the machine's forms, once, before the program first runs.
  void EnsureTranslated();
  void Translate();
  void Thread() { Execute(true); }
  // Runs from FPC; with threadOnly, only gives each form its handler.
  void Execute(bool threadOnly);
  int32_t FrameBase() const { return static_cast<int32_t>(FFrame - FStack.Base()); }
  int32_t FrameDepth() const { return static_cast<int32_t>(FFrames.size()); }
  // The place of a raw instruction in the machine's code.
  const TCode* At(int32_t raw) const { return FCode.data() + FCodeOf[static_cast<size_t>(raw)]; }
  // Drops the pending actions of the current frame (it is being left).
  void DropPendings() {
    while (!FPendings.empty() && FPendings.back().Frame >= FrameDepth()) FPendings.pop_back();
  }
  // An operand's value: a frame slot, a static, the variable of a by-reference parameter.
  Variant* Operand(TOperand o) {
    Variant* p = reinterpret_cast<Variant*>(reinterpret_cast<char*>((o & kStaticOperand) ? FStatics.data() : FFrame) +
                                            (o & ~15));
    return (o & kRefOperand) ? &p->Deref() : p;
  }
  bool HandleError(const std::string& message);
  void EnterFrame(const TCode* entry, const TCode* returnTo, Variant* resultTo);
  void LeaveFrame();
  const TCode* DoReturn();  // where to go on; nil: stop running
  const TCode* DoJump(int32_t target);
  [[noreturn]] void RaiseCurrent();
  void LateBound(const TCode& d);
  bool DirectCall(const TCode& d, TCache& cache);
  void NoteDirect(int32_t op, int32_t argc, bool found, TCache& cache);
  bool NativeCall(const TCode& d);
  TMemberSite& SiteOf(TCache& cache);
  TDCompWrapper* ReceiverOf(TCache& cache, IDispatch* obj);
  bool MemberCall(const TCode& d, TCache& cache);
  void NoteMember(IDispatch* obj, TDispID id, TCache& cache);
  bool DefaultElement(const TCode& d, const Variant& base, const Variant* index, const Variant* value, Variant* result);
  void LateBoundFailed(const std::string& name, bool found, bool invoked, HRESULT code, TExcepInfo& info);
  int Order(const Variant& a, const Variant& b);
  void IndexGet(const Variant& base, const Variant* const* index, int32_t count, Variant& result);
  void IndexPut(Variant& base, const Variant* const* index, int32_t count, const Variant& value);
  void ShiftIndexes(const TCode& d, const Variant** index, Variant* scratch);
  // An element read that may run code, and a later form that reads a variable's value where it lies across it:
  // an element write (Put) its indexes (Mask bits 0, 1), an element read its array (bit 2). One entry for each
  // such pair, by the read's place.
  struct THeldRead {
    int32_t Get, Put;
    uint8_t Mask;
  };
  // A value kept for a form by a read that ran code: Field 0 or 1 an element write's index, 2 a read's array.
  struct TKept {
    const TCode* User;
    uint8_t Field;
    Variant Value;
  };
  void DropHeld() { FKept.clear(); }
  // Moves the value kept for user's field into into; false when none is.
  bool TakeKept(const TCode* user, uint8_t field, Variant& into);
  void IndexGetHolding(const TCode& d, const Variant& base, const Variant* const* index, int32_t count, Variant& result,
                       void* const* general);
  // The general forms of an element read and write (general: the machine's general handlers, by form).
  void ElementGet(const TCode& d, void* const* general);
  void ElementRead(const TCode& d, void* const* general, Variant& into);
  // The general form of an element test (ElemShort, ElemAndShort, ElemAndIf): bit 0 of the result, jump; bit 1,
  // the array read was the one its kind form takes.
  int ElementTest(const TCode& d, void* const* general);
  // The `not`, the `and` and the test of an element test on the element read, into the form's D; true: jump.
  // The kind form's way for an element (or an `and` so far) of a kind its straight paths do not take.
  bool ElementTestOn(const TCode& d, const Variant& element, Variant& into);
  void ElementPut(const TCode& d);

  TDelphiRunner* FRunner;
  std::vector<Variant> FConsts;
  std::vector<std::string> FNames;
  std::vector<TInstrRecord> FRaw;
  std::vector<TCode> FCode;
  std::vector<int32_t> FCodeOf;      // the code's place of each raw instruction that can be jumped to
  std::vector<TOperand> FLists;      // operands of calls by name, element accesses, bounds
  // (an element form's raw instruction * 2 + the index) -> the raw instruction of the Add or Sub that the index's
  // displacement stands for, in order
  std::vector<std::pair<int64_t, int32_t>> FShiftFrom;
  // An element write may read its indexes where they lie although element reads come between the copies the
  // stack code took of them and the write: a read that runs code (a default property) keeps the indexes first.
  // By the read's place in the code, with the write's and which of its indexes (bit 0, bit 1).
  std::vector<THeldRead> FHeldReads;
  // The element tests by their place in the code, with the raw instructions of the `not`, the `and` and the `if`
  // they stand for besides the read (-1: none), whose errors they raise.
  struct TElementTest {
    int32_t At, Not, And, If;
  };
  std::vector<TElementTest> FElementTests;
  std::vector<Variant> FStatics;     // the globals, then the constants, then numbers the translation made
  int32_t FGlobalCount = 0;
  size_t FTempStatics = 0;  // the statics from here on: temporaries of the main block and of the unit's start
  std::vector<TCache> FCaches;       // by raw instruction
  std::vector<std::unique_ptr<TMemberSite>> FMemberSites;  // the caches' Site
  int32_t FInitStart = 0;
  bool FInitDone = false;
  bool FPlain = false;  // the forms stay general (FormsMode)
  bool FTranslated = false;
  bool FStop = false;
  bool FDestroying = false;

  // execution state
  TValueStack FStack;
  Variant* FFrame = nullptr;
  std::vector<IPtr<IDispatch>> FObjects;
  TFrameStack<TFrame> FFrames;
  std::vector<IPtr<IDispatch>> FWith;
  std::vector<TFinalInfo> FTry;
  std::vector<TPending> FPendings;
  int32_t FErrorPos = -1;
  int32_t FPC = -1;  // raw
  int32_t FCurrent = -1;  // raw
  int32_t FRaisedAt = -1;  // the raw instruction an error belongs to where a form did another's work
  // what element reads that ran code kept for the forms after them (FHeldReads)
  std::vector<TKept> FKept;
  int32_t FRunDepth = 0;
  std::string FErrorText;
};

}  // namespace script
