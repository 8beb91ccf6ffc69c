#include "script/bin_prog.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "classlib/sysutils.h"
#include "platform/stop_request.h"
#include "script/builtins.h"
#include "script/comp_wrapper.h"
#include "script/delphi_runner.h"
#include "script/external_proc.h"
#include "script/hal_compiler.h"
#include "script/native_stack.h"
#include "script/registry.h"
#include "script/scripter.h"

namespace script {

using classlib::Format;

// ---------------------------------------------------------------- the value stack

namespace {

// Address space for value stacks, kept for the next program when a program goes: making a runner then costs
// neither a mapping nor fresh pages (first touches of pages are slow on some machines). A region keeps its
// first pages committed; what a deep recursion touched beyond them is given back.
constexpr size_t kStackBytes = size_t{256} << 20;
constexpr size_t kStackKeptBytes = size_t{1} << 20;
constexpr size_t kKeptRegions = 4;

struct TStackRegions {
  std::mutex Lock;
  std::vector<std::pair<void*, size_t>> Free;
  ~TStackRegions() {
    for (const auto& r : Free) ::munmap(r.first, r.second);
  }
};

TStackRegions& StackRegions() {
  static TStackRegions regions;
  return regions;
}

}  // namespace

TValueStack::TValueStack() {
  {
    TStackRegions& pool = StackRegions();
    std::lock_guard<std::mutex> guard(pool.Lock);
    if (!pool.Free.empty()) {
      FBase = static_cast<Variant*>(pool.Free.back().first);
      FBytes = pool.Free.back().second;
      pool.Free.pop_back();
    }
  }
  // else reserve address space once; pages are committed as the stack grows and zero pages are Empty values
  for (size_t bytes = kStackBytes; !FBase && bytes >= (size_t{1} << 20); bytes /= 2) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      FBase = static_cast<Variant*>(p);
      FBytes = bytes;
    }
  }
  if (!FBase) throw classlib::EOutOfMemory("Out of memory");
  // the first pages only, until the stack grows beyond them
  FLimit = static_cast<int32_t>(FBytes / sizeof(Variant)) - kSpare;
  FTop = FBase;
  FEnd = FBase + std::min(std::min(FBytes, kStackKeptBytes) / sizeof(Variant), static_cast<size_t>(FLimit));
}

TValueStack::~TValueStack() {
  CutTo(0);  // every entry is Empty again
  if (static_cast<size_t>(FEnd - FBase) > kStackKeptBytes / sizeof(Variant))
    ::madvise(reinterpret_cast<char*>(FBase) + kStackKeptBytes, FBytes - kStackKeptBytes, MADV_DONTNEED);
  TStackRegions& pool = StackRegions();
  {
    std::lock_guard<std::mutex> guard(pool.Lock);
    if (pool.Free.size() < kKeptRegions) {
      pool.Free.emplace_back(FBase, FBytes);
      return;
    }
  }
  ::munmap(FBase, FBytes);
}

void TValueStack::Grow(Variant* next, int32_t n) {
  if (FBase + FLimit - next < n) throw classlib::Exception("Stack overflow");
  FEnd = FBase + FLimit;
}

void TValueStack::Pop(Variant& into) {
  if (FTop <= FBase) Underflow();
  Variant& v = *--FTop;
  if (&into != &v) {
    into.MoveFrom(v);
  } else {
    Variant keep;
    keep.MoveFrom(v);
  }
}

void TValueStack::Underflow() { throw classlib::Exception("Stack is empty"); }

// ---------------------------------------------------------------- loading

TBinProg::TBinProg(TProgramImage&& image, TDelphiRunner* runner)
    : FRunner(runner), FConsts(std::move(image.Constants)), FNames(std::move(image.Names)), FRaw(std::move(image.Instructions)) {
  // the statics: the globals, then the constants (read where they lie), then numbers the translation makes
  FGlobalCount = image.GlobalCount;
  FStatics.resize(static_cast<size_t>(FGlobalCount) + 1);
  FStatics.insert(FStatics.end(), FConsts.begin(), FConsts.end());
  FInitStart = image.InitStart;
  FCaches.assign(FRaw.size(), TCache());
  FStack.PushEmpty();  // one Empty entry at the bottom
  FFrame = FStack.Next();
  FPlain = FormsMode() != TFormsMode::Fast;
}

void TBinProg::EnsureTranslated() {
  // A program is loaded far more often than it runs (a toolchain's scripts, loaded to be at hand): its code
  // is translated when it first runs.
  if (FTranslated) return;
  FTranslated = true;
  Translate();
  FStatics.shrink_to_fit();  // the translation is done with it: nothing moves it again
  Thread();
}

TBinProg::~TBinProg() {
  FDestroying = true;
  FStop = true;
  FObjects.clear();
  FWith.clear();
  FCaches.clear();
  FMemberSites.clear();
}

Variant* TBinProg::VariableSlot(int32_t address) {
  if (address >= kGlobalBase) {
    const int32_t g = address - kGlobalBase;
    return g < FGlobalCount ? &FStatics[static_cast<size_t>(g)] : nullptr;
  }
  if (FRunDepth == 0 || FFrames.empty()) return nullptr;
  const int32_t slot = address >= kByRefBase ? -(address - kByRefBase) : address;
  const int32_t index = FrameBase() + slot;
  if (index < 0 || index >= FStack.Height()) return nullptr;
  Variant* p = FFrame + slot;
  return address >= kByRefBase ? &p->Deref() : p;
}

int32_t TBinProg::CurrentRoutine() const { return FFrames.empty() ? -1 : FFrames.back().Entry->X; }

bool TBinProg::Evaluates() const {
  // Asked of the stack code, which is there whether or not the program was translated yet.
  for (const TInstrRecord& r : FRaw)
    if (r.Opcode == opEvaluate || r.Opcode == opUseUnit || r.Opcode == opUnloadUnit || r.Opcode == opCallValue)
      return true;
  return false;
}

// ---------------------------------------------------------------- values

namespace {

// The text of an error raised while the machine ran. An allocation that failed, in the machine or in a routine
// it called, is the engine's one error for it, in the words its own memory routines give.
std::string RunErrorText(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const classlib::EOutOfMemory*>(&e))
    return "EOutOfMemory: Out of memory";
  return e.what();
}

// Two texts in the order of their bytes (unsigned), a prefix before the longer text: -1, 0, 1.
inline int CompareTexts(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  if (n <= 16) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  } else if (const int r = std::memcmp(a.data(), b.data(), n)) {
    return r < 0 ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Whether two texts hold the same bytes: texts of other lengths differ at once.
inline bool SameTexts(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= 16) {
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Pos of the builtin: the 1-based place of sub's first occurrence in s; 0 when there is none or sub is empty.
inline int32_t TextPos(std::string_view sub, std::string_view s) {
  if (sub.empty() || sub.size() > s.size()) return 0;
  if (sub.size() == 1) {
    const void* p = std::memchr(s.data(), sub[0], s.size());
    return p ? static_cast<int32_t>(static_cast<const char*>(p) - s.data()) + 1 : 0;
  }
  const size_t p = s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p) + 1;
}

[[noreturn]] void RangeError() { throw classlib::ERangeError("Range check error"); }
[[noreturn]] void IndexError() { throw EVariantError("Variant or safe array index out of bounds"); }

// Both values as doubles where each is a 32-bit integer or a double and one of them is a double: the mix
// that the variant rules compute in doubles, taken without them.
[[gnu::always_inline]] inline bool FloatPair(const Variant& a, const Variant& b, double& x, double& y) {
  const uint16_t ta = a.VType(), tb = b.VType();
  if (__builtin_expect(ta == varDouble && tb == varDouble, 1)) {  // the usual pair, tested first
    x = a.RawDouble();
    y = b.RawDouble();
    return true;
  }
  if ((ta != varDouble && ta != varInteger) || (tb != varDouble && tb != varInteger) || ta + tb == 2 * varInteger)
    return false;
  x = ta == varDouble ? a.RawDouble() : a.RawInt();
  y = tb == varDouble ? b.RawDouble() : b.RawInt();
  return true;
}

// The element of an array of variants at one or two indexes (the bounds an array keeps inline), or nullptr
// where the general element access must decide (no such array, an index out of bounds).
[[gnu::always_inline]] inline Variant* FastElement(const Variant& b, const int32_t* index, int32_t count) {
  TVarArray* a = b.RawArray();
  if (b.VType() != (varArray | varVariant) || a->Dims != count) return nullptr;
  size_t pos = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TNearBound& bd = a->Near[i];
    const uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(index[i]) - bd.Low);
    if (k >= static_cast<uint64_t>(bd.Count)) return nullptr;
    pos = pos * static_cast<size_t>(bd.Count) + static_cast<size_t>(k);
  }
  return &a->Data[pos];
}

// The most indexes an element access of an array takes (more is an index error; a default property or a text
// reads only the first).
constexpr int32_t kMostIndexes = 16;

// An index's displacement (an element form's index may read a variable plus a small number): the one-index
// forms hold it in X, the two-index forms the first index's in Flags (a signed byte), the second's in Shift.
[[gnu::always_inline]] inline int64_t LowShift(const TCode& d) { return static_cast<int8_t>(d.Flags); }
[[gnu::always_inline]] inline int64_t HighShift(const TCode& d) { return d.Shift; }
// i + by, wrapping at 32 bits as the integer Add does.
[[gnu::always_inline]] inline int32_t Shifted(int32_t i, int64_t by) {
  return static_cast<int32_t>(static_cast<uint32_t>(i) + static_cast<uint32_t>(by));
}

// target := e, both plain values: a value of the kind target already holds writes only its payload.
[[gnu::always_inline]] inline void CopyPlainOver(Variant& target, const Variant& e) {
  if (e.VType() == target.VType()) target.CopySameKind(e);
  else target.CopyPlain(e);
}

// target := a copy of e (e may lie in what target holds: the copy is taken first). The usual case, a plain
// value over one of its own kind, is tested first: one compare of the two kinds and one of e's.
[[gnu::always_inline]] inline void TakeCopy(Variant& target, const Variant& e) {
  const uint16_t te = e.VType();
  if (te == target.VType()) {
    if (te < varOleStr || te == varBoolean) {
      target.CopySameKind(e);
      return;
    }
  } else if ((te | target.VType()) < varOleStr || Variant::IsSmallPair(te, target.VType())) {  // Booleans among them
    target.CopyPlain(e);
    return;
  }
  Variant r;
  r.Assign(e);
  target.MoveFrom(r);
}

// A result moved into the variable that takes it; the result's place is left Empty.
[[gnu::always_inline]] inline void MoveResult(Variant& to, Variant& from) {
  if (to.VType() >= varOleStr) to.Clear();
  to.CopyPlain(from);
  using TTag = uint16_t __attribute__((may_alias));
  *reinterpret_cast<TTag*>(&from) = varEmpty;  // the share went with the copy: the place only loses its tag
}

}  // namespace

bool ValuesEqual(const Variant& ain, const Variant& bin) {
  const Variant& a = ain.Deref();
  const Variant& b = bin.Deref();
  if (a.IsFastInt() && b.IsFastInt()) return a.RawInt() == b.RawInt();
  if (a.IsText() && b.IsText()) return a.TextView() == b.TextView();  // by bytes, as the variant rules say
  if (a.IsDispatch() && b.IsDispatch()) {
    TObject* x = DispatchToObject(a.RawDispatch());
    if (x && x == DispatchToObject(b.RawDispatch())) return true;
  }
  auto simple = [](uint16_t t) {
    return t == varEmpty || t == varNull || t == varSmallint || t == varInteger || t == varDispatch;
  };
  if (!simple(a.VType()) || !simple(b.VType())) return VarEquals(a, b);
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
  auto image = [](const Variant& v) -> int64_t {
    switch (v.VType()) {
      case varNull: return 0;
      case varSmallint: return v.RawSmall();
      case varInteger: return v.RawInt();
      default: return static_cast<int64_t>(reinterpret_cast<intptr_t>(v.RawDispatch()));
    }
  };
  return image(a) == image(b);
}

int TBinProg::Order(const Variant& a, const Variant& b) {
  const Variant& x = a.Deref();
  const Variant& y = b.Deref();
  if (x.IsFastInt() && y.IsFastInt()) return x.RawInt() < y.RawInt() ? -1 : (x.RawInt() > y.RawInt() ? 1 : 0);
  if (x.IsText() && y.IsText()) return CompareTexts(x.TextView(), y.TextView());  // as the variant rules say
  return VarCompare(x, y);
}

// ---------------------------------------------------------------- elements

void TBinProg::IndexGet(const Variant& baseIn, const Variant* const* index, int32_t count, Variant& result) {
  const Variant& base = baseIn.Deref();
  if (base.IsArray()) {
    int32_t ix[kMostIndexes];
    if (count > kMostIndexes) IndexError();
    for (int32_t k = 0; k < count; ++k) ix[k] = index[k]->AsInteger();
    Variant* e = base.RawArray() ? base.RawArray()->Element(ix, count) : nullptr;
    if (!e) IndexError();
    Variant copy(*e);
    result = std::move(copy);
    return;
  }
  if (base.IsDispatch()) {
    IPtr<IDispatch> d(base.RawDispatch());
    Variant arg(*index[0]);
    TDispParams p;
    p.Args = &arg;
    p.ArgCount = 1;
    Variant r;
    TExcepInfo info;
    HRESULT hr = d ? d->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, p, &r, &info) : classlib::DISP_E_MEMBERNOTFOUND;
    if (classlib::Failed(hr)) throw classlib::Exception(info.Description.empty() ? DispatchErrorText(hr) : info.Description);
    result = std::move(r);
    return;
  }
  // a text's character is read where it lies; other values give the characters of their text form
  std::string form;
  const std::string_view text = base.IsText() ? base.TextView() : std::string_view(form = base.AsString());
  const int32_t i = index[0]->AsInteger();
  result = Variant(i >= 1 && static_cast<size_t>(i) <= text.size() ? text.substr(static_cast<size_t>(i) - 1, 1)
                                                                  : std::string_view());
}

void TBinProg::IndexPut(Variant& baseIn, const Variant* const* index, int32_t count, const Variant& valueIn) {
  Variant& base = baseIn.Deref();
  Variant value(valueIn.Deref());
  if (base.IsDispatch()) {
    IPtr<IDispatch> d(base.RawDispatch());
    Variant args[2] = {value, *index[0]};
    TDispParams p;
    p.Args = args;
    p.ArgCount = 2;
    TExcepInfo info;
    HRESULT hr = d ? d->Invoke(DISPID_VALUE, DISPATCH_PROPERTYPUT, p, nullptr, &info) : classlib::DISP_E_MEMBERNOTFOUND;
    if (classlib::Failed(hr)) throw classlib::Exception(info.Description.empty() ? DispatchErrorText(hr) : info.Description);
    return;
  }
  if (base.IsArray()) {
    int32_t ix[kMostIndexes];
    if (count > kMostIndexes) IndexError();
    for (int32_t k = 0; k < count; ++k) ix[k] = index[k]->AsInteger();
    TVarArray* a = UniqueArray(base);
    Variant* e = a ? a->Element(ix, count) : nullptr;
    if (!e) IndexError();
    *e = std::move(value);
    return;
  }
  const int32_t i = index[0]->AsInteger();
  if (!base.IsText()) base = Variant(base.AsString());
  if (i < 1 || i > base.TextLength()) RangeError();
  std::string v = value.AsString();
  if (v.empty()) return;
  base.MutableText()[i - 1] = v[0];
}

bool TBinProg::TakeKept(const TCode* user, uint8_t field, Variant& into) {
  for (size_t k = 0; k < FKept.size(); ++k)
    if (FKept[k].User == user && FKept[k].Field == field) {
      into = std::move(FKept[k].Value);
      FKept.erase(FKept.begin() + static_cast<ptrdiff_t>(k));
      return true;
    }
  return false;
}

