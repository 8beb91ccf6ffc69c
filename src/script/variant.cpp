#include "script/variant.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

#include "classlib/sysutils.h"
#include "script/dispatch.h"

// The rule table of the script values, in the tradition of the platform's variants.
//
// Conversions
//   to Integer : Empty 0; Boolean True -1, False 0; integer kinds their value; floats, currency and dates
//                rounded half to even; a text that reads as a number that number; out of the 32-bit range
//                "Arithmetic overflow ..."; Null, arrays, objects and other texts cannot convert. A LongWord
//                gives its two's complement.
//   to LongWord: as to Integer, but up to 4294967295 (a negative Integer gives its two's complement).
//   to Double  : as to Integer, without rounding.
//   to Boolean : Empty False; numbers <> 0; a text "True"/"False" (case ignored) or a number <> 0.
//   to String  : Empty ''; Boolean 'True'/'False'; integers in decimal; floats with 15 significant digits
//                and '.'; texts themselves. Null, arrays and objects cannot convert.
// Operators (after following references)
//   Null with anything gives Null (arithmetic and logic). Arrays, objects and error values cannot take part.
//   +          two texts (an Empty counts as '') concatenate; otherwise numeric.
//   numeric    Empty 0, Boolean -1/0, a text its number. The operands' kinds decide the result's, never its
//              value: two integers of 32 bits or fewer wrap in 32 bits and give an Integer; with an Int64 or a
//              LongWord among them they compute in 64 bits and give an Int64 (a Double past its range); other
//              integer mixes (Booleans, Empty, texts) compute in 64 bits and give an Integer when the result fits
//              32 bits, else an Int64. With a float the result is Double; with currency (and no float)
//              Currency; a date with a number stays a date, two dates subtract to Double.
//   /          always floating; a divisor 0 raises "Floating point division by zero".
//   div, mod   on integers (floats rounded), kinds as above; a divisor 0 raises "Division by zero"; mod takes
//              the dividend's sign.
//   shl, shr   by the left side's kind: an Int64 in 64 bits, a LongWord in 32 bits unsigned (a LongWord),
//              anything else in 32 bits (an Integer); shr does not extend the sign.
//   and, or, xor two Booleans give a Boolean; otherwise bitwise on integers, kinds as for numbers.
//   not        Boolean logical; a text that reads as a Boolean its negation; integers bitwise in their own
//              width (an Int64 an Int64, a LongWord a LongWord, others an Integer).
//   -          (negation) an Int64 or a LongWord gives an Int64; integers of 32 bits wrap.
// Comparison (the variant rules; the script's = and <> take them only where a value of another kind than
// Empty, Null, integer or object takes part: ValuesEqual in bin_prog.h)
//   Empty equals only Empty and is less than anything else; Null equals only Null and is less than anything
//   else but Empty. Two texts by bytes; a text and a number numerically (the text must read as a number);
//   numbers by value (True = -1); two objects are equal when they are the same interface and cannot be ordered;
//   an object equals an integer 0 (nil) when it is nil.

