#include "script/bin_prog.h"

#include <sys/mman.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "classlib/sysutils.h"
#include "script/comp_wrapper.h"
#include "script/delphi_runner.h"
#include "script/external_proc.h"
#include "script/hal_compiler.h"
#include "script/registry.h"
#include "script/scripter.h"

namespace script {

using classlib::Format;

// ---------------------------------------------------------------- the value stack

TValueStack::TValueStack() {
  // reserve address space once; pages are committed as the stack grows and zero pages are Empty values
  for (size_t bytes = size_t{256} << 20; bytes >= (size_t{1} << 20); bytes /= 2) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      FBase = static_cast<Variant*>(p);
      FBytes = bytes;
      FCapacity = static_cast<int32_t>(bytes / sizeof(Variant));
      return;
    }
  }
  throw classlib::EOutOfMemory("Out of memory");
}

TValueStack::~TValueStack() {
  CutTo(0);
  if (FBase) ::munmap(FBase, FBytes);
}

void TValueStack::Overflow() { throw classlib::Exception("Stack overflow"); }

void TValueStack::Underflow() { throw classlib::Exception("Stack is empty"); }

// ---------------------------------------------------------------- loading

namespace {
constexpr uint8_t kOpSkipGTImm = 126, kOpSkipLTImm = 127, kOpConstBase = 128, kOpInvalid = 200, kOpRecord = 201,
                  kOpForUp = 202, kOpForDown = 203;

uint8_t DecodedOp(int32_t opcode) {
  const TOpcodeInfo* info = OpcodeInfo(opcode);
  if (!info || opcode == opOut || opcode == opCallRunnerRoutine) return kOpInvalid;
  if (opcode == opSkipIfGTImm) return kOpSkipGTImm;
  if (opcode == opSkipIfLTImm) return kOpSkipLTImm;
  if (opcode > 2000) return static_cast<uint8_t>(kOpConstBase + opcode - 2000);
  return static_cast<uint8_t>(opcode);
}
}  // namespace

TBinProg::TBinProg(const TProgramImage& image, const std::vector<uint8_t>& imageBytes, TDelphiRunner* runner)
    : FRunner(runner), FConsts(image.Constants), FNames(image.Names), FRaw(image.Instructions), FImageBytes(imageBytes) {
  FGlobals.resize(static_cast<size_t>(image.GlobalCount) + 1);
  FGlobalBase = FGlobals.data();
  FInitStart = image.InitStart;
  FStack.PushEmpty();  // one Empty entry at the bottom
  FFrameBase = FStack.Height();
  FFrame = FStack.Base() + FFrameBase;
  Decode();
}

TBinProg::~TBinProg() {
  FDestroying = true;
  FStop = true;
  FObjects.clear();
  FWith.clear();
  FCaches.clear();
}

TBinProg::TSlotRef TBinProg::DecodeSlot(int32_t a) const {
  if (a >= kGlobalBase) return {1, a - kGlobalBase};
  if (a >= kByRefBase) return {2, -(a - kByRefBase)};
  return {0, a};
}

void TBinProg::Decode() {
  const size_t n = FRaw.size();
  FCode.assign(n + 2, TDecoded());
  FCaches.assign(n, TCache());
  // two end records: running off the end (or skipping past it) stops like opHalt
  FCode[n].Op = opHalt;
  FCode[n + 1].Op = opHalt;
  size_t i = 0;
  while (i < n) {
    const TInstrRecord& r = FRaw[i];
    TDecoded& d = FCode[i];
    const TOpcodeInfo* info = OpcodeInfo(r.Opcode);
    d.Op = DecodedOp(r.Opcode);
    d.A = r.A;
    d.B = r.B;
    if (!info) {
      ++i;
      continue;
    }
    if (info->A == TOperandKind::S && !(r.Opcode == opRaise && r.A == -1)) {
      TSlotRef s = DecodeSlot(r.A);
      d.KA = s.Kind;
      d.A = s.Value;
    }
    if (info->B == TOperandKind::S) {
      TSlotRef s = DecodeSlot(r.B);
      d.KB = s.Kind;
      d.B = s.Value;
    }
    if (r.Opcode == opEnter) d.X = r.B >= 0 ? FRunner->ParamCount(r.B) : 0;
    size_t records = 0;
    if (info->Records == TOperandRecords::ON) {
      records = 1;
      d.X = static_cast<int32_t>(FOperands.size());
      FOperands.push_back(i + 1 < n ? DecodeSlot(FRaw[i + 1].A) : TSlotRef{3, 0});
    } else if (info->Records != TOperandRecords::O0) {
      int32_t count = PackedOperandCount(*info, r.A, r.B);
      if (count < 0) count = 0;
      records = static_cast<size_t>(OperandRecordCount(count));
      d.X = static_cast<int32_t>(FOperands.size());
      for (int32_t k = 0; k < count; ++k) {
        size_t at = i + 1 + static_cast<size_t>(k / 3);
        int32_t v = at < n ? (k % 3 == 0 ? FRaw[at].Opcode : k % 3 == 1 ? FRaw[at].A : FRaw[at].B) : 0;
        bool plain = info->Records == TOperandRecords::ODIM || (info->Records == TOperandRecords::OCALL && k == 0);
        FOperands.push_back(plain ? TSlotRef{3, v} : DecodeSlot(v));
      }
    }
    d.Skip = static_cast<uint8_t>(std::min<size_t>(records, 255));
    for (size_t k = 1; k <= records && i + k < n; ++k) FCode[i + k].Op = kOpRecord;
    i += 1 + records;
  }
  // The back edge of a for loop (step, compare with the immediate limit, jump to the top) is one instruction;
  // the compare and the jump keep their own decoded forms for the loop's first check, which jumps to them.
  for (size_t k = 0; k + 2 < n; ++k) {
    const TInstrRecord& step = FRaw[k];
    const TInstrRecord& test = FRaw[k + 1];
    const TInstrRecord& back = FRaw[k + 2];
    bool up = step.Opcode == opIncrement && test.Opcode == opSkipIfGTImm;
    bool down = step.Opcode == opDecrement && test.Opcode == opSkipIfLTImm;
    if ((!up && !down) || back.Opcode != opJumpDirect || step.A != test.A) continue;
    if (FCode[k + 1].Op == kOpRecord || FCode[k + 2].Op == kOpRecord) continue;
    FCode[k].Op = up ? kOpForUp : kOpForDown;
    FCode[k].B = test.B;
    FCode[k].X = back.A;
  }
  // An element read copies the variable into a temporary first (opMove t, V ... opIndexGet.. B = t). Left
  // holding its share, the temporary would make the next element write copy the whole array or text; it is
  // read by nothing else, so the element read lets go of it. Temporaries are the frame slots above the
  // routine's declared variables.
  const THalCompiler* c = FRunner->Compiler();
  // The first temporary of each routine, found in one pass over the identifiers: a routine's own variables
  // are named by the routine's name, a dot and a name without a dot.
  std::unordered_map<std::string, int32_t> firstTemps;
  if (c)
    for (int32_t j = 0; j < c->IdentCount(); ++j) {
      const TIdentItem& v = c->Ident(j);
      if (v.Kind != 0 || v.Address < 0 || v.Address >= kByRefBase) continue;
      size_t dot = v.Name.rfind('.');
      if (dot == std::string::npos) continue;
      int32_t& first = firstTemps[classlib::UpperCase(std::string_view(v.Name).substr(0, dot))];
      first = std::max(first, v.Address + 1);
    }
  int32_t firstTemp = 0;
  for (size_t k = 0; k < n; ++k) {
    TDecoded& d = FCode[k];
    if (d.Op == opEnter) {
      firstTemp = 0;
      int32_t ident = FRaw[k].B;
      if (c && ident > 0 && ident < c->IdentCount()) {
        auto it = firstTemps.find(classlib::UpperCase(c->Ident(ident).Name));
        if (it != firstTemps.end()) firstTemp = it->second;
      }
      continue;
    }
    if ((d.Op == opIndexGet || d.Op == opIndexGetMulti) && d.KB == 0 && d.B >= firstTemp &&
        !(d.Op == opIndexGet && d.KA == 0 && d.A == d.B))
      d.KB = 4;  // a temporary base: released after the read
  }
}

