#include "script/bin_prog.h"

#include <sys/mman.h>

#include <mutex>
#include <type_traits>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "classlib/sysutils.h"
#include "platform/stop_request.h"
#include "script/builtins.h"
#include "script/comp_wrapper.h"
#include "script/delphi_runner.h"
#include "script/external_proc.h"
#include "script/hal_compiler.h"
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

void TValueStack::Grow(int32_t n) {
  if (FLimit - Height() < n) throw classlib::Exception("Stack overflow");
  FEnd = FBase + FLimit;
}

void TValueStack::Underflow() { throw classlib::Exception("Stack is empty"); }

// ---------------------------------------------------------------- loading

namespace {
constexpr uint8_t kOpSkipGTImm = 126, kOpSkipLTImm = 127, kOpConstBase = 128, kOpInvalid = 200, kOpRecord = 201,
                  kOpForUp = 202, kOpForDown = 203;
// The for loop's back edge with a limit that is a number in the code.
constexpr uint8_t kOpForUpImm = 199, kOpForDownImm = 254;
// An argument or a call's result on its way through a temporary t: opMove t, X | opLoadInt t, N |
// opLoadConst t, C | opPopValue t, each followed by opPushValue t; opPopValue t followed by opMove V, t.
constexpr uint8_t kOpMovePush = 120, kOpLoadIntPush = 121, kOpLoadConstPush = 122, kOpPopPush = 123,
                  kOpPopMove = 124;
// Instructions fused with the ones after them (decoded forms only; a jump to a later member of the group runs
// that member's own form). Each group has a slot form and a constant form (+1) per operation:
//   opMove t, X; opOp t, Y                     -> t := X op Y (add, subtract, multiply, and, or, xor)
//   opCmpCC t, Y; opJumpIfFalse t, L          -> compare and branch
//   opMove t, X; opCmpCC t, Y; opJumpIfFalse t, L
//   opSkipIfCC A, B; opJumpDirect L           -> branch unless A cc B
constexpr uint8_t kOpMoveArith = 156;     // + 2 * (0 add, 1 subtract, 2 multiply, 3 and, 4 or, 5 xor) + const
constexpr uint8_t kOpCmpJump = 168;       // + 2 * (0 GE, 1 EQ, 2 LE, 3 NE, 4 GT, 5 LT) + const
constexpr uint8_t kOpMoveCmpJump = 180;   // as kOpCmpJump
constexpr uint8_t kOpSkipJump = 204;      // + 2 * (0 LE, 1 GE, 2 EQ, 3 NE, 4 GT, 5 LT) + const
constexpr uint8_t kOpPushCall = 216;      // opPushValue X; opCall R
constexpr uint8_t kOpMoveIndexGet = 217;  // opMove t, V; opMove u, X; opIndexGetMulti 1, t [u] (t released after)
constexpr uint8_t kOpMoveArith2 = 218;    // as kOpMoveArith for (0 div, 1 mod, 2 shl, 3 shr)
constexpr uint8_t kOpMoveArithStore = 226;  // opMove t, X; opOp t, Y; opMove Z, t -> + 2 * kArith index + const
constexpr uint8_t kOpArithStore = 192;    // opOp t, Y; opMove Z, t -> + 2 * (0 add, 1 subtract) + const
// opJumpIfFalseShort t, L; opAnd t, Y (L just past the and), the same with opJumpIfTrueShort and opOr; the
// M forms begin with opMove t, X: + 2 * (0 and, 1 or) + const
constexpr uint8_t kOpJumpAndOr = 246, kOpMoveJumpAndOr = 250;
// An element read from the variable itself: the copy into the temporary becomes a clear of the temporary, the
// read takes the variable as its base (opIndexGet, opIndexGetMulti with one or two indexes).
constexpr uint8_t kOpClearTemp = 196, kOpIndexGetInPlace = 197, kOpIndexGetMultiInPlace = 198;
// Two moves in a row, or a move and the clear of a temporary (an element read's), in one dispatch: the
// compiler copies every operand into a temporary first, so these pairs are everywhere.
constexpr uint8_t kOpMoveMove = 110, kOpMoveClear = 111, kOpClearMove = 112;
// opMove t, X; opDivide t, Y (+ opMove Z, t in the store form): + 2 * store + const
constexpr uint8_t kOpMoveDivide = 89;
// opLoadInt t, N; opOp t, Y -> t := N op Y: + 2 * (0 add, 1 subtract, 2 multiply, 3 divide) + const
constexpr uint8_t kOpImmArith = 93;
// opMove t, X; opNot t | opNegate t -> t := not X, t := -X
constexpr uint8_t kOpMoveNot = 101, kOpMoveNegate = 102;
// opMove u, X; a two-index element read in place whose second index is u
constexpr uint8_t kOpMoveIndexGet2 = 103;
// opMove t, X; opLoadInt u, N | opLoadBool u, B
constexpr uint8_t kOpMoveLoadInt = 104, kOpMoveLoadBool = 105;
// opMove t, X; opAdd | opSubtract t, C; a two-index element read in place with t as an index (I + C, I - C)
constexpr uint8_t kOpOffsetIndexGetAdd = 106, kOpOffsetIndexGetSub = 107;
// opSkipIfCC A, C; opJumpDirect L with A a frame slot, C an integer constant (its number in X) and L forward:
// a routine's base-case test. + (0 LE, 1 GE, 2 EQ, 3 NE, 4 GT, 5 LT)
constexpr uint8_t kOpSkipJumpSlotInt = 113;
// Every decoded form has a number of its own (the dispatch table takes the last handler set for a number):
// the first number and the count of each form or group.
constexpr bool DistinctForms() {
  const int forms[][2] = {{0, 89},  // the instruction set's own numbers
                          {kOpSkipGTImm, 1}, {kOpSkipLTImm, 1}, {kOpConstBase + 1, 26}, {kOpInvalid, 1}, {kOpRecord, 1},
                          {kOpForUp, 1}, {kOpForDown, 1}, {kOpForUpImm, 1}, {kOpForDownImm, 1}, {kOpMovePush, 5},
                          {kOpMoveArith, 12}, {kOpCmpJump, 12}, {kOpMoveCmpJump, 12}, {kOpSkipJump, 12},
                          {kOpPushCall, 1}, {kOpMoveIndexGet, 1}, {kOpMoveArith2, 8}, {kOpMoveArithStore, 20},
                          {kOpArithStore, 4}, {kOpJumpAndOr, 4}, {kOpMoveJumpAndOr, 4}, {kOpClearTemp, 3},
                          {kOpMoveMove, 3}, {kOpMoveDivide, 4}, {kOpImmArith, 8},
                          {kOpMoveNot, 1}, {kOpMoveNegate, 1}, {kOpMoveIndexGet2, 1},
                          {kOpMoveLoadInt, 1}, {kOpMoveLoadBool, 1}, {kOpOffsetIndexGetAdd, 2},
                          {kOpSkipJumpSlotInt, 6}};
  bool used[256] = {};
  for (const auto& f : forms)
    for (int k = f[0]; k < f[0] + f[1]; ++k) {
      if (k > 255 || used[k]) return false;
      used[k] = true;
    }
  return true;
}
static_assert(DistinctForms(), "two decoded forms share a number");
// The operators of the fused groups, in the order of their handlers.
enum : int { kArithAdd, kArithSub, kArithMul, kArithAnd, kArithOr, kArithXor, kArithDiv, kArithMod, kArithShl, kArithShr, kArithCount };

// x op y on 32-bit integers, wrapping around; y is not 0 for div and mod.
template <int K>
[[gnu::always_inline]] inline int32_t IntOp(int32_t x, int32_t y) {
  const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  if constexpr (K == kArithAdd) return static_cast<int32_t>(ux + uy);
  if constexpr (K == kArithSub) return static_cast<int32_t>(ux - uy);
  if constexpr (K == kArithMul) return static_cast<int32_t>(ux * uy);
  if constexpr (K == kArithAnd) return x & y;
  if constexpr (K == kArithOr) return x | y;
  if constexpr (K == kArithXor) return x ^ y;
  if constexpr (K == kArithDiv) return y == -1 ? static_cast<int32_t>(0u - ux) : x / y;
  if constexpr (K == kArithMod) return y == -1 ? 0 : x % y;
  if constexpr (K == kArithShl) return static_cast<int32_t>(ux << (uy & 31));
  if constexpr (K == kArithShr) return static_cast<int32_t>(ux >> (uy & 31));
}

// x op y in doubles for the operators that keep a double a double (add, subtract, multiply).
template <int K>
constexpr bool kFloatOp = K == kArithAdd || K == kArithSub || K == kArithMul;
template <int K>
[[gnu::always_inline]] inline double FloatOp(double x, double y) {
  if constexpr (K == kArithAdd) return x + y;
  if constexpr (K == kArithSub) return x - y;
  return x * y;
}

// t := x / y in doubles for numbers with y other than 0; false, touching nothing, for the variant rules.
[[gnu::always_inline]] inline bool RealDivide(double x, const Variant& yv, Variant& t) {
  const uint16_t tb = yv.VType();
  if (tb != varDouble && tb != varInteger) return false;
  const double y = tb == varDouble ? yv.RawDouble() : yv.RawInt();
  if (y == 0) return false;
  t.SetDouble(x / y);
  return true;
}

// t := x op y for an integer x (a number in the code) on the integer and real fast paths; K is an arithmetic
// operator or -1 for the real division. False, touching nothing, where the variant rules must decide.
template <int K>
[[gnu::always_inline]] inline bool ImmArith(int32_t x, const Variant& yv, Variant& t) {
  if constexpr (K < 0) {
    return RealDivide(x, yv, t);
  } else {
    if (yv.IsFastInt()) {
      t.SetInt(IntOp<K>(x, yv.RawInt()));
      return true;
    }
    if (yv.VType() != varDouble) return false;
    t.SetDouble(FloatOp<K>(x, yv.RawDouble()));
    return true;
  }
}

// The handlers that ThreadTextForms sets: a call of Copy, Pos or Length, the six skip-and-branch forms against a
// text constant (in kOpSkipJump's order), a reference into a frame slot, a text constant into a frame slot.
enum : int { kTextCall, kTextSkip, kTextMakeRef = kTextSkip + 6, kTextLoad, kTextForms };

// Pos of the builtin: the 1-based place of sub's first occurrence in s; 0 when there is none or sub is empty.
inline int32_t TextPos(std::string_view sub, std::string_view s) {
  if (sub.empty() || sub.size() > s.size()) return 0;
  if (sub.size() == 1 && s.size() <= 16) {  // short texts: a loop costs less than the library's call
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i] == sub[0]) return static_cast<int32_t>(i) + 1;
    return 0;
  }
  if (sub.size() == 1) {
    const void* p = std::memchr(s.data(), sub[0], s.size());
    return p ? static_cast<int32_t>(static_cast<const char*>(p) - s.data()) + 1 : 0;
  }
  const size_t p = s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p) + 1;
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

// Routine names as keys, letters without case.
struct TNoCaseHash {
  size_t operator()(std::string_view s) const {
    uint64_t h = 14695981039346656037u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)) * 1099511628211u;
    return static_cast<size_t>(h);
  }
};
struct TNoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const { return a.size() == b.size() && classlib::SameText(a, b); }
};

uint8_t DecodedOp(int32_t opcode) {
  const TOpcodeInfo* info = OpcodeInfo(opcode);
  if (!info || opcode == opOut || opcode == opCallRunnerRoutine) return kOpInvalid;
  if (opcode == opSkipIfGTImm) return kOpSkipGTImm;
  if (opcode == opSkipIfLTImm) return kOpSkipLTImm;
  if (opcode > 2000) return static_cast<uint8_t>(kOpConstBase + opcode - 2000);
  return static_cast<uint8_t>(opcode);
}
}  // namespace

TBinProg::TBinProg(TProgramImage&& image, TDelphiRunner* runner)
    : FRunner(runner), FConsts(std::move(image.Constants)), FNames(std::move(image.Names)), FRaw(std::move(image.Instructions)) {
  FGlobals.resize(static_cast<size_t>(image.GlobalCount) + 1);
  FGlobalBase = FGlobals.data();
  FInitStart = image.InitStart;
  FStack.PushEmpty();  // one Empty entry at the bottom
  FFrame = FStack.Next();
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
  FOperands.reserve(n);
  // two end records: running off the end (or skipping past it) stops like opHalt
  FCode[n].Op = opHalt;
  FCode[n + 1].Op = opHalt;
  // Each entry pushes the frame's slots 0 .. A; the compiler uses 0 .. A - 1, so the last slot is pushed only
  // when the routine's code names it.
  int32_t enter = -1, maxSlot = -1;
  auto finishEnter = [&] {
    if (enter < 0) return;
    TDecoded& e = FCode[static_cast<size_t>(enter)];
    e.A = e.A <= 0 ? 0 : maxSlot >= e.A ? e.A + 1 : e.A;
  };
  auto note = [&](const TSlotRef& s) {
    if (s.Kind == 0 && s.Value > maxSlot) maxSlot = s.Value;
    return s;
  };
  size_t i = 0;
  while (i < n) {
    const TInstrRecord& r = FRaw[i];
    TDecoded& d = FCode[i];
    const TOpcodeInfo* info = OpcodeInfo(r.Opcode);
    if (r.Opcode == opEnter) {
      finishEnter();
      enter = static_cast<int32_t>(i);
      maxSlot = -1;
    }
    d.Op = DecodedOp(r.Opcode);
    d.A = r.A;
    d.B = r.B;
    if (!info) {
      ++i;
      continue;
    }
    if (info->A == TOperandKind::S && !(r.Opcode == opRaise && r.A == -1)) {
      TSlotRef s = note(DecodeSlot(r.A));
      d.KA = s.Kind;
      d.A = s.Value;
    }
    if (info->B == TOperandKind::S) {
      TSlotRef s = note(DecodeSlot(r.B));
      d.KB = s.Kind;
      d.B = s.Value;
    }
    if (r.Opcode == opEnter) d.X = r.B >= 0 ? FRunner->ParamCount(r.B) : 0;
    size_t records = 0;
    if (info->Records == TOperandRecords::ON) {
      records = 1;
      d.X = static_cast<int32_t>(FOperands.size());
      FOperands.push_back(i + 1 < n ? note(DecodeSlot(FRaw[i + 1].A)) : TSlotRef{3, 0});
    } else if (info->Records != TOperandRecords::O0) {
      int32_t count = PackedOperandCount(*info, r.A, r.B);
      if (count < 0) count = 0;
      records = static_cast<size_t>(OperandRecordCount(count));
      d.X = static_cast<int32_t>(FOperands.size());
      for (int32_t k = 0; k < count; ++k) {
        size_t at = i + 1 + static_cast<size_t>(k / 3);
        int32_t v = at < n ? (k % 3 == 0 ? FRaw[at].Opcode : k % 3 == 1 ? FRaw[at].A : FRaw[at].B) : 0;
        bool plain = info->Records == TOperandRecords::ODIM || (info->Records == TOperandRecords::OCALL && k == 0);
        FOperands.push_back(plain ? TSlotRef{3, v} : note(DecodeSlot(v)));
      }
    }
    d.Skip = static_cast<uint8_t>(std::min<size_t>(records, 255));
    for (size_t k = 1; k <= records && i + k < n; ++k) FCode[i + k].Op = kOpRecord;
    i += 1 + records;
  }
  finishEnter();
  // A call goes straight into its callee's entry, which it carries out itself; X holds the entry's place
  // relative to the call.
  for (size_t k = 0; k < n; ++k) {
    TDecoded& call = FCode[k];
    if (call.Op != opCall) continue;
    if (call.A < 0 || static_cast<size_t>(call.A) >= n || FCode[static_cast<size_t>(call.A)].Op != opEnter)
      call.Op = kOpInvalid;
    else
      call.X = call.A - static_cast<int32_t>(k);
  }
  // The back edge of a for loop (step, compare with the limit, jump to the top) is one instruction;
  // the compare and the jump keep their own decoded forms for the loop's first check, which jumps to them.
  for (size_t k = 0; k + 2 < n; ++k) {
    const TInstrRecord& step = FRaw[k];
    const TInstrRecord& test = FRaw[k + 1];
    const TInstrRecord& back = FRaw[k + 2];
    bool up = step.Opcode == opIncrement && (test.Opcode == opSkipIfGTImm || test.Opcode == opSkipIfGT);
    bool down = step.Opcode == opDecrement && (test.Opcode == opSkipIfLTImm || test.Opcode == opSkipIfLT);
    if ((!up && !down) || back.Opcode != opJumpDirect || step.A != test.A) continue;
    if (FCode[k + 1].Op == kOpRecord || FCode[k + 2].Op == kOpRecord) continue;
    const bool immediate = FCode[k + 1].KB == 3;
    FCode[k].Op = up ? (immediate ? kOpForUpImm : kOpForUp) : (immediate ? kOpForDownImm : kOpForDown);
    FCode[k].KB = FCode[k + 1].KB;  // 3 for an immediate limit
    FCode[k].B = FCode[k + 1].B;
    FCode[k].X = back.A;
  }
  // An element read copies the variable into a temporary first (opMove t, V ... opIndexGet.. B = t). Left
  // holding its share, the temporary would make the next element write copy the whole array or text; it is
  // read by nothing else, so the element read lets go of it. Temporaries are the frame slots above the
  // routine's declared variables.
  const THalCompiler* c = FRunner->Compiler();
  // The first temporary of each routine, found in one pass over the identifiers: a routine's own variables
  // are named by the routine's name, a dot and a name without a dot.
  std::unordered_map<std::string_view, int32_t, TNoCaseHash, TNoCaseEqual> firstTemps;
  if (c) firstTemps.reserve(static_cast<size_t>(c->IdentCount()));
  if (c)
    for (int32_t j = 0; j < c->IdentCount(); ++j) {
      const TIdentItem& v = c->Ident(j);
      if (v.Kind != 0 || v.Address < 0 || v.Address >= kByRefBase) continue;
      size_t dot = v.Name.rfind('.');
      if (dot == std::string::npos) continue;
      int32_t& first = firstTemps[std::string_view(v.Name).substr(0, dot)];
      first = std::max(first, v.Address + 1);
    }
  int32_t firstTemp = 0;
  std::vector<int32_t> firstTempAt(n);
  for (size_t k = 0; k < n; ++k) {
    TDecoded& d = FCode[k];
    firstTempAt[k] = firstTemp;
    if (d.Op == opEnter) {
      firstTemp = 0;
      int32_t ident = FRaw[k].B;
      if (c && ident > 0 && ident < c->IdentCount()) {
        auto it = firstTemps.find(std::string_view(c->Ident(ident).Name));
        if (it != firstTemps.end()) firstTemp = it->second;
      }
      continue;
    }
    if ((d.Op == opIndexGet || d.Op == opIndexGetMulti) && d.KB == 0 && d.B >= firstTemp &&
        !(d.Op == opIndexGet && d.KA == 0 && d.A == d.B))
      d.KB = 4;  // a temporary base: released after the read
  }
  Fuse();
  ReadInPlace(firstTempAt);
  FuseArguments();
  // a skip on a frame slot and an integer constant whose jump goes forward (no stop check on the way)
  for (size_t k = 0; k + 1 < n; ++k) {
    TDecoded& d = FCode[k];
    if (d.Op < kOpSkipJump || d.Op >= kOpSkipJump + 12 || (d.Op - kOpSkipJump) % 2 != 1 || d.KA != 0) continue;
    const Variant& c = FConsts[static_cast<size_t>(d.B)];
    if (!c.IsFastInt() || FRaw[k + 1].A <= static_cast<int32_t>(k)) continue;
    d.X = c.RawInt();
    d.Op = static_cast<uint8_t>(kOpSkipJumpSlotInt + (d.Op - kOpSkipJump) / 2);
  }
  // an index worked out as a variable plus or minus a constant, then a two-index read in place with it
  for (size_t k = 0; k + 2 < n; ++k) {
    const TDecoded& m = FCode[k];
    const bool add = m.Op == kOpMoveArith + 2 * kArithAdd + 1, sub = m.Op == kOpMoveArith + 2 * kArithSub + 1;
    const TDecoded& r = FCode[k + 2];
    if ((!add && !sub) || r.Op != kOpIndexGetMultiInPlace || r.A != 2) continue;  // (one index: no gain)
    const TSlotRef* idx = &FOperands[static_cast<size_t>(r.X)];
    bool uses = false;
    for (int32_t j = 0; j < r.A; ++j) uses = uses || (idx[j].Kind == 0 && idx[j].Value == m.A);
    if (uses) FCode[k].Op = add ? kOpOffsetIndexGetAdd : kOpOffsetIndexGetSub;
  }
  // a move into the second index of a two-index read in place that follows it
  for (size_t k = 0; k + 1 < n; ++k) {
    const TDecoded& m = FCode[k];
    const TDecoded& r = FCode[k + 1];
    if (m.Op != opMove || FRaw[k].Opcode != opMove || m.Skip != 0 || m.KA != 0 || r.Op != kOpIndexGetMultiInPlace ||
        r.A != 2)
      continue;
    const TSlotRef* idx = &FOperands[static_cast<size_t>(r.X)];
    if (idx[1].Kind == 0 && idx[1].Value == m.A && !(idx[0].Kind == 0 && idx[0].Value == m.A)) FCode[k].Op = kOpMoveIndexGet2;
  }
  // pairs of moves and clears that are still in their own forms (the second keeps its form for jumps to it)
  auto single = [&](size_t j) {
    return j < n && FCode[j].Skip == 0 && ((FCode[j].Op == opMove && FRaw[j].Opcode == opMove) || FCode[j].Op == kOpClearTemp);
  };
  auto load = [&](size_t j) {
    return j < n && FCode[j].Skip == 0 && FCode[j].Op == FRaw[j].Opcode && (FRaw[j].Opcode == opLoadInt || FRaw[j].Opcode == opLoadBool);
  };
  for (size_t k = 0; k + 1 < n; ++k) {
    if (single(k) && FCode[k].Op == opMove && load(k + 1)) {
      FCode[k].Op = FRaw[k + 1].Opcode == opLoadInt ? kOpMoveLoadInt : kOpMoveLoadBool;
      ++k;
      continue;
    }
    if (!single(k) || !single(k + 1)) continue;
    const bool clear1 = FCode[k].Op == kOpClearTemp, clear2 = FCode[k + 1].Op == kOpClearTemp;
    if (clear1 && clear2) continue;
    FCode[k].Op = clear1 ? kOpClearMove : clear2 ? kOpMoveClear : kOpMoveMove;
    ++k;
  }
  BuildCaseTables();
}

// Arguments are worked out into a temporary and pushed from there, a function's result is popped into a
// temporary and moved on from there: each pair is one dispatch. The temporary is still written, and a jump to
// the second member runs that member's own form.
void TBinProg::FuseArguments() {
  const size_t n = FRaw.size();
  // the instruction at j in its own decoded form, with its first operand frame slot t
  auto own = [&](size_t j, int32_t opcode) {
    return j < n && FRaw[j].Opcode == opcode && FCode[j].Op == opcode && FCode[j].Skip == 0 && FCode[j].KA == 0;
  };
  for (size_t k = 0; k + 1 < n; ++k) {
    TDecoded& d = FCode[k];
    const TDecoded& next = FCode[k + 1];
    const int32_t op = FRaw[k].Opcode;
    if (!own(k, op)) continue;
    // the push may already be fused with the call after it (its own form then is that pair)
    const bool pushes = FRaw[k + 1].Opcode == opPushValue && (next.Op == opPushValue || next.Op == kOpPushCall) &&
                        next.KA == 0 && next.A == d.A;
    if (pushes && op == opMove)
      d.Op = kOpMovePush;
    else if (pushes && op == opLoadInt)
      d.Op = kOpLoadIntPush;
    else if (pushes && op == opLoadConst)
      d.Op = kOpLoadConstPush;
    else if (pushes && op == opPopValue)
      d.Op = kOpPopPush;
    else if (op == opPopValue && FRaw[k + 1].Opcode == opMove && next.Op == opMove && next.KB == 0 && next.B == d.A &&
             next.KA != 3 && !(next.KA == 0 && next.A == d.A))
      d.Op = kOpPopMove;
  }
}

