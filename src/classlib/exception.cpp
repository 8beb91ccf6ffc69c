/*
 * Supplies class descriptors for the exception classes, the routines that raise assertion and
 * system errors, and the text of the exception in flight. A name query starts at the object's own
 * ClassType and follows the Parent links upward. The raising helpers build their whole message
 * before throwing, so handlers need only read it.
 */
#include "classlib/exception.h"

#include <cerrno>
#include <cstring>

#include "classlib/sysutils.h"

namespace classlib {

// Each pair names a class and its parent and has to agree with the header, where
// QL_EXCEPTION_CLASS only declares StaticClass. The root names TObject here although its C++ base
// is std::exception.
QL_DEFINE_CLASS(Exception, TObject)
QL_DEFINE_CLASS(EAbort, Exception)
QL_DEFINE_CLASS(EAssertionFailed, Exception)
QL_DEFINE_CLASS(EConvertError, Exception)
QL_DEFINE_CLASS(EListError, Exception)
QL_DEFINE_CLASS(EStringListError, Exception)
QL_DEFINE_CLASS(EInvalidOperation, Exception)
QL_DEFINE_CLASS(EInvalidCast, Exception)
QL_DEFINE_CLASS(EInvalidPointer, Exception)
QL_DEFINE_CLASS(EThread, Exception)
QL_DEFINE_CLASS(EResNotFound, Exception)
QL_DEFINE_CLASS(EOleError, Exception)
QL_DEFINE_CLASS(EVariantError, Exception)
QL_DEFINE_CLASS(EPropertyError, Exception)
QL_DEFINE_CLASS(EStreamError, Exception)
QL_DEFINE_CLASS(EFCreateError, EStreamError)
QL_DEFINE_CLASS(EFOpenError, EStreamError)
QL_DEFINE_CLASS(EReadError, EStreamError)
QL_DEFINE_CLASS(EWriteError, EStreamError)
QL_DEFINE_CLASS(EInOutError, Exception)
QL_DEFINE_CLASS(EExternal, Exception)
QL_DEFINE_CLASS(EIntError, EExternal)
QL_DEFINE_CLASS(EDivByZero, EIntError)
QL_DEFINE_CLASS(ERangeError, EIntError)
QL_DEFINE_CLASS(EIntOverflow, EIntError)
QL_DEFINE_CLASS(EMathError, EExternal)
QL_DEFINE_CLASS(EInvalidOp, EMathError)
QL_DEFINE_CLASS(EZeroDivide, EMathError)
QL_DEFINE_CLASS(EOverflow, EMathError)
QL_DEFINE_CLASS(EUnderflow, EMathError)
QL_DEFINE_CLASS(EAccessViolation, EExternal)
QL_DEFINE_CLASS(EHeapException, Exception)
QL_DEFINE_CLASS(EOutOfMemory, EHeapException)
QL_DEFINE_CLASS(EAbstractError, Exception)
QL_DEFINE_CLASS(EOSError, Exception)

bool Exception::InheritsFromName(const std::string& className) const {
  // The class itself counts as a match, and letter case is ignored.
  for (const TClass* c = ClassType(); c; c = c->Parent)
    if (SameText(c->Name, className)) return true;
  return false;
}

void AssertFailed(const std::string& message, const char* file, int line) {
  std::string text = message.empty() ? std::string("Assertion failure") : message;
  throw EAssertionFailed(text + " (" + file + ", line " + std::to_string(line) + ")");
}

void RaiseOSError(int errorCode) {
  // EOSError's own two-argument constructor takes the number as ErrorCode; the one in Exception
  // would store it as a help context.
  throw EOSError("System Error.  Code: " + std::to_string(errorCode) + ".\n" + std::strerror(errorCode), errorCode);
}

// Call it directly after the failed system call, before anything else can change errno.
void RaiseLastOSError() { RaiseOSError(errno); }

std::string CurrentExceptionMessage() {
  try {
    // Rethrows the current exception to sort it by type, so it may only be called while one is
    // being handled; otherwise the program terminates. Exception is caught before std::exception,
    // its base.
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace classlib