Variant* TBinProg::VariableSlot(int32_t address) {
  if (address >= kGlobalBase) {
    size_t g = static_cast<size_t>(address - kGlobalBase);
    return g + 1 < FGlobals.size() ? &FGlobals[g] : nullptr;
  }
  if (FRunDepth == 0 || FFrames.empty()) return nullptr;
  TSlotRef s = DecodeSlot(address);
  int32_t index = FFrameBase + s.Value;
  if (index < 0 || index >= FStack.Height()) return nullptr;
  return Slot(s);
}

int32_t TBinProg::CurrentRoutine() const { return FFrames.empty() ? -1 : FFrames.back().Routine; }

// ---------------------------------------------------------------- values

bool TBinProg::Equal(const Variant& ain, const Variant& bin) {
  const Variant& a = ain.Deref();
  const Variant& b = bin.Deref();
  if (a.IsFastInt() && b.IsFastInt()) return a.RawInt() == b.RawInt();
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
  return VarCompare(x, y);
}

namespace {

[[noreturn]] void RangeError() { throw classlib::ERangeError("Range check error"); }
[[noreturn]] void IndexError() { throw EVariantError("Variant or safe array index out of bounds"); }

}  // namespace

void TBinProg::IndexGet(Variant& baseIn, const TSlotRef* idx, int32_t count, Variant& result) {
  Variant& base = baseIn.Deref();
  if (base.IsArray()) {
    int32_t ix[16];
    if (count > 16) IndexError();
    for (int32_t k = 0; k < count; ++k) ix[k] = Slot(idx[k])->AsInteger();
    Variant* e = base.RawArray() ? base.RawArray()->Element(ix, count) : nullptr;
    if (!e) IndexError();
    Variant copy(*e);
    result = std::move(copy);
    return;
  }
  if (base.IsDispatch()) {
    IPtr<IDispatch> d(base.RawDispatch());
    Variant arg(*Slot(idx[0]));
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
  std::string text = base.AsString();
  int32_t i = Slot(idx[0])->AsInteger();
  if (i >= 1 && static_cast<size_t>(i) <= text.size())
    result = Variant(std::string_view(&text[static_cast<size_t>(i) - 1], 1));
  else
    result = Variant("");
}

void TBinProg::IndexPut(Variant& baseIn, const TSlotRef* idx, int32_t count, const Variant& valueIn) {
  Variant& base = baseIn.Deref();
  Variant value(valueIn.Deref());
  if (base.IsDispatch()) {
    IPtr<IDispatch> d(base.RawDispatch());
    Variant args[2] = {value, *Slot(idx[0])};
    TDispParams p;
    p.Args = args;
    p.ArgCount = 2;
    TExcepInfo info;
    HRESULT hr = d ? d->Invoke(DISPID_VALUE, DISPATCH_PROPERTYPUT, p, nullptr, &info) : classlib::DISP_E_MEMBERNOTFOUND;
    if (classlib::Failed(hr)) throw classlib::Exception(info.Description.empty() ? DispatchErrorText(hr) : info.Description);
    return;
  }
  if (base.IsArray()) {
    int32_t ix[16];
    if (count > 16) IndexError();
    for (int32_t k = 0; k < count; ++k) ix[k] = Slot(idx[k])->AsInteger();
    TVarArray* a = UniqueArray(base);
    Variant* e = a ? a->Element(ix, count) : nullptr;
    if (!e) IndexError();
    *e = std::move(value);
    return;
  }
  int32_t i = Slot(idx[0])->AsInteger();
  if (!base.IsText()) base = Variant(base.AsString());
  if (i < 1 || i > base.TextLength()) RangeError();
  std::string v = value.AsString();
  if (v.empty()) return;
  base.MutableText()[i - 1] = v[0];
}

// ---------------------------------------------------------------- frames, jumps, errors

[[gnu::always_inline]] inline void TBinProg::EnterFrame(const TDecoded& e) {
  // the parameters are already on the stack; the frame's slots 0 .. A follow them
  int32_t base = FStack.Height();
  if (base - e.X - 1 < 0) throw classlib::Exception("Stack is empty");
  int32_t c = e.X + e.A;
  if (e.A > 0) {
    FStack.PushEmpties(e.A + 1);
    ++c;
  }
  FFrames.push_back({FFrameBase, c, static_cast<int32_t>(FPendings.size()), e.B});
  FFrameBase = base;
  FFrame = FStack.Base() + base;
}

void TBinProg::LeaveFrame() {
  if (FFrames.empty()) throw classlib::Exception("Stack is empty");
  TFrame f = FFrames.back();
  FFrames.pop_back();
  FStack.CutTo(FStack.Height() - f.Count);
  FFrameBase = f.PrevBase;
  FFrame = FStack.Base() + FFrameBase;
  if (static_cast<int32_t>(FPendings.size()) > f.PendingDepth) FPendings.resize(static_cast<size_t>(f.PendingDepth));
}

bool TBinProg::DoReturn(int32_t& pc) {
  if (FTry.empty() && !FReturns.empty() && !FFrames.empty()) {
    // the common case: no try block to run, a caller to return to
    const TFrame& f = FFrames.back();
    FStack.CutTo(FStack.Height() - f.Count);
    FFrameBase = f.PrevBase;
    FFrame = FStack.Base() + FFrameBase;
    if (static_cast<int32_t>(FPendings.size()) > f.PendingDepth) FPendings.resize(static_cast<size_t>(f.PendingDepth));
    FFrames.pop_back();
    pc = FReturns.back();
    FReturns.pop_back();
    return true;
  }
  for (;;) {
    int32_t r = FReturns.empty() ? static_cast<int32_t>(FRaw.size()) + 1 : FReturns.back();
    // a try block of this frame that encloses the current instruction and that the return leaves
    if (!FTry.empty()) {
      const TFinalInfo& t = FTry.back();
      bool ours = t.FrameDepth == static_cast<int32_t>(FFrames.size());
      bool encloses = FCurrent >= t.BodyStart && FCurrent < t.Handler;
      bool leaves = r < t.BodyStart || r >= t.Handler;
      if (ours && encloses && leaves) {
        if (t.Finally) {
          FPendings.push_back({2, 0});
          pc = t.Handler;
          return true;
        }
        FTry.pop_back();
        continue;
      }
    }
    LeaveFrame();
    if (FReturns.empty()) return false;
    FReturns.pop_back();
    pc = r;
    return true;
  }
}

void TBinProg::DoJump(int32_t target, int32_t& pc) {
  while (!FTry.empty()) {
    const TFinalInfo& t = FTry.back();
    bool ours = t.FrameDepth == static_cast<int32_t>(FFrames.size());
    bool encloses = FCurrent >= t.BodyStart && FCurrent < t.Handler;
    bool leaves = target < t.BodyStart || target >= t.Handler;
    if (!(ours && encloses && leaves)) break;
    if (t.Finally) {
      FPendings.push_back({1, target});
      pc = t.Handler;
      return;
    }
    FTry.pop_back();
  }
  pc = target;
}

void TBinProg::RaiseCurrent() { throw EScriptRunError(FErrorText); }

bool TBinProg::HandleError(const std::string& message) {
  FErrorText = message;
  if (FErrorPos < 0) FErrorPos = FCurrent;
  if (FTry.empty()) return false;
  TFinalInfo t = FTry.back();
  FTry.pop_back();
  if (static_cast<int32_t>(FReturns.size()) > t.ReturnDepth) FReturns.resize(static_cast<size_t>(t.ReturnDepth));
  if (static_cast<int32_t>(FFrames.size()) > t.FrameDepth) FFrames.resize(static_cast<size_t>(t.FrameDepth));
  FStack.CutTo(t.StackHeight);
  FFrameBase = t.FrameBase;
  FFrame = FStack.Base() + FFrameBase;
  if (static_cast<int32_t>(FObjects.size()) > t.ObjectDepth) FObjects.resize(static_cast<size_t>(t.ObjectDepth));
  if (static_cast<int32_t>(FWith.size()) > t.WithDepth) FWith.resize(static_cast<size_t>(t.WithDepth));
  if (static_cast<int32_t>(FPendings.size()) > t.PendingDepth) FPendings.resize(static_cast<size_t>(t.PendingDepth));
  if (t.Finally) {
    FPendings.push_back({3, 0});
    FPC = t.Handler + 1;
  } else {
    FErrorPos = -1;
    FPC = t.Handler;
  }
  return true;
}

// ---------------------------------------------------------------- late-bound calls

void TBinProg::LateBound(const TDecoded& d, int32_t op, int32_t pc) {
  (void)pc;
  TCache& cache = FCaches[static_cast<size_t>(FCurrent)];
  int32_t nameIndex;
  int32_t argc = 0;
  const TSlotRef* ops = nullptr;
  bool put = op == opPutByName;
  bool member = op == opCallMember || op == opCallMemberNoArgs || put;
  if (op == opCallByNameNoArgs || op == opCallMemberNoArgs) {
    nameIndex = d.B;
  } else if (put) {
    nameIndex = d.A;
    ops = &FOperands[static_cast<size_t>(d.X)];
    argc = d.B;
  } else {
    ops = &FOperands[static_cast<size_t>(d.X)];
    nameIndex = ops[0].Value;
    ++ops;
    argc = d.B;
  }
  const std::string& name = FNames[static_cast<size_t>(nameIndex)];
  // arguments last first; references made by opMakeRef stay references
  Variant argBuf[8];
  std::vector<Variant> argVec;
  Variant* args = argBuf;
  if (argc > 8) {
    argVec.resize(static_cast<size_t>(argc));
    args = argVec.data();
  }
  for (int32_t k = 0; k < argc; ++k) {
    const TSlotRef& s = ops[k];
    Variant* p = s.Kind == 1 ? FGlobalBase + s.Value : FFrame + s.Value;
    if (s.Kind == 2 && p->IsRef()) p = p->RawRef();
    args[argc - 1 - k] = *p;  // copies a reference as a reference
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
      }
      if (id != DISPID_UNKNOWN) {
        TDispParams p;
        p.Args = args;
        p.ArgCount = argc;
        code = obj->Invoke(id, flags, p, put ? nullptr : &result, &info);
        invoked = true;
        found = classlib::Succeeded(code);
      }
    }
  } else if (!put && cache.Self && cache.Generation == FRunner->NamedObjectGeneration()) {
    result = Variant(cache.Target.Get());
    found = true;
  } else if (IDispatch* named = put ? nullptr : FRunner->FindNamedObject(name)) {
    result = Variant(named);
    found = true;
    cache.Target = IPtr<IDispatch>(named);
    cache.Self = true;
    cache.Generation = FRunner->NamedObjectGeneration();
  } else {
    TLateBoundCache lc;
    if (!cache.Self) lc.Target = cache.Target;
    lc.Id = cache.Id;
    lc.Generation = cache.Generation;
    FRunner->CallLateBound(name, args, argc, flags, result, found, code, info, &lc);
    cache.Target = lc.Target;
    cache.Id = lc.Id;
    cache.Generation = lc.Generation;
    cache.Self = false;
    invoked = found || classlib::Failed(code);
  }
  if (!FDestroying && !put) {
    Variant* target = d.KA == 1 ? FGlobalBase + d.A : FFrame + d.A;
    *target = result;
    FObjects.push_back(result.AsDispatch());
  }
  if ((!found && !FStop) || classlib::Failed(code)) {
    FErrorPos = FCurrent;
    if (info.Description.empty() && (!invoked || !IsDispatchNotFound(code))) {
      info.Description = Format("Undeclared identifier: %s", {name});
      code = classlib::DISP_E_EXCEPTION;
    }
    FRunner->ReportDispatchError(name, code, info);
  }
}