// An element read copies the variable into a temporary (opMove t, V), works out the indexes and reads from
// the temporary. Where working out the indexes can neither change V nor run other code, the element is read
// from V itself and the copy's only trace, the temporary's old value, is cleared instead.
void TBinProg::ReadInPlace(const std::vector<int32_t>& firstTempAt) {
  const size_t n = FRaw.size();
  auto base = [&](size_t j) { return FRaw[j].Opcode > 2000 ? FRaw[j].Opcode - 2000 : FRaw[j].Opcode; };
  // instructions that write their A slot and nothing else, and never jump or call
  auto pure = [&](size_t j) {
    switch (base(j)) {
      case opAdd: case opSubtract: case opMultiply: case opIntDivide: case opModulus: case opShiftLeft:
      case opShiftRight: case opNot: case opOr: case opXor: case opAnd: case opDivide: case opCmpGE: case opCmpEQ:
      case opCmpLE: case opCmpNE: case opCmpGT: case opCmpLT: case opLoadConst: case opMove: case opNegate:
      case opLoadInt: case opLoadBool: case opIncrement: case opDecrement:
        return true;
      default: return false;
    }
  };
  constexpr size_t kReach = 16;
  for (size_t k = 0; k < n; ++k) {
    TDecoded& m = FCode[k];
    if (m.Op != opMove || FRaw[k].Opcode != opMove || m.KA != 0) continue;
    const int32_t t = m.A;
    // V is a declared variable (never a temporary, never reached through a reference)
    if (!(m.KB == 1 || (m.KB == 0 && m.B < firstTempAt[k]))) continue;
    auto writes = [&](uint8_t kind, int32_t slot) {
      return kind == 2 || (kind == 0 && slot == t) || (kind == m.KB && slot == m.B);
    };
    for (size_t j = k + 1; j < n && j <= k + kReach;) {
      TDecoded& e = FCode[j];
      const int32_t op = FRaw[j].Opcode;
      if (op == opIndexGetMulti && (e.A < 1 || e.A > 2)) break;
      if ((op == opIndexGet || op == opIndexGetMulti) && e.KB == 4 && e.B == t) {
        const TSlotRef target = op == opIndexGet ? TSlotRef{e.KA, e.A} : FOperands[static_cast<size_t>(e.X)];
        if (target.Kind > 2 || writes(target.Kind, target.Value)) break;
        m.Op = kOpClearTemp;
        e.Op = op == opIndexGet ? kOpIndexGetInPlace : kOpIndexGetMultiInPlace;
        e.KB = m.KB;
        e.B = m.B;
        break;
      }
      if (e.Op == kOpRecord || e.Op == kOpInvalid) break;
      if (op == opIndexGet || op == opIndexGetMulti) {
        // a read of another element on the way (an index that is itself an element)
        const TSlotRef target = op == opIndexGet ? TSlotRef{e.KA, e.A} : FOperands[static_cast<size_t>(e.X)];
        if (target.Kind > 2 || writes(target.Kind, target.Value) || (e.KB == 4 && e.B == t)) break;
      } else if (!pure(j) || writes(e.KA, e.A)) {
        break;
      }
      j += 1 + e.Skip;
    }
  }
}

// Two-index element reads and writes whose indexes are worked out just before them as a variable plus or minus
// a number (opMove t, X [opAdd|opSubtract t, C | opIncrement|opDecrement t]), the array and the indexes'
// variables all frame slots or all globals, become one group run by one handler. A write's value is a
// temporary, or a number or Boolean loaded into it just before. A read also takes up to two moves of variables
// into temporaries before it (the indexes of the write that stores the statement's result) and an add or
// subtract of its element into a temporary after it, with a variable added or subtracted next. The group's
// first instruction takes the group's handler; every member keeps its own form for jumps to it and for the
// group's way off the fast path.
// (Groups of one-index accesses ran slower than those accesses' own fused forms.)
void TBinProg::GroupElements(void* const* forms) {
  // forms: a read plain, with moves, with a sum, with both, a write, an update, a two-index update, a for loop
  // whose body is a two-index update; each for frame slots and for globals
  constexpr int kGroupForms = 16;
  const size_t n = FRaw.size();
  auto own = [&](size_t j) { return FCode[j].Op != kOpRecord && FCode[j].Op != kOpInvalid; };
  auto frameSlot = [&](int32_t address, int32_t& slot) {
    const TSlotRef s = DecodeSlot(address);
    slot = s.Value;
    return s.Kind == 0;
  };
  // the index computation that ends at j and writes temporary t: its first instruction, or -1
  auto index = [&](size_t j, int32_t t, TSlotRef& src, uint32_t& add) -> int32_t {
    add = 0;
    int32_t slot;
    const int32_t op = FRaw[j].Opcode;
    if ((op == opAdd + kConstFormOffset || op == opSubtract + kConstFormOffset) && j > 0 && own(j) &&
        frameSlot(FRaw[j].A, slot) && slot == t) {
      const int32_t c = FRaw[j].B;
      if (c < 0 || static_cast<size_t>(c) >= FConsts.size() || !FConsts[static_cast<size_t>(c)].IsFastInt()) return -1;
      const uint32_t v = static_cast<uint32_t>(FConsts[static_cast<size_t>(c)].RawInt());
      add = op == opAdd + kConstFormOffset ? v : 0u - v;
      --j;
    } else if ((op == opIncrement || op == opDecrement) && j > 0 && own(j) && frameSlot(FRaw[j].A, slot) && slot == t) {
      add = op == opIncrement ? 1u : 0u - 1u;  // the compiler's form of X + 1 and X - 1
      --j;
    }
    if (FRaw[j].Opcode != opMove || !own(j) || !frameSlot(FRaw[j].A, slot) || slot != t) return -1;
    src = DecodeSlot(FRaw[j].B);
    return src.Kind <= 1 ? static_cast<int32_t>(j) : -1;
  };
  // slots as byte offsets (false where one would not fit)
  bool fits = true;
  auto bytes = [&](int32_t slot) {
    fits = fits && slot > -(1 << 26) && slot < (1 << 26);
    return static_cast<int32_t>(slot * static_cast<int32_t>(sizeof(Variant)));
  };
  for (size_t k = 1; k + 1 < n; ++k) {
    const TDecoded& r = FCode[k];
    const int32_t op = FRaw[k].Opcode;
    const bool get = op == opIndexGetMulti, put = op == opIndexPutMulti;
    if ((!get && !put) || FRaw[k].A != 2 || r.Skip != 1 ||
        FCode[k + 1].Op != kOpRecord)
      continue;
    constexpr int32_t dims = 2;
    // the read's copy of the array is a temporary it lets go of (read in place, or released after it)
    if (get && !(r.Op == kOpIndexGetMultiInPlace || (r.Op == op && r.KB == 4))) continue;
    if (put && r.Op != op) continue;
    TElemGroup g{};
    int32_t temp[2], value = -1, baseTemp = -1;
    const TSlotRef* rec = &FOperands[static_cast<size_t>(r.X)];
    if (rec[0].Kind != 0 || rec[1].Kind != 0 || (put && rec[2].Kind != 0)) continue;
    temp[0] = rec[0].Value;
    temp[1] = rec[1].Value;
    if (put) value = rec[2].Value;
    bool ok = true;
    size_t j = k - 1;
    if (put && (FRaw[j].Opcode == opLoadInt || FRaw[j].Opcode == opLoadBool) && own(j)) {
      int32_t slot;
      if (frameSlot(FRaw[j].A, slot) && slot == value) {
        g.Loaded = true;
        g.Number = FRaw[j].Opcode == opLoadInt ? Variant(FRaw[j].B) : Variant((FRaw[j].B & 0xFFFF) != 0);
        if (j == 0) continue;
        --j;
      }
    }
    TSlotRef src[2];
    int32_t start = -1;
    for (int32_t i = dims - 1; i >= 0 && ok; --i) {
      start = index(j, temp[i], src[i], g.Add[i]);
      ok = start > 0;
      if (ok) j = static_cast<size_t>(start) - 1;
    }
    if (!ok) continue;
    TSlotRef base;
    if (get) {
      // the copy of the array into the read's temporary comes first
      int32_t slot;
      if (FRaw[j].Opcode != opMove || !own(j) || !frameSlot(FRaw[k].B, baseTemp) || !frameSlot(FRaw[j].A, slot) ||
          slot != baseTemp)
        continue;
      base = DecodeSlot(FRaw[j].B);
      start = static_cast<int32_t>(j);
    } else {
      base = DecodeSlot(FRaw[k].B);
    }
    if (base.Kind > 1) continue;
    // one kind for all; temporaries apart from each other and from what the group reads
    std::vector<int32_t> written{temp[0], temp[1], get ? baseTemp : value};
    auto clash = [&](const TSlotRef& s) {
      return s.Kind == 0 && std::count(written.begin(), written.end(), s.Value) > 0;
    };
    {
      std::vector<int32_t> sorted(written);
      std::sort(sorted.begin(), sorted.end());
      ok = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() && !clash(base);
    }
    for (int32_t i = 0; i < dims; ++i) ok = ok && src[i].Kind == base.Kind && !clash(src[i]);
    if (!ok) continue;
    // a read: moves of variables into other temporaries just before it, an add or subtract of its element after it
    std::vector<TSlotRef> reads{base, src[0], src[1]};
    if (get) {
      while (g.Moves < 2 && start > 1) {
        const size_t m = static_cast<size_t>(start) - 1;
        int32_t to;
        if (FRaw[m].Opcode != opMove || !own(m) || FCode[m].Skip != 0 || !frameSlot(FRaw[m].A, to)) break;
        const TSlotRef from = DecodeSlot(FRaw[m].B);
        const bool apart = from.Kind == base.Kind && !clash(from) &&
                           std::count(written.begin(), written.end(), to) == 0 &&
                           std::none_of(reads.begin(), reads.end(),
                                        [&](const TSlotRef& x) { return x.Kind == 0 && x.Value == to; });
        if (!apart) break;
        // the earlier move comes first in the arrays
        for (int32_t i = g.Moves; i > 0; --i) {
          g.MoveTo[i] = g.MoveTo[i - 1];
          g.MoveFrom[i] = g.MoveFrom[i - 1];
        }
        g.MoveTo[0] = bytes(to);
        g.MoveFrom[0] = bytes(from.Value);
        written.push_back(to);
        reads.push_back(from);
        ++g.Moves;
        start = static_cast<int32_t>(m);
      }
      const size_t c = k + 1 + r.Skip;
      int32_t to, from;
      if (c < n && (FRaw[c].Opcode == opAdd || FRaw[c].Opcode == opSubtract) && own(c) && FCode[c].Skip == 0 &&
          frameSlot(FRaw[c].A, to) && frameSlot(FRaw[c].B, from) && from == temp[0] && to != temp[0] &&
          std::count(written.begin(), written.end(), to) == 0) {
        g.Sum = FRaw[c].Opcode == opAdd ? 1 : 2;
        g.SumTo = bytes(to);
        // the next term of the sum: a variable
        const size_t c2 = c + 1;
        int32_t to2;
        if (c2 < n && (FRaw[c2].Opcode == opAdd || FRaw[c2].Opcode == opSubtract) && own(c2) && FCode[c2].Skip == 0 &&
            frameSlot(FRaw[c2].A, to2) && to2 == to) {
          const TSlotRef v = DecodeSlot(FRaw[c2].B);
          if (v.Kind == base.Kind && !(v.Kind == 0 && v.Value == to)) {
            g.Then = FRaw[c2].Opcode == opAdd ? 1 : 2;
            g.ThenFrom = bytes(v.Value);
          }
        }
      }
    }
    TDecoded& h = FCode[static_cast<size_t>(start)];
    if (h.X != 0 || h.Skip != 0 || !h.Handler || std::find(forms, forms + kGroupForms, h.Handler) != forms + kGroupForms) continue;
    g.Own = h.Handler;
    g.Length = static_cast<int32_t>(k + 1 + r.Skip) - start;
    g.Base = bytes(base.Value);
    g.BaseTemp = bytes(std::max(baseTemp, 0));
    g.Value = bytes(std::max(value, 0));
    for (int32_t i = 0; i < dims; ++i) {
      g.Src[i] = bytes(src[i].Value);
      g.Temp[i] = bytes(temp[i]);
    }
    if (!fits || FElemGroups.size() >= (size_t{1} << 23) || g.Length > 255) continue;
    // the length beside the number: the next instruction is found without waiting for the group's record
    h.X = static_cast<int32_t>(FElemGroups.size() << 8) | g.Length;
    const int variant = (g.Moves ? 1 : 0) + (g.Sum ? 2 : 0);  // reads: plain, with moves, a sum, both
    h.Handler = forms[(put ? 8 : 2 * variant) + base.Kind];
    FElemGroups.push_back(std::move(g));
  }
  // one-index updates: opMove v, X; opMove b, A; opMove t, Y; opIndexGetMulti 1, b [t]; opMove c, A;
  // opMove u, Z; opIndexGetMulti 1, c [u]; opAdd|opSubtract t, u; [opJumpIfFalseShort t, L; opAnd t, N];
  // L: opIndexPut v, A [t] (each index move may be followed by an add or subtract of a number)
  for (size_t k = 8; k + 1 < n; ++k) {
    const TDecoded& w = FCode[k];
    if (FRaw[k].Opcode != opIndexPut || w.Op != opIndexPut || w.Skip != 1 || FCode[k + 1].Op != kOpRecord) continue;
    TElemUpdate u{};
    int32_t tv, tx, tj, tb[2];
    const TSlotRef base = DecodeSlot(FRaw[k].B);
    const TSlotRef value = FOperands[static_cast<size_t>(w.X)];
    if (base.Kind > 1 || value.Kind != 0 || !frameSlot(FRaw[k].A, tv)) continue;
    tx = value.Value;
    size_t j = k - 1;
    if (FRaw[j].Opcode == opAnd + kConstFormOffset && own(j)) {
      int32_t slot;
      const int32_t c = FRaw[j].B;
      if (!frameSlot(FRaw[j].A, slot) || slot != tx || c < 0 || static_cast<size_t>(c) >= FConsts.size() ||
          !FConsts[static_cast<size_t>(c)].IsFastInt() || FRaw[j - 1].Opcode != opJumpIfFalseShort || !own(j - 1) ||
          !frameSlot(FRaw[j - 1].A, slot) || slot != tx || FRaw[j - 1].B != static_cast<int32_t>(k))
        continue;
      u.Masked = true;
      u.Mask = FConsts[static_cast<size_t>(c)].RawInt();
      j -= 2;
    }
    int32_t slot;
    if ((FRaw[j].Opcode != opAdd && FRaw[j].Opcode != opSubtract) || !own(j) || FCode[j].Skip != 0 ||
        !frameSlot(FRaw[j].A, slot) || slot != tx || !frameSlot(FRaw[j].B, tj) || tj == tx)
      continue;
    u.Subtract = FRaw[j].Opcode == opSubtract;
    // the two reads, the second first; each read's element goes into its own index temporary
    TSlotRef src[3];
    bool ok = true;
    for (int32_t r = 1; r >= 0 && ok; --r) {
      const int32_t t = r == 1 ? tj : tx;
      if (j < 3) {
        ok = false;
        break;
      }
      const size_t g = j - 2;
      const TDecoded& rd = FCode[g];
      ok = FRaw[g].Opcode == opIndexGetMulti && FRaw[g].A == 1 && rd.Skip == 1 && FCode[g + 1].Op == kOpRecord &&
           (rd.Op == kOpIndexGetMultiInPlace || (rd.Op == opIndexGetMulti && rd.KB == 4)) &&
           FOperands[static_cast<size_t>(rd.X)].Kind == 0 && FOperands[static_cast<size_t>(rd.X)].Value == t &&
           frameSlot(FRaw[g].B, tb[r]);
      if (!ok) break;
      const int32_t start = index(g - 1, t, src[r + 1], u.Add[r + 1]);
      ok = start > 0 && FRaw[static_cast<size_t>(start) - 1].Opcode == opMove && own(static_cast<size_t>(start) - 1) &&
           frameSlot(FRaw[static_cast<size_t>(start) - 1].A, slot) && slot == tb[r];
      if (!ok) break;
      const TSlotRef arr = DecodeSlot(FRaw[static_cast<size_t>(start) - 1].B);
      ok = arr.Kind == base.Kind && arr.Value == base.Value;
      j = static_cast<size_t>(start) - 1;
    }
    if (!ok || j < 2) continue;
    const int32_t start = index(j - 1, tv, src[0], u.Add[0]);
    if (start <= 0) continue;
    // temporaries apart from each other and from what the update reads
    std::vector<int32_t> written{tv, tx, tj, tb[0], tb[1]};
    std::sort(written.begin(), written.end());
    ok = std::adjacent_find(written.begin(), written.end()) == written.end();
    auto clash = [&](const TSlotRef& s) { return s.Kind == 0 && std::binary_search(written.begin(), written.end(), s.Value); };
    ok = ok && !clash(base);
    for (const TSlotRef& s : src) ok = ok && s.Kind == base.Kind && !clash(s);
    TDecoded& h = FCode[static_cast<size_t>(start)];
    if (!ok || h.X != 0 || h.Skip != 0 || !h.Handler || std::find(forms, forms + kGroupForms, h.Handler) != forms + kGroupForms)
      continue;
    const int32_t length = static_cast<int32_t>(k + 2) - start;
    fits = true;
    u.Own = h.Handler;
    u.Base = bytes(base.Value);
    u.Temp[0] = bytes(tv);
    u.Temp[1] = bytes(tx);
    u.Temp[2] = bytes(tj);
    u.BaseTemp[0] = bytes(tb[0]);
    u.BaseTemp[1] = bytes(tb[1]);
    for (int32_t i = 0; i < 3; ++i) u.Src[i] = bytes(src[i].Value);
    if (!fits || FElemUpdates.size() >= (size_t{1} << 23) || length > 255) continue;
    h.X = static_cast<int32_t>(FElemUpdates.size() << 8) | length;
    h.Handler = forms[10 + base.Kind];
    FElemUpdates.push_back(u);
  }
  // two-index updates: a read group with the write's two index moves, right after it a read group of the same
  // array whose element is added to the first's and then a variable added, [opJumpIfFalseShort t, L; opAnd t,
  // N]; L: opIndexPutMulti 2, M [the moved indexes, t]
  for (size_t k = 0; k + 1 < n; ++k) {
    TDecoded& h = FCode[k];
    const int kind = h.Handler == forms[2] ? 0 : h.Handler == forms[3] ? 1 : -1;
    if (kind < 0) continue;
    const size_t ia = static_cast<size_t>(h.X) >> 8;
    const TElemGroup& ga = FElemGroups[ia];
    if (ga.Moves != 2 || ga.Sum) continue;
    const size_t sb = k + static_cast<size_t>(ga.Length);
    if (sb >= n || FCode[sb].Handler != forms[4 + kind]) continue;
    const size_t ib = static_cast<size_t>(FCode[sb].X) >> 8;
    const TElemGroup& gb = FElemGroups[ib];
    if (gb.Moves || gb.Sum != 1 || gb.Then != 1 || gb.Base != ga.Base || gb.SumTo != ga.Temp[0]) continue;
    // what the second read writes leaves the write's indexes and what both reads read alone
    const int32_t bw[] = {gb.BaseTemp, gb.Temp[0], gb.Temp[1], gb.SumTo};
    const int32_t aw[] = {ga.BaseTemp, ga.Temp[0], ga.Temp[1], ga.MoveTo[0], ga.MoveTo[1]};
    bool ok = true;
    for (int32_t w : bw) ok = ok && w != ga.MoveTo[0] && w != ga.MoveTo[1];
    if (kind == 0) {
      for (int32_t w : aw) ok = ok && w != gb.Src[0] && w != gb.Src[1] && w != gb.ThenFrom && w != ga.Base;
      for (int32_t w : bw) ok = ok && w != gb.ThenFrom;
    }
    if (!ok) continue;
    const int32_t t = ga.Temp[0] / static_cast<int32_t>(sizeof(Variant));
    size_t q = sb + static_cast<size_t>(gb.Length) + 2;
    TElemUpdate2 u{};
    int32_t slot;
    if (q + 1 < n && FRaw[q].Opcode == opJumpIfFalseShort && own(q) && frameSlot(FRaw[q].A, slot) && slot == t &&
        FRaw[q].B == static_cast<int32_t>(q + 2) && FRaw[q + 1].Opcode == opAnd + kConstFormOffset && own(q + 1) &&
        frameSlot(FRaw[q + 1].A, slot) && slot == t) {
      const int32_t c = FRaw[q + 1].B;
      if (c < 0 || static_cast<size_t>(c) >= FConsts.size() || !FConsts[static_cast<size_t>(c)].IsFastInt()) continue;
      u.Masked = true;
      u.Mask = FConsts[static_cast<size_t>(c)].RawInt();
      q += 2;
    }
    if (q + 1 >= n || FRaw[q].Opcode != opIndexPutMulti || FRaw[q].A != 2 || FCode[q].Skip != 1 ||
        FCode[q + 1].Op != kOpRecord)
      continue;
    const TSlotRef base = DecodeSlot(FRaw[q].B);
    const TSlotRef* rec = &FOperands[static_cast<size_t>(FCode[q].X)];
    const int32_t sz = static_cast<int32_t>(sizeof(Variant));
    if (base.Kind != kind || base.Value * sz != ga.Base || rec[0].Kind != 0 || rec[1].Kind != 0 || rec[2].Kind != 0 ||
        rec[0].Value * sz != ga.MoveTo[0] || rec[1].Value * sz != ga.MoveTo[1] || rec[2].Value != t)
      continue;
    const int32_t length = static_cast<int32_t>(q + 2 - k);
    if (FElemUpdates2.size() >= (size_t{1} << 23) || length > 255) continue;
    u.Own = ga.Own;
    u.Base = ga.Base;
    const int32_t src[7] = {ga.Src[0], ga.Src[1], gb.Src[0], gb.Src[1], ga.MoveFrom[0], ga.MoveFrom[1], gb.ThenFrom};
    std::copy(src, src + 7, u.Src);
    const uint32_t add[4] = {ga.Add[0], ga.Add[1], gb.Add[0], gb.Add[1]};
    std::copy(add, add + 4, u.Add);
    u.MoveTo[0] = ga.MoveTo[0];
    u.MoveTo[1] = ga.MoveTo[1];
    u.BaseTemp[0] = ga.BaseTemp;
    u.BaseTemp[1] = gb.BaseTemp;
    const int32_t temp[4] = {ga.Temp[0], ga.Temp[1], gb.Temp[0], gb.Temp[1]};
    std::copy(temp, temp + 4, u.Temp);
    u.SumTo = gb.SumTo;
    // the update as the whole body of a for loop: the back edge right behind it jumps back to it (the loop
    // variable and a limit that is no number a frame slot or a global)
    const size_t e = k + static_cast<size_t>(length);
    bool loop = false;
    if (e + 2 < n) {
      const TDecoded& f = FCode[e];
      loop = (f.Op == kOpForUp || f.Op == kOpForDown || f.Op == kOpForUpImm || f.Op == kOpForDownImm) &&
             f.X == static_cast<int32_t>(k) && f.KA <= 1 && (f.KB <= 1 || f.KB == 3);
    }
    h.X = static_cast<int32_t>(FElemUpdates2.size() << 8) | length;
    h.Handler = forms[(loop ? 14 : 12) + kind];
    FElemUpdates2.push_back(u);
  }
}

