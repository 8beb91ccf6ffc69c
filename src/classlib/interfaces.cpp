/*
 * Formats GUIDs and turns failure statuses into exceptions with readable messages. A callee stores
 * its message through SetErrorInfoMessage before answering a failure; OleCheck then takes it for
 * the exception, or falls back on StatusText when it is empty. The message is kept per thread, so
 * both steps must run on the same thread.
 */
#include "classlib/interfaces.h"

#include <cstdio>

namespace classlib {

QL_DEFINE_CLASS(TInterfacedObject, TObject)
QL_DEFINE_CLASS(TNonCountedInterfacedObject, TObject)
QL_DEFINE_CLASS(EOleSysError, EOleError)

std::string TGUID::ToString() const {
  // The text is 38 characters plus the terminator.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3, D4[0], D4[1],
                D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return buf;
}

std::string StatusText(HRESULT hr) {
  // Unsigned, because these case values do not fit a signed 32-bit status.
  switch (static_cast<uint32_t>(hr)) {
    case 0x8000FFFF: return "Catastrophic failure";
    case 0x80004001: return "Not implemented";
    case 0x80004002: return "No such interface supported";
    case 0x80004003: return "Invalid pointer";
    case 0x80004004: return "Operation aborted";
    case 0x80004005: return "Unspecified error";
    case 0x80070005: return "Access is denied";
    case 0x8007000E: return "Not enough storage is available to complete this operation";
    case 0x80070057: return "The parameter is incorrect";
    case 0x80020003: return "Member not found";
    case 0x80020005: return "Type mismatch";
    case 0x80020006: return "Unknown name";
    case 0x80020009: return "Exception occurred";
    case 0x8002000E: return "Invalid number of parameters";
    default: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "OLE error %08X", static_cast<unsigned>(hr));
      return buf;
    }
  }
}

namespace {
thread_local std::string tErrorInfo;
}

void SetErrorInfoMessage(const std::string& message) { tErrorInfo = message; }

std::string TakeErrorInfoMessage() {
  std::string m = std::move(tErrorInfo);
  // A moved-from string has unspecified content, so it is cleared explicitly.
  tErrorInfo.clear();
  return m;
}

void OleCheck(HRESULT hr) {
  // Success leaves a stored message in place.
  if (Succeeded(hr)) return;
  std::string info = TakeErrorInfoMessage();
  throw EOleSysError(info.empty() ? StatusText(hr) : info, hr);
}

}  // namespace classlib
