#pragma once
// The board editor's server and the autorouter interface's design file, as the host offers them.

#include "classlib/interfaces.h"
#include "rtl/host_interfaces.h"

namespace design {

// The design-file interface of the autorouter-interface server; nothing here calls into it.
class IRouthavenDesignFile : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{E3A11D71-08EB-48A6-9345-FCEBF254EEFF}")
};

// The board editor's server interface: nil without a host client, without a "PCB" module or when the
// module does not offer it.
classlib::IPtr<rtl::IPCB_ServerInterface> PCBServer();
// The autorouter interface's design file; the server "Routhaven" is started when it does not offer it yet.
classlib::IPtr<IRouthavenDesignFile> RouthavenServer();

}  // namespace design