void TBinProg::Fuse() {
  const size_t n = FRaw.size();
  // an instruction that starts at j and is still in its own decoded form
  auto plain = [&](size_t j) {
    if (j >= n || FCode[j].Skip != 0) return false;
    uint8_t op = FCode[j].Op;
    return op != kOpRecord && op != kOpInvalid && op != kOpForUp && op != kOpForDown && op != kOpForUpImm &&
           op != kOpForDownImm;
  };
  auto base = [&](size_t j) { return FRaw[j].Opcode > 2000 ? FRaw[j].Opcode - 2000 : FRaw[j].Opcode; };
  auto isConst = [&](size_t j) { return FRaw[j].Opcode > 2000 ? 1 : 0; };
  // the instruction at j works on frame slot t as its first operand, and its second operand is not t
  auto onTemp = [&](size_t j, int32_t t) {
    const TDecoded& e = FCode[j];
    return e.KA == 0 && e.A == t && (isConst(j) || !(e.KB == 0 && e.B == t));
  };
  auto branchesOn = [&](size_t j, int32_t t) {
    return plain(j) && FRaw[j].Opcode == opJumpIfFalse && FCode[j].KA == 0 && FCode[j].A == t;
  };
  auto arithIndex = [](int32_t op) {
    switch (op) {
      case opAdd: return int{kArithAdd};
      case opSubtract: return int{kArithSub};
      case opMultiply: return int{kArithMul};
      case opAnd: return int{kArithAnd};
      case opOr: return int{kArithOr};
      case opXor: return int{kArithXor};
      case opIntDivide: return int{kArithDiv};
      case opModulus: return int{kArithMod};
      case opShiftLeft: return int{kArithShl};
      case opShiftRight: return int{kArithShr};
      default: return -1;
    }
  };
  // the short-circuit test of an `and` or `or` on t at j that jumps just past the operation that follows it:
  // 0 and, 1 or, -1 none
  auto andOr = [&](size_t j, int32_t t) {
    if (!plain(j) || !plain(j + 1) || FCode[j].KA != 0 || FCode[j].A != t || FRaw[j].B != static_cast<int32_t>(j + 2) ||
        !onTemp(j + 1, t))
      return -1;
    if (FRaw[j].Opcode == opJumpIfFalseShort && base(j + 1) == opAnd) return 0;
    if (FRaw[j].Opcode == opJumpIfTrueShort && base(j + 1) == opOr) return 1;
    return -1;
  };
  // (opCmpGE .. opCmpLT and opSkipIfLE .. opSkipIfLT are consecutive)
  auto cmpIndex = [](int32_t op) { return op >= opCmpGE && op <= opCmpLT ? op - opCmpGE : -1; };
  auto skipIndex = [](int32_t op) { return op >= opSkipIfLE && op <= opSkipIfLT ? op - opSkipIfLE : -1; };
  for (size_t k = 0; k < n; ++k) {
    if (!plain(k)) continue;
    TDecoded& d = FCode[k];
    const int32_t op = base(k);
    if (op == opMove && d.KA == 0 && plain(k + 1)) {
      const int32_t t = d.A;
      const int32_t next = base(k + 1);
      const int ai = arithIndex(next);
      if (const int ao = andOr(k + 1, t); ao >= 0) {
        d.Op = static_cast<uint8_t>(kOpMoveJumpAndOr + 2 * ao + isConst(k + 2));
      } else if (ai >= 0 && onTemp(k + 1, t)) {
        // the result stored at once into a variable: opMove Z, t
        const bool store = plain(k + 2) && FRaw[k + 2].Opcode == opMove && FCode[k + 2].KB == 0 && FCode[k + 2].B == t &&
                           FCode[k + 2].KA != 3;
        if (store)
          d.Op = static_cast<uint8_t>(kOpMoveArithStore + 2 * ai + isConst(k + 1));
        else if (ai < kArithDiv)
          d.Op = static_cast<uint8_t>(kOpMoveArith + 2 * ai + isConst(k + 1));
        else
          d.Op = static_cast<uint8_t>(kOpMoveArith2 + 2 * (ai - kArithDiv) + isConst(k + 1));
      } else if ((next == opNot || next == opNegate) && FCode[k + 1].KA == 0 && FCode[k + 1].A == t) {
        d.Op = next == opNot ? kOpMoveNot : kOpMoveNegate;
      } else if (next == opDivide && onTemp(k + 1, t)) {
        const bool store = plain(k + 2) && FRaw[k + 2].Opcode == opMove && FCode[k + 2].KB == 0 && FCode[k + 2].B == t &&
                           FCode[k + 2].KA != 3;
        d.Op = static_cast<uint8_t>(kOpMoveDivide + 2 * (store ? 1 : 0) + isConst(k + 1));
      } else if (cmpIndex(next) >= 0 && onTemp(k + 1, t) && branchesOn(k + 2, t)) {
        d.Op = static_cast<uint8_t>(kOpMoveCmpJump + 2 * cmpIndex(next) + isConst(k + 1));
      } else if (next == opMove && FCode[k + 1].KA == 0 && FCode[k + 1].A != t &&
                 !(FCode[k + 1].KB == 0 && FCode[k + 1].B == t) && k + 2 < n &&
                 FCode[k + 2].Op == opIndexGetMulti && FRaw[k + 2].Opcode == opIndexGetMulti && FRaw[k + 2].A == 1 &&
                 FCode[k + 2].KB == 4 && FCode[k + 2].B == t) {
        const TSlotRef& i = FOperands[static_cast<size_t>(FCode[k + 2].X)];
        if (i.Kind == 0 && i.Value == FCode[k + 1].A) d.Op = kOpMoveIndexGet;
      }
    } else if (op == opLoadInt && d.KA == 0 && plain(k + 1) && onTemp(k + 1, d.A) &&
               (base(k + 1) == opAdd || base(k + 1) == opSubtract || base(k + 1) == opMultiply || base(k + 1) == opDivide)) {
      const int32_t next = base(k + 1);
      const int i = next == opAdd ? 0 : next == opSubtract ? 1 : next == opMultiply ? 2 : 3;
      d.Op = static_cast<uint8_t>(kOpImmArith + 2 * i + isConst(k + 1));
    } else if (const int ao = andOr(k, d.A); ao >= 0) {
      d.Op = static_cast<uint8_t>(kOpJumpAndOr + 2 * ao + isConst(k + 1));
    } else if ((op == opAdd || op == opSubtract) && d.KA == 0 && onTemp(k, d.A) && plain(k + 1) &&
               FRaw[k + 1].Opcode == opMove && FCode[k + 1].KB == 0 && FCode[k + 1].B == d.A && FCode[k + 1].KA != 3) {
      d.Op = static_cast<uint8_t>(kOpArithStore + 2 * (op == opAdd ? 0 : 1) + isConst(k));
    } else if (cmpIndex(op) >= 0 && d.KA == 0 && onTemp(k, d.A) && branchesOn(k + 1, d.A)) {
      d.Op = static_cast<uint8_t>(kOpCmpJump + 2 * cmpIndex(op) + isConst(k));
    } else if (skipIndex(op) >= 0 && plain(k + 1) && FRaw[k + 1].Opcode == opJumpDirect) {
      d.Op = static_cast<uint8_t>(kOpSkipJump + 2 * skipIndex(op) + isConst(k));
    } else if (op == opPushValue && plain(k + 1) && FRaw[k + 1].Opcode == opCall) {
      d.Op = kOpPushCall;
    }
  }
}

// The compiler tests a `case` selector's labels one by one: opSkipIfNE t, C; opJumpDirect body, then on to the
// next test, directly or through forward jumps. Where every test compares the same frame slot with an integer
// constant, the whole chain is one handler while the slot holds an integer; the first test keeps its own form
// for anything else. Only forward jumps are followed, so the chain ends and passes no stop check.
void TBinProg::BuildCaseTables() {
  const size_t n = FRaw.size();
  auto test = [&](size_t j, int32_t slot) {
    return j + 1 < n && FRaw[j].Opcode == 2000 + opSkipIfNE && FCode[j].Op != kOpRecord && FCode[j].KA == 0 &&
           (slot < 0 || FCode[j].A == slot) && FConsts[static_cast<size_t>(FRaw[j].B)].IsFastInt() &&
           FRaw[j + 1].Opcode == opJumpDirect && FCode[j + 1].Op == opJumpDirect &&
           FRaw[j + 1].A > static_cast<int32_t>(j + 1);
  };
  auto jump = [&](size_t j) {
    return j < n && FRaw[j].Opcode == opJumpDirect && FCode[j].Op == opJumpDirect && FRaw[j].A > static_cast<int32_t>(j);
  };
  std::vector<bool> chained(n);
  for (size_t k = 0; k < n; ++k) {
    if (chained[k] || !test(k, -1)) continue;
    TCaseTable c;
    c.At = k;
    const int32_t slot = FCode[k].A;
    size_t j = k;
    while (test(j, slot)) {
      chained[j] = true;
      const int32_t v = FConsts[static_cast<size_t>(FRaw[j].B)].RawInt();
      bool seen = false;  // a value tested again never reaches its second test
      for (const auto& l : c.Labels) seen = seen || l.first == v;
      if (!seen) c.Labels.emplace_back(v, FRaw[j + 1].A);
      j += 2;
      while (jump(j)) j = static_cast<size_t>(FRaw[j].A);
    }
    if (c.Labels.size() < 3) continue;
    c.Default = static_cast<int32_t>(j);
    FCaseTables.push_back(std::move(c));
  }
}

Variant* TBinProg::VariableSlot(int32_t address) {
  if (address >= kGlobalBase) {
    size_t g = static_cast<size_t>(address - kGlobalBase);
    return g + 1 < FGlobals.size() ? &FGlobals[g] : nullptr;
  }
  if (FRunDepth == 0 || FFrames.empty()) return nullptr;
  TSlotRef s = DecodeSlot(address);
  int32_t index = FrameBase() + s.Value;
  if (index < 0 || index >= FStack.Height()) return nullptr;
  return Slot(s);
}

int32_t TBinProg::CurrentRoutine() const { return FFrames.empty() ? -1 : FFrames.back().Entry->B; }

bool TBinProg::Evaluates() const {
  for (size_t k = 0; k < FRaw.size(); ++k) {
    const int32_t op = FRaw[k].Opcode;
    if (FCode[k].Op != kOpRecord && (op == opEvaluate || op == opUseUnit || op == opUnloadUnit || op == opCallValue))
      return true;
  }
  return false;
}

// ---------------------------------------------------------------- values

bool TBinProg::Equal(const Variant& ain, const Variant& bin) {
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

namespace {

[[noreturn]] void RangeError() { throw classlib::ERangeError("Range check error"); }

// The element of a one-dimensional array at a 32-bit integer index, or nullptr where the general element
// access must decide (other values, shapes or index kinds, an index out of bounds).
[[gnu::always_inline]] inline Variant* FastElement(Variant& baseIn, const Variant& index) {
  Variant& b = baseIn.Deref();
  if (b.VType() != (varArray | varVariant) || !index.IsFastInt() || !b.RawArray()) return nullptr;
  return b.RawArray()->Element1(index.RawInt());
}

// Reads base[index] into target where FastElement reaches the element, then clears `clear` (a temporary that
// held the array) when given. The element is copied first: target or the cleared slot may be the array or
// the index. False, touching nothing, where the general element access must decide.
[[gnu::always_inline]] inline bool ReadFastElement(Variant& base, const Variant& index, Variant* clear, Variant& target) {
  Variant* e = FastElement(base, index);
  if (!e) return false;
  if ((e->VType() | target.VType()) < varOleStr) {  // plain values: nothing to keep alive while clearing
    target.Assign(*e);
    if (clear) clear->Clear();
    return true;
  }
  Variant r;
  r.Assign(*e);
  if (clear) clear->Clear();
  target.MoveFrom(r);
  return true;
}
[[noreturn]] void IndexError() { throw EVariantError("Variant or safe array index out of bounds"); }

// Both values as doubles where each is a 32-bit integer or a double and one of them is a double: the mix
// that the variant rules compute in doubles, taken without them.
[[gnu::always_inline]] inline bool FloatPair(const Variant& a, const Variant& b, double& x, double& y) {
  const uint16_t ta = a.VType(), tb = b.VType();
  if ((ta != varDouble && ta != varInteger) || (tb != varDouble && tb != varInteger) || ta + tb == 2 * varInteger)
    return false;
  x = ta == varDouble ? a.RawDouble() : a.RawInt();
  y = tb == varDouble ? b.RawDouble() : b.RawInt();
  return true;
}

// The element of an array of variants at the indexes in the slots, or nullptr where the general element
// access must decide (no such array, an index that is no integer or out of bounds).
inline Variant* FastElementN(Variant& baseIn, Variant* const* index, int32_t count) {
  Variant& b = baseIn.Deref();
  if (b.VType() != (varArray | varVariant) || !b.RawArray()) return nullptr;
  TVarArray* a = b.RawArray();
  if (a->DimCount() != count) return nullptr;
  size_t pos = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!index[i]->IsFastInt()) return nullptr;
    uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(index[i]->RawInt()) - a->Bounds[static_cast<size_t>(i)].Low);
    if (k >= static_cast<uint64_t>(a->Bounds[static_cast<size_t>(i)].Count)) return nullptr;
    pos = pos * static_cast<size_t>(a->Bounds[static_cast<size_t>(i)].Count) + static_cast<size_t>(k);
  }
  return &a->Data[pos];
}

// Stores for the element groups, kept inline in the one large handler function (the compiler's inlining gives
// up there): an integer into a value, and a copy.
[[gnu::always_inline]] inline void StoreInt(Variant& v, int32_t x) {
  if (v.IsFastInt()) [[likely]]
    v.SetIntSame(x);
  else
    v.SetInt(x);
}
constexpr uint32_t kHeapTags = 1u << varOleStr | 1u << varDispatch | 1u << varUnknown;  // the tags below 0x100
[[gnu::always_inline]] inline void StoreCopy(Variant& t, const Variant& s) {
  const uint16_t both = t.VType() | s.VType();
  if (both < varOleStr || (both <= 0xFF && !(((kHeapTags >> (t.VType() & 31)) | (kHeapTags >> (s.VType() & 31))) & 1u)))
      [[likely]]
    t.CopyPlain(s);
  else
    t.Assign(s);
}

}  // namespace

void TBinProg::ReadElement(Variant& base, const TSlotRef* idx, int32_t count, bool clearBase, Variant& target) {
  Variant r;
  IndexGet(base, idx, count, r);
  if (clearBase) base.Clear();
  target = std::move(r);
}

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
  // a text's character is read where it lies; other values give the characters of their text form
  std::string form;
  const std::string_view text = base.IsText() ? base.TextView() : std::string_view(form = base.AsString());
  const int32_t i = Slot(idx[0])->AsInteger();
  result = Variant(i >= 1 && static_cast<size_t>(i) <= text.size() ? text.substr(static_cast<size_t>(i) - 1, 1)
                                                                  : std::string_view());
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

[[gnu::always_inline]] inline void TBinProg::EnterFrame(const TDecoded& e, const TDecoded* returnTo) {
  // the parameters are already on the stack; the frame's slots 0 .. A follow them
  Variant* const base = FStack.Next();
  if (base <= FStack.Base() + e.X) throw classlib::Exception("Stack is empty");
  // A holds the number of slots the frame pushes (decoded from the entry's frame size)
  FStack.PushEmpties(e.A);
  TFrame* const f = FFrames.push();
  f->Return = returnTo;
  f->PrevFrame = FFrame;
  f->Entry = &e;
  f->Size = e.OB;  // set when the code was threaded
  FFrame = base;
}

void TBinProg::LeaveFrame() {
  if (FFrames.empty()) throw classlib::Exception("Stack is empty");
  TFrame f = FFrames.back();
  DropPendings();
  FFrames.pop_back();
  FStack.CutTo(FStack.Height() - f.Size / static_cast<int32_t>(sizeof(Variant)));
  FFrame = f.PrevFrame;
}

