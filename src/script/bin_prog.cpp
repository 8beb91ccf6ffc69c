#include "script/bin_prog.h"

#include <sys/mman.h>

#include <cmath>
#include <algorithm>
#include <cstring>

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

void TValueStack::Pop(Variant& into) {
  if (FTop <= 0) throw classlib::Exception("Stack is empty");
  Variant& v = FBase[--FTop];
  into = std::move(v);
  v.Clear();
}

void TValueStack::CutTo(int32_t height) {
  if (height < 0) throw classlib::Exception("Stack is empty");
  while (FTop > height) FBase[--FTop].Clear();
}

// ---------------------------------------------------------------- loading

namespace {
constexpr uint8_t kOpSkipGTImm = 126, kOpSkipLTImm = 127, kOpConstBase = 128, kOpInvalid = 200, kOpRecord = 201;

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
  // An element read copies the variable into a temporary first (opMove t, V ... opIndexGet.. B = t). Left
  // holding its share, the temporary would make the next element write copy the whole array or text; it is
  // read by nothing else, so the element read lets go of it. Temporaries are the frame slots above the
  // routine's declared variables.
  const THalCompiler* c = FRunner->Compiler();
  int32_t firstTemp = 0;
  for (size_t k = 0; k < n; ++k) {
    TDecoded& d = FCode[k];
    if (d.Op == opEnter) {
      firstTemp = 0;
      int32_t ident = FRaw[k].B;
      if (c && ident > 0 && ident < c->IdentCount()) {
        std::string prefix = classlib::UpperCase(c->Ident(ident).Name) + ".";
        for (int32_t j = 0; j < c->IdentCount(); ++j) {
          const TIdentItem& v = c->Ident(j);
          if (v.Kind != 0 || v.Address < 0 || v.Address >= kByRefBase) continue;
          std::string name = classlib::UpperCase(v.Name);
          if (name.compare(0, prefix.size(), prefix) != 0 || name.find('.', prefix.size()) != std::string::npos) continue;
          firstTemp = std::max(firstTemp, v.Address + 1);
        }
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
  } else if (IDispatch* named = put ? nullptr : FRunner->FindNamedObject(name)) {
    result = Variant(named);
    found = true;
  } else {
    TLateBoundCache lc;
    lc.Target = cache.Target;
    lc.Id = cache.Id;
    lc.Generation = cache.Generation;
    FRunner->CallLateBound(name, args, argc, flags, result, found, code, info, &lc);
    cache.Target = lc.Target;
    cache.Id = lc.Id;
    cache.Generation = lc.Generation;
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

#define SLOT_A (d.KA == 0 ? fp + d.A : d.KA == 1 ? gp + d.A : (fp[d.A].IsRef() ? fp[d.A].RawRef() : fp + d.A))
#define SLOT_B (d.KB == 0 ? fp + d.B : d.KB == 1 ? gp + d.B : (fp[d.B].IsRef() ? fp[d.B].RawRef() : fp + d.B))

void TBinProg::Run() {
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
        if (FStop) {
          FPC = -1;
          return;
        }
        const TDecoded& d = code[pc];
        FCurrent = pc;
        pc += 1 + d.Skip;
        switch (d.Op) {
          case opNop: break;
#define ARITH(OPC, VOP, FAST)                                         \
  case OPC: {                                                         \
    Variant* a = SLOT_A;                                              \
    Variant* b = SLOT_B;                                              \
    if (a->IsFastInt() && b->IsFastInt()) {                           \
      int32_t x = a->RawInt(), y = b->RawInt();                       \
      FAST;                                                           \
    } else {                                                          \
      VarBinaryOp(*a, *b, VOP);                                       \
    }                                                                 \
    break;                                                            \
  }                                                                   \
  case kOpConstBase + OPC: {                                          \
    Variant* a = SLOT_A;                                              \
    const Variant* b = &FConsts[static_cast<size_t>(d.B)];           \
    if (a->IsFastInt() && b->IsFastInt()) {                           \
      int32_t x = a->RawInt(), y = b->RawInt();                       \
      FAST;                                                           \
    } else {                                                          \
      VarBinaryOp(*a, *b, VOP);                                       \
    }                                                                 \
    break;                                                            \
  }
            ARITH(opAdd, TVarOp::Add, a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y))))
            ARITH(opSubtract, TVarOp::Subtract, a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y))))
            ARITH(opMultiply, TVarOp::Multiply, a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y))))
            ARITH(opIntDivide, TVarOp::IntDivide,
                  if (y == 0) throw classlib::EDivByZero("Division by zero");
                  a->SetInt(y == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(x)) : x / y))
            ARITH(opModulus, TVarOp::Modulus,
                  if (y == 0) throw classlib::EDivByZero("Division by zero");
                  a->SetInt(y == -1 ? 0 : x % y))
            ARITH(opShiftLeft, TVarOp::ShiftLeft, a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(x) << (static_cast<uint32_t>(y) & 31))))
            ARITH(opShiftRight, TVarOp::ShiftRight, a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(x) >> (static_cast<uint32_t>(y) & 31))))
            ARITH(opOr, TVarOp::Or, a->SetInt(x | y))
            ARITH(opXor, TVarOp::Xor, a->SetInt(x ^ y))
            ARITH(opAnd, TVarOp::And, a->SetInt(x & y))
            ARITH(opAddTo, TVarOp::Add, a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y))))
            ARITH(opSubtractFrom, TVarOp::Subtract, a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y))))
