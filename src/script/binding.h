#pragma once
// The typed binding layer: registers C++ classes, methods, constructors, properties, fields, routines,
// constants and variables with the script engine in a line each. The adapters it builds convert script
// values by the marshalling table (registry.h) and write var parameters (non-const references) back.
//
//   script::bind::TClassBinding<TCounter>()
//       .Constructor("Create", [](int32_t start) { return new TCounter(start); })
//       .Method("Step", &TCounter::Step)
//       .Property("Value", &TCounter::Value, &TCounter::SetValue)
//       .IndexedProperty("Items", &TCounter::Item, &TCounter::SetItem, /*isDefault*/ true)
//       .Field("Limit", &TCounter::Limit);
//   script::bind::RegisterRoutine("Twice", [](int32_t x) { return 2 * x; });

#include <any>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/array_marshal.h"
#include "script/comp_wrapper.h"
#include "script/event_link.h"
#include "script/registry.h"

namespace script::bind {

// ---- C++ types to type descriptions ----

const TTypeInfo* ClassTypeInfo(const TClass* cls);                  // made once per class
const TTypeInfo* InterfaceTypeInfo(const TGUID& guid, const char* name, const TTypeInfo* parent = nullptr);
// Routines of one shape share a description; an event type (its description is its registry key) asks
// for a unique one.
const TTypeInfo* MethodTypeInfo(std::vector<TMethodParamDesc> params, bool isFunction, bool unique = false);

template <class T, class = void>
struct TypeOf;
template <> struct TypeOf<int8_t> { static TParamType Get() { return types::ShortInt; } };
template <> struct TypeOf<uint8_t> { static TParamType Get() { return types::Byte; } };
template <> struct TypeOf<char> { static TParamType Get() { return types::Char; } };
template <> struct TypeOf<bool> { static TParamType Get() { return types::Boolean; } };
template <> struct TypeOf<int16_t> { static TParamType Get() { return types::SmallInt; } };
template <> struct TypeOf<char16_t> { static TParamType Get() { return types::WideChar; } };
template <> struct TypeOf<uint16_t> { static TParamType Get() { return types::Word; } };
template <> struct TypeOf<int32_t> { static TParamType Get() { return types::Integer; } };
template <> struct TypeOf<uint32_t> { static TParamType Get() { return types::Cardinal; } };
template <> struct TypeOf<float> { static TParamType Get() { return types::Single; } };
template <> struct TypeOf<double> { static TParamType Get() { return types::Double; } };
template <> struct TypeOf<long double> { static TParamType Get() { return types::Extended; } };
template <> struct TypeOf<std::string> { static TParamType Get() { return types::String; } };
// A text parameter read in place; only for routines whose parameters are all of the plain kinds below.
template <> struct TypeOf<std::string_view> { static TParamType Get() { return types::String; } };
template <> struct TypeOf<Variant> { static TParamType Get() { return types::Variant; } };
template <class T>
struct TypeOf<T*, std::enable_if_t<std::is_base_of_v<TObject, T>>> {
  static TParamType Get() { return ClassTypeInfo(T::StaticClass()); }
};
template <class I>
struct TypeOf<IPtr<I>> {
  static TParamType Get() { return InterfaceTypeInfo(I::IID, "interface"); }
};

// An array of const as a routine receives it: the script array's values as tagged cells, valid during the call.
struct TArrayOfConst {
  const TVarRec* Cells = nullptr;
  int32_t High = -1;
  size_t size() const { return static_cast<size_t>(High + 1); }
  const TVarRec& operator[](size_t i) const { return Cells[i]; }
};
template <> struct TypeOf<TArrayOfConst> { static TParamType Get() { return TParamType(tcArrayOfConst); } };
// std::vector<T> is an open array of T; as a var parameter (std::vector<T>&) the script's array becomes
// the vector as the routine left it.
template <class T>
struct TypeOf<std::vector<T>> {
  static TParamType Get() { return TParamType(OpenArrayTypeCode(TypeOf<T>::Get().Info)); }
};

// The C++ form of each type as the marshalling table holds it.
template <class T, class = void>
struct Native {
  using Type = T;
  static T From(Type v) { return v; }
  static Type To(const T& v) { return v; }
};
template <class T>
struct Native<T*, std::enable_if_t<std::is_base_of_v<TObject, T>>> {
  using Type = TObject*;
  static T* From(Type v) { return dynamic_cast<T*>(v); }
  static Type To(T* v) { return v; }
};
template <class I>
struct Native<IPtr<I>> {
  using Type = IInterface*;
  static IPtr<I> From(Type v) { return IPtr<I>(static_cast<I*>(v)); }
  static Type To(const IPtr<I>& v) { return v.Get(); }
};
// An interface handed over without a reference of its own (a host method's interface parameter, a set's
// changing operation returning the set): the script value takes its reference.
template <class I>
struct TypeOf<I*, std::enable_if_t<std::is_base_of_v<classlib::IInterface, I> && !std::is_base_of_v<TObject, I>>> {
  static TParamType Get() { return InterfaceTypeInfo(I::IID, "interface"); }
};
template <class I>
struct Native<I*, std::enable_if_t<std::is_base_of_v<classlib::IInterface, I> && !std::is_base_of_v<TObject, I>>> {
  using Type = classlib::IInterface*;
  static I* From(Type v) { return static_cast<I*>(v); }
  static Type To(I* v) { return v; }
};
// Enumerations reach scripts as their ordinals.
template <class E>
struct TypeOf<E, std::enable_if_t<std::is_enum_v<E>>> {
  static TParamType Get() { return types::Integer; }
};
template <class E>
struct Native<E, std::enable_if_t<std::is_enum_v<E>>> {
  using Type = int32_t;
  static E From(Type v) { return static_cast<E>(v); }
  static Type To(E v) { return static_cast<Type>(v); }
};

// A result the caller owns: the script's value takes the object and frees it at Free or with its last
// reference.
template <class T>
struct TypeOf<std::unique_ptr<T>> {
  static TParamType Get() { return TypeOf<T*>::Get(); }
};
template <class T>
struct IsOwnedResult : std::false_type {};
template <class T>
struct IsOwnedResult<std::unique_ptr<T>> : std::true_type {};

[[noreturn]] inline void SetElementOutOfRange(int64_t ordinal) {
  throw classlib::Exception("Set element out of range: " + std::to_string(ordinal));
}
// The members of a set a script writes as an array of ordinals, each 0 .. highest.
inline uint64_t SetOfOrdinals(const TVarArray& ordinals, int32_t highest) {
  uint64_t bits = 0;
  for (const Variant& element : ordinals.Data) {
    const int32_t ordinal = element.Deref().AsInteger();
    if (ordinal < 0 || ordinal > highest) SetElementOutOfRange(ordinal);
    bits |= uint64_t{1} << ordinal;
  }
  return bits;
}

// A set of up to 32 ordinals, as a script writes it ([rfReplaceAll, rfIgnoreCase]: an array of ordinals)
// or as a mask; it goes back to scripts as the mask.
struct TSmallSet {
  uint32_t Mask = 0;
};
template <>
struct TypeOf<TSmallSet> {
  static TParamType Get() { return types::Variant; }
};
template <>
struct Native<TSmallSet> {
  using Type = Variant;
  static TSmallSet From(const Variant& v) {
    const Variant& value = v.Deref();
    TSmallSet set;
    if (!value.IsArray()) {
      if (!value.IsEmpty()) set.Mask = static_cast<uint32_t>(value.AsInteger());
      return set;
    }
    set.Mask = static_cast<uint32_t>(SetOfOrdinals(*value.RawArray(), 31));
    return set;
  }
  static Variant To(TSmallSet s) { return Variant(static_cast<int32_t>(s.Mask)); }
};

// A set of up to 64 ordinals (0 .. 63), as a script writes it (an array of ordinals) or as the engine's sets
// are (MkSet, MkSetRange, SetUnion): an Integer mask of the members up to 31, a text of bytes, the most
// significant first, above. A member past 63 is refused, as it would be lost.
struct TSet64 {
  uint64_t Bits = 0;
};
template <>
struct TypeOf<TSet64> {
  static TParamType Get() { return types::Variant; }
};
template <>
struct Native<TSet64> {
  using Type = Variant;
  static TSet64 From(const Variant& v) {
    const Variant& value = v.Deref();
    TSet64 set;
    if (value.IsArray()) {
      set.Bits = SetOfOrdinals(*value.RawArray(), 63);
    } else if (value.IsText()) {
      const std::string_view bytes = value.TextView();
      for (size_t k = 0; k < bytes.size(); ++k) {
        const auto byte = static_cast<uint8_t>(bytes[bytes.size() - 1 - k]);  // members 8k .. 8k + 7
        if (byte == 0) continue;
        if (k >= 8) SetElementOutOfRange(static_cast<int64_t>(8 * k) + std::countr_zero(byte));
        set.Bits |= uint64_t{byte} << (8 * k);
      }
    } else if (!value.IsEmpty()) {
      set.Bits = static_cast<uint32_t>(value.AsInteger());
    }
    return set;
  }
};

// A type that scripts can hand over or receive; a routine with any other parameter (a callback, raw
// memory, a handle) has no script form.
template <class T>
concept Bindable = requires { TypeOf<std::decay_t<T>>::Get(); };

template <>
struct Native<char16_t> {
  using Type = uint16_t;
  static char16_t From(Type v) { return static_cast<char16_t>(v); }
  static Type To(char16_t v) { return static_cast<Type>(v); }
};

template <>
struct Native<bool> {
  using Type = uint8_t;
  static bool From(Type v) { return v != 0; }
  static Type To(bool v) { return v ? 1 : 0; }
};

template <>
struct Native<TArrayOfConst> {
  using Type = TOpenArrayArg;
  static TArrayOfConst From(Type v) { return {static_cast<const TVarRec*>(v.Data), v.High}; }
  static Type To(const TArrayOfConst& v) { return {const_cast<TVarRec*>(v.Cells), v.High}; }
};

template <class T>
Variant ToScript(const T& value);

// An open array's block holds texts as const char*, every other element in its native form.
template <class T>
struct Native<std::vector<T>> {
  using Type = TOpenArrayArg;
  static std::vector<T> From(Type v) {
    std::vector<T> out;
    out.reserve(static_cast<size_t>(v.High + 1));
    const auto* p = static_cast<const uint8_t*>(v.Data);
    for (int32_t k = 0; k <= v.High; ++k) {
      if constexpr (std::is_same_v<T, std::string>) {
        const char* text;
        std::memcpy(&text, p + static_cast<size_t>(k) * sizeof text, sizeof text);
        out.emplace_back(text ? text : "");
      } else {
        using N = typename Native<T>::Type;
        out.push_back(Native<T>::From(reinterpret_cast<const N*>(p)[k]));
      }
    }
    return out;
  }
};

template <class T>
T FromScript(const Variant& v, TMarshalScratch& scratch) {
  static_assert(!std::is_same_v<T, std::string_view>, "a text view needs a routine of plain kinds");
  using N = typename Native<T>::Type;
  N n{};
  ScriptToNative(TypeOf<T>::Get(), v, &n, scratch);
  return Native<T>::From(n);
}

// The kinds most routines take, converted without scratch memory: the table's rule written out for the
// common values, the table itself for the rest.
template <class T>
constexpr bool IsPlainKind = std::is_same_v<T, int32_t> || std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                             std::is_same_v<T, double> || std::is_same_v<T, Variant> ||
                             std::is_same_v<T, std::string_view>;
template <class T>
T PlainFromScript(const Variant& vin) {
  static_assert(IsPlainKind<T>);
  const Variant& v = vin.Deref();
  if constexpr (std::is_same_v<T, std::string>) {
    return v.AsString();
  } else if constexpr (std::is_same_v<T, double>) {
    return v.AsDouble();
  } else if constexpr (std::is_same_v<T, Variant>) {
    return v;
  } else {
    if constexpr (std::is_same_v<T, int32_t>) {
      if (v.IsFastInt()) return v.RawInt();
    } else {
      if (v.IsBoolean()) return v.RawBool();
    }
    TMarshalScratch scratch;
    return FromScript<T>(v, scratch);
  }
}

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
Variant ToScript(const T& value) {
  if constexpr (IsVector<T>::value) {
    // a var open array comes back as a new array from 0
    TVarArray* a = TVarArray::Create({{0, static_cast<int32_t>(value.size())}});
    Variant r = Variant::Array(a);
    for (size_t k = 0; k < value.size(); ++k) a->Data[k] = ToScript<typename T::value_type>(value[k]);
    return r;
  } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                       std::is_same_v<T, double>) {
    return Variant(value);  // what the table makes of these
  } else {
    using N = typename Native<T>::Type;
    N n = Native<T>::To(value);
    return NativeToScript(TypeOf<T>::Get(), &n);
  }
}

