// Every method of the host's interfaces, expanded from the interface tables: scripts call them on any
// object that implements the interface (Gobal.Project.DM_ProjectFullPath), a failing status becoming a
// script error.
#include <string_view>
#include <unordered_map>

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
// that is not examined).
bool RegisteredByTheToolchain(std::string_view method) {
  for (std::string_view name : {"AddMessage", "StopServer", "PCBObjectFactory"})
    if (method == name) return true;
  return false;
}

template <class I, auto Method>
void HostMethod(const char* intf, const char* name, int32_t slot) {
  if (RegisteredByTheToolchain(name)) return;
  if (!script::bind::TableSafecall<I, Method>(name, slot) && !FindInterfaceMethod(script::FindRegisteredInterface(I::IID), name))
    LeftOut().push_back(std::string(intf) + "." + name);
}

}  // namespace

const std::vector<std::string>& HostMethodsLeftOut() { return LeftOut(); }

void RegisterHostInterfaces() {
  using namespace rtl;
  using classlib::IInterface;
  LeftOut().clear();
  // a child's methods follow its parent's in the method table
  std::unordered_map<std::string_view, int32_t> slots;  // the tables' names are literals
  slots.reserve(256);
  slots["IInterface"] = 3;
#define QB_HOST_METHOD(Method, Params) HostMethod<I, &I::Method>(intfName, #Method, slot++);
#define QB_HOST_INTERFACE(Name, Parent, Guid, Methods)             \
  {                                                                 \
    using I = Name;                                                 \
    const char* intfName = #Name;                                   \
    (void)intfName;                                                 \
    script::bind::RegisterInterface<I, Parent>(#Name);              \
    int32_t slot = slots[#Parent];                                  \
    Methods(QB_HOST_METHOD)                                         \
    slots[#Name] = slot;                                            \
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