// The indexes of an element form with their displacements worked out as the Add or Sub each stands for would
// have (a negative displacement is a subtraction): into scratch where there is one. An error there names the
// Add or Sub.
void TBinProg::ShiftIndexes(const TCode& d, const Variant** index, Variant* scratch) {
  const bool two = d.Form == fIndexGet2 || d.Form == fIndexPut2;
  for (int k = 0; k < (two ? 2 : 1); ++k) {
    const bool test = d.Form >= fElemShort && d.Form <= fElemAndIf;  // an element test keeps its own in Shift
    const int32_t by = static_cast<int32_t>(two ? (k ? HighShift(d) : LowShift(d)) : test ? d.Shift : d.X);
    if (by == 0) continue;
    try {
      scratch[k].Assign(*index[k]);
      VarBinaryOp(scratch[k], Variant(by > 0 ? by : -by), by > 0 ? TVarOp::Add : TVarOp::Subtract);
    } catch (...) {
      const int64_t key = int64_t{d.Src} * 2 + k;
      auto at = std::lower_bound(FShiftFrom.begin(), FShiftFrom.end(), std::pair<int64_t, int32_t>(key, INT32_MIN));
      if (at != FShiftFrom.end() && at->first == key) FRaisedAt = at->second;
      throw;
    }
    index[k] = &scratch[k];
  }
}

// ---------------------------------------------------------------- frames, jumps, errors

void TBinProg::EnterFrame(const TCode* e, const TCode* returnTo, Variant* resultTo) {
  // the parameters are already on the stack; the frame's slots follow them
  Variant* const base = FStack.Next();
  if (base <= FStack.Base() + e->D) throw classlib::Exception("Stack is empty");
  FStack.Reserve(base, e->A + 1);
  FStack.SetNext(base + e->A);
  TFrame* const f = FFrames.push();
  f->Return = returnTo;
  f->PrevFrame = FFrame;
  f->Entry = e;
  f->ResultTo = resultTo;
  f->Low = base - e->D - (resultTo ? 1 : 0);
  FFrame = base;
}

// Leaves the current frame: a function's result goes into the variable that takes it, the parameters and
// slots (and the result's place with it) go.
void TBinProg::LeaveFrame() {
  if (FFrames.empty()) throw classlib::Exception("Stack is empty");
  TFrame f = FFrames.back();
  DropPendings();
  FFrames.pop_back();
  if (f.Low < FStack.Base() || f.Low > FStack.Next()) TValueStack::Underflow();
  if (f.ResultTo) MoveResult(*f.ResultTo, *f.Low);
  FStack.SetNext(TValueStack::Drop(f.Low, FStack.Next()));
  FFrame = f.PrevFrame;
}

const TCode* TBinProg::DoReturn() {
  for (;;) {
    if (FFrames.empty()) throw classlib::Exception("Stack is empty");
    const TCode* const r = FFrames.back().Return;
    // a try block of this frame that encloses the current instruction: a return leaves it, even when the
    // caller's return address lies inside the same block (a recursive call)
    if (!FTry.empty()) {
      const TFinalInfo& t = FTry.back();
      const bool ours = t.FrameDepth == static_cast<int32_t>(FFrames.size());
      const bool encloses = FCurrent >= t.BodyStart && FCurrent < t.Handler;
      if (ours && encloses) {
        if (t.Finally) {
          FPendings.push_back({2, 0, FrameDepth()});
          return At(t.Handler);
        }
        FTry.pop_back();
        continue;
      }
    }
    LeaveFrame();
    return r;
  }
}

const TCode* TBinProg::DoJump(int32_t target) {
  while (!FTry.empty()) {
    const TFinalInfo& t = FTry.back();
    const bool ours = t.FrameDepth == static_cast<int32_t>(FFrames.size());
    const bool encloses = FCurrent >= t.BodyStart && FCurrent < t.Handler;
    const bool leaves = target < t.BodyStart || target >= t.Handler;
    if (!(ours && encloses && leaves)) break;
    if (t.Finally) {
      FPendings.push_back({1, target, FrameDepth()});
      return At(t.Handler);
    }
    FTry.pop_back();
  }
  return At(target);
}

void TBinProg::RaiseCurrent() { throw EScriptRunError(FErrorText); }

bool TBinProg::HandleError(const std::string& message) {
  FErrorText = message;
  if (FErrorPos < 0) FErrorPos = FCurrent;
  if (FTry.empty()) return false;
  TFinalInfo t = FTry.back();
  FTry.pop_back();
  if (static_cast<int32_t>(FFrames.size()) > t.FrameDepth) FFrames.resize(static_cast<size_t>(t.FrameDepth));
  FStack.CutTo(t.StackHeight);
  FFrame = FStack.Base() + t.FrameBase;
  if (static_cast<int32_t>(FObjects.size()) > t.ObjectDepth) FObjects.resize(static_cast<size_t>(t.ObjectDepth));
  if (static_cast<int32_t>(FWith.size()) > t.WithDepth) FWith.resize(static_cast<size_t>(t.WithDepth));
  if (static_cast<int32_t>(FPendings.size()) > t.PendingDepth) FPendings.resize(static_cast<size_t>(t.PendingDepth));
  if (t.Finally) {
    FPendings.push_back({3, 0, FrameDepth()});
    FPC = t.Handler + 1;
  } else {
    FErrorPos = -1;
    FPC = t.Handler;
  }
  return true;
}

// ---------------------------------------------------------------- late-bound calls

namespace {

// The arguments of a call made straight, last first, in place: only those given are made and ended (a reference
// stays one; a by-reference operand is passed as one).
struct TDirectArgs {
  static constexpr int32_t kMost = 6;
  alignas(Variant) unsigned char Bytes[kMost * sizeof(Variant)];
  int32_t Count = 0;
  Variant* Items() { return reinterpret_cast<Variant*>(Bytes); }
  template <class F>
  void Fill(int32_t argc, const TOperand* ops, F operand) {
    Variant* const args = Items();
    for (int32_t k = 0; k < argc; ++k) {
      if (ops[k] & kPassRefOperand) (new (args + (argc - 1 - k)) Variant())->SetRef(operand(ops[k]));
      else new (args + (argc - 1 - k)) Variant(*operand(ops[k]));
    }
    Count = argc;
  }
  ~TDirectArgs() {
    for (int32_t k = 0; k < Count; ++k) Items()[k].~Variant();
  }
};

}  // namespace

// A call by name whose cache names a registered routine: the routine is called with the arguments as
// they are, with nothing looked up. The conditions are those under which the dispatch path would take the
// cached target and id (no named object of that name, no with object, the lookups unchanged), and the call
// fails as that path does.
bool TBinProg::DirectCall(const TCode& d, TCache& cache) {
  if (!cache.Method || !FWith.empty() || cache.NotNamed != FRunner->NamedObjectGeneration() ||
      cache.Generation != FRunner->LookupGeneration())
    return false;
  const bool keepObject = !(d.Flags & 8);
  const int32_t argc = d.B;
  const TOperand* ops = argc > 0 ? &FLists[static_cast<size_t>(d.X)] : nullptr;
  if (argc > TDirectArgs::kMost) return false;
  TDirectArgs store;
  store.Fill(argc, ops, [this](TOperand o) { return Operand(o); });
  Variant* args = store.Items();
  Variant result;
  try {
    const TMethodInfo& m = *cache.Method;  // an adapter's routine (CallScriptMethod's first case)
    m.Invoker(cache.Wrapper->Self(), args, argc, result);
    if (m.ResultType.IsNone() && m.Kind != rkOpen) result.Clear();
  } catch (const classlib::Exception& e) {
    // what the dispatch interface makes of a failed routine
    TExcepInfo info;
    ExceptionToExcepInfo(e, info);
    // the result is written only where the error does not leave the call: its taker may be a variable
    LateBoundFailed(FNames[static_cast<size_t>(d.A)], false, true, classlib::DISP_E_EXCEPTION, info);
    if (!FDestroying) {
      Operand(d.D)->Clear();
      if (keepObject) FObjects.emplace_back();
    }
    return true;
  }
  if (!FDestroying) {
    if (keepObject) FObjects.push_back(result.IsInterface() || result.IsRef() ? result.AsDispatch() : IPtr<IDispatch>());
    Operand(d.D)->MoveFrom(result);
  }
  return true;
}

// After a call by name that the dispatch path made: remembers a registered routine of the cached target.
void TBinProg::NoteDirect(int32_t op, int32_t argc, bool found, TCache& cache) {
  cache.Method = nullptr;
  cache.Wrapper = nullptr;
  cache.Native = 0;
  if (!found || (op != opCallByName && op != opCallByNameNoArgs) || !cache.Target || !FWith.empty() ||
      FRunner->Program() != this || cache.Generation != FRunner->LookupGeneration())
    return;
  TDCompWrapper* w = DispatchToWrapper(cache.Target.Get());
  TMemberRecord* rec = w ? MemberById(cache.Id) : nullptr;
  if (!rec || rec->MemberKind != TMemberKind::mkRoutine) return;
  auto* m = static_cast<TMethodInfo*>(rec);
  if (!m->Invoker || m->IntfMethod || (m->Kind != rkGlobal && m->Kind != rkOpen)) return;
  if (m->Kind != rkOpen && argc != m->ParamCount) return;  // the dispatch path reports the count
  cache.Method = m;
  cache.Wrapper = w;
  cache.Native = static_cast<uint8_t>(NativeBuiltinOf(m));
}

// A call of Copy, Pos, Length, Ord or Abs whose result no member access follows, run here when its cache names that
// builtin under the conditions of DirectCall and the arguments are of the common kinds (texts, 32-bit
// integers); false when the call's general way must run it, with the builtin's conversions and errors. A text's
// bytes are read where they lie: Copy builds only its result.
bool TBinProg::NativeCall(const TCode& d) {
  const TCache& c = FCaches[static_cast<size_t>(d.Src)];
  if (c.Self || !FWith.empty() || c.NotNamed != FRunner->NamedObjectGeneration() ||
      c.Generation != FRunner->LookupGeneration())
    return false;
  const TOperand* o = d.B > 0 ? &FLists[static_cast<size_t>(d.X)] : nullptr;
  Variant& target = *Operand(d.D);
  switch (static_cast<TNativeBuiltin>(c.Native)) {
    case TNativeBuiltin::Copy: {
      if (d.B != 3) return false;
      const Variant& s = Operand(o[0])->Deref();
      const Variant& iv = Operand(o[1])->Deref();
      const Variant& nv = Operand(o[2])->Deref();
      if (!s.IsText() || !iv.IsFastInt() || !nv.IsFastInt()) return false;
      // 1-based, clamped to the text
      const std::string_view all = s.TextView();
      const int64_t index = std::max<int64_t>(iv.RawInt(), 1), count = nv.RawInt();
      const int64_t rest = static_cast<int64_t>(all.size()) - (index - 1);
      std::string_view part;
      if (count > 0 && rest > 0) part = std::string_view(all.data() + (index - 1), static_cast<size_t>(std::min(count, rest)));
      target.SetText(part);
      return true;
    }
    case TNativeBuiltin::Pos: {
      if (d.B != 2) return false;
      const Variant& sub = Operand(o[0])->Deref();
      const Variant& s = Operand(o[1])->Deref();
      if (!sub.IsText() || !s.IsText()) return false;
      target.SetInt(TextPos(sub.TextView(), s.TextView()));
      return true;
    }
    case TNativeBuiltin::Length: {
      if (d.B != 1) return false;
      const Variant& s = Operand(o[0])->Deref();
      if (!s.IsText()) return false;
      if (s.TextView().size() > static_cast<size_t>(INT32_MAX)) target = LengthValue(s.TextView().size());
      else target.SetInt(s.TextLength());
      return true;
    }
    case TNativeBuiltin::Ord: {
      if (d.B != 1) return false;
      const Variant& s = Operand(o[0])->Deref();
      if (s.IsText()) target.SetInt(s.TextLength() ? static_cast<uint8_t>(s.TextView()[0]) : 0);
      else if (s.IsFastInt()) target.SetInt(s.RawInt());
      else return false;
      return true;
    }
    case TNativeBuiltin::Abs: {
      // a real, as the builtin gives it
      if (d.B != 1) return false;
      const Variant& x = Operand(o[0])->Deref();
      if (x.VType() == varDouble) target.SetDouble(std::fabs(x.RawDouble()));
      else if (x.IsFastInt()) target.SetDouble(std::fabs(static_cast<double>(x.RawInt())));
      else return false;
      return true;
    }
    default: return false;
  }
}

namespace {

// The wrapper of an object whose members every object of its class answers alike: an object of this engine that
// is no component (a component's children answer by their names) and stands for no interface. nil otherwise.
TDCompWrapper* PlainWrapperOf(IDispatch* d) {
  void* q = nullptr;
  if (!d || classlib::Failed(d->QueryInterface(IDCompWrapper::IID, &q)) || !q) return nullptr;
  auto* w = static_cast<TDCompWrapper*>(static_cast<IDCompWrapper*>(q));
  w->Release();  // the caller holds d
  if (w->IsClassRef() || w->Runner() || w->StandsFor() || !w->Object() ||
      dynamic_cast<classlib::TComponent*>(w->Object()))
    return nullptr;
  return w;
}

}  // namespace

// The receiver's wrapper where the cache's member applies to it: the cached receiver, or another object of the
// same class (which then becomes the cached one); nil otherwise.
TDCompWrapper* TBinProg::ReceiverOf(TCache& cache, IDispatch* obj) {
  if (!obj || !cache.Member() || cache.Generation != RegistryGeneration()) return nullptr;
  TMemberSite& site = *cache.Site;
  if (obj == cache.Target.Get()) return site.Receiver;
  TDCompWrapper* const w = PlainWrapperOf(obj);
  if (!w || w->WrappedClass() != site.MemberClass) return nullptr;
  cache.Target = IPtr<IDispatch>(obj);
  site.Receiver = w;
  return w;
}

TBinProg::TMemberSite& TBinProg::SiteOf(TCache& cache) {
  if (!cache.Site) cache.Site = FMemberSites.emplace_back(std::make_unique<TMemberSite>()).get();
  return *cache.Site;
}

// After a member call that the dispatch path made: remembers a registered routine or property that the
// receiver's class answers the name with, for MemberCall.
void TBinProg::NoteMember(IDispatch* obj, TDispID id, TCache& cache) {
  if (cache.Site) *cache.Site = TMemberSite();
  TDCompWrapper* const w = PlainWrapperOf(obj);
  TMemberRecord* const rec = w ? MemberById(id) : nullptr;
  if (!rec) return;
  if (rec->MemberKind == TMemberKind::mkRoutine) {
    const auto* m = static_cast<const TMethodInfo*>(rec);
    if (!m->Invoker || m->IntfMethod || (m->Kind != rkMethod && m->Kind != rkOpenMethod)) return;
  } else if (rec->MemberKind != TMemberKind::mkProperty) {
    return;
  }
  SiteOf(cache) = TMemberSite{rec, w->WrappedClass(), w};
}

// A member call (method call, property read or write) whose cache names a registered routine or property of the
// receiver's class: the routine or the property's reader or writer is called straight, with the checks, the
// instance and the failure the wrapper's Invoke has for it. False, touching nothing, where the cache does not
// apply or the wrapper would refuse the call (the dispatch path then reports it).
bool TBinProg::MemberCall(const TCode& d, TCache& cache) {
  if (FObjects.empty()) return false;
  TDCompWrapper* const w = ReceiverOf(cache, FObjects.back().Get());
  if (!w) return false;
  const bool put = opCallByName + (d.Flags & 7) == opPutByName;
  const int32_t argc = d.B;
  if (argc > TDirectArgs::kMost) return false;
  TMethodInfo* m = nullptr;
  TPropertyInfo* p = nullptr;
  if (cache.Site->Member->MemberKind == TMemberKind::mkRoutine) {
    m = static_cast<TMethodInfo*>(cache.Site->Member);
    if (m->Kind != rkOpenMethod && argc != m->ParamCount) return false;
  } else {
    p = static_cast<TPropertyInfo*>(cache.Site->Member);
    if (put ? !p->Writer || argc != p->IndexCount + 1 : !p->Reader || argc != p->IndexCount) return false;
  }
  const TOperand* ops = argc > 0 ? &FLists[static_cast<size_t>(d.X)] : nullptr;
  TDirectArgs store;
  store.Fill(argc, ops, [this](TOperand o) { return Operand(o); });
  Variant* args = store.Items();
  const IPtr<IDispatch> obj = std::move(FObjects.back());
  FObjects.pop_back();
  Variant result;
  try {
    if (m) {
      Variant r;
      m->Invoker(w->Self(), args, argc, r);
      if (m->ResultType.IsNone() && m->Kind != rkOpenMethod) r.Clear();
      if (!put) result = std::move(r);
    } else if (put) {
      p->Writer(w->Object(), args, argc, p);
    } else {
      p->Reader(w->Object(), args, argc, result);
    }
  } catch (const classlib::Exception& e) {
    TExcepInfo info;
    ExceptionToExcepInfo(e, info);
    LateBoundFailed(FNames[static_cast<size_t>(d.A)], false, true, classlib::DISP_E_EXCEPTION, info);
  }
  if (!FDestroying && !put) {
    Operand(d.D)->MoveFrom(result);
    // a result whose object nothing takes (the pop after the call is passed) is not kept
    if (!(d.Flags & 8)) FObjects.push_back(Operand(d.D)->AsDispatch());
  }
  return true;
}