// ---- adapters ----
namespace detail {

template <class A>
constexpr bool IsVarParam = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

template <class... A>
std::vector<TMethodParamDesc> ParamDescs() {
  std::vector<TMethodParamDesc> v;
  (v.push_back({static_cast<uint8_t>(IsVarParam<A> ? 1 : 0), "", ""}), ...);
  return v;
}

template <class R, class... A>
std::vector<TParamType> ParamTypes() {
  std::vector<TParamType> v{TypeOf<std::decay_t<A>>::Get()...};
  if constexpr (!std::is_void_v<R>) v.push_back(TypeOf<std::decay_t<R>>::Get());
  return v;
}

// An argument of a plain kind, converted where it is kept (a text view may point into it).
template <class T>
struct TPlainArg {
  T Value;
  explicit TPlainArg(const Variant& v) : Value(PlainFromScript<T>(v)) {}
  TPlainArg(const TPlainArg&) = delete;
};
template <>
struct TPlainArg<std::string_view> {
  std::string Owned;  // the text form of a value that is no text
  std::string_view Value;
  explicit TPlainArg(const Variant& vin) {
    const Variant& v = vin.Deref();
    if (v.IsText()) {
      Value = v.TextView();
    } else {
      Owned = v.AsString();
      Value = Owned;
    }
  }
  TPlainArg(const TPlainArg&) = delete;
};

// A converted argument as the routine takes it: a value parameter gets the converted value itself.
template <class A, class V>
decltype(auto) PassArg(V& value) {
  if constexpr (std::is_reference_v<A>)
    return (value);
  else
    return std::move(value);
}

// Converts the arguments (args last-first), calls, stores the result and writes var parameters back.
template <class R, class... A, class Call, size_t... I>
void Invoke(Call&& call, Variant* args, int32_t count, Variant& result, std::index_sequence<I...>) {
  auto arg = [&](size_t i) -> const Variant& {
    static const Variant empty;
    return static_cast<int32_t>(i) < count ? args[count - 1 - static_cast<int32_t>(i)] : empty;
  };
  (void)arg;
  if constexpr ((IsPlainKind<std::decay_t<A>> && ...) && !std::is_void_v<R> && !IsOwnedResult<std::decay_t<R>>::value) {
    // no scratch memory; var parameters (no text views) are written back as the general way does
    static_assert(!((IsVarParam<A> && std::is_same_v<std::decay_t<A>, std::string_view>) || ...),
                  "a var parameter takes a text, not a view");
    std::tuple<TPlainArg<std::decay_t<A>>...> values{arg(I)...};
    result = ToScript<std::decay_t<R>>(call(PassArg<A>(std::get<I>(values).Value)...));
    auto writeBack = [&](auto index, auto& value) {
      using Arg = std::tuple_element_t<decltype(index)::value, std::tuple<A...>>;
      if constexpr (IsVarParam<Arg>) {
        const int32_t i = static_cast<int32_t>(decltype(index)::value);
        if (i < count && args[count - 1 - i].IsRef()) *args[count - 1 - i].RawRef() = ToScript<std::decay_t<Arg>>(value.Value);
      }
    };
    (void)writeBack;
    (writeBack(std::integral_constant<size_t, I>{}, std::get<I>(values)), ...);
  } else {
    static_assert(!(std::is_same_v<std::decay_t<A>, std::string_view> || ...), "a text view needs a routine of plain kinds");
    TMarshalScratch scratch;
    std::tuple<std::decay_t<A>...> values{FromScript<std::decay_t<A>>(arg(I), scratch)...};
    if constexpr (std::is_void_v<R>) {
      call(std::get<I>(values)...);
      result.Clear();
    } else if constexpr (IsOwnedResult<std::decay_t<R>>::value) {
      auto owned = call(std::get<I>(values)...);
      result = ToScript<decltype(owned.get())>(owned.get());
      if (result.IsDispatch())
        if (TDCompWrapper* w = DispatchToWrapper(result.RawDispatch())) {
          w->TakeOwnership();
          if (w->OwnsObject()) owned.release();
        }
    } else {
      result = ToScript<std::decay_t<R>>(call(std::get<I>(values)...));
    }
    auto writeBack = [&](auto index, auto& value) {
      using Arg = std::tuple_element_t<decltype(index)::value, std::tuple<A...>>;
      if constexpr (IsVarParam<Arg>) {
        size_t i = decltype(index)::value;
        if (static_cast<int32_t>(i) < count && args[count - 1 - static_cast<int32_t>(i)].IsRef())
          *args[count - 1 - static_cast<int32_t>(i)].RawRef() = ToScript<std::decay_t<Arg>>(value);
      }
    };
    (void)writeBack;
    (writeBack(std::integral_constant<size_t, I>{}, std::get<I>(values)), ...);
  }
}

template <class F>
struct FnTraits : FnTraits<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};

