// The translation of a program's stack code into the machine's forms (bin_forms.def), routine by routine, once
// at load. Each instruction first becomes the form it stands for, with its operands found where they lie; then,
// over each routine's flow of control:
//   - copy propagation: a temporary that holds a copy of a variable, a constant or another temporary is read
//     where the copy came from, wherever the copy is sure to hold on every path; a copy that is then read by
//     nothing goes, and an operation whose result a move takes on at once writes it there itself;
//   - calls: a function's result place and the last arguments go into the call itself, which writes them
//     straight into the callee's frame, and the callee's return writes the result into the variable that
//     takes it;
//   - conditions: a jump on a Boolean whose value the path to it already decided goes straight on (so a chain of
//     `or` and `and` over comparisons becomes a chain of tests and jumps), and a comparison that only feeds a
//     jump becomes one compare-and-branch;
//   - a for loop's step and test are one form from the start (every way: it knows when the loop's last value
//     was the largest or smallest integer, where a step and a test apart would wrap and go on);
//   - an element form's index worked out just before it as a variable plus or minus a small number reads the
//     variable and adds the number itself;
//   - an element write reads its indexes where they lie even where element reads of its value lie between the
//     copies and the write, and an element read its array where element reads in its indexes lie between (a
//     read that runs code, a default property, keeps them first); in the plain way, which has none of these
//     rules, such a read borrows its array (a reference in the temporary) instead of taking a share of it;
//   - an integer result that only the next form reads goes to it in a register (carried results);
//   - an element read whose array stays in the temporary the code copied it into (the copy could not be read
//     where it came from: an index that calls code or reads elements) lets go of the temporary right after it,
//     so that the array is not shared when an element of it is written next (every way).
// Only the compiler's temporaries are propagated or dropped: a declared variable is written as the stack code
// writes it. Errors keep the place of the instruction that raises them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "script/bin_prog.h"
#include "script/delphi_runner.h"
#include "script/hal_compiler.h"

namespace script {

namespace {

// The operand fields of a form.
enum : uint8_t { kFieldD = 1, kFieldA = 2, kFieldB = 4, kFieldC = 8 };
constexpr uint8_t k_ = 0, kD = kFieldD, kA = kFieldA, kAB = kFieldA | kFieldB, kABC = kAB | kFieldC,
                  kDA = kFieldD | kFieldA, kDAB = kDA | kFieldB, kDABC = kDAB | kFieldC;
struct TFormInfo {
  char Class;
  uint8_t Reads, Writes;
};
constexpr TFormInfo kForms[] = {
#define FORM(name, cls, reads, writes, kinds) {#cls[0], k##reads, k##writes},
#include "script/bin_forms.def"
#undef FORM
};

bool IsJump(TForm f) { return kForms[f].Class == 'J' || (f >= fBrEQ && f <= fJumpIfFalseShort); }
bool IsBranch(TForm f) { return f >= fBrEQ && f <= fJumpIfFalseShort; }  // a jump that may also go on
bool IsCompare(TForm f) { return f >= fCmpEQ && f <= fCmpGE; }
bool IsCompareBranch(TForm f) { return f >= fBrEQ && f <= fBrNotGE; }
bool IsFor(TForm f) { return f == fForUp || f == fForDown; }
// Whether a set of temporaries (a bit each) holds temporary t.
bool Holds(const std::vector<uint64_t>& s, int32_t t) {
  return static_cast<size_t>(t) / 64 < s.size() && ((s[static_cast<size_t>(t) / 64] >> (t % 64)) & 1);
}
// Forms that may run other code: a call, a late-bound call, a default property, an expression, a unit.
bool RunsCode(TForm f) {
  switch (f) {
    case fCall: case fCallName: case fCallValue: case fIndexGet: case fIndexGet2: case fIndexGetN: case fIndexPut:
    case fIndexPut2: case fIndexPutN: case fEvaluate: case fUseUnit: case fElemShort: case fElemAndShort:
    case fElemAndIf:
      return true;
    default: return false;
  }
}
// Forms that only work out a value: no jump, no call, nothing done to the stacks.
bool Pure(TForm f) {
  return (kForms[f].Class == 'N' || kForms[f].Class == 'Q') && !IsJump(f) && !IsFor(f) && !RunsCode(f) && f != fPush &&
         f != fPushEmpty && f != fPop && f != fPushObject && f != fPopObject && f != fWithPush && f != fWithPop &&
         f != fEndTry && f != fClearPending;
}
// After these nothing goes on in order.
bool Ends(TForm f) {
  return f == fJump || f == fJumpF || f == fReturn || f == fHalt || f == fRaise || f == fInvalid;
}

// The branch that jumps when the comparison (opCmp or opSkipIf order: GE EQ LE NE GT LT) holds, and the one that
// jumps when it does not.
TForm BranchIf(int32_t cmp) {
  static const TForm k[] = {fBrGE, fBrEQ, fBrLE, fBrNE, fBrGT, fBrLT};
  return k[cmp];
}
TForm BranchIfNot(TForm br) {
  switch (br) {
    case fBrEQ: return fBrNE;
    case fBrNE: return fBrEQ;
    case fBrLT: return fBrNotLT;
    case fBrLE: return fBrNotLE;
    case fBrGT: return fBrNotGT;
    case fBrGE: return fBrNotGE;
    case fBrNotLT: return fBrLT;
    case fBrNotLE: return fBrLE;
    case fBrNotGT: return fBrGT;
    case fBrNotGE: return fBrGE;
    default: return fInvalid;
  }
}
TForm CompareBranch(TForm cmp) { return BranchIf(cmp == fCmpGE ? 0 : cmp == fCmpEQ ? 1 : cmp == fCmpLE ? 2 : cmp == fCmpNE ? 3 : cmp == fCmpGT ? 4 : 5); }

TForm ArithForm(int32_t op) {
  switch (op) {
    case opAdd: case opAddTo: return fAdd;
    case opSubtract: case opSubtractFrom: return fSub;
    case opMultiply: return fMul;
    case opIntDivide: return fIDiv;
    case opModulus: return fMod;
    case opLike: return fLike;
    case opShiftLeft: return fShl;
    case opShiftRight: return fShr;
    case opOr: return fOr;
    case opXor: return fXor;
    case opAnd: return fAnd;
    case opDivide: return fDiv;
    case opCmpGE: return fCmpGE;
    case opCmpEQ: return fCmpEQ;
    case opCmpLE: return fCmpLE;
    case opCmpNE: return fCmpNE;
    case opCmpGT: return fCmpGT;
    case opCmpLT: return fCmpLT;
    default: return fInvalid;
  }
}

// What a path knows of a temporary that holds a condition: whether it holds a Boolean, and what a short-circuit
// test on it already found.
enum TFact : uint8_t {
  kUnknown,
  kBoolean,      // some Boolean (a comparison's result)
  kTrue,         // the Boolean True
  kFalse,        // the Boolean False
  kTrueLike,     // True or the integer -1
  kNotTrueLike,  // neither
  kFalseLike,    // False or the integer 0
  kNotFalseLike  // neither
};

}  // namespace

namespace {
TFormsMode& TheFormsMode() {
  static TFormsMode mode = [] {
    const char* e = std::getenv("QUILL_SCRIPT_FORMS");
    if (e && std::strcmp(e, "plain") == 0) return TFormsMode::Plain;
    if (e && std::strcmp(e, "general") == 0) return TFormsMode::General;
    return TFormsMode::Fast;
  }();
  return mode;
}
}  // namespace

TFormsMode FormsMode() { return TheFormsMode(); }
void SetFormsMode(TFormsMode mode) { TheFormsMode() = mode; }

class TTranslator {
 public:
  explicit TTranslator(TBinProg& p) : P(p), Raw(p.FRaw), Plain(FormsMode() == TFormsMode::Plain) {}
  void Translate();

 private:
  struct TNode {
    TForm Form = fInvalid;
    TOperand Op[4] = {kNoOperand, kNoOperand, kNoOperand, kNoOperand};  // D, A, B, C
    int32_t Target = -1;  // a jump's target node (a call's: the callee's entry node)
    int32_t Src = 0;
    int32_t Int = 0;      // a number of the stack code (a count, a name, a raw target)
    int32_t List = -1, Count = 0;
    uint8_t Flags = 0;
    bool Dead = false;
    int32_t Shift[2] = {0, 0};  // an element form's indexes' displacements
    uint8_t Carry = 0;          // a carried result: the field that takes one (bits 4-5), one handed on (bit 6)
    bool DropBase = false;      // an element read whose base, a temporary read by nothing after, is let go at once
    int32_t Fused[3] = {-1, -1, -1};  // an element test's: the raw instructions of its `not`, `and` and `if`
  };
  // A routine's code: nodes [First, End) and what the data flow works on.
  struct TRoutine {
    int32_t First = 0, End = 0;
    int32_t Ident = -1;
    int32_t Params = 0;
    bool Tries = false;
    std::vector<int32_t> TempOf;  // frame slot (0, 1, ...) -> temporary's number, -1 for a variable
    int32_t Temps = 0;
    std::vector<TOperand> Taken;  // variables of the frame whose address the code takes (others' code may change them)
  };

  // ---- operands
  TOperand Slot(int32_t address) const {
    if (address >= kGlobalBase) return static_cast<TOperand>(static_cast<uint32_t>(address - kGlobalBase) << 4) | kStaticOperand;
    if (address >= kByRefBase) return static_cast<TOperand>(static_cast<uint32_t>(-(address - kByRefBase)) << 4) | kRefOperand;
    return static_cast<TOperand>(static_cast<uint32_t>(address) << 4);
  }
  TOperand Static(size_t index) const { return static_cast<TOperand>(static_cast<uint32_t>(index) << 4) | kStaticOperand; }
  TOperand Const(int32_t c) const { return Static(static_cast<size_t>(P.FGlobalCount + 1 + c)); }
  TOperand Number(const Variant& v) {
    const int64_t key = v.IsBoolean() ? (int64_t{1} << 40) | (v.RawBool() ? 1 : 0) : v.RawInt();
    auto it = Numbers.find(key);
    if (it != Numbers.end()) return it->second;
    P.FStatics.push_back(v);
    return Numbers[key] = Static(P.FStatics.size() - 1);
  }
  // A static holding Empty (Number keys an Empty as the integer 0).
  TOperand EmptyValue() {
    if (Empty == kNoOperand) {
      P.FStatics.emplace_back();
      Empty = Static(P.FStatics.size() - 1);
    }
    return Empty;
  }
  static bool IsFrame(TOperand o) { return o != kNoOperand && (o & (kStaticOperand | kRefOperand | kNoOperand)) == 0; }
  static int32_t FrameSlot(TOperand o) { return (o & ~15) / 16; }
  // The temporary an operand is, or -1.
  int32_t Temp(const TRoutine& r, TOperand o) const {
    if (!IsFrame(o) || (o & kPassRefOperand)) return -1;
    const int32_t s = FrameSlot(o);
    return s >= 0 && static_cast<size_t>(s) < r.TempOf.size() ? r.TempOf[static_cast<size_t>(s)] : -1;
  }

  // The nodes of a routine that jumps lead to (by node less the routine's first), and whether only the node
  // before leads to node i.
  std::vector<uint8_t> JumpedTo(const TRoutine& r) const {
    std::vector<uint8_t> target(static_cast<size_t>(r.End - r.First) + 1, 0);
    for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i)) {
      const TNode& n = Nodes[static_cast<size_t>(i)];
      if (n.Target >= r.First && n.Target < r.End && n.Form != fCall) target[static_cast<size_t>(Live(r, n.Target) - r.First)] = 1;
    }
    return target;
  }
  bool Alone(const TRoutine& r, const std::vector<uint8_t>& target, int32_t i) const {
    return i < r.End && !target[static_cast<size_t>(i - r.First)] && !Pinned[static_cast<size_t>(Nodes[static_cast<size_t>(i)].Src)];
  }

  // ---- the stages
  void Decode(TRoutine& r, int32_t rawBegin, int32_t rawEnd);
  void DecodeOne(TRoutine& r, int32_t i);
  int32_t ForTest(int32_t step) const;
  bool BaseDiesAt(const TRoutine& r, const TNode& n) const;
  void FindTemps(TRoutine& r, int32_t rawBegin, int32_t rawEnd);
  void Calls(TRoutine& r);
  void Flow(TRoutine& r);
  void Propagate(TRoutine& r);
  bool Liveness(TRoutine& r);
  bool Thread(TRoutine& r);
  bool Fuse(TRoutine& r);
  void Displace(TRoutine& r);
  void ElementTests(TRoutine& r);
  void Carry(TRoutine& r, const std::vector<int32_t>& members, const std::vector<std::vector<uint64_t>>& after);
  void StaticTemps(TRoutine& r);
  void CompactFrame(TRoutine& r);
  void FindQuiet(const std::vector<TRoutine>& routines);
  void Borrow(TRoutine& r);
  void Emit();

  // reads of a node, each operand field by reference
  template <class F>
  void ForEachRead(TNode& n, F f) {
    const uint8_t reads = kForms[n.Form].Reads;
    for (int k = 0; k < 4; ++k)
      if (reads & (1 << k)) f(n.Op[k], k == 0 && (kForms[n.Form].Writes & kFieldD));
    if (n.List >= 0 && (n.Form == fCall || n.Form == fCallName || n.Form == fCallValue || n.Form == fIndexGetN || n.Form == fIndexPutN))
      for (int32_t k = 0; k < n.Count; ++k) f(P.FLists[static_cast<size_t>(n.List + k)], false);
  }
  int32_t Next(const TRoutine& r, int32_t i) const {
    do ++i;
    while (i < r.End && Nodes[static_cast<size_t>(i)].Dead);
    return i;
  }
  int32_t Live(const TRoutine& r, int32_t i) const {  // the node at or after i that runs
    while (i < r.End && Nodes[static_cast<size_t>(i)].Dead) ++i;
    return i;
  }

  TBinProg& P;
  const std::vector<TInstrRecord>& Raw;
  const bool Plain;
  std::vector<TNode> Nodes;
  std::vector<int32_t> NodeOf;    // raw start -> its first node (or the node after it)
  std::vector<uint16_t> Records;  // raw start -> its operand records
  std::vector<uint8_t> Pinned;    // raw places the machine may go to by itself: entries, try handlers, raw jumps
  std::map<int64_t, TOperand> Numbers;
  TOperand Empty = kNoOperand;
  std::vector<uint8_t> Quiet;  // by entry node: the routine changes no variable but its own frame's (FindQuiet)
  // element writes whose indexes are read where they lie across element reads (Propagate): (read, write, the
  // write's indexes held at the read) by node
  struct THeldNodes {
    int32_t Get, Put;
    uint8_t Mask;
  };
  std::vector<THeldNodes> Held;
  // the flow of the routine being worked on: node -> block, blocks' first nodes and successors
  std::vector<int32_t> BlockOf, BlockStart;
  std::vector<std::vector<int32_t>> Succ, Pred;
  std::vector<uint8_t> Boundary;  // blocks entered by the machine itself (handlers, finally targets): nothing known
  std::vector<std::vector<uint64_t>> LiveOut;  // the temporaries live after each block
  std::vector<uint64_t> LiveAtBoundaries;      // live where the machine enters by itself (Liveness)
};

