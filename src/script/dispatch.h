#pragma once
// Late binding by name: the dispatch interface through which scripts reach objects and through which the
// host reaches a script. Names are UTF-8; arguments travel in an array with the last argument first.

#include <cstdint>
#include <string>

#include "classlib/interfaces.h"
#include "script/variant.h"

namespace script {

using classlib::IInterface;
using classlib::IPtr;
using classlib::TGUID;

using TDispID = int32_t;
constexpr TDispID DISPID_UNKNOWN = -1;
constexpr TDispID DISPID_VALUE = 0;

// Invoke flags.
constexpr uint16_t DISPATCH_METHOD = 1;
constexpr uint16_t DISPATCH_PROPERTYGET = 2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

struct TDispParams {
  Variant* Args = nullptr;  // last argument first
  const TDispID* NamedArgs = nullptr;
  int32_t ArgCount = 0;
  int32_t NamedArgCount = 0;
};

// What a failing member tells its caller.
struct TExcepInfo {
  int32_t Code = 0;
  std::string Source;
  std::string Description;
  std::string HelpFile;
  int32_t HelpContext = 0;
  HRESULT SCode = 0;
  void Clear() { *this = TExcepInfo(); }
};

class IDispatch : public IInterface {
 public:
  QL_INTERFACE_ID("{00020400-0000-0000-C000-000000000046}")
  virtual HRESULT GetTypeInfoCount(int32_t* count) = 0;
  virtual HRESULT GetTypeInfo(int32_t index, IInterface** info) = 0;
  // Resolves names[0]; further names (named arguments) get DISPID_UNKNOWN.
  virtual HRESULT GetIDsOfNames(const std::string* names, int32_t count, TDispID* ids) = 0;
  virtual HRESULT Invoke(TDispID id, uint16_t flags, TDispParams& params, Variant* result,
                         TExcepInfo* excepInfo) = 0;

 protected:
  ~IDispatch() = default;
};

// Convenience for callers: resolve one name, then invoke; DISP_E_UNKNOWNNAME when the name is unknown.
HRESULT DispatchInvokeByName(IDispatch* d, const std::string& name, uint16_t flags, Variant* args, int32_t count,
                             Variant* result, TExcepInfo* excepInfo);

// The message that a dispatch status stands for in script errors.
std::string DispatchErrorText(HRESULT code);
// True for the codes that mean that an object does not have the member asked for.
bool IsDispatchNotFound(HRESULT code);

}  // namespace script
