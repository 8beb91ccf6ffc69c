#pragma once
// The option page without widgets: the tree of a toolchain's option groups, one script context per
// toolchain (made on first show and kept, so values typed survive a switch of toolchain and back), the
// toolchain choice, moving between groups (a group without visible options of its own shows its first
// child group, then the one visited last), the inspector rows of the shown group with their observers,
// the device choice, and Apply into the project's option storage.
//
// What the page stores is exactly what it shows bold: an option whose value differs (exactly) from its
// reference, which is the project-level stored value on a file page when the project stores one, else the
// option's default (its default script's value when it has one).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/string_list.h"
#include "controls/inspector_model.h"
#include "controls/tree_list_model.h"
#include "manager/device_tree.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/option.h"
#include "toolchain/project.h"

namespace manager {

class TObserver;
class TOptionPage;

// The data of one group node.
struct TTreeNodeData {
  toolchain::TOptionGroup* Group = nullptr;
  controls::TTreeListNode* Redirect = nullptr;  // shown instead of this node
  bool Disabled = false;                        // the group is frozen
  toolchain::TToolChain* Toolchain = nullptr;
  toolchain::TEmbOptionsScriptor* Scriptor = nullptr;
};

class TOptionPage {
 public:
  TOptionPage(const std::string& documentName, bool isProject);
  ~TOptionPage();

  const std::string DocumentName;
  const bool IsProject;
  toolchain::TProject* Project = nullptr;
  toolchain::TToolChain* Toolchain = nullptr;          // of the current context
  toolchain::TEmbOptionsScriptor* Scriptor = nullptr;  // the current context
  classlib::TStringList StoredIds, StoredValues;       // a file page's project-level values

  // Fills the page; the device manager may be nil. Raises when the project has no storage or a host call
  // fails.
  void Populate(toolchain::TProject* project, rtl::IDeviceManager* devices);

  // ---- toolchain choice (a drop-down list) ----
  std::vector<std::string> ToolchainChoices;
  const std::string& ChoiceText() const { return FChoiceText; }
  // The choice's change: a name that is no item changes nothing.
  void ChooseToolchain(const std::string& name);
  toolchain::TToolChain* FindToolchainByName(const std::string& name) const;
  toolchain::TToolChain* GetSelectedToolchain() const { return FindToolchainByName(FChoiceText); }
  void SelectToolchainOnPage(toolchain::TToolChain* toolchain);
  const std::string& ShownToolchain() const { return FShownToolchain; }

  // ---- group tree ----
  controls::TXPTreeListModel Tree;
  TTreeNodeData* DataOf(const controls::TTreeListNode* node) const;
  controls::TTreeListNode* FocusedNode() const { return FFocused; }
  // The tree's focus moves to node (nil: none), leaving the old node and entering the new one.
  void FocusNode(controls::TTreeListNode* node);
  // A key press in the tree: the next focus change came from the keyboard.
  void TreeKeyDown() { FKeyboardMove = true; }
  bool IsNodeDisabled(const controls::TTreeListNode* node) const;
  // Focuses the first group node whose tool id is toolId (case ignored); nothing when none.
  void SelectPage(const std::string& toolId);
  toolchain::TOptionGroup* ShownGroup() const { return FShownGroup; }

  // ---- inspector ----
  controls::TInspectorModel Inspector;
  const std::vector<std::unique_ptr<TObserver>>& RowObservers() const { return FRowObservers; }
  // The row observers go (OnObserversGoing first: views of them must go before them).
  void ClearRowObservers();
  std::function<void()> OnObserversGoing;
  void AddRowObserver(std::unique_ptr<TObserver> observer);
  // An edit of the inspector ended with its text in the row.
  void RowEdited(controls::TInspectorRow& row);
  // Bold rows: an observer reports the row modified.
  bool IsRowModified(const controls::TInspectorRow& row) const;
  int PopupWidth = 0;

  // ---- values ----
  std::string GetOptionValue(const std::string& id) const;
  void SetOptionText(const std::string& id, const std::string& text);
  void LoadDefaults();  // SetDefaults: the defaults, shown; nothing stored
  void RunScript(toolchain::TOptionScript* script);
  void RefreshStates();
  void NotifyValueChanged(const std::string& id, const std::string& text);
  void NotifyReadOnly(const std::string& id, bool readOnly);
  // The reference an option's value is compared with (see the file's head).
  std::string ReferenceValue(toolchain::TOption& option);
  // Stores the changed values (and for the project page the toolchain choice) in the project.
  void Apply();

  // ---- description ----
  std::function<void(const std::string& html)> OnShowDescription;
  void ShowDescription(const std::string& html);
  const std::string& ShownDescription() const { return FShownDescription; }

  // ---- devices ----
  std::unique_ptr<TDeviceTreeNode> DeviceTree;
  TDeviceSelector Devices;
  std::string DeviceText = "UNKNOWN";
  // The chosen device's toolchain, vendor and family; none before a device with processor information is
  // chosen (the form's designed captions are only placeholders for these).
  std::string LabelToolchain, LabelVendor, LabelFamily;
  std::vector<classlib::IPtr<classlib::IInterface>> DeviceListeners;
  // The device tree's click on a node (a device leaf picks it).
  void DeviceNodeClicked(TDeviceTreeNode* node);
  TDeviceTreeNode* FocusedDeviceNode = nullptr;

 private:
  void FillToolchainChoice();
  void RebuildTree();
  void BuildGroupTree();
  void SetToolchain(toolchain::TToolChain* toolchain);
  void ApplyStoredValues();
  void NodeEntered(controls::TTreeListNode* node);
  void NodeLeft(controls::TTreeListNode* node);
  void UpdateRedirect(controls::TTreeListNode* node);
  void UpdateCmdOptionsRow();
  void FillInspector(toolchain::TOptionGroup* group);
  void FlushChangedVariables();
  void BuildDevices();
  void WireDevices();

  std::string FChoiceText, FShownToolchain, FShownDescription;
  std::map<std::string, std::unique_ptr<toolchain::TEmbOptionsScriptor>> FContexts;
  std::map<const controls::TTreeListNode*, std::unique_ptr<TTreeNodeData>> FNodeData;
  controls::TTreeListNode* FFocused = nullptr;
  toolchain::TOptionGroup* FShownGroup = nullptr;
  bool FKeyboardMove = false;
  std::vector<std::unique_ptr<TObserver>> FRowObservers;
  rtl::IDeviceManager* FDeviceManager = nullptr;
};

}  // namespace manager