template <class R, class Tuple>
struct FreeAdapter;
template <class R, class... A>
struct FreeAdapter<R, std::tuple<A...>> {
  template <class F>
  static TNativeInvoker Make(F f) {
    return [f](void*, Variant* args, int32_t count, Variant& result) {
      Invoke<R, A...>(f, args, count, result, std::index_sequence_for<A...>{});
    };
  }
  // Calls a stateless callable (a lambda without captures) made afresh: an adapter that holds nothing.
  template <class F>
  static void Call(Variant* args, int32_t count, Variant& result) {
    Invoke<R, A...>(F{}, args, count, result, std::index_sequence_for<A...>{});
  }
  static std::vector<TParamType> Types() { return ParamTypes<R, A...>(); }
  // one description per shape, kept by the store for the process: looked up once per signature
  static const TTypeInfo* MethodType() {
    static const TTypeInfo* const type = MethodTypeInfo(ParamDescs<A...>(), !std::is_void_v<R>);
    return type;
  }
};

}  // namespace detail

namespace detail {
template <class I, class R, class Tuple>
struct IntfAdapter;
template <class I, class R, class Self, class... A>
struct IntfAdapter<I, R, std::tuple<Self, A...>> {
  template <class F>
  static TIntfMethodInfo* Register(std::string_view name, int32_t slot, F f) {
    auto types = ParamTypes<R, A...>();
    return RegisterInterfaceMethod(
        I::IID, name, FreeAdapter<R, std::tuple<A...>>::MethodType(), types,
        static_cast<int32_t>(types.size()) - 1, slot, ccSafeCall,
        [f](void* self, Variant* args, int32_t count, Variant& result) {
          I* intf = static_cast<I*>(static_cast<classlib::IInterface*>(self));
          Invoke<R, A...>([&](auto&&... a) -> R { return f(intf, a...); }, args, count, result,
                          std::index_sequence_for<A...>{});
        });
  }
};
}  // namespace detail

// A method of an interface at its slot (3 is the first after IInterface's three), called on whatever
// object of the script implements the interface: the callable's first parameter is the interface.
template <class I, class F>
TIntfMethodInfo* RegisterInterfaceMethodFn(std::string_view name, int32_t slot, F f) {
  using Tr = detail::FnTraits<F>;
  return detail::IntfAdapter<I, typename Tr::Result, typename Tr::Args>::Register(name, slot, f);
}

