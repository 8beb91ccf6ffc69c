/*
 * Turns a one-dimensional script array into the memory block a native routine reads, and stores
 * the elements back afterwards. ArrayToNative checks the array's shape, picks a layout from the
 * type code and converts element by element; ArrayBack finds the same data through the slot that
 * ArrayToNative filled. Blocks, texts and held values belong to the call's scratch, so it has to
 * outlive both the routine and ArrayBack. The code functions scan the registry for an element type
 * and register it when no code has it.
 */
#include "script/array_marshal.h"

#include <cstring>
#include <map>
#include <memory>

#include "script/comp_wrapper.h"

namespace script {

namespace {

[[noreturn]] void Mismatch() { throw classlib::Exception("Parameter type mismatch"); }

bool IsTextKind(const TTypeInfo& t) {
  return t.Kind == TTypeKind::tkString || t.Kind == TTypeKind::tkLString || t.Kind == TTypeKind::tkWString;
}

// The elements of a one-dimensional script array; raises for anything else.
const TVarArray& SourceArray(const Variant& vin) {
  const Variant& v = vin.Deref();
  if (!v.IsArray() || v.RawArray()->DimCount() != 1) Mismatch();
  return *v.RawArray();
}

// An array of const, a code outside both ranges and a code with no registered type all leave e
// null and raise here, as does an element type of size 0. Callers can therefore compute offsets
// from the size without checking it again.
const TTypeInfo& ElementOf(const TParamType& t) {
  const TTypeInfo* e = IsOpenArrayCode(t.Code) ? OpenArrayElementType(t.Code)
                       : IsDynArrayCode(t.Code) && DynArrayType(t.Code) ? DynArrayType(t.Code)->ElementType
                                                                         : nullptr;
  if (!e || ArrayElementSize(*e) == 0) Mismatch();
  return *e;
}

// For a text, dst receives only a pointer; the characters stay in scratch, because a local string
// would be gone before the routine reads them.
void ElementToNative(const TTypeInfo& e, const Variant& v, void* dst, TMarshalScratch& scratch) {
  if (IsTextKind(e)) {
    std::string& s = scratch.NewText();
    s = v.Deref().AsString();
    const char* p = s.c_str();
    std::memcpy(dst, &p, sizeof p);
    return;
  }
  ScriptToNative(TParamType(&e), v, dst, scratch);
}

// The text is read up to its first zero byte, so a longer script text with a zero inside comes
// back shortened. A null pointer reads as an empty text.
Variant ElementFromNative(const TTypeInfo& e, const void* src) {
  if (IsTextKind(e)) {
    const char* p;
    std::memcpy(&p, src, sizeof p);
    return Variant(p ? std::string_view(p) : std::string_view());
  }
  return NativeToScript(TParamType(&e), src);
}

// The block is always 16 bytes, so size must not exceed that; a long double is the largest value
// passed in.
void* Hold(TMarshalScratch& scratch, const void* value, size_t size) {
  void* p = scratch.NewBlock(16).data();
  std::memcpy(p, value, size);
  return p;
}

TVarRec ConstCell(const Variant& vin, TMarshalScratch& scratch) {
  const Variant& v = vin.Deref();
  TVarRec r;
  // Clears the cell's unused bytes too: an Integer fills four of the first eight.
  std::memset(&r, 0, sizeof r);
  switch (v.VType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      r.VType = vtInteger;
      r.VInteger = v.AsInteger();
      break;
    case varBoolean:
      r.VType = vtBoolean;
      r.VBoolean = v.RawBool() ? 1 : 0;
      break;
    case varSingle:
    case varDouble:
    case varDate: {
      long double x = v.AsDouble();
      r.VType = vtExtended;
      r.VExtended = static_cast<long double*>(Hold(scratch, &x, sizeof x));
      break;
    }
    case varCurrency: {
      int64_t c = v.AsCurrency();
      r.VType = vtCurrency;
      r.VCurrency = static_cast<int64_t*>(Hold(scratch, &c, sizeof c));
      break;
    }
    // An unsigned 32-bit value goes as 64 bits because VInteger is signed: 4294967295 would not
    // fit there.
    case varLongWord:
    case varInt64: {
      int64_t x = v.AsInt64();
      r.VType = vtInt64;
      r.VInt64 = static_cast<int64_t*>(Hold(scratch, &x, sizeof x));
      break;
    }
    case varString:
    case varOleStr: {
      std::string& s = scratch.NewText();
      s = v.AsString();
      r.VType = vtAnsiString;
      r.VAnsiString = s.c_str();
      break;
    }
    case varDispatch:
      r.VType = vtObject;
      r.VObject = DispatchToObject(v.RawDispatch());
      break;
    case varEmpty:
    case varNull:
      r.VType = vtPointer;
      r.VPointer = nullptr;
      break;
    default: Mismatch();
  }
  return r;
}

}  // namespace

// The upper bound is exclusive here but inclusive for dynamic arrays. Both functions test the
// range only; a code inside it may still have no registered type.
bool IsOpenArrayCode(int32_t code) { return code >= tcOpenArrayBase && code < 33000; }
bool IsDynArrayCode(int32_t code) { return code >= tcDynArrayBase && code <= 65000; }
bool TravelsAsBlockAndHigh(const TParamType& t) {
  return !t.Info && (t.Code == tcArrayOfConst || IsOpenArrayCode(t.Code));
}

// The scan stops at the first code without a type, so it relies on codes being handed out without
// gaps. Elements are compared by address, not by content.
int32_t OpenArrayTypeCode(const TTypeInfo* element) {
  for (int32_t code = tcOpenArrayBase; const TTypeInfo* e = OpenArrayElementType(code); ++code)
    if (e == element) return code;
  return RegisterOpenArrayType(element);
}

int32_t DynArrayTypeCode(const TTypeInfo* element) {
  // One description per element type, for the life of the process.
  static std::map<const TTypeInfo*, std::unique_ptr<TTypeInfo>> described;
  // The scan below compares addresses, so the same description must be found again on later calls;
  // a fresh one each time would register another code for the same type.
  auto& info = described[element];
  if (!info) {
    info = std::make_unique<TTypeInfo>();
    info->Kind = TTypeKind::tkDynArray;
    info->Name = "array of " + element->Name;
    info->ElementType = element;
  }
  for (int32_t code = tcDynArrayBase; const TTypeInfo* d = DynArrayType(code); ++code)
    if (d == info.get()) return code;
  return RegisterDynArrayType(info.get());
}

size_t ArrayElementSize(const TTypeInfo& e) {
  switch (e.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration: return e.OrdType <= otUByte ? 1 : e.OrdType <= otUWord ? 2 : 4;
    case TTypeKind::tkWChar: return 2;
    case TTypeKind::tkFloat:
      return e.FloatType == ftSingle ? 4 : e.FloatType == ftExtended ? sizeof(long double) : 8;
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
    case TTypeKind::tkClass:
    case TTypeKind::tkInterface: return sizeof(void*);
    // A set too large for the small form gets 0, which ElementOf turns into a mismatch.
    case TTypeKind::tkSet: return e.IsSmallSet() ? static_cast<size_t>(e.SetSize()) : 0;
    case TTypeKind::tkVariant: return sizeof(Variant);
    default: return 0;
  }
}

void ArrayToNative(const TParamType& t, const Variant& v, void* dst, TMarshalScratch& scratch) {
  const TVarArray& a = SourceArray(v);
  // The high index is count - 1: three elements give 2, an empty array gives -1 with a nil block.
  const size_t count = a.Data.size();
  if (t.Code == tcArrayOfConst) {
    auto* cells = reinterpret_cast<TVarRec*>(scratch.NewBlock(count * sizeof(TVarRec)).data());
    for (size_t k = 0; k < count; ++k) cells[k] = ConstCell(a.Data[k], scratch);
    *static_cast<TOpenArrayArg*>(dst) = {count ? cells : nullptr, static_cast<int32_t>(count) - 1};
    return;
  }
  const TTypeInfo& e = ElementOf(t);
  const size_t size = ArrayElementSize(e);
  if (IsOpenArrayCode(t.Code) && e.Kind == TTypeKind::tkVariant) {
    // Values are objects of their own: the block holds copies, made and ended as values.
    std::vector<Variant>& values = scratch.NewVariants(count);
    for (size_t k = 0; k < count; ++k) values[k] = a.Data[k].Deref();
    *static_cast<TOpenArrayArg*>(dst) = {count ? values.data() : nullptr, static_cast<int32_t>(count) - 1};
    return;
  }
  if (e.Kind == TTypeKind::tkVariant) Mismatch();  // a dynamic array of values has no block form
  if (IsOpenArrayCode(t.Code)) {
    uint8_t* block = scratch.NewBlock(count * size).data();
    for (size_t k = 0; k < count; ++k) ElementToNative(e, a.Data[k], block + k * size, scratch);
    *static_cast<TOpenArrayArg*>(dst) = {count ? block : nullptr, static_cast<int32_t>(count) - 1};
    return;
  }
  if (count == 0) {
    *static_cast<void**>(dst) = nullptr;
    return;
  }
  // The header keeps the elements 16-byte aligned, as an extended element needs.
  uint8_t* block = scratch.NewBlock(16 + count * size).data();
  int64_t length = static_cast<int64_t>(count);
  // Three 4-byte integers take 16 + 12 = 28 bytes: the count 3 at offset 8, the elements at 16, 20
  // and 24. The routine receives the address of offset 16 and finds the count 8 bytes before it.
  std::memcpy(block + 8, &length, 8);
  for (size_t k = 0; k < count; ++k) ElementToNative(e, a.Data[k], block + 16 + k * size, scratch);
  *static_cast<void**>(dst) = block + 16;
}

// native is the slot ArrayToNative filled, and t must be the same type, since it decides how the
// slot is read. An array of const is never copied back.
void ArrayBack(const TParamType& t, const void* native, Variant& target) {
  if (t.Code == tcArrayOfConst) return;
  const TTypeInfo& e = ElementOf(t);
  const size_t size = ArrayElementSize(e);
  const uint8_t* data;
  size_t count;
  if (IsOpenArrayCode(t.Code)) {
    const auto* arg = static_cast<const TOpenArrayArg*>(native);
    data = static_cast<const uint8_t*>(arg->Data);
    // A high index of -1, from an empty array, gives a count of 0.
    count = static_cast<size_t>(arg->High + 1);
  } else {
    data = *static_cast<const uint8_t* const*>(native);
    count = 0;
    // An empty dynamic array was passed as nil and has no header to read.
    if (data) {
      int64_t length;
      std::memcpy(&length, data - 8, 8);
      count = static_cast<size_t>(length);
    }
  }
  TVarArray* a = UniqueArray(target);
  if (!a) return;
  // The routine cannot have grown the block: only the elements that were handed over come back.
  count = std::min(count, a->Data.size());
  for (size_t k = 0; k < count; ++k) a->Data[k] = ElementFromNative(e, data + k * size);
}

}  // namespace script
