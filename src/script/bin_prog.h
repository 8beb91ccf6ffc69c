#pragma once
// TBinProg: a loaded DelphiScript program and the frame-and-slot machine that runs it. The instruction
// records are decoded at load into a form fit for fast dispatch (slot kinds resolved, operand records
// unpacked); 32-bit integers take a fast path beside the variant operations; late-bound lookups are cached
// per instruction. The value stack is one reserved region whose entries never move, so references to
// entries stay valid.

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

// Raised by the machine for an error that no try block of the program handled; the program's current error
// text and error position are set.
class EScriptRunError : public classlib::Exception {
 public:
  using classlib::Exception::Exception;
};

// The value stack: one reserved region (reused from program to program); entries never move. The top is
// kept as a pointer: pushes and pops are the hottest stack work of the machine.
class TValueStack {
 public:
  TValueStack();
  ~TValueStack();
  TValueStack(const TValueStack&) = delete;
  TValueStack& operator=(const TValueStack&) = delete;
  Variant* Base() const { return FBase; }
  int32_t Height() const { return static_cast<int32_t>(FTop - FBase); }
  Variant* Top() { return FTop - 1; }
  Variant* Next() const { return FTop; }  // the entry the next push fills
  void Reserve(int32_t n) {
    if (FEnd - FTop < n) Grow(n);
  }
  // A whole entry for plain moves and clears: all zero is Empty.
  using TWide = int64_t __attribute__((vector_size(16), may_alias, aligned(8)));
  static_assert(sizeof(Variant) == sizeof(TWide));
  // Entries above the top are always Empty (popping clears them), so pushing Empty entries only moves the top.
  Variant* PushEmpty() {
    if (FTop >= FEnd) Grow(1);
    return FTop++;
  }
  void PushEmpties(int32_t n) {
    if (FTop + n > FEnd) Grow(n);
    FTop += n;
  }
  void Push(const Variant& v) { PushEmpty()->Assign(v); }
  // Push for the machine: an integer (the common argument) is written into the Empty entry as it is.
  [[gnu::always_inline]] void PushCopy(const Variant& v) {
    Variant* t = PushEmpty();
    if (v.IsFastInt())  // a reference is no integer: the test needs no Deref first
      new (t) Variant(v.RawInt());
    else
      t->Assign(v.Deref());
  }
  // A call's last argument followed by the callee's slots, with one room check: the frame's base (just past
  // the argument), or nil, pushing nothing, when fewer than params entries would lie below it.
  [[gnu::always_inline]] Variant* PushLastAndSlots(const Variant& v, int32_t params, int32_t slots) {
    Variant* const t = FTop;
    if (t < FBase + params) return nullptr;
    if (t + slots >= FEnd) Grow(slots + 1);
    if (v.IsFastInt())
      new (t) Variant(v.RawInt());
    else
      t->Assign(v.Deref());
    FTop = t + 1 + slots;
    return t + 1;
  }
  // The same for an integer argument.
  [[gnu::always_inline]] Variant* PushLastAndSlots(int32_t v, int32_t params, int32_t slots) {
    Variant* const t = FTop;
    if (t < FBase + params) return nullptr;
    if (t + slots >= FEnd) Grow(slots + 1);
    new (t) Variant(v);
    FTop = t + 1 + slots;
    return t + 1;
  }
  void Pop(Variant& into) {
    if (FTop <= FBase) Underflow();
    Variant& v = *--FTop;
    if (&into != &v) {
      into.MoveFrom(v);
    } else {
      Variant keep;
      keep.MoveFrom(v);
    }
  }
  // Pop for the machine, into a slot of the frame: the entry goes over whole (Variant is 16 bytes; a value
  // that owns nothing is just its bytes) and the stack entry is left Empty.
  [[gnu::always_inline]] void PopMove(Variant& into) {
    if (FTop <= FBase) Underflow();
    Variant* const v = --FTop;
    if (&into == v) [[unlikely]] {
      Variant keep;
      keep.MoveFrom(*v);
      return;
    }
    if (into.VType() >= varOleStr) [[unlikely]]
      into.Clear();
    // half by half: a result is mostly written so (tag and length, then payload), and a load wider than the
    // store that wrote it waits until that store has reached the cache
    using Half = uint64_t __attribute__((may_alias));
    Half* const from = reinterpret_cast<Half*>(v);
    Half* const to = reinterpret_cast<Half*>(&into);
    to[0] = from[0];
    to[1] = from[1];
    *reinterpret_cast<TWide*>(v) = TWide{};
  }
  // Drops the entries above height.
  void CutTo(int32_t height) {
    if (height < 0) Underflow();
    if (height < Height()) ReleaseTo(height);
  }
  // Drops the top n entries; false (nothing dropped) when there are fewer.
  bool Drop(int32_t n) {
    if (FBase + n > FTop) return false;
    DropTo(FTop - n);
    return true;
  }
  // Drops the entries above height (0 <= height <= the height).
  void ReleaseTo(int32_t height) { DropTo(FBase + height); }
  // Drops a frame of so many bytes (a return); false (nothing dropped) when there are fewer. A frame is small and
  // mostly holds plain values (numbers, Empty): up to kSpare entries are tested at once (entries above the top
  // are Empty, so taking a few of them along changes nothing; the region keeps kSpare of them past FEnd) and
  // emptied without a loop.
  static constexpr int32_t kSpare = 8;
  [[gnu::always_inline]] bool DropFrame(int32_t bytes) {
    Variant* const stop = reinterpret_cast<Variant*>(reinterpret_cast<char*>(FTop) - bytes);
    if (stop < FBase) return false;
    if (bytes <= kSpare * static_cast<int32_t>(sizeof(Variant))) {
      const uint32_t tags = stop[0].VType() | stop[1].VType() | stop[2].VType() | stop[3].VType() |
                            stop[4].VType() | stop[5].VType() | stop[6].VType() | stop[7].VType();
      if (tags < varOleStr) {
        // all zero is Empty; one 16-byte store an entry
        TWide* const w = reinterpret_cast<TWide*>(stop);
        w[0] = TWide{}, w[1] = TWide{}, w[2] = TWide{}, w[3] = TWide{};
        w[4] = TWide{}, w[5] = TWide{}, w[6] = TWide{}, w[7] = TWide{};
        FTop = stop;
        return true;
      }
    }
    DropTo(stop);
    return true;
  }