// A global routine (kind 0) from any callable.
template <class F>
TMethodInfo* RegisterRoutine(std::string_view name, F f) {
  using Tr = detail::FnTraits<F>;
  using Ad = detail::FreeAdapter<typename Tr::Result, typename Tr::Args>;
  auto types = Ad::Types();
  return RegisterScriptRoutine(nullptr, name, rkGlobal, Ad::MethodType(), types,
                               static_cast<int32_t>(types.size()) - 1, 65535, ccRegister, Ad::Make(f));
}

// A routine of a runner class (the runner's global names, such as the Pascal built-ins).
template <class F>
TMethodInfo* RegisterRunnerRoutine(const TClass* runnerClass, std::string_view name, F f) {
  using Tr = detail::FnTraits<F>;
  using Ad = detail::FreeAdapter<typename Tr::Result, typename Tr::Args>;
  auto types = Ad::Types();
  return RegisterRunnerRoutineEx(runnerClass, name, Ad::MethodType(), types, static_cast<int32_t>(types.size()) - 1,
                                 65535, ccRegister, rkGlobal, Ad::Make(f));
}

// ---- binding tables ----
// A table's names are literals, and a table line whose callable is stateless (a lambda without captures) is
// described at its first lookup: a start registers thousands of names and scripts look up a few. Any other
// callable is registered with its description at once.
template <class F>
constexpr bool IsStateless = std::is_empty_v<F> && std::is_default_constructible_v<F>;

namespace detail {
// The adapters below are handed over as plain functions (the + turns a lambda without captures into one):
// every invoker holding a function pointer shares one type description, where each lambda type would
// bring its own, thousands of them for the loader to relocate at every start of the module.
template <class F, uint8_t Kind>
void DescribeFree(TMethodInfo& m) {
  using Tr = FnTraits<F>;
  using Ad = FreeAdapter<typename Tr::Result, typename Tr::Args>;
  if constexpr (Kind == rkConstructor && std::is_pointer_v<typename Tr::Result>) {
    // the new object belongs to the script: it goes at Free or with the script's last reference
    DescribeRoutine(m, Ad::MethodType(), Ad::Types(), +[](void*, Variant* args, int32_t count, Variant& result) {
      Ad::template Call<F>(args, count, result);
      if (result.IsDispatch())
        if (TDCompWrapper* w = DispatchToWrapper(result.RawDispatch())) w->TakeOwnership();
    });
  } else {
    DescribeRoutine(m, Ad::MethodType(), Ad::Types(), +[](void*, Variant* args, int32_t count, Variant& result) {
      Ad::template Call<F>(args, count, result);
    });
  }
}

// A method given as a callable whose first parameter is the instance.
template <class T, class F, class R, class Self, class... A>
void DescribeMethodOf(TMethodInfo& m, std::tuple<Self, A...>*) {
  DescribeRoutine(m, FreeAdapter<R, std::tuple<A...>>::MethodType(), ParamTypes<R, A...>(),
                  +[](void* self, Variant* args, int32_t count, Variant& result) {
                    T* obj = static_cast<T*>(static_cast<TObject*>(self));
                    if (!obj) throw classlib::Exception("Object is nil");
                    F f{};
                    Invoke<R, A...>([&](auto&&... a) -> R { return f(obj, std::forward<decltype(a)>(a)...); }, args,
                                    count, result, std::index_sequence_for<A...>{});
                  });
}
template <class T, class F>
void DescribeMethod(TMethodInfo& m) {
  using Tr = FnTraits<F>;
  DescribeMethodOf<T, F, typename Tr::Result>(m, static_cast<typename Tr::Args*>(nullptr));
}

// An interface method given as a callable whose first parameter is the interface.
template <class I, class F, class R, class Self, class... A>
void DescribeSlotOf(TMethodInfo& m, std::tuple<Self, A...>*) {
  DescribeRoutine(m, FreeAdapter<R, std::tuple<A...>>::MethodType(), ParamTypes<R, A...>(),
                  +[](void* self, Variant* args, int32_t count, Variant& result) {
                    I* intf = static_cast<I*>(static_cast<classlib::IInterface*>(self));
                    F f{};
                    Invoke<R, A...>([&](auto&&... a) -> R { return f(intf, a...); }, args, count, result,
                                    std::index_sequence_for<A...>{});
                  });
}
template <class I, class F>
void DescribeSlot(TMethodInfo& m) {
  using Tr = FnTraits<F>;
  DescribeSlotOf<I, F, typename Tr::Result>(m, static_cast<typename Tr::Args*>(nullptr));
}
}  // namespace detail

template <class F>
TMethodInfo* TableRoutine(const char* name, F f) {
  if constexpr (IsStateless<F>)
    return RegisterRoutineDescribedLater(nullptr, name, rkGlobal, &detail::DescribeFree<F, rkGlobal>);
  else
    return RegisterRoutine(name, f);
}

// A runner's routine with a literal name and a stateless callable: its record is described at its first
// lookup (the Pascal built-ins: a start registers them all, a script calls a few).
template <class F>
  requires IsStateless<F>
TMethodInfo* RegisterRunnerRoutine(const TClass* runnerClass, const char* name, F) {
  return RegisterRunnerRoutineDescribedLater(runnerClass, name, rkGlobal, &detail::DescribeFree<F, rkGlobal>);
}

// A routine line (TableRoutine's form for the tables) and an interface's slot line: a stateless line is
// noted and becomes a record at the first lookup of its name, so no record answers (tables never ask).
template <class F>
void RoutineLine(const char* name, F f) {
  if constexpr (IsStateless<F>)
    AddTableLine(nullptr, name, rkGlobal, &detail::DescribeFree<F, rkGlobal>);
  else
    RegisterRoutine(name, f);
}

template <class I, class F>
void TableSlot(const char* name, int32_t slot, F f) {
  if constexpr (IsStateless<F>)
    AddInterfaceLine(I::IID, name, slot, &detail::DescribeSlot<I, F>);
  else
    RegisterInterfaceMethodFn<I>(name, slot, f);
}

// The event type of a std::function signature: registered once, with the handler maker that calls a script.
template <class F>
struct EventTypeOf;
template <class R, class... A>
struct EventTypeOf<std::function<R(A...)>> {
  using Handler = std::function<R(A...)>;
  static const TEventType* Get() {
    // The registrations of the registries' making register events of their own: the registries are made
    // before this type's first registration starts, never from inside it.
    MakeRegistriesNow();
    static const TEventType type = [] {
      TEventType t;
      static const TTypeInfo* methodType = MethodTypeInfo(detail::ParamDescs<A...>(), !std::is_void_v<R>, true);
      auto types = detail::ParamTypes<R, A...>();
      t.Info = RegisterEvent(methodType, types, static_cast<int32_t>(types.size()) - 1);
      t.MakeHandler = [](std::shared_ptr<TEventLink> link) -> std::any {
        return Handler([link](A... a) -> R { return Run(*link, a...); });
      };
      return t;
    }();
    return &type;
  }