// ---------------------------------------------------------------- running

void TBinProg::CallRoutine(int32_t entry, Variant* args, int32_t count, int32_t identIndex, Variant* result) {
  // the state of a call in progress is moved aside (a host object may call back into the program)
  int32_t savedPC = FPC;
  auto savedTry = std::move(FTry);
  auto savedReturns = std::move(FReturns);
  auto savedPendings = std::move(FPendings);
  FTry.clear();
  FReturns.clear();
  FPendings.clear();
  int32_t height = FStack.Height();
  size_t frames = FFrames.size(), objects = FObjects.size(), withs = FWith.size();
  int32_t frameBase = FFrameBase;
  auto restore = [&] {
    FPC = savedPC;
    FTry = std::move(savedTry);
    FReturns = std::move(savedReturns);
    FPendings = std::move(savedPendings);
  };
  auto cut = [&] {
    if (FFrames.size() > frames) FFrames.resize(frames);
    if (FObjects.size() > objects) FObjects.resize(objects);
    if (FWith.size() > withs) FWith.resize(withs);
    FStack.CutTo(height);
    FFrameBase = frameBase;
    FFrame = FStack.Base() + FFrameBase;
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

// A stop is asked for only from code the machine calls out to (the runner's error handling, host objects).
#define CHECK_STOP            \
  if (FStop) {                \
    FPC = -1;                 \
    return;                   \
  }
#define SLOT_A (d.KA == 0 ? fp + d.A : d.KA == 1 ? gp + d.A : (fp[d.A].IsRef() ? fp[d.A].RawRef() : fp + d.A))
#define SLOT_B (d.KB == 0 ? fp + d.B : d.KB == 1 ? gp + d.B : (fp[d.B].IsRef() ? fp[d.B].RawRef() : fp + d.B))

void TBinProg::Run() {
  // Dispatch by a table of labels: each handler jumps to the next instruction's handler directly.
  static void* kTable[256];
  static bool kReady = false;
  if (!kReady) {
    for (auto& e : kTable) e = &&L_default;
    kTable[opNop] = &&L_1;
    kTable[opDivide] = &&L_2;
    kTable[kOpConstBase + opDivide] = &&L_3;
    kTable[opLike] = &&L_4;
    kTable[kOpConstBase + opLike] = &&L_5;
    kTable[opBetween] = &&L_6;
    kTable[kOpConstBase + opBetween] = &&L_7;
    kTable[opNot] = &&L_8;
    kTable[kOpConstBase + opNot] = &&L_9;
    kTable[kOpSkipGTImm] = &&L_10;
    kTable[kOpSkipLTImm] = &&L_11;
    kTable[opJumpIfFalse] = &&L_12;
    kTable[opJumpIfTrueShort] = &&L_13;
    kTable[opJumpIfFalseShort] = &&L_14;
    kTable[opLoadConst] = &&L_15;
    kTable[opMove] = &&L_16;
    kTable[opLoadInt] = &&L_17;
    kTable[opLoadBool] = &&L_18;
    kTable[opIncrement] = &&L_19;
    kTable[opDecrement] = &&L_20;
    kTable[opNegate] = &&L_21;
    kTable[opJump] = &&L_22;
    kTable[opJumpDirect] = &&L_23;
    kTable[opCall] = &&L_24;
    kTable[kOpForUp] = &&L_25;
    kTable[kOpForDown] = &&L_26;
    kTable[opEnter] = &&L_27;
    kTable[opReturn] = &&L_28;
    kTable[opHalt] = &&L_29;
    kTable[opPushEmpty] = &&L_30;
    kTable[opPushValue] = &&L_31;
    kTable[opPopValue] = &&L_32;
    kTable[opPushRef] = &&L_33;
    kTable[opPushConst] = &&L_34;
    kTable[opMakeRef] = &&L_35;
    kTable[opNewList] = &&L_36;
    kTable[opSetListItem] = &&L_37;
    kTable[opDimArray] = &&L_38;
    kTable[opIndexGet] = &&L_39;
    kTable[opIndexGetMulti] = &&L_40;
    kTable[opIndexPut] = &&L_41;
    kTable[opIndexPutMulti] = &&L_42;
    kTable[opCallByName] = &&L_43;
    kTable[opCallByNameNoArgs] = &&L_44;
    kTable[opCallMember] = &&L_45;
    kTable[opCallMemberNoArgs] = &&L_46;
    kTable[opPutByName] = &&L_47;
    kTable[opPushObject] = &&L_48;
    kTable[opPopObject] = &&L_49;
    kTable[opWithPush] = &&L_50;
    kTable[opWithPop] = &&L_51;
    kTable[opTry] = &&L_52;
    kTable[opEndTry] = &&L_53;
    kTable[opClearPending] = &&L_54;
    kTable[opEndFinally] = &&L_55;
    kTable[opRaise] = &&L_56;
    kTable[opEvaluate] = &&L_57;
    kTable[opUseUnit] = &&L_58;
    kTable[opUnloadUnit] = &&L_59;
    kTable[opCos] = &&L_60;
    kTable[opSin] = &&L_61;
    kTable[opExp] = &&L_62;
    kTable[opLn] = &&L_63;
    kTable[opArcTan] = &&L_64;
    kTable[opSqr] = &&L_65;
    kTable[opSqrt] = &&L_66;
    kTable[opCallValue] = &&L_67;
    kTable[opAdd] = &&L_opAdd;
    kTable[kOpConstBase + opAdd] = &&LC_opAdd;
    kTable[opSubtract] = &&L_opSubtract;
    kTable[kOpConstBase + opSubtract] = &&LC_opSubtract;
    kTable[opMultiply] = &&L_opMultiply;
    kTable[kOpConstBase + opMultiply] = &&LC_opMultiply;
    kTable[opIntDivide] = &&L_opIntDivide;
    kTable[kOpConstBase + opIntDivide] = &&LC_opIntDivide;
    kTable[opModulus] = &&L_opModulus;
    kTable[kOpConstBase + opModulus] = &&LC_opModulus;
    kTable[opShiftLeft] = &&L_opShiftLeft;
    kTable[kOpConstBase + opShiftLeft] = &&LC_opShiftLeft;
    kTable[opShiftRight] = &&L_opShiftRight;
    kTable[kOpConstBase + opShiftRight] = &&LC_opShiftRight;
    kTable[opOr] = &&L_opOr;
    kTable[kOpConstBase + opOr] = &&LC_opOr;
    kTable[opXor] = &&L_opXor;
    kTable[kOpConstBase + opXor] = &&LC_opXor;
    kTable[opAnd] = &&L_opAnd;
    kTable[kOpConstBase + opAnd] = &&LC_opAnd;
    kTable[opAddTo] = &&L_opAddTo;
    kTable[kOpConstBase + opAddTo] = &&LC_opAddTo;
    kTable[opSubtractFrom] = &&L_opSubtractFrom;
    kTable[kOpConstBase + opSubtractFrom] = &&LC_opSubtractFrom;
    kTable[opCmpGE] = &&L_opCmpGE;
    kTable[kOpConstBase + opCmpGE] = &&LC_opCmpGE;
    kTable[opCmpEQ] = &&L_opCmpEQ;
    kTable[kOpConstBase + opCmpEQ] = &&LC_opCmpEQ;
    kTable[opCmpLE] = &&L_opCmpLE;
    kTable[kOpConstBase + opCmpLE] = &&LC_opCmpLE;
    kTable[opCmpNE] = &&L_opCmpNE;
    kTable[kOpConstBase + opCmpNE] = &&LC_opCmpNE;
    kTable[opCmpGT] = &&L_opCmpGT;
    kTable[kOpConstBase + opCmpGT] = &&LC_opCmpGT;
    kTable[opCmpLT] = &&L_opCmpLT;
    kTable[kOpConstBase + opCmpLT] = &&LC_opCmpLT;
    kTable[opSkipIfLE] = &&L_opSkipIfLE;
    kTable[kOpConstBase + opSkipIfLE] = &&LC_opSkipIfLE;
    kTable[opSkipIfGE] = &&L_opSkipIfGE;
    kTable[kOpConstBase + opSkipIfGE] = &&LC_opSkipIfGE;
    kTable[opSkipIfEQ] = &&L_opSkipIfEQ;
    kTable[kOpConstBase + opSkipIfEQ] = &&LC_opSkipIfEQ;
    kTable[opSkipIfNE] = &&L_opSkipIfNE;
    kTable[kOpConstBase + opSkipIfNE] = &&LC_opSkipIfNE;
    kTable[opSkipIfGT] = &&L_opSkipIfGT;
    kTable[kOpConstBase + opSkipIfGT] = &&LC_opSkipIfGT;
    kTable[opSkipIfLT] = &&L_opSkipIfLT;
    kTable[kOpConstBase + opSkipIfLT] = &&LC_opSkipIfLT;
    kReady = true;
  }
  ++FRunDepth;
  struct Depth {
    int32_t& D;
    ~Depth() { --D; }
  } depth{FRunDepth};
  FStop = false;
  if (FPC < 0) FPC = 0;
  int32_t pc = FPC;
  const TDecoded* code = FCode.data();
  Variant* const gp = FGlobalBase;
  const int32_t codeCount = static_cast<int32_t>(FRaw.size());
  for (;;) {
    try {
      Variant* fp = FFrame;
      for (;;) {
        const TDecoded& d = code[pc];
        FCurrent = pc;
        pc += 1 + d.Skip;
        goto *kTable[d.Op];
          L_1: continue;
#define ARITH(OPC, VOP, FAST)                                         \
  L_##OPC: {                                                          \
    Variant* a = SLOT_A;                                              \
    Variant* b = SLOT_B;                                              \
    if (a->IsFastInt() && b->IsFastInt()) {                           \
      int32_t x = a->RawInt(), y = b->RawInt();                       \
      FAST;                                                           \
    } else {                                                          \
      VarBinaryOp(*a, *b, VOP);                                       \
    }                                                                 \
    continue;                                                            \
  }                                                                   \
  LC_##OPC: {                                                         \
    Variant* a = SLOT_A;                                              \
    const Variant* b = &FConsts[static_cast<size_t>(d.B)];           \
    if (a->IsFastInt() && b->IsFastInt()) {                           \
      int32_t x = a->RawInt(), y = b->RawInt();                       \
      FAST;                                                           \
    } else {                                                          \
      VarBinaryOp(*a, *b, VOP);                                       \
    }                                                                 \
    continue;                                                            \
  }
            ARITH(opAdd, TVarOp::Add, a->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y))))
            ARITH(opSubtract, TVarOp::Subtract, a->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y))))
            ARITH(opMultiply, TVarOp::Multiply, a->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y))))
            ARITH(opIntDivide, TVarOp::IntDivide,
                  if (y == 0) throw classlib::EDivByZero("Division by zero");
                  a->SetIntSame(y == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(x)) : x / y))
            ARITH(opModulus, TVarOp::Modulus,
                  if (y == 0) throw classlib::EDivByZero("Division by zero");
                  a->SetIntSame(y == -1 ? 0 : x % y))
            ARITH(opShiftLeft, TVarOp::ShiftLeft, a->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(x) << (static_cast<uint32_t>(y) & 31))))
            ARITH(opShiftRight, TVarOp::ShiftRight, a->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(x) >> (static_cast<uint32_t>(y) & 31))))
            ARITH(opOr, TVarOp::Or, a->SetIntSame(x | y))
            ARITH(opXor, TVarOp::Xor, a->SetIntSame(x ^ y))
            ARITH(opAnd, TVarOp::And, a->SetIntSame(x & y))
            ARITH(opAddTo, TVarOp::Add, a->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y))))
            ARITH(opSubtractFrom, TVarOp::Subtract, a->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y))))