 private:
  void DropTo(Variant* stop) {
    for (Variant* v = FTop; v != stop;) (--v)->ClearFast();
    FTop = stop;
  }
  void Grow(int32_t n);  // "Stack overflow" when n more entries do not fit
  [[noreturn]] static void Underflow();
  Variant* FBase = nullptr;
  Variant* FTop = nullptr;
  Variant* FEnd = nullptr;  // the entries in use so far may grow to this without a check of the region (kSpare
                            // Empty entries beyond it always lie inside the region)
  int32_t FLimit = 0;       // the entries the region holds
  size_t FBytes = 0;
};

// The routine-frame stack: a plain array that grows by doubling, up to a fixed depth ("Stack overflow"). The
// top is kept as a pointer: a call and a return each touch it once. Below the first entry lies one
// value-initialised entry that is never handed out: back() of an empty stack is that entry, so a return
// finds "no caller" there without testing for an empty stack first.
template <typename T>
class TFrameStack {
 public:
  TFrameStack() { Allocate(kFirst, 0); }
  bool empty() const { return FTop == First(); }
  size_t size() const { return static_cast<size_t>(FTop - First()); }
  T& back() { return FTop[-1]; }
  const T& back() const { return FTop[-1]; }
  void push_back(const T& v) {
    if (FTop == FEnd) Grow();
    *FTop++ = v;
  }
  // A new top entry for the caller to fill in place.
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

