// The pin and I/O-standard bases: what they answer from a vendor's answers, and that counting never frees.
#include "fpga/device_pin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using classlib::HRESULT;
using classlib::S_OK;
using fpga::TAbstractDeviceIOStandard;
using fpga::TAbstractDevicePin;

// Checks the two abstract bases through small concrete classes that supply just the vendor's
// answers. The pin notes its flag questions in a log, so the tests see both the derived answer and
// the order in which the base asked. The pair questions, the joined differential id and the
// display and parameter names are computed in the bases; the classes here return fixed or preset
// values. The objects live on the stack, so the counting tests rely on Release not deleting them.
class TStandard : public TAbstractDeviceIOStandard {
 public:
  explicit TStandard(rtl::TDeviceIOStandardType Standard) : FStandard(Standard) {}
  rtl::TDeviceIOStandardType GetStandard() override { return FStandard; }

 private:
  rtl::TDeviceIOStandardType FStandard;
};

// A pin whose flags the test sets; it notes which of the pair questions were asked.
class TPin : public TAbstractDevicePin {
 public:
  // The P and N flags are separate fields, so a test can set one side of a pair and leave the
  // other unset.
  bool DiffP = false, HDiffP = false, DCIP = false, ClkDiffP = false;
  bool DiffN = false, HDiffN = false, DCIN = false, ClkDiffN = false;
  // Grows with each flag question and is not reset by the pin; a test that asks twice clears it in
  // between.
  std::vector<std::string> Asked;

// The field's name is logged before the answer is given, so Asked holds the names in call order,
// such as DiffP and then HDiffP.
#define PIN_FLAG(Method, Field)      \
  HRESULT Method(bool& R) override { \
    Asked.push_back(#Field);         \
    R = Field;                       \
    return S_OK;                     \
  }
  PIN_FLAG(GetIsDiffP_Pin, DiffP)
  PIN_FLAG(GetIsHDiffP_Pin, HDiffP)
  PIN_FLAG(GetIsDCIP_Pin, DCIP)
  PIN_FLAG(GetIsClkDiffP_Pin, ClkDiffP)
  PIN_FLAG(GetIsDiffN_Pin, DiffN)
  PIN_FLAG(GetIsHDiffN_Pin, HDiffN)
  PIN_FLAG(GetIsDCIN_Pin, DCIN)
  PIN_FLAG(GetIsClkDiffN_Pin, ClkDiffN)
#undef PIN_FLAG
  HRESULT GetPinNumber(std::string& R) override { return R = "A7", S_OK; }
  HRESULT GetIOBank(std::string& R) override { return R = "2", S_OK; }
  HRESULT GetIsIOPin(bool& R) override { return R = true, S_OK; }
  HRESULT GetIsCLKPin(bool& R) override { return R = false, S_OK; }
  HRESULT GetIsVREFPin(bool& R) override { return R = false, S_OK; }
  HRESULT GetIsSpecialPin(bool& R) override { return R = false, S_OK; }
  HRESULT GetIOStandardCount(int32_t& R) override { return R = 0, S_OK; }
  // Agrees with the count of 0: no index is valid, so the result is null and the call fails.
  HRESULT GetIOStandard(int32_t, classlib::IPtr<rtl::IDeviceIOStandard>& R) override {
    R = nullptr;
    return classlib::E_INVALIDARG;
  }
  HRESULT GetIsInputOnlyPin(bool& R) override { return R = false, S_OK; }
  HRESULT GetIsTransmitDiffPin(bool& R) override { return R = false, S_OK; }
  HRESULT GetIsReceiveDiffPin(bool& R) override { return R = false, S_OK; }
  HRESULT GetIsDLLPin(bool& R) override { return R = false, S_OK; }
  HRESULT GetDifferentialId(std::string& R) override { return R = "L07", S_OK; }
  // a vendor answer that fails: the pin's derived answers fail with it
  HRESULT GetClkDifferentialId(std::string& R) override {
    // The text is filled in even when the call fails, so a caller has to go by the returned code
    // and not by the string.
    R = "GCLK1";
    return FailClock ? classlib::E_FAIL : S_OK;
  }
  bool FailClock = false;
};

// With HDiff set, the base asks DiffP, gets no, asks HDiffP, gets yes and stops, which leaves two
// names in the log. With nothing set it has to ask all four before it may answer no.
TEST(DevicePin, PairMembershipAsksInOrderAndStopsAtTheFirstYes) {
  struct {
    const char* Set;  // the flags set, P side and N side alike
    bool Want;
    std::vector<std::string> AskedP;
  } cases[] = {
      {"", false, {"DiffP", "HDiffP", "DCIP", "ClkDiffP"}},
      {"Diff", true, {"DiffP"}},
      {"HDiff", true, {"DiffP", "HDiffP"}},
      {"DCI", true, {"DiffP", "HDiffP", "DCIP"}},
      {"ClkDiff", true, {"DiffP", "HDiffP", "DCIP", "ClkDiffP"}},
  };
  for (const auto& c : cases) {
    TPin pin;
    const std::string set = c.Set;
    pin.DiffP = pin.DiffN = set == "Diff";
    pin.HDiffP = pin.HDiffN = set == "HDiff";
    pin.DCIP = pin.DCIN = set == "DCI";
    pin.ClkDiffP = pin.ClkDiffN = set == "ClkDiff";
    // Starts as the opposite of the wanted answer, so a call that leaves the result untouched
    // fails the check.
    bool answer = !c.Want;
    ASSERT_EQ(pin.GetIsPosPinOfDiffPair(answer), S_OK);
    EXPECT_EQ(answer, c.Want) << set;
    EXPECT_EQ(pin.Asked, c.AskedP) << set;
    pin.Asked.clear();
    answer = !c.Want;
    ASSERT_EQ(pin.GetIsNegPinOfDiffPair(answer), S_OK);
    EXPECT_EQ(answer, c.Want) << set;
    // The N side logs other names (DiffN for DiffP), so just the number of questions is compared
    // with the P side's list.
    EXPECT_EQ(pin.Asked.size(), c.AskedP.size()) << set;
  }
  // one side only: the N pin of a pair is no P pin
  TPin pin;
  pin.DiffN = true;
  bool answer = true;
  pin.GetIsPosPinOfDiffPair(answer);
  EXPECT_FALSE(answer);
}

TEST(DevicePin, UniqueDifferentialIdAndCounting) {
  TPin pin;
  std::string id;
  ASSERT_EQ(pin.GetUniqueDifferentialID(id), S_OK);
  // The bank, the differential id and the clock id joined with bars: 2, L07 and GCLK1.
  EXPECT_EQ(id, "2|L07|GCLK1");
  pin.FailClock = true;
  EXPECT_NE(pin.GetUniqueDifferentialID(id), S_OK);

  // handing the interface around never frees the pin (it lives on the stack here)
  rtl::IDevicePin* intf = &pin;
  // The count stays at 1 whatever is called, even after more releases than references.
  EXPECT_EQ(intf->AddRef(), 1);
  EXPECT_EQ(intf->Release(), 1);
  EXPECT_EQ(intf->Release(), 1);
  // A smart pointer gives up its reference in Reset; the pin must still answer afterwards.
  classlib::IPtr<rtl::IDevicePin> held(intf);
  held.Reset();
  std::string number;
  EXPECT_EQ(pin.GetPinNumber(number), S_OK);
  EXPECT_EQ(number, "A7");
}

TEST(DeviceIOStandard, NamesFromTheTablesAndNothingOffered) {
  struct {
    rtl::TDeviceIOStandardType Standard;
    const char* Display;
    const char* Param;
  } cases[] = {
      {rtl::eIOStandard_LVTTL, "LVTTL", "LVTTL"},
      {rtl::eIOStandard_LVCMOS25, "LVCMOS 2.5V", "LVCMOS25"},
      {rtl::eIOStandard_LVPECL_25, "LVPECL 2.5V", "LVPECL_25"},
      {static_cast<rtl::TDeviceIOStandardType>(99), "", ""},
  };
  for (const auto& c : cases) {
    TStandard standard(c.Standard);
    // Filled beforehand, so the unknown standard 99 passes only if the base overwrites both texts
    // with empty ones.
    std::string display = "x", param = "x";
    ASSERT_EQ(standard.GetDisplayName(display), S_OK);
    ASSERT_EQ(standard.GetParamName(param), S_OK);
    EXPECT_EQ(display, c.Display);
    EXPECT_EQ(param, c.Param);
  }
  TStandard standard(rtl::eIOStandard_GTL);
  int32_t count = -1;
  standard.GetSlewCount(count);
  EXPECT_EQ(count, 0);
  standard.GetDriveCount(count);
  EXPECT_EQ(count, 0);
  std::string text = "x";
  standard.GetDriveStrength(0, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(static_cast<rtl::IDeviceIOStandard*>(&standard)->AddRef(), 1);
}

}  // namespace