#undef ARITH
          L_2:
          L_3: {
            Variant* a = SLOT_A;
            const Variant* b = d.Op == opDivide ? SLOT_B : &FConsts[static_cast<size_t>(d.B)];
            VarBinaryOp(*a, *b, TVarOp::Divide);
            continue;
          }
          L_4:
          L_5: {
            Variant* a = SLOT_A;
            const Variant* b = d.Op == opLike ? SLOT_B : &FConsts[static_cast<size_t>(d.B)];
            a->SetBool(LikeMatch(a->AsString(), b->AsString()));
            continue;
          }
          L_6:
          L_7: {
            Variant* a = SLOT_A;
            const Variant* lo = d.Op == opBetween ? SLOT_B : &FConsts[static_cast<size_t>(d.B)];
            Variant* hi = Slot(FOperands[static_cast<size_t>(d.X)]);
            bool r = Order(*a, *lo) >= 0 && Order(*a, *hi) <= 0;
            a->SetBool(r);
            continue;
          }
          L_8:
          L_9: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(~a->RawInt());
            else
              VarNot(*a);
            continue;
          }
// r := the comparison of a and b, on the integer fast path when both are 32-bit integers
#define COMPARE(TEST_INT, TEST_VAR)          \
  bool r;                                    \
  if (a->IsFastInt() && b->IsFastInt()) {    \
    int32_t x = a->RawInt(), y = b->RawInt(); \
    r = TEST_INT;                            \
  } else {                                   \
    r = TEST_VAR;                            \
  }