  struct TSlotRef {
    uint8_t Kind = 0;  // 0 frame slot, 1 global, 2 by-reference parameter, 3 a plain number
    int32_t Value = 0;
  };
  struct TDecoded {
    uint8_t Op = 0;
    uint8_t KA = 3, KB = 3;
    uint8_t Skip = 0;  // operand records that follow
    int32_t A = 0, B = 0;
    int32_t X = 0;  // first unpacked operand, a parameter count, or a cache index
    // A and B as byte offsets (times the size of a Variant), set when the code is threaded: a slot or a
    // constant is then found with one add, without scaling its index first. An entry's OB is the size of its
    // frame in bytes (its parameters and its slots).
    int32_t OA = 0, OB = 0;
    void* Handler = nullptr;  // the handler of Op, set at the first run
  };
  struct TCache : TLateBoundCache {
    bool Self = false;  // the name is the target itself (a named object)
    uint64_t NotNamed = 0;  // the named objects' generation in which the name was none of them
    // A call by name found to be a registered routine of the cached target: while the cache holds, the
    // routine is called straight, without the dispatch interface.
    TMethodInfo* Method = nullptr;
    TDCompWrapper* Wrapper = nullptr;
    uint8_t Native = 0;  // the TNativeBuiltin that Method is: the machine runs its common cases itself
  };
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
  // A routine's frame; Return is nil for a frame entered from outside (its return ends the run).
  struct TFrame {
    const TDecoded* Return;
    Variant* PrevFrame;
    const TDecoded* Entry;  // the routine's entry (its identifier in B)
    int32_t Size;           // the bytes the frame takes on the value stack: its parameters and its slots
  };
  // An element read or write with the instructions that work out its indexes (and a write's value), run as
  // one: each index is a variable of the array's own kind (frame slot or global) plus a number; the
  // temporaries the instructions write are written alike. Slots are byte offsets from the frame or the globals.
  // The group's first instruction holds its number times 256 plus its length in X.
  struct TElemGroup {
    void* Own;          // the first instruction's own handler: anything off the fast path runs the group as is
    int32_t Length;     // the instructions and operand records the group spans
    int32_t Base;       // the array variable
    int32_t BaseTemp;   // a read's copy of the array, left empty
    int32_t Src[2];     // each index's variable
    uint32_t Add[2];    // and the number added to it (32-bit wrap-around)
    int32_t Temp[2];    // each index's temporary; a read's element goes into the first
    int32_t Value;      // a write's value temporary
    bool Loaded;        // a write whose value is loaded into it by the group
    uint8_t Moves;      // a read's leading moves of a variable into a temporary (a later write's indexes)
    uint8_t Sum;        // a read whose element is then added to (1) or subtracted from (2) a temporary
    int32_t MoveTo[2], MoveFrom[2];
    int32_t SumTo;
    uint8_t Then;       // and then a variable of the array's kind added to (1) or subtracted from (2) it
    int32_t ThenFrom;
    Variant Number;     // a write's loaded value
  };
  // A one-index element update in one dispatch, the compiler's form of A[I + a] := (A[J + b] +|- A[K + c])
  // [and N]: the write's index, both reads (in place) with their indexes, the sum and the mask. The array and
  // the index variables are all frame slots or all globals; the temporaries are written as the instructions
  // would write them. Held like TElemGroup (number times 256 plus length in the first instruction's X).
  struct TElemUpdate {
    void* Own;          // the first instruction's own handler: anything off the fast path runs the group as is
    int32_t Base;       // the array variable
    int32_t Src[3];     // the write's, the first read's and the second read's index variable
    uint32_t Add[3];    // and the number added to each (32-bit wrap-around)
    int32_t Temp[3];    // the write's index temporary, the sum's temporary, the second element's temporary
    int32_t BaseTemp[2];  // the reads' copies of the array, left empty
    bool Subtract;      // the second element is subtracted
    bool Masked;        // the sum is then combined with Mask by and
    int32_t Mask;
  };
  // A two-index element update in one dispatch, the compiler's form of M[I, J] := (M[I + a, J + b] + M[I + c,
  // J + d] + V) [and N]: two read groups, the first holding the write's index moves, the second the sum and the
  // variable term, then the mask and the write. Held like TElemGroup, every offset in the record itself, in the
  // order the handler reads them (one load fewer on the way to the slots).
  struct TElemUpdate2 {
    void* Own;          // the first instruction's own handler: anything off the fast path runs the group as is
    int32_t Base;       // the array variable
    int32_t Src[7];     // the first read's two index variables, the second's, the write's two, the variable term
    uint32_t Add[4];    // the numbers added to the reads' indexes (32-bit wrap-around)
    int32_t MoveTo[2];  // the write's index temporaries
    int32_t BaseTemp[2];  // the reads' copies of the array, left empty
    int32_t Temp[4];    // each read's element temporary and second index temporary
    int32_t SumTo;      // the sum's temporary
    bool Masked;        // the sum is then combined with Mask by and
    int32_t Mask;
  };

