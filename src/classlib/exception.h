#pragma once
// Exception and the exception classes the system raises. Each carries a class descriptor so that code can
// ask for an exception's class name or whether a class of a given name is among its ancestors.

#include <exception>
#include <string>

#include "classlib/object.h"

namespace classlib {

class Exception : public std::exception {
 public:
  Exception() = default;
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  Exception(std::string message, int helpContext) : FMessage(std::move(message)), FHelpContext(helpContext) {}

  static const TClass* StaticClass();
  virtual const TClass* ClassType() const { return StaticClass(); }
  std::string ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(const TClass* cls) const { return ClassType()->InheritsFrom(cls); }
  bool InheritsFromName(const std::string& className) const;

  const std::string& Message() const { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }
  int HelpContext() const { return FHelpContext; }

  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
  int FHelpContext = 0;
};

#define QL_EXCEPTION_CLASS(Name, Parent)                                              \
  class Name : public Parent {                                                        \
   public:                                                                            \
    using Parent::Parent;                                                             \
    static const ::classlib::TClass* StaticClass();                                   \
    const ::classlib::TClass* ClassType() const override { return StaticClass(); }    \
  };

QL_EXCEPTION_CLASS(EAbort, Exception)
QL_EXCEPTION_CLASS(EAssertionFailed, Exception)
QL_EXCEPTION_CLASS(EConvertError, Exception)
QL_EXCEPTION_CLASS(EListError, Exception)
QL_EXCEPTION_CLASS(EStringListError, Exception)
QL_EXCEPTION_CLASS(EInvalidOperation, Exception)
QL_EXCEPTION_CLASS(EInvalidCast, Exception)
QL_EXCEPTION_CLASS(EInvalidPointer, Exception)
QL_EXCEPTION_CLASS(EThread, Exception)
QL_EXCEPTION_CLASS(EResNotFound, Exception)
QL_EXCEPTION_CLASS(EOleError, Exception)
QL_EXCEPTION_CLASS(EVariantError, Exception)
QL_EXCEPTION_CLASS(EPropertyError, Exception)
QL_EXCEPTION_CLASS(EStreamError, Exception)
QL_EXCEPTION_CLASS(EFCreateError, EStreamError)
QL_EXCEPTION_CLASS(EFOpenError, EStreamError)
QL_EXCEPTION_CLASS(EReadError, EStreamError)
QL_EXCEPTION_CLASS(EWriteError, EStreamError)
QL_EXCEPTION_CLASS(EInOutError, Exception)
QL_EXCEPTION_CLASS(EExternal, Exception)
QL_EXCEPTION_CLASS(EIntError, EExternal)
QL_EXCEPTION_CLASS(EDivByZero, EIntError)
QL_EXCEPTION_CLASS(ERangeError, EIntError)
QL_EXCEPTION_CLASS(EIntOverflow, EIntError)
QL_EXCEPTION_CLASS(EMathError, EExternal)
QL_EXCEPTION_CLASS(EInvalidOp, EMathError)
QL_EXCEPTION_CLASS(EZeroDivide, EMathError)
QL_EXCEPTION_CLASS(EOverflow, EMathError)
QL_EXCEPTION_CLASS(EUnderflow, EMathError)
QL_EXCEPTION_CLASS(EAccessViolation, EExternal)
QL_EXCEPTION_CLASS(EHeapException, Exception)
QL_EXCEPTION_CLASS(EOutOfMemory, EHeapException)
// An abstract operation that nobody supplied was called; the message is "Abstract Error".
QL_EXCEPTION_CLASS(EAbstractError, Exception)

// The operating system's error code travels with the exception.
class EOSError : public Exception {
 public:
  using Exception::Exception;
  EOSError(std::string message, int errorCode) : Exception(std::move(message)), FErrorCode(errorCode) {}
  static const TClass* StaticClass();
  const TClass* ClassType() const override { return StaticClass(); }
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode = 0;
};

// Raises EAssertionFailed with "<message> (<file>, line <n>)"; an empty message reads "Assertion failure".
[[noreturn]] void AssertFailed(const std::string& message, const char* file, int line);

// Raises EOSError for errno with the system's text: "System Error.  Code: N.\n<text>".
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseOSError(int errorCode);

// The message of whatever is being handled, for catch-all handlers: Exception's text, std::exception's what().
std::string CurrentExceptionMessage();

}  // namespace classlib

// Always on: assertions are behaviour here.
#define QL_ASSERT(cond, message)                                     \
  do {                                                               \
    if (!(cond)) ::classlib::AssertFailed((message), __FILE__, __LINE__); \
  } while (0)
