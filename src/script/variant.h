#pragma once
// Variant: the script engine's value. Sixteen bytes: a type tag and an 8-byte payload, with the automation
// type numbers of the platform it stands in for. Texts are UTF-8 bytes; an 8-bit text (varString) and a wide
// text (varOleStr) hold the same bytes and differ only in their tag (the compiled-program format tells them
// apart). Texts and arrays are shared between copies and copied on the first write; a text is an append
// buffer that several values may share as prefixes, so S := S + X appends in place even while another
// value still holds the old S (appending by a copy that is the buffer's tip never moves shared bytes).
//
// The values are used from one thread at a time (the host's main thread); the shares are counted without
// atomics.

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/exception.h"
#include "classlib/interfaces.h"
#include "classlib/utf16.h"

namespace script {

using classlib::HRESULT;

// Type tags (the automation numbering).
enum TVarType : uint16_t {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varDispatch = 0x0009,
  varError = 0x000A,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varUnknown = 0x000D,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varString = 0x0100,
  varArray = 0x2000,
  varByRef = 0x4000,
  varTypeMask = 0x0FFF,
};

class IDispatch;
struct TStrRep;
struct TVarArray;

class EVariantError : public classlib::EVariantError {
 public:
  using classlib::EVariantError::EVariantError;
};

class Variant {
 public:
  Variant() noexcept : FType(varEmpty), FLen(0), FI64(0) {}
  Variant(int32_t v) noexcept : FType(varInteger), FLen(0), FI64(static_cast<uint32_t>(v)) {}
  Variant(double v) noexcept : FType(varDouble), FLen(0), FDbl(v) {}
  Variant(bool v) noexcept : FType(varBoolean), FLen(0), FI64(v ? 0xFFFF : 0) {}
  Variant(const char* s);
  Variant(std::string_view s);
  Variant(const std::string& s) : Variant(std::string_view(s)) {}
  Variant(IDispatch* d);
  Variant(const classlib::IPtr<IDispatch>& d) : Variant(d.Get()) {}
  Variant(const Variant& o) noexcept : FType(o.FType), FLen(o.FLen), FI64(o.FI64) {
    if (OwnsHeap(FType)) AddShare();
  }
  Variant(Variant&& o) noexcept : FType(o.FType), FLen(o.FLen), FI64(o.FI64) {
    o.FType = varEmpty;
    o.FI64 = 0;
  }
  ~Variant() {
    if (OwnsHeap(FType)) ReleaseHeap();
  }
  Variant& operator=(const Variant& o) {
    if (this != &o) {
      Variant t(o);
      Swap(t);
    }
    return *this;
  }
  Variant& operator=(Variant&& o) noexcept {
    Variant t(std::move(o));
    Swap(t);
    return *this;
  }
  void Swap(Variant& o) noexcept {
    std::swap(FType, o.FType);
    std::swap(FLen, o.FLen);
    std::swap(FI64, o.FI64);
  }

  // ---- construction of the other kinds ----
  static Variant Null() { return Typed(varNull); }
  static Variant Empty() { return {}; }
  static Variant Int(int32_t v) { return Variant(v); }
  static Variant Smallint(int16_t v);
  static Variant ShortInt(int8_t v);
  static Variant Byte(uint8_t v);
  static Variant Word(uint16_t v);
  static Variant LongWord(uint32_t v);
  static Variant Int64(int64_t v);
  static Variant Single(float v);
  static Variant Currency(int64_t scaled);  // value times 10000
  static Variant Date(double v);
  static Variant Error(int32_t code);
  static Variant OleStr(std::string_view s);  // a wide text
  static Variant Unknown(classlib::IInterface* u);
  static Variant Array(TVarArray* a);  // takes a share of a; Empty for nil
  // A reference to another value (varVariant | varByRef); target must outlive the reference.
  static Variant Ref(Variant* target);

