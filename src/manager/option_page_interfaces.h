#pragma once
// The host's interfaces of the embeddable option forms that the manager hands out: the option page of a
// project or source file, and the view of the files that have options of their own. Both are external
// forms with a few methods of their own.

#include <string>

#include "classlib/interfaces.h"
#include "rtl/host_interfaces.h"

namespace manager {

using classlib::HRESULT;

class IEmbeddedOptionsPage : public rtl::IExternalForm {
 public:
  QL_INTERFACE_ID("{10FEF1F2-0C65-4347-B823-35829D8B0432}")
  virtual HRESULT ApplyOptions() = 0;
  virtual HRESULT SetDefaults() = 0;
  virtual HRESULT ShowDevicePanel(bool Show) = 0;
  // Answers nothing and raises nothing.
  virtual void AddDeviceListener(classlib::IInterface* Listener) = 0;
  virtual HRESULT GetOptionValue(const std::string& Id, std::string& Value) = 0;
  virtual HRESULT SetOptionValue(const std::string& Id, const std::string& Value) = 0;
};

// The host's listener for the device picked on the option page.
class IDeviceChangeListener : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{7440D365-73B1-44B9-BCFB-DEFBD4F6BD1E}")
  virtual HRESULT DeviceChanged(const std::string& DeviceName) = 0;
};

class IFilesWithOptionsView : public rtl::IExternalForm {
 public:
  QL_INTERFACE_ID("{FBD56A4D-8F16-4F49-80F5-67B15198D49B}")
  virtual HRESULT ApplyChanges() = 0;
};

}  // namespace manager