// An element read (value nil) or write of one index on an object: its class's default property of one index,
// called straight as the wrapper's Invoke does (the property found along the class chain, the same failure), the
// property remembered in the access's cache. False where the dispatch path must do it.
bool TBinProg::DefaultElement(const TCode& d, const Variant& baseIn, const Variant* index, const Variant* value,
                              Variant* result) {
  const Variant& base = baseIn.Deref();
  if (!base.IsDispatch() || !base.RawDispatch()) return false;
  TCache& cache = FCaches[static_cast<size_t>(d.Src)];
  IDispatch* const obj = base.RawDispatch();
  TDCompWrapper* w = ReceiverOf(cache, obj);
  if (!w) {
    w = PlainWrapperOf(obj);
    if (!w) return false;
    TPropertyInfo* found = nullptr;
    for (const TClass* c = w->WrappedClass(); c && !found; c = c->Parent)
      if (TRegisteredClassInfo* info = FindClassInfo(c); info && info->DefaultProperty && info->DefaultProperty->IndexCount == 1)
        found = info->DefaultProperty;
    if (!found) return false;
    SiteOf(cache) = TMemberSite{found, w->WrappedClass(), w};
    cache.Target = IPtr<IDispatch>(obj);
    cache.Generation = RegistryGeneration();
  }
  auto* const p = static_cast<TPropertyInfo*>(cache.Site->Member);
  if (value ? !p->Writer : !p->Reader) return false;
  const IPtr<IDispatch> keep(obj);
  try {
    if (value) {
      Variant args[2] = {value->Deref(), *index};
      p->Writer(w->Object(), args, 2, p);
    } else {
      Variant arg(*index);
      Variant r;
      p->Reader(w->Object(), &arg, 1, r);
      *result = std::move(r);
    }
  } catch (const classlib::Exception& e) {
    // what the element access makes of the dispatch path's failure
    throw classlib::Exception(e.Message().empty() ? DispatchErrorText(classlib::DISP_E_EXCEPTION) : e.Message());
  }
  return true;
}

void TBinProg::LateBoundFailed(const std::string& name, bool found, bool invoked, HRESULT code, TExcepInfo& info) {
  if ((!found && !FStop) || classlib::Failed(code)) {
    FErrorPos = FCurrent;
    if (info.Description.empty() && (!invoked || !IsDispatchNotFound(code))) {
      info.Description = Format("Undeclared identifier: %s", {name});
      code = classlib::DISP_E_EXCEPTION;
    }
    FRunner->ReportDispatchError(name, code, info);
  }
}

void TBinProg::LateBound(const TCode& d) {
  TCache& cache = FCaches[static_cast<size_t>(d.Src)];
  const int32_t op = opCallByName + (d.Flags & 7);
  const bool put = op == opPutByName;
  const bool member = op == opCallMember || op == opCallMemberNoArgs || put;
  const std::string& name = FNames[static_cast<size_t>(d.A)];
  const int32_t argc = d.B;
  const TOperand* ops = argc > 0 ? &FLists[static_cast<size_t>(d.X)] : nullptr;
  // arguments last first; references made by opMakeRef stay references
  Variant argBuf[8];
  std::vector<Variant> argVec;
  Variant* args = argBuf;
  if (argc > 8) {
    argVec.resize(static_cast<size_t>(argc));
    args = argVec.data();
  }
  for (int32_t k = 0; k < argc; ++k) {  // copies a reference as a reference; makes one for a reference operand
    if (ops[k] & kPassRefOperand) args[argc - 1 - k].SetRef(Operand(ops[k]));
    else args[argc - 1 - k] = *Operand(ops[k]);
  }
  // a put's value is its last operand, so it arrives first, as a dispatch put expects
  uint16_t flags = put ? DISPATCH_PROPERTYPUT : static_cast<uint16_t>(DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  Variant result;
  bool found = false;
  bool invoked = false;
  HRESULT code = classlib::S_OK;
  TExcepInfo info;
  if (member && !FObjects.empty()) {
    IPtr<IDispatch> obj = std::move(FObjects.back());
    FObjects.pop_back();
    if (obj) {
      uint64_t gen = RegistryGeneration();
      TDispID id = DISPID_UNKNOWN;
      if (cache.Target.Get() == obj.Get() && cache.Generation == gen) {
        id = cache.Id;
      } else if (classlib::Succeeded(obj->GetIDsOfNames(&name, 1, &id)) && id != DISPID_UNKNOWN) {
        cache.Target = obj;
        cache.Id = id;
        cache.Generation = gen;
        if (cache.Site) cache.Site->Member = nullptr;  // it named a member of the object before
      }
      if (id != DISPID_UNKNOWN) {
        TDispParams p;
        p.Args = args;
        p.ArgCount = argc;
        code = obj->Invoke(id, flags, p, put ? nullptr : &result, &info);
        invoked = true;
        found = classlib::Succeeded(code);
        if (found && cache.Target.Get() == obj.Get()) NoteMember(obj.Get(), id, cache);
      }
    }
  } else if (!put && cache.Self && cache.Generation == FRunner->NamedObjectGeneration()) {
    result = Variant(cache.Target.Get());
    found = true;
  } else if (IDispatch* named = put || cache.NotNamed == FRunner->NamedObjectGeneration() ? nullptr
                                                                                          : FRunner->FindNamedObject(name)) {
    result = Variant(named);
    found = true;
    cache.Target = IPtr<IDispatch>(named);
    cache.Self = true;
    cache.Generation = FRunner->NamedObjectGeneration();
  } else {
    if (cache.Self) {  // a named object's entry is no place of a global name
      cache.Target.Reset();
      cache.Self = false;
    }
    if (!put) cache.NotNamed = FRunner->NamedObjectGeneration();
    FRunner->CallLateBound(name, args, argc, flags, result, found, code, info, &cache);
    invoked = found || classlib::Failed(code);
    NoteDirect(op, argc, found, cache);
  }
  // as in DirectCall: an error that leaves the call leaves the result's taker as it was
  LateBoundFailed(name, found, invoked, code, info);
  if (!FDestroying && !put) {
    *Operand(d.D) = result;
    FObjects.push_back(result.AsDispatch());
  }
}

// ---------------------------------------------------------------- calls from outside

void TBinProg::CallRoutine(int32_t entry, Variant* args, int32_t count, int32_t identIndex, Variant* result) {
  EnsureTranslated();
  // the state of a call in progress is moved aside (a host object may call back into the program)
  int32_t savedPC = FPC, savedCurrent = FCurrent;
  auto savedTry = std::move(FTry);
  auto savedPendings = std::move(FPendings);
  FTry.clear();
  FPendings.clear();
  int32_t height = FStack.Height();
  size_t frames = FFrames.size(), objects = FObjects.size(), withs = FWith.size();
  Variant* const frame = FFrame;
  auto restore = [&] {
    FPC = savedPC;
    FCurrent = savedCurrent;
    FTry = std::move(savedTry);
    FPendings = std::move(savedPendings);
  };
  auto cut = [&] {
    if (FFrames.size() > frames) FFrames.resize(frames);
    if (FObjects.size() > objects) FObjects.resize(objects);
    if (FWith.size() > withs) FWith.resize(withs);
    FStack.CutTo(height);
    FFrame = frame;
  };
  bool isFunction = false;
  int32_t params = 0;
  const THalCompiler* c = FRunner->Compiler();
  if (identIndex >= 0 && c && identIndex < c->IdentCount()) {
    const TIdentItem& id = c->Ident(identIndex);
    isFunction = id.Kind == 2;
    params = static_cast<int32_t>(id.ParamNames.size());
  }
  try {
    if (!FInitDone) {
      FInitDone = true;
      FPC = FInitStart;
      Run();
    }
    FStop = false;
    FPC = entry;
    if (isFunction) FStack.PushEmpty();
    int32_t given = std::min(count, params);
    for (int32_t i = 0; i < given; ++i) {
      Variant& a = args[count - 1 - i].Deref();
      if (c->Ident(identIndex).ParamModes[static_cast<size_t>(i)] == 1)
        *FStack.PushEmpty() = Variant::Ref(&a);
      else
        FStack.Push(a);
    }
    for (int32_t i = given; i < params; ++i) {
      const TIdentItem& id = c->Ident(identIndex);
      int32_t d = static_cast<int32_t>(id.Defaults.size());
      if (i < params - d) throw classlib::EListError(Format("List index out of bounds (%d)", {i}));
      FStack.Push(FConsts[static_cast<size_t>(id.Defaults[static_cast<size_t>(i - (params - d))])]);
    }
    Run();
    if (isFunction) {
      if (result && FStack.Height() > height)
        FStack.Pop(*result);
    }
    cut();
    restore();
  } catch (...) {
    if (isFunction && result && FStack.Height() > height) *result = FStack.Base()[height];
    cut();
    restore();
    throw;
  }
}

// ---------------------------------------------------------------- running

namespace {

// The kind forms' numbers: two 32-bit integers, numbers with a real among them, two texts, two Booleans; -1 for
// any other pair, which stays with the general form.
inline int KindOf(uint16_t ta, uint16_t tb) {
  if (ta == varInteger && tb == varInteger) return 0;
  if ((ta == varInteger || ta == varDouble) && (tb == varInteger || tb == varDouble)) return 1;
  if ((ta == varString || ta == varOleStr) && (tb == varString || tb == varOleStr)) return 2;
  if (ta == varBoolean && tb == varBoolean) return 3;
  return -1;
}

inline uint32_t U(int32_t x) { return static_cast<uint32_t>(x); }
inline int32_t S(uint32_t x) { return static_cast<int32_t>(x); }

// The integer operations of x and y, wrapping at 32 bits (a divisor of -1 apart: x / -1 overflows at the lowest
// integer), for their kind forms and their carrying forms; OP(name, whether y divides).
#define INTEGER_OPERATIONS(OP)                                                                                \
  OP(Add, false) OP(Sub, false) OP(Mul, false) OP(IDiv, true) OP(Mod, true) OP(Shl, false) OP(Shr, false) \
  OP(And, false) OP(Or, false) OP(Xor, false)
#define INT_Add S(U(x) + U(y))
#define INT_Sub S(U(x) - U(y))
#define INT_Mul S(U(x) * U(y))
#define INT_IDiv y == -1 ? S(0u - U(x)) : x / y
#define INT_Mod y == -1 ? 0 : x % y
#define INT_Shl S(U(x) << (U(y) & 31))
#define INT_Shr S(U(x) >> (U(y) & 31))
#define INT_And x & y
#define INT_Or x | y
#define INT_Xor x ^ y

// Carried results (see bin_forms.def): Spare's low four bits are the form's operand mode, bits 4-5 the field that
// takes the result of the form before (1 A, 2 B, 3 X), bit 6 whether the form hands its own result to the next.
constexpr uint8_t kCarryIn = 0x30, kCarryOut = 0x40;
// A carrying form's handler among its carry handlers: the field it takes, whether it hands on, whether its
// other operand is an integer of the code (the FK and SK modes), and where its operands lie (all in the frame,
// all among the statics, or either: the modes FF, FK and FF with displacements, SS, SK and SS with them, others).
inline int CarryIndex(const TCode& c) {
  const int mode = c.Spare & 15;
  const int where = mode == 0 || mode == 6 || mode == 8 ? 0 : mode == 3 || mode == 7 || mode == 11 ? 1 : 2;
  return (((c.Spare & kCarryIn) >> 4) * 4 + ((c.Spare & kCarryOut) ? 2 : 0) + (mode == 6 || mode == 7 ? 1 : 0)) * 3 + where;
}
// The operand that holds the value a form takes from the form before, when that value is written out.
inline TOperand CarriedField(const TCode& c) {
  const int in = (c.Spare & kCarryIn) >> 4;
  return in == 1 ? c.A : in == 2 ? c.B : c.X;
}
// A form that met other kinds than integers stops carrying: it, the form that hands it a value and the form it
// hands one to go back to their general forms and their own operand modes (the value lies in its slot again).
void Uncarry(TCode& c, void* const* general) {
  if (c.Spare & kCarryIn) {
    TCode& p = *(&c - 1);
    p.Spare = static_cast<uint8_t>(p.Spare & ~kCarryOut);
    p.Handler = general[p.Form];
  }
  if (c.Spare & kCarryOut) {
    TCode& n = *(&c + 1);
    n.Spare = static_cast<uint8_t>(n.Spare & ~kCarryIn);
    n.Handler = general[n.Form];
  }
  c.Spare &= 15;
  c.Handler = general[c.Form];
}

// The same pointer, but one the compiler cannot tell is the same: the other path of a kind form reads again what
// its straight path tested, so that the straight path keeps its one compare against memory.
template <class T>
inline T* Opaque(T* p) {
  asm("" : "+r"(p));
  return p;
}

}  // namespace

// The main block's and the unit start's temporaries lie among the statics (bin_translate.cpp): a run inside
// another one (a host object calling back into the program) gives the outer run's back when it ends, and the
// outermost run lets their values go, as a frame's slots go with the frame.
void TBinProg::Run() {
  // every entry from outside passes here: an outside caller may itself run inside this or another program
  CheckNativeStack();
  EnsureTranslated();
  struct Temps {
    TBinProg& P;
    std::vector<Variant> Outer;
    const bool Nested;
    ~Temps() {
      Variant* const t = P.FStatics.data() + P.FTempStatics;
      for (size_t k = 0; k < P.FStatics.size() - P.FTempStatics; ++k)
        if (Nested)
          t[k] = Outer[k];
        else
          t[k].Clear();
    }
  } temps{*this, {}, FRunDepth > 0};
  if (temps.Nested) temps.Outer.assign(FStatics.begin() + static_cast<ptrdiff_t>(FTempStatics), FStatics.end());
  Execute(false);
}

// Each handler ends by dispatching the next form itself.
#define NEXT goto*(ip++)->Handler
// From inside a block whose locals have destructors: the indirect jump would leave them without running the
// destructors, so leave the block first.
#define NEXT_OUT goto L_next
// A jump's target: its distance in bytes from the record that holds it.
#define TARGET(p) reinterpret_cast<const TCode*>(reinterpret_cast<const char*>(p) + (p)->X)
// Operands. A frame slot is its byte offset from the frame; a static its byte offset plus 1 from the statics,
// which gb holds less 1, so that neither needs masking; a by-reference parameter's slot (its offset plus 2) gives
// the variable it refers to. OF a frame slot, OS a static, OX either, OV any.
#define OF(o) reinterpret_cast<Variant*>(reinterpret_cast<char*>(fp) + (o))
#define OS(o) reinterpret_cast<Variant*>(gb + (o))
#define OX(o) reinterpret_cast<Variant*>((((o) & kStaticOperand) ? gb : reinterpret_cast<char*>(fp)) + (o))
#define OV(o) (__builtin_expect(((o) & kRefOperand) != 0, 0) ? &OF((o) & ~15)->Deref() : OX(o))
// The kind forms come in six operand modes, which the loader picks for each form: its own variables (D and A
// of a value, A of a branch) frame slots or statics, its other operand a frame slot or a static (FF, FS, SF, SS);
// frame slots and statics mixed otherwise (X); or a by-reference parameter's variable among them (V). MODES
// makes a handler in each: M the mode's letters, DA and BB the accessors of the form's own variables and of its
// other operand. An element form whose indexes carry displacements takes the same modes plus 8, whose handlers
// add them (so that the others pay nothing for them).
#define MODES(MACRO, ...)            \
  MACRO(FF, OF, OF, __VA_ARGS__)     \
  MACRO(FS, OF, OS, __VA_ARGS__)     \
  MACRO(SF, OS, OF, __VA_ARGS__)     \
  MACRO(SS, OS, OS, __VA_ARGS__)     \
  MACRO(X, OX, OX, __VA_ARGS__)      \
  MACRO(V, OV, OV, __VA_ARGS__)
// The modes of an integer form whose other operand is an integer in the code: its own variables frame slots (FK)
// or statics (SK).
#define MODES_K(MACRO, ...)      \
  MACRO(FK, OF, __VA_ARGS__)     \
  MACRO(SK, OS, __VA_ARGS__)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)
