/*
 * Supplies the answers about a pin or an I/O standard that follow from its other answers. A
 * standard's names are looked up from what GetStandard returns, and a pin's differential questions
 * are put together from its own getters. The derived answers run inside SafeCall and check each
 * inner getter with OleCheck, so a failing getter ends the work and the caller receives a status.
 */
#include "fpga/device_pin.h"

#include "classlib/exception.h"
#include "rtl/device_io_standards.h"

namespace fpga {

QL_DEFINE_CLASS(TAbstractDeviceIOStandard, classlib::TNonCountedInterfacedObject)
QL_DEFINE_CLASS(TAbstractDevicePin, classlib::TNonCountedInterfacedObject)

namespace {

using classlib::OleCheck;
using classlib::S_OK;

// The first of the pin's answers that is True, asked in order.
bool AnyOf(rtl::IDevicePin* Pin, std::initializer_list<HRESULT (rtl::IDevicePin::*)(bool&)> Questions) {
  // A question that fails ends the search through OleCheck, even where a later one would answer
  // True. Questions after the first True are not asked, so their failures go unnoticed.
  for (auto question : Questions) {
    bool answer = false;
    OleCheck((Pin->*question)(answer));
    if (answer) return true;
  }
  return false;
}

}  // namespace

// ---- TAbstractDeviceIOStandard ----

HRESULT TAbstractDeviceIOStandard::QueryInterface(const classlib::TGUID& iid, void** obj) {
  return classlib::detail::QueryList<rtl::IDeviceIOStandard>(this, iid, obj);
}

bool TAbstractDeviceIOStandard::GetInterface(const classlib::TGUID& iid, void** obj) {
  return QueryInterface(iid, obj) == S_OK;
}

HRESULT TAbstractDeviceIOStandard::GetDisplayName(std::string& Result) {
  return classlib::SafeCall([&] { Result = rtl::IOStandardDisplayName(GetStandard()); });
}

HRESULT TAbstractDeviceIOStandard::GetParamName(std::string& Result) {
  return classlib::SafeCall([&] { Result = rtl::IOStandardParamName(GetStandard()); });
}

// With a count of 0, a caller counting through the choices has no index to ask for. A standard
// that does offer slews overrides GetSlewValue along with this; the same pairing holds for
// GetDriveCount and GetDriveStrength.
HRESULT TAbstractDeviceIOStandard::GetSlewCount(int32_t& Result) {
  Result = 0;
  return S_OK;
}

HRESULT TAbstractDeviceIOStandard::GetSlewValue(int32_t, std::string& Result) {
  Result.clear();
  return S_OK;
}

HRESULT TAbstractDeviceIOStandard::GetDriveCount(int32_t& Result) {
  Result = 0;
  return S_OK;
}

HRESULT TAbstractDeviceIOStandard::GetDriveStrength(int32_t, std::string& Result) {
  Result.clear();
  return S_OK;
}

// ---- TAbstractDevicePin ----

HRESULT TAbstractDevicePin::QueryInterface(const classlib::TGUID& iid, void** obj) {
  return classlib::detail::QueryList<rtl::IDevicePin>(this, iid, obj);
}

bool TAbstractDevicePin::GetInterface(const classlib::TGUID& iid, void** obj) {
  return QueryInterface(iid, obj) == S_OK;
}

HRESULT TAbstractDevicePin::GetUniqueDifferentialID(std::string& Result) {
  return classlib::SafeCall([&] {
    // Result is assigned once all three getters have succeeded, so a failure leaves the caller's
    // text alone. Both bars stay when a part is empty: bank "3", id "L12" and no clock id give
    // "3|L12|".
    std::string bank, differential, clock;
    OleCheck(GetIOBank(bank));
    OleCheck(GetDifferentialId(differential));
    OleCheck(GetClkDifferentialId(clock));
    Result = bank + "|" + differential + "|" + clock;
  });
}

// A pin in no pair answers False here and in GetIsNegPinOfDiffPair, so False here does not mean
// the negative side.
HRESULT TAbstractDevicePin::GetIsPosPinOfDiffPair(bool& Result) {
  return classlib::SafeCall([&] {
    Result = AnyOf(this, {&rtl::IDevicePin::GetIsDiffP_Pin, &rtl::IDevicePin::GetIsHDiffP_Pin,
                          &rtl::IDevicePin::GetIsDCIP_Pin, &rtl::IDevicePin::GetIsClkDiffP_Pin});
  });
}

HRESULT TAbstractDevicePin::GetIsNegPinOfDiffPair(bool& Result) {
  return classlib::SafeCall([&] {
    Result = AnyOf(this, {&rtl::IDevicePin::GetIsDiffN_Pin, &rtl::IDevicePin::GetIsHDiffN_Pin,
                          &rtl::IDevicePin::GetIsDCIN_Pin, &rtl::IDevicePin::GetIsClkDiffN_Pin});
  });
}

}  // namespace fpga
