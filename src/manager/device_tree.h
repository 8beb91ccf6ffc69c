#pragma once
// The option page's device choice without widgets: the tree of the device manager's processors (vendor,
// family, display name) and what picking a device does (toolchain, "Processor" variable, labels, the
// project's device and the host's device listeners). Without a device manager the tree is the root alone;
// a device that nobody knows is left out.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/device_interfaces.h"

namespace manager {

struct TDeviceTreeNode {
  std::string Text;
  std::string DeviceName;  // a leaf's device (fetched through the driver manager when picked)
  std::vector<std::unique_ptr<TDeviceTreeNode>> Children;
  bool IsDevice() const { return !DeviceName.empty(); }
  // Each node before its children.
  void Walk(const std::function<bool(TDeviceTreeNode&)>& visit);
};

inline constexpr const char* cDeviceTreeRoot = "Device Selection";

// Root "Device Selection", vendors, families, display names; each level in ascending order, then the first
// node captioned "Legacy" becomes "Generic", the root's first child. Failing manager calls raise.
std::unique_ptr<TDeviceTreeNode> BuildDeviceTree(rtl::IDeviceManager* manager);

// The device a name stands for, through the manager's driver manager; nil when there is none.
rtl::IPtr<rtl::IOrlixDevice> FetchDevice(rtl::IDeviceManager* manager, const std::string& deviceName);

// What the page shows and stores of a device.
struct TDeviceFacts {
  std::string Name, DisplayName, Vendor, Family;
  bool ProcessorInformation = false;
  std::string Toolchain, Target;
};
TDeviceFacts ReadDeviceFacts(rtl::IOrlixDevice* device);

// Picking a device; the page wires the callbacks to its controls, context and project.
class TDeviceSelector {
 public:
  // FindToolchainByName and, when found, the choice shows it and the page switches to it; false when none.
  std::function<bool(const std::string& toolchain)> SelectToolchain;
  std::function<void(const std::string& name, const std::string& value)> SetVariable;
  std::function<void(const TDeviceFacts& facts)> ShowLabels;   // then the focused group is shown again
  std::function<void()> ShowFocusedNodeText;                   // choiceDevice shows the focused tree node; popup closes
  std::function<void(const std::string& id)> FocusDeviceNode;  // the first node captioned id
  std::function<void(const std::string& text)> ShowDeviceText;
  std::function<void(const std::string& id)> SetProjectDevice;
  std::function<void(const std::string& id)> NotifyListeners;

  std::string CurrentDevice;
  void DeviceSelected(rtl::IOrlixDevice* device);
};

}  // namespace manager