void TBinProg::Translate() {
  TTranslator t(*this);
  t.Translate();
}

void TTranslator::Translate() {
  const int32_t n = static_cast<int32_t>(Raw.size());
  Records.assign(Raw.size(), 0xFFFF);
  Pinned.assign(Raw.size() + 1, 0);
  std::vector<int32_t> entries;
  for (int32_t i = 0; i < n;) {
    const TInstrRecord& r = Raw[static_cast<size_t>(i)];
    const TOpcodeInfo* info = OpcodeInfo(r.Opcode);
    int32_t records = 0;
    if (info && info->Records == TOperandRecords::ON) records = 1;
    else if (info && info->Records != TOperandRecords::O0) records = std::max(0, OperandRecordCount(std::max(0, PackedOperandCount(*info, r.A, r.B))));
    records = std::min(records, n - 1 - i);
    Records[static_cast<size_t>(i)] = static_cast<uint16_t>(records);
    if (r.Opcode == opEnter) entries.push_back(i);
    // the places the machine itself goes to: entries, try handlers (and a finally block past its opEndTry), the
    // targets of jumps that may run finally blocks
    if (r.Opcode == opEnter) Pinned[static_cast<size_t>(i)] = 1;
    if (r.Opcode == opTry && r.A >= 0 && r.A < n) Pinned[static_cast<size_t>(r.A)] = Pinned[static_cast<size_t>(r.A) + 1] = 1;
    if (r.Opcode == opJump && r.A >= 0 && r.A < n) Pinned[static_cast<size_t>(r.A)] = 1;
    i += 1 + records;
  }
  Pinned[0] = 1;
  if (P.FInitStart >= 0 && P.FInitStart < n) Pinned[static_cast<size_t>(P.FInitStart)] = 1;
  NodeOf.assign(Raw.size() + 1, -1);
  // the code before the first entry, then each routine from its entry to the next one
  std::vector<TRoutine> routines;
  int32_t begin = 0;
  for (size_t k = 0; k <= entries.size(); ++k) {
    const int32_t end = k < entries.size() ? entries[k] : n;
    if (end > begin || k == entries.size()) {
      TRoutine r;
      Decode(r, begin, end);
      routines.push_back(std::move(r));
    }
    begin = end;
  }
  // jumps and calls name nodes
  for (TNode& node : Nodes)
    if (node.Target >= 0) node.Target = node.Target <= n ? NodeOf[static_cast<size_t>(node.Target)] : static_cast<int32_t>(Nodes.size());
  if (!Plain) FindQuiet(routines);
  if (Plain)
    for (TRoutine& r : routines) Borrow(r);
  for (TRoutine& r : routines) {
    if (Plain || r.End - r.First > 20000) continue;  // a routine too large to be worth the work runs as it is
    Calls(r);
    if (static_cast<int64_t>(r.End - r.First) * std::max(r.Temps, 1) > 4000000) continue;
    bool settled = false;
    for (int round = 0; round < 4 && !settled; ++round) {
      Flow(r);
      bool changed = Thread(r);
      Flow(r);
      Propagate(r);
      changed = Liveness(r) || changed;
      changed = Fuse(r) || changed;
      settled = !changed;
    }
    // a last round that still changed the code left its flow and liveness behind
    if (!settled) {
      Flow(r);
      Liveness(r);
    }
    Displace(r);
    ElementTests(r);
    CompactFrame(r);
  }
  std::sort(P.FShiftFrom.begin(), P.FShiftFrom.end());
  // the temporaries of the main block and of the unit's start go among the statics, after everything else
  // there (Run keeps them apart), when no call of the program enters the routine
  P.FTempStatics = P.FStatics.size();
  if (!Plain) {
    std::vector<uint8_t> called(Nodes.size() + 1, 0);
    for (const TNode& node : Nodes)
      if (node.Form == fCall && node.Target >= 0 && static_cast<size_t>(node.Target) < called.size())
        called[static_cast<size_t>(node.Target)] = 1;
    for (TRoutine& r : routines)
      if (r.Ident <= 0 && r.Temps > 0 && !called[static_cast<size_t>(r.First)]) StaticTemps(r);
  }
  Emit();
}

// ---------------------------------------------------------------- quiet routines

// A routine is quiet when running it changes no variable outside its own frame: it writes no global and nothing
// through a by-reference parameter, and runs no code but calls of quiet routines (no late-bound name, no element
// or default property, no evaluated text, no unit). Across a call of a quiet routine the caller's copies of its
// globals and of variables whose address it took stay good. Every routine starts quiet; one that breaks the rule
// itself is not, and neither is, in turn, each routine that calls one that is not (so recursion among quiet
// routines stays quiet). Each node and each call is looked at once.
void TTranslator::FindQuiet(const std::vector<TRoutine>& routines) {
  Quiet.assign(Nodes.size() + 1, 0);
  for (const TRoutine& r : routines)
    if (r.Ident > 0 && r.First < r.End && Nodes[static_cast<size_t>(r.First)].Form == fEnter) Quiet[static_cast<size_t>(r.First)] = 1;
  auto global = [&](TOperand o) { return (o & kStaticOperand) && (o & ~15) / 16 < P.FGlobalCount + 1; };
  std::vector<std::pair<int32_t, int32_t>> calls;  // (callee's entry, caller's entry) among the quiet so far
  std::vector<int32_t> loud;                       // the entries found not quiet, their callers still to tell
  for (const TRoutine& r : routines) {
    if (!Quiet[static_cast<size_t>(r.First)]) continue;
    bool q = true;
    for (int32_t i = r.First; q && i < r.End; ++i) {
      const TNode& n = Nodes[static_cast<size_t>(i)];
      const TOperand d = n.Op[0];
      if ((kForms[n.Form].Writes & kFieldD) && d != kNoOperand && (global(d) || (d & kRefOperand))) q = false;
      else if (n.Form == fCall && n.Target >= 0 && static_cast<size_t>(n.Target) < Quiet.size() && Quiet[static_cast<size_t>(n.Target)])
        calls.emplace_back(n.Target, r.First);
      else if (RunsCode(n.Form)) q = false;
    }
    if (!q) loud.push_back(r.First);
  }
  for (int32_t e : loud) Quiet[static_cast<size_t>(e)] = 0;
  std::sort(calls.begin(), calls.end());
  for (size_t k = 0; k < loud.size(); ++k)
    for (auto c = std::lower_bound(calls.begin(), calls.end(), std::make_pair(loud[k], INT32_MIN));
         c != calls.end() && c->first == loud[k]; ++c)
      if (Quiet[static_cast<size_t>(c->second)]) {
        Quiet[static_cast<size_t>(c->second)] = 0;
        loud.push_back(c->second);
      }
}

// ---------------------------------------------------------------- borrowed arrays

// The plain way: an element read's array that the stack code copies into a temporary read by nothing but the read
// is borrowed instead (the temporary refers to the variable, so no share of the array is taken), where nothing
// between the copy and the read can change the variable but element reads. Those run code only for a default
// property: such a read keeps the array for the borrowing read first (FHeldReads), as the translation's rules
// have it where they read the array where it lies.
void TTranslator::Borrow(TRoutine& r) {
  std::vector<uint8_t> entered(static_cast<size_t>(r.End - r.First) + 1, 0);  // nodes the machine may go to but in order
  for (int32_t i = r.First; i < r.End; ++i) {
    const TNode& n = Nodes[static_cast<size_t>(i)];
    if (n.Target >= r.First && n.Target < r.End && n.Form != fCall) entered[static_cast<size_t>(n.Target - r.First)] = 1;
    if (Pinned[static_cast<size_t>(n.Src)]) entered[static_cast<size_t>(i - r.First)] = 1;
  }
  auto variable = [&](TOperand o) {
    if (o == kNoOperand || (o & kPassRefOperand)) return false;
    if (o & kStaticOperand) return (o & ~15) / 16 < P.FGlobalCount + 1;
    return (o & kRefOperand) != 0 || Temp(r, o) < 0;
  };
  auto get = [](TForm f) { return f == fIndexGet || f == fIndexGet2 || f == fIndexGetN; };
  std::vector<int32_t> crossed;
  for (int32_t i = r.First; i < r.End; ++i) {
    if (!Nodes[static_cast<size_t>(i)].DropBase || entered[static_cast<size_t>(i - r.First)]) continue;
    const TOperand t = Nodes[static_cast<size_t>(i)].Op[1];
    crossed.clear();
    for (int32_t j = i - 1; j >= r.First; --j) {
      TNode& m = Nodes[static_cast<size_t>(j)];
      if (m.Dead) continue;
      const bool writes = (kForms[m.Form].Writes & kFieldD) && m.Op[0] != kNoOperand;
      if (writes && m.Op[0] == t) {
        if (m.Form == fMove && variable(m.Op[1])) {
          m.Form = fMakeRef;
          for (int32_t c : crossed) Held.push_back({c, i, 4});
        }
        break;
      }
      // only work on temporaries lies between, reached in order
      if (entered[static_cast<size_t>(j - r.First)] || (writes && Temp(r, m.Op[0]) < 0) || (!Pure(m.Form) && !get(m.Form)))
        break;
      if (get(m.Form)) crossed.push_back(j);
    }
  }
}

// ---------------------------------------------------------------- decoding

void TTranslator::Decode(TRoutine& r, int32_t rawBegin, int32_t rawEnd) {
  r.First = static_cast<int32_t>(Nodes.size());
  if (rawBegin < rawEnd && Raw[static_cast<size_t>(rawBegin)].Opcode == opEnter) {
    r.Ident = Raw[static_cast<size_t>(rawBegin)].B;
    r.Params = r.Ident >= 0 ? P.FRunner->ParamCount(r.Ident) : 0;
  }
  for (int32_t i = rawBegin; i < rawEnd; ++i)
    if (Records[static_cast<size_t>(i)] != 0xFFFF && (Raw[static_cast<size_t>(i)].Opcode == opTry || Raw[static_cast<size_t>(i)].Opcode == opEndFinally)) r.Tries = true;
  FindTemps(r, rawBegin, rawEnd);
  for (int32_t i = rawBegin; i < rawEnd;) {
    NodeOf[static_cast<size_t>(i)] = static_cast<int32_t>(Nodes.size());
    DecodeOne(r, i);
    i += 1 + Records[static_cast<size_t>(i)];
  }
  r.End = static_cast<int32_t>(Nodes.size());
  // places that only hold operand records, and the end, lead to the next node
  for (int32_t i = rawEnd; i-- > rawBegin;)
    if (NodeOf[static_cast<size_t>(i)] < 0) NodeOf[static_cast<size_t>(i)] = i + 1 < rawEnd ? NodeOf[static_cast<size_t>(i) + 1] : r.End;
  if (rawEnd == static_cast<int32_t>(Raw.size())) NodeOf[Raw.size()] = r.End;
}

// The temporaries of a routine: its frame slots that are no declared variable and whose address nothing takes.
void TTranslator::FindTemps(TRoutine& r, int32_t rawBegin, int32_t rawEnd) {
  int32_t slots = 0;
  if (rawBegin < rawEnd && Raw[static_cast<size_t>(rawBegin)].Opcode == opEnter) slots = Raw[static_cast<size_t>(rawBegin)].A + 1;
  slots = std::clamp(slots, 0, 1 << 20);
  r.TempOf.assign(static_cast<size_t>(slots), 0);
  auto mark = [&](int32_t address) {
    if (address >= 0 && address < slots) r.TempOf[static_cast<size_t>(address)] = -1;
  };
  const THalCompiler* c = P.FRunner->Compiler();
  if (c && r.Ident > 0 && r.Ident < c->IdentCount()) {
    // a routine's variables and parameters are named by the routine's name, a point and a name without a point;
    // sorted with case ignored, the names beginning so lie together
    const std::string& routine = c->Ident(r.Ident).Name;
    for (int32_t j = c->IdentLowerBound(routine + "."); j < c->IdentCount(); ++j) {
      const TIdentItem& v = c->Ident(j);
      if (v.Name.size() <= routine.size() || v.Name[routine.size()] != '.' ||
          !classlib::SameText(std::string_view(v.Name).substr(0, routine.size()), routine))
        break;
      if (v.Kind == 0 && v.Name.size() > routine.size() + 1 && v.Name.find('.', routine.size() + 1) == std::string::npos)
        mark(v.Address);
    }
  } else if (r.Ident > 0) {
    r.TempOf.assign(r.TempOf.size(), -1);  // no names to tell variables by
  }
  for (int32_t i = rawBegin; i < rawEnd; ++i) {
    if (Records[static_cast<size_t>(i)] == 0xFFFF) continue;
    const TInstrRecord& x = Raw[static_cast<size_t>(i)];
    if (x.Opcode == opMakeRef || x.Opcode == opPushRef) {
      const int32_t address = x.Opcode == opMakeRef ? x.B : x.A;
      mark(address);
      if (address < kByRefBase) r.Taken.push_back(Slot(address));
    }
  }
  for (int32_t& t : r.TempOf)
    if (t >= 0) t = r.Temps++;
}