  // ---- inspection ----
  uint16_t VType() const { return FType; }
  uint16_t BaseType() const { return FType & varTypeMask; }
  bool IsEmpty() const { return FType == varEmpty; }
  bool IsNull() const { return FType == varNull; }
  bool IsFastInt() const { return FType == varInteger; }
  bool IsBoolean() const { return FType == varBoolean; }
  // Texts, interfaces and arrays hold a share of something; every other tag is plain data, and so is a
  // reference (it borrows its target). These are the tags below 0x100 that do.
  static constexpr uint32_t kSharedTags = 1u << varOleStr | 1u << varDispatch | 1u << varUnknown;
  // Neither tag holds a share or a reference: a copy is field by field (Booleans among them).
  static bool IsSmallPair(uint16_t a, uint16_t b) {
    return (a | b) <= 0xFF && !(((kSharedTags >> (a & 31)) | (kSharedTags >> (b & 31))) & 1u);
  }
  bool IsText() const { return FType == varString || FType == varOleStr; }
  bool IsArray() const { return (FType & varArray) != 0; }
  bool IsByRef() const { return (FType & varByRef) != 0; }
  bool IsRef() const { return FType == (varVariant | varByRef); }
  bool IsDispatch() const { return FType == varDispatch; }
  bool IsInterface() const { return FType == varDispatch || FType == varUnknown; }
  bool IsNumeric() const;  // integer kinds, floats, currency, date

  // Raw payloads: valid only for the matching tag.
  int32_t RawInt() const { return FI32; }
  int16_t RawSmall() const { return FI16; }
  int64_t RawInt64() const { return FI64; }
  double RawDouble() const { return FDbl; }
  float RawSingle() const { return FSgl; }
  bool RawBool() const { return FI16 != 0; }
  IDispatch* RawDispatch() const { return FDisp; }
  classlib::IInterface* RawUnknown() const { return FUnk; }
  TVarArray* RawArray() const { return FArr; }
  Variant* RawRef() const { return FRef; }
  // The referenced value for references, else this value.
  const Variant& Deref() const { return IsRef() ? *FRef : *this; }
  Variant& Deref() { return IsRef() ? *FRef : *this; }

  // ---- fast setters used by the interpreter ----
  // A store into a value of the same kind (the usual case in a loop) is one tag compare and the payload: an
  // integer stored over an integer writes only the number. From Empty (a routine's fresh temporaries) or any
  // other plain kind there is nothing to release either: the tag and length are written in one store, and only
  // owning kinds leave the straight path.
  void SetInt(int32_t v) {
    if (FType != varInteger) {
      if (FType >= varOleStr) [[unlikely]] {
        if (OwnsHeap(FType)) ReleaseHeap();
      }
      // tag and length in one store
      using Half = uint64_t __attribute__((may_alias));
      *reinterpret_cast<Half*>(this) = varInteger;
    }
    FI64 = static_cast<uint32_t>(v);
  }
  // The same tag and payload as o: a copy of o would change nothing (the same share, or the same plain value).
  bool SameValue(const Variant& o) const { return FType == o.FType && FI64 == o.FI64 && FLen == o.FLen; }
  // This value becomes a reference to target's value (see Ref); target is no part of this value.
  void SetRef(Variant* target) {
    Variant* to = &target->Deref();
    if (OwnsHeap(FType)) ReleaseHeap();
    FType = varVariant | varByRef;
    FRef = to;
  }
  // Replaces the number of a value that already is a 32-bit integer.
  void SetIntSame(int32_t v) { FI64 = static_cast<uint32_t>(v); }
  // A plain copy where both values are of the same plain kind (the caller knows): only the payload changes.
  void CopySameKind(const Variant& o) { FI64 = o.FI64; }
  // Copies o where neither value holds a share or a reference (the caller knows), field by field as stored.
  [[gnu::always_inline]] void CopyPlain(const Variant& o) {
    FType = o.FType;
    FLen = o.FLen;
    FI64 = o.FI64;
  }
  // This Empty value takes a share of the 8-bit text o (a call's argument).
  void ShareText(const Variant& o);
  // Clears a value whose tag is at least varOleStr: a share of a text that others share too only drops its count.
  void ClearShared();
  void SetBool(bool v) {
    if (FType != varBoolean) [[unlikely]] {
      if (OwnsHeap(FType)) ReleaseHeap();
      FType = varBoolean;
    }
    FI64 = v ? 0xFFFF : 0;
  }
  void SetDouble(double v) {
    if (FType != varDouble) [[unlikely]] {
      if (OwnsHeap(FType)) ReleaseHeap();
      FType = varDouble;
    }
    FDbl = v;
  }
  void Clear() {
    if (OwnsHeap(FType)) ReleaseHeap();
    FType = varEmpty;
    FI64 = 0;
    FLen = 0;
  }
  // Clear for the value stack: a plain value only loses its tag.
  void ClearFast() {
    if (OwnsHeap(FType)) ReleaseHeap();
    FType = varEmpty;
  }
  // Takes src's value, leaving src Empty (src must be another value).
  void MoveFrom(Variant& src) noexcept {
    if (OwnsHeap(FType)) ReleaseHeap();
    FType = src.FType;
    FLen = src.FLen;
    FI64 = src.FI64;
    src.FType = varEmpty;
    src.FI64 = 0;
  }
  // Copies o; a reference is followed, so that a copy never holds a reference (see Ref).
  void Assign(const Variant& o) {
    if (IsPlainPair(FType, o.FType)) {  // neither holds a share nor is a reference: a plain copy
      FType = o.FType;
      FLen = o.FLen;
      FI64 = o.FI64;
      return;
    }
    if (IsSmallPair(FType, o.FType)) {
      FType = o.FType;  // Booleans and the other small kinds: no share and no reference either
      FLen = o.FLen;
      FI64 = o.FI64;
      return;
    }
    if (o.FType == varString && (FType < varOleStr || FType == varString)) {  // an 8-bit text into a plain value
      AssignText(o);                                                          // or a text: one share more
      return;
    }
    AssignOther(o);
  }


