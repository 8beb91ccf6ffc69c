#pragma once
// The console-tool runner as scripts hold it. A script's routines are no code addresses that the runner could
// call for each output line, so a script passes nil for both line handlers and reads the tool's exit code.
// While Run waits for the tool, pending messages are processed and the script's event handlers run (a
// timer's, a button's): one of them may end the tool with Terminate or Close, and Run then answers the
// stopped code, 143. Freeing the object ends its tool, even from a handler while Run waits.

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/object.h"

namespace rtl {
class TConsoleAppWrapper;
}

namespace bindings {

class TConsoleAppWrapper : public classlib::TObject {
  QL_DECLARE_CLASS(TConsoleAppWrapper)
 public:
  // The tool runs in a process group of its own, which stands for the job: Terminate ends all of it.
  TConsoleAppWrapper(std::string Command, std::string Parameters, std::string Environment,
                     std::string CurrentDirectory, bool RedirectAndWait, bool ProcessMessages);
  ~TConsoleAppWrapper() override;

  int32_t Run(int32_t Timeout, bool ResetTimeoutOnOutput);
  void Terminate();
  void Close(int32_t Milliseconds);

 private:
  // Shared with a Run under way, which keeps the runner while a handler frees this object.
  std::shared_ptr<rtl::TConsoleAppWrapper> FRunner;
};

}  // namespace bindings
