// Every method of the host's interfaces, expanded from the interface tables: scripts call them on any
// object that implements the interface (Gobal.Project.DM_ProjectFullPath), a failing status becoming a
// script error.
#include <cstring>

#include "bindings/rtl/rtl_bindings.h"
#include "bindings/table.h"
#include "rtl/device_interfaces.h"
#include "rtl/host_interfaces.h"
#include "rtl/workspace_interfaces.h"

namespace bindings {

namespace {

std::vector<std::string>& LeftOut() {
  static std::vector<std::string> names;
  return names;
}

// Methods that the toolchain's script interface registers in its own form (fewer parameters, a status
// that is not examined; the board editor's factory has that form in the design library's table too, for
// scripts run without the toolchain). Asked for every host method: the first letter turns nearly all away.
bool RegisteredByTheToolchain(const char* method) {
  for (const char* name : {"AddMessage", "StopServer", "PCBObjectFactory"})
    if (method[0] == name[0] && std::strcmp(method, name) == 0) return true;
  return false;
}

// Where an interface's methods end in its method table (a child's follow its parent's), counted from the
// tables when compiling.
template <class I>
struct TSlotEnd;
template <>
struct TSlotEnd<classlib::IInterface> {
  static constexpr int32_t Value = 3;
};
using namespace rtl;
using classlib::IInterface;
#define QB_COUNT_METHOD(Method, Params) +1
#define QB_SLOT_END(Name, Parent, Guid, Methods)                                      \
  template <>                                                                         \
  struct TSlotEnd<Name> {                                                             \
    static constexpr int32_t Value = TSlotEnd<Parent>::Value Methods(QB_COUNT_METHOD); \
  };
// each table undefines QL_HOST_INTF at its end
#define QL_HOST_INTF QB_SLOT_END
#include "rtl/host_interfaces.def"
#define QL_HOST_INTF QB_SLOT_END
#include "rtl/workspace_interfaces.def"
#define QL_HOST_INTF QB_SLOT_END
#include "rtl/device_interfaces.def"
#undef QB_SLOT_END
#undef QB_COUNT_METHOD

template <class I, auto Method>
void HostMethod(const char* intf, const char* name, int32_t slot) {
  if (RegisteredByTheToolchain(name)) return;
  if (!script::bind::TableSafecall<I, Method>(name, slot) && !FindInterfaceMethod(script::FindRegisteredInterface(I::IID), name))
    LeftOut().push_back(std::string(intf) + "." + name);
}

}  // namespace

const std::vector<std::string>& HostMethodsLeftOut() {
  script::RunDeferredInterfaceRegistrations();  // made when the host's interfaces are registered
  return LeftOut();
}

void RegisterHostInterfaces() {
  LeftOut().clear();
#define QB_HOST_METHOD(Method, Params) HostMethod<I, &I::Method>(intfName, #Method, slot++);
#define QB_HOST_INTERFACE(Name, Parent, Guid, Methods)             \
  {                                                                 \
    using I = Name;                                                 \
    const char* intfName = #Name;                                   \
    (void)intfName;                                                 \
    script::bind::RegisterInterface<I, Parent>(#Name);              \
    int32_t slot = TSlotEnd<Parent>::Value;                         \
    (void)slot;                                                     \
    Methods(QB_HOST_METHOD)                                         \
  }
// each table undefines QL_HOST_INTF at its end
#define QL_HOST_INTF QB_HOST_INTERFACE
#include "rtl/host_interfaces.def"
#define QL_HOST_INTF QB_HOST_INTERFACE
#include "rtl/workspace_interfaces.def"
#define QL_HOST_INTF QB_HOST_INTERFACE
#include "rtl/device_interfaces.def"
#undef QB_HOST_INTERFACE
#undef QB_HOST_METHOD
}

}  // namespace bindings
