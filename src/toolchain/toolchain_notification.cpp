/*
 * Copies the notification's text out inside SafeCall, clearing the result beforehand.
 */
#include "toolchain/toolchain_notification.h"

namespace toolchain {

classlib::HRESULT TToolchainNotification::GetText(std::string& Result) {
  Result.clear();
  return classlib::SafeCall([&] { Result = Text; });
}

}  // namespace toolchain