  // ---- texts ----
  std::string_view TextView() const;  // the bytes of a text value (empty for others)
  // This value becomes the 8-bit text s (which may lie in this value's own bytes); a buffer of its own, shared
  // with no other value and large enough, takes the bytes in place.
  void SetText(std::string_view s);
  // Appends to a text value in place (the value must be a text).
  void AppendText(std::string_view s);
  // A text value with bytes the caller may change: unshared and of exactly its own length.
  char* MutableText();
  int32_t TextLength() const { return IsText() ? static_cast<int32_t>(FLen) : 0; }

  // ---- conversions (the rule table in variant.cpp) ----
  int32_t AsInteger() const;
  // An unsigned 32-bit ordinal: the Integer range (negative values as their two's complement) and up to 2^32 - 1.
  uint32_t AsLongWord() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  bool AsBoolean() const;
  std::string AsString() const;  // EVariantError for values without a text form (arrays, objects)
  int64_t AsCurrency() const;    // scaled by 10000
  classlib::IPtr<IDispatch> AsDispatch() const;  // nil when the value holds no dispatch interface
  classlib::IPtr<classlib::IInterface> AsUnknown() const;

  std::string TypeName() const;  // "Integer", "String", ... for messages

 private:
  // Whether a value of this tag holds a share it must let go of.
  static bool OwnsHeap(uint16_t t) {
    if (t < varOleStr) return false;
    if (t > 0xFF) return (t & varByRef) == 0;
    return ((kSharedTags >> (t & 31)) & 1u) != 0;  // tags below 0x100 end at 0x14
  }
  // Both tags are below varOleStr (Empty, Null, the numbers, Date): one test for the commonest copies.
  static bool IsPlainPair(uint16_t a, uint16_t b) { return (a | b) < varOleStr; }
  static Variant Typed(uint16_t t) {
    Variant v;
    v.FType = t;
    return v;
  }
  void AddShare() noexcept;            // one more share of what a copy of a heap-holding value holds
  void AssignOther(const Variant& o);  // Assign with a share or a reference on either side
  void AssignText(const Variant& o);   // Assign of an 8-bit text into a plain value or a text
  void SetTextOther(std::string_view s);
  void AppendTextOther(std::string_view s);
  void SetCharOther(char c);
  void ReleaseHeap() noexcept;
  friend struct TStrRep;
  friend class TVariantOps;

  uint16_t FType;
  uint16_t FPad = 0;
  uint32_t FLen;  // byte length of a text
  union {
    int64_t FI64;
    int32_t FI32;
    int16_t FI16;
    double FDbl;
    float FSgl;
    TStrRep* FStr;
    IDispatch* FDisp;
    classlib::IInterface* FUnk;
    TVarArray* FArr;
    Variant* FRef;
  };
};

static_assert(sizeof(Variant) == 16, "a value is sixteen bytes");

// A text's bytes: one record per text, its first buffer right behind it; several values may share the record,
// each seeing its own prefix of the bytes.
struct TStrRep {
  int32_t RefCount = 1;
  uint32_t Used = 0;  // bytes written so far; a holder with Len == Used is the buffer's tip
  uint32_t Capacity = 0;
  char* Data = nullptr;

