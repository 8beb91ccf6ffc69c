#pragma once
// What the toolchain core tells the host: the options-changed notification, and the listener to which the
// makefile generator reports every rule it writes.

#include <cstdint>
#include <string>

#include "rtl/notifications.h"

namespace toolchain {

// The code a project's options-changed notification carries.
constexpr int32_t cToolchainNotificationCode = 301;

class TToolchainNotification : public rtl::TNotificationWithCodeOf<rtl::IViewNotification> {
 public:
  TToolchainNotification(int32_t code, std::string text)
      : TNotificationWithCodeOf(code), Text(std::move(text)) {}
  std::string Text;
  classlib::HRESULT GetText(std::string& Result) override;
};

// Implemented by the host; told of every build stage that a makefile rule makes.
class IStageCreatedListener : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{5044A31F-143F-42DB-B7CB-81F78EE6BA46}")
  virtual classlib::HRESULT StageCreated(const std::string& ToolId, const std::string& StageName,
                                         const std::string& Target, const std::string& ReportSuffix) = 0;
};

}  // namespace toolchain
