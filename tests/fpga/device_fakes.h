#pragma once
// Bases for test devices and drivers: every operation answers E_NOTIMPL until a test overrides it.

#include "classlib/interfaces.h"
#include "rtl/device_interfaces.h"

namespace fpgatest {

using classlib::IPtr;
using rtl::IJTagChannel;
using rtl::IOrlixDevice;
using rtl::IOrlixDriver;

#define QF_NOT_IMPLEMENTED_OP(Name, Params) \
  classlib::HRESULT Name Params override { return classlib::E_NOTIMPL; }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
class TNotImplementedDevice : public classlib::TInterfacedObject, public rtl::IOrlixDevice {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixDevice, rtl::IDeviceInformation)
 public:
  QL_IDeviceInformation_METHODS(QF_NOT_IMPLEMENTED_OP) QL_IOrlixDevice_METHODS(QF_NOT_IMPLEMENTED_OP)
};
// The information and driver operations, for a class that lists its interfaces itself.
class TNotImplementedDriverBase : public rtl::IOrlixDriver {
 public:
  QL_IDeviceInformation_METHODS(QF_NOT_IMPLEMENTED_OP) QL_IOrlixDriver_METHODS(QF_NOT_IMPLEMENTED_OP)
};
#pragma GCC diagnostic pop

}  // namespace fpgatest
