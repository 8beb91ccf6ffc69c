/*
 * Builds the vendor, family and display-name tree from the device manager's comma-separated name
 * lists, and carries out the steps that follow when a device is picked. BuildDeviceTree places
 * each name by what the manager knows of it, or else by what the device fetched through
 * FetchDevice says of itself, and sorts the levels last. DeviceSelected has ReadDeviceFacts gather
 * the picked device's names and toolchain, then hands them to the callbacks that are set. Calls
 * wrapped in Check raise on any status but S_OK, so a failure abandons the work half way.
 */
#include "manager/device_tree.h"

#include <algorithm>

#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/string_utils.h"

namespace manager {

namespace {

using classlib::IPtr;

void Check(classlib::HRESULT status, const char* call) {
  if (status != classlib::S_OK) throw classlib::Exception(std::string("The device manager failed in ") + call);
}

// The child of that text (case ignored), made when missing.
TDeviceTreeNode& Child(TDeviceTreeNode& parent, const std::string& text, bool* made = nullptr) {
  for (auto& c : parent.Children)
    if (classlib::SameText(c->Text, text)) {
      if (made) *made = false;
      return *c;
    }
  parent.Children.push_back(std::make_unique<TDeviceTreeNode>());
  parent.Children.back()->Text = text;
  if (made) *made = true;
  return *parent.Children.back();
}

// Texts that NaturalCompare ranks equal are put in order by CompareText, so their place doesn't
// depend on the order in which the manager listed them.
void SortLevels(TDeviceTreeNode& node) {
  std::stable_sort(node.Children.begin(), node.Children.end(), [](const auto& a, const auto& b) {
    int c = rtl::NaturalCompare(a->Text, b->Text, false);
    if (c == 0) c = classlib::CompareText(a->Text, b->Text);
    return c < 0;
  });
  for (auto& c : node.Children) SortLevels(*c);
}

// Detaches the first node (each before its children) captioned text; the root itself is not looked at.
std::unique_ptr<TDeviceTreeNode> Detach(TDeviceTreeNode& parent, const std::string& text) {
  for (auto it = parent.Children.begin(); it != parent.Children.end(); ++it) {
    if (classlib::SameText((*it)->Text, text)) {
      // The node is moved out first because erase destroys the slot; erase also invalidates the
      // iterator, so the function returns at once.
      std::unique_ptr<TDeviceTreeNode> found = std::move(*it);
      parent.Children.erase(it);
      return found;
    }
    if (auto found = Detach(**it, text)) return found;
  }
  return nullptr;
}

}  // namespace

// A false answer from visit skips only that node's children. Its siblings are still visited,
// because the answer isn't passed up to the parent's loop.
void TDeviceTreeNode::Walk(const std::function<bool(TDeviceTreeNode&)>& visit) {
  if (!visit(*this)) return;
  for (auto& c : Children) c->Walk(visit);
}

IPtr<rtl::IOrlixDevice> FetchDevice(rtl::IDeviceManager* manager, const std::string& deviceName) {
  IPtr<rtl::IOrlixDevice> device;
  if (!manager) return device;
  if (IPtr<rtl::IDriverManager> drivers = classlib::Supports<rtl::IDriverManager>(manager))
    Check(drivers->GetDeviceInterface(deviceName, device), "GetDeviceInterface");
  return device;
}

std::unique_ptr<TDeviceTreeNode> BuildDeviceTree(rtl::IDeviceManager* manager) {
  auto root = std::make_unique<TDeviceTreeNode>();
  root->Text = cDeviceTreeRoot;
  if (!manager) return root;
  for (const char* category : {"PROC", "SPROC"}) {
    std::string groups;
    Check(manager->GetCategoryGroupNames(category, groups), "GetCategoryGroupNames");
    for (const std::string& group : classlib::SplitDelimited(groups, ',')) {
      // Judged by the group's name, before any of its devices is read; the "Generic" node at the
      // top of the finished tree comes from "Legacy" instead.
      if (classlib::SameText(group, "Generic")) continue;
      std::string devices;
      Check(manager->GetGroupDeviceNames(group, devices), "GetGroupDeviceNames");
      for (const std::string& name : classlib::SplitDelimited(devices, ',')) {
        std::string first, vendor, family, display, fifth;
        int32_t v1 = 0, v2 = 0;
        bool found = false;
        Check(manager->FindDeviceInformation(name, first, vendor, family, display, fifth, v1, v2, found),
              "FindDeviceInformation");
        if (!found) {
          IPtr<rtl::IOrlixDevice> device = FetchDevice(manager, name);
          if (!device) continue;  // nobody knows it
          Check(device->GetVendorName(vendor), "GetVendorName");
          Check(device->GetFamilyName(family), "GetFamilyName");
          Check(device->GetDeviceDisplayName(display), "GetDeviceDisplayName");
        }
        bool made = false;
        // The leaf is identified by all three texts, so one display name under two families gives
        // two leaves.
        TDeviceTreeNode& leaf = Child(Child(Child(*root, vendor), family), display, &made);
        if (made) leaf.DeviceName = name;  // a display name seen before keeps its first device
      }
    }
  }
  SortLevels(*root);
  // Done after sorting, which would otherwise move the node from the front to its alphabetical
  // place. The search covers all levels: a family "Legacy" is lifted out from under its vendor
  // with its devices, and the vendor node stays.
  if (auto legacy = Detach(*root, "Legacy")) {
    legacy->Text = "Generic";
    root->Children.insert(root->Children.begin(), std::move(legacy));
  }
  return root;
}

TDeviceFacts ReadDeviceFacts(rtl::IOrlixDevice* device) {
  TDeviceFacts f;
  if (!device) return f;
  Check(device->GetDeviceName(f.Name), "GetDeviceName");
  Check(device->GetDeviceDisplayName(f.DisplayName), "GetDeviceDisplayName");
  Check(device->GetVendorName(f.Vendor), "GetVendorName");
  Check(device->GetFamilyName(f.Family), "GetFamilyName");
  IPtr<rtl::IOrlixDriver> driver;
  Check(device->OrlixDriver(driver), "OrlixDriver");
  // A driver without this interface leaves ProcessorInformation false and both toolchain texts
  // empty, which makes DeviceSelected pass over the toolchain steps.
  if (IPtr<rtl::IDeviceProcessorInformation> info = classlib::Supports<rtl::IDeviceProcessorInformation>(driver)) {
    f.ProcessorInformation = true;
    Check(info->GetDeviceProcessorToolChainString(f.Toolchain), "GetDeviceProcessorToolChainString");
    Check(info->GetDeviceProcessorToolChainTargetString(f.Target), "GetDeviceProcessorToolChainTargetString");
  }
  return f;
}

void TDeviceSelector::DeviceSelected(rtl::IOrlixDevice* device) {
  if (!device) return;
  const TDeviceFacts facts = ReadDeviceFacts(device);
  if (facts.ProcessorInformation) {
    // The variable and the labels follow only when the toolchain was found; a Target of "X" sets
    // "Processor" to "ProcX".
    if (SelectToolchain && SelectToolchain(facts.Toolchain)) {
      if (SetVariable) SetVariable("Processor", "Proc" + facts.Target);
      if (ShowLabels) ShowLabels(facts);
    }
    if (ShowFocusedNodeText) ShowFocusedNodeText();
  }
  // Picking the current device again still runs the toolchain steps above, but doesn't set the
  // project's device or notify the listeners a second time.
  if (facts.Name == CurrentDevice) return;
  if (FocusDeviceNode) FocusDeviceNode(facts.Name);
  if (ShowDeviceText) ShowDeviceText(facts.DisplayName);
  // Recorded before the project and the listeners are told, so one that reads CurrentDevice sees
  // the new name.
  CurrentDevice = facts.Name;
  if (SetProjectDevice) SetProjectDevice(facts.Name);
  if (NotifyListeners) NotifyListeners(facts.Name);
}

}  // namespace manager
