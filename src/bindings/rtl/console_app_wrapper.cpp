/*
 * Passes a script's calls on to the shared rtl runner, which is built with null for both line
 * handlers.
 */
#include "bindings/rtl/console_app_wrapper.h"

#include <algorithm>

#include "rtl/console_app_wrapper.h"

namespace bindings {

QL_DEFINE_CLASS(TConsoleAppWrapper, classlib::TObject)

TConsoleAppWrapper::TConsoleAppWrapper(std::string Command, std::string Parameters, std::string Environment,
                                       std::string CurrentDirectory, bool RedirectAndWait, bool ProcessMessages)
    : FRunner(std::make_shared<rtl::TConsoleAppWrapper>(std::move(Command), std::move(Parameters),
                                                       std::move(Environment), std::move(CurrentDirectory), nullptr,
                                                       nullptr, RedirectAndWait, ProcessMessages)) {}

// Drops only this object's reference; a Run still on the stack holds its own, so the runner lives
// until that call returns.
TConsoleAppWrapper::~TConsoleAppWrapper() { FRunner->Terminate(); }

int32_t TConsoleAppWrapper::Run(int32_t Timeout, bool ResetTimeoutOnOutput) {
  const std::shared_ptr<rtl::TConsoleAppWrapper> runner = FRunner;  // this object may go meanwhile
  // Touch no member after this call: a handler may have deleted the object while it waited.
  return runner->Run(Timeout, ResetTimeoutOnOutput);
}

void TConsoleAppWrapper::Terminate() { FRunner->Terminate(); }

// A negative wait becomes 0: -5 is passed on as 0, 250 stays 250.
void TConsoleAppWrapper::Close(int32_t Milliseconds) { FRunner->Close(std::max(Milliseconds, 0)); }

}  // namespace bindings
