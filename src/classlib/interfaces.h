#pragma once
// Reference-counted interfaces identified by GUIDs, with 32-bit status codes of the Windows values.
// An object is either counted (created with MakeInterfaced and held only through IPtr) or owned by
// somebody (TNonCountedInterfacedObject: AddRef and Release do nothing) — never both.
// Only interfaces and std::string cross a module boundary, and no exception does: methods that the
// module implements for a caller catch everything and answer a status (see SafeCall).

#include <atomic>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "classlib/exception.h"

namespace classlib {

using HRESULT = int32_t;

constexpr HRESULT HR(uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = HR(0x8000FFFF);
constexpr HRESULT E_NOTIMPL = HR(0x80004001);
constexpr HRESULT E_NOINTERFACE = HR(0x80004002);
constexpr HRESULT E_POINTER = HR(0x80004003);
constexpr HRESULT E_ABORT = HR(0x80004004);
constexpr HRESULT E_FAIL = HR(0x80004005);
constexpr HRESULT E_ACCESSDENIED = HR(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = HR(0x8007000E);
constexpr HRESULT E_INVALIDARG = HR(0x80070057);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = HR(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = HR(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = HR(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = HR(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = HR(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = HR(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = HR(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = HR(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = HR(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = HR(0x8002000B);
constexpr HRESULT DISP_E_UNKNOWNLCID = HR(0x8002000C);
constexpr HRESULT DISP_E_ARRAYISLOCKED = HR(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = HR(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = HR(0x8002000F);
constexpr HRESULT DISP_E_BADCALLEE = HR(0x80020010);
constexpr HRESULT DISP_E_NOTACOLLECTION = HR(0x80020011);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0, D3 = 0;
  uint8_t D4[8] = {};

  // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"; a malformed text is a compile-time error where constexpr.
  static constexpr TGUID Parse(const char* s);
  std::string ToString() const;
  bool IsNull() const { return *this == TGUID{}; }
  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.D4[i] != b.D4[i]) return false;
    return true;
  }
};

namespace detail {
constexpr int HexVal(char c) {
  return (c >= '0' && c <= '9') ? c - '0'
         : (c >= 'a' && c <= 'f') ? c - 'a' + 10
         : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                  : throw "bad GUID digit";
}
constexpr uint32_t HexRun(const char* s, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v * 16 + static_cast<uint32_t>(HexVal(s[i]));
  return v;
}
}  // namespace detail

constexpr TGUID TGUID::Parse(const char* s) {
  // {00000000-0000-0000-0000-000000000000}
  // 0123456789012345678901234567890123456 7
  if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
    throw "bad GUID form";
  TGUID g;
  g.D1 = detail::HexRun(s + 1, 8);
  g.D2 = static_cast<uint16_t>(detail::HexRun(s + 10, 4));
  g.D3 = static_cast<uint16_t>(detail::HexRun(s + 15, 4));
  g.D4[0] = static_cast<uint8_t>(detail::HexRun(s + 20, 2));
  g.D4[1] = static_cast<uint8_t>(detail::HexRun(s + 22, 2));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<uint8_t>(detail::HexRun(s + 25 + 2 * i, 2));
  return g;
}

// Declares an interface's identity inside its class body.
#define QL_INTERFACE_ID(guidText) \
  static constexpr ::classlib::TGUID IID = ::classlib::TGUID::Parse(guidText);

class IInterface {
 public:
  QL_INTERFACE_ID("{00000000-0000-0000-C000-000000000046}")
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;

 protected:
  ~IInterface() = default;  // interfaces are released, never deleted through
};

// An intrusive smart pointer over a counted interface.
template <class T>
class IPtr {
 public:
  IPtr() = default;
  IPtr(std::nullptr_t) {}
  IPtr(T* p) : FPtr(p) {  // NOLINT: takes a reference of its own, as an assignment of an interface does
    if (FPtr) FPtr->AddRef();
  }
  IPtr(const IPtr& o) : IPtr(o.FPtr) {}
  IPtr(IPtr&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  IPtr(const IPtr<U>& o) : IPtr(static_cast<T*>(o.Get())) {}
  ~IPtr() { Reset(); }
  IPtr& operator=(const IPtr& o) {
    IPtr(o).Swap(*this);
    return *this;
  }
  IPtr& operator=(IPtr&& o) noexcept {
    IPtr(std::move(o)).Swap(*this);
    return *this;
  }
  IPtr& operator=(T* p) {
    IPtr(p).Swap(*this);
    return *this;
  }
  void Reset() {
    if (T* p = std::exchange(FPtr, nullptr)) p->Release();
  }
  void Swap(IPtr& o) noexcept { std::swap(FPtr, o.FPtr); }
  // Takes over a reference that the caller already owns (an out-parameter filled by QueryInterface).
  static IPtr Attach(T* p) {
    IPtr r;
    r.FPtr = p;
    return r;
  }
  T* Detach() { return std::exchange(FPtr, nullptr); }
  T* Get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  T& operator*() const { return *FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  friend bool operator==(const IPtr& a, const IPtr& b) { return a.FPtr == b.FPtr; }
  friend bool operator==(const IPtr& a, std::nullptr_t) { return a.FPtr == nullptr; }

 private:
  T* FPtr = nullptr;
};

// Asks obj for interface I; an empty pointer when obj is nil or does not have it.
template <class I, class From>
IPtr<I> Supports(From* obj) {
  if (!obj) return {};
  void* out = nullptr;
  if (Failed(obj->QueryInterface(I::IID, &out)) || !out) return {};
  return IPtr<I>::Attach(static_cast<I*>(out));
}
template <class I, class From>
IPtr<I> Supports(const IPtr<From>& obj) {
  return Supports<I>(obj.Get());
}

// Base of counted objects. The count is held at 1 while the object is built, so that a reference taken
// and dropped by the constructor cannot free it; MakeInterfaced lets go of that hold.
class TInterfacedObject : public TObject {
  QL_DECLARE_CLASS(TInterfacedObject)
 public:
  int32_t RefCount() const { return FRefCount.load(); }

 protected:
  TInterfacedObject() = default;
  int32_t DoAddRef() { return ++FRefCount; }
  int32_t DoRelease() {
    int32_t r = --FRefCount;
    if (r == 0) delete this;
    return r;
  }

 private:
  template <class T, class... A>
  friend IPtr<T> MakeInterfaced(A&&... args);
  std::atomic<int32_t> FRefCount{1};
};

// Builds a counted object and hands out its first reference.
template <class T, class... A>
IPtr<T> MakeInterfaced(A&&... args) {
  T* obj = new T(std::forward<A>(args)...);
  IPtr<T> p(obj);  // count 2: the construction hold and ours
  --static_cast<TInterfacedObject*>(obj)->FRefCount;
  return p;
}

// Base of objects that hand out interfaces but are owned by somebody: counting does nothing.
class TNonCountedInterfacedObject : public TObject {
  QL_DECLARE_CLASS(TNonCountedInterfacedObject)
 protected:
  int32_t DoAddRef() { return -1; }
  int32_t DoRelease() { return -1; }
};

// Implements IInterface's three methods in a class that derives from one of the bases above and lists the
// interfaces it answers: QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IFoo, IBar).
#define QL_IMPLEMENT_IINTERFACE(Base, ...)                                                \
 public:                                                                                  \
  ::classlib::HRESULT QueryInterface(const ::classlib::TGUID& iid, void** obj) override { \
    return ::classlib::detail::QueryList<__VA_ARGS__>(this, iid, obj);                    \
  }                                                                                       \
  int32_t AddRef() override { return Base::DoAddRef(); }                                  \
  int32_t Release() override { return Base::DoRelease(); }                                \
  bool GetInterface(const ::classlib::TGUID& iid, void** obj) override {                  \
    return QueryInterface(iid, obj) == ::classlib::S_OK;                                  \
  }

namespace detail {
template <class... Is, class Self>
HRESULT QueryList(Self* self, const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  bool found = ((iid == Is::IID ? (*obj = static_cast<Is*>(self), true) : false) || ...);
  if (!found && iid == IInterface::IID) {
    // The first listed interface stands for IInterface.
    using First = std::tuple_element_t<0, std::tuple<Is...>>;
    *obj = static_cast<IInterface*>(static_cast<First*>(self));
    found = true;
  }
  if (!found) return E_NOINTERFACE;
  static_cast<IInterface*>(static_cast<std::tuple_element_t<0, std::tuple<Is...>>*>(self))->AddRef();
  return S_OK;
}
}  // namespace detail

// A failing status from a callee, raised as an exception in the caller.
class EOleSysError : public EOleError {
 public:
  EOleSysError(std::string message, HRESULT code) : EOleError(std::move(message)), FErrorCode(code) {}
  static const TClass* StaticClass();
  const TClass* ClassType() const override { return StaticClass(); }
  HRESULT ErrorCode() const { return FErrorCode; }

 private:
  HRESULT FErrorCode;
};

// The system's text for a status code ("Catastrophic failure" for 0x8000FFFF, ...).
std::string StatusText(HRESULT hr);

// Raises EOleSysError when hr is a failure; the thread's error information, when set by the callee,
// gives the message.
void OleCheck(HRESULT hr);

// The thread's error information: the message a callee attached to its failure status.
void SetErrorInfoMessage(const std::string& message);
std::string TakeErrorInfoMessage();  // and clears it

// Runs f, which may raise; answers S_OK, or E_UNEXPECTED with the exception's message attached to the
// thread's error information.
template <class F>
HRESULT SafeCall(F&& f) noexcept {
  try {
    f();
    return S_OK;
  } catch (...) {
    SetErrorInfoMessage(CurrentExceptionMessage());
    return E_UNEXPECTED;
  }
}

}  // namespace classlib