void TTranslator::DecodeOne(TRoutine& r, int32_t i) {
  const TInstrRecord& x = Raw[static_cast<size_t>(i)];
  const int32_t records = Records[static_cast<size_t>(i)];
  TNode n;
  n.Src = i;
  // the packed operands that follow (three to a record)
  auto operand = [&](int32_t k) {
    const TInstrRecord& rec = Raw[static_cast<size_t>(i + 1 + k / 3)];
    return k % 3 == 0 ? rec.Opcode : k % 3 == 1 ? rec.A : rec.B;
  };
  auto list = [&](int32_t first, int32_t count, bool slots) {
    n.List = static_cast<int32_t>(P.FLists.size());
    n.Count = count;
    for (int32_t k = 0; k < count; ++k) P.FLists.push_back(slots ? Slot(operand(first + k)) : operand(first + k));
  };
  const int32_t op = x.Opcode;
  const int32_t base = op > kConstFormOffset ? op - kConstFormOffset : op;
  const bool constB = op > kConstFormOffset;
  const TOpcodeInfo* info = OpcodeInfo(op);
  if (!info || op == opOut || op == opCallRunnerRoutine) {
    n.Form = fInvalid;
  } else if (base == opNop) {
    return;
  } else if (ArithForm(base) != fInvalid) {
    n.Form = ArithForm(base);
    n.Op[0] = n.Op[1] = Slot(x.A);
    n.Op[2] = constB ? Const(x.B) : Slot(x.B);
  } else if (base == opBetween) {
    n.Form = fBetween;
    n.Op[0] = n.Op[1] = Slot(x.A);
    n.Op[2] = constB ? Const(x.B) : Slot(x.B);
    n.Op[3] = Slot(operand(0));
  } else if ((base >= opSkipIfLE && base <= opSkipIfLT) || op == opSkipIfGTImm || op == opSkipIfLTImm) {
    // skip the next instruction when the test holds: a branch past it
    static const int32_t kCmp[] = {2, 0, 1, 3, 4, 5};  // LE GE EQ NE GT LT in opCmp order
    n.Form = op == opSkipIfGTImm ? fBrGT : op == opSkipIfLTImm ? fBrLT : BranchIf(kCmp[base - opSkipIfLE]);
    n.Op[1] = Slot(x.A);
    n.Op[2] = op == opSkipIfGTImm || op == opSkipIfLTImm ? Number(Variant(x.B)) : constB ? Const(x.B) : Slot(x.B);
    const int32_t next = i + 1;
    n.Target = next < static_cast<int32_t>(Raw.size()) ? next + 1 + Records[static_cast<size_t>(next)] : next + 1;
    // a for loop's test (the first, which the loop's start jumps to): the jump back it skips is in it
    if (i > 0 && Records[static_cast<size_t>(i) - 1] != 0xFFFF && ForTest(i - 1) == i) {
      n.Form = BranchIfNot(n.Form);
      n.Target = Raw[static_cast<size_t>(next)].A;
    }
  } else if (base == opJumpDirect && i >= 2 && Records[static_cast<size_t>(i) - 2] != 0xFFFF && ForTest(i - 2) == i - 1) {
    return;  // the jump back of a for loop: in its test
  } else {
    switch (op) {
      case opNot: case opNegate:
        n.Form = op == opNot ? fNot : fNeg;
        n.Op[0] = n.Op[1] = Slot(x.A);
        break;
      case opCos: case opSin: case opExp: case opLn: case opArcTan: case opSqr: case opSqrt:
        n.Form = fMath;
        n.Op[0] = n.Op[1] = Slot(x.A);
        n.Flags = static_cast<uint8_t>(op - opCos);
        break;
      case opIncrement: case opDecrement:
        if (const int32_t test = ForTest(i); test >= 0) {
          // a for loop's step and test are one form, which knows when the loop has done its last value
          const TInstrRecord& t = Raw[static_cast<size_t>(test)];
          n.Form = op == opIncrement ? fForUp : fForDown;
          n.Op[0] = Slot(x.A);
          n.Op[1] = t.Opcode == opSkipIfGTImm || t.Opcode == opSkipIfLTImm ? Number(Variant(t.B)) : Slot(t.B);
          n.Target = Raw[static_cast<size_t>(test) + 1].A;
          break;
        }
        n.Form = op == opIncrement ? fAdd : fSub;
        n.Op[0] = n.Op[1] = Slot(x.A);
        n.Op[2] = Number(Variant(1));
        break;
      case opJumpIfFalse: case opJumpIfTrueShort: case opJumpIfFalseShort:
        n.Form = op == opJumpIfFalse ? fJumpIfFalse : op == opJumpIfTrueShort ? fJumpIfTrueShort : fJumpIfFalseShort;
        n.Op[1] = Slot(x.A);
        n.Target = x.B;
        break;
      case opLoadConst: n.Form = fMove, n.Op[0] = Slot(x.A), n.Op[1] = Const(x.B); break;
      case opLoadInt: n.Form = fMove, n.Op[0] = Slot(x.A), n.Op[1] = Number(Variant(x.B)); break;
      case opLoadBool: n.Form = fMove, n.Op[0] = Slot(x.A), n.Op[1] = Number(Variant((x.B & 0xFFFF) != 0)); break;
      case opMove: n.Form = fMove, n.Op[0] = Slot(x.A), n.Op[1] = Slot(x.B); break;
      case opReturn: n.Form = fReturn, n.Flags = r.Tries; break;
      case opHalt: n.Form = fHalt; break;
      case opEnter:
        // the frame's slots 0 .. A are pushed only where the code names A (the compiler uses 0 .. A - 1)
        n.Form = fEnter;
        n.Int = r.Ident;
        n.Op[0] = r.Params;
        n.Op[1] = std::max(x.A, 0);
        break;
      case opNewList: n.Form = fNewList, n.Op[0] = Slot(x.A), n.Int = x.B; break;
      case opSetListItem:
        n.Form = fSetListItem;
        n.Op[0] = Slot(Raw[static_cast<size_t>(i) + 1].A);
        n.Op[1] = Slot(x.B);
        n.Int = x.A;
        break;
      case opCallByName: case opCallMember:
        n.Form = fCallName;
        n.Op[0] = Slot(x.A);
        n.Int = operand(0);
        list(1, x.B, true);
        n.Flags = static_cast<uint8_t>(op - opCallByName);
        break;
      case opCallByNameNoArgs: case opCallMemberNoArgs:
        n.Form = fCallName;
        n.Op[0] = Slot(x.A);
        n.Int = x.B;
        n.Flags = static_cast<uint8_t>(op - opCallByName);
        break;
      case opPutByName:
        n.Form = fCallName;
        n.Int = x.A;
        list(0, x.B, true);
        n.Flags = static_cast<uint8_t>(op - opCallByName);
        break;
      case opPushObject: n.Form = fPushObject, n.Op[1] = Slot(x.A); break;
      case opPopObject: n.Form = fPopObject; break;
      case opWithPush: n.Form = fWithPush, n.Op[1] = Slot(x.A); break;
      case opWithPop: n.Form = fWithPop; break;
      case opTry: n.Form = fTry, n.Int = x.A, n.Flags = static_cast<uint8_t>(x.B != 0); break;
      case opEndTry: n.Form = fEndTry; break;
      case opClearPending: n.Form = fClearPending; break;
      case opEndFinally: n.Form = fEndFinally; break;
      case opRaise:
        n.Form = fRaise;
        if (x.A != -1) n.Op[1] = Slot(x.A);
        break;
      case opIndexGet:
        n.Form = fIndexGet;
        n.Op[0] = n.Op[2] = Slot(x.A);
        n.Op[1] = Slot(x.B);
        break;
      case opIndexGetMulti:
        n.Op[1] = Slot(x.B);
        if (x.A == 1 || x.A == 2) {
          n.Form = x.A == 1 ? fIndexGet : fIndexGet2;
          n.Op[0] = n.Op[2] = Slot(operand(0));
          if (x.A == 2) n.Op[3] = Slot(operand(1));
        } else {
          n.Form = fIndexGetN;
          list(0, x.A, true);
          n.Op[0] = x.A > 0 ? Slot(operand(0)) : kNoOperand;
        }
        break;
      case opIndexPut:
        n.Form = fIndexPut;
        n.Op[0] = Slot(x.B);
        n.Op[1] = Slot(x.A);
        n.Op[2] = Slot(operand(0));
        break;
      case opIndexPutMulti:
        n.Op[0] = Slot(x.B);
        if (x.A == 1 || x.A == 2) {
          n.Form = x.A == 1 ? fIndexPut : fIndexPut2;
          n.Op[1] = Slot(operand(0));
          n.Op[2] = Slot(operand(1));
          if (x.A == 2) n.Op[3] = Slot(operand(2));
        } else {
          n.Form = fIndexPutN;
          list(0, x.A + 1, true);
        }
        break;
      case opMakeRef: n.Form = fMakeRef, n.Op[0] = Slot(x.A), n.Op[1] = Slot(x.B); break;
      case opJump:
        // a routine without try blocks has no finally block to run on the way
        n.Form = r.Tries ? fJumpF : fJump;
        n.Target = x.A;
        n.Int = x.A;
        break;
      case opJumpDirect: n.Form = fJump, n.Target = x.A; break;
      case opCall: n.Form = fCall, n.Target = x.A; break;
      case opPushEmpty: n.Form = fPushEmpty; break;
      case opPushValue: n.Form = fPush, n.Op[1] = Slot(x.A); break;
      case opPushRef: n.Form = fPush, n.Op[1] = Slot(x.A) | kPassRefOperand; break;
      case opPushConst: n.Form = fPush, n.Op[1] = Const(x.A); break;
      case opPopValue: n.Form = fPop, n.Op[0] = Slot(x.A); break;
      case opEvaluate: n.Form = fEvaluate, n.Op[0] = Slot(x.A); break;
      case opUseUnit: case opUnloadUnit: n.Form = fUseUnit, n.Op[1] = Slot(x.A), n.Flags = op == opUseUnit; break;
      case opDimArray: n.Form = fDimArray, n.Op[0] = Slot(x.A), list(0, 2 * x.B, false); break;
      case opCallValue: n.Form = fCallValue, n.Op[1] = Slot(x.A), list(0, x.B, true); break;
      default: n.Form = fInvalid; break;
    }
  }
  (void)records;
  // An element read whose base stays in the temporary the code copied it into keeps a share of the array, which
  // would make the next write of an element copy the whole array: the stack code reads that temporary once, so
  // the read lets go of it at once. The translation's rules may read the base where it lies instead, or find the
  // temporary read again (Displace decides for the routines they work on).
  if ((n.Form == fIndexGet || n.Form == fIndexGet2 || n.Form == fIndexGetN) && BaseDiesAt(r, n)) {
    n.DropBase = true;
    EmptyValue();  // made now: Emit comes after the temporaries among the statics
  }
  Nodes.push_back(n);
}

// An element read's base is a temporary that is none of the read's other operands.
bool TTranslator::BaseDiesAt(const TRoutine& r, const TNode& n) const {
  const TOperand base = n.Op[1];
  if (Temp(r, base) < 0 || base == n.Op[0] || base == n.Op[2] || base == n.Op[3]) return false;
  for (int32_t k = 0; n.List >= 0 && k < n.Count; ++k)
    if (P.FLists[static_cast<size_t>(n.List + k)] == base) return false;
  return true;
}

// A for loop's step (opIncrement or opDecrement of the loop variable) is followed by its test (the variable
// against the limit, skipping the jump back when the loop is past it) and the jump back to the loop's body: the
// test's place, or -1 where the step is no for loop's.
int32_t TTranslator::ForTest(int32_t step) const {
  const int32_t n = static_cast<int32_t>(Raw.size());
  const int32_t test = step + 1, back = step + 2;
  if (back >= n || Records[static_cast<size_t>(test)] != 0 || Records[static_cast<size_t>(back)] != 0) return -1;
  const TInstrRecord& s = Raw[static_cast<size_t>(step)];
  const TInstrRecord& t = Raw[static_cast<size_t>(test)];
  const TInstrRecord& j = Raw[static_cast<size_t>(back)];
  const bool up = s.Opcode == opIncrement;
  if (!up && s.Opcode != opDecrement) return -1;
  if (t.Opcode != (up ? opSkipIfGT : opSkipIfLT) && t.Opcode != (up ? opSkipIfGTImm : opSkipIfLTImm)) return -1;
  if (t.A != s.A || j.Opcode != opJumpDirect || j.A < 0 || j.A > step) return -1;
  return test;
}

// ---------------------------------------------------------------- the flow of control

