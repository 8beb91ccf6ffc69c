/*
 * Calls a native function at an address through libffi, with script values as arguments and
 * result. Each parameter gets a slot that owns its converted value, and two parallel lists give
 * libffi the C types and the addresses to read the arguments from. After the call the result is
 * converted first, then by-reference arguments are written back from the same slots, so slots and
 * scratch have to live until the end. The declared types, not what the script passed, decide how
 * values are converted.
 */
#include <ffi.h>

#include <cstring>
#include <memory>

#include "script/array_marshal.h"
#include "script/registry.h"

namespace script {

namespace {

// How a native value travels through the C convention.
ffi_type* FfiTypeOf(const TParamType& t) {
  if (!t.Info) {
    switch (t.Code) {
      case tcDouble: return &ffi_type_double;
      case tcPChar:
      case tcPWideChar:
      case tcUntyped:
      case tcPointer: return &ffi_type_pointer;
      default: return nullptr;
    }
  }
  const TTypeInfo& i = *t.Info;
  switch (i.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
      switch (i.OrdType) {
        case otSByte: return &ffi_type_sint8;
        case otUByte: return &ffi_type_uint8;
        case otSWord: return &ffi_type_sint16;
        case otUWord: return &ffi_type_uint16;
        case otSLong: return &ffi_type_sint32;
        default: return &ffi_type_uint32;
      }
    case TTypeKind::tkWChar: return &ffi_type_uint16;
    case TTypeKind::tkFloat:
      switch (i.FloatType) {
        case ftSingle: return &ffi_type_float;
        case ftDouble: return &ffi_type_double;
        case ftExtended: return &ffi_type_longdouble;
        // Comp and Currency are 64-bit integers in memory, so they travel as such and not in a
        // floating-point register.
        default: return &ffi_type_sint64;
      }
    case TTypeKind::tkSet:
      if (!i.IsSmallSet()) return &ffi_type_pointer;
      return i.SetSize() == 1 ? &ffi_type_uint8 : i.SetSize() == 2 ? &ffi_type_uint16 : &ffi_type_uint32;
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
    case TTypeKind::tkClass:
    case TTypeKind::tkInterface:
    case TTypeKind::tkVariant: return &ffi_type_pointer;
    default: return nullptr;
  }
}

bool IsText(const TParamType& t) {
  return t.Info && (t.Info->Kind == TTypeKind::tkString || t.Info->Kind == TTypeKind::tkLString ||
                    t.Info->Kind == TTypeKind::tkWString);
}

// One argument's storage: the native value (std::string for texts), and what the C side receives.
struct TSlot {
  // Sixteen-byte alignment suits a long double, and the 32 bytes must also hold an array block or
  // a Variant built in place.
  alignas(16) uint8_t Value[32] = {};
  std::string Text;
  const char* TextPtr = nullptr;
  void* Pointer = nullptr;  // for by-reference passing
};

}  // namespace

// Arguments lie last first: with count 3 the first parameter is args[2]. Parameters beyond count
// are converted from an empty Variant to the declared type.
void CallNativeAddress(TMethodInfo* m, int32_t count, Variant* args, Variant& result) {
  const size_t n = m->Params.size();
  // An open array or array of const takes two C arguments: its block and its high index.
  std::vector<ffi_type*> types;
  std::vector<void*> values;
  types.reserve(2 * n);
  values.reserve(2 * n);
  std::vector<std::unique_ptr<TSlot>> slots(n);
  // Array blocks, cells and text copies live here until the call is over.
  TMarshalScratch scratch;
  for (size_t i = 0; i < n; ++i) {
    const TParamDesc& d = m->Params[i];
    slots[i] = std::make_unique<TSlot>();
    TSlot& s = *slots[i];
    bool supplied = static_cast<int32_t>(i) < count;
    const Variant empty;
    const Variant& arg = supplied ? args[count - 1 - static_cast<int32_t>(i)] : empty;
    if (TravelsAsBlockAndHigh(d.Type)) {
      ArrayToNative(d.Type, arg, s.Value, scratch);
      auto* block = reinterpret_cast<TOpenArrayArg*>(s.Value);
      // libffi is told of two arguments, so an array of three elements passes its data address and
      // then 2. Both are read from the slot during the call.
      types.push_back(&ffi_type_pointer);
      values.push_back(&block->Data);
      types.push_back(&ffi_type_sint32);
      values.push_back(&block->High);
      continue;
    }
    if (IsDynArrayCode(d.Type.Code) && !d.Type.Info) {
      ArrayToNative(d.Type, arg, s.Value, scratch);
      types.push_back(&ffi_type_pointer);
      values.push_back(s.Value);
      continue;
    }
    ffi_type* ft = FfiTypeOf(d.Type);
    // A type without a C form cannot be passed by value. By reference the callee gets the address
    // of the zeroed slot.
    if (!ft && !d.ByRef()) throw classlib::Exception("Parameter type mismatch");
    if (IsText(d.Type)) {
      s.Text = arg.Deref().AsString();
      // The pointer leads into the slot's own copy, so the callee may not keep it beyond the call.
      s.TextPtr = s.Text.c_str();
      std::memcpy(s.Value, &s.TextPtr, sizeof(s.TextPtr));
    } else if (d.Type.Info && d.Type.Info->Kind == TTypeKind::tkVariant) {
      // a Variant travels as the address of a copy
      auto* v = new (s.Value) Variant(arg.Deref());
      (void)v;
    } else if (ft) {
      ScriptToNative(d.Type, arg, s.Value, scratch);
    }
    if (d.ByRef() || (d.Type.Info && d.Type.Info->Kind == TTypeKind::tkVariant)) {
      // By reference a text passes the address of TextPtr, so the callee can put another pointer
      // there; the write-back below reads it.
      s.Pointer = IsText(d.Type) ? static_cast<void*>(&s.TextPtr) : static_cast<void*>(s.Value);
      types.push_back(&ffi_type_pointer);
      values.push_back(&s.Pointer);
    } else {
      types.push_back(ft);
      values.push_back(s.Value);
    }
  }
  ffi_type* rtype = m->ResultType.IsNone() ? &ffi_type_void : FfiTypeOf(m->ResultType);
  if (!rtype) rtype = &ffi_type_void;
  ffi_cif cif;
  // libffi keeps the pointer to types in cif, so the vector must stay unchanged until ffi_call is
  // done.
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), rtype, types.data()) != FFI_OK)
    throw classlib::Exception("Parameter type mismatch");
  // Even a one-byte integer result needs a full ffi_arg of room, as libffi widens it.
  alignas(16) uint8_t ret[32] = {};
  ffi_call(&cif, reinterpret_cast<void (*)()>(m->CodeAddress), ret, values.data());
  if (m->ResultType.IsNone()) {
    result.Clear();
  } else if (IsText(m->ResultType)) {
    const char* p;
    std::memcpy(&p, ret, sizeof(p));
    result = Variant(p ? std::string_view(p) : std::string_view());
  } else {
    // small integer results come back widened to a register
    const TTypeInfo* ri = m->ResultType.Info;
    if (ri && (ri->Kind == TTypeKind::tkInteger || ri->Kind == TTypeKind::tkEnumeration || ri->Kind == TTypeKind::tkChar ||
               ri->Kind == TTypeKind::tkWChar || (ri->Kind == TTypeKind::tkSet && ri->IsSmallSet()))) {
      // A signed byte of -1 arrives as an ffi_arg full of FF bytes; on a little-endian machine the
      // first byte of narrow is then the value itself.
      ffi_arg wide;
      std::memcpy(&wide, ret, sizeof(wide));
      int64_t x = static_cast<int64_t>(wide);
      uint8_t narrow[8];
      std::memcpy(narrow, &x, 8);
      result = NativeToScript(m->ResultType, narrow);
    } else {
      result = NativeToScript(m->ResultType, ret);
    }
  }
  // var parameters are written back into by-reference arguments
  for (size_t i = 0; i < n; ++i) {
    const TParamDesc& d = m->Params[i];
    TSlot& s = *slots[i];
    bool isVariant = d.Type.Info && d.Type.Info->Kind == TTypeKind::tkVariant;
    if (!d.Type.Info && (TravelsAsBlockAndHigh(d.Type) || IsDynArrayCode(d.Type.Code))) {
      // A var array gets its elements back; the block itself goes with the scratch.
      if (d.ByRef() && static_cast<int32_t>(i) < count) {
        Variant& arg = args[count - 1 - static_cast<int32_t>(i)];
        if (arg.IsRef()) ArrayBack(d.Type, s.Value, *arg.RawRef());
      }
      continue;
    }
    if (d.ByRef() && static_cast<int32_t>(i) < count) {
      Variant& arg = args[count - 1 - static_cast<int32_t>(i)];
      // Only a reference has a variable to write to; for a plain value the callee's change is
      // dropped.
      if (arg.IsRef()) {
        if (IsText(d.Type))
          *arg.RawRef() = Variant(s.TextPtr ? std::string_view(s.TextPtr) : std::string_view());
        else if (isVariant)
          *arg.RawRef() = *reinterpret_cast<Variant*>(s.Value);
        else
          *arg.RawRef() = NativeToScript(d.Type, s.Value);
      }
    }
    // The Variant was built by placement new, so its destructor is called by hand, after the
    // write-back has copied from it.
    if (isVariant) reinterpret_cast<Variant*>(s.Value)->~Variant();
  }
}

}  // namespace script