#undef ARITH
          case opDivide:
          case kOpConstBase + opDivide: {
            Variant* a = SLOT_A;
            const Variant* b = d.Op == opDivide ? SLOT_B : &FConsts[static_cast<size_t>(d.B)];
            VarBinaryOp(*a, *b, TVarOp::Divide);
            break;
          }
          case opLike:
          case kOpConstBase + opLike: {
            Variant* a = SLOT_A;
            const Variant* b = d.Op == opLike ? SLOT_B : &FConsts[static_cast<size_t>(d.B)];
            a->SetBool(LikeMatch(a->AsString(), b->AsString()));
            break;
          }
          case opBetween:
          case kOpConstBase + opBetween: {
            Variant* a = SLOT_A;
            const Variant* lo = d.Op == opBetween ? SLOT_B : &FConsts[static_cast<size_t>(d.B)];
            Variant* hi = Slot(FOperands[static_cast<size_t>(d.X)]);
            bool r = Order(*a, *lo) >= 0 && Order(*a, *hi) <= 0;
            a->SetBool(r);
            break;
          }
          case opNot:
          case kOpConstBase + opNot: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(~a->RawInt());
            else
              VarNot(*a);
            break;
          }
#define CMP(OPC, TEST_INT, TEST_VAR)                                   \
  case OPC:                                                            \
  case kOpConstBase + OPC: {                                           \
    Variant* a = SLOT_A;                                               \
    const Variant* b = d.Op == OPC ? SLOT_B : &FConsts[static_cast<size_t>(d.B)]; \
    bool r;                                                            \
    if (a->IsFastInt() && b->IsFastInt()) {                            \
      int32_t x = a->RawInt(), y = b->RawInt();                        \
      r = TEST_INT;                                                    \
    } else {                                                           \
      r = TEST_VAR;                                                    \
    }                                                                  \
    a->SetBool(r);                                                     \
    break;                                                             \
  }
            CMP(opCmpGE, x >= y, Order(*a, *b) >= 0)
            CMP(opCmpEQ, x == y, Equal(*a, *b))
            CMP(opCmpLE, x <= y, Order(*a, *b) <= 0)
            CMP(opCmpNE, x != y, !Equal(*a, *b))
            CMP(opCmpGT, x > y, Order(*a, *b) > 0)
            CMP(opCmpLT, x < y, Order(*a, *b) < 0)
#undef CMP
#define SKIP(OPC, TEST_INT, TEST_VAR)                                  \
  case OPC:                                                            \
  case kOpConstBase + OPC: {                                           \
    Variant* a = SLOT_A;                                               \
    const Variant* b = d.Op == OPC ? SLOT_B : &FConsts[static_cast<size_t>(d.B)]; \
    bool r;                                                            \
    if (a->IsFastInt() && b->IsFastInt()) {                            \
      int32_t x = a->RawInt(), y = b->RawInt();                        \
      r = TEST_INT;                                                    \
    } else {                                                           \
      r = TEST_VAR;                                                    \
    }                                                                  \
    if (r) ++pc;                                                       \
    break;                                                             \
  }
            SKIP(opSkipIfLE, x <= y, Order(*a, *b) <= 0)
            SKIP(opSkipIfGE, x >= y, Order(*a, *b) >= 0)
            SKIP(opSkipIfEQ, x == y, Equal(*a, *b))
            SKIP(opSkipIfNE, x != y, !Equal(*a, *b))
            SKIP(opSkipIfGT, x > y, Order(*a, *b) > 0)
            SKIP(opSkipIfLT, x < y, Order(*a, *b) < 0)
