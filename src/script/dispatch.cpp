/*
 * Reaches an object's member by name and puts failed dispatch calls into words.
 * DispatchInvokeByName chains the two interface calls a late-bound access needs, while
 * DispatchErrorText and IsDispatchNotFound interpret a status afterwards. Both switches list the
 * same codes, so a code added to one belongs in the other too.
 */
#include "script/dispatch.h"

namespace script {

HRESULT DispatchInvokeByName(IDispatch* d, const std::string& name, uint16_t flags, Variant* args, int32_t count,
                             Variant* result, TExcepInfo* excepInfo) {
  if (!d) return classlib::E_POINTER;
  TDispID id = DISPID_UNKNOWN;
  HRESULT hr = d->GetIDsOfNames(&name, 1, &id);
  // A name that does not resolve ends here, with result and excepInfo untouched.
  if (classlib::Failed(hr)) return hr;
  TDispParams p;
  p.Args = args;
  p.ArgCount = count;
  return d->Invoke(id, flags, p, result, excepInfo);
}

std::string DispatchErrorText(HRESULT code) {
  using namespace classlib;
  switch (code) {
    // This text ends in a colon and a space, ready for the name to be appended.
    case HR(1001): return "Unknown identifier: ";
    case DISP_E_UNKNOWNINTERFACE: return "Unknown interface";
    case DISP_E_MEMBERNOTFOUND: return "Property does not exist or is readonly";
    case DISP_E_PARAMNOTFOUND: return "Parameter not fond";
    case DISP_E_TYPEMISMATCH: return "Parameter type mismatch";
    case DISP_E_NONAMEDARGS: return "Named arguments are not supported";
    case DISP_E_BADVARTYPE: return "One of the params is not a valid variant type";
    case DISP_E_OVERFLOW:
    case DISP_E_BADPARAMCOUNT: return " Wrong  number of params";
    case DISP_E_PARAMNOTOPTIONAL: return "A required parameter was omitted";
    case E_OUTOFMEMORY: return "Not enough storage is available to complete this operation.";
    default: return "Unknown error";
  }
}

// Wider than a missing member: a type mismatch, a wrong argument count and exhausted memory count
// as well.
bool IsDispatchNotFound(HRESULT code) {
  using namespace classlib;
  switch (code) {
    case HR(1001):
    case DISP_E_UNKNOWNINTERFACE:
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_PARAMNOTFOUND:
    case DISP_E_TYPEMISMATCH:
    case DISP_E_NONAMEDARGS:
    case DISP_E_BADVARTYPE:
    case DISP_E_OVERFLOW:
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL:
    case E_OUTOFMEMORY: return true;
    default: return false;
  }
}

}  // namespace script