 private:
  static R Run(TEventLink& link, A&... a) {
    constexpr size_t n = sizeof...(A);
    // var parameters reach the script as references to copies, which are handed back afterwards
    std::array<Variant, n + 1> copies;
    std::array<Variant, n + 1> args;
    size_t i = 0;
    [[maybe_unused]] auto put = [&](auto& value) {  // unused for an event without parameters
      using V = std::decay_t<decltype(value)>;
      copies[i] = ToScript<V>(value);
      args[n - 1 - i] = Variant::Ref(&copies[i]);
      ++i;
    };
    (put(a), ...);
    Variant result;
    if (link.Call) link.Call(link.Routine, static_cast<int32_t>(n), result, args.data());
    i = 0;
    TMarshalScratch scratch;
    // a var parameter takes the script's value by the in-place store (a character from a text, say)
    auto back = [&](auto& value) {
      using V = std::decay_t<decltype(value)>;
      if constexpr (!std::is_const_v<std::remove_reference_t<decltype(value)>>) {
        typename Native<V>::Type n = Native<V>::To(value);
        StoreInPlace(TypeOf<V>::Get(), copies[i], &n);
        value = Native<V>::From(n);
      }
      ++i;
    };
    (void)back;
    ((detail::IsVarParam<A> ? back(a) : (void)++i), ...);
    if (link.CallExisting && link.Previous.has_value()) {
      const Handler* previous = std::any_cast<Handler>(&link.Previous);
      if (previous && *previous) return (*previous)(a...);
    }
    if constexpr (!std::is_void_v<R>) return FromScript<std::decay_t<R>>(result, scratch);
  }
};

// An event property of a class: a public std::function member.
template <class T, class F>
void RegisterEvent(std::string_view name, F T::*member) {
  auto prop = std::make_unique<TEventProperty>();
  prop->Name = name;
  prop->Type = EventTypeOf<F>::Get();
  prop->Get = [member](classlib::TObject* o) -> std::any {
    const F& f = static_cast<T*>(o)->*member;
    return f ? std::any(f) : std::any();
  };
  prop->Set = [member](classlib::TObject* o, const std::any& h) {
    const F* f = std::any_cast<F>(&h);
    static_cast<T*>(o)->*member = f ? *f : F();
  };
  prop->Assigned = [](const std::any& h) { return h.has_value(); };
  RegisterEventProperty(T::StaticClass(), std::move(prop));
}

// A record type: scripts make one with a factory routine named after the record and reach its fields as
// properties of a wrapper class named "__<Name>__Wrapper".
template <class R>
class TRecordBinding {
 public:
  class TWrapper : public TDCRecordWrapper {
   public:
    static const classlib::TClass* StaticClass() { return Class(); }
    const classlib::TClass* ClassType() const override { return Class(); }
    void* GetRecordPointer() override { return &Value; }
    R Value{};
  };

  explicit TRecordBinding(const std::string& name) {
    // an engine started again describes the record anew
    Class()->Members.clear();
    Class()->Name = "__" + name + "__Wrapper";
    Class()->Parent = TDCRecordWrapper::StaticClass();
    Class()->Factory = [] { return new TWrapper; };
    RegisterRecordFactory(name, [] {
      IPtr<IDispatch> d = ObjectToDispatch(new TWrapper);
      if (TDCompWrapper* w = DispatchToWrapper(d.Get())) w->TakeOwnership();
      return d;
    });
  }
  // A field of the record, read and written as a published property of the wrapper.
  template <class V>
  TRecordBinding& Field(const std::string& name, V R::*member) {
    classlib::TPublishedMember m;
    m.Name = name;
    m.Kind = classlib::TMemberKind::mkProperty;
    if constexpr (std::is_same_v<V, bool>) {
      m.TypeName = "Boolean";
      m.Get = [member](TObject* o) { return classlib::TPropValue(static_cast<TWrapper*>(o)->Value.*member); };
      m.Set = [member](TObject* o, const classlib::TPropValue& v) { static_cast<TWrapper*>(o)->Value.*member = std::get<bool>(v); };
    } else if constexpr (std::is_integral_v<V>) {
      m.TypeName = "Integer";
      m.Get = [member](TObject* o) { return classlib::TPropValue(static_cast<int64_t>(static_cast<TWrapper*>(o)->Value.*member)); };
      m.Set = [member](TObject* o, const classlib::TPropValue& v) {
        static_cast<TWrapper*>(o)->Value.*member = static_cast<V>(std::get<int64_t>(v));
      };
    } else if constexpr (std::is_floating_point_v<V>) {
      m.TypeName = "Double";
      m.Get = [member](TObject* o) { return classlib::TPropValue(static_cast<double>(static_cast<TWrapper*>(o)->Value.*member)); };
      m.Set = [member](TObject* o, const classlib::TPropValue& v) {
        static_cast<TWrapper*>(o)->Value.*member = static_cast<V>(std::get<double>(v));
      };
    } else {
      static_assert(std::is_same_v<V, std::string>, "record fields are integers, floats, Booleans or texts");
      m.TypeName = "String";
      m.Get = [member](TObject* o) { return classlib::TPropValue(static_cast<TWrapper*>(o)->Value.*member); };
      m.Set = [member](TObject* o, const classlib::TPropValue& v) { static_cast<TWrapper*>(o)->Value.*member = std::get<std::string>(v); };
    }
    Class()->Members.push_back(std::move(m));
    return *this;
  }
  // An integer field computed from the record (fields that overlay others): get(record), set(record, value).
  template <class G, class S>
  TRecordBinding& Accessor(const std::string& name, G get, S set) {
    classlib::TPublishedMember m;
    m.Name = name;
    m.Kind = classlib::TMemberKind::mkProperty;
    m.TypeName = "Integer";
    m.Get = [get](TObject* o) { return classlib::TPropValue(static_cast<int64_t>(get(static_cast<TWrapper*>(o)->Value))); };
    m.Set = [set](TObject* o, const classlib::TPropValue& v) { set(static_cast<TWrapper*>(o)->Value, std::get<int64_t>(v)); };
    Class()->Members.push_back(std::move(m));
    return *this;
  }

 private:
  // goes with the module: a description made with new would outlive every unload
  static classlib::TClass* Class() {
    static classlib::TClass cls;
    return &cls;
  }
};