#undef SKIP
          case kOpSkipGTImm: {
            Variant* a = SLOT_A;
            bool r = a->IsFastInt() ? a->RawInt() > d.B : Order(*a, Variant(d.B)) > 0;
            if (r) ++pc;
            break;
          }
          case kOpSkipLTImm: {
            Variant* a = SLOT_A;
            bool r = a->IsFastInt() ? a->RawInt() < d.B : Order(*a, Variant(d.B)) < 0;
            if (r) ++pc;
            break;
          }
          case opJumpIfFalse: {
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
            break;
          }
          case opJumpIfTrueShort: {
            Variant* a = SLOT_A;
            if ((a->IsBoolean() && a->RawBool()) || (a->IsFastInt() && a->RawInt() == -1)) pc = d.B;
            break;
          }
          case opJumpIfFalseShort: {
            Variant* a = SLOT_A;
            if ((a->IsBoolean() && !a->RawBool()) || (a->IsFastInt() && a->RawInt() == 0)) pc = d.B;
            break;
          }
          case opLoadConst: SLOT_A->Assign(FConsts[static_cast<size_t>(d.B)]); break;
          case opMove: {
            Variant* a = SLOT_A;
            Variant* b = SLOT_B;
            if (a != b) a->Assign(*b);
            break;
          }
          case opLoadInt: SLOT_A->SetInt(d.B); break;
          case opLoadBool: SLOT_A->SetBool((d.B & 0xFFFF) != 0); break;
          case opIncrement: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(a->RawInt()) + 1u));
            else
              VarBinaryOp(*a, Variant(1), TVarOp::Add);
            break;
          }
          case opDecrement: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(a->RawInt()) - 1u));
            else
              VarBinaryOp(*a, Variant(1), TVarOp::Subtract);
            break;
          }
          case opNegate: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(static_cast<int32_t>(0u - static_cast<uint32_t>(a->RawInt())));
            else
              VarNegate(*a);
            break;
          }
          case opJump:
            DoJump(d.A, pc);
            fp = FFrame;
            break;
          case opJumpDirect: pc = d.A; break;
          case opCall:
            if (FReturns.size() > (1u << 20)) throw classlib::Exception("Stack overflow");
            FReturns.push_back(pc);
            pc = d.A;
            break;
          case opEnter: {
            int32_t base = FStack.Height();
            int32_t n = d.X;
            if (base - n - 1 < 0) throw classlib::Exception("Stack is empty");
            int32_t c = n + d.A;
            if (d.A > 0) {
              FStack.Reserve(d.A + 1);
              for (int32_t k = 0; k <= d.A; ++k) FStack.PushEmpty();
              ++c;
            }
            FFrames.push_back({FFrameBase, c, static_cast<int32_t>(FPendings.size()), d.B});
            FFrameBase = base;
            FFrame = FStack.Base() + base;
            fp = FFrame;
            break;
          }
          case opReturn:
            if (!DoReturn(pc)) {
              FPC = -1;
              return;
            }
            fp = FFrame;
            break;
          case opHalt:
            if (pc <= codeCount && !FFrames.empty()) LeaveFrame();
            FPC = -1;
            return;
          case opPushEmpty: FStack.PushEmpty(); break;
          case opPushValue: {
            Variant* a = SLOT_A;
            FStack.PushEmpty()->Assign(*a);
            break;
          }
          case opPopValue: FStack.Pop(*SLOT_A); break;
          case opPushRef: *FStack.PushEmpty() = Variant::Ref(SLOT_A); break;
          case opPushConst: FStack.Push(FConsts[static_cast<size_t>(d.A)]); break;
          case opMakeRef: {
            Variant* b = SLOT_B;
            *SLOT_A = Variant::Ref(b);
            break;
          }
          case opNewList: {
            TVarArray* arr = TVarArray::Create({{0, d.B}});
            *SLOT_A = Variant::Array(arr);
            break;
          }
          case opSetListItem: {
            Variant* arr = Slot(FOperands[static_cast<size_t>(d.X)]);
            TVarArray* a = UniqueArray(*arr);
            int32_t i = d.A;
            Variant* e = a ? a->Element(&i, 1) : nullptr;
            if (!e) IndexError();
            e->Assign(*SLOT_B);
            break;
          }
          case opDimArray: {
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
              break;
            }
            *SLOT_A = Variant::Array(arr);
            break;
          }
          case opIndexGet: {
            Variant* idx = SLOT_A;
            TSlotRef ref{d.KA, d.A};
            Variant r;
            Variant* base = d.KB == 4 ? fp + d.B : SLOT_B;
            IndexGet(*base, &ref, 1, r);
            if (d.KB == 4) base->Clear();
            *idx = std::move(r);
            break;
          }
          case opIndexGetMulti: {
            const TSlotRef* idx = &FOperands[static_cast<size_t>(d.X)];
            Variant r;
            Variant* base = d.KB == 4 ? fp + d.B : SLOT_B;
            IndexGet(*base, idx, d.A, r);
            if (d.KB == 4) base->Clear();
            *Slot(idx[0]) = std::move(r);
            break;
          }
          case opIndexPut: {
            TSlotRef ref{d.KA, d.A};
            IndexPut(*SLOT_B, &ref, 1, *Slot(FOperands[static_cast<size_t>(d.X)]));
            break;
          }
          case opIndexPutMulti: {
            const TSlotRef* idx = &FOperands[static_cast<size_t>(d.X)];
            IndexPut(*SLOT_B, idx, d.A, *Slot(idx[d.A]));
            break;
          }
          case opCallByName:
          case opCallByNameNoArgs:
          case opCallMember:
          case opCallMemberNoArgs:
          case opPutByName:
            LateBound(d, FRaw[static_cast<size_t>(FCurrent)].Opcode, pc);
            fp = FFrame;
            break;
          case opPushObject: FObjects.push_back(SLOT_A->AsDispatch()); break;
          case opPopObject:
            if (!FObjects.empty()) FObjects.pop_back();
            break;
          case opWithPush: FWith.push_back(SLOT_A->AsDispatch()); break;
          case opWithPop:
            if (!FWith.empty()) FWith.pop_back();
            break;
          case opTry:
            FTry.push_back({pc, d.A, d.B == 0, static_cast<int32_t>(FReturns.size()), static_cast<int32_t>(FFrames.size()),
                            FStack.Height(), FFrameBase, static_cast<int32_t>(FObjects.size()),
                            static_cast<int32_t>(FWith.size()), static_cast<int32_t>(FPendings.size())});
            break;
          case opEndTry:
            if (!FTry.empty()) FTry.pop_back();
            break;
          case opClearPending: FPendings.push_back({0, 0}); break;
          case opEndFinally: {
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
            break;
          }
          case opRaise:
            if (d.A != -1 || d.KA != 3) FErrorText = SLOT_A->AsString();
            FErrorPos = -1;
            RaiseCurrent();
          case opEvaluate: {
            Variant* a = SLOT_A;
            Variant r;
            FRunner->Evaluate(a->AsString(), r);
            *a = std::move(r);
            fp = FFrame;
            break;
          }
          case opUseUnit:
          case opUnloadUnit: {
            std::string unit = SLOT_A->AsString();
            if (TDCScripter* s = FRunner->Scripter()) {
              if (d.Op == opUseUnit)
                s->LoadUnit(unit);
              else
                s->UnloadUnit(unit);
            }
            fp = FFrame;
            break;
          }
          case opCos:
          case opSin:
          case opExp:
          case opLn:
          case opArcTan:
          case opSqr:
          case opSqrt: {
            Variant* a = SLOT_A;
            double x = a->AsDouble();
            double r = d.Op == opCos ? std::cos(x) : d.Op == opSin ? std::sin(x) : d.Op == opExp ? std::exp(x)
                     : d.Op == opLn ? std::log(x) : d.Op == opArcTan ? std::atan(x) : d.Op == opSqr ? x * x : std::sqrt(x);
            a->SetDouble(r);
            break;
          }
          case opCallValue: {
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
            break;
          }
          default: throw classlib::Exception("Invalid operation code");
        }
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