// The routine's blocks: straight runs of nodes entered only at their first; a block ends at a jump, a branch, a
// return and before every node that something jumps to or the machine goes to by itself (an entry, a try
// block's handler, the target of a jump that may run finally blocks: such a block is a boundary, where nothing
// is known of the temporaries). Every block of a try block's body may go on to its handler.
void TTranslator::Flow(TRoutine& r) {
  const int32_t count = r.End - r.First;
  std::vector<uint8_t> leader(static_cast<size_t>(count) + 1, 0), pinned(static_cast<size_t>(count) + 1, 0);
  for (int32_t i = r.First; i < r.End; ++i)
    if (Pinned[static_cast<size_t>(Nodes[static_cast<size_t>(i)].Src)]) pinned[static_cast<size_t>(Live(r, i) - r.First)] = 1;
  bool after = true;
  for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i)) {
    TNode& n = Nodes[static_cast<size_t>(i)];
    if (after || pinned[static_cast<size_t>(i - r.First)]) leader[static_cast<size_t>(i - r.First)] = 1;
    if (n.Target >= 0 && n.Form != fCall) {
      n.Target = n.Target >= r.First && n.Target < r.End ? Live(r, n.Target) : n.Target;
      if (n.Target >= r.First && n.Target < r.End) leader[static_cast<size_t>(n.Target - r.First)] = 1;
    }
    after = Ends(n.Form) || IsBranch(n.Form) || IsFor(n.Form);
  }
  BlockStart.clear();
  BlockOf.assign(static_cast<size_t>(count), -1);
  for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i)) {
    if (leader[static_cast<size_t>(i - r.First)]) BlockStart.push_back(i);
    BlockOf[static_cast<size_t>(i - r.First)] = static_cast<int32_t>(BlockStart.size()) - 1;
  }
  const size_t blocks = BlockStart.size();
  Succ.assign(blocks, {});
  Pred.assign(blocks, {});
  Boundary.assign(blocks, 0);
  auto blockAt = [&](int32_t i) { return i >= r.First && i < r.End ? BlockOf[static_cast<size_t>(i - r.First)] : -1; };
  auto link = [&](size_t b, int32_t to) {
    const int32_t s = blockAt(to);
    if (s >= 0 && std::find(Succ[b].begin(), Succ[b].end(), s) == Succ[b].end()) {
      Succ[b].push_back(s);
      Pred[static_cast<size_t>(s)].push_back(static_cast<int32_t>(b));
    }
  };
  for (size_t b = 0; b < blocks; ++b) {
    Boundary[b] = pinned[static_cast<size_t>(BlockStart[b] - r.First)];
    int32_t last = BlockStart[b];
    for (int32_t j = Next(r, last); j < r.End && !leader[static_cast<size_t>(j - r.First)]; j = Next(r, j)) last = j;
    const TNode& n = Nodes[static_cast<size_t>(last)];
    if (n.Form == fJump || n.Form == fJumpF) {
      link(b, n.Target);
    } else if (IsBranch(n.Form)) {
      link(b, n.Target);
      link(b, Next(r, last));
    } else if (IsFor(n.Form)) {
      link(b, n.Target);
      link(b, Next(r, Next(r, last)));
    } else if (!Ends(n.Form)) {
      link(b, Next(r, last));
    }
  }
  for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i)) {
    const TNode& t = Nodes[static_cast<size_t>(i)];
    if (t.Form != fTry || t.Int < 0 || t.Int >= static_cast<int32_t>(Raw.size())) continue;
    const int32_t handler = Live(r, NodeOf[static_cast<size_t>(t.Int)]);
    const int32_t past = Live(r, NodeOf[static_cast<size_t>(t.Int) + 1]);
    for (size_t b = 0; b < blocks; ++b) {
      const int32_t src = Nodes[static_cast<size_t>(BlockStart[b])].Src;
      if (src <= t.Src || src >= t.Int) continue;
      link(b, handler);
      if (!t.Flags) link(b, past);
    }
  }
}

// ---------------------------------------------------------------- calls

// Follows the value stack through the routine, knowing within each block which node pushed each entry. A call
// whose result a pop takes at once writes it into the pop's variable; its last arguments, pushed in the same
// block by pushes whose operands nothing changes before the call, go into the call (read when it runs); and
// when all its arguments do, so does a function's result place pushed just before them.
void TTranslator::Calls(TRoutine& r) {
  Flow(r);
  // the height of the stack at each block's start, and the node that pushed each entry there when every path
  // to the block agrees on it (-1 otherwise)
  std::vector<int32_t> height(BlockStart.size(), -1);
  std::vector<std::vector<int32_t>> pushed(BlockStart.size());
  std::vector<int32_t> work;
  auto params = [&](const TNode& call) {
    const TNode* e = call.Target >= 0 && call.Target < static_cast<int32_t>(Nodes.size()) ? &Nodes[static_cast<size_t>(call.Target)] : nullptr;
    return e && e->Form == fEnter ? e->Op[0] : -1;
  };
  auto function = [&](const TNode& call) {
    const TNode& e = Nodes[static_cast<size_t>(call.Target)];
    const THalCompiler* c = P.FRunner->Compiler();
    return c && e.Int >= 0 && e.Int < c->IdentCount() && c->Ident(e.Int).Kind == 2;
  };
  if (!BlockStart.empty()) {
    height[0] = 0;
    work.push_back(0);
  }
  for (size_t b = 0; b < BlockStart.size(); ++b)
    if (Boundary[b] && height[b] < 0) {
      height[b] = 0;
      work.push_back(static_cast<int32_t>(b));
    }
  std::vector<int32_t> stack;  // the node that pushed each entry, -1 when that is not known
  while (!work.empty()) {
    const size_t b = static_cast<size_t>(work.back());
    work.pop_back();
    int32_t h = height[b];
    stack = pushed[b];
    stack.resize(static_cast<size_t>(h), -1);
    for (int32_t i = BlockStart[b]; i < r.End && BlockOf[static_cast<size_t>(i - r.First)] == static_cast<int32_t>(b); i = Next(r, i)) {
      const TNode& n = Nodes[static_cast<size_t>(i)];
      if (n.Form == fPush || n.Form == fPushEmpty) {
        ++h;
        stack.push_back(i);
      } else if (n.Form == fPop) {
        --h;
        if (!stack.empty()) stack.pop_back();
      } else if (n.Form == fCall) {
        const int32_t count = std::max(params(n), 0);
        h -= count;
        stack.resize(static_cast<size_t>(std::max<int32_t>(static_cast<int32_t>(stack.size()) - count, 0)));
        if (params(n) < 0) std::fill(stack.begin(), stack.end(), -1);  // a callee not known: nothing known
        else if (!stack.empty() && function(n)) stack.back() = -1;     // the result now
      }
    }
    stack.resize(static_cast<size_t>(std::max(h, 0)), -1);
    for (int32_t s : Succ[b]) {
      std::vector<int32_t>& in = pushed[static_cast<size_t>(s)];
      if (height[static_cast<size_t>(s)] < 0) {
        height[static_cast<size_t>(s)] = std::max(h, 0);
        in = stack;
        work.push_back(s);
        continue;
      }
      // a block reached again: what the paths disagree on becomes unknown
      bool changed = false;
      for (size_t k = 0; k < in.size(); ++k)
        if (in[k] >= 0 && (k >= stack.size() || stack[k] != in[k] || height[static_cast<size_t>(s)] != h)) {
          in[k] = -1;
          changed = true;
        }
      if (changed) work.push_back(s);
    }
  }
  for (size_t b = 0; b < BlockStart.size(); ++b) {
    stack = pushed[b];
    stack.resize(static_cast<size_t>(std::max(height[b], 0)), -1);
    for (int32_t i = BlockStart[b]; i < r.End && BlockOf[static_cast<size_t>(i - r.First)] == static_cast<int32_t>(b); i = Next(r, i)) {
      TNode& n = Nodes[static_cast<size_t>(i)];
      if (n.Form == fPush || n.Form == fPushEmpty) {
        stack.push_back(i);
        continue;
      }
      if (n.Form == fPop) {
        if (!stack.empty()) stack.pop_back();
        continue;
      }
      if (n.Form != fCall) continue;
      const int32_t count = params(n);
      if (count < 0 || static_cast<int32_t>(stack.size()) < count) {
        stack.clear();
        continue;
      }
      const bool fn = function(n);
      // the last arguments whose pushes nothing separates from the call but work on temporaries
      int32_t inline_ = 0;
      for (int32_t k = 0; k < count && inline_ < 7; ++k) {
        const int32_t p = stack[stack.size() - 1 - static_cast<size_t>(k)];
        if (p < 0 || Nodes[static_cast<size_t>(p)].Form != fPush) break;
        const TOperand a = Nodes[static_cast<size_t>(p)].Op[1] & ~kPassRefOperand;
        bool ok = true;
        for (int32_t j = Next(r, p); j < i && ok; j = Next(r, j)) {
          const TNode& m = Nodes[static_cast<size_t>(j)];
          if (m.Form == fPush) continue;
          const bool writes = (kForms[m.Form].Writes & kFieldD) && m.Op[0] != kNoOperand;
          ok = Pure(m.Form) && !(writes && ((m.Op[0] & ~kPassRefOperand) == a || Temp(r, m.Op[0]) < 0));
        }
        if (!ok) break;
        ++inline_;
      }
      std::vector<TOperand> args;
      for (int32_t k = inline_; k-- > 0;) {
        TNode& p = Nodes[static_cast<size_t>(stack[stack.size() - 1 - static_cast<size_t>(k)])];
        args.push_back(p.Op[1]);
        p.Dead = true;
      }
      stack.resize(stack.size() - static_cast<size_t>(count));
      if (fn && !stack.empty()) {
        const int32_t place = stack.back();
        stack.pop_back();
        const int32_t after = Next(r, i);
        if (after < r.End && Nodes[static_cast<size_t>(after)].Form == fPop && BlockOf[static_cast<size_t>(after - r.First)] == static_cast<int32_t>(b)) {
          n.Op[0] = Nodes[static_cast<size_t>(after)].Op[0];
          n.Flags |= 0x10;  // the result goes into D
          Nodes[static_cast<size_t>(after)].Dead = true;
          // the call makes the result place when the pushes after it went into the call and nothing between
          // them touches the stack or leaves (a branch that stays between them, an `and`'s or `or`'s, may be)
          bool apart = place >= 0 && Nodes[static_cast<size_t>(place)].Form == fPushEmpty && inline_ == count;
          for (int32_t j = place >= 0 ? Next(r, place) : i; apart && j < i; j = Next(r, j)) {
            const TNode& m = Nodes[static_cast<size_t>(j)];
            apart = Pure(m.Form) || (IsBranch(m.Form) && m.Target > place && m.Target <= i);
          }
          if (apart) {
            Nodes[static_cast<size_t>(place)].Dead = true;
            n.Flags |= 0x08;  // the call makes the result place
          }
        } else {
          stack.push_back(-1);  // the result stays in its place
        }
      }
      n.Flags |= static_cast<uint8_t>(inline_);
      if (!args.empty()) {
        n.List = static_cast<int32_t>(P.FLists.size());
        n.Count = static_cast<int32_t>(args.size());
        P.FLists.insert(P.FLists.end(), args.begin(), args.end());
      }
    }
  }
}

// ---------------------------------------------------------------- copies

