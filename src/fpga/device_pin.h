#pragma once
// The bases of a vendor's device pins and of the I/O standards a pin takes. The vendor flows derive their
// pins from them and answer the abstract methods; the bases answer what follows from the rest.
//
// Neither is counted: adding and releasing a reference answer 1 and never free the object; whoever made it
// frees it, after the last user of its interfaces.

#include <string>

#include "classlib/interfaces.h"
#include "rtl/device_interfaces.h"

namespace fpga {

using classlib::HRESULT;

class TAbstractDeviceIOStandard : public classlib::TNonCountedInterfacedObject, public rtl::IDeviceIOStandard {
  QL_DECLARE_CLASS(TAbstractDeviceIOStandard)
 public:
  HRESULT QueryInterface(const classlib::TGUID& iid, void** obj) override;
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  bool GetInterface(const classlib::TGUID& iid, void** obj) override;

  // The names from the device library's tables for GetStandard.
  HRESULT GetDisplayName(std::string& Result) override;
  HRESULT GetParamName(std::string& Result) override;
  // None offered.
  HRESULT GetSlewCount(int32_t& Result) override;
  HRESULT GetSlewValue(int32_t Index, std::string& Result) override;
  HRESULT GetDriveCount(int32_t& Result) override;
  HRESULT GetDriveStrength(int32_t Index, std::string& Result) override;

  virtual rtl::TDeviceIOStandardType GetStandard() = 0;
};

class TAbstractDevicePin : public classlib::TNonCountedInterfacedObject, public rtl::IDevicePin {
  QL_DECLARE_CLASS(TAbstractDevicePin)
 public:
  HRESULT QueryInterface(const classlib::TGUID& iid, void** obj) override;
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  bool GetInterface(const classlib::TGUID& iid, void** obj) override;

  // "<bank>|<differential id>|<clock differential id>".
  HRESULT GetUniqueDifferentialID(std::string& Result) override;
  // Asked in the order DiffP, HDiffP, DCIP, ClkDiffP (N likewise), stopping at the first True.
  HRESULT GetIsPosPinOfDiffPair(bool& Result) override;
  HRESULT GetIsNegPinOfDiffPair(bool& Result) override;
};

}  // namespace fpga
