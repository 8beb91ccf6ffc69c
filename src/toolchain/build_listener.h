#pragma once
// The host's listener of a running build: the project passes it the stage messages of the make tool's
// stage-message client, with the session of the running build command.

#include <string>

#include "classlib/interfaces.h"
#include "rtl/device_interfaces.h"

namespace toolchain {

class IBuildListener : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{2DB1434E-294E-40FF-90EC-C95B895BCC71}")
  // Session: the host's run of the build command (its process-flow runner), nil outside a session.
  virtual classlib::HRESULT StageStarted(const std::string& Stage, const std::string& Item,
                                         rtl::IProcessFlowRunner* Session) = 0;
  virtual classlib::HRESULT StageEnded(const std::string& Stage, const std::string& Item,
                                       rtl::IProcessFlowRunner* Session) = 0;
  virtual classlib::HRESULT StageStatus(bool Flag, const std::string& Text1, const std::string& Text2,
                                        rtl::IProcessFlowRunner* Session) = 0;
  virtual classlib::HRESULT StageProgress(bool Flag, const std::string& Text1, const std::string& Text2,
                                          rtl::IProcessFlowRunner* Session) = 0;
  virtual classlib::HRESULT StageMessage(const std::string& Kind, const std::string& Text1, const std::string& Text2,
                                         rtl::IProcessFlowRunner* Session) = 0;
  virtual classlib::HRESULT HandleRequest(const std::string& Request, bool& Handled) = 0;
};

}  // namespace toolchain