// Copy propagation over the routine's flow: where every path to a read of a temporary passed a copy into it
// from a source that nothing changed since, the read takes the source (a by-reference parameter's variable too).
// Other code (a call, a late-bound call, a default property) may change globals, variables whose address was
// taken and the variables by-reference parameters refer to; a write through a by-reference parameter may change
// any of them, and a write of a global or of a variable whose address was taken a by-reference parameter's.
// An element read runs code only where its value turns out to be an object (a default property). So a copy of
// such a variable taken before element reads stays good for the index of the element write that ends the same
// block (`M[I, J] := M[I - 1, J] + M[I, J - 1]`: the write reads I and J where they lie), and for the array of an
// element read after them (`Best[I - 1, C - W[I]]` reads Best where it lies): the read that does run code first
// keeps the values those forms are to take (TBinProg::FHeldReads). Every other read of the copy keeps the copy.
void TTranslator::Propagate(TRoutine& r) {
  const size_t temps = static_cast<size_t>(r.Temps);
  const size_t blocks = BlockStart.size();
  if (temps == 0 || blocks == 0) return;
  constexpr TOperand kAll = kNoOperand | 16;  // not yet worked out: anything
  // by code run elsewhere: a global, a variable whose address was taken, the variable a by-reference parameter
  // refers to (a caller's, which may be a global or one whose address was taken)
  auto changeable = [&](TOperand src) {
    if (src & kRefOperand) return true;
    if (src & kStaticOperand) return (src & ~15) / 16 < P.FGlobalCount + 1;
    return std::find(r.Taken.begin(), r.Taken.end(), src) != r.Taken.end();
  };
  // within a block: which copies of changeable variables crossed an element read (the number of the first such
  // read since the block's last element write), and those reads
  std::vector<uint8_t> held(temps);
  std::vector<int32_t> heldSince(temps);
  std::vector<int32_t> gets;
  auto transfer = [&](size_t b, std::vector<TOperand>& f, bool rewrite) {
    std::fill(held.begin(), held.end(), 0);
    gets.clear();
    auto kill = [&](auto pred) {
      for (size_t t = 0; t < temps; ++t)
        if (f[t] != kNoOperand && pred(f[t])) {
          f[t] = kNoOperand;
          held[t] = 0;
        }
    };
    for (int32_t i = BlockStart[b]; i < r.End && BlockOf[static_cast<size_t>(i - r.First)] == static_cast<int32_t>(b); i = Next(r, i)) {
      TNode& n = Nodes[static_cast<size_t>(i)];
      const bool put = n.Form == fIndexPut || n.Form == fIndexPut2;
      if (rewrite) {
        uint8_t mask = 0;
        int32_t since[3] = {0, 0, 0};
        const bool get = n.Form == fIndexGet || n.Form == fIndexGet2 || n.Form == fIndexGetN;
        ForEachRead(n, [&](TOperand& o, bool readWrite) {
          const int32_t t = Temp(r, o);
          if (readWrite || t < 0 || f[static_cast<size_t>(t)] == kNoOperand) return;
          // a reference made into a temporary: an argument of a call takes the reference's variable and makes
          // the reference itself
          const TOperand s = f[static_cast<size_t>(t)];
          if (held[static_cast<size_t>(t)]) {
            // an element write's indexes, an element read's array
            const int k = put ? (&o == &n.Op[1] ? 0 : n.Form == fIndexPut2 && &o == &n.Op[2] ? 1 : -1)
                              : get && &o == &n.Op[1] ? 2 : -1;
            if (k < 0 || (s & kPassRefOperand)) return;
            o = s;
            mask |= static_cast<uint8_t>(1 << k);
            since[k] = heldSince[static_cast<size_t>(t)];
            return;
          }
          const bool argument = ((n.Form == fCallName || n.Form == fCall) && n.List >= 0 && &o >= &P.FLists[static_cast<size_t>(n.List)]) ||
                                (n.Form == fPush && &o == &n.Op[1]);
          if (!(s & kPassRefOperand) || argument) o = s;
        });
        // each read since the copies crossed it keeps those it crossed
        if (mask)
          for (size_t g = 0; g < gets.size(); ++g) {
            uint8_t m = 0;
            for (int k = 0; k < 3; ++k)
              if ((mask >> k & 1) && since[k] <= static_cast<int32_t>(g)) m |= static_cast<uint8_t>(1 << k);
            if (m) Held.push_back({gets[g], i, m});
          }
      }
      // a call of a quiet routine runs no code that could change them
      const bool quiet = n.Form == fCall && n.Target >= 0 && static_cast<size_t>(n.Target) < Quiet.size() &&
                         Quiet[static_cast<size_t>(n.Target)];
      if (n.Form == fIndexGet || n.Form == fIndexGet2 || n.Form == fIndexGetN) {
        bool crossed = false;
        for (size_t t = 0; t < temps; ++t)
          if (f[t] != kNoOperand && changeable(f[t])) {
            if (!held[t]) heldSince[t] = static_cast<int32_t>(gets.size());
            held[t] = 1;
            crossed = true;
          }
        if (crossed) gets.push_back(i);
      } else if (RunsCode(n.Form) && !quiet) {
        kill(changeable);
        gets.clear();
      }
      const TOperand d = n.Op[0];
      if ((kForms[n.Form].Writes & kFieldD) && d != kNoOperand) {
        if (d & kRefOperand) kill(changeable);
        else if (changeable(d)) kill([](TOperand s) { return (s & kRefOperand) != 0; });  // it may be one's variable
        kill([&](TOperand s) { return s == d; });
        if (const int32_t t = Temp(r, d); t >= 0) {
          f[static_cast<size_t>(t)] = kNoOperand;
          held[static_cast<size_t>(t)] = 0;
          const TOperand a = n.Op[1];
          if (n.Form == fMove && a != d && !(a & kPassRefOperand)) f[static_cast<size_t>(t)] = a;
          if (n.Form == fMakeRef && a != d && !(a & (kRefOperand | kPassRefOperand | kNoOperand)))
            f[static_cast<size_t>(t)] = a | kPassRefOperand;
        }
      }
    }
    // what crossed an element read is not known past the block
    for (size_t t = 0; t < temps; ++t)
      if (held[t]) f[t] = kNoOperand;
  };
  std::vector<std::vector<TOperand>> out(blocks, std::vector<TOperand>(temps, kAll));
  std::vector<TOperand> f(temps);
  auto in = [&](size_t b) {
    if (b == 0 || Boundary[b] || Pred[b].empty()) {
      std::fill(f.begin(), f.end(), kNoOperand);
      return;
    }
    std::fill(f.begin(), f.end(), kAll);
    for (int32_t p : Pred[b])
      for (size_t t = 0; t < temps; ++t) {
        const TOperand o = out[static_cast<size_t>(p)][t];
        if (o == kAll) continue;
        f[t] = f[t] == kAll ? o : f[t] == o ? o : kNoOperand;
      }
    for (TOperand& o : f)
      if (o == kAll) o = kNoOperand;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t b = 0; b < blocks; ++b) {
      in(b);
      transfer(b, f, false);
      if (f != out[b]) {
        out[b] = f;
        changed = true;
      }
    }
  }
  for (size_t b = 0; b < blocks; ++b) {
    in(b);
    transfer(b, f, true);
  }
}

// ---------------------------------------------------------------- liveness

// Which temporaries a later node may still read. A move into a temporary that nothing reads goes; an operation
// whose result a move takes on at once into a variable (the temporary read by nothing after) writes it there
// itself. True when something changed.
bool TTranslator::Liveness(TRoutine& r) {
  const size_t temps = static_cast<size_t>(r.Temps);
  const size_t blocks = BlockStart.size();
  if (temps == 0 || blocks == 0) return false;
  const size_t words = (temps + 63) / 64;
  std::vector<std::vector<uint64_t>> in(blocks, std::vector<uint64_t>(words, 0)), out(blocks, std::vector<uint64_t>(words, 0));
  auto nodesOf = [&](size_t b) {
    std::vector<int32_t> v;
    for (int32_t i = BlockStart[b]; i < r.End && BlockOf[static_cast<size_t>(i - r.First)] == static_cast<int32_t>(b); i = Next(r, i)) v.push_back(i);
    return v;
  };
  std::vector<std::vector<int32_t>> members(blocks);
  for (size_t b = 0; b < blocks; ++b) members[b] = nodesOf(b);
  auto set = [&](std::vector<uint64_t>& s, int32_t t) { s[static_cast<size_t>(t) / 64] |= uint64_t{1} << (t % 64); };
  auto clear = [&](std::vector<uint64_t>& s, int32_t t) { s[static_cast<size_t>(t) / 64] &= ~(uint64_t{1} << (t % 64)); };
  auto has = [&](const std::vector<uint64_t>& s, int32_t t) { return (s[static_cast<size_t>(t) / 64] >> (t % 64)) & 1; };
  // A jump that may leave a try block runs finally blocks on its way, and the end of a finally block goes on to
  // where a jump or an error was going: both go on at places the machine enters by itself (handlers, the targets
  // of such jumps), so what is live at any of those is live there.
  std::vector<uint64_t>& entered = LiveAtBoundaries;
  entered.assign(words, 0);
  auto enteredLive = [&] {
    std::fill(entered.begin(), entered.end(), 0);
    for (size_t b = 0; b < blocks; ++b)
      if (Boundary[b])
        for (size_t w = 0; w < words; ++w) entered[w] |= in[b][w];
  };
  // a node's effect going backwards: its pure write ends a temporary's life, its reads begin one
  auto step = [&](TNode& n, std::vector<uint64_t>& live) {
    if (n.Form == fEndFinally || n.Form == fJumpF)
      for (size_t w = 0; w < words; ++w) live[w] |= entered[w];
    const uint8_t reads = kForms[n.Form].Reads;
    if ((kForms[n.Form].Writes & kFieldD) && !(reads & kFieldD))
      if (const int32_t t = Temp(r, n.Op[0]); t >= 0) clear(live, t);
    ForEachRead(n, [&](TOperand& o, bool) {
      if (const int32_t t = Temp(r, o); t >= 0) set(live, t);
    });
  };
  for (bool changed = true; changed;) {
    changed = false;
    enteredLive();
    for (size_t b = blocks; b-- > 0;) {
      std::vector<uint64_t> live(words, 0);
      for (int32_t s : Succ[b])
        for (size_t w = 0; w < words; ++w) live[w] |= in[static_cast<size_t>(s)][w];
      out[b] = live;
      for (size_t k = members[b].size(); k-- > 0;) step(Nodes[static_cast<size_t>(members[b][k])], live);
      if (live != in[b]) {
        in[b] = live;
        changed = true;
      }
    }
  }
  LiveOut = out;
  bool changed = false;
  for (size_t b = 0; b < blocks; ++b) {
    std::vector<uint64_t> live = out[b];
    std::vector<uint8_t> deadAfter(members[b].size(), 0);
    // which temporary written by a node is read by nothing after it
    for (size_t k = members[b].size(); k-- > 0;) {
      TNode& n = Nodes[static_cast<size_t>(members[b][k])];
      const int32_t t = (kForms[n.Form].Writes & kFieldD) ? Temp(r, n.Op[0]) : -1;
      if (t >= 0 && !has(live, t)) {
        if (n.Form == fMove || n.Form == fMakeRef) {
          n.Dead = true;
          changed = true;
          continue;
        }
        deadAfter[k] = 1;
      }
      step(n, live);
    }
    // an operation into a temporary, then a move of it into a variable: the operation writes the variable (a
    // call by name writes its result only once it returned, so the pop of its object may lie between)
    for (size_t k = 0; k + 1 < members[b].size(); ++k) {
      TNode& n = Nodes[static_cast<size_t>(members[b][k])];
      size_t at = k + 1;
      if (n.Form == fCallName && Nodes[static_cast<size_t>(members[b][at])].Form == fPopObject && at + 1 < members[b].size()) ++at;
      TNode& m = Nodes[static_cast<size_t>(members[b][at])];
      if (n.Dead || m.Dead || m.Form != fMove || m.Op[1] != n.Op[0] || Temp(r, n.Op[0]) < 0) continue;
      if (!(kForms[n.Form].Writes & kFieldD) || (kForms[n.Form].Reads & kFieldD) || n.Form == fMakeRef || n.Form == fMove)
        continue;
      if (n.Form == fCall && !(n.Flags & 0x10)) continue;
      // the temporary must be read by nothing after the move
      std::vector<uint64_t> after = out[b];
      for (size_t j = members[b].size(); j-- > at + 1;) step(Nodes[static_cast<size_t>(members[b][j])], after);
      if (has(after, Temp(r, n.Op[0]))) continue;
      n.Op[0] = m.Op[0];
      m.Dead = true;
      changed = true;
      k = at;
    }
    (void)deadAfter;
  }
  return changed;
}

// ---------------------------------------------------------------- conditions

namespace {

bool Boolean(TFact f) { return f == kBoolean || f == kTrue || f == kFalse; }

// Whether a test on a value with this fact jumps: 1, 0, or -1 when the fact does not tell.
int Decide(TForm f, TFact x) {
  switch (f) {
    case fJumpIfTrueShort:
      return x == kTrue || x == kTrueLike ? 1 : x == kFalse || x == kNotTrueLike || x == kFalseLike ? 0 : -1;
    case fJumpIfFalseShort:
      return x == kFalse || x == kFalseLike ? 1 : x == kTrue || x == kTrueLike || x == kNotFalseLike ? 0 : -1;
    case fJumpIfFalse: return x == kFalse || x == kFalseLike ? 1 : x == kTrue || x == kTrueLike ? 0 : -1;
    case fJumpIfTrue: return x == kTrue || x == kTrueLike ? 1 : x == kFalse || x == kFalseLike ? 0 : -1;
    default: return -1;
  }
}

// What a test on a value with this fact leaves known on the way it goes.
TFact After(TForm f, TFact x, bool jumped) {
  const bool b = Boolean(x);
  switch (f) {
    case fJumpIfTrueShort: return jumped ? (b ? kTrue : kTrueLike) : (b ? kFalse : kNotTrueLike);
    case fJumpIfFalseShort: return jumped ? (b ? kFalse : kFalseLike) : (b ? kTrue : kNotFalseLike);
    case fJumpIfFalse: return b ? (jumped ? kFalse : kTrue) : x;
    case fJumpIfTrue: return b ? (jumped ? kTrue : kFalse) : x;
    default: return x;
  }
}

}  // namespace