bool TBinProg::DoReturn(int32_t& pc) {
  for (;;) {
    if (FFrames.empty()) throw classlib::Exception("Stack is empty");
    const TDecoded* const r = FFrames.back().Return;
    // a try block of this frame that encloses the current instruction: a return leaves it, even when the
    // caller's return address lies inside the same block (a recursive call)
    if (!FTry.empty()) {
      const TFinalInfo& t = FTry.back();
      bool ours = t.FrameDepth == static_cast<int32_t>(FFrames.size());
      bool encloses = FCurrent >= t.BodyStart && FCurrent < t.Handler;
      if (ours && encloses) {
        if (t.Finally) {
          FPendings.push_back({2, 0, FrameDepth()});
          pc = t.Handler;
          return true;
        }
        FTry.pop_back();
        continue;
      }
    }
    LeaveFrame();
    if (!r) return false;
    pc = static_cast<int32_t>(r - FCode.data());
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
      FPendings.push_back({1, target, FrameDepth()});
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

// A call by name whose cache names a registered routine: the routine is called with the arguments as
// they are, with nothing looked up. The conditions are those under which the dispatch path would take the
// cached target and id (no named object of that name, no with object, the lookups unchanged), and the call
// fails as that path does.
bool TBinProg::DirectCall(const TDecoded& d, int32_t op, TCache& cache, bool keepObject) {
  if (!cache.Method || !FWith.empty() || cache.NotNamed != FRunner->NamedObjectGeneration() ||
      cache.Generation != FRunner->LookupGeneration())
    return false;
  int32_t argc = 0;
  const TSlotRef* ops = nullptr;
  if (op == opCallByName) {
    ops = &FOperands[static_cast<size_t>(d.X)] + 1;
    argc = d.B;
  }
  constexpr int32_t kMaxDirect = 6;
  if (argc > kMaxDirect) return false;
  // only the arguments given are made and ended
  struct TArgs {
    alignas(Variant) unsigned char Bytes[kMaxDirect * sizeof(Variant)];
    int32_t Count = 0;
    Variant* Items() { return reinterpret_cast<Variant*>(Bytes); }
    ~TArgs() {
      for (int32_t k = 0; k < Count; ++k) Items()[k].~Variant();
    }
  } store;
  Variant* args = store.Items();
  for (int32_t k = 0; k < argc; ++k) new (args + (argc - 1 - k)) Variant(*Slot(ops[k]));  // a reference stays one
  store.Count = argc;
  Variant result;
  try {
    const TMethodInfo& m = *cache.Method;  // an adapter's routine (CallScriptMethod's first case)
    m.Invoker(cache.Wrapper->Self(), args, argc, result);
    if (m.ResultType.IsNone() && m.Kind != rkOpen) result.Clear();
  } catch (const classlib::Exception& e) {
    // what the dispatch interface makes of a failed routine
    TExcepInfo info;
    ExceptionToExcepInfo(e, info);
    if (!FDestroying) {
      (d.KA == 1 ? FGlobalBase + d.A : FFrame + d.A)->Clear();
      if (keepObject) FObjects.emplace_back();
    }
    const int32_t nameIndex = op == opCallByName ? FOperands[static_cast<size_t>(d.X)].Value : d.B;
    LateBoundFailed(FNames[static_cast<size_t>(nameIndex)], false, true, classlib::DISP_E_EXCEPTION, info);
    return true;
  }
  if (!FDestroying) {
    Variant* target = d.KA == 1 ? FGlobalBase + d.A : FFrame + d.A;
    if (keepObject) FObjects.push_back(result.IsInterface() || result.IsRef() ? result.AsDispatch() : IPtr<IDispatch>());
    target->MoveFrom(result);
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

// The forms of the text work, set when the code is threaded (out of Run, whose register use and layout the
// other programs feel): handlers holds the labels in the order of the kText numbers.
void TBinProg::ThreadTextForms(void* const* handlers) {
  // calls of the builtins the machine runs itself (Copy, Pos, Length) with frame slots for arguments and a
  // result that no member access follows (the object's pop after it is skipped): the argument slots go into
  // the record's own entry, with the builtin in its KA. A Copy whose result is moved on at once into a
  // variable writes it there (KB 1; the temporary, read by nothing else, is cleared), so that a variable's
  // own text buffer takes the bytes.
  for (size_t k = 0; k + 1 < FCode.size(); ++k) {
    TDecoded& c = FCode[k];
    if (c.Op != opCallByName || FRaw[k].Opcode != opCallByName || c.KA > 1 || c.Skip < 1 || c.B < 1 || c.B > 3)
      continue;
    const size_t pop = k + 1 + c.Skip;
    if (pop >= FRaw.size() || FRaw[pop].Opcode != opPopObject || FCode[pop].Op != opPopObject) continue;
    const TSlotRef* o = &FOperands[static_cast<size_t>(c.X)];
    if (o[0].Kind != 3 || o[0].Value < 0 || static_cast<size_t>(o[0].Value) >= FNames.size()) continue;
    bool frame = true;
    for (int32_t j = 1; j <= c.B; ++j) frame = frame && o[j].Kind == 0;
    if (!frame) continue;
    const std::string& name = FNames[static_cast<size_t>(o[0].Value)];
    TNativeBuiltin kind = TNativeBuiltin::None;
    bool store = false;
    if (c.B == 3 && classlib::SameText(name, "Copy")) {
      const TDecoded* m = pop + 1 < FRaw.size() ? &FCode[pop + 1] : nullptr;
      store = m && c.KA == 0 && FRaw[pop + 1].Opcode == opMove && m->Op == opMove && m->Skip == 0 && m->KB == 0 &&
              m->B == c.A && m->KA <= 1 && !(m->KA == 0 && m->A == c.A);
      kind = TNativeBuiltin::Copy;
    } else if (c.B == 2 && classlib::SameText(name, "Pos")) {
      kind = TNativeBuiltin::Pos;
    } else if (c.B == 1 && classlib::SameText(name, "Length")) {
      kind = TNativeBuiltin::Length;
    }
    if (kind == TNativeBuiltin::None) continue;
    TDecoded& r = FCode[k + 1];
    r.KA = static_cast<uint8_t>(kind);
    r.KB = store ? 1 : 0;
    r.A = o[1].Value;
    r.B = c.B > 1 ? o[2].Value : 0;
    r.X = c.B > 2 ? o[3].Value : 0;
    c.Handler = handlers[kTextCall];
  }
  // a skip-and-branch against a text constant compares bytes when the other side is a text too; a reference
  // made into a frame slot (an argument of a call by name) writes the slot's tag and target; a text constant
  // loaded into a frame slot checks first whether the slot holds that very text
  for (size_t k = 0; k < FRaw.size(); ++k) {
    TDecoded& c = FCode[k];
    const int form = c.Op - kOpSkipJump;
    if (form >= 0 && form < 12 && form % 2 == 1 && c.B >= 0 && static_cast<size_t>(c.B) < FConsts.size() &&
        FConsts[static_cast<size_t>(c.B)].IsText())
      c.Handler = handlers[kTextSkip + form / 2];
    else if (c.Op == opMakeRef && FRaw[k].Opcode == opMakeRef && c.KA == 0)
      c.Handler = handlers[kTextMakeRef];
    else if (c.Op == opLoadConst && FRaw[k].Opcode == opLoadConst && c.KA == 0 && c.B >= 0 &&
             static_cast<size_t>(c.B) < FConsts.size() && FConsts[static_cast<size_t>(c.B)].IsText())
      c.Handler = handlers[kTextLoad];
  }
}

// A call of Copy, Pos or Length whose builtin and argument slots the threading put into the record after it,
// run here when the call's cache names that builtin under the conditions of DirectCall and the arguments are
// of the common kinds (texts, 32-bit integers): the instructions to go on past (the records, the object's pop
// and, for the store form, the move), or 0 when the call's general handler must run it, with the builtin's
// conversions and errors. The store form puts Copy's result into the variable that the move after the call
// names, and clears the call's temporary, which nothing else reads.
int32_t TBinProg::NativeCall(const TDecoded* d, Variant* fp) {
  const TDecoded& r = d[1];
  const TCache& c = FCaches[static_cast<size_t>(d - FCode.data())];
  if (c.Native != r.KA || c.Self || !FWith.empty() || c.NotNamed != FRunner->NamedObjectGeneration() ||
      c.Generation != FRunner->LookupGeneration())
    return 0;
  const int32_t past = d->Skip + 1;
  Variant& target = (d->KA == 1 ? FGlobalBase : fp)[d->A];
  switch (static_cast<TNativeBuiltin>(r.KA)) {
    case TNativeBuiltin::Copy: {
      const Variant& s = fp[r.A].Deref();
      const Variant& iv = fp[r.B].Deref();
      const Variant& nv = fp[r.X].Deref();
      if (!s.IsText() || !iv.IsFastInt() || !nv.IsFastInt()) return 0;
      // 1-based, clamped to the text
      const std::string_view all = s.TextView();
      const int64_t index = std::max<int64_t>(iv.RawInt(), 1), count = nv.RawInt();
      const int64_t rest = static_cast<int64_t>(all.size()) - (index - 1);
      std::string_view part;
      if (count > 0 && rest > 0) part = std::string_view(all.data() + (index - 1), static_cast<size_t>(std::min(count, rest)));
      if (r.KB == 0) {
        target.SetText(part);
        return past;
      }
      const TDecoded& m = d[past + 1];
      (m.KA == 1 ? FGlobalBase : fp)[m.A].SetText(part);
      if (!target.IsEmpty()) target.ClearFast();
      return past + 1;
    }
    case TNativeBuiltin::Pos: {
      const Variant& sub = fp[r.A].Deref();
      const Variant& s = fp[r.B].Deref();
      if (!sub.IsText() || !s.IsText()) return 0;
      target.SetInt(TextPos(sub.TextView(), s.TextView()));
      return past;
    }
    case TNativeBuiltin::Length: {
      const Variant& s = fp[r.A].Deref();
      if (!s.IsText()) return 0;
      target.SetInt(s.TextLength());
      return past;
    }
    default:
      return 0;
  }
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

void TBinProg::LateBound(const TDecoded& d, int32_t op) {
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
  for (int32_t k = 0; k < argc; ++k) args[argc - 1 - k] = *Slot(ops[k]);  // copies a reference as a reference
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
  if (!FDestroying && !put) {
    Variant* target = d.KA == 1 ? FGlobalBase + d.A : FFrame + d.A;
    *target = result;
    FObjects.push_back(result.AsDispatch());
  }
  LateBoundFailed(name, found, invoked, code, info);
}

// ---------------------------------------------------------------- running

void TBinProg::CallRoutine(int32_t entry, Variant* args, int32_t count, int32_t identIndex, Variant* result) {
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

// A stop is asked for only from code the machine calls out to (the runner's error handling, host objects).
#define CHECK_STOP            \
  if (FStop) {                \
    FPC = -1;                 \
    return;                   \
  }
// A stop the host asked for (from another thread, or a signal's) ends the run at the next backward jump or
// call: every loop and every recursion passes one. It costs one load where the jump goes back; the run
// ends with a script error no try block of the script can catch.
#define CHECK_STOP_REQUEST \
  if (__builtin_expect(stopRequested->load(std::memory_order_relaxed), 0)) goto L_stop_requested
#define CHECK_STOP_REQUEST_BACK \
  if (ip <= d) CHECK_STOP_REQUEST
// The index of the instruction being run, for what may ask for it, and the index of the next one.
#define SET_CURRENT FCurrent = static_cast<int32_t>(d - code)
#define SYNC_PC \
  SET_CURRENT;  \
  int32_t pc = static_cast<int32_t>(ip - code)
// Each handler ends by dispatching the next instruction itself.
#define NEXT              \
  do {                    \
    d = ip++;             \
    goto* d->Handler;     \
  } while (0)
// From inside a block whose locals have destructors, or from a handler: the indirect jump would leave
// them without running the destructors (or without ending the handled exception), so leave the block first.
#define NEXT_OUT goto L_next
// A jump's target, kept as its distance in bytes from the record that holds it (set when the code is
// threaded): a taken branch waits on one add to the record in hand, not on the code's base held in memory.
#define TARGET(p, FIELD) reinterpret_cast<const TDecoded*>(reinterpret_cast<const char*>(p) + (p)->FIELD)
// The slot or constant at a byte offset from a base.
template <class T>
[[gnu::always_inline]] inline T* At(T* base, int32_t offset) {
  using Byte = std::conditional_t<std::is_const_v<T>, const char, char>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + offset);
}
#define SLOT_A PSLOT_A(*d)
#define PSLOT_B(p) \
  ((p).KB == 0   ? At(fp, (p).OB) \
   : (p).KB == 1 ? At(gp, (p).OB) \
   : At(fp, (p).OB)->IsRef() ? At(fp, (p).OB)->RawRef() : At(fp, (p).OB))
#define PSLOT_A(p) \
  ((p).KA == 0   ? At(fp, (p).OA) \
   : (p).KA == 1 ? At(gp, (p).OA) \
   : At(fp, (p).OA)->IsRef() ? At(fp, (p).OA)->RawRef() : At(fp, (p).OA))
// an operand record's slot, from the frame and globals the loop holds
#define OSLOT(s) \
  ((s).Kind == 1 ? gp + (s).Value : (s).Kind == 2 && fp[(s).Value].IsRef() ? fp[(s).Value].RawRef() : fp + (s).Value)
#define SLOT_B PSLOT_B(*d)
// A handler's operand slot in one of its forms: any kind (V), known at threading to be a frame slot (F) or a
// global (G). The F and G forms find their slot with one add.
#define SLOTV_A(p) PSLOT_A(p)
#define SLOTV_B(p) PSLOT_B(p)
#define SLOTF_A(p) (At(fp, (p).OA))
#define SLOTF_B(p) (At(fp, (p).OB))
#define SLOTG_A(p) (At(gp, (p).OA))
#define SLOTG_B(p) (At(gp, (p).OB))

void TBinProg::Run() {
  // Dispatch by a table of labels: each handler jumps to the next instruction's handler directly.
  static void* kTable[256];
  // forms of a handler for operands that are all frame slots or all globals, and which operands it reads
  // (bits: 1 its own A, 2 its own B, 4 the next record's A, 8 its B, 16 the A of the record after that)
  static void* kFrameForm[256];
  static void* kGlobalForm[256];
  static uint8_t kFormOperands[256];
  // a third form for code at unit level: the operands in kTempOperands (the compiler's temporaries) frame
  // slots, the others globals
  static void* kMixedForm[256];
  static uint8_t kTempOperands[256];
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
    kTable[kOpForUp] = &&LV_ForUp;
    kTable[kOpForDown] = &&LV_ForDown;
    kTable[kOpForUpImm] = &&LV_ForUpImm;
    kTable[kOpMovePush] = &&L_MovePush;
    kTable[kOpLoadIntPush] = &&L_LoadIntPush;
    kTable[kOpLoadConstPush] = &&L_LoadConstPush;
    kTable[kOpPopPush] = &&L_PopPush;
    kTable[kOpPopMove] = &&L_PopMove;
    kTable[kOpForDownImm] = &&LV_ForDownImm;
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
    void* const fused[] = {
        &&LMV_Add, &&LMCV_Add, &&LMV_Sub, &&LMCV_Sub, &&LMV_Mul, &&LMCV_Mul, &&LMV_And, &&LMCV_And, &&LMV_Or, &&LMCV_Or, &&LMV_Xor, &&LMCV_Xor,
        &&LJV_opCmpGE, &&LJC_opCmpGE, &&LJV_opCmpEQ, &&LJC_opCmpEQ, &&LJV_opCmpLE, &&LJC_opCmpLE,
        &&LJV_opCmpNE, &&LJC_opCmpNE, &&LJV_opCmpGT, &&LJC_opCmpGT, &&LJV_opCmpLT, &&LJC_opCmpLT,
        &&LMJV_opCmpGE, &&LMJCV_opCmpGE, &&LMJV_opCmpEQ, &&LMJCV_opCmpEQ, &&LMJV_opCmpLE, &&LMJCV_opCmpLE,
        &&LMJV_opCmpNE, &&LMJCV_opCmpNE, &&LMJV_opCmpGT, &&LMJCV_opCmpGT, &&LMJV_opCmpLT, &&LMJCV_opCmpLT};
    for (size_t k = 0; k < sizeof fused / sizeof fused[0]; ++k) kTable[kOpMoveArith + k] = fused[k];
    void* const skips[] = {&&LSV_opSkipIfLE, &&LSCV_opSkipIfLE, &&LSV_opSkipIfGE, &&LSCV_opSkipIfGE,
                           &&LSV_opSkipIfEQ, &&LSCV_opSkipIfEQ, &&LSV_opSkipIfNE, &&LSCV_opSkipIfNE,
                           &&LSV_opSkipIfGT, &&LSCV_opSkipIfGT, &&LSV_opSkipIfLT, &&LSCV_opSkipIfLT};
    for (size_t k = 0; k < sizeof skips / sizeof skips[0]; ++k) kTable[kOpSkipJump + k] = skips[k];
    kTable[kOpPushCall] = &&L_PushCall;
    void* const skipInts[] = {&&LSI_opSkipIfLE, &&LSI_opSkipIfGE, &&LSI_opSkipIfEQ,
                              &&LSI_opSkipIfNE, &&LSI_opSkipIfGT, &&LSI_opSkipIfLT};
    for (size_t k = 0; k < sizeof skipInts / sizeof skipInts[0]; ++k) kTable[kOpSkipJumpSlotInt + k] = skipInts[k];
    kTable[kOpMoveIndexGet] = &&L_MoveIndexGet;
    kTable[kOpClearTemp] = &&L_ClearTemp;
    void* const divides[] = {&&LMD_Div, &&LMDC_Div, &&LMDS_Div, &&LMDSC_Div};
    for (size_t k = 0; k < sizeof divides / sizeof divides[0]; ++k) kTable[kOpMoveDivide + k] = divides[k];
    void* const immediates[] = {&&LI_Add, &&LIC_Add, &&LI_Sub, &&LIC_Sub, &&LI_Mul, &&LIC_Mul, &&LI_Div, &&LIC_Div};
    for (size_t k = 0; k < sizeof immediates / sizeof immediates[0]; ++k) kTable[kOpImmArith + k] = immediates[k];
    kTable[kOpMoveNot] = &&L_MoveNot;
    kTable[kOpMoveNegate] = &&L_MoveNegate;
    kTable[kOpMoveIndexGet2] = &&L_MoveIndexGet2;
    kTable[kOpOffsetIndexGetAdd] = &&L_OffsetIndexGetAdd;
    kTable[kOpOffsetIndexGetSub] = &&L_OffsetIndexGetSub;
    kTable[kOpMoveLoadInt] = &&L_MoveLoadInt;
    kTable[kOpMoveLoadBool] = &&L_MoveLoadBool;
    kTable[kOpMoveMove] = &&L_MoveMove;
    kTable[kOpMoveClear] = &&L_MoveClear;
    kTable[kOpClearMove] = &&L_ClearMove;
    kTable[kOpIndexGetInPlace] = &&L_IndexGetInPlace;
    kTable[kOpIndexGetMultiInPlace] = &&L_IndexGetMultiInPlace;
    void* const arithStores[] = {&&LASV_Add, &&LASCV_Add, &&LASV_Sub, &&LASCV_Sub};
    for (size_t k = 0; k < sizeof arithStores / sizeof arithStores[0]; ++k) kTable[kOpArithStore + k] = arithStores[k];
    void* const andOrs[] = {&&LJAO_And, &&LJAOC_And, &&LJAO_Or, &&LJAOC_Or,
                            &&LMJAO_And, &&LMJAOC_And, &&LMJAO_Or, &&LMJAOC_Or};
    for (size_t k = 0; k < sizeof andOrs / sizeof andOrs[0]; ++k) kTable[kOpJumpAndOr + k] = andOrs[k];
    void* const fused2[] = {&&LMV_Div, &&LMCV_Div, &&LMV_Mod, &&LMCV_Mod, &&LMV_Shl, &&LMCV_Shl, &&LMV_Shr, &&LMCV_Shr};
    for (size_t k = 0; k < sizeof fused2 / sizeof fused2[0]; ++k) kTable[kOpMoveArith2 + k] = fused2[k];
    void* const stores[] = {&&LMSV_Add, &&LMSCV_Add, &&LMSV_Sub, &&LMSCV_Sub, &&LMSV_Mul, &&LMSCV_Mul, &&LMSV_And, &&LMSCV_And,
                            &&LMSV_Or,  &&LMSCV_Or,  &&LMSV_Xor, &&LMSCV_Xor, &&LMSV_Div, &&LMSCV_Div, &&LMSV_Mod, &&LMSCV_Mod,
                            &&LMSV_Shl, &&LMSCV_Shl, &&LMSV_Shr, &&LMSCV_Shr};
    for (size_t k = 0; k < sizeof stores / sizeof stores[0]; ++k) kTable[kOpMoveArithStore + k] = stores[k];
    auto kinded = [](int op, void* frame, void* global, uint8_t operands) {
      kFrameForm[op] = frame;
      kGlobalForm[op] = global;
      kFormOperands[op] = operands;
    };
#define KINDED_MOVE_ARITH(NAME, OP, STORE_OP)                             \
  kinded(OP, &&LMF_##NAME, &&LMG_##NAME, 2 | 8);                          \
  kinded(OP + 1, &&LMCF_##NAME, &&LMCG_##NAME, 2);                        \
  kinded(STORE_OP, &&LMSF_##NAME, &&LMSG_##NAME, 2 | 8 | 16);             \
  kinded(STORE_OP + 1, &&LMSCF_##NAME, &&LMSCG_##NAME, 2 | 16);
    KINDED_MOVE_ARITH(Add, kOpMoveArith + 2 * kArithAdd, kOpMoveArithStore + 2 * kArithAdd)
    KINDED_MOVE_ARITH(Sub, kOpMoveArith + 2 * kArithSub, kOpMoveArithStore + 2 * kArithSub)
    KINDED_MOVE_ARITH(Mul, kOpMoveArith + 2 * kArithMul, kOpMoveArithStore + 2 * kArithMul)
    KINDED_MOVE_ARITH(And, kOpMoveArith + 2 * kArithAnd, kOpMoveArithStore + 2 * kArithAnd)
    KINDED_MOVE_ARITH(Or, kOpMoveArith + 2 * kArithOr, kOpMoveArithStore + 2 * kArithOr)
    KINDED_MOVE_ARITH(Xor, kOpMoveArith + 2 * kArithXor, kOpMoveArithStore + 2 * kArithXor)
    KINDED_MOVE_ARITH(Div, kOpMoveArith2 + 0, kOpMoveArithStore + 2 * kArithDiv)
    KINDED_MOVE_ARITH(Mod, kOpMoveArith2 + 2, kOpMoveArithStore + 2 * kArithMod)
    KINDED_MOVE_ARITH(Shl, kOpMoveArith2 + 4, kOpMoveArithStore + 2 * kArithShl)
    KINDED_MOVE_ARITH(Shr, kOpMoveArith2 + 6, kOpMoveArithStore + 2 * kArithShr)
#undef KINDED_MOVE_ARITH
    // compares in the order of kOpCmpJump's and kOpSkipJump's forms
#define KINDED_CMP_JUMP(I, OPC)                                               \
  kinded(kOpCmpJump + 2 * (I), &&LJF_##OPC, &&LJG_##OPC, 2);                  \
  kinded(kOpMoveCmpJump + 2 * (I), &&LMJF_##OPC, &&LMJG_##OPC, 2 | 8);        \
  kinded(kOpMoveCmpJump + 2 * (I) + 1, &&LMJCF_##OPC, &&LMJCG_##OPC, 2);
    KINDED_CMP_JUMP(0, opCmpGE)
    KINDED_CMP_JUMP(1, opCmpEQ)
    KINDED_CMP_JUMP(2, opCmpLE)
    KINDED_CMP_JUMP(3, opCmpNE)
    KINDED_CMP_JUMP(4, opCmpGT)
    KINDED_CMP_JUMP(5, opCmpLT)
#undef KINDED_CMP_JUMP
#define KINDED_SKIP_JUMP(I, OPC)                                              \
  kinded(kOpSkipJump + 2 * (I), &&LSF_##OPC, &&LSG_##OPC, 1 | 2);             \
  kinded(kOpSkipJump + 2 * (I) + 1, &&LSCF_##OPC, &&LSCG_##OPC, 1);
    KINDED_SKIP_JUMP(0, opSkipIfLE)
    KINDED_SKIP_JUMP(1, opSkipIfGE)
    KINDED_SKIP_JUMP(2, opSkipIfEQ)
    KINDED_SKIP_JUMP(3, opSkipIfNE)
    KINDED_SKIP_JUMP(4, opSkipIfGT)
    KINDED_SKIP_JUMP(5, opSkipIfLT)
#undef KINDED_SKIP_JUMP
#define KINDED_ARITH(OPC)                                                   \
  kinded(OPC, &&LF_##OPC, &&LG_##OPC, 1 | 2);                               \
  kinded(kOpConstBase + OPC, &&LCF_##OPC, &&LCG_##OPC, 1);
    KINDED_ARITH(opAdd)
    KINDED_ARITH(opSubtract)
    KINDED_ARITH(opMultiply)
    KINDED_ARITH(opIntDivide)
    KINDED_ARITH(opModulus)
    KINDED_ARITH(opShiftLeft)
    KINDED_ARITH(opShiftRight)
    KINDED_ARITH(opOr)
    KINDED_ARITH(opXor)
    KINDED_ARITH(opAnd)
    KINDED_ARITH(opCmpGE)
    KINDED_ARITH(opCmpEQ)
    KINDED_ARITH(opCmpLE)
    KINDED_ARITH(opCmpNE)
    KINDED_ARITH(opCmpGT)
    KINDED_ARITH(opCmpLT)
    KINDED_ARITH(opSkipIfLE)
    KINDED_ARITH(opSkipIfGE)
    KINDED_ARITH(opSkipIfEQ)
    KINDED_ARITH(opSkipIfNE)
    KINDED_ARITH(opSkipIfGT)
    KINDED_ARITH(opSkipIfLT)
#undef KINDED_ARITH
    // (their numbers past the constant forms' range belong to fused groups)
    kinded(opAddTo, &&LF_opAddTo, &&LG_opAddTo, 1 | 2);
    kinded(opSubtractFrom, &&LF_opSubtractFrom, &&LG_opSubtractFrom, 1 | 2);
    // a for loop's step: the loop variable, and the limit unless it is a number
    kinded(kOpForUp, &&LF_ForUp, &&LG_ForUp, 1 | 2);
    kinded(kOpForDown, &&LF_ForDown, &&LG_ForDown, 1 | 2);
    kinded(kOpForUpImm, &&LF_ForUpImm, &&LG_ForUpImm, 1);
    kinded(kOpForDownImm, &&LF_ForDownImm, &&LG_ForDownImm, 1);
    kinded(kOpArithStore + 0, &&LASF_Add, &&LASG_Add, 2 | 4);
    kinded(kOpArithStore + 1, &&LASCF_Add, &&LASCG_Add, 4);
    kinded(kOpArithStore + 2, &&LASF_Sub, &&LASG_Sub, 2 | 4);
    kinded(kOpArithStore + 3, &&LASCF_Sub, &&LASCG_Sub, 4);
    auto mixed = [](int op, void* form, uint8_t temps) {
      kMixedForm[op] = form;
      kTempOperands[op] = temps;
    };
    mixed(kOpArithStore + 0, &&LASM_Add, 2);
    mixed(kOpArithStore + 2, &&LASM_Sub, 2);
    kinded(kOpMoveMove, &&LMMF, &&LMMG, 1 | 2 | 4 | 8);
    mixed(kOpMoveMove, &&LMMM, 1 | 4);
    kinded(opMove, &&LMvF, &&LMvG, 1 | 2);
    mixed(opMove, &&LMvM, 1);
    kinded(kOpImmArith + 0, &&LIF_Add, &&LIG_Add, 8);
    kinded(kOpImmArith + 2, &&LIF_Sub, &&LIG_Sub, 8);
    kinded(kOpImmArith + 4, &&LIF_Mul, &&LIG_Mul, 8);
    kinded(kOpImmArith + 6, &&LIF_Div, &&LIG_Div, 8);
    kinded(kOpJumpAndOr + 5, &&LMJAOCF_And, &&LMJAOCG_And, 2);
    kinded(kOpJumpAndOr + 7, &&LMJAOCF_Or, &&LMJAOCG_Or, 2);
    kReady = true;
  }
  if (!FThreaded) {
    // each instruction carries its handler: a dispatch is one indirect jump through the instruction itself;
    // a group whose operands are all frame slots or all globals gets the form that finds them without a test
    for (size_t k = 0; k < FCode.size(); ++k) {
      TDecoded& c = FCode[k];
      c.Handler = kTable[c.Op];
      const uint8_t operands = kFormOperands[c.Op];
      if (operands == 0) continue;
      const TDecoded* next = k + 1 < FCode.size() ? &FCode[k + 1] : nullptr;
      const TDecoded* after = k + 2 < FCode.size() ? &FCode[k + 2] : nullptr;
      if (((operands & (4 | 8)) && !next) || ((operands & 16) && !after)) continue;
      bool frame = true, global = true;
      auto see = [&](uint8_t kind) {
        frame = frame && kind == 0;
        global = global && kind == 1;
      };
      if (operands & 1) see(c.KA);
      if (operands & 2) see(c.KB);
      if (operands & 4) see(next->KA);
      if (operands & 8) see(next->KB);
      if (operands & 16) see(after->KA);
      if (frame) c.Handler = kFrameForm[c.Op];
      else if (global) c.Handler = kGlobalForm[c.Op];
      else if (kMixedForm[c.Op]) {
        bool mixed = true;
        auto expect = [&](uint8_t bit, uint8_t kind) {
          if (operands & bit) mixed = mixed && kind == ((kTempOperands[c.Op] & bit) ? 0 : 1);
        };
        expect(1, c.KA);
        expect(2, c.KB);
        if (next) expect(4, next->KA);
        if (next) expect(8, next->KB);
        if (after) expect(16, after->KA);
        if (mixed) c.Handler = kMixedForm[c.Op];
      }
    }
    // element reads and writes of a declared variable whose indexes and value are frame slots (the compiler's
    // temporaries) get forms that find every slot with one add; the slots of the operand records go into the
    // record's own entry, where the handler finds them beside the instruction
    for (size_t k = 0; k + 1 < FCode.size(); ++k) {
      TDecoded& c = FCode[k];
      const bool get1 = c.Op == kOpIndexGetInPlace, put1 = c.Op == opIndexPut;
      const bool getN = c.Op == kOpIndexGetMultiInPlace && (c.A == 1 || c.A == 2);
      const bool putN = c.Op == opIndexPutMulti && FRaw[k].Opcode == opIndexPutMulti && c.A == 2;
      if (!get1 && !put1 && !getN && !putN) continue;
      if (c.KB > 1 || c.Skip != (get1 ? 0 : 1) || (!get1 && FCode[k + 1].Op != kOpRecord)) continue;
      const bool global = c.KB == 1;
      if (get1) {
        if (c.KA == 0) c.Handler = global ? &&LEG1G : &&LEG1F;
        continue;
      }
      const TSlotRef* o = &FOperands[static_cast<size_t>(c.X)];
      const int32_t count = put1 ? 1 : getN ? c.A : c.A + 1;
      bool frame = true;
      for (int32_t j = 0; j < count; ++j) frame = frame && o[j].Kind == 0;
      if (put1) frame = frame && c.KA == 0;
      if (!frame) continue;
      TDecoded& r = FCode[k + 1];
      r.A = o[0].Value;
      r.B = count > 1 ? o[1].Value : 0;
      r.X = count > 2 ? o[2].Value : 0;
      if (put1) c.Handler = global ? &&LEP1G : &&LEP1F;
      else if (putN) c.Handler = global ? &&LEP2G : &&LEP2F;
      else if (c.A == 1) c.Handler = global ? &&LEGN1G : &&LEGN1F;
      else c.Handler = global ? &&LEG2G : &&LEG2F;
    }
    // a number or Boolean written into an element at a variable's index: opMove t, X; opLoadInt|opLoadBool u, N;
    // opIndexPut t, A [u] with X and A both frame slots or both globals, in one dispatch (a fill or a sieve's
    // marking loop); the move's own form runs the three as they are off the fast path
    for (size_t k = 0; k + 3 < FRaw.size(); ++k) {
      TDecoded& m = FCode[k];
      const bool loadsInt = m.Op == kOpMoveLoadInt;
      if ((!loadsInt && m.Op != kOpMoveLoadBool) || m.Handler != kTable[m.Op] || m.KA != 0 || m.KB > 1) continue;
      const TDecoded& l = FCode[k + 1];
      const TDecoded& w = FCode[k + 2];
      // the write's own form reads its index and value from frame slots (the value's slot in the record's A)
      if (FRaw[k + 2].Opcode != opIndexPut || w.Handler != (m.KB == 1 ? &&LEP1G : &&LEP1F)) continue;
      if (l.KA != 0 || l.A == m.A || w.A != m.A || FCode[k + 3].A != l.A) continue;
      if (m.KB == 0 && (w.B == m.A || w.B == l.A)) continue;  // the array is neither temporary
      void* const forms[2][2] = {{&&LEPLF_Bool, &&LEPLF_Int}, {&&LEPLG_Bool, &&LEPLG_Int}};
      m.Handler = forms[m.KB][loadsInt ? 1 : 0];
    }
    // a while loop's jump back to its test (opMove t, X; opCmpCC t, Y; opJumpIfFalse t, L) runs the test itself
    // on integers, where the test's frame-slot or global form would run
    for (size_t k = 0; k < FRaw.size(); ++k) {
      TDecoded& j = FCode[k];
      if (j.Op != opJump || FRaw[k].Opcode != opJump || j.Handler != kTable[opJump]) continue;
      const int32_t at = FRaw[k].A;
      if (at < 0 || at > static_cast<int32_t>(k)) continue;
      const TDecoded& t = FCode[static_cast<size_t>(at)];
      if (t.Op < kOpMoveCmpJump || t.Op >= kOpMoveCmpJump + 12) continue;
      const int form = t.Op - kOpMoveCmpJump;  // 2 * compare + constant
      const int global = t.Handler == kGlobalForm[t.Op] ? 1 : 0;
      if (!global && t.Handler != kFrameForm[t.Op]) continue;
      void* const tests[12][2] = {
          {&&LJTF_opCmpGE, &&LJTG_opCmpGE}, {&&LJTCF_opCmpGE, &&LJTCG_opCmpGE}, {&&LJTF_opCmpEQ, &&LJTG_opCmpEQ},
          {&&LJTCF_opCmpEQ, &&LJTCG_opCmpEQ}, {&&LJTF_opCmpLE, &&LJTG_opCmpLE}, {&&LJTCF_opCmpLE, &&LJTCG_opCmpLE},
          {&&LJTF_opCmpNE, &&LJTG_opCmpNE}, {&&LJTCF_opCmpNE, &&LJTCG_opCmpNE}, {&&LJTF_opCmpGT, &&LJTG_opCmpGT},
          {&&LJTCF_opCmpGT, &&LJTCG_opCmpGT}, {&&LJTF_opCmpLT, &&LJTG_opCmpLT}, {&&LJTCF_opCmpLT, &&LJTCG_opCmpLT}};
      j.Handler = tests[form][global];
    }
    // `if A[X] then`: the element read of kOpMoveIndexGet, then opJumpIfFalse on what it read
    for (size_t k = 0; k + 3 < FRaw.size(); ++k) {
      TDecoded& m = FCode[k];
      if (m.Op != kOpMoveIndexGet || m.Handler != kTable[kOpMoveIndexGet]) continue;
      const size_t j = k + 3 + FCode[k + 2].Skip;
      if (j >= FRaw.size() || FRaw[j].Opcode != opJumpIfFalse || FCode[j].Op != opJumpIfFalse ||
          FCode[j].Handler != kTable[opJumpIfFalse] || FCode[j].KA != 0 || FCode[j].A != FCode[k + 1].A)
        continue;
      m.Handler = &&L_MoveIndexGetBranch;
    }
    void* const groups[] = {&&LEGRF,  &&LEGRG,  &&LEGRMF, &&LEGRMG, &&LEGRSF, &&LEGRSG,
                            &&LEGRMSF, &&LEGRMSG, &&LEPRF,  &&LEPRG,  &&LEUF,   &&LEUG,   &&LEU2F,  &&LEU2G,
                            &&LEU2LF, &&LEU2LG};
    GroupElements(groups);
    {
      // the returns of a routine without a try block (its code runs up to the next routine's entry; the loader
      // keeps every jump inside its routine) are marked in X: a try block of their frame is never open when
      // they run, and no finally action of their frame is pending
      const size_t n = std::min(FCode.size(), FRaw.size());
      size_t k = 0;
      while (k < n && FCode[k].Op != opEnter) ++k;
      while (k < n) {
        size_t end = k + 1;
        bool tries = false;
        for (; end < n && FCode[end].Op != opEnter; ++end) {
          const int32_t op = FRaw[end].Opcode;
          tries = tries || (FCode[end].Op != kOpRecord && (op == opTry || op == opClearPending || op == opEndFinally));
        }
        for (size_t j = k; j < end; ++j)
          if (FCode[j].Op == opReturn) FCode[j].X = tries ? 0 : 1;
        k = end;
      }
    }
    // a function's result taken into a temporary, a call's last argument pushed from one (the compiler's
    // forms): the frame slot without a test
    for (size_t k = 0; k < FCode.size(); ++k)
      if (FCode[k].Op == opPopValue && FCode[k].KA == 0) FCode[k].Handler = &&L_PopF;
      else if (FCode[k].Op == kOpPushCall && FCode[k].KA == 0) FCode[k].Handler = &&L_PushCallF;
      else if (FCode[k].Op == opPushValue && FCode[k].KA == 0) FCode[k].Handler = &&L_PushF;
    // an argument pair whose push is fused with the call after it
    for (size_t k = 0; k + 1 < FCode.size(); ++k) {
      TDecoded& c = FCode[k];
      if (FCode[k + 1].Op != kOpPushCall) continue;
      if (c.Op == kOpPushCall || c.Op == opPushValue) continue;
      if (c.Op == kOpMovePush) c.Handler = &&L_MovePushCall;
      else if (c.Op == kOpLoadIntPush) c.Handler = &&L_LoadIntPushCall;
      else if (c.Op == kOpLoadConstPush) c.Handler = &&L_LoadConstPushCall;
      else if (c.Op == kOpPopPush) c.Handler = &&L_PopPushCall;
    }
    // an argument worked out on integers by a fused group (a move and an operation, or `X and N`, `X or N`) and
    // pushed from its temporary: the group and the push in one dispatch
    {
      void* const plain[][2] = {
#define ARITH_PUSH_PAIRS(NAME)                                                                     \
  {&&LMF_##NAME, &&LPF_##NAME}, {&&LMCF_##NAME, &&LPCF_##NAME}, {&&LMG_##NAME, &&LPG_##NAME}, \
      {&&LMCG_##NAME, &&LPCG_##NAME},
          ARITH_PUSH_PAIRS(Add) ARITH_PUSH_PAIRS(Sub) ARITH_PUSH_PAIRS(Mul) ARITH_PUSH_PAIRS(And)
          ARITH_PUSH_PAIRS(Or) ARITH_PUSH_PAIRS(Xor) ARITH_PUSH_PAIRS(Div) ARITH_PUSH_PAIRS(Mod)
          ARITH_PUSH_PAIRS(Shl) ARITH_PUSH_PAIRS(Shr)
#undef ARITH_PUSH_PAIRS
      };
      void* const andOr[][2] = {{&&LMJAOCF_And, &&LPJAOCF_And}, {&&LMJAOCF_Or, &&LPJAOCF_Or},
                                {&&LMJAOCG_And, &&LPJAOCG_And}, {&&LMJAOCG_Or, &&LPJAOCG_Or}};
      // (a push of a frame slot, which L_PushF runs: told by its form, since comparing with that label's
      // address here made clang 14 emit a reference to a label it never placed)
      auto pushes = [&](size_t k, size_t at) {
        return at < FCode.size() && FCode[at].Op == opPushValue && FCode[at].KA == 0 && FCode[at].A == FCode[k].A;
      };
      for (size_t k = 0; k + 2 < FCode.size(); ++k) {
        TDecoded& c = FCode[k];
        if ((c.Op >= kOpMoveArith && c.Op < kOpMoveArith + 12) || (c.Op >= kOpMoveArith2 && c.Op < kOpMoveArith2 + 8)) {
          for (const auto& f : plain)
            if (c.Handler == f[0] && pushes(k, k + 2)) c.Handler = f[1];
        } else if (c.Op >= kOpJumpAndOr + 4 && c.Op < kOpJumpAndOr + 8) {
          for (const auto& f : andOr)
            if (c.Handler == f[0] && pushes(k, k + 3)) c.Handler = f[1];
        }
      }
    }
    void* const texts[kTextForms] = {&&L_NativeCall, &&LST_opSkipIfLE, &&LST_opSkipIfGE, &&LST_opSkipIfEQ,
                                     &&LST_opSkipIfNE, &&LST_opSkipIfGT, &&LST_opSkipIfLT,
                                     &&L_MakeRefF, &&L_LoadTextF};
    ThreadTextForms(texts);
    // a real term added to or subtracted from a temporary t: opMove u, X; opMultiply u, C (C a real constant) or
    // opLoadInt u, N; opDivide u, Y; then opAdd|opSubtract t, u (in its own form or stored: opMove Z, t)
    for (size_t k = 0; k + 2 < FCode.size() && k + 2 < FRaw.size(); ++k) {
      TDecoded& c = FCode[k];
      const bool mul = c.Op == kOpMoveArith + 2 * kArithMul + 1 && c.KB <= 1 &&
                       FRaw[k + 1].Opcode == 2000 + opMultiply &&
                       FConsts[static_cast<size_t>(FCode[k + 1].B)].VType() == varDouble;
      const bool div = c.Op == kOpImmArith + 6 && FRaw[k + 1].Opcode == opDivide && FCode[k + 1].KB <= 1;
      if (!mul && !div) continue;
      const TDecoded& o = FCode[k + 2];
      const int32_t op = FRaw[k + 2].Opcode;
      if ((op != opAdd && op != opSubtract) || o.Skip != 0 || o.KA != 0 || o.KB != 0 || o.B != c.A || o.A == c.A)
        continue;
      const bool sub = op == opSubtract;
      const bool store = o.Op == kOpArithStore + (sub ? 2 : 0);
      if (!store && o.Op != op) continue;
      void* const muls[2][2][2] = {{{&&LMIF_Add, &&LMIG_Add}, {&&LMIF_Sub, &&LMIG_Sub}},
                                   {{&&LMISF_Add, &&LMISG_Add}, {&&LMISF_Sub, &&LMISG_Sub}}};
      void* const divs[2][2][2] = {{{&&LDIF_Add, &&LDIG_Add}, {&&LDIF_Sub, &&LDIG_Sub}},
                                   {{&&LDISF_Add, &&LDISG_Add}, {&&LDISF_Sub, &&LDISG_Sub}}};
      c.Handler = mul ? muls[store][sub][c.KB] : divs[store][sub][FCode[k + 1].KB];
    }
    for (size_t k = 0; k < FCaseTables.size(); ++k) {
      TDecoded& c = FCode[FCaseTables[k].At];
      c.X = static_cast<int32_t>(k);
      c.Handler = &&L_CaseJump;
    }
    {
      // Jump targets (the loader keeps them inside the program) become distances from their records. A
      // jump-if-false keeps its index: with the distance the sieve ran about 10% slower, the others no faster.
      const auto distance = [](size_t from, int32_t to) {
        return static_cast<int32_t>((static_cast<int64_t>(to) - static_cast<int64_t>(from)) *
                                    static_cast<int64_t>(sizeof(TDecoded)));
      };
      if (FCode.size() > static_cast<size_t>(INT32_MAX) / sizeof(TDecoded)) throw classlib::Exception("Program too large");
      for (size_t k = 0; k < FRaw.size(); ++k) {
        TDecoded& c = FCode[k];
        if (c.Op == kOpRecord) continue;
        const int32_t op = FRaw[k].Opcode;
        if (op == opJump || op == opJumpDirect)
          c.A = distance(k, c.A);
        else if (op == opJumpIfTrueShort || op == opJumpIfFalseShort)
          c.B = distance(k, c.B);
        if (c.Op == kOpForUp || c.Op == kOpForDown || c.Op == kOpForUpImm || c.Op == kOpForDownImm) c.X = distance(k, c.X);
      }
      for (TCaseTable& c : FCaseTables) {
        for (auto& l : c.Labels) l.second = distance(c.At, l.second);
        c.Default = distance(c.At, c.Default);
      }
    }
    // last, once every rewrite of A and B is done
    static_assert(sizeof(Variant) == 16);
    for (TDecoded& c : FCode) {
      c.OA = static_cast<int32_t>(static_cast<uint32_t>(c.A) << 4);
      c.OB = static_cast<int32_t>(static_cast<uint32_t>(c.B) << 4);
      if (c.Op == opEnter) {
        const int64_t bytes = (static_cast<int64_t>(c.X) + c.A) * static_cast<int64_t>(sizeof(Variant));
        if (bytes > INT32_MAX) throw classlib::Exception("Program too large");
        c.OB = static_cast<int32_t>(bytes);
      }
    }
    FThreaded = true;
  }
  ++FRunDepth;
  struct Depth {
    int32_t& D;
    ~Depth() { --D; }
  } depth{FRunDepth};
  FStop = false;
  if (FPC < 0) FPC = 0;
  const TDecoded* const code = FCode.data();
  const TDecoded* ip = code + FPC;
  // the instruction being run; FCurrent is brought up to date from it only where something may ask for it
  const TDecoded* d = ip;
  Variant* const gp = FGlobalBase;
  const Variant* const kp = FConsts.data();
  const TDecoded* const codeEnd = code + FRaw.size();
  const std::atomic<bool>* const stopRequested = &platform::detail::gStopRequested;
  for (;;) {
    try {
      Variant* fp = FFrame;
      NEXT;
      {
          L_1: NEXT;
// a := a op b, on the integer fast path when both are 32-bit integers; b a slot or a constant (C)
#define ARITH_FORM(LABEL, M, Y, VOP, FAST)                             \
  LABEL: {                                                            \
    Variant* a = SLOT##M##_A(*d);                                     \
    const Variant* b = Y;                                             \
    double fx, fy;                                                    \
    if (a->IsFastInt() && b->IsFastInt()) [[likely]] {                \
      int32_t x = a->RawInt(), y = b->RawInt();                       \
      FAST;                                                           \
    } else if ((VOP == TVarOp::Add || VOP == TVarOp::Subtract || VOP == TVarOp::Multiply) && FloatPair(*a, *b, fx, fy)) { \
      a->SetDouble(VOP == TVarOp::Add ? fx + fy : VOP == TVarOp::Subtract ? fx - fy : fx * fy); \
    } else {                                                          \
      VarBinaryOp(*a, *b, VOP);                                       \
    }                                                                 \
    NEXT;                                                             \
  }
#define ARITH_SLOTS(OPC, VOP, FAST)                                        \
  ARITH_FORM(L_##OPC, V, SLOT_B, VOP, FAST)                                \
  ARITH_FORM(LC_##OPC, V, &FConsts[static_cast<size_t>(d->B)], VOP, FAST)  \
  ARITH_FORM(LF_##OPC, F, SLOTF_B(*d), VOP, FAST)                          \
  ARITH_FORM(LG_##OPC, G, SLOTG_B(*d), VOP, FAST)
#define ARITH(OPC, VOP, FAST)                                              \
  ARITH_SLOTS(OPC, VOP, FAST)                                              \
  ARITH_FORM(LCF_##OPC, F, At(kp, d->OB), VOP, FAST)                       \
  ARITH_FORM(LCG_##OPC, G, At(kp, d->OB), VOP, FAST)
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
            ARITH_SLOTS(opAddTo, TVarOp::Add, a->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y))))
            ARITH_SLOTS(opSubtractFrom, TVarOp::Subtract, a->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y))))
#undef ARITH
#undef ARITH_SLOTS
#undef ARITH_FORM
          L_2:
          L_3: {
            Variant* a = SLOT_A;
            const Variant* b = d->Op == opDivide ? SLOT_B : &FConsts[static_cast<size_t>(d->B)];
            // numbers divide as doubles; a divisor of 0 goes to the variant rules for their error
            const uint16_t ta = a->VType(), tb = b->VType();
            if ((ta == varInteger || ta == varDouble) && (tb == varInteger || tb == varDouble)) {
              const double y = tb == varDouble ? b->RawDouble() : b->RawInt();
              if (y != 0) {
                a->SetDouble((ta == varDouble ? a->RawDouble() : a->RawInt()) / y);
                NEXT;
              }
            }
            VarBinaryOp(*a, *b, TVarOp::Divide);
            NEXT;
          }
          L_4:
          L_5: {
            Variant* a = SLOT_A;
            const Variant* b = d->Op == opLike ? SLOT_B : &FConsts[static_cast<size_t>(d->B)];
            a->SetBool(LikeMatch(a->AsString(), b->AsString()));
            NEXT;
          }
          L_6:
          L_7: {
            ip += d->Skip;
            Variant* a = SLOT_A;
            const Variant* lo = d->Op == opBetween ? SLOT_B : &FConsts[static_cast<size_t>(d->B)];
            Variant* hi = Slot(FOperands[static_cast<size_t>(d->X)]);
            bool r = Order(*a, *lo) >= 0 && Order(*a, *hi) <= 0;
            a->SetBool(r);
            NEXT;
          }
          L_8:
          L_9: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(~a->RawInt());
            else
              VarNot(*a);
            NEXT;
          }
// r := the comparison of a and b, on the integer fast path when both are 32-bit integers
#define COMPARE(TEST_INT, TEST_VAR)          \
  bool r;                                    \
  double x_, y_;                             \
  if (a->IsFastInt() && b->IsFastInt()) [[likely]] { \
    int32_t x = a->RawInt(), y = b->RawInt(); \
    r = TEST_INT;                            \
  } else if (FloatPair(*a, *b, x_, y_) && x_ == x_ && y_ == y_) { \
    double x = x_, y = y_;                   \
    r = TEST_INT;                            \
  } else {                                   \
    r = TEST_VAR;                            \
  }
#define CMP_FORM(LABEL, M, Y, TEST_INT, TEST_VAR) \
  LABEL: {                                     \
    Variant* a = SLOT##M##_A(*d);              \
    const Variant* b = Y;                      \
    COMPARE(TEST_INT, TEST_VAR)                \
    a->SetBool(r);                             \
    NEXT;                                      \
  }
#define CMP(OPC, TEST_INT, TEST_VAR)                                           \
  CMP_FORM(L_##OPC, V, SLOT_B, TEST_INT, TEST_VAR)                             \
  CMP_FORM(LC_##OPC, V, &FConsts[static_cast<size_t>(d->B)], TEST_INT, TEST_VAR) \
  CMP_FORM(LF_##OPC, F, SLOTF_B(*d), TEST_INT, TEST_VAR)                       \
  CMP_FORM(LCF_##OPC, F, At(kp, d->OB), TEST_INT, TEST_VAR)                    \
  CMP_FORM(LG_##OPC, G, SLOTG_B(*d), TEST_INT, TEST_VAR)                       \
  CMP_FORM(LCG_##OPC, G, At(kp, d->OB), TEST_INT, TEST_VAR)
            CMP(opCmpGE, x >= y, Order(*a, *b) >= 0)
            CMP(opCmpEQ, x == y, Equal(*a, *b))
            CMP(opCmpLE, x <= y, Order(*a, *b) <= 0)
            CMP(opCmpNE, x != y, !Equal(*a, *b))
            CMP(opCmpGT, x > y, Order(*a, *b) > 0)
            CMP(opCmpLT, x < y, Order(*a, *b) < 0)
#undef CMP
#undef CMP_FORM
#define SKIP_FORM(LABEL, M, Y, TEST_INT, TEST_VAR) \
  LABEL: {                                      \
    Variant* a = SLOT##M##_A(*d);               \
    const Variant* b = Y;                       \
    COMPARE(TEST_INT, TEST_VAR)                 \
    if (r) ++ip;                                \
    NEXT;                                       \
  }
#define SKIP(OPC, TEST_INT, TEST_VAR)                                           \
  SKIP_FORM(L_##OPC, V, SLOT_B, TEST_INT, TEST_VAR)                             \
  SKIP_FORM(LC_##OPC, V, &FConsts[static_cast<size_t>(d->B)], TEST_INT, TEST_VAR) \
  SKIP_FORM(LF_##OPC, F, SLOTF_B(*d), TEST_INT, TEST_VAR)                       \
  SKIP_FORM(LCF_##OPC, F, At(kp, d->OB), TEST_INT, TEST_VAR)                    \
  SKIP_FORM(LG_##OPC, G, SLOTG_B(*d), TEST_INT, TEST_VAR)                       \
  SKIP_FORM(LCG_##OPC, G, At(kp, d->OB), TEST_INT, TEST_VAR)
            SKIP(opSkipIfLE, x <= y, Order(*a, *b) <= 0)
            SKIP(opSkipIfGE, x >= y, Order(*a, *b) >= 0)
            SKIP(opSkipIfEQ, x == y, Equal(*a, *b))
            SKIP(opSkipIfNE, x != y, !Equal(*a, *b))
            SKIP(opSkipIfGT, x > y, Order(*a, *b) > 0)
            SKIP(opSkipIfLT, x < y, Order(*a, *b) < 0)
#undef SKIP
#undef SKIP_FORM
// compare and branch: the compare's slot gets the Boolean, the jump goes when it is false. One handler per
// form of the pair: compare in place or moved to a temporary first (M), right side a slot or a constant (C).
#define CMP_JUMP_FORM(LABEL, X, Y, JUMP, TEST_INT, SLOW)     \
  LABEL: {                                                   \
    const Variant* xv = X;                                   \
    const Variant* yv = Y;                                   \
    bool r;                                                  \
    double fx, fy;                                           \
    if (xv->IsFastInt() && yv->IsFastInt()) [[likely]] {     \
      int32_t x = xv->RawInt(), y = yv->RawInt();            \
      r = TEST_INT;                                          \
    } else if (FloatPair(*xv, *yv, fx, fy) && fx == fx && fy == fy) { \
      double x = fx, y = fy;                                 \
      r = TEST_INT;                                          \
    } else {                                                 \
      goto SLOW;                                             \
    }                                                        \
    At(fp, d->OA)->SetBool(r);                               \
    ip = r ? ip + JUMP + 1 : code + ip[JUMP].B;              \
    CHECK_STOP_REQUEST_BACK;                                 \
    NEXT;                                                    \
  }
#define CMP_JUMP_KIND(OPC, M, TEST_INT)                                                     \
  CMP_JUMP_FORM(LJ##M##_##OPC, At(fp, d->OA), SLOT##M##_B(*d), 0, TEST_INT, L_##OPC)        \
  CMP_JUMP_FORM(LMJ##M##_##OPC, SLOT##M##_B(*d), SLOT##M##_B(*ip), 1, TEST_INT, L_16)     \
  CMP_JUMP_FORM(LMJC##M##_##OPC, SLOT##M##_B(*d), At(kp, ip->OB), 1, TEST_INT, L_16)
#define CMP_JUMP(OPC, TEST_INT)                                                         \
  CMP_JUMP_FORM(LJC_##OPC, At(fp, d->OA), At(kp, d->OB), 0, TEST_INT, LC_##OPC)         \
  CMP_JUMP_KIND(OPC, V, TEST_INT)                                               \
  CMP_JUMP_KIND(OPC, F, TEST_INT)                                               \
  CMP_JUMP_KIND(OPC, G, TEST_INT)
            CMP_JUMP(opCmpGE, x >= y)
            CMP_JUMP(opCmpEQ, x == y)
            CMP_JUMP(opCmpLE, x <= y)
            CMP_JUMP(opCmpNE, x != y)
            CMP_JUMP(opCmpGT, x > y)
            CMP_JUMP(opCmpLT, x < y)
#undef CMP_JUMP
#undef CMP_JUMP_KIND
#undef CMP_JUMP_FORM
// skip-if followed by a direct jump: go on behind the jump when the test holds, else jump
#define SKIP_JUMP_FORM(LABEL, M, Y, TEST_INT, SLOW)   \
  LABEL: {                                           \
    const Variant* a = SLOT##M##_A(*d);              \
    const Variant* b = Y;                            \
    if (a->IsFastInt() && b->IsFastInt()) [[likely]] { \
      int32_t x = a->RawInt(), y = b->RawInt();      \
      ip = (TEST_INT) ? ip + 1 : TARGET(ip, A);      \
      CHECK_STOP_REQUEST_BACK;                       \
      NEXT;                                          \
    }                                                \
    double x, y;                                     \
    if (FloatPair(*a, *b, x, y) && x == x && y == y) { \
      ip = (TEST_INT) ? ip + 1 : TARGET(ip, A);      \
      CHECK_STOP_REQUEST_BACK;                       \
      NEXT;                                          \
    }                                                \
    goto SLOW;                                       \
  }
// a frame slot against an integer, jumping forward: anything but an integer in the slot takes the constant form
#define SKIP_JUMP_INT_FORM(LABEL, TEST_INT, SLOW)      \
  LABEL: {                                             \
    const Variant* a = At(fp, d->OA);                  \
    if (a->IsFastInt()) [[likely]] {                   \
      int32_t x = a->RawInt(), y = d->X;               \
      ip = (TEST_INT) ? ip + 1 : TARGET(ip, A);        \
      NEXT;                                            \
    }                                                  \
    goto SLOW;                                         \
  }
#define SKIP_JUMP_KIND(OPC, M, TEST_INT)                                  \
  SKIP_JUMP_FORM(LS##M##_##OPC, M, SLOT##M##_B(*d), TEST_INT, L_##OPC)     \
  SKIP_JUMP_FORM(LSC##M##_##OPC, M, At(kp, d->OB), TEST_INT, LC_##OPC)
#define SKIP_JUMP(OPC, TEST_INT)      \
  SKIP_JUMP_KIND(OPC, V, TEST_INT)    \
  SKIP_JUMP_KIND(OPC, F, TEST_INT)    \
  SKIP_JUMP_KIND(OPC, G, TEST_INT)
            SKIP_JUMP(opSkipIfLE, x <= y)
            SKIP_JUMP(opSkipIfGE, x >= y)
            SKIP_JUMP(opSkipIfEQ, x == y)
            SKIP_JUMP(opSkipIfNE, x != y)
            SKIP_JUMP(opSkipIfGT, x > y)
            SKIP_JUMP(opSkipIfLT, x < y)
#undef SKIP_JUMP
#undef SKIP_JUMP_KIND
#undef SKIP_JUMP_FORM
#undef COMPARE
// t := X op Y for a move into a temporary followed by an operation on it; the store form (S) also copies t
// into the variable the group's last move names. Anything but two integers (and a divisor of 0) runs the
// members one by one, so the errors and the variant rules are theirs.
// the result r into t and, in the store form, into the variable of the next record; each kind stores its own
// result (SET), with no second test of t
#define MOVE_ARITH_RESULT(M, STORE, SET, R) \
  t.SET(R);                                 \
  if (STORE) {                              \
    SLOT##M##_A(ip[1])->SET(R);             \
    ip += 2;                                \
  } else {                                  \
    ++ip;                                   \
  }                                         \
  NEXT;
#define MOVE_ARITH_FORM(LABEL, M, Y, K, STORE)                  \
  LABEL: {                                                      \
    const Variant* xv = SLOT##M##_B(*d);                        \
    const Variant* yv = Y;                                      \
    Variant& t = *At(fp, d->OA);                                \
    double fx, fy;                                              \
    if (xv->IsFastInt() && yv->IsFastInt()) [[likely]] {        \
      const int32_t y = yv->RawInt();                           \
      if ((K == kArithDiv || K == kArithMod) && y == 0) goto L_16; \
      const int32_t r = IntOp<K>(xv->RawInt(), y);              \
      MOVE_ARITH_RESULT(M, STORE, SetInt, r)                    \
    }                                                           \
    if (kFloatOp<K> && FloatPair(*xv, *yv, fx, fy)) {           \
      const double r = FloatOp<K>(fx, fy);                      \
      MOVE_ARITH_RESULT(M, STORE, SetDouble, r)                 \
    }                                                           \
    goto L_16;                                                  \
  }
#define MOVE_ARITH_KIND(NAME, M, K)                              \
  MOVE_ARITH_FORM(LM##M##_##NAME, M, SLOT##M##_B(*ip), K, false) \
  MOVE_ARITH_FORM(LMC##M##_##NAME, M, At(kp, ip->OB), K, false)  \
  MOVE_ARITH_FORM(LMS##M##_##NAME, M, SLOT##M##_B(*ip), K, true) \
  MOVE_ARITH_FORM(LMSC##M##_##NAME, M, At(kp, ip->OB), K, true)
#define MOVE_ARITH(NAME, K)     \
  MOVE_ARITH_KIND(NAME, V, K)   \
  MOVE_ARITH_KIND(NAME, F, K)   \
  MOVE_ARITH_KIND(NAME, G, K)
            MOVE_ARITH(Add, kArithAdd)
            MOVE_ARITH(Sub, kArithSub)
            MOVE_ARITH(Mul, kArithMul)
            MOVE_ARITH(And, kArithAnd)
            MOVE_ARITH(Or, kArithOr)
            MOVE_ARITH(Xor, kArithXor)
            MOVE_ARITH(Div, kArithDiv)
            MOVE_ARITH(Mod, kArithMod)
            MOVE_ARITH(Shl, kArithShl)
            MOVE_ARITH(Shr, kArithShr)
#undef MOVE_ARITH
#undef MOVE_ARITH_KIND
#undef MOVE_ARITH_FORM
#undef MOVE_ARITH_RESULT
// t := t op Y, then a variable := t
#define ARITH_STORE_FORM(LABEL, M, Y, K, SLOW)                  \
  LABEL: {                                                      \
    Variant* t = At(fp, d->OA);                                 \
    const Variant* yv = Y;                                      \
    double fx, fy;                                              \
    if (t->IsFastInt() && yv->IsFastInt()) [[likely]] {         \
      const int32_t r = IntOp<K>(t->RawInt(), yv->RawInt());    \
      t->SetIntSame(r);                                         \
      SLOT##M##_A(*ip)->SetInt(r);                              \
      ++ip;                                                     \
      NEXT;                                                     \
    }                                                           \
    if (FloatPair(*t, *yv, fx, fy)) {                           \
      const double r = FloatOp<K>(fx, fy);                      \
      t->SetDouble(r);                                          \
      SLOT##M##_A(*ip)->SetDouble(r);                           \
      ++ip;                                                     \
      NEXT;                                                     \
    }                                                           \
    goto SLOW;                                                  \
  }
#define ARITH_STORE_KIND(M)                                                        \
  ARITH_STORE_FORM(LAS##M##_Add, M, SLOT##M##_B(*d), kArithAdd, L_opAdd)           \
  ARITH_STORE_FORM(LASC##M##_Add, M, At(kp, d->OB), kArithAdd, LC_opAdd)           \
  ARITH_STORE_FORM(LAS##M##_Sub, M, SLOT##M##_B(*d), kArithSub, L_opSubtract)      \
  ARITH_STORE_FORM(LASC##M##_Sub, M, At(kp, d->OB), kArithSub, LC_opSubtract)
            ARITH_STORE_KIND(V)
            ARITH_STORE_KIND(F)
            ARITH_STORE_KIND(G)
#undef ARITH_STORE_KIND
#pragma push_macro("ARITH_STORE_FORM")
#undef ARITH_STORE_FORM
// `X and Y`, `X or Y` of two integers: the short-circuit test gives what the operation gives, so both at once
#define JUMP_AND_OR_FORM(LABEL, X, Y, K, SKIP, SLOW)           \
  LABEL: {                                                     \
    const Variant* xv = X;                                     \
    const Variant* yv = Y;                                     \
    if (xv->IsFastInt() && yv->IsFastInt()) [[likely]] {       \
      At(fp, d->OA)->SetInt(IntOp<K>(xv->RawInt(), yv->RawInt())); \
      ip += SKIP;                                              \
      NEXT;                                                    \
    }                                                          \
    goto SLOW;                                                 \
  }
            JUMP_AND_OR_FORM(LJAO_And, At(fp, d->OA), PSLOT_B(*ip), kArithAnd, 1, L_14)
            JUMP_AND_OR_FORM(LJAOC_And, At(fp, d->OA), At(kp, ip->OB), kArithAnd, 1, L_14)
            JUMP_AND_OR_FORM(LJAO_Or, At(fp, d->OA), PSLOT_B(*ip), kArithOr, 1, L_13)
            JUMP_AND_OR_FORM(LJAOC_Or, At(fp, d->OA), At(kp, ip->OB), kArithOr, 1, L_13)
            JUMP_AND_OR_FORM(LMJAO_And, SLOT_B, PSLOT_B(ip[1]), kArithAnd, 2, L_16)
            JUMP_AND_OR_FORM(LMJAOC_And, SLOT_B, At(kp, ip[1].OB), kArithAnd, 2, L_16)
            JUMP_AND_OR_FORM(LMJAO_Or, SLOT_B, PSLOT_B(ip[1]), kArithOr, 2, L_16)
            JUMP_AND_OR_FORM(LMJAOC_Or, SLOT_B, At(kp, ip[1].OB), kArithOr, 2, L_16)
            // a number on the right, the move's source a frame slot or a global
            JUMP_AND_OR_FORM(LMJAOCF_And, SLOTF_B(*d), At(kp, ip[1].OB), kArithAnd, 2, L_16)
            JUMP_AND_OR_FORM(LMJAOCF_Or, SLOTF_B(*d), At(kp, ip[1].OB), kArithOr, 2, L_16)
            JUMP_AND_OR_FORM(LMJAOCG_And, SLOTG_B(*d), At(kp, ip[1].OB), kArithAnd, 2, L_16)
            JUMP_AND_OR_FORM(LMJAOCG_Or, SLOTG_B(*d), At(kp, ip[1].OB), kArithOr, 2, L_16)
#undef JUMP_AND_OR_FORM
// The last argument (the value ARG, which holds a slot's value or an integer) and the call after it, as the
// call's own handler with one room check for both.
#define PUSH_CALL(LABEL, ARG)                                          \
  LABEL: {                                                             \
    auto&& arg = ARG;                                                  \
    d = ip++;                                                          \
    CHECK_STOP_REQUEST;                                                \
    const TDecoded* e = d + d->X;                                      \
    Variant* const base = FStack.PushLastAndSlots(arg, e->X, e->A);    \
    if (!base) throw classlib::Exception("Stack is empty");            \
    TFrame* const f = FFrames.push();                                  \
    f->Return = ip;                                                    \
    f->PrevFrame = FFrame;                                             \
    f->Entry = e;                                                      \
    f->Size = e->OB;                                                   \
    fp = FFrame = base;                                                \
    ip = e + 1;                                                        \
    NEXT;                                                              \
  }
          PUSH_CALL(L_PushCall, *SLOT_A)
          PUSH_CALL(L_PushCallF, *At(fp, d->OA))
          PUSH_CALL(L_PushCallInt, At(fp, d->OA)->RawInt())
#undef PUSH_CALL
          L_MoveIndexGet: {
            // u := V[X] read from the variable itself; the temporary t ends empty, as after the read
            const TDecoded& m = ip[0];
            if (ReadFastElement(*SLOT_B, *PSLOT_B(m), At(fp, d->OA), *At(fp, m.OA))) {
              ip += 2 + ip[1].Skip;
              NEXT;
            }
            goto L_16;
          }
// t := X / Y: as the division's own handler, without the move's dispatch
#define MOVE_DIVIDE_FORM(LABEL, Y, STORE)                       \
  LABEL: {                                                      \
    const Variant* xv = SLOT_B;                                 \
    const uint16_t ta = xv->VType();                            \
    if (ta == varDouble || ta == varInteger) {                  \
      Variant& t = *At(fp, d->OA);                              \
      if (RealDivide(ta == varDouble ? xv->RawDouble() : xv->RawInt(), *(Y), t)) { \
        if (STORE) {                                            \
          PSLOT_A(ip[1])->SetDouble(t.RawDouble());             \
          ip += 2;                                              \
        } else {                                                \
          ++ip;                                                 \
        }                                                       \
        NEXT;                                                   \
      }                                                         \
    }                                                           \
    goto L_16;                                                  \
  }
            MOVE_DIVIDE_FORM(LMD_Div, PSLOT_B(*ip), false)
            MOVE_DIVIDE_FORM(LMDC_Div, At(kp, ip->OB), false)
            MOVE_DIVIDE_FORM(LMDS_Div, PSLOT_B(*ip), true)
            MOVE_DIVIDE_FORM(LMDSC_Div, At(kp, ip->OB), true)
#undef MOVE_DIVIDE_FORM
// t := N op Y for a number N in the code loaded into t
#define IMM_ARITH_FORM(LABEL, Y, K)                             \
  LABEL:                                                        \
    if (ImmArith<K>(d->B, *(Y), *At(fp, d->OA))) {              \
      ++ip;                                                     \
      NEXT;                                                     \
    }                                                           \
    goto L_17;
            IMM_ARITH_FORM(LI_Add, PSLOT_B(*ip), kArithAdd)
            IMM_ARITH_FORM(LIC_Add, At(kp, ip->OB), kArithAdd)
            IMM_ARITH_FORM(LI_Sub, PSLOT_B(*ip), kArithSub)
            IMM_ARITH_FORM(LIC_Sub, At(kp, ip->OB), kArithSub)
            IMM_ARITH_FORM(LI_Mul, PSLOT_B(*ip), kArithMul)
            IMM_ARITH_FORM(LIC_Mul, At(kp, ip->OB), kArithMul)
            IMM_ARITH_FORM(LI_Div, PSLOT_B(*ip), -1)
            IMM_ARITH_FORM(LIC_Div, At(kp, ip->OB), -1)
#pragma push_macro("IMM_ARITH_FORM")
#undef IMM_ARITH_FORM
          L_MoveNot: {
            const Variant* x = SLOT_B;
            if (x->IsFastInt()) {
              At(fp, d->OA)->SetInt(~x->RawInt());
              ++ip;
              NEXT;
            }
            goto L_16;
          }
          L_MoveNegate: {
            const Variant* x = SLOT_B;
            if (x->IsFastInt()) {
              At(fp, d->OA)->SetInt(static_cast<int32_t>(0u - static_cast<uint32_t>(x->RawInt())));
              ++ip;
              NEXT;
            }
            goto L_16;
          }
          L_MoveIndexGet2: {
            // the move, then the read with its second index straight from the moved value
            Variant* u = At(fp, d->OA);
            const Variant* x = SLOT_B;
            if (u != x) u->Assign(*x);
            const TDecoded& r = *ip;
            const TSlotRef* idx = &FOperands[static_cast<size_t>(r.X)];
            Variant* first = OSLOT(idx[0]);
            Variant* ix[2] = {first, u};
            if (Variant* e = FastElementN(*PSLOT_B(r), ix, 2)) {
              first->Assign(*e);
              ip += 1 + r.Skip;
              NEXT;
            }
            d = ip++;
            goto L_IndexGetMultiInPlace;
          }
          L_OffsetIndexGetAdd:
          L_OffsetIndexGetSub: {
            // t := X + C or X - C as its group does, then the read in place that follows the group
            const Variant* xv = SLOT_B;
            const Variant* cv = At(kp, ip->OB);
            if (!xv->IsFastInt() || !cv->IsFastInt()) goto L_16;
            At(fp, d->OA)->SetInt(d->Op == kOpOffsetIndexGetAdd ? IntOp<kArithAdd>(xv->RawInt(), cv->RawInt())
                                                          : IntOp<kArithSub>(xv->RawInt(), cv->RawInt()));
            const TDecoded& g = ip[1];
            const TSlotRef* idx = &FOperands[static_cast<size_t>(g.X)];
            Variant* first = OSLOT(idx[0]);  // the first index's slot takes the element
            Variant* ix[2] = {first, OSLOT(idx[1])};
            if (Variant* e = FastElementN(*PSLOT_B(g), ix, 2)) {
              first->Assign(*e);
              ip += 2 + g.Skip;
              NEXT;
            }
            d = ip + 1;  // the read by itself
            ip += 2;
            goto L_IndexGetMultiInPlace;
          }
          L_MoveLoadInt:
          L_MoveLoadBool: {
            Variant* a = SLOT_A;
            Variant* b = SLOT_B;
            if (a != b) a->Assign(*b);
            Variant* t = PSLOT_A(*ip);
            if (d->Op == kOpMoveLoadInt)
              t->SetInt(ip->B);
            else
              t->SetBool((ip->B & 0xFFFF) != 0);
            ++ip;
            NEXT;
          }
          L_ClearTemp: At(fp, d->OA)->ClearFast(); NEXT;
          L_MoveMove: {
            Variant* a = SLOT_A;
            Variant* b = SLOT_B;
            if (a != b) a->Assign(*b);
            a = PSLOT_A(*ip);
            b = PSLOT_B(*ip);
            if (a != b) a->Assign(*b);
            ++ip;
            NEXT;
          }
          L_MoveClear: {
            Variant* a = SLOT_A;
            Variant* b = SLOT_B;
            if (a != b) a->Assign(*b);
            At(fp, ip->OA)->ClearFast();
            ++ip;
            NEXT;
          }
          L_ClearMove: {
            At(fp, d->OA)->ClearFast();
            Variant* a = PSLOT_A(*ip);
            Variant* b = PSLOT_B(*ip);
            if (a != b) a->Assign(*b);
            ++ip;
            NEXT;
          }
          L_IndexGetInPlace: {
            Variant* idx = SLOT_A;
            if (ReadFastElement(*SLOT_B, *idx, nullptr, *idx)) NEXT;
            goto L_IndexGetCopy;
          }
          L_IndexGetCopy: {
            // the general element access reads from a copy, as the compiled code does
            SET_CURRENT;
            Variant copy;
            copy.Assign(*SLOT_B);
            const TSlotRef ref{d->KA, d->A};
            ReadElement(copy, &ref, 1, true, *SLOT_A);
            NEXT_OUT;
          }
          L_IndexGetMultiInPlace: {
            ip += d->Skip;
            const TSlotRef* idx = &FOperands[static_cast<size_t>(d->X)];
            Variant* base = SLOT_B;
            Variant* first = OSLOT(idx[0]);  // the first index's slot takes the element
            if (d->A == 2) {
              Variant* ix[2] = {first, OSLOT(idx[1])};
              if (Variant* e = FastElementN(*base, ix, 2)) {
                first->Assign(*e);
                NEXT;
              }
            } else if (ReadFastElement(*base, *first, nullptr, *first)) {
              NEXT;
            }
            goto L_IndexGetMultiCopy;
          }
          L_IndexGetMultiCopy: {
            SET_CURRENT;
            const TSlotRef* idx = &FOperands[static_cast<size_t>(d->X)];
            Variant copy;
            copy.Assign(*SLOT_B);
            ReadElement(copy, idx, d->A, true, *Slot(idx[0]));
            NEXT_OUT;
          }
          L_10: {
            Variant* a = SLOT_A;
            bool r = a->IsFastInt() ? a->RawInt() > d->B : Order(*a, Variant(d->B)) > 0;
            if (r) ++ip;
            NEXT;
          }
          L_11: {
            Variant* a = SLOT_A;
            bool r = a->IsFastInt() ? a->RawInt() < d->B : Order(*a, Variant(d->B)) < 0;
            if (r) ++ip;
            NEXT;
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
            if (jump) ip = code + d->B;
            CHECK_STOP_REQUEST_BACK;
            NEXT;
          }
          L_13: {
            Variant* a = SLOT_A;
            if ((a->IsBoolean() && a->RawBool()) || (a->IsFastInt() && a->RawInt() == -1)) ip = TARGET(d, B);
            CHECK_STOP_REQUEST_BACK;
            NEXT;
          }
          L_14: {
            Variant* a = SLOT_A;
            if ((a->IsBoolean() && !a->RawBool()) || (a->IsFastInt() && a->RawInt() == 0)) ip = TARGET(d, B);
            CHECK_STOP_REQUEST_BACK;
            NEXT;
          }
          L_15: SLOT_A->Assign(FConsts[static_cast<size_t>(d->B)]); NEXT;
          L_16: {
            Variant* a = SLOT_A;
            Variant* b = SLOT_B;
            if (a != b) a->Assign(*b);
            NEXT;
          }
          L_17: SLOT_A->SetInt(d->B); NEXT;
          L_18: SLOT_A->SetBool((d->B & 0xFFFF) != 0); NEXT;
          L_19: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(a->RawInt()) + 1u));
            else
              VarBinaryOp(*a, Variant(1), TVarOp::Add);
            NEXT;
          }
          L_20: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(static_cast<int32_t>(static_cast<uint32_t>(a->RawInt()) - 1u));
            else
              VarBinaryOp(*a, Variant(1), TVarOp::Subtract);
            NEXT;
          }
          L_21: {
            Variant* a = SLOT_A;
            if (a->IsFastInt())
              a->SetInt(static_cast<int32_t>(0u - static_cast<uint32_t>(a->RawInt())));
            else
              VarNegate(*a);
            NEXT;
          }
          L_22: {
            if (FTry.empty()) {
              ip = TARGET(d, A);
              CHECK_STOP_REQUEST_BACK;
              NEXT;
            }
            SYNC_PC;
            DoJump(static_cast<int32_t>(TARGET(d, A) - code), pc);
            ip = code + pc;
            fp = FFrame;
            CHECK_STOP_REQUEST_BACK;
            NEXT;
          }
          L_23:
            ip = TARGET(d, A);
            CHECK_STOP_REQUEST_BACK;
            NEXT;
          L_24: {
            CHECK_STOP_REQUEST;
            // the call carries out the callee's entry itself and goes on behind it (the target is an entry)
            const TDecoded* e = d + d->X;
            EnterFrame(*e, ip);
            fp = FFrame;
            ip = e + 1;
            NEXT;
          }
// The loop goes on while the value just done is short of the limit, so a loop that reaches MaxInt (MinInt
// going down) ends there; the step wraps as every 32-bit step does. One handler per direction and kind of
// limit (a slot, or the number B itself); other values take the general path.
#define FOR_FORM(LABEL, M, UP, IMMEDIATE)                                                      \
  LABEL: {                                                                                     \
    Variant* a = SLOT##M##_A(*d);                                                              \
    const Variant* limit = IMMEDIATE ? nullptr : SLOT##M##_B(*d);                              \
    if (a->IsFastInt() && (IMMEDIATE || limit->IsFastInt())) {                                 \
      const int32_t v = a->RawInt(), l = IMMEDIATE ? d->B : limit->RawInt();                   \
      a->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(v) + (UP ? 1u : ~0u)));         \
      if (UP ? v < l : v > l) {                                                                \
        ip = TARGET(d, X); /* the body lies before the step: always back */                    \
        CHECK_STOP_REQUEST;                                                                    \
      } else {                                                                                 \
        ip = ip + 2; /* done: past the compare and the jump back */                            \
      }                                                                                        \
      NEXT;                                                                                    \
    }                                                                                          \
    goto L_ForGeneral;                                                                         \
  }
#define FOR_KIND(M)                                      \
  FOR_FORM(L##M##_ForUp, M, true, false)                 \
  FOR_FORM(L##M##_ForDown, M, false, false)              \
  FOR_FORM(L##M##_ForUpImm, M, true, true)               \
  FOR_FORM(L##M##_ForDownImm, M, false, true)
          FOR_KIND(V)
          FOR_KIND(F)
          FOR_KIND(G)
#undef FOR_KIND
#undef FOR_FORM
          L_ForGeneral: {
            // the three instructions one after the other
            const bool up = d->Op == kOpForUp || d->Op == kOpForUpImm;
            Variant* a = SLOT_A;
            VarBinaryOp(*a, Variant(1), up ? TVarOp::Add : TVarOp::Subtract);
            int order = d->KB == 3 ? Order(*a, Variant(d->B)) : Order(*a, *SLOT_B);
            bool past = up ? order > 0 : order < 0;
            ip = past ? ip + 2 : TARGET(d, X);
            CHECK_STOP_REQUEST_BACK;
            NEXT;
          }
          L_27:
            EnterFrame(*d, nullptr);
            fp = FFrame;
            NEXT;
          L_28: {
            // the common case: a caller to return to (with no frame, the frame stack shows an entry with no
            // Return), no try block of this frame to run and no finally action of its own pending (neither in a
            // routine without try blocks: X)
            const TFrame& f = FFrames.back();
            if (f.Return && (d->X || FTry.empty() || FTry.back().FrameDepth != static_cast<int32_t>(FFrames.size())) &&
                FStack.DropFrame(f.Size)) {
              fp = FFrame = f.PrevFrame;
              if (!d->X && !FPendings.empty()) DropPendings();
              ip = f.Return;
              FFrames.pop_back();
              NEXT;
            }
            SYNC_PC;
            if (!DoReturn(pc)) {
              FPC = -1;
              return;
            }
            ip = code + pc;
            fp = FFrame;
            NEXT;
          }
          L_29:
            if (ip <= codeEnd && !FFrames.empty()) LeaveFrame();
            FPC = -1;
            return;
          L_30: FStack.PushEmpty(); NEXT;
          L_31: FStack.PushCopy(*SLOT_A); NEXT;
          // the argument and result pairs: the first member's work, then the second's as its own instruction
          L_MovePush: {
            Variant* t = At(fp, d->OA);
            Variant* x = SLOT_B;
            if (t != x) t->Assign(*x);
            d = ip++;
            FStack.PushCopy(*t);
            NEXT;
          }
          L_LoadIntPush:
            At(fp, d->OA)->SetInt(d->B);
            d = ip++;
            FStack.PushCopy(*At(fp, d->OA));
            NEXT;
          L_LoadConstPush:
            At(fp, d->OA)->Assign(*At(kp, d->OB));
            d = ip++;
            FStack.PushCopy(*At(fp, d->OA));
            NEXT;
          L_PopPush:
            FStack.PopMove(*At(fp, d->OA));
            d = ip++;
            FStack.PushCopy(*At(fp, d->OA));
            NEXT;
          // the same pairs where the push is a call's last argument: the push and the call go on together
          L_MovePushCall: {
            Variant* t = At(fp, d->OA);
            Variant* x = SLOT_B;
            if (t != x) t->Assign(*x);
            d = ip++;
            goto L_PushCallF;
          }
          L_LoadIntPushCall:
            At(fp, d->OA)->SetInt(d->B);
            d = ip++;
            goto L_PushCallInt;
          L_LoadConstPushCall:
            At(fp, d->OA)->Assign(*At(kp, d->OB));
            d = ip++;
            goto L_PushCallF;
          L_PopPushCall:
            FStack.PopMove(*At(fp, d->OA));
            d = ip++;
            goto L_PushCallF;
          L_PopMove: {
            Variant* t = At(fp, d->OA);
            FStack.PopMove(*t);
            d = ip++;
            Variant* v = SLOT_A;
            if (v != t) v->Assign(*t);
            NEXT;
          }
          L_32: FStack.Pop(*SLOT_A); NEXT;
          L_PopF: FStack.PopMove(*At(fp, d->OA)); NEXT;
          L_PushF: FStack.PushCopy(*At(fp, d->OA)); NEXT;
          L_33: *FStack.PushEmpty() = Variant::Ref(SLOT_A); NEXT;
          L_34: FStack.Push(FConsts[static_cast<size_t>(d->A)]); NEXT;
          L_35: {
            Variant* b = SLOT_B;
            *SLOT_A = Variant::Ref(b);
            NEXT;
          }
          L_36: {
            TVarArray* arr = TVarArray::Create({{0, d->B}});
            *SLOT_A = Variant::Array(arr);
            NEXT;
          }
          L_37: {
            ip += d->Skip;
            Variant* arr = OSLOT(FOperands[static_cast<size_t>(d->X)]);
            TVarArray* a = UniqueArray(*arr);
            int32_t i = d->A;
            Variant* e = a ? a->Element(&i, 1) : nullptr;
            if (!e) IndexError();
            e->Assign(*SLOT_B);
            NEXT;
          }
          L_38: {
            ip += d->Skip;
            SET_CURRENT;
            std::vector<TVarBound> bounds;
            for (int32_t k = 0; k < d->B; ++k) {
              int32_t lo = FOperands[static_cast<size_t>(d->X + 2 * k)].Value;
              int32_t hi = FOperands[static_cast<size_t>(d->X + 2 * k + 1)].Value;
              int64_t count = static_cast<int64_t>(hi) - lo + 1;
              if (count > INT32_MAX) throw EVariantError("Error creating variant or safe array");
              bounds.push_back({lo, static_cast<int32_t>(count)});
            }
            // a failure raises like any instruction's error, so that the script's try blocks see it
            TVarArray* arr = TVarArray::Create(bounds);
            *SLOT_A = Variant::Array(arr);
            NEXT_OUT;
          }
          L_39: {
            Variant* idx = SLOT_A;
            const bool temporary = d->KB == 4;
            Variant* base = temporary ? At(fp, d->OB) : SLOT_B;
            if (!ReadFastElement(*base, *idx, temporary ? base : nullptr, *idx)) {
              SET_CURRENT;
              const TSlotRef ref{d->KA, d->A};
              ReadElement(*base, &ref, 1, temporary, *idx);
            }
            NEXT;
          }
          L_40: {
            ip += d->Skip;
            const TSlotRef* idx = &FOperands[static_cast<size_t>(d->X)];
            const bool temporary = d->KB == 4;
            Variant* base = temporary ? At(fp, d->OB) : SLOT_B;
            Variant* first = OSLOT(idx[0]);  // the first index's slot takes the element
            if (d->A == 2) {
              Variant* ix[2] = {first, OSLOT(idx[1])};
              if (Variant* e = FastElementN(*base, ix, 2)) {
                Variant r;
                r.Assign(*e);
                if (temporary) base->Clear();
                first->MoveFrom(r);
                NEXT_OUT;
              }
            }
            if (d->A != 1 || !ReadFastElement(*base, *first, temporary ? base : nullptr, *first)) {
              SET_CURRENT;
              ReadElement(*base, idx, d->A, temporary, *first);
            }
            NEXT;
          }
          L_41: {
            ip += d->Skip;
            Variant* base = SLOT_B;
            const Variant* value = OSLOT(FOperands[static_cast<size_t>(d->X)]);
            {
              // an element of an unshared one-dimensional array, a value that is no array
              Variant& b = base->Deref();
              const Variant* i = SLOT_A;
              if (b.VType() == (varArray | varVariant) && i->IsFastInt() && b.RawArray() && b.RawArray()->RefCount == 1 &&
                  !value->Deref().IsArray()) {
                if (Variant* e = b.RawArray()->Element1(i->RawInt())) {
                  e->Assign(*value);
                  NEXT;
                }
              }
            }
            SET_CURRENT;
            TSlotRef ref{d->KA, d->A};
            IndexPut(*base, &ref, 1, *value);
            CHECK_STOP;
            NEXT;
          }
          L_42: {
            ip += d->Skip;
            const TSlotRef* idx = &FOperands[static_cast<size_t>(d->X)];
            Variant* base = SLOT_B;
            const Variant* value = OSLOT(idx[d->A]);
            if (d->A == 2) {
              // an element of an unshared two-dimensional array, a value that is no array
              Variant& b = base->Deref();
              Variant* ix[2] = {OSLOT(idx[0]), OSLOT(idx[1])};
              if (b.VType() == (varArray | varVariant) && b.RawArray() && b.RawArray()->RefCount == 1 &&
                  !value->Deref().IsArray()) {
                if (Variant* e = FastElementN(b, ix, 2)) {
                  e->Assign(*value);
                  NEXT;
                }
              }
            }
            SET_CURRENT;
            IndexPut(*base, idx, d->A, *value);
            NEXT;
          }
          L_43:
          L_44: {
            ip += d->Skip;
            FCurrent = static_cast<int32_t>(d - code);
            CHECK_STOP_REQUEST;
            TCache& cache = FCaches[static_cast<size_t>(FCurrent)];
            // a result that no member access follows: its object is neither kept nor dropped
            const bool dropped = ip->Op == opPopObject;
            if (!cache.Method || cache.Self || !DirectCall(*d, d->Op, cache, !dropped))
              LateBound(*d, FRaw[static_cast<size_t>(FCurrent)].Opcode);
            else if (dropped)
              ++ip;
            fp = FFrame;
            CHECK_STOP;
            NEXT;
          }
          L_45:
          L_46:
          L_47:
            ip += d->Skip;
            FCurrent = static_cast<int32_t>(d - code);
            CHECK_STOP_REQUEST;
            LateBound(*d, FRaw[static_cast<size_t>(FCurrent)].Opcode);
            fp = FFrame;
            CHECK_STOP;
            NEXT;
          L_48: FObjects.push_back(SLOT_A->AsDispatch()); NEXT;
          L_49:
            if (!FObjects.empty()) FObjects.pop_back();
            NEXT;
          L_50: FWith.push_back(SLOT_A->AsDispatch()); NEXT;
          L_51:
            if (!FWith.empty()) FWith.pop_back();
            NEXT;
          L_52:
            FTry.push_back({static_cast<int32_t>(ip - code), d->A, d->B == 0, static_cast<int32_t>(FFrames.size()),
                            FStack.Height(), FrameBase(), static_cast<int32_t>(FObjects.size()),
                            static_cast<int32_t>(FWith.size()), static_cast<int32_t>(FPendings.size())});
            NEXT;
          L_53:
            if (!FTry.empty()) FTry.pop_back();
            NEXT;
          L_54: FPendings.push_back({0, 0, FrameDepth()}); NEXT;
          L_55: {
            TPending p{0, 0, 0};
            if (!FPendings.empty() && FPendings.back().Frame >= FrameDepth()) {
              p = FPendings.back();
              FPendings.pop_back();
            }
            SYNC_PC;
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
            ip = code + pc;
            fp = FFrame;
            NEXT;
          }
          L_56:
            if (d->A != -1 || d->KA != 3) FErrorText = SLOT_A->AsString();
            FErrorPos = -1;
            RaiseCurrent();
          L_57: {
            SET_CURRENT;
            Variant* a = SLOT_A;
            Variant r;
            FRunner->Evaluate(a->AsString(), r);
            *a = std::move(r);
            fp = FFrame;
            CHECK_STOP;
            NEXT_OUT;
          }
          L_58:
          L_59: {
            SET_CURRENT;
            std::string unit = SLOT_A->AsString();
            if (TDCScripter* s = FRunner->Scripter()) {
              if (d->Op == opUseUnit)
                s->LoadUnit(unit);
              else
                s->UnloadUnit(unit);
            }
            fp = FFrame;
            CHECK_STOP;
            NEXT_OUT;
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
            double r = d->Op == opCos ? std::cos(x) : d->Op == opSin ? std::sin(x) : d->Op == opExp ? std::exp(x)
                     : d->Op == opLn ? std::log(x) : d->Op == opArcTan ? std::atan(x) : d->Op == opSqr ? x * x : std::sqrt(x);
            a->SetDouble(r);
            NEXT;
          }
          L_67: {
            ip += d->Skip;
            SET_CURRENT;
            Variant* a = SLOT_A;
            TDCExternalProcLauncher* launcher =
                a->IsDispatch() ? dynamic_cast<TDCExternalProcLauncher*>(DispatchToObject(a->RawDispatch())) : nullptr;
            if (launcher) {
              std::vector<Variant> args(static_cast<size_t>(d->B));
              for (int32_t k = 0; k < d->B; ++k) args[static_cast<size_t>(d->B - 1 - k)] = *Slot(FOperands[static_cast<size_t>(d->X + k)]);
              Variant r;
              launcher->Call(d->B, args.data(), r);
              // the result goes where the caller pushed its place
              if (FStack.Height() > FrameBase()) *FStack.Top() = std::move(r);
            }
            fp = FFrame;
            CHECK_STOP;
            NEXT;
          }
          L_next:
            NEXT;
// A fused group on two integers whose result is pushed at once (the temporary is still written); anything else
// runs the group's own form, and the push follows as its own instruction. SKIP: the records after the first
// one up to the push.
#define OP_PUSH_FORM(LABEL, X, Y, K, SKIP, OWN)                  \
  LABEL: {                                                      \
    const Variant* xv = X;                                      \
    const Variant* yv = Y;                                      \
    if (!xv->IsFastInt() || !yv->IsFastInt()) goto OWN;         \
    const int32_t y = yv->RawInt();                             \
    if ((K == kArithDiv || K == kArithMod) && y == 0) goto OWN; \
    const int32_t r = IntOp<K>(xv->RawInt(), y);                \
    At(fp, d->OA)->SetInt(r);                                   \
    ip += SKIP;                                                 \
    d = ip++;                                                   \
    new (FStack.PushEmpty()) Variant(r);                        \
    NEXT;                                                       \
  }
#define OP_PUSH_KIND(NAME, M, K)                                                         \
  OP_PUSH_FORM(LP##M##_##NAME, SLOT##M##_B(*d), SLOT##M##_B(*ip), K, 1, LM##M##_##NAME)  \
  OP_PUSH_FORM(LPC##M##_##NAME, SLOT##M##_B(*d), At(kp, ip->OB), K, 1, LMC##M##_##NAME)
#define OP_PUSH(NAME, K)    \
  OP_PUSH_KIND(NAME, F, K)  \
  OP_PUSH_KIND(NAME, G, K)
          OP_PUSH(Add, kArithAdd)
          OP_PUSH(Sub, kArithSub)
          OP_PUSH(Mul, kArithMul)
          OP_PUSH(And, kArithAnd)
          OP_PUSH(Or, kArithOr)
          OP_PUSH(Xor, kArithXor)
          OP_PUSH(Div, kArithDiv)
          OP_PUSH(Mod, kArithMod)
          OP_PUSH(Shl, kArithShl)
          OP_PUSH(Shr, kArithShr)
          OP_PUSH_FORM(LPJAOCF_And, SLOTF_B(*d), At(kp, ip[1].OB), kArithAnd, 2, LMJAOCF_And)
          OP_PUSH_FORM(LPJAOCF_Or, SLOTF_B(*d), At(kp, ip[1].OB), kArithOr, 2, LMJAOCF_Or)
          OP_PUSH_FORM(LPJAOCG_And, SLOTG_B(*d), At(kp, ip[1].OB), kArithAnd, 2, LMJAOCG_And)
          OP_PUSH_FORM(LPJAOCG_Or, SLOTG_B(*d), At(kp, ip[1].OB), kArithOr, 2, LMJAOCG_Or)
#undef OP_PUSH
#undef OP_PUSH_KIND
#undef OP_PUSH_FORM
          SKIP_JUMP_INT_FORM(LSI_opSkipIfLE, x <= y, LSCV_opSkipIfLE)
          SKIP_JUMP_INT_FORM(LSI_opSkipIfGE, x >= y, LSCV_opSkipIfGE)
          SKIP_JUMP_INT_FORM(LSI_opSkipIfEQ, x == y, LSCV_opSkipIfEQ)
          SKIP_JUMP_INT_FORM(LSI_opSkipIfNE, x != y, LSCV_opSkipIfNE)
          SKIP_JUMP_INT_FORM(LSI_opSkipIfGT, x > y, LSCV_opSkipIfGT)
          SKIP_JUMP_INT_FORM(LSI_opSkipIfLT, x < y, LSCV_opSkipIfLT)
#undef SKIP_JUMP_INT_FORM
          L_CaseJump: {
            // where the chain of label tests would end up; the first test's constant form for other values
            const Variant* a = At(fp, d->OA);
            if (!a->IsFastInt()) goto LSCV_opSkipIfNE;
            // (compares, not a table: the outcomes of the compares let the next handler's jump be predicted)
            const TCaseTable& c = FCaseTables[static_cast<size_t>(d->X)];
            const int32_t v = a->RawInt();
            int32_t to = c.Default;
            for (const auto& l : c.Labels)
              if (l.first == v) {
                to = l.second;
                break;
              }
            ip = reinterpret_cast<const TDecoded*>(reinterpret_cast<const char*>(d) + to);
            NEXT;
          }
// Forms chosen when the code is threaded (by handler address), kept out of the way of the others.
#pragma pop_macro("ARITH_STORE_FORM")
#pragma pop_macro("IMM_ARITH_FORM")
            // at unit level: the right side a temporary, the variable a global
            ARITH_STORE_FORM(LASM_Add, G, SLOTF_B(*d), kArithAdd, L_opAdd)
            ARITH_STORE_FORM(LASM_Sub, G, SLOTF_B(*d), kArithSub, L_opSubtract)
          // the slot form of a number in the code and an operation, the slot a frame slot or a global
            IMM_ARITH_FORM(LIF_Add, SLOTF_B(*ip), kArithAdd)
            IMM_ARITH_FORM(LIG_Add, SLOTG_B(*ip), kArithAdd)
            IMM_ARITH_FORM(LIF_Sub, SLOTF_B(*ip), kArithSub)
            IMM_ARITH_FORM(LIG_Sub, SLOTG_B(*ip), kArithSub)
            IMM_ARITH_FORM(LIF_Mul, SLOTF_B(*ip), kArithMul)
            IMM_ARITH_FORM(LIG_Mul, SLOTG_B(*ip), kArithMul)
            IMM_ARITH_FORM(LIF_Div, SLOTF_B(*ip), -1)
            IMM_ARITH_FORM(LIG_Div, SLOTG_B(*ip), -1)
#undef ARITH_STORE_FORM
#undef IMM_ARITH_FORM
// A real term r worked out into the temporary u, then t := t + u or t := t - u, and in the store form (S) a
// variable := t: a term of a sum worked out and added in one dispatch. The terms: u := X * C for a real
// constant C (MUL), u := N / Y for a number N in the code (DIV); X's or Y's slot is a frame slot (F) or a
// global (G). Where X or Y is no number (or Y is 0), the group's members run one by one, so the errors and the
// variant rules are theirs; where t is no number, the add or subtract runs by its own handler.
#define MUL_TERM(M)                                              \
  const Variant* xv = SLOT##M##_B(*d);                           \
  double x;                                                      \
  if (xv->VType() == varDouble) [[likely]]                       \
    x = xv->RawDouble();                                         \
  else if (xv->IsFastInt())                                      \
    x = xv->RawInt();                                            \
  else                                                           \
    goto L_16;                                                   \
  const double r = x * At(kp, ip->OB)->RawDouble();
#define DIV_TERM(M)                                              \
  const Variant* yv = SLOT##M##_B(*ip);                          \
  double y;                                                      \
  if (yv->IsFastInt()) [[likely]]                                \
    y = yv->RawInt();                                            \
  else if (yv->VType() == varDouble)                             \
    y = yv->RawDouble();                                         \
  else                                                           \
    goto L_17;                                                   \
  if (y == 0) goto L_17;                                         \
  const double r = d->B / y;
#define TERM_INTO_FORM(LABEL, TERM, SUB, STORE)                  \
  LABEL: {                                                       \
    TERM                                                         \
    At(fp, d->OA)->SetDouble(r);                                 \
    Variant& t = *At(fp, ip[1].OA);                              \
    double v;                                                    \
    if (t.VType() == varDouble) [[likely]]                       \
      v = t.RawDouble();                                         \
    else if (t.IsFastInt())                                      \
      v = t.RawInt();                                            \
    else {                                                       \
      ++ip;                                                      \
      NEXT;                                                      \
    }                                                            \
    t.SetDouble(SUB ? v - r : v + r);                            \
    if (STORE) {                                                 \
      PSLOT_A(ip[2])->SetDouble(t.RawDouble());                  \
      ip += 3;                                                   \
    } else {                                                     \
      ip += 2;                                                   \
    }                                                            \
    NEXT;                                                        \
  }
            TERM_INTO_FORM(LMIF_Add, MUL_TERM(F), false, false)
            TERM_INTO_FORM(LMIG_Add, MUL_TERM(G), false, false)
            TERM_INTO_FORM(LMIF_Sub, MUL_TERM(F), true, false)
            TERM_INTO_FORM(LMIG_Sub, MUL_TERM(G), true, false)
            TERM_INTO_FORM(LMISF_Add, MUL_TERM(F), false, true)
            TERM_INTO_FORM(LMISG_Add, MUL_TERM(G), false, true)
            TERM_INTO_FORM(LMISF_Sub, MUL_TERM(F), true, true)
            TERM_INTO_FORM(LMISG_Sub, MUL_TERM(G), true, true)
            TERM_INTO_FORM(LDIF_Add, DIV_TERM(F), false, false)
            TERM_INTO_FORM(LDIG_Add, DIV_TERM(G), false, false)
            TERM_INTO_FORM(LDIF_Sub, DIV_TERM(F), true, false)
            TERM_INTO_FORM(LDIG_Sub, DIV_TERM(G), true, false)
            TERM_INTO_FORM(LDISF_Add, DIV_TERM(F), false, true)
            TERM_INTO_FORM(LDISG_Add, DIV_TERM(G), false, true)
            TERM_INTO_FORM(LDISF_Sub, DIV_TERM(F), true, true)
            TERM_INTO_FORM(LDISG_Sub, DIV_TERM(G), true, true)
#undef TERM_INTO_FORM
#undef DIV_TERM
#undef MUL_TERM
// two moves, every slot found with one add: all frame slots (F), all globals (G), or globals into temporaries (M)
#define MOVE_MOVE_FORM(LABEL, A1, B1, A2, B2) \
  LABEL: {                                     \
    Variant* a = A1;                           \
    Variant* b = B1;                           \
    if (a != b) a->Assign(*b);                 \
    a = A2;                                    \
    b = B2;                                    \
    if (a != b) a->Assign(*b);                 \
    ++ip;                                      \
    NEXT;                                      \
  }
          MOVE_MOVE_FORM(LMMF, SLOTF_A(*d), SLOTF_B(*d), SLOTF_A(*ip), SLOTF_B(*ip))
          MOVE_MOVE_FORM(LMMG, SLOTG_A(*d), SLOTG_B(*d), SLOTG_A(*ip), SLOTG_B(*ip))
          MOVE_MOVE_FORM(LMMM, SLOTF_A(*d), SLOTG_B(*d), SLOTF_A(*ip), SLOTG_B(*ip))
#undef MOVE_MOVE_FORM
// one move in the same forms: at unit level a global copied into a temporary before a call (`S + F(...)`)
#define MOVE_FORM(LABEL, A, B) \
  LABEL: {                     \
    Variant* a = A;            \
    Variant* b = B;            \
    if (a != b) a->Assign(*b); \
    NEXT;                      \
  }
          MOVE_FORM(LMvF, SLOTF_A(*d), SLOTF_B(*d))
          MOVE_FORM(LMvG, SLOTG_A(*d), SLOTG_B(*d))
          MOVE_FORM(LMvM, SLOTF_A(*d), SLOTG_B(*d))
#undef MOVE_FORM
// Element reads and writes of a plain array of variants with integer indexes; anything else (another value,
// shape or index kind, an index out of bounds, a shared array, a value that is an array or a reference) goes
// to the instruction's general handler. BASE is the variable's slot, the indexes and the value are frame slots.
#define ELEMENT1(BASE, I)                                                                              \
  Variant* e = nullptr;                                                                                \
  {                                                                                                    \
    const Variant& b = *(BASE);                                                                        \
    TVarArray* a = b.RawArray();                                                                       \
    if (b.VType() == (varArray | varVariant) && (I)->IsFastInt() && a && a->Bounds.size() == 1) {     \
      const uint64_t k = static_cast<uint64_t>(static_cast<int64_t>((I)->RawInt()) - a->Bounds[0].Low); \
      if (k < static_cast<uint64_t>(a->Bounds[0].Count)) e = &a->Data[static_cast<size_t>(k)];        \
    }                                                                                                  \
  }
#define ELEMENT2(BASE, I, J)                                                                           \
  Variant* e = nullptr;                                                                                \
  {                                                                                                    \
    const Variant& b = *(BASE);                                                                        \
    TVarArray* a = b.RawArray();                                                                       \
    if (b.VType() == (varArray | varVariant) && (I)->IsFastInt() && (J)->IsFastInt() && a &&          \
        a->Bounds.size() == 2) {                                                                       \
      const TVarBound* bd = a->Bounds.data();                                                          \
      const uint64_t k = static_cast<uint64_t>(static_cast<int64_t>((I)->RawInt()) - bd[0].Low);       \
      const uint64_t m = static_cast<uint64_t>(static_cast<int64_t>((J)->RawInt()) - bd[1].Low);       \
      if (k < static_cast<uint64_t>(bd[0].Count) && m < static_cast<uint64_t>(bd[1].Count))            \
        e = &a->Data[static_cast<size_t>(k) * static_cast<size_t>(bd[1].Count) + static_cast<size_t>(m)]; \
    }                                                                                                  \
  }
// the index slot takes the element (it holds an integer: letting go of it frees nothing the element needs)
#define ELEMENT_GET1(LABEL, BASE, IDX, SKIP, GENERAL) \
  LABEL: {                                             \
    Variant* i = fp + (IDX);                           \
    ELEMENT1(BASE, i)                                  \
    if (e) {                                           \
      i->Assign(*e);                                   \
      ip += SKIP;                                      \
      NEXT;                                            \
    }                                                  \
    goto GENERAL;                                      \
  }
          ELEMENT_GET1(LEG1F, At(fp, d->OB), d->A, 0, L_IndexGetInPlace)
          ELEMENT_GET1(LEG1G, At(gp, d->OB), d->A, 0, L_IndexGetInPlace)
          ELEMENT_GET1(LEGN1F, At(fp, d->OB), ip->A, 1, L_IndexGetMultiInPlace)
          ELEMENT_GET1(LEGN1G, At(gp, d->OB), ip->A, 1, L_IndexGetMultiInPlace)
#undef ELEMENT_GET1
#define ELEMENT_GET2(LABEL, BASE)                         \
  LABEL: {                                                \
    Variant* i = At(fp, ip->OA);                          \
    Variant* j = At(fp, ip->OB);                          \
    ELEMENT2(BASE, i, j)                                  \
    if (e) {                                              \
      i->Assign(*e);                                      \
      ++ip;                                               \
      NEXT;                                               \
    }                                                     \
    goto L_IndexGetMultiInPlace;                          \
  }
          ELEMENT_GET2(LEG2F, At(fp, d->OB))
          ELEMENT_GET2(LEG2G, At(gp, d->OB))
#undef ELEMENT_GET2
// the element of an unshared array takes a value that is neither an array nor a reference
#define ELEMENT_PUT(LABEL, BASE, FIND, VALUE, GENERAL)                    \
  LABEL: {                                                                \
    const Variant* v = fp + (VALUE);                                      \
    FIND                                                                  \
    if (e && ELEMENT_UNSHARED(BASE) && v->VType() <= 0xFF) {                    \
      e->Assign(*v);                                                      \
      ++ip;                                                               \
      NEXT;                                                               \
    }                                                                     \
    goto GENERAL;                                                         \
  }
#define ELEMENT_UNSHARED(BASE) ((BASE)->RawArray()->RefCount == 1)
          ELEMENT_PUT(LEP1F, At(fp, d->OB), ELEMENT1(At(fp, d->OB), At(fp, d->OA)), ip->A, L_41)
          ELEMENT_PUT(LEP1G, At(gp, d->OB), ELEMENT1(At(gp, d->OB), At(fp, d->OA)), ip->A, L_41)
          ELEMENT_PUT(LEP2F, At(fp, d->OB), ELEMENT2(At(fp, d->OB), At(fp, ip->OA), At(fp, ip->OB)), ip->X, L_42)
          ELEMENT_PUT(LEP2G, At(gp, d->OB), ELEMENT2(At(gp, d->OB), At(fp, ip->OA), At(fp, ip->OB)), ip->X, L_42)
          L_MoveIndexGetBranch: {
            // kOpMoveIndexGet, then the jump-if-false on the element read (j): a Boolean decides at once, any
            // other value goes to the jump's own handler
            const TDecoded& m = ip[0];
            Variant* const u = At(fp, m.OA);
            if (ReadFastElement(*SLOT_B, *PSLOT_B(m), At(fp, d->OA), *u)) {
              const TDecoded* const j = ip + 2 + ip[1].Skip;
              d = j;
              if (u->IsBoolean()) {
                ip = u->RawBool() ? j + 1 : code + j->B;
                CHECK_STOP_REQUEST_BACK;
                NEXT;
              }
              ip = j + 1;
              goto L_12;
            }
            goto L_16;
          }
// A jump back to a while loop's test (t the test's move): the compare on integers with the test's Boolean left
// in its temporary, then on into the body or out of the loop; anything else jumps as opJump does, and the test's
// own form decides
#define JUMP_TEST_FORM(LABEL, M, Y, TEST_INT)       \
  LABEL: {                                          \
    if (!FTry.empty()) goto L_22;                   \
    const TDecoded* t = TARGET(d, A);               \
    const Variant* xv = SLOT##M##_B(*t);            \
    const Variant* yv = Y;                          \
    if (!xv->IsFastInt() || !yv->IsFastInt()) goto L_22; \
    const int32_t x = xv->RawInt(), y = yv->RawInt(); \
    const bool r = TEST_INT;                        \
    At(fp, t->OA)->SetBool(r);                      \
    ip = r ? t + 3 : code + t[2].B;                 \
    CHECK_STOP_REQUEST;                             \
    NEXT;                                           \
  }
#define JUMP_TEST(OPC, TEST_INT)                                  \
  JUMP_TEST_FORM(LJTF_##OPC, F, SLOTF_B(t[1]), TEST_INT)          \
  JUMP_TEST_FORM(LJTG_##OPC, G, SLOTG_B(t[1]), TEST_INT)          \
  JUMP_TEST_FORM(LJTCF_##OPC, F, At(kp, t[1].OB), TEST_INT)       \
  JUMP_TEST_FORM(LJTCG_##OPC, G, At(kp, t[1].OB), TEST_INT)
          JUMP_TEST(opCmpGE, x >= y)
          JUMP_TEST(opCmpEQ, x == y)
          JUMP_TEST(opCmpLE, x <= y)
          JUMP_TEST(opCmpNE, x != y)
          JUMP_TEST(opCmpGT, x > y)
          JUMP_TEST(opCmpLT, x < y)
#undef JUMP_TEST
#undef JUMP_TEST_FORM
// opMove t, X; opLoadInt|opLoadBool u, N; opIndexPut t, A [u] (d the move, ip the load, ip[1] the write): the
// temporaries take their values as the three would leave them, the element the number or Boolean; anything
// else runs the move and the load's own form, then the write's
#define ELEMENT_PUT_LOADED(LABEL, M, IS_BOOL, OWN)                                                           \
  LABEL: {                                                                                                 \
    const Variant* x = SLOT##M##_B(*d);                                                                    \
    const Variant& b = *SLOT##M##_B(ip[1]);                                                                \
    TVarArray* a = b.RawArray();                                                                           \
    if (b.VType() == (varArray | varVariant) && x->IsFastInt() && a && ELEMENT_UNSHARED(&b) &&              \
        a->Bounds.size() == 1) {                                                                           \
      const int32_t i = x->RawInt();                                                                       \
      const uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(i) - a->Bounds[0].Low);                \
      if (k < static_cast<uint64_t>(a->Bounds[0].Count)) {                                                 \
        Variant* e = &a->Data[static_cast<size_t>(k)];                                                     \
        StoreInt(*At(fp, d->OA), i);                                                                       \
        if (IS_BOOL) {                                                                                     \
          const bool v = (ip->B & 0xFFFF) != 0;                                                            \
          At(fp, ip->OA)->SetBool(v);                                                                      \
          e->SetBool(v);                                                                                   \
        } else {                                                                                           \
          StoreInt(*At(fp, ip->OA), ip->B);                                                                \
          StoreInt(*e, ip->B);                                                                             \
        }                                                                                                  \
        ip += 3;                                                                                           \
        NEXT;                                                                                              \
      }                                                                                                    \
    }                                                                                                      \
    goto OWN;                                                                                              \
  }
          ELEMENT_PUT_LOADED(LEPLF_Bool, F, true, L_MoveLoadBool)
          ELEMENT_PUT_LOADED(LEPLF_Int, F, false, L_MoveLoadInt)
          ELEMENT_PUT_LOADED(LEPLG_Bool, G, true, L_MoveLoadBool)
          ELEMENT_PUT_LOADED(LEPLG_Int, G, false, L_MoveLoadInt)
#undef ELEMENT_PUT_LOADED
#undef ELEMENT_UNSHARED
#undef ELEMENT_PUT
// An element group (TElemGroup): the indexes straight from their variables, the element straight into or from
// its slot; anything off the fast path runs the group's instructions one by one from the first.
#define GROUP_AT(P, OFF) (reinterpret_cast<Variant*>(reinterpret_cast<char*>(P) + (OFF)))
#define GROUP_INDEX(P, I) IntOp<kArithAdd>(GROUP_AT(P, g.Src[I])->RawInt(), static_cast<int32_t>(g.Add[I]))
// the element at two indexes found with one bounds compare per dimension (bd the array's bounds)
#define GROUP_SLOT2(I0, I1, AT, OWN)                                                                            \
  const uint64_t AT##0 = static_cast<uint64_t>(static_cast<int64_t>(I0) - bd[0].Low);                     \
  const uint64_t AT##1 = static_cast<uint64_t>(static_cast<int64_t>(I1) - bd[1].Low);                     \
  if (AT##0 >= static_cast<uint64_t>(bd[0].Count) || AT##1 >= static_cast<uint64_t>(bd[1].Count)) goto* (OWN); \
  Variant* AT = &a->Data[static_cast<size_t>(AT##0) * static_cast<size_t>(bd[1].Count) + static_cast<size_t>(AT##1)];
#define GROUP_FIND(P)                                                                                     \
  const Variant& b = *GROUP_AT(P, g.Base);                                                                \
  TVarArray* a = b.RawArray();                                                                            \
  if (b.VType() != (varArray | varVariant) || !GROUP_AT(P, g.Src[0])->IsFastInt() ||                     \
      !GROUP_AT(P, g.Src[1])->IsFastInt() || !a || a->Bounds.size() != 2)                                \
    goto* g.Own;                                                                                          \
  const int32_t i0 = GROUP_INDEX(P, 0), i1 = GROUP_INDEX(P, 1);                                           \
  const TVarBound* bd = a->Bounds.data();                                                                 \
  GROUP_SLOT2(i0, i1, e, g.Own)
// a read: the leading moves, the array's copy ends empty, the index temporaries take their values and the first
// then the element, which the add or subtract after the group takes where both are integers, and the next
// term after that where it is an integer too
#define GROUP_GET(LABEL, P, MOVES, SUM)                                                       \
  LABEL: {                                                                                    \
    const TElemGroup& g = FElemGroups[static_cast<size_t>(d->X) >> 8];                        \
    GROUP_FIND(P)                                                                             \
    if (MOVES) {                                                                              \
      StoreCopy(*GROUP_AT(fp, g.MoveTo[0]), *GROUP_AT(P, g.MoveFrom[0]));                     \
      if (g.Moves > 1) StoreCopy(*GROUP_AT(fp, g.MoveTo[1]), *GROUP_AT(P, g.MoveFrom[1]));    \
    }                                                                                         \
    GROUP_AT(fp, g.BaseTemp)->ClearFast();                                                    \
    StoreInt(*GROUP_AT(fp, g.Temp[1]), i1);                                                   \
    Variant* t = GROUP_AT(fp, g.Temp[0]);                                                     \
    StoreCopy(*t, *e);                                                                        \
    ip = d + (d->X & 0xFF);                                                                   \
    if (SUM) {                                                                                \
      Variant* s = GROUP_AT(fp, g.SumTo);                                                     \
      if (s->IsFastInt() && t->IsFastInt()) {                                                 \
        int32_t x = g.Sum == 1 ? IntOp<kArithAdd>(s->RawInt(), t->RawInt())                   \
                               : IntOp<kArithSub>(s->RawInt(), t->RawInt());                  \
        ++ip;                                                                                 \
        if (g.Then && GROUP_AT(P, g.ThenFrom)->IsFastInt()) {                                 \
          const int32_t y = GROUP_AT(P, g.ThenFrom)->RawInt();                                \
          x = g.Then == 1 ? IntOp<kArithAdd>(x, y) : IntOp<kArithSub>(x, y);                  \
          ++ip;                                                                               \
        }                                                                                     \
        s->SetIntSame(x);                                                                     \
      }                                                                                       \
    }                                                                                         \
    NEXT;                                                                                     \
  }
// a write into an unshared array of a value that is neither an array nor a reference
#define GROUP_PUT(LABEL, P)                                                \
  LABEL: {                                                                 \
    const TElemGroup& g = FElemGroups[static_cast<size_t>(d->X) >> 8];     \
    const Variant* v = g.Loaded ? &g.Number : GROUP_AT(fp, g.Value);       \
    GROUP_FIND(P)                                                          \
    if (a->RefCount != 1 || v->VType() > 0xFF) goto* g.Own;                \
    StoreInt(*GROUP_AT(fp, g.Temp[0]), i0);                                \
    StoreInt(*GROUP_AT(fp, g.Temp[1]), i1);                                \
    if (g.Loaded) StoreCopy(*GROUP_AT(fp, g.Value), g.Number);             \
    StoreCopy(*e, *v);                                                     \
    ip = d + (d->X & 0xFF);                                                \
    NEXT;                                                                  \
  }
          GROUP_GET(LEGRF, fp, false, false)
          GROUP_GET(LEGRG, gp, false, false)
          GROUP_GET(LEGRMF, fp, true, false)
          GROUP_GET(LEGRMG, gp, true, false)
          GROUP_GET(LEGRSF, fp, false, true)
          GROUP_GET(LEGRSG, gp, false, true)
          GROUP_GET(LEGRMSF, fp, true, true)
          GROUP_GET(LEGRMSG, gp, true, true)
          GROUP_PUT(LEPRF, fp)
          GROUP_PUT(LEPRG, gp)
// an update (TElemUpdate): all three elements plain integers of an unshared one-dimensional array; the new
// element written last, after its old value and the second element were read
#define GROUP_UPDATE(LABEL, P)                                                                             \
  LABEL: {                                                                                                 \
    const TElemUpdate& u = FElemUpdates[static_cast<size_t>(d->X) >> 8];                                   \
    const Variant& b = *GROUP_AT(P, u.Base);                                                               \
    TVarArray* a = b.RawArray();                                                                           \
    const Variant* sv = GROUP_AT(P, u.Src[0]);                                                             \
    const Variant* s1 = GROUP_AT(P, u.Src[1]);                                                             \
    const Variant* s2 = GROUP_AT(P, u.Src[2]);                                                             \
    if (b.VType() != (varArray | varVariant) || !a || a->Bounds.size() != 1 || a->RefCount != 1 ||          \
        !sv->IsFastInt() || !s1->IsFastInt() || !s2->IsFastInt())                                          \
      goto* u.Own;                                                                                         \
    const int64_t low = a->Bounds[0].Low;                                                                  \
    const uint64_t count = static_cast<uint64_t>(a->Bounds[0].Count);                                      \
    const int32_t iv = IntOp<kArithAdd>(sv->RawInt(), static_cast<int32_t>(u.Add[0]));                     \
    const uint64_t kv = static_cast<uint64_t>(iv - low);                                                   \
    const uint64_t k1 = static_cast<uint64_t>(IntOp<kArithAdd>(s1->RawInt(), static_cast<int32_t>(u.Add[1])) - low); \
    const uint64_t k2 = static_cast<uint64_t>(IntOp<kArithAdd>(s2->RawInt(), static_cast<int32_t>(u.Add[2])) - low); \
    if (kv >= count || k1 >= count || k2 >= count) goto* u.Own;                                            \
    Variant* data = a->Data.data();                                                                        \
    if (!data[k1].IsFastInt() || !data[k2].IsFastInt()) goto* u.Own;                                       \
    const int32_t y = data[k2].RawInt();                                                                   \
    int32_t x = u.Subtract ? IntOp<kArithSub>(data[k1].RawInt(), y) : IntOp<kArithAdd>(data[k1].RawInt(), y); \
    if (u.Masked) x &= u.Mask;                                                                             \
    StoreInt(*GROUP_AT(fp, u.Temp[0]), iv);                                                                \
    GROUP_AT(fp, u.BaseTemp[0])->ClearFast();                                                              \
    GROUP_AT(fp, u.BaseTemp[1])->ClearFast();                                                              \
    StoreInt(*GROUP_AT(fp, u.Temp[1]), x);                                                                 \
    StoreInt(*GROUP_AT(fp, u.Temp[2]), y);                                                                 \
    StoreInt(data[kv], x);                                                                                 \
    ip = d + (d->X & 0xFF);                                                                                \
    NEXT;                                                                                                  \
  }
          GROUP_UPDATE(LEUF, fp)
          GROUP_UPDATE(LEUG, gp)
// a two-index update (TElemUpdate2): both read groups' indexes, the write's indexes and the variable term plain
// integers, both read elements plain integers, the array unshared; every temporary written as the two read
// groups would write it, the new element last
#define UPDATE2_BODY(P, OFF)                                                                                   \
  const Variant& b = *GROUP_AT(P, u.Base);                                                                 \
  TVarArray* a = b.RawArray();                                                                             \
  const Variant* ia0 = GROUP_AT(P, u.Src[0]);                                                              \
  const Variant* ia1 = GROUP_AT(P, u.Src[1]);                                                              \
  const Variant* ib0 = GROUP_AT(P, u.Src[2]);                                                              \
  const Variant* ib1 = GROUP_AT(P, u.Src[3]);                                                              \
  const Variant* iw0 = GROUP_AT(P, u.Src[4]);                                                              \
  const Variant* iw1 = GROUP_AT(P, u.Src[5]);                                                              \
  const Variant* tv = GROUP_AT(P, u.Src[6]);                                                               \
  if (b.VType() != (varArray | varVariant) || !a || a->Bounds.size() != 2 || a->RefCount != 1 ||           \
      !ia0->IsFastInt() || !ia1->IsFastInt() || !ib0->IsFastInt() || !ib1->IsFastInt() ||                 \
      !iw0->IsFastInt() || !iw1->IsFastInt() || !tv->IsFastInt())                                         \
    goto* (OFF);                                                                                           \
  const TVarBound* bd = a->Bounds.data();                                                                  \
  const int32_t a0 = IntOp<kArithAdd>(ia0->RawInt(), static_cast<int32_t>(u.Add[0]));                     \
  const int32_t a1 = IntOp<kArithAdd>(ia1->RawInt(), static_cast<int32_t>(u.Add[1]));                     \
  const int32_t b0 = IntOp<kArithAdd>(ib0->RawInt(), static_cast<int32_t>(u.Add[2]));                     \
  const int32_t b1 = IntOp<kArithAdd>(ib1->RawInt(), static_cast<int32_t>(u.Add[3]));                     \
  const int32_t w0 = iw0->RawInt(), w1 = iw1->RawInt(), v = tv->RawInt();                                  \
  GROUP_SLOT2(a0, a1, ea, OFF)                                                                           \
  GROUP_SLOT2(b0, b1, eb, OFF)                                                                           \
  GROUP_SLOT2(w0, w1, ew, OFF)                                                                           \
  if (!ea->IsFastInt() || !eb->IsFastInt()) goto* (OFF);                                                   \
  const int32_t xa = ea->RawInt(), xb = eb->RawInt();                                                      \
  int32_t x = IntOp<kArithAdd>(IntOp<kArithAdd>(xa, xb), v);                                               \
  if (u.Masked) x &= u.Mask;                                                                               \
  StoreInt(*GROUP_AT(fp, u.MoveTo[0]), w0);                                                                \
  StoreInt(*GROUP_AT(fp, u.MoveTo[1]), w1);                                                                \
  if (Variant* t = GROUP_AT(fp, u.BaseTemp[0]); !t->IsEmpty()) t->ClearFast();                             \
  StoreInt(*GROUP_AT(fp, u.Temp[1]), a1);                                                                  \
  StoreInt(*GROUP_AT(fp, u.Temp[0]), xa);                                                                  \
  if (Variant* t = GROUP_AT(fp, u.BaseTemp[1]); !t->IsEmpty()) t->ClearFast();                             \
  StoreInt(*GROUP_AT(fp, u.Temp[3]), b1);                                                                  \
  StoreInt(*GROUP_AT(fp, u.Temp[2]), xb);                                                                  \
  StoreInt(*GROUP_AT(fp, u.SumTo), x);                                                                     \
  StoreInt(*ew, x);
#define GROUP_UPDATE2(LABEL, P)                                                \
  LABEL: {                                                                     \
    const TElemUpdate2& u = FElemUpdates2[static_cast<size_t>(d->X) >> 8];     \
    UPDATE2_BODY(P, u.Own)                                                     \
    ip = d + (d->X & 0xFF);                                                    \
    NEXT;                                                                      \
  }
          GROUP_UPDATE2(LEU2F, fp)
          GROUP_UPDATE2(LEU2G, gp)
// a for loop whose body is a two-index update: its turns run in UpdateLoop2, out of this function (its live
// values would change the register use of every handler here)
#define GROUP_UPDATE2_LOOP(LABEL, P)                                       \
  LABEL:                                                                   \
    switch (UpdateLoop2(d, fp, P)) {                                       \
      case 0: goto* FElemUpdates2[static_cast<size_t>(d->X) >> 8].Own;     \
      case 1: ip = d + (d->X & 0xFF) + 3; NEXT;                            \
      case 2: d += d->X & 0xFF; ip = d + 1; goto L_ForGeneral;             \
      default: d += d->X & 0xFF; goto L_stop_requested;                    \
    }
          GROUP_UPDATE2_LOOP(LEU2LF, fp)
          GROUP_UPDATE2_LOOP(LEU2LG, gp)
#undef GROUP_UPDATE2_LOOP
#undef GROUP_UPDATE2
#undef GROUP_UPDATE
#undef GROUP_PUT
#undef GROUP_GET
#undef GROUP_FIND
#undef GROUP_INDEX
#undef ELEMENT2
#undef ELEMENT1
          // Copy, Pos and Length: the call's own handler runs what NativeCall leaves
          L_NativeCall: {
            const int32_t past = NativeCall(d, fp);
            if (past == 0) goto L_43;
            ip += past;
            NEXT;
          }
#define SKIP_JUMP_TEXT_FORM(LABEL, TEST, SLOW)                          \
  LABEL: {                                                              \
    const Variant* a = SLOT_A;                                          \
    if (a->IsText()) {                                                  \
      const int r = CompareTexts(a->TextView(), At(kp, d->OB)->TextView()); \
      ip = (r TEST 0) ? ip + 1 : TARGET(ip, A);                         \
      CHECK_STOP_REQUEST_BACK;                                          \
      NEXT;                                                             \
    }                                                                   \
    goto SLOW;                                                          \
  }
          SKIP_JUMP_TEXT_FORM(LST_opSkipIfLE, <=, LSCV_opSkipIfLE)
          SKIP_JUMP_TEXT_FORM(LST_opSkipIfGE, >=, LSCV_opSkipIfGE)
          SKIP_JUMP_TEXT_FORM(LST_opSkipIfEQ, ==, LSCV_opSkipIfEQ)
          SKIP_JUMP_TEXT_FORM(LST_opSkipIfNE, !=, LSCV_opSkipIfNE)
          SKIP_JUMP_TEXT_FORM(LST_opSkipIfGT, >, LSCV_opSkipIfGT)
          SKIP_JUMP_TEXT_FORM(LST_opSkipIfLT, <, LSCV_opSkipIfLT)
#undef SKIP_JUMP_TEXT_FORM
          L_MakeRefF:
            At(fp, d->OA)->SetRef(SLOT_B);
            NEXT;
          // a text constant loaded into a temporary again and again (an argument in a loop) is there already
          L_LoadTextF: {
            Variant& a = *At(fp, d->OA);
            const Variant& c = *At(kp, d->OB);
            if (!a.SameValue(c)) a.Assign(c);
            NEXT;
          }
          L_default: throw classlib::Exception("Invalid operation code");
      }
    } catch (const EScriptAbort&) {
      FPC = -1;
      throw;
    } catch (const std::exception& e) {
      std::string message = e.what();
      FCurrent = static_cast<int32_t>(d - code);
      if (FErrorPos < 0) FErrorPos = FCurrent;
      if (!HandleError(message)) {
        FPC = -1;
        throw EScriptRunError(message);
      }
      ip = code + FPC;
    }
  }
L_stop_requested:
  FCurrent = static_cast<int32_t>(d - code);
  FErrorPos = FCurrent;
  FErrorText = "Script stopped";
  FPC = -1;
  throw EScriptRunError(FErrorText);
}

// The turns of a for loop whose whole body is a two-index update (vars: the frame or the globals, the update's
// kind), each the update and then the back edge right behind it as their own handlers would run them, the stop
// check too: 0 when a turn leaves the fast path at the update (its own instructions run that turn), 1 when the
// loop is done, 2 when the back edge takes its general form (a loop variable or limit that is no integer), 3 when
// a stop was asked for at the back edge.
int32_t TBinProg::UpdateLoop2(const TDecoded* d, Variant* fp, Variant* vars) {
  const TElemUpdate2& u = FElemUpdates2[static_cast<size_t>(d->X) >> 8];
  const TDecoded* const back = d + (d->X & 0xFF);
  Variant* const lv = (back->KA == 0 ? fp : FGlobalBase) + back->A;
  const bool up = back->Op == kOpForUp || back->Op == kOpForUpImm;
  const Variant* const limit = back->KB == 3 ? nullptr : (back->KB == 0 ? fp : FGlobalBase) + back->B;
  void* const off = &&L_off;
  for (;;) {
    UPDATE2_BODY(vars, off)
    if (!lv->IsFastInt() || (limit && !limit->IsFastInt())) return 2;
    const int32_t i = lv->RawInt(), l = limit ? limit->RawInt() : back->B;
    lv->SetIntSame(static_cast<int32_t>(static_cast<uint32_t>(i) + (up ? 1u : ~0u)));
    if (up ? i >= l : i <= l) return 1;  // done: the loop goes on past the compare and the jump back
    if (__builtin_expect(platform::detail::gStopRequested.load(std::memory_order_relaxed), 0)) return 3;
  }
L_off:
  return 0;
}
#undef UPDATE2_BODY
#undef GROUP_SLOT2
#undef GROUP_AT

}  // namespace script