// A record that goes to scripts by value (an event's parameter, a result): a new record object of its
// TRecordBinding, which the script owns. A binding says so for its record type:
//   template <> struct script::bind::IsScriptRecord<TMyRecord> : std::true_type {};
template <class R>
struct IsScriptRecord : std::false_type {};
template <class R>
struct TypeOf<R, std::enable_if_t<IsScriptRecord<R>::value>> {
  static TParamType Get() { return types::Variant; }
};
template <class R>
struct Native<R, std::enable_if_t<IsScriptRecord<R>::value>> {
  using Type = Variant;
  static Variant To(const R& value) {
    auto* record = new typename TRecordBinding<R>::TWrapper;
    record->Value = value;
    IPtr<IDispatch> d = ObjectToDispatch(record);
    if (TDCompWrapper* w = DispatchToWrapper(d.Get())) w->TakeOwnership();
    return Variant(d);
  }
  // Anything but a record object of the type gives an empty record.
  static R From(const Variant& v) {
    auto* record = dynamic_cast<typename TRecordBinding<R>::TWrapper*>(VarToObject(v.Deref()));
    return record ? record->Value : R{};
  }
};

// While it lives, global routines and constants go into the library unit of that name too (registry.h,
// native units). Scopes do not nest.
class TUnitScope {
 public:
  explicit TUnitScope(std::string_view name) { BeginUnit(name); }
  ~TUnitScope() { EndUnit(); }
  TUnitScope(const TUnitScope&) = delete;
  TUnitScope& operator=(const TUnitScope&) = delete;
};

// A table's constant, made a record at its first lookup.
inline void RegisterConstant(std::string_view name, const Variant& value) { AddConstantLine(name, value); }

template <class T>
class TClassBinding {
 public:
  TClassBinding() { RegisterScriptClass(T::StaticClass()); }

  // A method of the instance: a member function pointer (const or not).
  template <class R, class... A>
  TClassBinding& Method(std::string_view name, R (T::*m)(A...)) {
    return AddMethod<R, A...>(name, [m](T* self, A... a) -> R { return (self->*m)(std::forward<A>(a)...); });
  }
  template <class R, class... A>
  TClassBinding& Method(std::string_view name, R (T::*m)(A...) const) {
    return AddMethod<R, A...>(name, [m](T* self, A... a) -> R { return (self->*m)(std::forward<A>(a)...); });
  }
  // A method given as a callable whose first parameter is T*.
  template <class F>
  TClassBinding& MethodFn(std::string_view name, F f) {
    using Tr = detail::FnTraits<F>;
    return MethodFnImpl<typename Tr::Result>(name, f, static_cast<typename Tr::Args*>(nullptr));
  }
  // A constructor (kind 3): the callable returns the new object.
  template <class F>
  TClassBinding& Constructor(std::string_view name, F f) {
    using Tr = detail::FnTraits<F>;
    using Ad = detail::FreeAdapter<typename Tr::Result, typename Tr::Args>;
    auto types = Ad::Types();
    if constexpr (std::is_pointer_v<typename Tr::Result>) {
      // the new object belongs to the script: it goes at Free or with the script's last reference
      RegisterScriptRoutine(T::StaticClass(), name, rkConstructor, Ad::MethodType(), types,
                            static_cast<int32_t>(types.size()) - 1, 65535, ccRegister,
                            [invoke = Ad::Make(f)](void* self, Variant* args, int32_t count, Variant& result) {
                              invoke(self, args, count, result);
                              if (result.IsDispatch())
                                if (TDCompWrapper* w = DispatchToWrapper(result.RawDispatch())) w->TakeOwnership();
                            });
    } else {
      // a counted interface lives by its references
      RegisterScriptRoutine(T::StaticClass(), name, rkConstructor, Ad::MethodType(), types,
                            static_cast<int32_t>(types.size()) - 1, 65535, ccRegister, Ad::Make(f));
    }
    return *this;
  }
  // A class method (kind 2): a callable that takes no instance.
  template <class F>
  TClassBinding& ClassMethod(std::string_view name, F f) {
    using Tr = detail::FnTraits<F>;
    using Ad = detail::FreeAdapter<typename Tr::Result, typename Tr::Args>;
    auto types = Ad::Types();
    RegisterScriptRoutine(T::StaticClass(), name, rkClassMethod, Ad::MethodType(), types,
                          static_cast<int32_t>(types.size()) - 1, 65535, ccRegister, Ad::Make(f));
    return *this;
  }
  // The table form of MethodFn whose record answers (see TableRoutine).
  template <class F>
  TClassBinding& TableMethod(const char* name, F f) {
    if constexpr (IsStateless<F>)
      RegisterRoutineDescribedLater(T::StaticClass(), name, rkMethod, &detail::DescribeMethod<T, F>);
    else
      MethodFn(name, f);
    return *this;
  }
  // The line forms of MethodFn, Constructor and ClassMethod (see RoutineLine).
  template <class F>
  TClassBinding& MethodLine(const char* name, F f) {
    if constexpr (IsStateless<F>)
      AddTableLine(T::StaticClass(), name, rkMethod, &detail::DescribeMethod<T, F>);
    else
      MethodFn(name, f);
    return *this;
  }
  template <class F>
  TClassBinding& ConstructorLine(const char* name, F f) {
    if constexpr (IsStateless<F>)
      AddTableLine(T::StaticClass(), name, rkConstructor, &detail::DescribeFree<F, rkConstructor>);
    else
      Constructor(name, f);
    return *this;
  }
  template <class F>
  TClassBinding& ClassMethodLine(const char* name, F f) {
    if constexpr (IsStateless<F>)
      AddTableLine(T::StaticClass(), name, rkClassMethod, &detail::DescribeFree<F, rkClassMethod>);
    else
      ClassMethod(name, f);
    return *this;
  }
  // An open method (kind 6): the handler gets the instance, the count and the arguments (last first).
  TClassBinding& OpenMethod(std::string_view name, std::function<void(T*, int32_t, Variant*, Variant&)> h) {
    RegisterScriptRoutine(T::StaticClass(), name, rkOpenMethod, nullptr, {}, -1, 65535, ccRegister,
                          [h](void* self, Variant* args, int32_t count, Variant& result) {
                            h(static_cast<T*>(static_cast<TObject*>(self)), count, args, result);
                          });
    return *this;
  }
  // A property read by a getter and written by a setter (none: read-only).
  template <class G>
  TClassBinding& Property(std::string_view name, G getter) {
    return PropertyImpl(name, getter, nullptr);
  }
  template <class G, class S>
  TClassBinding& Property(std::string_view name, G getter, S setter) {
    return PropertyImpl(name, getter, setter);
  }
  // A property with index parameters: getter(indexes...), setter(indexes..., value).
  template <class G, class S>
  TClassBinding& IndexedProperty(std::string_view name, G getter, S setter, bool isDefault = false) {
    return IndexedImpl(name, getter, setter, isDefault);
  }
  // A field read and written in place.
  template <class V>
  TClassBinding& Field(std::string_view name, V T::*member) {
    RegisterScriptField(T::StaticClass(), name, 0, FieldCode<V>(), [member](TObject* obj) -> void* {
      return &(static_cast<T*>(obj)->*member);
    });
    return *this;
  }