// Goes through the routine in order knowing, for temporaries that hold conditions, what the path decided: a
// jump whose target is a test that the jump's own way already decides goes past that test, and an `or` whose
// left side the short cut found False (an `and` whose left side it found True) is its right side. Only jumps
// forward are made, so what is known where paths meet takes every path in.
bool TTranslator::Thread(TRoutine& r) {
  const size_t temps = static_cast<size_t>(r.Temps);
  if (temps == 0) return false;
  bool changed = false;
  std::vector<uint8_t> behind(static_cast<size_t>(r.End - r.First), 0);  // something later jumps here
  for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i)) {
    const TNode& n = Nodes[static_cast<size_t>(i)];
    if (n.Target >= r.First && n.Target <= i && n.Form != fCall) behind[static_cast<size_t>(n.Target - r.First)] = 1;
  }
  std::map<int32_t, std::vector<TFact>> ahead;
  std::vector<TFact> cur(temps, kUnknown);
  // the operand each temporary holds a copy of, since the last place where paths meet: a test of the operand
  // tells of the temporary too
  std::vector<TOperand> same(temps, kNoOperand);
  auto fact = [&](const std::vector<TFact>& f, TOperand o) {
    if (const int32_t t = Temp(r, o); t >= 0) return f[static_cast<size_t>(t)];
    if ((o & kStaticOperand) && !(o & kNoOperand) && (o & ~15) / 16 >= P.FGlobalCount + 1) {
      const Variant& v = P.FStatics[static_cast<size_t>((o & ~15) / 16)];
      if (v.IsBoolean()) return v.RawBool() ? kTrue : kFalse;
    }
    return kUnknown;
  };
  auto meet = [](std::vector<TFact>& into, const std::vector<TFact>& f) {
    for (size_t t = 0; t < into.size(); ++t)
      if (into[t] != f[t]) into[t] = Boolean(into[t]) && Boolean(f[t]) ? kBoolean : kUnknown;
  };
  bool reached = true;
  for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i)) {
    TNode& n = Nodes[static_cast<size_t>(i)];
    auto it = ahead.find(i);
    if (it != ahead.end() || behind[static_cast<size_t>(i - r.First)] || Pinned[static_cast<size_t>(n.Src)])
      std::fill(same.begin(), same.end(), kNoOperand);
    if (behind[static_cast<size_t>(i - r.First)] || Pinned[static_cast<size_t>(n.Src)]) {
      std::fill(cur.begin(), cur.end(), kUnknown);
      reached = true;
    } else if (it != ahead.end()) {
      if (reached) meet(cur, it->second);
      else cur = it->second;
      reached = true;
    } else if (!reached) {
      std::fill(cur.begin(), cur.end(), kUnknown);  // code nothing was seen to reach
      reached = true;
    }
    // an `or` after its short cut found its left side False is its right side; an `and` likewise with True
    if ((n.Form == fOr || n.Form == fAnd) && n.Op[0] == n.Op[1] && Temp(r, n.Op[0]) >= 0) {
      const TFact left = fact(cur, n.Op[1]), right = fact(cur, n.Op[2]);
      const TFact neutral = n.Form == fOr ? kFalse : kTrue;
      if (left == neutral && Boolean(right)) {
        n.Form = fMove;
        n.Op[1] = n.Op[2];
        n.Op[2] = kNoOperand;
        changed = true;
      } else if (left == neutral && !(n.Flags & 0x40)) {
        // whose result only an `if` tests: it reads the left side's value, so that the left side's temporary
        // ends at its short cut (a comparison there becomes a compare-and-branch)
        const int32_t j = Next(r, i);
        if (j < r.End && Nodes[static_cast<size_t>(j)].Form == fJumpIfFalse && Nodes[static_cast<size_t>(j)].Op[1] == n.Op[0]) {
          n.Op[1] = Number(Variant(neutral == kTrue));
          changed = true;
        }
      }
    }
    // a form that writes and jumps: its write holds on both ways
    if (n.Form == fNotJumpIfFalseShort) {
      for (TOperand& o : same)
        if (o == n.Op[0]) o = kNoOperand;
      if (const int32_t t = Temp(r, n.Op[0]); t >= 0) {
        same[static_cast<size_t>(t)] = kNoOperand;
        cur[static_cast<size_t>(t)] = kUnknown;
      }
    }
    // a test of an operand tells of the temporary it is and of those that hold copies of it
    auto tested = [&](std::vector<TFact>& f, bool jumped) {
      if (!IsBranch(n.Form) || n.Op[1] == kNoOperand) return;
      const int32_t t = Temp(r, n.Op[1]);
      for (size_t k = 0; k < temps; ++k)
        if (static_cast<int32_t>(k) == t || same[k] == n.Op[1]) f[k] = After(n.Form, cur[k], jumped);
    };
    if (IsJump(n.Form) && n.Target >= r.First && n.Target < r.End) {
      std::vector<TFact> f = cur;
      tested(f, true);
      // where the target is a test this way already decided (or a jump), go on past it
      int32_t to = Live(r, n.Target);
      for (int step = 0; step < 64 && to < r.End && !Pinned[static_cast<size_t>(Nodes[static_cast<size_t>(to)].Src)]; ++step) {
        const TNode& m = Nodes[static_cast<size_t>(to)];
        int32_t next = -1;
        if (m.Form == fJump && m.Target >= r.First && m.Target < r.End) {
          next = Live(r, m.Target);
        } else if (m.Form == fMove && Temp(r, m.Op[1]) >= 0 && same[static_cast<size_t>(Temp(r, m.Op[1]))] == m.Op[0]) {
          next = Next(r, to);  // a move that this way makes a no-operation: its temporary holds a copy of its target
        } else if (const int32_t t = Temp(r, m.Op[1]); t >= 0 && (m.Form == fJumpIfFalse || m.Form == fJumpIfTrue ||
                                                                  m.Form == fJumpIfTrueShort || m.Form == fJumpIfFalseShort)) {
          const int d = Decide(m.Form, f[static_cast<size_t>(t)]);
          if (d < 0) break;
          f[static_cast<size_t>(t)] = After(m.Form, f[static_cast<size_t>(t)], d == 1);
          next = d == 1 ? Live(r, m.Target) : Next(r, to);
        }
        if (next <= i || next >= r.End) break;  // forward only
        to = next;
      }
      if (to > i && to != Live(r, n.Target) && to <= r.End) {
        n.Target = to;
        changed = true;
      }
      if (n.Target > i) {
        auto [at, fresh] = ahead.emplace(n.Target, f);
        if (!fresh) meet(at->second, f);
      }
    }
    if (IsBranch(n.Form)) {
      std::vector<TFact> g = cur;
      tested(g, false);
      cur = g;
    }
    // what the node writes
    if (RunsCode(n.Form))
      for (TOperand& o : same)
        if (o != kNoOperand && ((o & kStaticOperand) ? (o & ~15) / 16 < P.FGlobalCount + 1
                                                     : std::find(r.Taken.begin(), r.Taken.end(), o) != r.Taken.end()))
          o = kNoOperand;
    if ((kForms[n.Form].Writes & kFieldD) && n.Op[0] != kNoOperand) {
      for (TOperand& o : same)
        if (o == n.Op[0] || (n.Op[0] & kRefOperand)) o = kNoOperand;
      if (const int32_t t = Temp(r, n.Op[0]); t >= 0)
        same[static_cast<size_t>(t)] = n.Form == fMove && !(n.Op[1] & (kRefOperand | kPassRefOperand)) ? n.Op[1] : kNoOperand;
    }
    if ((kForms[n.Form].Writes & kFieldD) && n.Op[0] != kNoOperand)
      if (const int32_t t = Temp(r, n.Op[0]); t >= 0) {
        TFact x = kUnknown;
        if (IsCompare(n.Form)) x = kBoolean;
        else if (n.Form == fMove) x = fact(cur, n.Op[1]);
        else if (n.Form == fNot) x = Boolean(fact(cur, n.Op[1])) ? kBoolean : kUnknown;
        else if (n.Form == fAnd || n.Form == fOr || n.Form == fXor)
          x = Boolean(fact(cur, n.Op[1])) && Boolean(fact(cur, n.Op[2])) ? kBoolean : kUnknown;
        cur[static_cast<size_t>(t)] = x;
      }
    if (Ends(n.Form)) reached = false;
  }
  return changed;
}

// Pairs of neighbours that are one form: a comparison and the jump on its result (the result read by nothing
// else), `not` and the jump on its result, an `and` and the `if` that alone reads it, a branch over a jump, a
// jump to the next form. A form that nothing reaches goes. True when something changed.
bool TTranslator::Fuse(TRoutine& r) {
  bool changed = false;
  const std::vector<uint8_t> target = JumpedTo(r);
  auto alone = [&](int32_t i) { return Alone(r, target, i); };
  auto deadAfter = [&](int32_t jump, int32_t t) {
    const int32_t b = BlockOf[static_cast<size_t>(jump - r.First)];
    return b >= 0 && static_cast<size_t>(b) < LiveOut.size() && !((LiveOut[static_cast<size_t>(b)][static_cast<size_t>(t) / 64] >> (t % 64)) & 1);
  };
  // t holds what a `not` wrote that its short cut let through: the straight run of forms from that `not` to node
  // i writes no t and nothing jumps into it
  auto afterNot = [&](int32_t i, TOperand t) {
    if (Temp(r, t) < 0) return false;
    for (int32_t q = i; q > r.First;) {
      if (!alone(q)) return false;
      do --q;
      while (q > r.First && Nodes[static_cast<size_t>(q)].Dead);
      const TNode& p = Nodes[static_cast<size_t>(q)];
      if (p.Dead) return false;
      if (p.Form == fNotJumpIfFalseShort) return p.Op[0] == t;
      if ((kForms[p.Form].Class != 'N' && kForms[p.Form].Class != 'Q') || IsJump(p.Form) ||
          ((kForms[p.Form].Writes & kFieldD) && p.Op[0] == t))
        return false;
    }
    return false;
  };
  // the JumpIfFalse an and-test at j took in, still there as a dead node right after it (where no jump that
  // went past it would now land)
  auto swallowed = [&](int32_t j) {
    if (!alone(Next(r, j))) return -1;
    for (int32_t k = j + 1; k < Next(r, j); ++k)
      if (Nodes[static_cast<size_t>(k)].Src == Nodes[static_cast<size_t>(j)].Int && Nodes[static_cast<size_t>(k)].Dead) return k;
    return -1;
  };
  for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i)) {
    TNode& n = Nodes[static_cast<size_t>(i)];
    const int32_t j = Next(r, i);
    if (j >= r.End) break;
    TNode& m = Nodes[static_cast<size_t>(j)];
    const int32_t t = Temp(r, n.Op[0]);
    const bool onT = t >= 0 && m.Op[1] == n.Op[0] && alone(j);
    if (onT && IsCompare(n.Form) && (m.Form == fJumpIfFalse || m.Form == fJumpIfTrueShort || m.Form == fJumpIfFalseShort) &&
        deadAfter(j, t)) {
      const TForm br = CompareBranch(n.Form);
      n.Form = m.Form == fJumpIfTrueShort ? br : BranchIfNot(br);
      n.Op[0] = kNoOperand;
      n.Target = m.Target;
      m.Dead = true;
      changed = true;
    } else if (onT && n.Form == fNot &&
               (m.Form == fJumpIfFalse || m.Form == fJumpIfTrueShort || m.Form == fJumpIfFalseShort) && deadAfter(j, t)) {
      n.Form = m.Form == fJumpIfFalse ? fJumpIfTrue : m.Form == fJumpIfTrueShort ? fJumpIfFalseShort : fJumpIfTrueShort;
      n.Op[0] = kNoOperand;
      n.Target = m.Target;
      m.Dead = true;
      changed = true;
    } else if (onT && n.Form == fNot && m.Form == fJumpIfFalseShort) {
      // `not X` on the left of an `and` whose right side reads it: the `not` takes the short cut itself
      n.Form = fNotJumpIfFalseShort;
      n.Target = m.Target;
      m.Dead = true;
      changed = true;
    } else if (IsCompare(n.Form) && t >= 0 && m.Form == fJumpIfFalseAnd && m.Op[2] == n.Op[0] && m.Op[1] != n.Op[0] &&
               alone(j) && deadAfter(j, t) && afterNot(i, m.Op[1])) {
      // `not X and (A < B)` that only an `if` reads, past the not's short cut: the comparison is a
      // compare-and-branch, so that it costs what it does in `(A < B) and not X`. A `not` that is neither False
      // nor 0 makes `and False` jump (a Null fails the test, as `and` with either side does): that and-test stays
      // where it was; `and True`, the and-test where the comparison holds, takes the swallowed JumpIfFalse's place.
      const int32_t k = swallowed(j);
      if (k >= 0) {
        TNode& test = Nodes[static_cast<size_t>(k)];
        const int32_t src = test.Src;
        test = m;
        test.Src = src;
        test.Op[2] = Number(Variant(true));
        m.Op[2] = Number(Variant(false));
        n.Form = CompareBranch(n.Form);
        n.Op[0] = kNoOperand;
        n.Target = k;
        changed = true;
      }
    } else if (onT && n.Form == fAnd && !(n.Flags & 0x40) && m.Form == fJumpIfFalse && deadAfter(j, t)) {
      // an `and` that only an `if` reads: one test of both sides (the test's errors name the JumpIfFalse)
      n.Form = fJumpIfFalseAnd;
      n.Op[0] = kNoOperand;
      n.Int = m.Src;
      n.Target = m.Target;
      m.Dead = true;
      changed = true;
    } else if ((n.Form == fJumpIfFalseShort || n.Form == fJumpIfTrueShort) &&
               m.Form == (n.Form == fJumpIfFalseShort ? fAnd : fOr) && alone(j) && m.Op[1] == n.Op[1] &&
               Live(r, n.Target) == Next(r, j) && !(m.Flags & 0x40)) {
      // `X and Y`, `X or Y` whose right side is an operand: the short cut and the operation are one form, which
      // takes the short cut itself where X decides (so the copy of X the short cut kept goes)
      m.Flags |= 0x40;
      n.Dead = true;
      changed = true;
    } else if (BranchIfNot(n.Form) != fInvalid && m.Form == fJump && alone(j) && Live(r, n.Target) == Next(r, j)) {
      // a branch over a jump: the opposite branch to the jump's target
      n.Form = BranchIfNot(n.Form);
      n.Target = m.Target;
      m.Dead = true;
      changed = true;
    } else if (n.Form == fJump && Live(r, n.Target) == j) {
      n.Dead = true;
      changed = true;
    } else if (Ends(n.Form) && alone(j)) {
      // nothing runs into it and nothing jumps to it (the jumps threaded past it): a jump around it goes
      m.Dead = true;
      changed = true;
    }
  }
  return changed;
}

// ---------------------------------------------------------------- displaced indexes