// Around code that may use the value stack or the frame, or ask for the instruction being run.
#define OUT                \
  FStack.SetNext(sp);      \
  FFrame = fp;             \
  FCurrent = d->Src
#define BACK             \
  sp = FStack.Next();    \
  fp = FFrame
// A stop the host asked for (from another thread, or a signal's) ends the run at the next backward jump or
// call: every loop and every recursion passes one. The run ends with a script error no try block can catch.
#define CHECK_STOP_REQUEST \
  if (__builtin_expect(stopRequested->load(std::memory_order_relaxed), 0)) goto L_stop_requested
#define JUMP(t)                           \
  do {                                    \
    const TCode* const to_ = (t);         \
    if (to_ <= d) CHECK_STOP_REQUEST;     \
    ip = to_;                             \
  } while (0)
// A stop is asked for only from code the machine calls out to (the runner's error handling, host objects).
#define CHECK_STOP \
  if (FStop) {     \
    FPC = -1;      \
    return;        \
  }
// After the general form: the form for the kinds it met, when the form has one, in the form's operand mode. A
// carrying form has its integer form only: other kinds end its carrying.
#define QUICKEN(TA, TB)                                                                                      \
  if (!FPlain) {                                                                                             \
    const int k_ = KindOf(TA, TB);                                                                           \
    if (UNLIKELY(d->Spare >= 16)) HAND_ON(k_ == 0);                                                          \
    if (d->Spare >= 16) {                                                                                    \
      if (void* const h_ = kCarry[d->Form][CarryIndex(*d)]) const_cast<TCode*>(d)->Handler = h_;            \
    } else if (k_ >= 0 && kKinds[d->Form][k_][d->Spare]) {                                                   \
      const_cast<TCode*>(d)->Handler = kKinds[d->Form][k_][d->Spare];                                       \
    }                                                                                                        \
  }

// After an element's general form took an array of variants (K 0) or a text (K 2, a read) at integer indexes:
// the kind form for them; a carrying form's when the value read or stored (INT) is an integer.
#define QUICKEN_ELEMENT(BASE, K, INT)                                                                   \
  if (!FPlain) {                                                                                        \
    const bool own_ = &(BASE) == OV(d->Form == fIndexPut || d->Form == fIndexPut2 ? d->D : d->A);        \
    if (UNLIKELY(d->Spare >= 16)) HAND_ON((K) == 0 && (INT) && own_);                                   \
    if (!own_) {                                                                                        \
    } else if (d->Spare >= 16) {                                                                        \
      if (void* const h_ = kCarry[d->Form][CarryIndex(*d)]) const_cast<TCode*>(d)->Handler = h_;       \
    } else if (kKinds[d->Form][K][d->Spare]) {                                                          \
      const_cast<TCode*>(d)->Handler = kKinds[d->Form][K][d->Spare];                                   \
    }                                                                                                   \
  }
// A carrying form's general form after it ran on integers (INTS): its result, in its slot, is handed on as its
// integer form would; after other kinds the form stops carrying.
#define HAND_ON(INTS)                                                                     \
  do {                                                                                    \
    if (!(INTS) || ((d->Spare & kCarryOut) && !OX(d->D)->IsFastInt()))                    \
      Uncarry(*const_cast<TCode*>(d), kGeneral);                                          \
    else if (d->Spare & kCarryOut)                                                        \
      ci = OX(d->D)->RawInt();                                                            \
  } while (0)
// The general form of a form that takes a carried value: the value goes into its slot first (the general forms
// read every operand where it lies).
#define TAKE_CARRY \
  if (UNLIKELY(d->Spare & kCarryIn)) OX(CarriedField(*d))->SetInt(ci);

// An element read where forms after it read variables where they lie (FHeldReads): a default property runs code,
// which may change what an element write after the read is to take as its indexes, or the array a read after it
// is to read, so the read keeps them first (what a read before it kept stays) and sets those forms to their
// general forms, which take them.
void TBinProg::IndexGetHolding(const TCode& d, const Variant& base, const Variant* const* index, int32_t count,
                               Variant& result, void* const* general) {
  if (!base.Deref().IsDispatch()) {
    IndexGet(base, index, count, result);
    return;
  }
  // the operands as the machine finds them (the run is out: FFrame is its frame)
  char* const gb = reinterpret_cast<char*>(FStatics.data()) - kStaticOperand;
  Variant* const fp = FFrame;
  const int32_t at = static_cast<int32_t>(&d - FCode.data());
  std::vector<TKept> keep;
  for (auto h = std::lower_bound(FHeldReads.begin(), FHeldReads.end(), at,
                                 [](const THeldRead& x, int32_t g) { return x.Get < g; });
       h != FHeldReads.end() && h->Get == at; ++h) {
    const TCode* const user = &d + (h->Put - h->Get);
    for (uint8_t k = 0; k < 3; ++k) {
      if (!(h->Mask >> k & 1)) continue;
      bool kept = false;
      for (const TKept& e : FKept) kept = kept || (e.User == user && e.Field == k);
      if (!kept) keep.push_back({user, k, Variant(OV(k == 0 ? user->A : k == 1 ? user->B : user->A)->Deref())});
    }
  }
  // code run by the property starts with nothing kept and leaves this run's as it found them
  std::vector<TKept> outer = std::move(FKept);
  FKept.clear();
  try {
    IndexGet(base, index, count, result);
  } catch (...) {
    FKept = std::move(outer);
    throw;
  }
  FKept = std::move(outer);
  for (TKept& e : keep) {
    const_cast<TCode*>(e.User)->Handler = general[e.User->Form];
    FKept.push_back(std::move(e));
  }
}

// The general forms of an element read and an element write, out of the run so that their locals and calls
// cost the hot handlers nothing (the run is out: FFrame is its frame).
void TBinProg::ElementGet(const TCode& d, void* const* general) {
  char* const gb = reinterpret_cast<char*>(FStatics.data()) - kStaticOperand;
  Variant* const fp = FFrame;
  Variant r;
  ElementRead(d, general, r);
  OV(d.D)->MoveFrom(r);
}

void TBinProg::ElementRead(const TCode& d, void* const* general, Variant& r) {
  char* const gb = reinterpret_cast<char*>(FStatics.data()) - kStaticOperand;
  Variant* const fp = FFrame;
  Variant scratch[2];
  const Variant* index[kMostIndexes];
  int32_t count = d.Form == fIndexGet2 ? 2 : 1;
  if (d.Form == fIndexGetN) {
    count = d.B;
    index[0] = &scratch[0];  // no index at all: the first reads Empty
    for (int32_t k = 0; k < std::min(count, kMostIndexes); ++k) index[k] = OV(FLists[static_cast<size_t>(d.X + k)]);
  } else {
    index[0] = OV(d.B);
    if (count == 2) index[1] = OV(d.X);
    ShiftIndexes(d, index, scratch);
  }
  // the array an element read before it kept for it, where that read ran code
  Variant keptBase;
  const Variant* base = OV(d.A);
  if (UNLIKELY(!FKept.empty()) && TakeKept(&d, 2, keptBase)) base = &keptBase;
  if (UNLIKELY(!FHeldReads.empty())) {
    IndexGetHolding(d, *base, index, count, r, general);
  } else if (d.Form == fIndexGet2 || d.Form == fIndexGetN || !DefaultElement(d, *base, index[0], nullptr, &r)) {
    IndexGet(*base, index, count, r);
  }
}

namespace {
std::atomic<uint64_t> gElementTestsRunGeneral{0};
}  // namespace

uint64_t ElementTestsRunGeneral() { return gElementTestsRunGeneral.load(std::memory_order_relaxed); }