namespace script {

using classlib::IPtr;

// ---------------------------------------------------------------- texts

namespace {

// Records of short texts that were let go, kept for the next texts of their size: a program that builds a text
// for every step of a loop frees one and makes one each time. Records of the first buffers of 16, 32, 48 and 64
// bytes, a few of each, in a list of each through their Data; per thread, as a text made on one thread may go on
// another. Plain data, so that reaching it costs no test of its construction, and no clean-up at a thread's end:
// one registered there would run code of this library after the host unloaded it. The pool of the thread that
// unloads the library or ends the program is freed then; what another thread kept (a few records) stays.
struct TStrRepPool {
  static constexpr size_t kLargest = 64, kKept = 32;
  TStrRep* Free[kLargest / 16];
  uint32_t Count[kLargest / 16];
  bool Closed;
  // The size class of a first buffer of cap bytes (16 to kLargest, a multiple of 16).
  static size_t Class(size_t cap) { return cap / 16 - 1; }
};
constinit thread_local TStrRepPool tStrRepPool = {};

struct TStrRepPoolCloser {
  TStrRepPoolCloser() = default;
  TStrRepPoolCloser(const TStrRepPoolCloser&) = delete;
  TStrRepPoolCloser& operator=(const TStrRepPoolCloser&) = delete;
  ~TStrRepPoolCloser() {
    TStrRepPool& pool = tStrRepPool;
    pool.Closed = true;  // texts let go after this (by values destroyed later at exit) are freed
    for (TStrRep*& head : pool.Free)
      while (head) {
        TStrRep* const next = reinterpret_cast<TStrRep*>(head->Data);
        std::free(head);
        head = next;
      }
  }
};
TStrRepPoolCloser gStrRepPoolCloser;

inline TStrRep* TakePooled(size_t cap) {
  TStrRepPool& pool = tStrRepPool;
  const size_t c = TStrRepPool::Class(cap);
  TStrRep* const r = pool.Free[c];
  if (r) {
    pool.Free[c] = reinterpret_cast<TStrRep*>(r->Data);
    --pool.Count[c];
  }
  return r;
}

inline bool KeepPooled(TStrRep* r) {
  TStrRepPool& pool = tStrRepPool;
  const size_t c = TStrRepPool::Class(r->Capacity);
  if (pool.Count[c] == TStrRepPool::kKept || pool.Closed) return false;
  ++pool.Count[c];
  r->Data = reinterpret_cast<char*>(pool.Free[c]);
  pool.Free[c] = r;
  return true;
}

}  // namespace

// The first buffer lies right behind the record: one allocation per text; a buffer that grows beyond it
// moves to memory of its own.
TStrRep* TStrRep::Create(std::string_view s, size_t reserve) {
  size_t cap = std::max(s.size(), reserve);
  if (cap > 0xFFFFFFF0u - sizeof(TStrRep)) throw classlib::EOutOfMemory("Out of memory");
  void* p = nullptr;
  if (cap <= TStrRepPool::kLargest) {
    cap = (cap + 15) & ~size_t{15};  // the size classes of the pool (at least 16)
    if (cap == 0) cap = 16;
    p = TakePooled(cap);
  }
  if (!p) p = std::malloc(sizeof(TStrRep) + cap);
  if (!p) throw classlib::EOutOfMemory("Out of memory");
  auto* r = new (p) TStrRep;
  r->Capacity = static_cast<uint32_t>(cap);
  r->Data = r->Inline();
  if (!s.empty()) MoveTextBytes(r->Data, s.data(), s.size());
  r->Used = static_cast<uint32_t>(s.size());
  return r;
}

void TStrRep::Grow(size_t need) {
  if (need <= Capacity) return;
  if (need > 0xFFFFFFF0u) throw classlib::EOutOfMemory("Out of memory");
  size_t cap = std::max<size_t>(need, static_cast<size_t>(Capacity) * 2);
  if (cap > 0xFFFFFFF0u) cap = need;
  char* d;
  if (Data == Inline()) {
    d = static_cast<char*>(std::malloc(cap));
    if (d) std::memcpy(d, Data, Used);
  } else {
    d = static_cast<char*>(std::realloc(Data, cap));
  }
  if (!d) throw classlib::EOutOfMemory("Out of memory");
  Data = d;
  Capacity = static_cast<uint32_t>(cap);
}

// One-character texts (a character read from a text, Chr, Copy of one) share a record per byte value, made
// once and never freed: such a value costs no allocation. Their count starts far from 0 and is never the 1 that
// lets a holder write in place, and their Used (0) marks no holder as the buffer's tip, so every change of one
// copies it first. The bytes lie in read-only memory.
namespace {
constexpr char kCharBytes[256] = {
#define B16(h) h, h + 1, h + 2, h + 3, h + 4, h + 5, h + 6, h + 7, h + 8, h + 9, h + 10, h + 11, h + 12, h + 13, h + 14, h + 15
    B16(0), B16(16), B16(32), B16(48), B16(64), B16(80), B16(96), B16(112),
    B16(-128), B16(-112), B16(-96), B16(-80), B16(-64), B16(-48), B16(-32), B16(-16)
#undef B16
};
constexpr int32_t kCharCount = int32_t{1} << 30;
constexpr std::array<TStrRep, 256> MakeCharReps() {
  std::array<TStrRep, 256> reps{};
  for (size_t i = 0; i < reps.size(); ++i)
    reps[i] = TStrRep{kCharCount, 0, 1, const_cast<char*>(&kCharBytes[i])};
  return reps;
}
}  // namespace

constinit std::array<TStrRep, 256> gCharReps = MakeCharReps();

void Variant::SetCharOther(char c) {
  TStrRep* const r = TStrRep::OneChar(c);
  if (OwnsHeap(FType)) ReleaseHeap();
  FType = varString;
  FLen = 1;
  FStr = r;
}

void TStrRep::Release() {
  if (--RefCount == 0) {
    if (IsOneChar()) {
      RefCount = kCharCount;  // shares were counted amiss (texts crossed threads); the record stays
      return;
    }
    if (Data != Inline())
      std::free(Data);
    else if (Capacity <= TStrRepPool::kLargest && KeepPooled(this))
      return;
    std::free(this);
  }
}

Variant::Variant(const char* s) : Variant(std::string_view(s ? s : "")) {}

Variant::Variant(std::string_view s) : FType(varString), FLen(static_cast<uint32_t>(s.size())), FI64(0) {
  FStr = s.empty() ? nullptr : s.size() == 1 ? TStrRep::OneChar(s[0]) : TStrRep::Create(s);
}

Variant Variant::OleStr(std::string_view s) {
  Variant v(s);
  v.FType = varOleStr;
  return v;
}

void Variant::SetTextOther(std::string_view s) {
  Variant t(s);  // made before the old value goes: s may lie in it
  Swap(t);
}

void Variant::AppendTextOther(std::string_view s) {
  if (s.empty()) return;
  size_t need = static_cast<size_t>(FLen) + s.size();
  if (!FStr) {
    FStr = TStrRep::Create(s, 16);
  } else if (FStr->Used == FLen) {
    // The tip of the buffer: others that share it see only their own (shorter or equal) prefix.
    if (s.data() >= FStr->Data && s.data() < FStr->Data + FStr->Capacity) {
      std::string copy(s);  // the appended text lives in this very buffer, which may move
      FStr->Grow(need);
      std::memcpy(FStr->Data + FLen, copy.data(), copy.size());
    } else {
      FStr->Grow(need);
      std::memcpy(FStr->Data + FLen, s.data(), s.size());
    }
    FStr->Used = static_cast<uint32_t>(need);
  } else {
    TStrRep* r = TStrRep::Create(std::string_view(FStr->Data, FLen), need + need / 2);
    std::memcpy(r->Data + FLen, s.data(), s.size());
    r->Used = static_cast<uint32_t>(need);
    FStr->Release();
    FStr = r;
  }
  FLen = static_cast<uint32_t>(need);
}

char* Variant::MutableText() {
  if (FLen == 0) return nullptr;
  if (FStr->RefCount != 1 || FStr->Used != FLen) {
    TStrRep* r = TStrRep::Create(std::string_view(FStr->Data, FLen));
    FStr->Release();
    FStr = r;
  }
  return FStr->Data;
}

// ---------------------------------------------------------------- construction, copy, release

Variant Variant::Smallint(int16_t v) {
  Variant r = Typed(varSmallint);
  r.FI16 = v;
  return r;
}
Variant Variant::ShortInt(int8_t v) {
  Variant r = Typed(varShortInt);
  r.FI32 = v;
  return r;
}
Variant Variant::Byte(uint8_t v) {
  Variant r = Typed(varByte);
  r.FI32 = v;
  return r;
}
Variant Variant::Word(uint16_t v) {
  Variant r = Typed(varWord);
  r.FI32 = v;
  return r;
}
Variant Variant::LongWord(uint32_t v) {
  Variant r = Typed(varLongWord);
  r.FI64 = v;
  return r;
}
Variant Variant::Int64(int64_t v) {
  Variant r = Typed(varInt64);
  r.FI64 = v;
  return r;
}
Variant Variant::Single(float v) {
  Variant r = Typed(varSingle);
  r.FSgl = v;
  return r;
}
Variant Variant::Currency(int64_t scaled) {
  Variant r = Typed(varCurrency);
  r.FI64 = scaled;
  return r;
}
Variant Variant::Date(double v) {
  Variant r = Typed(varDate);
  r.FDbl = v;
  return r;
}
Variant Variant::Error(int32_t code) {
  Variant r = Typed(varError);
  r.FI32 = code;
  return r;
}

Variant::Variant(IDispatch* d) : FType(varDispatch), FLen(0), FI64(0) {
  FDisp = d;
  if (d) d->AddRef();
}

Variant Variant::Unknown(classlib::IInterface* u) {
  Variant r = Typed(varUnknown);
  r.FUnk = u;
  if (u) u->AddRef();
  return r;
}

// An array value always holds a block (the machine's element forms take it without a test): no block, no array.
Variant Variant::Array(TVarArray* a) {
  if (!a) return Variant();
  Variant r = Typed(varArray | varVariant);
  r.FArr = a;
  ++a->RefCount;
  return r;
}

namespace {
// one thread at a time, as the shares themselves: a plain add
std::atomic<uint64_t> gSharesTaken{0};
[[gnu::always_inline]] inline void CountShare() {
  gSharesTaken.store(gSharesTaken.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
}  // namespace

uint64_t ArraySharesTaken() { return gSharesTaken.load(std::memory_order_relaxed); }

void Variant::AssignOther(const Variant& o) {
  const Variant& s = o.Deref();
  if (!OwnsHeap(s.FType) && !OwnsHeap(FType)) {
    FType = s.FType;
    FLen = s.FLen;
    FI64 = s.FI64;
  } else if (!SameValue(s)) {
    *this = s;
  }  // else this value holds that very share already (a text constant loaded again in a loop)
}

void Variant::AddShare() noexcept {
  switch (FType) {
    case varString:
    case varOleStr:
      if (FStr) ++FStr->RefCount;
      break;
    case varDispatch:
      if (FDisp) FDisp->AddRef();
      break;
    case varUnknown:
      if (FUnk) FUnk->AddRef();
      break;
    default:
      if ((FType & varArray) && !(FType & varByRef)) {
        ++FArr->RefCount;
        CountShare();
      }
      break;
  }
}

void Variant::ReleaseHeap() noexcept {
  switch (FType) {
    case varString:
    case varOleStr:
      if (FStr) FStr->Release();
      break;
    case varDispatch:
      if (FDisp) FDisp->Release();
      break;
    case varUnknown:
      if (FUnk) FUnk->Release();
      break;
    default:
      if ((FType & varArray) && !(FType & varByRef) && --FArr->RefCount == 0) delete FArr;
      break;
  }
  FI64 = 0;
}

bool Variant::IsNumeric() const {
  switch (FType) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

std::string Variant::TypeName() const {
  uint16_t t = FType;
  std::string prefix;
  if (t & varArray) prefix = "Array ";
  if (t & varByRef) return "Reference";
  switch (t & varTypeMask) {
    case varEmpty: return prefix + "Empty";
    case varNull: return prefix + "Null";
    case varSmallint: return prefix + "Smallint";
    case varInteger: return prefix + "Integer";
    case varSingle: return prefix + "Single";
    case varDouble: return prefix + "Double";
    case varCurrency: return prefix + "Currency";
    case varDate: return prefix + "Date";
    case varOleStr: return prefix + "OleStr";
    case varDispatch: return prefix + "Dispatch";
    case varError: return prefix + "Error";
    case varBoolean: return prefix + "Boolean";
    case varVariant: return prefix + "Variant";
    case varUnknown: return prefix + "Unknown";
    case varShortInt: return prefix + "ShortInt";
    case varByte: return prefix + "Byte";
    case varWord: return prefix + "Word";
    case varLongWord: return prefix + "LongWord";
    case varInt64: return prefix + "Int64";
    case varString: return prefix + "String";
    default: return prefix + "Unknown";
  }
}

// ---------------------------------------------------------------- arrays

namespace {
constexpr size_t kHugePage = size_t{2} << 20;  // a huge page on x86-64: large blocks are whole numbers of them
}

void* AllocateElements(size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  // Mapped on its own, aligned to a huge page: the slack before and after the aligned block is given back.
  const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (at + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (start > at) munmap(raw, start - at);
  munmap(reinterpret_cast<void*>(start + size), kHugePage - (start - at));  // the slack left after the block
  madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);  // a hint: without huge pages it works all the same
  return reinterpret_cast<void*>(start);
}

void FreeElements(void* p, size_t bytes) noexcept {
  if (bytes < kHugePage) {
    ::operator delete(p);
    return;
  }
  munmap(p, (bytes + kHugePage - 1) & ~(kHugePage - 1));
}

TVarArray* TVarArray::Create(const std::vector<TVarBound>& bounds) {
  uint64_t total = 1;
  for (const auto& b : bounds) {
    if (b.Count < 0) throw EVariantError("Error creating variant or safe array");
    total *= static_cast<uint64_t>(b.Count);
    if (total > (1u << 26)) throw EVariantError("Error creating variant or safe array");
  }
  auto a = std::make_unique<TVarArray>();
  a->RefCount = 0;  // Variant::Array takes the first share
  a->Bounds = bounds;
  a->Dims = static_cast<int32_t>(bounds.size());
  for (size_t k = 0; k < bounds.size() && k < 2; ++k) a->Near[k] = {bounds[k].Low, bounds[k].Count};
  try {
    a->Data.resize(bounds.empty() ? 0 : static_cast<size_t>(total));
  } catch (const std::bad_alloc&) {
    throw EVariantError("Error creating variant or safe array");
  }
  return a.release();
}

namespace {
std::atomic<uint64_t> gElementsCopied{0};
}  // namespace

uint64_t ArrayElementsCopied() { return gElementsCopied.load(std::memory_order_relaxed); }

TVarArray* TVarArray::Clone() const {
  gElementsCopied.fetch_add(Data.size(), std::memory_order_relaxed);
  auto* a = new TVarArray;
  a->RefCount = 0;
  a->Bounds = Bounds;
  a->Dims = Dims;
  a->Near[0] = Near[0];
  a->Near[1] = Near[1];
  a->Data = Data;
  return a;
}

Variant* TVarArray::Element(const int32_t* indexes, int count) {
  if (count != DimCount() || count == 0) return nullptr;
  size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    int64_t k = static_cast<int64_t>(indexes[i]) - Bounds[i].Low;
    if (k < 0 || k >= Bounds[i].Count) return nullptr;
    pos = pos * static_cast<size_t>(Bounds[i].Count) + static_cast<size_t>(k);
  }
  return &Data[pos];
}

TVarArray* UniqueArray(Variant& v) {
  Variant& t = v.Deref();
  if (!t.IsArray()) return nullptr;
  TVarArray* a = t.RawArray();
  if (a->RefCount > 1) t = Variant::Array(a->Clone());
  return t.RawArray();
}

// ---------------------------------------------------------------- conversions

[[noreturn]] void VarCastError(const Variant& from, const char* toTypeName) {
  throw EVariantError(classlib::Format("Could not convert variant of type (%s) into type (%s)",
                                       {from.TypeName(), toTypeName}));
}

[[noreturn]] void VarInvalidOp() { throw EVariantError("Invalid variant operation"); }

[[noreturn]] static void VarOverflow(const Variant& from, const char* toTypeName) {
  throw EVariantError(classlib::Format("Arithmetic overflow converting variant of type (%s) into type (%s)",
                                       {from.TypeName(), toTypeName}));
}

bool TryTextToBool(std::string_view s, bool& value) {
  std::string t = classlib::Trim(s);
  if (classlib::SameText(t, "True")) {
    value = true;
    return true;
  }
  if (classlib::SameText(t, "False")) {
    value = false;
    return true;
  }
  Variant n;
  if (TryTextToNumber(t, n)) {
    value = n.IsFastInt() ? n.RawInt() != 0 : n.RawDouble() != 0;
    return true;
  }
  return false;
}

bool TryTextToNumber(std::string_view s, Variant& value) {
  std::string t = classlib::Trim(s);
  if (t.empty()) return false;
  int64_t i = 0;
  if (classlib::Val(t, i) == 0) {
    if (i >= INT32_MIN && i <= INT32_MAX)
      value = Variant(static_cast<int32_t>(i));
    else
      value = Variant::Int64(i);
    return true;
  }
  double d = 0;
  if (classlib::Val(t, d) == 0) {
    value = Variant(d);
    return true;
  }
  return false;
}

namespace {
// Rounds half to even, as the platform's float-to-integer conversion of variants does.
bool RoundToInt64(double d, int64_t& out) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
  out = static_cast<int64_t>(std::nearbyint(d));
  return true;
}
}  // namespace

int64_t Variant::AsInt64() const {
  const Variant& v = Deref();
  switch (v.FType) {
    case varEmpty: return 0;
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: return v.FI32;
    case varSmallint: return v.FI16;
    case varBoolean: return v.FI16 != 0 ? -1 : 0;
    case varLongWord:
    case varInt64: return v.FI64;
    case varSingle:
    case varDouble:
    case varDate: {
      double d = v.FType == varSingle ? v.FSgl : v.FDbl;
      int64_t r;
      if (!RoundToInt64(d, r)) VarOverflow(v, "Int64");
      return r;
    }
    case varCurrency: {
      // banker's rounding of the scaled value
      int64_t q = v.FI64 / 10000, rem = v.FI64 % 10000;
      if (rem > 5000 || (rem == 5000 && (q & 1))) ++q;
      if (rem < -5000 || (rem == -5000 && (q & 1))) --q;
      return q;
    }
    case varString:
    case varOleStr: {
      Variant n;
      if (!TryTextToNumber(v.TextView(), n)) VarCastError(v, "Int64");
      return n.AsInt64();
    }
    default: VarCastError(v, "Int64");
  }
}

namespace {
// The whole number a 32-bit ordinal takes from a value that is no text (v followed), in the range lo..hi; a
// value outside it, a real beyond the 64-bit range too, is an overflow into toTypeName.
int64_t Ordinal32(const Variant& v, int64_t lo, int64_t hi, const char* toTypeName) {
  if (v.VType() == varNull || v.IsArray() || v.IsInterface() || v.VType() == varError) VarCastError(v, toTypeName);
  int64_t r;
  if (v.VType() == varDouble || v.VType() == varSingle || v.VType() == varDate) {
    const double d = v.VType() == varSingle ? v.RawSingle() : v.RawDouble();
    if (!RoundToInt64(d, r)) VarOverflow(v, toTypeName);
  } else {
    r = v.AsInt64();
  }
  if (r < lo || r > hi) VarOverflow(v, toTypeName);
  return r;
}
}  // namespace

int32_t Variant::AsInteger() const {
  const Variant& v = Deref();
  if (v.FType == varInteger) return v.FI32;
  if (v.IsText()) {
    Variant n;
    if (!TryTextToNumber(v.TextView(), n)) VarCastError(v, "Integer");
    return n.AsInteger();
  }
  if (v.FType == varLongWord) return static_cast<int32_t>(static_cast<uint32_t>(v.FI64));
  return static_cast<int32_t>(Ordinal32(v, INT32_MIN, INT32_MAX, "Integer"));
}

uint32_t Variant::AsLongWord() const {
  const Variant& v = Deref();
  if (v.FType == varInteger) return static_cast<uint32_t>(v.FI32);
  if (v.IsText()) {
    Variant n;
    if (!TryTextToNumber(v.TextView(), n)) VarCastError(v, "LongWord");
    return n.AsLongWord();
  }
  return static_cast<uint32_t>(Ordinal32(v, INT32_MIN, UINT32_MAX, "LongWord"));
}

double Variant::AsDouble() const {
  const Variant& v = Deref();
  switch (v.FType) {
    case varEmpty: return 0;
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: return v.FI32;
    case varSmallint: return v.FI16;
    case varBoolean: return v.FI16 != 0 ? -1 : 0;
    case varLongWord:
    case varInt64: return static_cast<double>(v.FI64);
    case varSingle: return v.FSgl;
    case varDouble:
    case varDate: return v.FDbl;
    case varCurrency: return static_cast<double>(v.FI64) / 10000.0;
    case varString:
    case varOleStr: {
      Variant n;
      if (!TryTextToNumber(v.TextView(), n)) VarCastError(v, "Double");
      return n.AsDouble();
    }
    default: VarCastError(v, "Double");
  }
}

int64_t Variant::AsCurrency() const {
  const Variant& v = Deref();
  if (v.FType == varCurrency) return v.FI64;
  double d = v.AsDouble() * 10000.0;
  int64_t r;
  if (!RoundToInt64(d, r)) VarOverflow(v, "Currency");
  return r;
}

bool Variant::AsBoolean() const {
  const Variant& v = Deref();
  switch (v.FType) {
    case varEmpty: return false;
    case varBoolean: return v.FI16 != 0;
    case varString:
    case varOleStr: {
      bool b;
      if (!TryTextToBool(v.TextView(), b)) VarCastError(v, "Boolean");
      return b;
    }
    default:
      if (v.IsNumeric()) return v.FType == varCurrency ? v.FI64 != 0 : v.AsDouble() != 0;
      VarCastError(v, "Boolean");
  }
}

static std::string CurrencyToText(int64_t scaled) {
  bool neg = scaled < 0;
  uint64_t u = neg ? 0ULL - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string s = classlib::UIntToStr(u / 10000);
  uint64_t frac = u % 10000;
  if (frac) {
    std::string f = classlib::UIntToStr(frac);
    f.insert(0, 4 - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return neg ? "-" + s : s;
}

static std::string DateToText(double d) {
  // Days since 1899-12-30, the fraction the time of day.
  int64_t days = static_cast<int64_t>(std::floor(d));
  double frac = d - static_cast<double>(days);
  // civil-from-days (1899-12-30 is day 0)
  int64_t z = days - 25569 + 719468;  // relative to 1970-01-01 (day 25569), then the civil calendar
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t dd = doy - (153 * mp + 2) / 5 + 1;
  int64_t mm = mp < 10 ? mp + 3 : mp - 9;
  if (mm <= 2) ++y;
  std::string s = classlib::Format("%.4d-%.2d-%.2d", {static_cast<long long>(y), static_cast<long long>(mm),
                                                       static_cast<long long>(dd)});
  int64_t secs = static_cast<int64_t>(std::llround(frac * 86400.0));
  if (secs > 0 && secs < 86400)
    s += classlib::Format(" %.2d:%.2d:%.2d", {static_cast<long long>(secs / 3600),
                                              static_cast<long long>(secs / 60 % 60),
                                              static_cast<long long>(secs % 60)});
  return s;
}

std::string Variant::AsString() const {
  const Variant& v = Deref();
  switch (v.FType) {
    case varEmpty: return {};
    case varString:
    case varOleStr: return std::string(v.TextView());
    case varBoolean: return v.FI16 != 0 ? "True" : "False";
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: return classlib::IntToStr(v.FI32);
    case varSmallint: return classlib::IntToStr(v.FI16);
    case varLongWord:
    case varInt64: return classlib::IntToStr(v.FI64);
    case varSingle: return classlib::FloatToStrF(v.FSgl, classlib::ffGeneral, 7, 0);
    case varDouble: return classlib::FloatToStr(v.FDbl);
    case varCurrency: return CurrencyToText(v.FI64);
    case varDate: return DateToText(v.FDbl);
    default: VarCastError(v, "String");
  }
}

IPtr<IDispatch> Variant::AsDispatch() const {
  const Variant& v = Deref();
  if (v.FType == varDispatch) return IPtr<IDispatch>(v.FDisp);
  if (v.FType == varUnknown && v.FUnk) return classlib::Supports<IDispatch>(v.FUnk);
  return {};
}

IPtr<classlib::IInterface> Variant::AsUnknown() const {
  const Variant& v = Deref();
  if (v.FType == varDispatch) return IPtr<classlib::IInterface>(v.FDisp);
  if (v.FType == varUnknown) return IPtr<classlib::IInterface>(v.FUnk);
  return {};
}

// ---------------------------------------------------------------- operators

namespace {

enum class TNumClass { Int, Double, Currency, Date };

struct TNum {
  TNumClass Cls = TNumClass::Int;
  int64_t I = 0;
  double D = 0;
};

TNum ToNum(const Variant& v) {
  TNum n;
  switch (v.VType()) {
    case varEmpty: return n;
    case varBoolean: n.I = v.RawBool() ? -1 : 0; return n;
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: n.I = v.RawInt(); return n;
    case varSmallint: n.I = v.RawSmall(); return n;
    case varLongWord:
    case varInt64: n.I = v.RawInt64(); return n;
    case varSingle: n.Cls = TNumClass::Double; n.D = v.RawSingle(); return n;
    case varDouble: n.Cls = TNumClass::Double; n.D = v.RawDouble(); return n;
    case varDate: n.Cls = TNumClass::Date; n.D = v.RawDouble(); return n;
    case varCurrency: n.Cls = TNumClass::Currency; n.I = v.RawInt64(); return n;
    case varString:
    case varOleStr: {
      Variant t;
      if (!TryTextToNumber(v.TextView(), t)) VarCastError(v, "Double");
      return ToNum(t);
    }
    default: VarInvalidOp();
  }
}

double NumDouble(const TNum& n) {
  switch (n.Cls) {
    case TNumClass::Int: return static_cast<double>(n.I);
    case TNumClass::Currency: return static_cast<double>(n.I) / 10000.0;
    default: return n.D;
  }
}

int64_t NumInt(const TNum& n) {
  switch (n.Cls) {
    case TNumClass::Int: return n.I;
    case TNumClass::Currency: return Variant::Currency(n.I).AsInt64();
    default: {
      int64_t r;
      if (!RoundToInt64(n.D, r)) throw EVariantError("Invalid variant operation");
      return r;
    }
  }
}

// An Int64 or a LongWord: an integer result of an operation on one is an Int64 whatever its value. A text has no
// integer kind of its own (its number's size decides).
bool IsWideKind(uint16_t t) { return t == varInt64 || t == varLongWord; }

// An integer result: an Int64 where a wide operand took part, else the narrowest kind that holds it.
Variant IntResult(int64_t r, bool wide) {
  if (!wide && r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int32_t>(r));
  return Variant::Int64(r);
}

bool IsIntegerKind(uint16_t t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varBoolean:
    case varEmpty: return true;
    default: return false;
  }
}

// Integers of 32 bits or fewer. Arithmetic on two of them wraps around in 32 bits, as the interpreter's
// integer fast path does, so a small integer (a constant of a loaded program, a host's result) computes
// exactly as an integer would.
bool IsInt32Kind(uint16_t t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: return true;
    default: return false;
  }
}

void CheckOperand(const Variant& v) {
  if (v.IsArray() || v.IsInterface() || v.VType() == varError || v.IsByRef()) VarInvalidOp();
}

}  // namespace

void VarBinaryOp(Variant& leftSlot, const Variant& rightIn, TVarOp op) {
  Variant& left = leftSlot.Deref();
  const Variant& right = rightIn.Deref();
  if (left.IsNull() || right.IsNull()) {
    CheckOperand(left.IsNull() ? right : left);
    left = Variant::Null();
    return;
  }
  CheckOperand(left);
  CheckOperand(right);
  if (op == TVarOp::Add && (left.IsText() || left.IsEmpty()) && (right.IsText() || right.IsEmpty()) &&
      (left.IsText() || right.IsText())) {
    if (left.IsEmpty()) {
      left = right;
      if (left.VType() == varOleStr) left = Variant(left.TextView());
      return;
    }
    if (&left == &right) {
      std::string copy(right.TextView());
      left.AppendText(copy);
    } else {
      left.AppendText(right.TextView());
    }
    if (right.VType() != varOleStr && left.VType() == varOleStr) {
      Variant t(left.TextView());
      left = std::move(t);
    }
    return;
  }
  if (op == TVarOp::And || op == TVarOp::Or || op == TVarOp::Xor) {
    if (left.IsBoolean() && right.IsBoolean()) {
      bool a = left.RawBool(), b = right.RawBool();
      left.SetBool(op == TVarOp::And ? (a && b) : op == TVarOp::Or ? (a || b) : (a != b));
      return;
    }
    const int64_t a = NumInt(ToNum(left)), b = NumInt(ToNum(right));
    const int64_t r = op == TVarOp::And ? (a & b) : op == TVarOp::Or ? (a | b) : (a ^ b);
    left = IntResult(r, IsWideKind(left.VType()) || IsWideKind(right.VType()));
    return;
  }
  if (IsInt32Kind(left.VType()) && IsInt32Kind(right.VType()) &&
      (op == TVarOp::Add || op == TVarOp::Subtract || op == TVarOp::Multiply || op == TVarOp::IntDivide ||
       op == TVarOp::Modulus)) {
    auto x = static_cast<uint32_t>(left.AsInteger()), y = static_cast<uint32_t>(right.AsInteger());
    auto sx = static_cast<int32_t>(x), sy = static_cast<int32_t>(y);
    uint32_t r;
    switch (op) {
      case TVarOp::Add: r = x + y; break;
      case TVarOp::Subtract: r = x - y; break;
      case TVarOp::Multiply: r = x * y; break;
      default:
        if (sy == 0) throw classlib::EDivByZero("Division by zero");
        if (sy == -1) r = op == TVarOp::IntDivide ? 0u - x : 0u;
        else r = static_cast<uint32_t>(op == TVarOp::IntDivide ? sx / sy : sx % sy);
        break;
    }
    left = Variant(static_cast<int32_t>(r));
    return;
  }
  TNum a = ToNum(left), b = ToNum(right);
  switch (op) {
    case TVarOp::ShiftLeft:
    case TVarOp::ShiftRight: {
      int64_t x = NumInt(a), n = NumInt(b);
      if (left.VType() == varInt64) {
        auto u = static_cast<uint64_t>(x);
        int s = static_cast<int>(n & 63);
        left = Variant::Int64(static_cast<int64_t>(op == TVarOp::ShiftLeft ? u << s : u >> s));
      } else {
        auto u = static_cast<uint32_t>(x);
        int s = static_cast<int>(n & 31);
        u = op == TVarOp::ShiftLeft ? u << s : u >> s;
        left = left.VType() == varLongWord ? Variant::LongWord(u) : Variant(static_cast<int32_t>(u));
      }
      return;
    }
    case TVarOp::IntDivide:
    case TVarOp::Modulus: {
      int64_t x = NumInt(a), y = NumInt(b);
      const bool wide = IsWideKind(left.VType()) || IsWideKind(right.VType());
      if (y == 0) throw classlib::EDivByZero("Division by zero");
      if (x == INT64_MIN && y == -1) {
        left = IntResult(op == TVarOp::IntDivide ? INT64_MIN : 0, wide);
        return;
      }
      left = IntResult(op == TVarOp::IntDivide ? x / y : x % y, wide);
      return;
    }
    case TVarOp::Divide: {
      double y = NumDouble(b);
      if (y == 0) throw classlib::EZeroDivide("Floating point division by zero");
      left = Variant(NumDouble(a) / y);
      return;
    }
    default: break;
  }
  // + - *
  if (a.Cls == TNumClass::Int && b.Cls == TNumClass::Int) {
    int64_t r;
    bool overflow = op == TVarOp::Add        ? __builtin_add_overflow(a.I, b.I, &r)
                    : op == TVarOp::Subtract ? __builtin_sub_overflow(a.I, b.I, &r)
                                             : __builtin_mul_overflow(a.I, b.I, &r);
    if (!overflow) {
      left = IntResult(r, IsWideKind(left.VType()) || IsWideKind(right.VType()));
      return;
    }
    a.Cls = b.Cls = TNumClass::Double;
    a.D = static_cast<double>(a.I);
    b.D = static_cast<double>(b.I);
  }
  bool anyDouble = a.Cls == TNumClass::Double || b.Cls == TNumClass::Double;
  bool anyDate = a.Cls == TNumClass::Date || b.Cls == TNumClass::Date;
  if (!anyDouble && !anyDate && (a.Cls == TNumClass::Currency || b.Cls == TNumClass::Currency)) {
    int64_t x = a.Cls == TNumClass::Currency ? a.I : a.I * 10000;
    int64_t y = b.Cls == TNumClass::Currency ? b.I : b.I * 10000;
    if (op == TVarOp::Multiply) {
      double r = static_cast<double>(x) * static_cast<double>(y) / 10000.0;
      int64_t ri;
      if (!RoundToInt64(r, ri)) throw EVariantError("Arithmetic overflow");
      left = Variant::Currency(ri);
    } else {
      left = Variant::Currency(op == TVarOp::Add ? x + y : x - y);
    }
    return;
  }
  double x = NumDouble(a), y = NumDouble(b);
  double r = op == TVarOp::Add ? x + y : op == TVarOp::Subtract ? x - y : x * y;
  if (anyDate && !(op == TVarOp::Subtract && a.Cls == TNumClass::Date && b.Cls == TNumClass::Date) &&
      op != TVarOp::Multiply)
    left = Variant::Date(r);
  else
    left = Variant(r);
}

void VarNegate(Variant& slot) {
  Variant& v = slot.Deref();
  if (v.IsNull()) return;
  CheckOperand(v);
  if (IsInt32Kind(v.VType())) {
    v = Variant(static_cast<int32_t>(0u - static_cast<uint32_t>(v.AsInteger())));
    return;
  }
  TNum n = ToNum(v);
  switch (n.Cls) {
    case TNumClass::Int:
      v = n.I == INT64_MIN ? Variant(-static_cast<double>(n.I)) : IntResult(-n.I, IsWideKind(v.VType()));
      return;
    case TNumClass::Currency: v = Variant::Currency(-n.I); return;
    case TNumClass::Date: v = Variant::Date(-n.D); return;
    default: v = Variant(-n.D); return;
  }
}

void VarNot(Variant& slot) {
  Variant& v = slot.Deref();
  if (v.IsNull()) return;
  CheckOperand(v);
  if (v.IsBoolean()) {
    v.SetBool(!v.RawBool());
    return;
  }
  if (v.IsText()) {
    // a text that reads as a Boolean, trimmed, looked at where it lies: it is read for every `not` of such a text
    const std::string_view t = classlib::TrimmedView(v.TextView());
    const bool isTrue = classlib::SameText(t, "True");
    if (isTrue || classlib::SameText(t, "False")) {
      v.SetBool(!isTrue);
      return;
    }
  }
  int64_t i = NumInt(ToNum(v));
  if (v.VType() == varInt64)
    v = Variant::Int64(~i);
  else if (v.VType() == varLongWord)
    v = Variant::LongWord(~static_cast<uint32_t>(i));
  else
    v = Variant(static_cast<int32_t>(~static_cast<uint32_t>(i)));
}

namespace {

// Where Empty or Null takes part: below, equal or above (-1, 0, 1); 2 when neither does.
int CompareNothing(const Variant& a, const Variant& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
  return 2;
}

}  // namespace

int VarCompare(const Variant& ain, const Variant& bin) {
  const Variant& a = ain.Deref();
  const Variant& b = bin.Deref();
  if (const int r = CompareNothing(a, b); r != 2) return r;
  if (a.IsInterface() && b.IsInterface()) {
    if (a.AsUnknown().Get() == b.AsUnknown().Get()) return 0;
    VarInvalidOp();
  }
  CheckOperand(a);
  CheckOperand(b);
  if (a.IsText() && b.IsText()) {
    int r = a.TextView().compare(b.TextView());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  if (IsIntegerKind(a.VType()) && IsIntegerKind(b.VType())) {
    int64_t x = a.AsInt64(), y = b.AsInt64();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  TNum x = ToNum(a), y = ToNum(b);
  if (x.Cls == TNumClass::Int && y.Cls == TNumClass::Int) return x.I < y.I ? -1 : (x.I > y.I ? 1 : 0);
  if (x.Cls == TNumClass::Currency && y.Cls == TNumClass::Currency) return x.I < y.I ? -1 : (x.I > y.I ? 1 : 0);
  double dx = NumDouble(x), dy = NumDouble(y);
  return dx < dy ? -1 : (dx > dy ? 1 : 0);
}

bool VarEquals(const Variant& ain, const Variant& bin) {
  const Variant& a = ain.Deref();
  const Variant& b = bin.Deref();
  if (const int r = CompareNothing(a, b); r != 2) return r == 0;
  if (a.IsInterface() || b.IsInterface()) {
    if (a.IsInterface() && b.IsInterface()) return a.AsUnknown().Get() == b.AsUnknown().Get();
    // an interface equals an integer 0 (nil, a nil pointer's handle) when it is nil, and no other number
    const Variant& other = a.IsInterface() ? b : a;
    const Variant& intf = a.IsInterface() ? a : b;
    if (IsIntegerKind(other.VType()) && other.AsInt64() == 0) return !intf.AsUnknown();
    VarInvalidOp();
  }
  return VarCompare(a, b) == 0;
}

bool VarAssigned(const Variant& vin) {
  const Variant& v = vin.Deref();
  if (v.IsEmpty() || v.IsNull()) return false;
  if (v.IsInterface()) return static_cast<bool>(v.AsUnknown());
  return v.AsInt64() != 0;
}

Variant LengthValue(uint64_t n) {
  return n <= static_cast<uint64_t>(INT32_MAX) ? Variant(static_cast<int32_t>(n)) : Variant::Int64(static_cast<int64_t>(n));
}

}  // namespace script