// An Add or Sub of a positive integer of the code into a temporary that only the element form right after it
// reads, as an index, goes: the element form reads the Add's or Sub's other operand and adds the number (a
// displacement, Sub's negative) itself. Nothing runs between the two, so the operand still holds what the Add
// or Sub would have read. Two such forms may go into a two-index form when they work out its indexes in their
// order (so that their errors come in the same order). The two-index forms keep their displacements in a byte
// each (-128 .. 127), the one-index forms in a field of their own. An error in working a displacement out
// names the Add or Sub (FShiftFrom).
void TTranslator::Displace(TRoutine& r) {
  // an element read whose base the rules made a variable lets go of nothing
  for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i))
    if (TNode& n = Nodes[static_cast<size_t>(i)]; n.DropBase && !BaseDiesAt(r, n)) n.DropBase = false;
  if (r.Temps == 0 || LiveOut.size() != BlockStart.size()) return;
  auto constant = [&](TOperand o, int32_t& c) {
    if (!(o & kStaticOperand) || (o & kNoOperand) || (o & ~15) / 16 <= P.FGlobalCount) return false;
    const Variant& v = P.FStatics[static_cast<size_t>((o & ~15) / 16)];
    if (!v.IsFastInt() || v.RawInt() <= 0) return false;
    c = v.RawInt();
    return true;
  };
  const size_t words = LiveOut.empty() ? 0 : LiveOut[0].size();
  for (size_t b = 0; b < BlockStart.size(); ++b) {
    std::vector<int32_t> members;
    for (int32_t i = BlockStart[b]; i < r.End && BlockOf[static_cast<size_t>(i - r.First)] == static_cast<int32_t>(b); i = Next(r, i))
      if (!Nodes[static_cast<size_t>(i)].Dead) members.push_back(i);
    // the temporaries live after each member, going backwards from the block's end
    std::vector<std::vector<uint64_t>> after(members.size());
    std::vector<uint64_t> live = LiveOut[b];
    live.resize(words, 0);
    for (size_t k = members.size(); k-- > 0;) {
      after[k] = live;
      TNode& n = Nodes[static_cast<size_t>(members[k])];
      if (n.Form == fEndFinally || n.Form == fJumpF)
        for (size_t w = 0; w < words && w < LiveAtBoundaries.size(); ++w) live[w] |= LiveAtBoundaries[w];
      if ((kForms[n.Form].Writes & kFieldD) && !(kForms[n.Form].Reads & kFieldD))
        if (const int32_t t = Temp(r, n.Op[0]); t >= 0) live[static_cast<size_t>(t) / 64] &= ~(uint64_t{1} << (t % 64));
      ForEachRead(n, [&](TOperand& o, bool) {
        if (const int32_t t = Temp(r, o); t >= 0) live[static_cast<size_t>(t) / 64] |= uint64_t{1} << (t % 64);
      });
    }
    // an element read lets go of its base only where nothing reads that temporary after it
    for (size_t k = 0; k < members.size(); ++k)
      if (TNode& n = Nodes[static_cast<size_t>(members[k])]; n.DropBase && Holds(after[k], Temp(r, n.Op[1]))) n.DropBase = false;
    for (size_t k = 1; k < members.size(); ++k) {
      TNode& e = Nodes[static_cast<size_t>(members[k])];
      const bool get = e.Form == fIndexGet || e.Form == fIndexGet2;
      if (!get && e.Form != fIndexPut && e.Form != fIndexPut2) continue;
      const bool two = e.Form == fIndexGet2 || e.Form == fIndexPut2;
      const int first = get ? 2 : 1;  // the first index's field
      // whether the form before (at k - back) folds into index field f: the displacement it would be, or 0
      auto folds = [&](size_t at, int f) -> int32_t {
        TNode& p = Nodes[static_cast<size_t>(members[at])];
        int32_t c = 0;
        if (p.Dead || (p.Form != fAdd && p.Form != fSub) || !constant(p.Op[2], c)) return 0;
        if (two && c > (p.Form == fAdd ? 127 : 128)) return 0;
        const TOperand t = p.Op[0];
        const int32_t temp = Temp(r, t);
        if (temp < 0 || e.Op[f] != t) return 0;
        // the temporary is read by nothing else: not by the element form's other fields, and not after it
        // (a read's result may take its place)
        const uint8_t reads = kForms[e.Form].Reads;
        for (int g = 0; g < 4; ++g)
          if (g != f && (reads & (1 << g)) && e.Op[g] == t) return 0;
        if (Holds(after[k], temp) && !(get && e.Op[0] == t)) return 0;
        return p.Form == fAdd ? c : -c;
      };
      auto fold = [&](size_t at, int f, int32_t by) {
        TNode& p = Nodes[static_cast<size_t>(members[at])];
        e.Op[f] = p.Op[1];
        e.Shift[f - first] = by;
        P.FShiftFrom.emplace_back(int64_t{e.Src} * 2 + (f - first), p.Src);
        p.Dead = true;
      };
      const int last = two ? first + 1 : first;
      int32_t by = 0;
      int f = first;
      for (; f <= last && !(by = folds(k - 1, f)); ++f) {
      }
      if (!by) continue;
      // the form before that, into the first index when the one after took the second; it must not read the
      // temporary the one after writes
      if (f == first + 1 && k >= 2) {
        const TNode& p = Nodes[static_cast<size_t>(members[k - 1])];
        const TNode& q = Nodes[static_cast<size_t>(members[k - 2])];
        if (const int32_t byFirst = folds(k - 2, first); byFirst && q.Op[1] != p.Op[0] && q.Op[0] != p.Op[1]) fold(k - 2, first, byFirst);
      }
      fold(k - 1, f, by);
    }
    Carry(r, members, after);
  }
}

// ---------------------------------------------------------------- carried results

// A form whose result, a temporary, only the form right after it reads (once, as an integer operand of an
// integer operation or comparison, or as the value an element write stores) hands it over in a register instead
// of its slot: the two lie in one block, so nothing comes between them, and the temporary is read by nothing
// after. The forms that hand on: the integer operations and the element reads; those that take: the integer
// operations and the comparisons and compare-and-branches (either operand) and the element writes (the value).
// Either side's general form writes or reads the slot as always.
void TTranslator::Carry(TRoutine& r, const std::vector<int32_t>& members, const std::vector<std::vector<uint64_t>>& after) {
  if (FormsMode() != TFormsMode::Fast) return;  // the general forms alone: nothing is handed over
  auto operation = [](const TNode& n) {
    switch (n.Form) {
      // an `and` or `or` that took in its short cut too: on two integers its result is the operation's
      case fAdd: case fSub: case fMul: case fIDiv: case fMod: case fShl: case fShr: case fAnd: case fOr: case fXor:
        return true;
      default: return false;
    }
  };
  // the fields a form may take a carried value in
  auto takes = [&](const TNode& n) -> uint8_t {
    if (operation(n) || IsCompare(n.Form) || IsCompareBranch(n.Form))
      return kFieldA | kFieldB;
    return n.Form == fIndexPut ? kFieldB : n.Form == fIndexPut2 ? kFieldC : 0;
  };
  // every operand the carrying forms read where it lies is a frame slot or a static
  auto plain = [&](const TNode& n) {
    const uint8_t fields = kForms[n.Form].Reads | kForms[n.Form].Writes;
    for (int k = 0; k < 4; ++k)
      if ((fields & (1 << k)) && (n.Op[k] & (kRefOperand | kPassRefOperand | kNoOperand)))
        return false;
    return true;
  };
  int32_t prev = -1;  // the member before that runs
  for (size_t k = 0; k < members.size(); ++k) {
    TNode& c = Nodes[static_cast<size_t>(members[k])];
    if (c.Dead) continue;
    const int32_t at = prev;
    prev = static_cast<int32_t>(k);
    if (at < 0) continue;
    TNode& p = Nodes[static_cast<size_t>(members[static_cast<size_t>(at)])];
    // (a read that lets go of its base does so right after it)
    if (!(operation(p) || p.Form == fIndexGet || p.Form == fIndexGet2) || p.DropBase || !takes(c) || !plain(p) || !plain(c)) continue;
    const TOperand t = p.Op[0];
    const int32_t temp = Temp(r, t);
    if (temp < 0 || Holds(LiveAtBoundaries, temp)) continue;
    // read once by the form after, in a field that takes it
    int field = -1, reads = 0;
    for (int g = 0; g < 4; ++g)
      if ((kForms[c.Form].Reads & (1 << g)) && c.Op[g] == t) field = g, ++reads;
    if (reads != 1 || !(takes(c) & (1 << field))) continue;
    // and by nothing after it (a value the form after writes into the temporary is its own)
    const bool overwritten = (operation(c) || IsCompare(c.Form)) && c.Op[0] == t;
    if (!overwritten && Holds(after[k], temp)) continue;
    p.Carry |= 0x40;
    c.Carry = static_cast<uint8_t>(c.Carry | field << 4);
  }
}

// ---------------------------------------------------------------- element tests

// An element read (one index) whose value only the test of an `and` after it reads, with a `not` between or
// not, is one form with the forms it feeds: the short cut of an `and` it is the left side of (ElemShort), the
// `and` of a chain and its short cut (ElemAndShort), the `and` that only an `if` reads (ElemAndIf). The forms
// keep every step of the ones they stand for (the read, the `not`, the `and` and the test, each with its errors);
// their Boolean forms make no value of the element. A read that keeps values for others or has values kept for
// it, lets go of its array or hands its result on stays as it is.
void TTranslator::ElementTests(TRoutine& r) {
  if (r.Temps == 0 || LiveOut.size() != BlockStart.size()) return;
  const std::vector<uint8_t> target = JumpedTo(r);
  auto alone = [&](int32_t i) { return Alone(r, target, i); };
  // temporary t is read by nothing after node i before it is written again
  auto deadAfter = [&](int32_t i, int32_t t) {
    const int32_t b = BlockOf[static_cast<size_t>(i - r.First)];
    for (int32_t k = Next(r, i); k < r.End && BlockOf[static_cast<size_t>(k - r.First)] == b; k = Next(r, k)) {
      TNode& m = Nodes[static_cast<size_t>(k)];
      bool read = false;
      ForEachRead(m, [&](TOperand& o, bool) { read = read || Temp(r, o) == t; });
      if (read) return false;
      if ((kForms[m.Form].Writes & kFieldD) && Temp(r, m.Op[0]) == t) return true;
    }
    return b >= 0 && !Holds(LiveOut[static_cast<size_t>(b)], t);
  };
  auto held = [&](int32_t i) {
    return std::any_of(Held.begin(), Held.end(), [&](const THeldNodes& h) { return h.Get == i || h.Put == i; });
  };
  for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i)) {
    TNode& n = Nodes[static_cast<size_t>(i)];
    const int32_t t = Temp(r, n.Op[0]);
    // (a read that hands its result to the `and` after it: the `and` goes into the form)
    if (n.Form != fIndexGet || t < 0 || n.DropBase || (n.Carry && n.Carry != 0x40) || n.Shift[0] < -128 ||
        n.Shift[0] > 127 || held(i))
      continue;
    const TOperand e = n.Op[0];
    int32_t j = Next(r, i);
    if (!alone(j)) continue;
    int32_t notSrc = -1;
    if (const TNode& m = Nodes[static_cast<size_t>(j)]; m.Form == fNotJumpIfFalseShort && m.Op[0] == e && m.Op[1] == e) {
      // `not X[I] and ...`: the `not` took the short cut in already
      n.Form = fElemShort;
      n.Flags = 1;
      n.Fused[0] = m.Src;
      n.Target = m.Target;
      Nodes[static_cast<size_t>(j)].Dead = true;
      continue;
    }
    if (const TNode& m = Nodes[static_cast<size_t>(j)]; m.Form == fNot && m.Op[0] == e && m.Op[1] == e) {
      notSrc = m.Src;
      j = Next(r, j);
      if (!alone(j)) continue;
    }
    TNode& m = Nodes[static_cast<size_t>(j)];
    if (n.Carry && (notSrc >= 0 || m.Form != fAnd)) continue;
    std::vector<int32_t> gone;
    if (m.Form == fJumpIfFalseShort && m.Op[1] == e && notSrc < 0) {
      // `X[I] and ...`
      n.Form = fElemShort;
      n.Target = m.Target;
      gone = {j};
    } else if (m.Form == fAnd && !(m.Flags & 0x40) && m.Carry == (n.Carry ? 2 << 4 : 0) && m.Op[2] == e && m.Op[0] == m.Op[1] &&
               Temp(r, m.Op[0]) != t && deadAfter(j, t)) {
      const int32_t k = Next(r, j);
      if (!alone(k)) continue;
      const TNode& test = Nodes[static_cast<size_t>(k)];
      if (test.Form != fJumpIfFalseShort || test.Op[1] != m.Op[0]) continue;
      n.Form = fElemAndShort;
      n.Op[0] = m.Op[0];
      n.Fused[1] = m.Src;
      n.Target = test.Target;
      gone = {j, k};
    } else if (m.Form == fJumpIfFalseAnd && m.Op[2] == e && m.Op[1] != e && deadAfter(j, t)) {
      n.Form = fElemAndIf;
      n.Op[0] = m.Op[1];
      n.Fused[1] = m.Src;
      n.Fused[2] = m.Int;
      n.Target = m.Target;
      gone = {j};
    } else {
      continue;
    }
    n.Flags = notSrc >= 0;
    n.Fused[0] = notSrc;
    n.Carry = 0;
    for (int32_t k = Next(r, i); k <= gone.back(); k = Next(r, k)) Nodes[static_cast<size_t>(k)].Dead = true;
  }
}

// ---------------------------------------------------------------- temporaries among the statics