int TBinProg::ElementTest(const TCode& d, void* const* general) {
  gElementTestsRunGeneral.store(gElementTestsRunGeneral.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  char* const gb = reinterpret_cast<char*>(FStatics.data()) - kStaticOperand;
  Variant* const fp = FFrame;
  Variant e;
  ElementRead(d, general, e);
  // the kind form takes the site where the element lies in a one-dimensional array of variants at an integer
  // index, whatever the values (as its ELEMENT_AT tests)
  const Variant* const base = OV(d.A);
  const bool kinds = base->VType() == (varArray | varVariant) && OV(d.B)->IsFastInt() && base->RawArray()->Dims == 1;
  return ElementTestOn(d, e, *OV(d.D)) | kinds << 1;
}

namespace {
// The short cut of an `and`: False or the integer 0.
inline bool ShortCutTaken(const Variant& v) { return (v.IsBoolean() && !v.RawBool()) || (v.IsFastInt() && v.RawInt() == 0); }
}  // namespace

bool TBinProg::ElementTestOn(const TCode& d, const Variant& element, Variant& into) {
  // which of the forms the test stands for runs: its errors are that form's
  enum { kRead, kNot, kAnd, kIf } step = kRead;
  try {
    if (d.Form == fElemShort) {
      // the read's value, or its `not`, into D: a number as it lies, a text (or anything holding a share)
      // through one copy of its own
      if (element.VType() < varOleStr) {
        into.Assign(element);
        if (d.Flags & 1) {
          step = kNot;
          VarNot(into);
        }
      } else {
        Variant e(element);
        if (d.Flags & 1) {
          step = kNot;
          VarNot(e);
        }
        into.MoveFrom(e);
      }
      return ShortCutTaken(into);
    }
    Variant e(element);  // what the `not` and the `and` run may change the array
    if (d.Flags & 1) {
      step = kNot;
      VarNot(e);
    }
    step = kAnd;
    if (d.Form == fElemAndShort) {
      VarBinaryOp(into, e, TVarOp::And);
      return ShortCutTaken(into);
    }
    // JumpIfFalseAnd's test
    Variant t;
    t.Assign(into);
    VarBinaryOp(t, e, TVarOp::And);
    if (t.IsBoolean()) return !t.RawBool();
    step = kIf;
    VarNot(t);
    return t.AsBoolean();
  } catch (...) {
    if (step != kRead) {
      const int32_t at = static_cast<int32_t>(&d - FCode.data());
      const TElementTest& srcs = *std::lower_bound(FElementTests.begin(), FElementTests.end(), at,
                                                   [](const TElementTest& x, int32_t a) { return x.At < a; });
      FRaisedAt = step == kNot ? srcs.Not : step == kAnd ? srcs.And : srcs.If;
    }
    throw;
  }
}

void TBinProg::ElementPut(const TCode& d) {
  char* const gb = reinterpret_cast<char*>(FStatics.data()) - kStaticOperand;
  Variant* const fp = FFrame;
  Variant scratch[2];
  const Variant* index[kMostIndexes];
  int32_t count = d.Form == fIndexPut2 ? 2 : 1;
  TOperand value = d.Form == fIndexPut2 ? d.X : d.B;
  // the indexes an element read that ran code kept for this write
  Variant kept[2];
  uint8_t held = 0;
  if (!FKept.empty()) {
    for (uint8_t k = 0; k < 2; ++k)
      if (TakeKept(&d, k, kept[k])) held |= static_cast<uint8_t>(1 << k);
    DropHeld();
  }
  if (d.Form == fIndexPutN) {
    count = d.B - 1;
    // no index at all: the first is the value, as the list holds it
    for (int32_t k = 0; k < std::min(std::max(count, 1), kMostIndexes); ++k)
      index[k] = OV(FLists[static_cast<size_t>(d.X + k)]);
    value = FLists[static_cast<size_t>(d.X + count)];
  } else {
    index[0] = held & 1 ? &kept[0] : OV(d.A);
    if (count == 2) index[1] = held & 2 ? &kept[1] : OV(d.B);
    ShiftIndexes(d, index, scratch);
  }
  if (d.Form != fIndexPut || !DefaultElement(d, *OV(d.D), index[0], OV(value), nullptr))
    IndexPut(*OV(d.D), index, count, *OV(value));
}

// The handlers lie at the same places within their pages whatever the code before them: the run starts a page of
// its own. (Moved by a few hundred bytes with nothing in it changed, it ran some programs a third slower at the
// same instruction counts.)
[[gnu::aligned(4096)]] void TBinProg::Execute(bool threadOnly) {
  // the general form of each form, and its kind forms (I, R, T, B) in each operand mode (F, S, V)
  static void* kGeneral[kFormCount];
  static void* kKinds[kFormCount][4][16];
  static void* kCarry[kFormCount][48];  // the integer forms of carrying forms (CarryIndex)
  static void* kMoves[6];
  static void* kCalls[6];
  static void* kReturns[2];  // without, with try blocks
  static bool kReady = false;
  if (!kReady) {
#define FORM(name, cls, reads, writes, kinds) kGeneral[f##name] = &&L_##name;
#include "script/bin_forms.def"
#undef FORM
// the six operand modes from mode m on, their handlers' names ending in D
#define KIND_AT(name, k, K, m, D)                         \
  kKinds[f##name][k][m] = &&L_##name##_##K##FF##D;        \
  kKinds[f##name][k][m + 1] = &&L_##name##_##K##FS##D;    \
  kKinds[f##name][k][m + 2] = &&L_##name##_##K##SF##D;    \
  kKinds[f##name][k][m + 3] = &&L_##name##_##K##SS##D;    \
  kKinds[f##name][k][m + 4] = &&L_##name##_##K##X##D;     \
  kKinds[f##name][k][m + 5] = &&L_##name##_##K##V##D;
#define KIND(name, k, K) KIND_AT(name, k, K, 0, )
#define KINDS__(name)
#define KINDS_I(name) KIND(name, 0, I)
#define KINDS_R(name) KIND(name, 1, R)
#define KINDS_B(name) KIND(name, 3, B)
#define KINDS_IR(name) KINDS_I(name) KINDS_R(name)
#define KINDS_IB(name) KINDS_I(name) KINDS_B(name)
#define KINDS_IT(name) KINDS_I(name) KIND(name, 2, T)
#define KINDS_IRT(name) KINDS_IR(name) KIND(name, 2, T)
#define KINDS_IRTB(name) KINDS_IRT(name) KINDS_B(name)
#define FORM(name, cls, reads, writes, kinds) KINDS_##kinds(name)
#include "script/bin_forms.def"
#undef FORM
#undef KIND
    // an integer in the code as the other operand (modes FK, SK): the integer forms read it from the record;
    // the other kinds read it where it lies, as in the FS and SS modes
    for (int f = 0; f < kFormCount; ++f)
      for (int k = 0; k < 4; ++k) kKinds[f][k][6] = kKinds[f][k][1], kKinds[f][k][7] = kKinds[f][k][3];
#define KCONST(name)                               \
  kKinds[f##name][0][6] = &&L_##name##_IFK;        \
  kKinds[f##name][0][7] = &&L_##name##_ISK;
    KCONST(Add) KCONST(Sub) KCONST(Mul) KCONST(IDiv) KCONST(Mod) KCONST(Shl) KCONST(Shr) KCONST(And) KCONST(Or)
    KCONST(Xor) KCONST(CmpEQ) KCONST(CmpNE) KCONST(CmpLT) KCONST(CmpLE) KCONST(CmpGT) KCONST(CmpGE) KCONST(BrEQ)
    KCONST(BrNE) KCONST(BrLT) KCONST(BrLE) KCONST(BrGT) KCONST(BrGE) KCONST(BrNotLT) KCONST(BrNotLE) KCONST(BrNotGT)
    KCONST(BrNotGE) KCONST(ForUp) KCONST(ForDown)
#undef KCONST
    for (int m = 0; m < 8; ++m) kKinds[fDiv][0][m] = kKinds[fDiv][1][m];  // two integers divide as reals
    // element forms whose indexes carry displacements (modes 8 .. 13): the same modes adding them
    KIND_AT(IndexGet, 0, I, 8, D) KIND_AT(IndexGet2, 0, I, 8, D) KIND_AT(IndexPut, 0, I, 8, D)
    KIND_AT(IndexPut2, 0, I, 8, D) KIND_AT(IndexGet, 2, T, 8, D)
    // the element tests add their displacement in every mode
    KIND_AT(ElemShort, 3, B, 8, ) KIND_AT(ElemAndShort, 3, B, 8, ) KIND_AT(ElemAndIf, 3, B, 8, )
#undef KIND_AT
    // the carry handlers, named by the field that takes a value, whether the result goes on, and K
#define CARRY(name, in, out, k)                                          \
  kCarry[f##name][(in * 4 + out * 2 + k) * 3] = &&L_##name##_C##in##out##k##F;     \
  kCarry[f##name][(in * 4 + out * 2 + k) * 3 + 1] = &&L_##name##_C##in##out##k##S; \
  kCarry[f##name][(in * 4 + out * 2 + k) * 3 + 2] = &&L_##name##_C##in##out##k##X;
#define CARRIES(name, divides)                                                                                \
  CARRY(name, 0, 1, 0) CARRY(name, 0, 1, 1) CARRY(name, 1, 0, 0) CARRY(name, 1, 0, 1) CARRY(name, 1, 1, 0) \
  CARRY(name, 1, 1, 1) CARRY(name, 2, 0, 0) CARRY(name, 2, 1, 0)
    INTEGER_OPERATIONS(CARRIES)
    CARRY(IndexGet, 0, 1, 0) CARRY(IndexGet2, 0, 1, 0) CARRY(IndexPut, 2, 0, 0) CARRY(IndexPut2, 3, 0, 0)
#define CARRIED_COMPARE(name) CARRY(name, 1, 0, 0) CARRY(name, 1, 0, 1) CARRY(name, 2, 0, 0)
    CARRIED_COMPARE(CmpEQ) CARRIED_COMPARE(CmpNE) CARRIED_COMPARE(CmpLT) CARRIED_COMPARE(CmpLE)
    CARRIED_COMPARE(CmpGT) CARRIED_COMPARE(CmpGE) CARRIED_COMPARE(BrEQ) CARRIED_COMPARE(BrNE)
    CARRIED_COMPARE(BrLT) CARRIED_COMPARE(BrLE) CARRIED_COMPARE(BrGT) CARRIED_COMPARE(BrGE)
    CARRIED_COMPARE(BrNotLT) CARRIED_COMPARE(BrNotLE) CARRIED_COMPARE(BrNotGT) CARRIED_COMPARE(BrNotGE)
#undef CARRIED_COMPARE
#undef CARRIES
#undef CARRY
    kMoves[0] = &&L_Move_FF;
    kMoves[1] = &&L_Move_FS;
    kMoves[2] = &&L_Move_SF;
    kMoves[3] = &&L_Move_SS;
    kMoves[4] = &&L_Move_X;
    kMoves[5] = &&L_Move;
    kCalls[0] = &&L_Call0;
    kCalls[1] = &&L_Call1;
    kCalls[2] = &&L_Call2;
    kCalls[3] = &&L_Call3;
    kCalls[4] = &&L_Call4;
    kCalls[5] = &&L_Call;
    kReturns[0] = &&L_Return;
    kReturns[1] = &&L_ReturnTry;
    kReady = true;
  }
  if (threadOnly) {
    for (TCode& c : FCode)
      c.Handler = c.Form == fReturn ? kReturns[c.Flags ? 1 : 0]
                  : FPlain ? kGeneral[c.Form]
                  : c.Form == fMove ? kMoves[c.Spare]
                  : c.Form == fCall ? kCalls[std::min(c.Flags & 7, 5)]
                                    : kGeneral[c.Form];
    return;
  }
  ++FRunDepth;
  struct Depth {
    int32_t& D;
    ~Depth() { --D; }
  } depth{FRunDepth};
  FStop = false;
  if (FPC < 0) FPC = 0;
  const TCode* ip = At(FPC);
  // the form being run lies just before the next one: one register for both
#define d (ip - 1)
  char* const gb = reinterpret_cast<char*>(FStatics.data()) - kStaticOperand;
  Variant* fp = FFrame;
  Variant* sp = FStack.Next();
  // the integer a carrying form hands to the next one
  int32_t ci = 0;
  const std::atomic<bool>* const stopRequested = &platform::detail::gStopRequested;
  for (;;) {
    try {
      ++ip;
      goto* d->Handler;
      {
          L_next:
            NEXT;

// ---- values
          L_Move: {
            Variant* const t = OV(d->D);
            const Variant* const a = OV(d->A);
            if (t != a) t->Assign(*a);
            NEXT;
          }
// a plain value over a plain value writes only the payload where the kind stays
#define MOVE(M, DA, BB)                                   \
  L_Move_##M: {                                           \
    Variant* const t = DA(d->D);                          \
    const Variant* const a = BB(d->A);                    \
    if ((t->VType() | a->VType()) < varOleStr)            \
      CopyPlainOver(*t, *a);                              \
    else if (t != a)                                      \
      t->Assign(*a);                                      \
    NEXT;                                                 \
  }
          MOVE(FF, OF, OF)
          MOVE(FS, OF, OS)
          MOVE(SF, OS, OF)
          MOVE(SS, OS, OS)
          MOVE(X, OX, OX)
#undef MOVE
// t := a op b by the variant rules (t may be a or b), then the form for the kinds met
#define GENERAL(NAME, VOP)                                   \
  L_##NAME: {                                                \
    TAKE_CARRY                                               \
    Variant* const a = OV(d->A);                             \
    const Variant* const b = OV(d->B);                       \
    Variant* const t = OV(d->D);                             \
    const uint16_t ta = a->VType(), tb = b->VType();         \
    if (t == a) {                                            \
      VarBinaryOp(*t, *b, VOP);                              \
    } else {                                                 \
      Variant r;                                             \
      r.Assign(*a);                                          \
      VarBinaryOp(r, *b, VOP);                               \
      t->MoveFrom(r);                                        \
    }                                                        \
    QUICKEN(ta, tb);                                         \
    NEXT_OUT;                                                \
  }
// two 32-bit integers, wrapping (DIV: a divisor of 0 goes to the general form for its error)
#define INTEGERS(M, DA, BB, NAME, EXPR, DIV)                     \
  L_##NAME##_I##M: {                                             \
    const Variant* const a = DA(d->A);                           \
    const Variant* const b = BB(d->B);                           \
    if (UNLIKELY(!a->IsFastInt() || !b->IsFastInt())) goto L_##NAME; \
    const int32_t x = a->RawInt(), y = b->RawInt();              \
    if (DIV && UNLIKELY(y == 0)) goto L_##NAME;                  \
    DA(d->D)->SetInt(EXPR);                                      \
    NEXT;                                                        \
  }
// the same with the other operand an integer in the code, which the record holds in X (never a divisor 0: the
// loader leaves that to the general form, which raises the error)
#define INTEGERS_K(M, DA, NAME, EXPR, DIV)                       \
  L_##NAME##_I##M: {                                             \
    const Variant* const a = DA(d->A);                           \
    if (UNLIKELY(!a->IsFastInt())) goto L_##NAME;                \
    const int32_t x = a->RawInt(), y = d->X;                     \
    DA(d->D)->SetInt(EXPR);                                      \
    NEXT;                                                        \
  }
#define REALS(M, DA, BB, NAME, OP)                               \
  L_##NAME##_R##M: {                                             \
    const Variant* const a = DA(d->A);                           \
    const Variant* const b = BB(d->B);                           \
    double x, y;                                                 \
    if (UNLIKELY(!FloatPair(*a, *b, x, y))) goto L_##NAME;       \
    DA(d->D)->SetDouble(x OP y);                                 \
    NEXT;                                                        \
  }
#define BOOLEANS(M, DA, BB, NAME, OP)                            \
  L_##NAME##_B##M: {                                             \
    const Variant* const a = DA(d->A);                           \
    const Variant* const b = BB(d->B);                           \
    if (UNLIKELY(!a->IsBoolean() || !b->IsBoolean())) goto L_##NAME; \
    DA(d->D)->SetBool(a->RawBool() OP b->RawBool());             \
    NEXT;                                                        \
  }
// two texts: the result appends to a copy of the left one (in place when it is the left one)
#define TEXTS(M, DA, BB, NAME)                                                                        \
  L_##NAME##_T##M: {                                                                                  \
    Variant* const a = DA(d->A);                                                                      \
    const Variant* const b = BB(d->B);                                                                \
    Variant* const t = DA(d->D);                                                                      \
    if (UNLIKELY(a->VType() != varString || b->VType() != varString || t == b)) goto L_##NAME;         \
    if (t != a) t->Assign(*a);                                                                        \
    t->AppendText(b->TextView());                                                                     \
    NEXT;                                                                                             \
  }
// numbers divide as reals; a divisor of 0 goes to the variant rules for their error
#define DIVIDE(M, DA, BB, NAME)                                                                       \
  L_##NAME##_R##M: {                                                                                  \
    const Variant* const a = DA(d->A);                                                                \
    const Variant* const b = BB(d->B);                                                                \
    const uint16_t ta = a->VType(), tb = b->VType();                                                  \
    if (UNLIKELY((ta != varInteger && ta != varDouble) || (tb != varInteger && tb != varDouble))) goto L_##NAME; \
    const double y = tb == varDouble ? b->RawDouble() : b->RawInt();                                  \
    if (UNLIKELY(y == 0)) goto L_##NAME;                                                              \
    DA(d->D)->SetDouble((ta == varDouble ? a->RawDouble() : a->RawInt()) / y);                        \
    NEXT;                                                                                             \
  }
          GENERAL(Add, TVarOp::Add)
          MODES(INTEGERS, Add, INT_Add, false)
          MODES_K(INTEGERS_K, Add, INT_Add, false)
          MODES(REALS, Add, +)
          MODES(TEXTS, Add)
          GENERAL(Sub, TVarOp::Subtract)
          MODES(INTEGERS, Sub, INT_Sub, false)
          MODES_K(INTEGERS_K, Sub, INT_Sub, false)
          MODES(REALS, Sub, -)
          GENERAL(Mul, TVarOp::Multiply)
          MODES(INTEGERS, Mul, INT_Mul, false)
          MODES_K(INTEGERS_K, Mul, INT_Mul, false)
          MODES(REALS, Mul, *)
          GENERAL(Div, TVarOp::Divide)
          MODES(DIVIDE, Div)
          GENERAL(IDiv, TVarOp::IntDivide)
          MODES(INTEGERS, IDiv, INT_IDiv, true)
          MODES_K(INTEGERS_K, IDiv, INT_IDiv, true)
          GENERAL(Mod, TVarOp::Modulus)
          MODES(INTEGERS, Mod, INT_Mod, true)
          MODES_K(INTEGERS_K, Mod, INT_Mod, true)
          GENERAL(Shl, TVarOp::ShiftLeft)
          MODES(INTEGERS, Shl, INT_Shl, false)
          MODES_K(INTEGERS_K, Shl, INT_Shl, false)
          GENERAL(Shr, TVarOp::ShiftRight)
          MODES(INTEGERS, Shr, INT_Shr, false)
          MODES_K(INTEGERS_K, Shr, INT_Shr, false)
          L_And:
          L_Or: {
            // an `and` or `or` that took in its short cut (Flags 0x40): where its left side decides, that side
            // is the result; else the operation by the variant rules
            TAKE_CARRY
            const Variant* const a = OV(d->A);
            const bool decides = d->Form == fAnd ? (a->IsBoolean() && !a->RawBool()) || (a->IsFastInt() && a->RawInt() == 0)
                                                 : (a->IsBoolean() && a->RawBool()) || (a->IsFastInt() && a->RawInt() == -1);
            if ((d->Flags & 0x40) && decides) {
              Variant* const t = OV(d->D);
              if (t != a) t->Assign(*a);
              if (UNLIKELY(d->Spare >= 16)) HAND_ON(true);
              NEXT;
            }
            if (d->Form == fAnd) goto L_AndGeneral;
            goto L_OrGeneral;
          }
          GENERAL(AndGeneral, TVarOp::And)
          MODES(INTEGERS, And, INT_And, false)
          MODES_K(INTEGERS_K, And, INT_And, false)
          MODES(BOOLEANS, And, &&)
          GENERAL(OrGeneral, TVarOp::Or)
          MODES(INTEGERS, Or, INT_Or, false)
          MODES_K(INTEGERS_K, Or, INT_Or, false)
          MODES(BOOLEANS, Or, ||)
          GENERAL(Xor, TVarOp::Xor)
          MODES(INTEGERS, Xor, INT_Xor, false)
          MODES_K(INTEGERS_K, Xor, INT_Xor, false)
          MODES(BOOLEANS, Xor, !=)
#undef GENERAL
#undef INTEGERS
#undef INTEGERS_K
#undef REALS
#undef BOOLEANS
#undef TEXTS
#undef DIVIDE
// A comparison, as a Boolean (SET) or as a branch that jumps when it holds, or when it does not (BRANCH(true)):
// the general form by the variant rules (TEST), the kind forms by the operator (OP). Reals that are NaN go to
// the variant rules, which order them as they do.
#define COMPARE(NAME, TEST, RESULT)                                                              \
  L_##NAME: {                                                                                    \
    TAKE_CARRY                                                                                   \
    const Variant* const a = OV(d->A);                                                           \
    const Variant* const b = OV(d->B);                                                           \
    const uint16_t ta = a->VType(), tb = b->VType();                                             \
    const bool r = TEST;                                                                         \
    QUICKEN(ta, tb);                                                                             \
    RESULT(OV);                                                                                  \
    NEXT;                                                                                        \
  }
#define COMPARE_KINDS(M, DA, BB, NAME, OP, RESULT)                                               \
  L_##NAME##_I##M: {                                                                             \
    const Variant* const a = DA(d->A);                                                           \
    const Variant* const b = BB(d->B);                                                           \
    if (UNLIKELY(!a->IsFastInt() || !b->IsFastInt())) goto L_##NAME;                             \
    const bool r = a->RawInt() OP b->RawInt();                                                   \
    RESULT(DA);                                                                                  \
    NEXT;                                                                                        \
  }                                                                                              \
  L_##NAME##_R##M: {                                                                             \
    const Variant* const a = DA(d->A);                                                           \
    const Variant* const b = BB(d->B);                                                           \
    double x, y;                                                                                 \
    if (UNLIKELY(!FloatPair(*a, *b, x, y) || x != x || y != y)) goto L_##NAME;                   \
    const bool r = x OP y;                                                                       \
    RESULT(DA);                                                                                  \
    NEXT;                                                                                        \
  }                                                                                              \
  L_##NAME##_T##M: {                                                                             \
    const Variant* const a = DA(d->A);                                                           \
    const Variant* const b = BB(d->B);                                                           \
    if (UNLIKELY(!a->IsText() || !b->IsText())) goto L_##NAME;                                   \
    bool r;                                                                                      \
    if constexpr (std::string_view(#OP) == "==" || std::string_view(#OP) == "!=")               \
      r = SameTexts(a->TextView(), b->TextView()) OP true;                                       \
    else                                                                                         \
      r = CompareTexts(a->TextView(), b->TextView()) OP 0;                                       \
    RESULT(DA);                                                                                  \
    NEXT;                                                                                        \
  }
// an integer against an integer in the code, which the record holds in X (a comparison's) or D (a branch's)
#define COMPARE_K(M, DA, NAME, OP, RESULT)                                                       \
  L_##NAME##_I##M: {                                                                             \
    const Variant* const a = DA(d->A);                                                           \
    if (UNLIKELY(!a->IsFastInt())) goto L_##NAME;                                                \
    const bool r = a->RawInt() OP RESULT##_K;                                                    \
    RESULT(DA);                                                                                  \
    NEXT;                                                                                        \
  }
// equality of two Booleans
#define COMPARE_BOOLEANS(M, DA, BB, NAME, OP, RESULT)                                            \
  L_##NAME##_B##M: {                                                                             \
    const Variant* const a = DA(d->A);                                                           \
    const Variant* const b = BB(d->B);                                                           \
    if (UNLIKELY(!a->IsBoolean() || !b->IsBoolean())) goto L_##NAME;                             \
    const bool r = a->RawBool() OP b->RawBool();                                                 \
    RESULT(DA);                                                                                  \
    NEXT;                                                                                        \
  }
#define SET(DA) DA(d->D)->SetBool(r)
#define SET_K d->X
#define JUMP_WHEN_K d->D
#define JUMP_UNLESS_K d->D
#define JUMP_WHEN(DA) \
  if (r) JUMP(TARGET(d))
#define JUMP_UNLESS(DA) \
  if (!r) JUMP(TARGET(d))
#define COMPARISON(NAME, OP, TEST, RESULT) \
  COMPARE(NAME, TEST, RESULT)              \
  MODES(COMPARE_KINDS, NAME, OP, RESULT)   \
  MODES_K(COMPARE_K, NAME, OP, RESULT)
          COMPARISON(CmpEQ, ==, ValuesEqual(*a, *b), SET)
          COMPARISON(CmpNE, !=, !ValuesEqual(*a, *b), SET)
          COMPARISON(CmpLT, <, Order(*a, *b) < 0, SET)
          COMPARISON(CmpLE, <=, Order(*a, *b) <= 0, SET)
          COMPARISON(CmpGT, >, Order(*a, *b) > 0, SET)
          COMPARISON(CmpGE, >=, Order(*a, *b) >= 0, SET)
          MODES(COMPARE_BOOLEANS, CmpEQ, ==, SET)
          MODES(COMPARE_BOOLEANS, CmpNE, !=, SET)
          COMPARISON(BrEQ, ==, ValuesEqual(*a, *b), JUMP_WHEN)
          COMPARISON(BrNE, ==, ValuesEqual(*a, *b), JUMP_UNLESS)
          MODES(COMPARE_BOOLEANS, BrEQ, ==, JUMP_WHEN)
          MODES(COMPARE_BOOLEANS, BrNE, ==, JUMP_UNLESS)
          COMPARISON(BrLT, <, Order(*a, *b) < 0, JUMP_WHEN)
          COMPARISON(BrLE, <=, Order(*a, *b) <= 0, JUMP_WHEN)
          COMPARISON(BrGT, >, Order(*a, *b) > 0, JUMP_WHEN)
          COMPARISON(BrGE, >=, Order(*a, *b) >= 0, JUMP_WHEN)
          COMPARISON(BrNotLT, <, Order(*a, *b) < 0, JUMP_UNLESS)
          COMPARISON(BrNotLE, <=, Order(*a, *b) <= 0, JUMP_UNLESS)
          COMPARISON(BrNotGT, >, Order(*a, *b) > 0, JUMP_UNLESS)
          COMPARISON(BrNotGE, >=, Order(*a, *b) >= 0, JUMP_UNLESS)
#undef COMPARISON
#undef COMPARE
#undef COMPARE_KINDS
#undef COMPARE_BOOLEANS
#undef COMPARE_K
// t := op a by the variant rules; t may be the variable an assignment takes the result into, so it is written
// only once the operation worked (a failed one leaves it as it was)
#define GENERAL_UNARY(NAME, VOP)    \
  L_##NAME: {                       \
    Variant* const a = OV(d->A);    \
    Variant* const t = OV(d->D);    \
    const uint16_t ta = a->VType(); \
    if (t == a) {                   \
      VOP(*t);                      \
    } else {                        \
      Variant r;                    \
      r.Assign(*a);                 \
      VOP(r);                       \
      t->MoveFrom(r);               \
    }                               \
    QUICKEN(ta, ta);                \
    NEXT;                           \
  }
          GENERAL_UNARY(Not, VarNot)
          GENERAL_UNARY(Neg, VarNegate)
#undef GENERAL_UNARY
// one value of a kind (TEST) into another (STORE)
#define UNARY(M, DA, BB, NAME, K, TEST, STORE) \
  L_##NAME##_##K##M: {                         \
    const Variant* const a = DA(d->A);         \
    if (UNLIKELY(!(TEST))) goto L_##NAME;      \
    DA(d->D)->STORE;                           \
    NEXT;                                      \
  }
          MODES(UNARY, Not, I, a->IsFastInt(), SetInt(~a->RawInt()))
          MODES(UNARY, Not, B, a->IsBoolean(), SetBool(!a->RawBool()))
          MODES(UNARY, Neg, I, a->IsFastInt(), SetInt(S(0u - U(a->RawInt()))))
          MODES(UNARY, Neg, R, a->VType() == varDouble, SetDouble(-a->RawDouble()))
#undef UNARY
          L_Like: {
            const Variant* const a = OV(d->A);
            const Variant* const b = OV(d->B);
            const bool r = LikeMatch(a->AsString(), b->AsString());
            OV(d->D)->SetBool(r);
            NEXT;
          }
          L_Between: {
            const Variant* const a = OV(d->A);
            const bool r = Order(*a, *OV(d->B)) >= 0 && Order(*a, *OV(d->X)) <= 0;
            OV(d->D)->SetBool(r);
            NEXT;
          }
          L_Math: {
            const double x = OV(d->A)->AsDouble();
            double r;
            switch (d->Flags + opCos) {
              case opCos: r = std::cos(x); break;
              case opSin: r = std::sin(x); break;
              case opExp: r = std::exp(x); break;
              case opLn: r = std::log(x); break;
              case opArcTan: r = std::atan(x); break;
              case opSqr: r = x * x; break;
              default: r = std::sqrt(x); break;
            }
            OV(d->D)->SetDouble(r);
            NEXT;
          }

// ---- elements
          L_IndexGet: {
            // an element of a one-dimensional array, a text's character, or the general access (an array kept for
            // it: the general access)
            if (UNLIKELY(!FKept.empty())) goto L_IndexGetAny;
            const Variant& base = OV(d->A)->Deref();
            const Variant* const index = OV(d->B);
            if (index->IsFastInt()) {
              const int32_t i = Shifted(index->RawInt(), d->X);
              if (const Variant* e = FastElement(base, &i, 1)) {
                TakeCopy(*OV(d->D), *e);
                QUICKEN_ELEMENT(base, 0, OV(d->D)->IsFastInt());
                NEXT;
              }
              if (base.IsText()) {
                const std::string_view text = base.TextView();
                const uint32_t k = U(i) - 1u;
                const bool plain = base.VType() == varString;
                OV(d->D)->SetText(k < text.size() ? text.substr(k, 1) : std::string_view());
                if (plain) {
                  QUICKEN_ELEMENT(base, 2, false);
                } else if (UNLIKELY(d->Spare >= 16)) {
                  HAND_ON(false);
                }
                NEXT;
              }
            }
            goto L_IndexGetAny;
          }
          L_IndexGet2: {
            if (UNLIKELY(!FKept.empty())) goto L_IndexGetAny;
            const Variant* const b = OV(d->B);
            const Variant* const x = OV(d->X);
            const Variant& base = OV(d->A)->Deref();
            if (b->IsFastInt() && x->IsFastInt()) {
              const int32_t index[2] = {Shifted(b->RawInt(), LowShift(*d)), Shifted(x->RawInt(), HighShift(*d))};
              if (const Variant* e = FastElement(base, index, 2)) {
                TakeCopy(*OV(d->D), *e);
                QUICKEN_ELEMENT(base, 0, OV(d->D)->IsFastInt());
                NEXT;
              }
            }
            goto L_IndexGetAny;
          }
          L_IndexGetN:
          L_IndexGetAny: {
            OUT;
            ElementGet(*d, kGeneral);
            if (UNLIKELY(d->Spare >= 16)) HAND_ON(true);
            BACK;
            CHECK_STOP;
            NEXT;
          }
          L_ElemShort:
          L_ElemAndShort:
          L_ElemAndIf: {
            OUT;
            const int r = ElementTest(*d, kGeneral);
            BACK;
            CHECK_STOP;
            if ((r & 2) && !FPlain && d->Spare < 16) const_cast<TCode*>(d)->Handler = kKinds[d->Form][3][d->Spare];
            if (r & 1) JUMP(TARGET(d));
            NEXT_OUT;
          }
// The element of a one-dimensional array of variants (BB) at an integer index (DA) plus Shift, as E; anything else
// goes to the general form GEN. The kind forms take Booleans on their straight path; an integer or nothing
// (every element before its first assignment) takes the path after it, which does what the read, the `not`, the
// `and` and the test do to such values: `not` is bitwise (of nothing -1), `and` of two values that are not both
// Booleans the integer of their bits (a Boolean -1 or 0, nothing 0). Any other value (a text, a real) is handed
// out of the run with the element already found, and the form stays.
#define ELEMENT_AT(GEN, DA, BB, E)                                                                     \
  const Variant* E##_;                                                                               \
  {                                                                                                  \
    const Variant* const base_ = BB(d->A);                                                           \
    const Variant* const index_ = DA(d->B);                                                          \
    if (UNLIKELY(base_->VType() != (varArray | varVariant) || !index_->IsFastInt())) goto GEN;      \
    const TVarArray* const a_ = base_->RawArray();                                                  \
    const uint64_t k_ = static_cast<uint64_t>(int64_t{index_->RawInt()} + d->Shift - a_->Near[0].Low); \
    if (UNLIKELY(a_->Dims != 1 || k_ >= static_cast<uint64_t>(a_->Near[0].Count))) goto GEN;        \
    E##_ = &a_->Data[k_];                                                                            \
  }                                                                                                  \
  const Variant& E = *E##_;
// The element E of another kind: the `not`, the `and` and the test out of the run (DA: D's accessor).
#define ELEMENT_OTHER(E, DA)                               \
  {                                                        \
    OUT;                                                   \
    const bool jump_ = ElementTestOn(*d, *(E), *DA(d->D)); \
    BACK;                                                  \
    CHECK_STOP;                                            \
    if (jump_) JUMP(TARGET(d));                            \
    NEXT;                                                  \
  }
// An integer, a Boolean or nothing as the integer `and` takes it, into X; anything else runs OTHER.
#define INTEGER_IMAGE(V, X, OTHER)         \
  int32_t X;                               \
  if (V.IsFastInt())                       \
    X = V.RawInt();                        \
  else if (V.IsBoolean())                  \
    X = V.RawBool() ? -1 : 0;              \
  else if (UNLIKELY(!V.IsEmpty()))         \
    OTHER                                  \
  else                                     \
    X = 0;
#define ELEM_SHORT(M, DA, BB, NAME)                                    \
  L_##NAME##_B##M: {                                                   \
    ELEMENT_AT(L_##NAME, DA, BB, e)                                    \
    if (__builtin_expect(e.IsBoolean(), 1)) {                          \
      const bool x = e.RawBool() != static_cast<bool>(d->Flags & 1);   \
      DA(d->D)->SetBool(x);                                            \
      if (!x) JUMP(TARGET(d));                                         \
      NEXT;                                                            \
    }                                                                  \
    const Variant& o = *Opaque(e_);                                    \
    int32_t x;                                                         \
    if (o.IsFastInt()) {                                               \
      x = o.RawInt();                                                  \
    } else if (UNLIKELY(!o.IsEmpty())) {                               \
      ELEMENT_OTHER(e_, DA)                                            \
    } else if (!(d->Flags & 1)) {                                      \
      DA(d->D)->Clear(); /* nothing passes the short cut */            \
      NEXT;                                                            \
    } else {                                                           \
      x = 0;                                                           \
    }                                                                  \
    if (d->Flags & 1) x = ~x;                                          \
    DA(d->D)->SetInt(x);                                               \
    if (x == 0) JUMP(TARGET(d));                                       \
    NEXT;                                                              \
  }
#define ELEM_AND_SHORT(M, DA, BB, NAME)                                \
  L_##NAME##_B##M: {                                                   \
    Variant* const acc = DA(d->D);                                     \
    ELEMENT_AT(L_##NAME, DA, BB, e)                                    \
    if (__builtin_expect(acc->IsBoolean() && e.IsBoolean(), 1)) {      \
      const bool x = e.RawBool() != static_cast<bool>(d->Flags & 1);   \
      const bool r = acc->RawBool() && x;                              \
      acc->SetBool(r);                                                 \
      if (!r) JUMP(TARGET(d));                                         \
      NEXT;                                                            \
    }                                                                  \
    INTEGER_IMAGE((*Opaque(acc)), a, ELEMENT_OTHER(e_, DA))            \
    INTEGER_IMAGE((*Opaque(e_)), x, ELEMENT_OTHER(e_, DA))             \
    if (d->Flags & 1) x = ~x;                                          \
    const int32_t r = a & x;                                           \
    acc->SetInt(r);                                                    \
    if (r == 0) JUMP(TARGET(d));                                       \
    NEXT;                                                              \
  }
#define ELEM_AND_IF(M, DA, BB, NAME)                                   \
  L_##NAME##_B##M: {                                                   \
    const Variant* const acc = DA(d->D);                               \
    ELEMENT_AT(L_##NAME, DA, BB, e)                                    \
    if (__builtin_expect(acc->IsBoolean() && e.IsBoolean(), 1)) {      \
      const bool x = e.RawBool() != static_cast<bool>(d->Flags & 1);   \
      if (!(acc->RawBool() && x)) JUMP(TARGET(d));                     \
      NEXT;                                                            \
    }                                                                  \
    INTEGER_IMAGE((*Opaque(acc)), a, ELEMENT_OTHER(e_, DA))            \
    INTEGER_IMAGE((*Opaque(e_)), x, ELEMENT_OTHER(e_, DA))             \
    if (d->Flags & 1) x = ~x;                                          \
    /* an integer takes the `if` only when it is -1 */                 \
    if ((a & x) != -1) JUMP(TARGET(d));                                \
    NEXT;                                                              \
  }
          MODES(ELEM_SHORT, ElemShort)
          MODES(ELEM_AND_SHORT, ElemAndShort)
          MODES(ELEM_AND_IF, ElemAndIf)
#undef ELEM_SHORT
#undef ELEM_AND_SHORT
#undef ELEM_AND_IF
#undef INTEGER_IMAGE
#undef ELEMENT_OTHER
#undef ELEMENT_AT
          L_IndexPut: {
            // an element of an unshared one-dimensional array, a value that is no array (the indexes an element
            // read that ran code kept for it: the general form)
            TAKE_CARRY
            if (UNLIKELY(!FKept.empty())) goto L_IndexPutAny;
            Variant& base = OV(d->D)->Deref();
            const Variant* const index = OV(d->A);
            const Variant* const value = OV(d->B);
            if (index->IsFastInt() && base.IsArray() && base.RawArray()->RefCount == 1 &&
                !value->Deref().IsArray()) {
              const int32_t i = Shifted(index->RawInt(), d->X);
              if (Variant* e = FastElement(base, &i, 1)) {
                e->Assign(*value);
                QUICKEN_ELEMENT(base, 0, value->IsFastInt());
                NEXT;
              }
            }
            goto L_IndexPutAny;
          }
          L_IndexPut2: {
            TAKE_CARRY
            if (UNLIKELY(!FKept.empty())) goto L_IndexPutAny;
            Variant& base = OV(d->D)->Deref();
            const Variant* const a = OV(d->A);
            const Variant* const b = OV(d->B);
            const Variant* const value = OV(d->X);
            if (a->IsFastInt() && b->IsFastInt() && base.IsArray() && base.RawArray()->RefCount == 1 &&
                !value->Deref().IsArray()) {
              const int32_t index[2] = {Shifted(a->RawInt(), LowShift(*d)), Shifted(b->RawInt(), HighShift(*d))};
              if (Variant* e = FastElement(base, index, 2)) {
                e->Assign(*value);
                QUICKEN_ELEMENT(base, 0, value->IsFastInt());
                NEXT;
              }
            }
            goto L_IndexPutAny;
          }
          L_IndexPutN:
          L_IndexPutAny: {
            OUT;
            ElementPut(*d);
            BACK;
            CHECK_STOP;
            NEXT;
          }
// Integer indexes into an array of variants: the array is the form's other operand, the indexes and the result
// or value its own variables (not through a reference: a by-reference operand takes the V mode); SHIFTS the
// indexes' displacements (a macro, called), added in 64 bits: an index that the 32-bit wrap of the integer Add
// would bring back into the bounds lies outside them here and goes to the general form, which wraps. Anything
// else, a shared array to write (WRITE: the share count and the dimensions tested in one load), an index out of
// bounds or an array element to store goes to the general form.
#define ELEMENT_AT(GEN, WRITE, BASE, OUT, SHIFTS, ...)                                                   \
  Variant* OUT;                                                                                       \
  {                                                                                                   \
    const Variant* const ix_[] = {__VA_ARGS__};                                                       \
    const int64_t by_[] = {SHIFTS()};                                                                 \
    constexpr int n_ = sizeof(ix_) / sizeof(ix_[0]);                                                  \
    static_assert(n_ <= 2, "the element forms read the bounds an array keeps inline");                \
    if (UNLIKELY((BASE)->VType() != (varArray | varVariant))) goto GEN;                               \
    TVarArray* const a_ = (BASE)->RawArray(); /* an array value always holds a block */              \
    if (WRITE) {                                                                                      \
      static_assert(offsetof(TVarArray, Dims) == offsetof(TVarArray, RefCount) + 4);                  \
      uint64_t head_;                                                                                 \
      std::memcpy(&head_, &a_->RefCount, 8);                                                          \
      if (UNLIKELY(head_ != (uint64_t{U(n_)} << 32 | 1u))) goto GEN;                                  \
    } else if (UNLIKELY(a_->Dims != n_)) {                                                            \
      goto GEN;                                                                                       \
    }                                                                                                 \
    size_t pos_ = 0;                                                                                  \
    for (int i_ = 0; i_ < n_; ++i_) {                                                                 \
      if (UNLIKELY(!ix_[i_]->IsFastInt())) goto GEN;                                                  \
      const TNearBound& b_ = a_->Near[i_];                                                            \
      const uint64_t k_ = static_cast<uint64_t>(int64_t{ix_[i_]->RawInt()} + by_[i_] - b_.Low);      \
      if (UNLIKELY(k_ >= static_cast<uint64_t>(b_.Count))) goto GEN;                                  \
      pos_ = pos_ * static_cast<size_t>(b_.Count) + static_cast<size_t>(k_);                          \
    }                                                                                                 \
    OUT = &a_->Data[pos_];                                                                            \
  }
#define GET_KIND(M, DA, BB, NAME, SHIFTED, SHIFTS, ...)                                               \
  L_##NAME##_I##M##SHIFTED: {                                                                         \
    const Variant* const base = BB(d->A);                                                             \
    ELEMENT_AT(L_##NAME, false, base, e, SHIFTS, __VA_ARGS__)                                         \
    TakeCopy(*DA(d->D), *e);                                                                          \
    NEXT;                                                                                             \
  }
// the value stored: a plain value field by field, anything else by assignment (an array through the general form)
#define PUT_KIND(M, DA, BB, NAME, VALUE, SHIFTED, SHIFTS, ...)                                        \
  L_##NAME##_I##M##SHIFTED: {                                                                         \
    Variant* const base = BB(d->D);                                                                   \
    const Variant* const value = VALUE;                                                               \
    ELEMENT_AT(L_##NAME, true, base, e, SHIFTS, __VA_ARGS__)                                          \
    if ((e->VType() | value->VType()) < varOleStr) {                                                  \
      CopyPlainOver(*e, *value);                                                                      \
    } else {                                                                                          \
      if (UNLIKELY(value->Deref().IsArray())) goto L_##NAME;                                          \
      e->Assign(*value);                                                                              \
    }                                                                                                 \
    NEXT;                                                                                             \
  }
// a character of a text (of 8-bit characters): the text is the form's other operand, the index and the result
// its own variables
#define TEXT_KIND(M, DA, BB, NAME, SHIFTED, SHIFTS)                                                  \
  L_##NAME##_T##M##SHIFTED: {                                                                         \
    const Variant* const base = BB(d->A);                                                             \
    const Variant* const index = DA(d->B);                                                            \
    if (UNLIKELY(base->VType() != varString || !index->IsFastInt())) goto L_##NAME;                   \
    const std::string_view text = base->TextView();                                                   \
    const uint32_t k_ = U(Shifted(index->RawInt(), SHIFTS())) - 1u;                                   \
    DA(d->D)->SetText(k_ < text.size() ? text.substr(k_, 1) : std::string_view());                   \
    NEXT;                                                                                             \
  }
#define NONE1() 0
#define NONE2() 0, 0
#define SHIFT1() d->X
#define SHIFT2() LowShift(*d), HighShift(*d)
#define GET1(M, DA, BB, NAME, D, S) GET_KIND(M, DA, BB, NAME, D, S##1, DA(d->B))
#define GET2(M, DA, BB, NAME, D, S) GET_KIND(M, DA, BB, NAME, D, S##2, DA(d->B), DA(d->X))
#define PUT1(M, DA, BB, NAME, D, S) PUT_KIND(M, DA, BB, NAME, DA(d->B), D, S##1, DA(d->A))
#define PUT2(M, DA, BB, NAME, D, S) PUT_KIND(M, DA, BB, NAME, DA(d->X), D, S##2, DA(d->A), DA(d->B))
          MODES(GET1, IndexGet, , NONE)
          MODES(GET2, IndexGet2, , NONE)
          MODES(PUT1, IndexPut, , NONE)
          MODES(PUT2, IndexPut2, , NONE)
          MODES(GET1, IndexGet, D, SHIFT)
          MODES(GET2, IndexGet2, D, SHIFT)
          MODES(PUT1, IndexPut, D, SHIFT)
          MODES(PUT2, IndexPut2, D, SHIFT)
#define TEXT1(M, DA, BB, NAME, D, S) TEXT_KIND(M, DA, BB, NAME, D, S##1)
          MODES(TEXT1, IndexGet, , NONE)
          MODES(TEXT1, IndexGet, D, SHIFT)
#undef TEXT1
#undef TEXT_KIND
#undef NONE1
#undef NONE2
#undef GET1
#undef GET2
#undef PUT1
#undef PUT2
#undef GET_KIND
#undef PUT_KIND
          L_MakeRef:
            OV(d->D)->SetRef(OV(d->A));
            NEXT;
          L_NewList: {
            TVarArray* arr = TVarArray::Create({{0, d->B}});
            *OV(d->D) = Variant::Array(arr);
            NEXT;
          }
          L_SetListItem: {
            TVarArray* a = UniqueArray(*OV(d->D));
            int32_t i = d->B;
            Variant* e = a ? a->Element(&i, 1) : nullptr;
            if (!e) IndexError();
            e->Assign(*OV(d->A));
            NEXT;
          }
          L_DimArray: {
            std::vector<TVarBound> bounds;
            for (int32_t k = 0; k + 1 < d->B; k += 2) {
              const int32_t lo = FLists[static_cast<size_t>(d->X + k)];
              const int32_t hi = FLists[static_cast<size_t>(d->X + k + 1)];
              const int64_t count = static_cast<int64_t>(hi) - lo + 1;
              if (count > INT32_MAX) throw EVariantError("Error creating variant or safe array");
              bounds.push_back({lo, static_cast<int32_t>(count)});
            }
            // a failure raises like any instruction's error, so that the script's try blocks see it
            TVarArray* arr = TVarArray::Create(bounds);
            *OV(d->D) = Variant::Array(arr);
            NEXT_OUT;
          }
          L_Evaluate: {
            OUT;
            Variant* a = OV(d->D);
            Variant r;
            FRunner->Evaluate(a->AsString(), r);
            BACK;
            *OV(d->D) = std::move(r);
            CHECK_STOP;
            NEXT_OUT;
          }

// ---- jumps
          L_Jump:
            JUMP(TARGET(d));
            NEXT;
          L_JumpF:
            if (FTry.empty()) {
              JUMP(TARGET(d));
              NEXT;
            }
            {
              const TCode* const from = d;  // d moves with ip
              OUT;
              ip = DoJump(d->B);
              BACK;
              if (ip <= from) CHECK_STOP_REQUEST;
            }
            NEXT;
          L_JumpIfFalse: {
            // a Boolean is tested as it is; any other value through `not`
            const Variant* const a = OV(d->A);
            bool jump;
            if (a->IsBoolean()) {
              jump = !a->RawBool();
            } else {
              Variant t;
              t.Assign(*a);
              VarNot(t);
              jump = t.AsBoolean();
            }
            QUICKEN(a->VType(), a->VType());
            if (jump) JUMP(TARGET(d));
            NEXT_OUT;
          }
          L_JumpIfTrue: {
            // JumpIfFalse of not A
            const Variant* const a = OV(d->A);
            Variant t;
            t.Assign(*a);
            VarNot(t);
            bool jump;
            if (t.IsBoolean()) {
              jump = !t.RawBool();
            } else {
              VarNot(t);
              jump = t.AsBoolean();
            }
            QUICKEN(a->VType(), a->VType());
            if (jump) JUMP(TARGET(d));
            NEXT_OUT;
          }
#define TEST_BOOLEAN(M, DA, BB, NAME, WHEN)     \
  L_##NAME##_B##M: {                            \
    const Variant* const a = DA(d->A);          \
    if (UNLIKELY(!a->IsBoolean())) goto L_##NAME; \
    if (a->RawBool() == WHEN) JUMP(TARGET(d));  \
    NEXT;                                       \
  }
          MODES(TEST_BOOLEAN, JumpIfFalse, false)
          MODES(TEST_BOOLEAN, JumpIfTrue, true)
