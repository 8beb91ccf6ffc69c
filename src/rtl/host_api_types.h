#pragma once
// The C type of every host export, T_<Export>, derived from its wrapper in host_api.def. The module casts
// the bound address to it; the stand-in host declares its exports with it, so both sides agree.

#include <cstdint>
#include <string>
#include <type_traits>

#include "rtl/host_api.h"

namespace rtl::hostapi {

// How a wrapper parameter crosses: text as a NUL-terminated pointer, references as pointers.
template <class P>
struct CArg {
  using type = P;
};
template <>
struct CArg<const std::string&> {
  using type = const char*;
};
template <class T>
struct CArg<T&> {
  using type = T*;
};
template <class T>
struct CArg<const T&> {
  using type = const T*;
};

template <class Sig>
struct CFn;
template <class R, class... P>
struct CFn<R(P...)> {
  using type = R(typename CArg<P>::type...);
};

// A text result comes back through a caller's buffer and its capacity.
template <class Sig>
struct CTextFn;
template <class R, class... P>
struct CTextFn<R(P...)> {
  using type = void(typename CArg<P>::type..., char* Buffer, int32_t Capacity);
};

template <class P, class A>
typename CArg<P>::type ToC(A& a) {
  if constexpr (std::is_same_v<P, const std::string&>)
    return a.c_str();
  else if constexpr (std::is_reference_v<P>)
    return &a;
  else
    return a;
}

template <class Sig>
struct Caller;
template <class R, class... P>
struct Caller<R(P...)> {
  template <class F, class... A>
  static auto Call(F* fn, A&... a) {
    return fn(ToC<P>(a)...);
  }
  template <class F, class... A>
  static void CallText(F* fn, char* buffer, int32_t capacity, A&... a) {
    fn(ToC<P>(a)..., buffer, capacity);
  }
};

}  // namespace rtl::hostapi

namespace rtl {

#define QH_VALUE(Fam, Export, Wrapper, Ret, Neutral, Params, Args) \
  using T_##Export = hostapi::CFn<decltype(Wrapper)>::type;
#define QH_PROC(Fam, Export, Wrapper, Params, Args) using T_##Export = hostapi::CFn<decltype(Wrapper)>::type;
#define QH_TEXT(Fam, Export, Wrapper, Capacity, Params, Args) \
  using T_##Export = hostapi::CTextFn<decltype(Wrapper)>::type;
#define QH_INTF(Fam, Export, Wrapper, Intf) using T_##Export = void(Intf** Result);
#define QH_SPECIAL(Fam, Export, CType) using T_##Export = CType;
#include "rtl/host_api.def"

}  // namespace rtl