// A routine that runs once at a time (the main block, the unit's start) keeps its temporaries among the statics,
// where its variables are: its forms then find every operand one way (the SS operand mode).
void TTranslator::StaticTemps(TRoutine& r) {
  std::vector<TOperand> to(static_cast<size_t>(r.Temps), kNoOperand);
  auto move = [&](TOperand& o, bool) {
    const int32_t t = Temp(r, o);
    if (t < 0) return;
    TOperand& s = to[static_cast<size_t>(t)];
    if (s == kNoOperand) {
      P.FStatics.emplace_back();
      s = Static(P.FStatics.size() - 1);
    }
    o = s;
  };
  for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i)) {
    TNode& n = Nodes[static_cast<size_t>(i)];
    ForEachRead(n, move);
    if (kForms[n.Form].Writes & kFieldD) move(n.Op[0], false);
  }
}

// A routine's frame after the rules above: the temporaries its code still names take the lowest of the
// temporaries' slots, in their order, and the frame ends after the last slot a variable or one of them holds. A
// call then sets up, and its return empties, only what the code can use. Variables keep their slots (the host
// and evaluated texts find them by address).
void TTranslator::CompactFrame(TRoutine& r) {
  if (r.Ident <= 0 || r.Temps == 0) return;
  TNode& enter = Nodes[static_cast<size_t>(r.First)];
  if (enter.Dead || enter.Form != fEnter || static_cast<size_t>(enter.Op[1]) + 1 != r.TempOf.size()) return;
  // every operand field once (a list may be shared)
  std::vector<TOperand*> fields;
  auto note = [&](TOperand& o, bool) {
    if (Temp(r, o) >= 0) fields.push_back(&o);
  };
  for (int32_t i = Live(r, r.First); i < r.End; i = Next(r, i)) {
    TNode& n = Nodes[static_cast<size_t>(i)];
    ForEachRead(n, note);
    if (kForms[n.Form].Writes & kFieldD) note(n.Op[0], false);
  }
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  std::vector<uint8_t> used(static_cast<size_t>(r.Temps), 0);
  for (TOperand* o : fields) used[static_cast<size_t>(Temp(r, *o))] = 1;
  std::vector<int32_t> slotOf(static_cast<size_t>(r.Temps), -1);
  int32_t size = 0;
  size_t free = 0;  // the next temporary's slot to hand out
  for (size_t s = 0; s < r.TempOf.size(); ++s) {
    const int32_t t = r.TempOf[s];
    if (t < 0) {
      size = static_cast<int32_t>(s) + 1;
    } else if (used[static_cast<size_t>(t)]) {
      while (r.TempOf[free] < 0) ++free;
      slotOf[static_cast<size_t>(t)] = static_cast<int32_t>(free);
      size = std::max(size, static_cast<int32_t>(free) + 1);
      ++free;
    }
  }
  for (TOperand* o : fields) *o = static_cast<TOperand>(static_cast<uint32_t>(slotOf[static_cast<size_t>(Temp(r, *o))]) << 4);
  enter.Op[1] = size - 1;
  // the slots' numbering changed: nothing after this may ask which temporary a slot holds
  r.TempOf.clear();
  r.Temps = 0;
}

// ---------------------------------------------------------------- the code

// Lays the forms out: a call's arguments beyond its first two in records after it; jumps as distances; two
// halts at the end, so that running off the end stops.
void TTranslator::Emit() {
  std::vector<int32_t> at(Nodes.size() + 1, 0);
  std::vector<TCode>& code = P.FCode;
  code.clear();
  P.FElementTests.clear();
  code.reserve(Nodes.size() + 2);
  // a form of node i (or one that goes with it)
  auto lay = [&](const TNode& n, size_t i) {
    TCode c;
    c.Form = n.Form;
    c.Flags = n.Flags;
    c.Src = n.Src;
    c.D = n.Op[0];
    c.A = n.Op[1];
    c.B = n.Op[2];
    c.X = n.Op[3];
    switch (n.Form) {
      case fIndexGet:
      case fIndexPut:
        c.X = n.Shift[0];
        break;
      case fIndexGet2:
      case fIndexPut2:
        c.Flags = static_cast<uint8_t>(static_cast<int8_t>(n.Shift[0]));
        c.Shift = static_cast<int8_t>(n.Shift[1]);
        break;
      case fEnter: {
        // the frame: its parameters, slots 0 .. A (the compiler uses 0 .. A - 1; the code may name A)
        const int64_t slots = static_cast<int64_t>(n.Op[1]) + 1;
        const int64_t bytes = (slots + n.Op[0]) * static_cast<int64_t>(sizeof(Variant));
        if (bytes > INT32_MAX) throw classlib::Exception("Program too large");
        c.D = n.Op[0];
        c.A = static_cast<int32_t>(slots);
        c.B = static_cast<int32_t>(bytes);
        c.X = n.Int;
        break;
      }
      case fCallName:
        c.A = n.Int;
        c.B = n.Count;
        c.X = n.List;
        // a result that nothing takes an object from: its object is neither kept nor dropped (a member call's
        // where it is called straight)
        if (n.Flags <= 3 && i + 1 < Nodes.size() && !Nodes[i + 1].Dead && Nodes[i + 1].Form == fPopObject &&
            !Pinned[static_cast<size_t>(Nodes[i + 1].Src)])
          c.Flags |= 8;
        break;
      case fCallValue:
      case fIndexGetN:
      case fIndexPutN:
      case fDimArray:
        c.B = n.Count;
        c.X = n.List;
        break;
      case fNewList:
      case fSetListItem:
        c.B = n.Int;
        break;
      case fTry:
        c.X = n.Int;
        c.B = n.Flags;
        break;
      case fJumpF:
        c.B = n.Int;
        break;
      case fJumpIfFalseAnd:
        c.D = n.Int;
        break;
      case fElemShort:
      case fElemAndShort:
      case fElemAndIf:
        c.X = 0;
        c.Shift = static_cast<int8_t>(n.Shift[0]);
        P.FElementTests.push_back({static_cast<int32_t>(code.size()), n.Fused[0], n.Fused[1], n.Fused[2]});
        break;
      case fCall:
        c.A = n.Count > 0 ? P.FLists[static_cast<size_t>(n.List)] : kNoOperand;
        c.B = n.Count > 1 ? P.FLists[static_cast<size_t>(n.List) + 1] : kNoOperand;
        break;
      default: break;
    }
    // the operand mode of the kind forms: the form's own variables (D and A of a value, A of a branch; a move's
    // and a for loop's D; an element's indexes and value) all frame slots or all statics, its other operand (B; a
    // move's and a for loop's A; an element's array) a
    // frame slot or a static (0 .. 3); frame slots and statics mixed otherwise (4); a by-reference parameter's
    // slot among them (5); an integer form's other operand (a for loop's limit) an integer of the code (6, 7: FK,
    // SK); an element form with displaced indexes 8 more
    {
      const uint8_t fields = kForms[n.Form].Reads | kForms[n.Form].Writes;
      const TOperand ops[4] = {c.D, c.A, c.B, c.X};
      auto kind = [](TOperand o) { return o == kNoOperand ? -1 : (o & kRefOperand) ? 2 : (o & kStaticOperand) ? 1 : 0; };
      bool ref = false;
      for (int k = 0; k < 4; ++k)
        if ((fields & (1 << k)) && kind(ops[k]) == 2) ref = true;
      std::vector<TOperand> own, other;
      if (n.Form == fNotJumpIfFalseShort) own = {c.D, c.A};
      else if (IsBranch(n.Form)) own = {c.A}, other = {c.B};
      else if (n.Form == fMove || IsFor(n.Form)) own = {c.D}, other = {c.A};
      else if (n.Form == fIndexGet) own = {c.D, c.B}, other = {c.A};  // the array apart
      else if (n.Form >= fElemShort && n.Form <= fElemAndIf) own = {c.D, c.B}, other = {c.A};
      else if (n.Form == fIndexGet2) own = {c.D, c.B, c.X}, other = {c.A};
      else if (n.Form == fIndexPut) own = {c.A, c.B}, other = {c.D};
      else if (n.Form == fIndexPut2) own = {c.A, c.B, c.X}, other = {c.D};
      else own = {c.D, c.A}, other = {c.B};
      int first = -1, second = 0;
      bool paired = true;
      for (TOperand o : own) {
        if (o == kNoOperand) continue;
        if (first >= 0 && kind(o) != first) paired = false;
        first = kind(o);
      }
      for (TOperand o : other)
        if (o != kNoOperand) second = kind(o);
      c.Spare = ref ? 5 : paired && first >= 0 ? static_cast<uint8_t>(first * 2 + second) : 4;
      // an integer of the code as the other operand of an integer form (FK, SK): the record holds it too, in X
      // (a value's) or in D (a branch's), both unused by these forms
      if ((c.Spare == 1 || c.Spare == 3) && ((n.Form >= fAdd && n.Form <= fCmpGE && n.Form != fDiv) ||
                                             IsCompareBranch(n.Form))) {
        const size_t b = static_cast<size_t>((c.B & ~15) / 16);
        if (b > static_cast<size_t>(P.FGlobalCount) && b < P.FTempStatics && P.FStatics[b].IsFastInt() &&
            !((n.Form == fIDiv || n.Form == fMod) && P.FStatics[b].RawInt() == 0)) {
          (IsBranch(n.Form) ? c.D : c.X) = P.FStatics[b].RawInt();
          c.Spare = c.Spare == 1 ? 6 : 7;
        }
      }
      // an element form whose indexes carry displacements: the modes that add them (8 .. 13)
      if ((n.Shift[0] || n.Shift[1]) && c.Spare <= 5) c.Spare = static_cast<uint8_t>(c.Spare + 8);
      // a carried result (Carry): the field that takes one and whether one goes on, above the mode
      if (n.Carry) c.Spare = static_cast<uint8_t>(c.Spare | n.Carry);
      // a for loop's limit that is a number in the code: the loop reads it from B
      if (IsFor(n.Form) && (c.A & kStaticOperand) && !(c.A & kNoOperand) && (c.A & ~15) / 16 > P.FGlobalCount) {
        const Variant& limit = P.FStatics[static_cast<size_t>((c.A & ~15) / 16)];
        if (limit.IsFastInt()) {
          c.B = limit.RawInt();
          c.Flags = 1;
          if (c.Spare == 1 || c.Spare == 3) c.Spare = c.Spare == 1 ? 6 : 7;
        }
      }
    }
    // a call's distance from the stack's top to the callee's frame: the result place it makes, its arguments
    if (n.Form == fCall) c.Spare = static_cast<uint8_t>(((n.Flags >> 3) & 1) + (n.Flags & 7));
    code.push_back(c);
    if (n.Form == fCall)
      for (int32_t k = 2; k < n.Count; k += 4) {
        TCode e;
        e.Form = fRecord;
        e.Src = n.Src;
        TOperand* f[] = {&e.D, &e.A, &e.B, &e.X};
        for (int32_t j = 0; j < 4 && k + j < n.Count; ++j) *f[j] = P.FLists[static_cast<size_t>(n.List + k + j)];
        code.push_back(e);
      }
  };
  for (size_t i = 0; i < Nodes.size(); ++i) {
    at[i] = static_cast<int32_t>(code.size());
    const TNode& n = Nodes[i];
    if (n.Dead) continue;
    lay(n, i);
    if (n.DropBase) {
      // the element read's base lets go of its share of the array
      TNode drop;
      drop.Form = fMove;
      drop.Src = n.Src;
      drop.Op[0] = n.Op[1];
      drop.Op[1] = Empty;
      lay(drop, i);
    }
  }
  at[Nodes.size()] = static_cast<int32_t>(code.size());
  for (int e = 0; e < 2; ++e) {
    TCode h;
    h.Form = fHalt;
    h.Src = static_cast<int32_t>(Raw.size());
    code.push_back(h);
  }
  // jumps as distances in bytes from their record
  if (code.size() > static_cast<size_t>(INT32_MAX) / sizeof(TCode)) throw classlib::Exception("Program too large");
  for (size_t i = 0; i < Nodes.size(); ++i) {
    const TNode& n = Nodes[i];
    if (n.Dead || n.Target < 0) continue;
    const int32_t from = at[i];
    const int32_t to = at[static_cast<size_t>(std::min<int32_t>(n.Target, static_cast<int32_t>(Nodes.size())))];
    code[static_cast<size_t>(from)].X = (to - from) * static_cast<int32_t>(sizeof(TCode));
  }
  // the element reads that keep an element write's indexes, by their place in the code
  P.FHeldReads.clear();
  for (const THeldNodes& h : Held)
    if (!Nodes[static_cast<size_t>(h.Get)].Dead && !Nodes[static_cast<size_t>(h.Put)].Dead)
      P.FHeldReads.push_back({at[static_cast<size_t>(h.Get)], at[static_cast<size_t>(h.Put)], h.Mask});
  std::sort(P.FHeldReads.begin(), P.FHeldReads.end(), [](const TBinProg::THeldRead& x, const TBinProg::THeldRead& y) {
    return x.Get != y.Get ? x.Get < y.Get : x.Put < y.Put;
  });
  // one entry for a read and a form after it: what later rounds found for them too
  size_t kept = 0;
  for (size_t i = 0; i < P.FHeldReads.size(); ++i)
    if (kept > 0 && P.FHeldReads[kept - 1].Get == P.FHeldReads[i].Get && P.FHeldReads[kept - 1].Put == P.FHeldReads[i].Put)
      P.FHeldReads[kept - 1].Mask |= P.FHeldReads[i].Mask;
    else
      P.FHeldReads[kept++] = P.FHeldReads[i];
  P.FHeldReads.resize(kept);
  // the code's place of every raw instruction
  P.FCodeOf.assign(Raw.size() + 1, at[Nodes.size()]);
  for (size_t i = 0; i <= Raw.size(); ++i)
    if (NodeOf[i] >= 0) P.FCodeOf[i] = at[static_cast<size_t>(NodeOf[i])];
}

}  // namespace script