#undef TEST_BOOLEAN
          L_JumpIfFalseAnd: {
            // A and B by the variant rules (its errors are the `and`'s), then JumpIfFalse's test of the result
            const Variant* const a = OV(d->A);
            const Variant* const b = OV(d->B);
            const uint16_t ta = a->VType(), tb = b->VType();
            bool jump;
            {
              Variant t;
              t.Assign(*a);
              VarBinaryOp(t, *b, TVarOp::And);
              if (t.IsBoolean()) {
                jump = !t.RawBool();
              } else {
                FRaisedAt = d->D;
                VarNot(t);
                jump = t.AsBoolean();
                FRaisedAt = -1;
              }
            }
            QUICKEN(ta, tb);
            if (jump) JUMP(TARGET(d));
            NEXT_OUT;
          }
          L_NotJumpIfFalseShort: {
            // D := not A as Not does, then the short cut's test of D
            const Variant* const a = OV(d->A);
            Variant* const t = OV(d->D);
            const uint16_t ta = a->VType();
            {
              Variant r;
              r.Assign(*a);
              VarNot(r);
              t->MoveFrom(r);
            }
            QUICKEN(ta, ta);
            if ((t->IsBoolean() && !t->RawBool()) || (t->IsFastInt() && t->RawInt() == 0)) JUMP(TARGET(d));
            NEXT_OUT;
          }