 private:
  template <class V>
  static constexpr int32_t FieldCode() {
    if constexpr (std::is_same_v<V, int8_t>) return fcInt8;
    else if constexpr (std::is_same_v<V, uint8_t>) return fcUInt8;
    else if constexpr (std::is_same_v<V, int16_t>) return fcInt16;
    else if constexpr (std::is_same_v<V, uint16_t>) return fcUInt16;
    else if constexpr (std::is_same_v<V, int32_t>) return fcInt32;
    else if constexpr (std::is_same_v<V, uint32_t>) return fcUInt32;
    else if constexpr (std::is_same_v<V, float>) return fcSingle;
    else if constexpr (std::is_same_v<V, double>) return fcDouble;
    else if constexpr (std::is_same_v<V, long double>) return fcExtended;
    else if constexpr (std::is_same_v<V, std::string>) return fcLString;
    else static_assert(sizeof(V) == 0, "no field code for this type");
  }

  template <class R, class... A, class F>
  TClassBinding& AddMethod(std::string_view name, F f) {
    auto types = detail::ParamTypes<R, A...>();
    RegisterScriptRoutine(T::StaticClass(), name, rkMethod, detail::FreeAdapter<R, std::tuple<A...>>::MethodType(), types,
                          static_cast<int32_t>(types.size()) - 1, 65535, ccRegister,
                          [f](void* self, Variant* args, int32_t count, Variant& result) {
                            T* obj = static_cast<T*>(static_cast<TObject*>(self));
                            if (!obj) throw classlib::Exception("Object is nil");
                            detail::Invoke<R, A...>([&](auto&&... a) -> R { return f(obj, std::forward<decltype(a)>(a)...); },
                                                    args, count, result, std::index_sequence_for<A...>{});
                          });
    return *this;
  }

  template <class R, class Self, class... A, class F>
  TClassBinding& MethodFnImpl(std::string_view name, F f, std::tuple<Self, A...>*) {
    return AddMethod<R, A...>(name, [f](T* self, A... a) -> R { return f(self, std::forward<A>(a)...); });
  }

  template <class G, class S>
  TClassBinding& PropertyImpl(std::string_view name, G getter, S setter) {
    using V = std::decay_t<decltype((std::declval<T*>()->*getter)())>;
    if constexpr (std::is_same_v<S, std::nullptr_t>)
      return PropertyFn<V>(name, [getter](T* self) -> V { return (self->*getter)(); });
    else
      return PropertyFn<V>(name, [getter](T* self) -> V { return (self->*getter)(); },
                           [setter](T* self, const V& value) { (self->*setter)(value); });
  }

 public:
  // A property of value type V read by get(T*) and written by set(T*, V) (none: read-only), for members that
  // are no accessor functions.
  template <class V, class G, class S = std::nullptr_t>
  TClassBinding& PropertyFn(std::string_view name, G get, S set = nullptr) {
    TPropReader reader = [get](TObject* obj, Variant*, int32_t, Variant& result) {
      T* self = static_cast<T*>(obj);
      if (!self) throw classlib::Exception("Object is nil");
      result = ToScript<V>(get(self));
    };
    TPropWriter writer;
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      writer = [set](TObject* obj, Variant* args, int32_t, TPropertyInfo*) {
        T* self = static_cast<T*>(obj);
        if (!self) throw classlib::Exception("Object is nil");
        TMarshalScratch scratch;
        set(self, FromScript<V>(args[0], scratch));
      };
    }
    RegisterScriptProperty(T::StaticClass(), name, reader, writer, TypeOf<V>::Get().Info ? TypeOf<V>::Get().Info->Name : "");
    return *this;
  }
  // A property with index parameters given as callables: get(T*, indexes...), set(T*, indexes..., value).
  template <class G, class S = std::nullptr_t>
  TClassBinding& IndexedPropertyFn(std::string_view name, G get, S set = nullptr, bool isDefault = false) {
    using Tr = detail::FnTraits<G>;
    return IndexedFnImpl<typename Tr::Result>(name, get, set, isDefault, static_cast<typename Tr::Args*>(nullptr));
  }

 private:
  template <class R, class Self, class... I, class G, class S>
  TClassBinding& IndexedFnImpl(std::string_view name, G get, S set, bool isDefault, std::tuple<Self, I...>*) {
    return IndexedCore<R, I...>(name, [get](T* self, I... a) -> R { return get(self, a...); }, set, isDefault);
  }

  template <class G, class S>
  TClassBinding& IndexedImpl(std::string_view name, G getter, S setter, bool isDefault) {
    return IndexedImpl2(name, getter, setter, isDefault, getter);
  }
  template <class G, class S, class R, class... I>
  TClassBinding& IndexedImpl2(std::string_view name, G getter, S setter, bool isDefault, R (T::*)(I...) const) {
    return IndexedImpl3<R, I...>(name, getter, setter, isDefault);
  }
  template <class G, class S, class R, class... I>
  TClassBinding& IndexedImpl2(std::string_view name, G getter, S setter, bool isDefault, R (T::*)(I...)) {
    return IndexedImpl3<R, I...>(name, getter, setter, isDefault);
  }
  template <class R, class... I, class G, class S>
  TClassBinding& IndexedImpl3(std::string_view name, G getter, S setter, bool isDefault) {
    auto get = [getter](T* self, I... a) -> R { return (self->*getter)(a...); };
    if constexpr (std::is_same_v<S, std::nullptr_t>)
      return IndexedCore<R, I...>(name, get, nullptr, isDefault);
    else
      return IndexedCore<R, I...>(name, get, [setter](T* self, auto&&... a) { (self->*setter)(a...); }, isDefault);
  }
  template <class R, class... I, class G, class S>
  TClassBinding& IndexedCore(std::string_view name, G get, S set, bool isDefault) {
    using V = std::decay_t<R>;
    constexpr int32_t n = sizeof...(I);
    // the reader receives the indexes last-first, the writer the value first and then the indexes last-first
    TPropReader reader = [get](TObject* obj, Variant* args, int32_t count, Variant& result) {
      T* self = static_cast<T*>(obj);
      if (!self) throw classlib::Exception("Object is nil");
      detail::Invoke<R, I...>([&](auto&&... a) -> R { return get(self, a...); }, args, count, result,
                              std::index_sequence_for<I...>{});
    };
    TPropWriter writer;
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      writer = [set](TObject* obj, Variant* args, int32_t count, TPropertyInfo*) {
        T* self = static_cast<T*>(obj);
        if (!self) throw classlib::Exception("Object is nil");
        TMarshalScratch scratch;
        V value = FromScript<V>(args[0], scratch);
        Variant ignored;
        detail::Invoke<void, I...>([&](auto&&... a) { set(self, a..., value); }, args + 1, count - 1,
                                   ignored, std::index_sequence_for<I...>{});
      };
    }
    RegisterScriptPropertyEx(T::StaticClass(), name, n, isDefault, reader, writer,
                             TypeOf<V>::Get().Info ? TypeOf<V>::Get().Info->Name : "");
    return *this;
  }
};