 private:
  void Decode();
  void Fuse();
  void ReadInPlace(const std::vector<int32_t>& firstTempAt);
  void FuseArguments();
  void GroupElements(void* const* forms);
  TSlotRef DecodeSlot(int32_t address) const;
  int32_t FrameBase() const { return static_cast<int32_t>(FFrame - FStack.Base()); }
  int32_t FrameDepth() const { return static_cast<int32_t>(FFrames.size()); }
  // Drops the pending actions of the current frame (it is being left).
  void DropPendings() {
    while (!FPendings.empty() && FPendings.back().Frame >= FrameDepth()) FPendings.pop_back();
  }
  Variant* Slot(const TSlotRef& s) {
    Variant* p = s.Kind == 1 ? FGlobalBase + s.Value : FFrame + s.Value;
    return s.Kind == 2 && p->IsRef() ? p->RawRef() : p;
  }
  bool HandleError(const std::string& message);
  void EnterFrame(const TDecoded& entry, const TDecoded* returnTo);
  void LeaveFrame();
  bool DoReturn(int32_t& pc);  // false: stop running
  void DoJump(int32_t target, int32_t& pc);
  [[noreturn]] void RaiseCurrent();
  void LateBound(const TDecoded& d, int32_t op);
  bool DirectCall(const TDecoded& d, int32_t op, TCache& cache, bool keepObject);
  void NoteDirect(int32_t op, int32_t argc, bool found, TCache& cache);
  int32_t NativeCall(const TDecoded* d, Variant* fp);
  int32_t UpdateLoop2(const TDecoded* d, Variant* fp, Variant* vars);
  void ThreadTextForms(void* const* handlers);
  void LateBoundFailed(const std::string& name, bool found, bool invoked, HRESULT code, TExcepInfo& info);
  bool Equal(const Variant& a, const Variant& b);
  int Order(const Variant& a, const Variant& b);
  void IndexGet(Variant& base, const TSlotRef* idx, int32_t count, Variant& result);
  // IndexGet into target, then clears base when it was a temporary that held the array.
  void ReadElement(Variant& base, const TSlotRef* idx, int32_t count, bool clearBase, Variant& target);
  void IndexPut(Variant& base, const TSlotRef* idx, int32_t count, const Variant& value);
  // A `case` over integers: the chain of label tests on one temporary, each an integer constant, run by one
  // handler.
  struct TCaseTable {
    size_t At = 0;  // the chain's first test
    // Targets are places in the code, distances in bytes from the first test's record once threaded.
    int32_t Default = 0;  // where the chain goes on when no label matches
    std::vector<std::pair<int32_t, int32_t>> Labels;  // value, target, in the order of the tests
  };
  void BuildCaseTables();

  TDelphiRunner* FRunner;
  std::vector<Variant> FConsts;
  std::vector<std::string> FNames;
  std::vector<TInstrRecord> FRaw;
  std::vector<TDecoded> FCode;
  std::vector<TSlotRef> FOperands;
  std::vector<TElemGroup> FElemGroups;
  std::vector<TElemUpdate> FElemUpdates;
  std::vector<TElemUpdate2> FElemUpdates2;
  std::vector<TCache> FCaches;
  std::vector<TCaseTable> FCaseTables;
  std::vector<Variant> FGlobals;
  Variant* FGlobalBase = nullptr;
  int32_t FInitStart = 0;
  bool FInitDone = false;
  bool FThreaded = false;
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
  int32_t FPC = -1;
  int32_t FCurrent = -1;
  int32_t FRunDepth = 0;
  std::string FErrorText;
};

}  // namespace script
