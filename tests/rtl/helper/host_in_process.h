#pragma once
// The stand-in host in this process, bound as the module's host for as long as the object lives.

#include "classlib/classlib.h"
#include "host/stub/host.h"
#include "rtl/client.h"
#include "rtl/host_api.h"

namespace hostinprocess {

class THostInProcess {
 public:
  THostInProcess() {
    rtl::SetExportResolver(host::THost::Resolver());
    rtl::ResetHostApiBinding();
    rtl::SetAllVfsApiProcedures();
    rtl::SetAllClientApiProcedures();
    rtl::SetClient(Host.ClientPtr().Get());
  }
  ~THostInProcess() {
    rtl::SetClient(nullptr);
    rtl::SetExportResolver({});
    rtl::ResetHostApiBinding();
    classlib::SetMessageBoxHook(nullptr);
  }
  THostInProcess(const THostInProcess&) = delete;
  THostInProcess& operator=(const THostInProcess&) = delete;

  host::THost Host;
};

}  // namespace hostinprocess