// two Booleans
#define AND_TEST(M, DA, BB, NAME)                                      \
  L_##NAME##_B##M: {                                                   \
    const Variant* const a = DA(d->A);                                 \
    const Variant* const b = BB(d->B);                                 \
    if (UNLIKELY(!a->IsBoolean() || !b->IsBoolean())) goto L_##NAME;   \
    if (!(a->RawBool() && b->RawBool())) JUMP(TARGET(d));             \
    NEXT;                                                              \
  }
          MODES(AND_TEST, JumpIfFalseAnd)
#undef AND_TEST
// a Boolean
#define NOT_TEST(M, DA, BB, NAME)                                      \
  L_##NAME##_B##M: {                                                   \
    const Variant* const a = DA(d->A);                                 \
    if (UNLIKELY(!a->IsBoolean())) goto L_##NAME;                      \
    const bool x = a->RawBool();                                       \
    DA(d->D)->SetBool(!x);                                             \
    if (x) JUMP(TARGET(d));                                            \
    NEXT;                                                              \
  }
          MODES(NOT_TEST, NotJumpIfFalseShort)
#undef NOT_TEST
          L_JumpIfTrueShort: {
            const Variant* const a = OV(d->A);
            if ((a->IsBoolean() && a->RawBool()) || (a->IsFastInt() && a->RawInt() == -1)) JUMP(TARGET(d));
            NEXT;
          }
          L_JumpIfFalseShort: {
            const Variant* const a = OV(d->A);
            if ((a->IsBoolean() && !a->RawBool()) || (a->IsFastInt() && a->RawInt() == 0)) JUMP(TARGET(d));
            NEXT;
          }
          L_ForUp:
          L_ForDown: {
            // the step, then the test against the limit. A step that does not go past the value just done (the
            // largest integer wraps to the smallest; a real too large for 1 to change it) means that value was
            // the last there is: the loop ends with it, as the integer forms' test does.
            Variant* const v = OV(d->D);
            const Variant* const limit = OV(d->A);
            const bool up = d->Form == fForUp;
            QUICKEN(v->VType(), limit->VType());
            bool past;
            {
              const Variant done(*v);
              VarBinaryOp(*v, Variant(1), up ? TVarOp::Add : TVarOp::Subtract);
              const int moved = Order(*v, done), order = Order(*v, *limit);
              past = up ? moved <= 0 || order > 0 : moved >= 0 || order < 0;
            }
            if (past)
              ip = d + 2;
            else
              JUMP(TARGET(d));
            NEXT;
          }
// The step of an integer loop variable v. The loop goes on while the value just done is short of the limit, so
// a loop that reaches MaxInt (MinInt going down) ends there; the step wraps as every 32-bit step does. Done:
// past the loop's first test.
#define FOR_STEP(v, LIMIT, UP)                                    \
  {                                                               \
    const int32_t x = v->RawInt();                                \
    v->SetIntSame(S(U(x) + (UP ? 1u : ~0u)));                     \
    if (UP ? x < (LIMIT) : x > (LIMIT)) {                         \
      ip = TARGET(d);                                             \
      CHECK_STOP_REQUEST;                                         \
    } else {                                                      \
      ip = d + 2;                                                 \
    }                                                             \
    NEXT;                                                         \
  }
#define FOR_INTEGERS(M, DA, BB, NAME, UP)                         \
  L_##NAME##_I##M: {                                              \
    Variant* const v = DA(d->D);                                  \
    if (UNLIKELY(!v->IsFastInt())) goto L_##NAME;                 \
    int32_t l; /* a limit that is a number in the code lies in B */ \
    if (d->Flags) {                                               \
      l = d->B;                                                   \
    } else {                                                      \
      const Variant* const limit = BB(d->A);                      \
      if (UNLIKELY(!limit->IsFastInt())) goto L_##NAME;           \
      l = limit->RawInt();                                        \
    }                                                             \
    FOR_STEP(v, l, UP)                                            \
  }
// the same with a limit that is a number in the code, in the loop variable's own mode (FK, SK)
#define FOR_INTEGERS_K(M, DA, NAME, UP)                           \
  L_##NAME##_I##M: {                                              \
    Variant* const v = DA(d->D);                                  \
    if (UNLIKELY(!v->IsFastInt())) goto L_##NAME;                 \
    FOR_STEP(v, d->B, UP)                                         \
  }
          MODES(FOR_INTEGERS, ForUp, true)
          MODES(FOR_INTEGERS, ForDown, false)
          MODES_K(FOR_INTEGERS_K, ForUp, true)
          MODES_K(FOR_INTEGERS_K, ForDown, false)
#undef FOR_INTEGERS
#undef FOR_INTEGERS_K
#undef FOR_STEP

// ---- the value stack, calls and frames
          L_PushEmpty:
            if (sp >= FStack.Limit()) {
              OUT;
              FStack.Reserve(sp, 1);
            }
            ++sp;
            NEXT;
          L_Push: {
            if (sp >= FStack.Limit()) {
              OUT;
              FStack.Reserve(sp, 1);
            }
            const TOperand o = d->A;
            Variant* const a = OV(o & ~kPassRefOperand);
            if (o & kPassRefOperand)
              sp->SetRef(a);
            else if (a->IsFastInt())
              new (sp) Variant(a->RawInt());
            else
              sp->Assign(*a);
            ++sp;
            NEXT;
          }
          L_Pop:
            if (sp <= FStack.Base()) TValueStack::Underflow();
            --sp;
            MoveResult(*OV(d->D), *sp);
            NEXT;
// an argument written into the callee's frame: a copy of the operand, or a reference to it (the operand's
// marks, both rare, tested at once)
#define PASS(O, TO)                                                      \
  do {                                                                   \
    const TOperand o_ = (O);                                             \
    Variant* const to_ = (TO); /* Empty */                               \
    if (UNLIKELY(o_ & (kPassRefOperand | kRefOperand))) {                \
      Variant* const a_ = OV(o_ & ~kPassRefOperand);                     \
      if (o_ & kPassRefOperand)                                          \
        to_->SetRef(a_);                                                 \
      else                                                               \
        to_->Assign(*a_);                                                \
    } else {                                                             \
      const Variant* const a_ = OX(o_);                                  \
      if (__builtin_expect(a_->VType() < varOleStr, 1))                  \
        to_->CopyPlain(*a_);                                             \
      else if (a_->VType() == varString)                                 \
        to_->ShareText(*a_);                                             \
      else                                                               \
        to_->Assign(*a_);                                                \
    }                                                                    \
  } while (0)