  static TStrRep* Create(std::string_view s, size_t reserve = 0);
  // The shared record of the one-character text c, with one share more (see variant.cpp).
  static TStrRep* OneChar(char c);
  bool IsOneChar() const;
  char* Inline() { return reinterpret_cast<char*>(this + 1); }
  void Grow(size_t need);
  void Release();
};

// The one-character texts' records (variant.cpp).
extern std::array<TStrRep, 256> gCharReps;
inline TStrRep* TStrRep::OneChar(char c) {
  TStrRep* const r = &gCharReps[static_cast<unsigned char>(c)];
  ++r->RefCount;
  return r;
}
inline bool TStrRep::IsOneChar() const { return this >= gCharReps.data() && this < gCharReps.data() + gCharReps.size(); }

inline Variant Variant::Ref(Variant* target) {
  Variant r = Typed(varVariant | varByRef);
  r.FRef = &target->Deref();
  return r;
}

[[gnu::always_inline]] inline void Variant::ShareText(const Variant& o) {
  FType = varString;
  FLen = o.FLen;
  FStr = o.FStr;
  if (FStr) ++FStr->RefCount;
}

[[gnu::always_inline]] inline void Variant::AssignText(const Variant& o) {
  TStrRep* const old = FType == varString ? FStr : nullptr;
  if (old == o.FStr) {  // the same share (or no buffer on either side): only the length may differ
    FType = varString;
    FLen = o.FLen;
    FI64 = o.FI64;
    return;
  }
  ShareText(o);
  if (old) old->Release();
}

[[gnu::always_inline]] inline void Variant::ClearShared() {
  if (FType == varString && FStr && FStr->RefCount > 1) {
    --FStr->RefCount;
    FI64 = 0;
  } else if (OwnsHeap(FType))
    ReleaseHeap();
  FType = varEmpty;
}

[[gnu::always_inline]] inline std::string_view Variant::TextView() const {
  if (!IsText() || !FStr) return {};
  return {FStr->Data, FLen};
}

// Moves n bytes (1 or more) of a text to d: short texts with a few loads and stores of their own, every byte read
// before any is written, so that the two places may overlap; longer ones by memmove.
[[gnu::always_inline]] inline void MoveTextBytes(char* d, const char* p, size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t x, y;
    std::memcpy(&x, p, 8);
    std::memcpy(&y, p + n - 8, 8);
    std::memcpy(d, &x, 8);
    std::memcpy(d + n - 8, &y, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t x, y;
    std::memcpy(&x, p, 4);
    std::memcpy(&y, p + n - 4, 4);
    std::memcpy(d, &x, 4);
    std::memcpy(d + n - 4, &y, 4);
  } else if (n < 4) {
    const char x = p[0], y = p[n / 2], z = p[n - 1];
    d[0] = x;
    d[n / 2] = y;
    d[n - 1] = z;
  } else {
    std::memmove(d, p, n);
  }
}

[[gnu::always_inline]] inline void Variant::SetText(std::string_view s) {
  const size_t n = s.size();
  if (n == 1 && !(FType == varString && FStr && FStr->RefCount == 1)) {
    // one character into a value with no buffer of its own to write: the shared record of that character
    if (FType == varString && FStr) {
      TStrRep* const r = &gCharReps[static_cast<unsigned char>(s[0])];
      --FStr->RefCount;  // never 0: the text had another share (a one-character one has many)
      ++r->RefCount;
      FStr = r;
      FLen = 1;
      return;
    }
    SetCharOther(s[0]);
    return;
  }
  if (IsText() && FStr && FStr->RefCount == 1 && n - 1 < FStr->Capacity) {  // (n is not 0)
    MoveTextBytes(FStr->Data, s.data(), n);  // s may overlap the buffer
    FType = varString;
    FLen = static_cast<uint32_t>(n);
    FStr->Used = static_cast<uint32_t>(n);
    return;
  }
  SetTextOther(s);
}

[[gnu::always_inline]] inline void Variant::AppendText(std::string_view s) {
  const size_t need = static_cast<size_t>(FLen) + s.size();
  if (FStr && FStr->Used == FLen && need <= FStr->Capacity && !s.empty()) {
    // the tip of a buffer with room: the appended text (should it lie in this buffer) lies before the tip
    MoveTextBytes(FStr->Data + FLen, s.data(), s.size());
    FStr->Used = static_cast<uint32_t>(need);
    FLen = static_cast<uint32_t>(need);
    return;
  }
  AppendTextOther(s);
}

// A variant array: one or more dimensions of Variant elements, shared between copies, copied on write.
struct TVarBound {
  int32_t Low = 0;
  int32_t Count = 0;
};

// A dimension's bounds as the machine's element forms read them: 64 bits each, so that an index's offset from
// the low bound and its test against the count each take their bound straight from memory.
struct TNearBound {
  int64_t Low = 0;
  int64_t Count = 0;
};

// The elements' storage. A large block (a sieve of a million flags is 16 MB) is taken in huge pages where the
// kernel gives them on request: filling it then costs a few page faults instead of thousands of 4 KB ones.
void* AllocateElements(size_t bytes);
void FreeElements(void* p, size_t bytes) noexcept;
template <class T>
struct TElementAllocator {
  using value_type = T;
  TElementAllocator() noexcept = default;
  template <class U>
  TElementAllocator(const TElementAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateElements(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreeElements(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TElementAllocator<U>&) const noexcept { return true; }
};

struct TVarArray {
  int32_t RefCount = 1;
  int32_t Dims = 0;  // Bounds.size(), read by the machine's element forms with one load
  // The first two dimensions' bounds again (zero beyond Dims), where the element forms reach them from the array
  // without going through Bounds' storage
  TNearBound Near[2] = {};
  std::vector<TVarBound> Bounds;
  std::vector<Variant, TElementAllocator<Variant>> Data;  // row-major: the last index varies fastest

  static TVarArray* Create(const std::vector<TVarBound>& bounds);  // EVariantError when too large
  TVarArray* Clone() const;
  int DimCount() const { return static_cast<int>(Bounds.size()); }
  // The element at the indexes, or nullptr when an index is out of bounds.
  Variant* Element(const int32_t* indexes, int count);
  // The element at one index of a one-dimensional array; nullptr for other shapes or an index out of bounds.
  Variant* Element1(int32_t index) {
    if (Bounds.size() != 1) return nullptr;
    uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(index) - Bounds[0].Low);
    return k < static_cast<uint64_t>(Bounds[0].Count) ? &Data[static_cast<size_t>(k)] : nullptr;
  }
};

// Makes the array held by v its own (copying a shared one) and returns it; nullptr when v is no array.
TVarArray* UniqueArray(Variant& v);
// How many elements copies of shared arrays have taken in this process so far (a write to an array that
// something else shares copies it first): tests weigh work by it where time would depend on the machine.
uint64_t ArrayElementsCopied();
// How many shares of arrays values have taken in this process so far (a copy of a value that holds an array): an
// element read that takes one lets it go again, work that tests weigh by it.
uint64_t ArraySharesTaken();

// ---- the operators ----
enum class TVarOp { Add, Subtract, Multiply, Divide, IntDivide, Modulus, ShiftLeft, ShiftRight, And, Or, Xor };
void VarBinaryOp(Variant& left, const Variant& right, TVarOp op);  // left := left op right
void VarNegate(Variant& v);
void VarNot(Variant& v);
// Ordering: -1, 0, 1; EVariantError when the values cannot be ordered.
int VarCompare(const Variant& a, const Variant& b);
// Equality as the platform's variant equality; an interface equals nil (the integer 0) when it is nil.
bool VarEquals(const Variant& a, const Variant& b);
// True when v holds something other than nil: an interface or object that is there, a pointer or integer
// other than 0. Empty and Null hold nothing.
bool VarAssigned(const Variant& v);
// A length or count as scripts see it: an Integer, or an Int64 where it is beyond what an Integer holds (a
// text of 2 GiB and more), never a negative number.
Variant LengthValue(uint64_t n);

// The message of an impossible conversion: "Could not convert variant of type (%s) into type (%s)".
[[noreturn]] void VarCastError(const Variant& from, const char* toTypeName);
[[noreturn]] void VarInvalidOp();

// A text that reads as a Boolean ("True", "false", or a number).
bool TryTextToBool(std::string_view s, bool& value);
// A text that reads as a number, with "." as decimal separator: integer when it has no fraction or exponent.
bool TryTextToNumber(std::string_view s, Variant& value);

// Texts cross to UTF-16 and back without loss (classlib's lenient conversions).
inline int32_t Utf16Length(std::string_view utf8) { return classlib::LenientUtf16Length(utf8); }
inline std::u16string Utf8ToUtf16(std::string_view utf8) { return classlib::LenientUtf8ToUtf16(utf8); }
inline std::string Utf16ToUtf8(std::u16string_view utf16) { return classlib::LenientUtf16ToUtf8(utf16); }

}  // namespace script