// ---- the host's calling forms ----
namespace detail {

// Drops the last element of a parameter list: the out parameter that carries a host method's value.
template <class I, class Tuple, size_t... K>
auto SafecallFn(HRESULT (I::*m)(std::tuple_element_t<K, Tuple>..., std::tuple_element_t<sizeof...(K), Tuple>),
                std::index_sequence<K...>) {
  using R = std::decay_t<std::tuple_element_t<sizeof...(K), Tuple>>;
  return [m](I* self, std::tuple_element_t<K, Tuple>... a) -> R {
    R result{};
    classlib::OleCheck((self->*m)(std::forward<std::tuple_element_t<K, Tuple>>(a)..., result));
    return result;
  };
}

template <class... A>
constexpr bool LastIsOut() {
  if constexpr (sizeof...(A) == 0) return false;
  else return IsVarParam<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>>;
}

}  // namespace detail

// A host interface method (HRESULT Name(parameters..., var Result)) at its slot: a failing status becomes a
// script error, the last out parameter the script's result. A method whose parameters have no script form
// is not registered (nil).
template <class I, class... A>
TIntfMethodInfo* RegisterSafecall(std::string_view name, int32_t slot, HRESULT (I::*m)(A...)) {
  if constexpr (!(Bindable<A> && ...)) {
    return nullptr;
  } else if constexpr (detail::LastIsOut<A...>()) {
    return RegisterInterfaceMethodFn<I>(
        name, slot, detail::SafecallFn<I, std::tuple<A...>>(m, std::make_index_sequence<sizeof...(A) - 1>{}));
  } else {
    return RegisterInterfaceMethodFn<I>(name, slot, [m](I* self, A... a) {
      classlib::OleCheck((self->*m)(std::forward<A>(a)...));
    });
  }
}

namespace detail {
template <class I, auto M, class Tuple, size_t... K>
auto SafecallOf(std::index_sequence<K...>) {
  using R = std::decay_t<std::tuple_element_t<sizeof...(K), Tuple>>;
  return [](I* self, std::tuple_element_t<K, Tuple>... a) -> R {
    R result{};
    classlib::OleCheck((self->*M)(std::forward<std::tuple_element_t<K, Tuple>>(a)..., result));
    return result;
  };
}
template <class I, auto M, class Sig = decltype(M)>
struct TSafecallOf;
template <class I, auto M, class C, class... A>
struct TSafecallOf<I, M, HRESULT (C::*)(A...)> {
  static bool Register(const char* name, int32_t slot) {
    if constexpr (!(Bindable<A> && ...)) {
      return false;
    } else if constexpr (LastIsOut<A...>()) {
      TableSlot<I>(name, slot, SafecallOf<I, M, std::tuple<A...>>(std::make_index_sequence<sizeof...(A) - 1>{}));
      return true;
    } else {
      TableSlot<I>(name, slot, [](I* self, A... a) { classlib::OleCheck((self->*M)(std::forward<A>(a)...)); });
      return true;
    }
  }
};
}  // namespace detail

// RegisterSafecall for a method known when compiling (a table line): made a record at its first lookup.
// False when the method's parameters have no script form.
template <class I, auto M>
bool TableSafecall(const char* name, int32_t slot) {
  return detail::TSafecallOf<I, M>::Register(name, slot);
}

// A status routine (answers a status, its value in the last out parameter): a failure gives the script an
// empty result, never an error.
namespace detail {
template <class Tuple, size_t... K>
auto StatusFn(HRESULT (*f)(std::tuple_element_t<K, Tuple>..., std::tuple_element_t<sizeof...(K), Tuple>),
              std::index_sequence<K...>) {
  using R = std::decay_t<std::tuple_element_t<sizeof...(K), Tuple>>;
  return [f](std::tuple_element_t<K, Tuple>... a) -> Variant {
    R result{};
    if (f(std::forward<std::tuple_element_t<K, Tuple>>(a)..., result) < 0) return Variant();
    return ToScript<R>(result);
  };
}
}  // namespace detail

// A status routine (answers a status, its value in the last out parameter): a failure gives the script an
// empty result, never an error.
template <class... A>
TMethodInfo* RegisterStatusRoutine(std::string_view name, HRESULT (*f)(A...)) {
  if constexpr (detail::LastIsOut<A...>())
    return RegisterRoutine(name, detail::StatusFn<std::tuple<A...>>(f, std::make_index_sequence<sizeof...(A) - 1>{}));
  else
    return RegisterRoutine(name, [f](A... a) { f(std::forward<A>(a)...); });
}

// A routine with defaults: one callable per parameter count, chosen by the script's count.
template <class... F>
TMethodInfo* RegisterDefaults(std::string_view name, F... f) {
  std::vector<std::pair<int32_t, TNativeInvoker>> forms;
  (forms.emplace_back(static_cast<int32_t>(std::tuple_size_v<typename detail::FnTraits<F>::Args>),
                      detail::FreeAdapter<typename detail::FnTraits<F>::Result,
                                          typename detail::FnTraits<F>::Args>::Make(f)),
   ...);
  return RegisterOpenRoutine(nullptr, name, [forms, name = std::string(name)](int32_t count, Variant* args, Variant& result) {
    for (const auto& [n, invoke] : forms)
      if (n == count) return invoke(nullptr, args, count, result);
    throw classlib::Exception("Bad parameters count: " + name);
  }, false);
}

// A second name for a global routine registered before; nil when the target is missing or the name taken.
TMethodInfo* RegisterAlias(const std::string& alias, const std::string& target);

// An interface and its parent (classlib::IInterface: the root), so that an object implementing it is
// reached through its parents' registered methods too.
template <class I, class Parent>
TRegisteredIntfInfo* RegisterInterface(const char* name) {
  const TTypeInfo* parent = std::is_same_v<Parent, classlib::IInterface> ? nullptr : InterfaceTypeInfo(Parent::IID, "interface");
  return RegisterScriptInterface(I::IID, InterfaceTypeInfo(I::IID, name, parent));
}

}  // namespace script::bind