#define CMP(OPC, TEST_INT, TEST_VAR)                                   \
  L_##OPC: {                                                           \
    Variant* a = SLOT_A;                                               \
    const Variant* b = SLOT_B;                                         \
    COMPARE(TEST_INT, TEST_VAR)                                        \
    a->SetBool(r);                                                     \
    continue;                                                          \
  }                                                                    \
  LC_##OPC: {                                                          \
    Variant* a = SLOT_A;                                               \
    const Variant* b = &FConsts[static_cast<size_t>(d.B)];            \
    COMPARE(TEST_INT, TEST_VAR)                                        \
    a->SetBool(r);                                                     \
    continue;                                                          \
  }
            CMP(opCmpGE, x >= y, Order(*a, *b) >= 0)
            CMP(opCmpEQ, x == y, Equal(*a, *b))
            CMP(opCmpLE, x <= y, Order(*a, *b) <= 0)
            CMP(opCmpNE, x != y, !Equal(*a, *b))
            CMP(opCmpGT, x > y, Order(*a, *b) > 0)
            CMP(opCmpLT, x < y, Order(*a, *b) < 0)
#undef CMP
#define SKIP(OPC, TEST_INT, TEST_VAR)                                  \
  L_##OPC: {                                                           \
    Variant* a = SLOT_A;                                               \
    const Variant* b = SLOT_B;                                         \
    COMPARE(TEST_INT, TEST_VAR)                                        \
    if (r) ++pc;                                                       \
    continue;                                                          \
  }                                                                    \
  LC_##OPC: {                                                          \
    Variant* a = SLOT_A;                                               \
    const Variant* b = &FConsts[static_cast<size_t>(d.B)];            \
    COMPARE(TEST_INT, TEST_VAR)                                        \
    if (r) ++pc;                                                       \
    continue;                                                          \
  }
            SKIP(opSkipIfLE, x <= y, Order(*a, *b) <= 0)
            SKIP(opSkipIfGE, x >= y, Order(*a, *b) >= 0)
            SKIP(opSkipIfEQ, x == y, Equal(*a, *b))
            SKIP(opSkipIfNE, x != y, !Equal(*a, *b))
            SKIP(opSkipIfGT, x > y, Order(*a, *b) > 0)
            SKIP(opSkipIfLT, x < y, Order(*a, *b) < 0)