// The call with COUNT arguments in it (-1: any number) and the callee's frame: a function's result place (when
// the call makes it), the arguments written straight into it, then the callee's slots. Spare: from the stack's
// top to the callee's frame, past the result place the call makes and the arguments it writes.
#define CALL(LABEL, COUNT)                                                              \
  LABEL: {                                                                              \
    CHECK_STOP_REQUEST;                                                                 \
    const TCode* const e = TARGET(d);                                                   \
    Variant* const base = sp + d->Spare;                                                \
    if (UNLIKELY(base + 8 + e->A >= FStack.Limit())) {                                  \
      OUT;                                                                              \
      FStack.Reserve(base, 8 + e->A + 1);                                               \
    }                                                                                   \
    const int32_t count = COUNT < 0 ? static_cast<int32_t>(d->Flags & 7) : COUNT;       \
    Variant* const p = base - count;                                                    \
    const TCode* back = ip; /* past the records of further arguments */                 \
    if (count > 0) PASS(d->A, p);                                                       \
    if (count > 1) PASS(d->B, p + 1);                                                   \
    for (int32_t k = 2; k < count; ++k) PASS((&ip[(k - 2) / 4].D)[(k - 2) % 4], p + k); \
    back += (count + 1) / 4;                                                            \
    TFrame* const f = FFrames.push();                                                   \
    f->Return = back;                                                                   \
    f->PrevFrame = fp;                                                                  \
    f->Entry = e;                                                                       \
    Variant* low = base - e->D;                                                         \
    f->ResultTo = nullptr;                                                              \
    if (d->Flags & 0x10) f->ResultTo = OV(d->D), --low;                                 \
    f->Low = low;                                                                       \
    if (UNLIKELY(low <= FStack.Base())) {                                               \
      FFrames.pop_back();                                                               \
      throw classlib::Exception("Stack is empty");                                      \
    }                                                                                   \
    fp = base;                                                                          \
    sp = base + e->A;                                                                   \
    ip = e + 1;                                                                         \
    NEXT;                                                                               \
  }
          CALL(L_Call0, 0)
          CALL(L_Call1, 1)
          CALL(L_Call2, 2)
          CALL(L_Call3, 3)
          CALL(L_Call4, 4)
          CALL(L_Call, -1)
#undef CALL
#undef PASS
          L_Enter:
            OUT;
            EnterFrame(d, nullptr, nullptr);
            BACK;
            NEXT;
// The common case: a caller to return to (with no frame, the frame stack shows an entry with no Return), no
// try block of this frame to run and no finally action of its own pending. A routine without try blocks has
// neither (Return), so only its caller is tested; ReturnTry is the return of a routine with try blocks.
// (the frame's parts are read before the result moves: the move's stores could be taken to change them)
#define RETURN_TO_CALLER(f)                                  \
  do {                                                       \
    Variant* const low_ = (f).Low;                           \
    Variant* const prev_ = (f).PrevFrame;                    \
    const TCode* const return_ = (f).Return;                 \
    if ((f).ResultTo) MoveResult(*(f).ResultTo, *low_);      \
    sp = TValueStack::Drop(low_, sp);                        \
    fp = prev_;                                              \
    ip = return_;                                            \
  } while (0)
          L_Return: {
            const TFrame& f = FFrames.back();
            if (UNLIKELY(!f.Return)) goto L_return_out;
            RETURN_TO_CALLER(f);
            FFrames.pop_back();
            NEXT;
          }
          L_ReturnTry: {
            const TFrame& f = FFrames.back();
            if (f.Return && (FTry.empty() || FTry.back().FrameDepth != static_cast<int32_t>(FFrames.size()))) {
              RETURN_TO_CALLER(f);
              if (!FPendings.empty()) DropPendings();
              FFrames.pop_back();
              NEXT;
            }
          }
#undef RETURN_TO_CALLER
          L_return_out:
            OUT;
            ip = DoReturn();
            if (!ip) {
              FPC = -1;
              return;
            }
            BACK;
            NEXT;
          L_Halt:
            OUT;
            if (d->Src < static_cast<int32_t>(FRaw.size()) && !FFrames.empty()) LeaveFrame();
            FPC = -1;
            return;
          L_CallName: {
            OUT;
            CHECK_STOP_REQUEST;
            TCache& cache = FCaches[static_cast<size_t>(d->Src)];
            // a call of a global name whose result no member access follows: its object is neither kept nor
            // dropped (the pop after it is passed)
            const int32_t op = opCallByName + (d->Flags & 7);
            const bool dropped = (d->Flags & 8) != 0 && op != opPutByName;
            if (op == opCallByName || op == opCallByNameNoArgs) {
              if (dropped && cache.Native && NativeCall(*d))
                ++ip;
              else if (!cache.Method || cache.Self || !DirectCall(*d, cache))
                LateBound(*d);
              else if (dropped)
                ++ip;
            } else if (!cache.Member() || !MemberCall(*d, cache)) {
              LateBound(*d);
            } else if (dropped) {
              ++ip;
            }
            BACK;
            CHECK_STOP;
            NEXT;
          }
          L_CallValue: {
            OUT;
            Variant* a = OV(d->A);
            TDCExternalProcLauncher* launcher =
                a->IsDispatch() ? dynamic_cast<TDCExternalProcLauncher*>(DispatchToObject(a->RawDispatch())) : nullptr;
            if (launcher) {
              std::vector<Variant> args(static_cast<size_t>(d->B));
              for (int32_t k = 0; k < d->B; ++k)
                args[static_cast<size_t>(d->B - 1 - k)] = *Operand(FLists[static_cast<size_t>(d->X + k)]);
              Variant r;
              launcher->Call(d->B, args.data(), r);
              // the result goes where the caller pushed its place
              if (FStack.Height() > FrameBase()) *FStack.Top() = std::move(r);
            }
            BACK;
            CHECK_STOP;
            NEXT_OUT;
          }
          L_PushObject: FObjects.push_back(OV(d->A)->AsDispatch()); NEXT;
          L_PopObject:
            if (!FObjects.empty()) FObjects.pop_back();
            NEXT;
          L_WithPush: FWith.push_back(OV(d->A)->AsDispatch()); NEXT;
          L_WithPop:
            if (!FWith.empty()) FWith.pop_back();
            NEXT;
          L_Try:
            FTry.push_back({d->Src + 1, d->X, d->B == 0, static_cast<int32_t>(FFrames.size()),
                            static_cast<int32_t>(sp - FStack.Base()), static_cast<int32_t>(fp - FStack.Base()),
                            static_cast<int32_t>(FObjects.size()), static_cast<int32_t>(FWith.size()),
                            static_cast<int32_t>(FPendings.size())});
            NEXT;
          L_EndTry:
            if (!FTry.empty()) FTry.pop_back();
            NEXT;
          L_ClearPending: FPendings.push_back({0, 0, FrameDepth()}); NEXT;
          L_EndFinally: {
            TPending p{0, 0, 0};
            if (!FPendings.empty() && FPendings.back().Frame >= FrameDepth()) {
              p = FPendings.back();
              FPendings.pop_back();
            }
            OUT;
            if (p.Action == 1) {
              ip = DoJump(p.Target);
            } else if (p.Action == 2) {
              ip = DoReturn();
              if (!ip) {
                FPC = -1;
                return;
              }
            } else if (p.Action == 3) {
              RaiseCurrent();
            }
            BACK;
            NEXT;
          }
          L_Raise:
            if (d->A != kNoOperand) FErrorText = OV(d->A)->AsString();
            FErrorPos = -1;
            RaiseCurrent();
          L_UseUnit: {
            OUT;
            std::string unit = OV(d->A)->AsString();
            if (TDCScripter* s = FRunner->Scripter()) {
              if (d->Flags)
                s->LoadUnit(unit);
              else
                s->UnloadUnit(unit);
            }
            BACK;
            CHECK_STOP;
            NEXT_OUT;
          }
// ---- carrying forms (kept apart from the others, after them)
// Carrying forms (IN: the field that takes the form before's result, 0 none; OUT: the result goes to the next
// form; K: the other operand an integer of the code; M where the other operands lie: F frame slots, S statics, X
// either, read with AC).
// x and y, the operands of an integer form or comparison: the carried value, the integer of the code (KV), or
// read where they lie
#define CARRIED_OPERANDS(NAME, IN, K, KV, AC)                  \
  int32_t x, y;                                                \
  if (IN == 1) {                                               \
    x = ci;                                                    \
  } else {                                                     \
    const Variant* const a_ = AC(d->A);                        \
    if (UNLIKELY(!a_->IsFastInt())) goto L_##NAME;             \
    x = a_->RawInt();                                          \
  }                                                            \
  if (K) {                                                     \
    y = KV;                                                    \
  } else if (IN == 2) {                                        \
    y = ci;                                                    \
  } else {                                                     \
    const Variant* const b_ = AC(d->B);                        \
    if (UNLIKELY(!b_->IsFastInt())) goto L_##NAME;             \
    y = b_->RawInt();                                          \
  }
#define CARRY_INT(NAME, EXPR, DIV, IN, OUT, K, M, AC)          \
  L_##NAME##_C##IN##OUT##K##M: {                               \
    CARRIED_OPERANDS(NAME, IN, K, d->X, AC)                    \
    if (DIV && UNLIKELY(y == 0)) goto L_##NAME;                \
    if (OUT)                                                   \
      ci = EXPR;                                               \
    else                                                       \
      AC(d->D)->SetInt(EXPR);                                  \
    NEXT;                                                      \
  }
#define CARRY_WHERE(NAME, EXPR, DIV, M, AC)                                                        \
  CARRY_INT(NAME, EXPR, DIV, 0, 1, 0, M, AC) CARRY_INT(NAME, EXPR, DIV, 0, 1, 1, M, AC)             \
  CARRY_INT(NAME, EXPR, DIV, 1, 0, 0, M, AC) CARRY_INT(NAME, EXPR, DIV, 1, 0, 1, M, AC)             \
  CARRY_INT(NAME, EXPR, DIV, 1, 1, 0, M, AC) CARRY_INT(NAME, EXPR, DIV, 1, 1, 1, M, AC)             \
  CARRY_INT(NAME, EXPR, DIV, 2, 0, 0, M, AC) CARRY_INT(NAME, EXPR, DIV, 2, 1, 0, M, AC)
#define CARRY_INTS(NAME, DIV)                                                                            \
  CARRY_WHERE(NAME, INT_##NAME, DIV, F, OF) CARRY_WHERE(NAME, INT_##NAME, DIV, S, OS) \
  CARRY_WHERE(NAME, INT_##NAME, DIV, X, OX)
          INTEGER_OPERATIONS(CARRY_INTS)
#undef CARRY_INTS
#undef CARRY_WHERE
#undef CARRY_INT
// carrying element forms: an integer element read and handed on, an element written with the integer handed over
// (M, AC: as for the integer forms)
#define CARRY_GET(NAME, M, AC, SHIFTS, ...)                            \
  L_##NAME##_C010##M: {                                               \
    const Variant* const base = AC(d->A);                             \
    ELEMENT_AT(L_##NAME, false, base, e, SHIFTS, __VA_ARGS__)         \
    if (UNLIKELY(!e->IsFastInt())) goto L_##NAME;                     \
    ci = e->RawInt();                                                 \
    NEXT;                                                             \
  }
#define CARRY_PUT(NAME, IN, M, AC, SHIFTS, ...)                        \
  L_##NAME##_C##IN##00##M: {                                          \
    Variant* const base = AC(d->D);                                   \
    ELEMENT_AT(L_##NAME, true, base, e, SHIFTS, __VA_ARGS__)          \
    if (UNLIKELY(e->VType() >= varOleStr)) goto L_##NAME;             \
    e->SetInt(ci);                                                    \
    NEXT;                                                             \
  }
#define CARRY_ELEMENTS(M, AC)                                    \
  CARRY_GET(IndexGet, M, AC, SHIFT1, AC(d->B))                   \
  CARRY_GET(IndexGet2, M, AC, SHIFT2, AC(d->B), AC(d->X))        \
  CARRY_PUT(IndexPut, 2, M, AC, SHIFT1, AC(d->A))                \
  CARRY_PUT(IndexPut2, 3, M, AC, SHIFT2, AC(d->A), AC(d->B))
          CARRY_ELEMENTS(F, OF)
          CARRY_ELEMENTS(S, OS)
          CARRY_ELEMENTS(X, OX)
#undef CARRY_ELEMENTS
// comparisons taking a carried integer, as a Boolean or as a branch (RESULT as above)
#define CARRY_CMP(NAME, OP, RESULT, IN, K, M, AC)             \
  L_##NAME##_C##IN##0##K##M: {                                \
    CARRIED_OPERANDS(NAME, IN, K, RESULT##_K, AC)             \
    const bool r = x OP y;                                    \
    RESULT(AC);                                               \
    NEXT;                                                     \
  }
#define CARRY_CMP_WHERE(NAME, OP, RESULT, M, AC) \
  CARRY_CMP(NAME, OP, RESULT, 1, 0, M, AC) CARRY_CMP(NAME, OP, RESULT, 1, 1, M, AC) CARRY_CMP(NAME, OP, RESULT, 2, 0, M, AC)
#define CARRY_CMPS(NAME, OP, RESULT)                                                   \
  CARRY_CMP_WHERE(NAME, OP, RESULT, F, OF) CARRY_CMP_WHERE(NAME, OP, RESULT, S, OS) \
  CARRY_CMP_WHERE(NAME, OP, RESULT, X, OX)
          CARRY_CMPS(CmpEQ, ==, SET)
          CARRY_CMPS(CmpNE, !=, SET)
          CARRY_CMPS(CmpLT, <, SET)
          CARRY_CMPS(CmpLE, <=, SET)
          CARRY_CMPS(CmpGT, >, SET)
          CARRY_CMPS(CmpGE, >=, SET)
          CARRY_CMPS(BrEQ, ==, JUMP_WHEN)
          CARRY_CMPS(BrNE, ==, JUMP_UNLESS)
          CARRY_CMPS(BrLT, <, JUMP_WHEN)
          CARRY_CMPS(BrLE, <=, JUMP_WHEN)
          CARRY_CMPS(BrGT, >, JUMP_WHEN)
          CARRY_CMPS(BrGE, >=, JUMP_WHEN)
          CARRY_CMPS(BrNotLT, <, JUMP_UNLESS)
          CARRY_CMPS(BrNotLE, <=, JUMP_UNLESS)
          CARRY_CMPS(BrNotGT, >, JUMP_UNLESS)
          CARRY_CMPS(BrNotGE, >=, JUMP_UNLESS)
#undef CARRY_CMPS
#undef CARRY_CMP_WHERE
#undef CARRY_CMP
#undef CARRIED_OPERANDS
#undef SET
#undef SET_K
#undef JUMP_WHEN_K
#undef JUMP_UNLESS_K
#undef JUMP_WHEN
#undef JUMP_UNLESS
#undef SHIFT1
#undef SHIFT2
#undef ELEMENT_AT
#undef INTEGER_OPERATIONS
#undef INT_Add
#undef INT_Sub
#undef INT_Mul
#undef INT_IDiv
#undef INT_Mod
#undef INT_Shl
#undef INT_Shr
#undef INT_And
#undef INT_Or
#undef INT_Xor
          L_Record:
          L_Invalid: throw classlib::Exception("Invalid operation code");
      }
    } catch (const EScriptAbort&) {
      FStack.SetNext(sp);
      FFrame = fp;
      FRaisedAt = -1;
      DropHeld();
      FPC = -1;
      throw;
    } catch (const std::exception& e) {
      std::string message = RunErrorText(e);
      FStack.SetNext(sp);
      FFrame = fp;
      FCurrent = FRaisedAt >= 0 ? FRaisedAt : d->Src;
      FRaisedAt = -1;
      DropHeld();  // the write that was to take them does not run
      if (FErrorPos < 0) FErrorPos = FCurrent;
      if (!HandleError(message)) {
        FPC = -1;
        throw EScriptRunError(message);
      }
      sp = FStack.Next();
      fp = FFrame;
      ip = At(FPC);
    }
  }
L_stop_requested:
  FStack.SetNext(sp);
  FFrame = fp;
  FCurrent = d->Src;
  FErrorPos = FCurrent;
  FErrorText = "Script stopped";
  FPC = -1;
  throw EScriptRunError(FErrorText);
#undef d
}

}  // namespace script