#undef SKIP
#undef COMPARE
          L_10: {
            Variant* a = SLOT_A;
            bool r = a->IsFastInt() ? a->RawInt() > d.B : Order(*a, Variant(d.B)) > 0;
            if (r) ++pc;
            continue;
          }
          L_11: {
            Variant* a = SLOT_A;
            bool r = a->IsFastInt() ? a->RawInt() < d.B : Order(*a, Variant(d.B)) < 0;
            if (r) ++pc;
            continue;
          }
          L_12: {
            Variant* a = SLOT_A;
            bool jump;
            if (a->IsBoolean()) {
              jump = !a->RawBool();
            } else {
              Variant t;
              t.Assign(*a);
              VarNot(t);
              jump = t.AsBoolean();
            }
            if (jump) pc = d.B;
            continue;
          }
          L_13: {
            Variant* a = SLOT_A;
            if ((a->IsBoolean() && a->RawBool()) || (a->IsFastInt() && a->RawInt() == -1)) pc = d.B;
            continue;
          }
          L_14: {
            Variant* a = SLOT_A;
            if ((a->IsBoolean() && !a->RawBool()) || (a->IsFastInt() && a->RawInt() == 0)) pc = d.B;
            continue;
          }
          L_15: SLOT_A->Assign(FConsts[static_cast<size_t>(d.B)]); continue;
          L_16: {
            Variant* a = SLOT_A;
            Variant* b = SLOT_B;
            if (a != b) a->Assign(*b);
            continue;
          }
          L_17: SLOT_A->SetInt(d.B); continue;
          L_18: SLOT_A->SetBool((d.B & 0xFFFF) != 0); continue;
          L_19: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(a->RawInt()) + 1u));
            else
              VarBinaryOp(*a, Variant(1), TVarOp::Add);
            continue;
          }
          L_20: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(a->RawInt()) - 1u));
            else
              VarBinaryOp(*a, Variant(1), TVarOp::Subtract);
            continue;
          }
          L_21: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(static_cast<int32_t>(0u - static_cast<uint32_t>(a->RawInt())));
            else
              VarNegate(*a);
            continue;
          }
          L_22:
            DoJump(d.A, pc);
            fp = FFrame;
            continue;
          L_23: pc = d.A; continue;
          L_24: {
            if (FReturns.size() > (1u << 20)) throw classlib::Exception("Stack overflow");
            FReturns.push_back(pc);
            const TDecoded& e = code[d.A];
            if (e.Op != opEnter) {
              pc = d.A;
              continue;
            }
            // the call carries out the callee's entry itself and goes on behind it
            FCurrent = d.A;
            EnterFrame(e);
            fp = FFrame;
            pc = d.A + 1;
            continue;
          }
          L_25:
          L_26: {
            Variant* a = SLOT_A;
            if (a->IsFastInt()) {
              int32_t v = a->RawInt();
              if (d.Op == kOpForUp) {
                if (v != INT32_MAX) {
                  a->SetIntSame(v + 1);
                  if (v + 1 <= d.B) pc = d.X;
                  continue;
                }
              } else if (v != INT32_MIN) {
                a->SetIntSame(v - 1);
                if (v - 1 >= d.B) pc = d.X;
                continue;
              }
            }
            // the general path: the three instructions one after the other
            VarBinaryOp(*a, Variant(1), d.Op == kOpForUp ? TVarOp::Add : TVarOp::Subtract);
            bool past = d.Op == kOpForUp ? Order(*a, Variant(d.B)) > 0 : Order(*a, Variant(d.B)) < 0;
            if (!past) pc = d.X;
            continue;
          }
          L_27:
            EnterFrame(d);
            fp = FFrame;
            continue;
          L_28:
            if (!DoReturn(pc)) {
              FPC = -1;
              return;
            }
            fp = FFrame;
            continue;
          L_29:
            if (pc <= codeCount && !FFrames.empty()) LeaveFrame();
            FPC = -1;
            return;
          L_30: FStack.PushEmpty(); continue;
          L_31: {
            Variant* a = SLOT_A;
            FStack.PushEmpty()->Assign(*a);
            continue;
          }
          L_32: FStack.Pop(*SLOT_A); continue;
          L_33: *FStack.PushEmpty() = Variant::Ref(SLOT_A); continue;
          L_34: FStack.Push(FConsts[static_cast<size_t>(d.A)]); continue;
          L_35: {
            Variant* b = SLOT_B;
            *SLOT_A = Variant::Ref(b);
            continue;
          }
          L_36: {
            TVarArray* arr = TVarArray::Create({{0, d.B}});
            *SLOT_A = Variant::Array(arr);
            continue;
          }
          L_37: {
            Variant* arr = Slot(FOperands[static_cast<size_t>(d.X)]);
            TVarArray* a = UniqueArray(*arr);
            int32_t i = d.A;
            Variant* e = a ? a->Element(&i, 1) : nullptr;
            if (!e) IndexError();
            e->Assign(*SLOT_B);
            continue;
          }
          L_38: {
            std::vector<TVarBound> bounds;
            for (int32_t k = 0; k < d.B; ++k) {
              int32_t lo = FOperands[static_cast<size_t>(d.X + 2 * k)].Value;
              int32_t hi = FOperands[static_cast<size_t>(d.X + 2 * k + 1)].Value;
              bounds.push_back({lo, hi - lo + 1});
            }
            TVarArray* arr = nullptr;
            try {
              arr = TVarArray::Create(bounds);
            } catch (const classlib::Exception&) {
              bool handled = false;
              FRunner->ReportRunError("Error creating variant or safe array", FCurrent, handled);
              CHECK_STOP;
              continue;
            }
            *SLOT_A = Variant::Array(arr);
            continue;
          }
          L_39: {
            Variant* idx = SLOT_A;
            TSlotRef ref{d.KA, d.A};
            Variant r;
            Variant* base = d.KB == 4 ? fp + d.B : SLOT_B;
            IndexGet(*base, &ref, 1, r);
            if (d.KB == 4) base->Clear();
            *idx = std::move(r);
            continue;
          }
          L_40: {
            const TSlotRef* idx = &FOperands[static_cast<size_t>(d.X)];
            Variant r;
            Variant* base = d.KB == 4 ? fp + d.B : SLOT_B;
            IndexGet(*base, idx, d.A, r);
            if (d.KB == 4) base->Clear();
            *Slot(idx[0]) = std::move(r);
            continue;
          }
          L_41: {
            TSlotRef ref{d.KA, d.A};
            IndexPut(*SLOT_B, &ref, 1, *Slot(FOperands[static_cast<size_t>(d.X)]));
            CHECK_STOP;
            continue;
          }
          L_42: {
            const TSlotRef* idx = &FOperands[static_cast<size_t>(d.X)];
            IndexPut(*SLOT_B, idx, d.A, *Slot(idx[d.A]));
            continue;
          }
          L_43:
          L_44:
          L_45:
          L_46:
          L_47:
            LateBound(d, FRaw[static_cast<size_t>(FCurrent)].Opcode, pc);
            fp = FFrame;
            CHECK_STOP;
            continue;
          L_48: FObjects.push_back(SLOT_A->AsDispatch()); continue;
          L_49:
            if (!FObjects.empty()) FObjects.pop_back();
            continue;
          L_50: FWith.push_back(SLOT_A->AsDispatch()); continue;
          L_51:
            if (!FWith.empty()) FWith.pop_back();
            continue;
          L_52:
            FTry.push_back({pc, d.A, d.B == 0, static_cast<int32_t>(FReturns.size()), static_cast<int32_t>(FFrames.size()),
                            FStack.Height(), FFrameBase, static_cast<int32_t>(FObjects.size()),
                            static_cast<int32_t>(FWith.size()), static_cast<int32_t>(FPendings.size())});
            continue;
          L_53:
            if (!FTry.empty()) FTry.pop_back();
            continue;
          L_54: FPendings.push_back({0, 0}); continue;
          L_55: {
            TPending p{0, 0};
            int32_t floor = FFrames.empty() ? 0 : FFrames.back().PendingDepth;
            if (static_cast<int32_t>(FPendings.size()) > floor) {
              p = FPendings.back();
              FPendings.pop_back();
            }
            if (p.Action == 1) {
              DoJump(p.Target, pc);
            } else if (p.Action == 2) {
              if (!DoReturn(pc)) {
                FPC = -1;
                return;
              }
            } else if (p.Action == 3) {
              RaiseCurrent();
            }
            fp = FFrame;
            continue;
          }
          L_56:
            if (d.A != -1 || d.KA != 3) FErrorText = SLOT_A->AsString();
            FErrorPos = -1;
            RaiseCurrent();
          L_57: {
            Variant* a = SLOT_A;
            Variant r;
            FRunner->Evaluate(a->AsString(), r);
            *a = std::move(r);
            fp = FFrame;
            CHECK_STOP;
            continue;
          }
          L_58:
          L_59: {
            std::string unit = SLOT_A->AsString();
            if (TDCScripter* s = FRunner->Scripter()) {
              if (d.Op == opUseUnit)
                s->LoadUnit(unit);
              else
                s->UnloadUnit(unit);
            }
            fp = FFrame;
            CHECK_STOP;
            continue;
          }
          L_60:
          L_61:
          L_62:
          L_63:
          L_64:
          L_65:
          L_66: {
            Variant* a = SLOT_A;
            double x = a->AsDouble();
            double r = d.Op == opCos ? std::cos(x) : d.Op == opSin ? std::sin(x) : d.Op == opExp ? std::exp(x)
                     : d.Op == opLn ? std::log(x) : d.Op == opArcTan ? std::atan(x) : d.Op == opSqr ? x * x : std::sqrt(x);
            a->SetDouble(r);
            continue;
          }
          L_67: {
            Variant* a = SLOT_A;
            TDCExternalProcLauncher* launcher =
                a->IsDispatch() ? dynamic_cast<TDCExternalProcLauncher*>(DispatchToObject(a->RawDispatch())) : nullptr;
            if (launcher) {
              std::vector<Variant> args(static_cast<size_t>(d.B));
              for (int32_t k = 0; k < d.B; ++k) args[static_cast<size_t>(d.B - 1 - k)] = *Slot(FOperands[static_cast<size_t>(d.X + k)]);
              Variant r;
              launcher->Call(d.B, args.data(), r);
              // the result goes where the caller pushed its place
              if (FStack.Height() > FFrameBase) *FStack.Top() = std::move(r);
            }
            fp = FFrame;
            CHECK_STOP;
            continue;
          }
          L_default: throw classlib::Exception("Invalid operation code");
      }
    } catch (const EScriptAbort&) {
      FPC = -1;
      throw;
    } catch (const std::exception& e) {
      std::string message = e.what();
      if (FErrorPos < 0) FErrorPos = FCurrent;
      if (!HandleError(message)) {
        FPC = -1;
        throw EScriptRunError(message);
      }
      pc = FPC;
    }
  }
}

}  // namespace script
