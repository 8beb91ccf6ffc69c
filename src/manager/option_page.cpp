/*
 * Runs an option page for a project or one of its files: a tree of option groups, the rows of the
 * focused group, and the device choice. Populate settles the toolchain and builds the tree;
 * focusing a node then fills the inspector from its group. Visitors walk the toolchain's options
 * and report values and read-only states to the row observers through NotifyValueChanged and
 * NotifyReadOnly. Toolchain and Scriptor are shared by nearly all of it and are switched together
 * by SetToolchain, which keeps one context per toolchain. Apply collects what differs from the
 * reference values and stores it; Populate has to come first, as it sets Project.
 */
#include "manager/option_page.h"

#include <algorithm>

#include "classlib/sysutils.h"
#include "manager/option_page_interfaces.h"
#include "manager/option_page_rows.h"
#include "toolchain/option_variable.h"
#include "toolchain/option_visitors.h"
#include "toolchain/options_definition.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/tool_chain.h"

namespace manager {

using controls::TTreeListNode;
using toolchain::TOption;
using toolchain::TOptionChoice;
using toolchain::TOptionChoices;
using toolchain::TOptionGroup;
using toolchain::TToolChain;
using toolchain::TVisitable;

namespace {

const char* const kSettingsSection = "KYV";

// Gives null for a node that is no option, so callers must be ready for that.
TOption* AsOption(TVisitable& node) { return dynamic_cast<TOption*>(&node); }

// An option applies at the page's level when it and every option around it do: the build takes a global
// group's subtree for the project alone, whatever the markers inside it say.
bool Applies(const TOption& option, bool isProject) {
  // Take an option marked Local alone inside a group marked Global alone: on the project's page
  // the option itself fails the test, on a file's page the group does, so it applies on neither.
  for (const TOption* o = &option; o; o = o->Parent)
    if (!((o->Global && isProject) || (o->Local && !isProject))) return false;
  return true;
}

// A table column's option holds one cell at a time, the last row's once the command line has been made; the
// table's own option holds them all.
bool IsTableCell(const TOption& option) {
  // The walk starts at the parent: being a column does not make an option a cell, lying below one
  // does.
  for (const TOption* o = option.Parent; o; o = o->Parent)
    if (dynamic_cast<const toolchain::TOptionColumn*>(o)) return true;
  return false;
}

// Every group below the root becomes a node, nested as the groups are, in definition order.
class TCreateGroupsVisitor : public toolchain::TOptionVisitor {
 public:
  TCreateGroupsVisitor(TOptionPage& page, std::map<const TTreeListNode*, std::unique_ptr<TTreeNodeData>>& data)
      : TOptionVisitor(page.Scriptor, page.Toolchain), FPage(page), FData(data) {}

  void Visit(TVisitable& node) override {
    FCurrent = AsOption(node);
    FLastNode = nullptr;
    auto* group = dynamic_cast<TOptionGroup*>(FCurrent);
    // The root is visited while no group is open, so it gets no node of its own; its direct
    // subgroups see FOpenGroups at 1 and become top-level nodes.
    if (!group || FOpenGroups == 0) return;
    TTreeListNode* parent = FOpenGroups == 1 ? nullptr : FParentNode;
    FLastNode = FPage.Tree.AddNode(parent, {group->Caption});
    auto d = std::make_unique<TTreeNodeData>();
    d->Group = group;
    d->Toolchain = Toolchain;
    d->Scriptor = Scriptor;
    FData[FLastNode] = std::move(d);
  }
  // Relies on FCurrent still being the node whose children are entered. A group pushes the old
  // parent node under its depth and becomes the parent itself; other options with children push
  // nothing, so groups below them still hang on the nearest group's node.
  void EnterChildren() override {
    if (dynamic_cast<TOptionGroup*>(FCurrent)) {
      ++FOpenGroups;
      FOpenNodes[Depth] = FParentNode;
      FParentNode = FLastNode;
    }
    TOptionVisitor::EnterChildren();
  }
  void LeaveChildren() override {
    TOptionVisitor::LeaveChildren();
    // The push happens before the base's EnterChildren and this lookup after the base's
    // LeaveChildren, so both use Depth outside the nested calls. No entry means the node being
    // left was not a group, and the parent stays as it is.
    auto it = FOpenNodes.find(Depth);
    if (it != FOpenNodes.end()) {
      --FOpenGroups;
      FParentNode = it->second;
      FOpenNodes.erase(it);
    }
    if (FOpenGroups == 0) {
      if (FParentNode) FParentNode->Expanded = true;
      FParentNode = nullptr;
    }
  }

 private:
  TOptionPage& FPage;
  std::map<const TTreeListNode*, std::unique_ptr<TTreeNodeData>>& FData;
  TOption* FCurrent = nullptr;
  TTreeListNode *FParentNode = nullptr, *FLastNode = nullptr;
  std::map<int, TTreeListNode*> FOpenNodes;
  int FOpenGroups = 0;
};

// The shown group's options: their values and whether they can be changed at this page's level.
class TDisplayStatesVisitor : public toolchain::TOptionVisitor {
 public:
  TDisplayStatesVisitor(TOptionPage& page, TOptionGroup* group)
      : TOptionVisitor(page.Scriptor, page.Toolchain), FPage(page), FGroup(group) {}
  // Refuses groups other than the shown one, which keeps the options of nested groups out: those
  // have no rows while this group is shown.
  bool CanVisit(TVisitable& node) override {
    if (!TOptionVisitor::CanVisit(node)) return false;
    auto* group = dynamic_cast<TOptionGroup*>(&node);
    return !group || group == FGroup;
  }
  void Visit(TVisitable& node) override {
    TOption* option = AsOption(node);
    if (!option || option->Id.empty()) return;
    toolchain::TOptionVariable* v = Scriptor->GetOrCreateVariable(option->Id);
    if (!v) return;
    // One reason is enough to lock the row: the option does not belong to this level, its variable
    // is not generated, or it is frozen.
    const bool readOnly = !Applies(*option, FPage.IsProject) || !v->Generate || v->FreezeState.AsBoolean();
    FPage.NotifyValueChanged(option->Id, toolchain::VarText(v->GetState()));
    FPage.NotifyReadOnly(option->Id, readOnly);
  }

 private:
  TOptionPage& FPage;
  TOptionGroup* FGroup;
};

// Lets the base class work out generation and freezing and passes the outcome on to the page.
// Groups are let through whether shown or not, since the walk has to reach the nested ones and
// their own states grey the tree; other options are evaluated when they belong to the shown group
// or to none.
class TGenerateNFreezeVisitor : public toolchain::TBasicGenerateNFreezeVisitor {
 public:
  explicit TGenerateNFreezeVisitor(TOptionPage& page)
      : TBasicGenerateNFreezeVisitor(page.Scriptor, page.Toolchain), FPage(page) {
    FPage.Inspector.Enabled = true;
  }
  bool CanVisit(TVisitable& node) override {
    if (!TBasicGenerateNFreezeVisitor::CanVisit(node)) return false;
    TOption* option = AsOption(node);
    if (dynamic_cast<TOptionGroup*>(option)) return true;
    return IsGroupShown(option->GetParentGroup());
  }
  virtual bool IsGroupShown(TOptionGroup* group) { return !group || group == FPage.ShownGroup(); }
  void Visit(TVisitable& node) override {
    TBasicGenerateNFreezeVisitor::Visit(node);
    TOption* option = AsOption(node);
    // Follows the base's Visit so that the level rule has the last word over an "editable" that
    // EvalOne may have reported for the same option.
    if (option && !option->Id.empty() && !Applies(*option, FPage.IsProject)) FPage.NotifyReadOnly(option->Id, true);
  }
  void EvalOne(TOption* option, toolchain::TOptionVariable* variable) override {
    TBasicGenerateNFreezeVisitor::EvalOne(option, variable);
    FPage.NotifyReadOnly(option->Id, !variable->Generate || variable->FreezeState.AsBoolean());
  }
  bool EvalFreeze(TOption* option, toolchain::TOptionVariable* variable) override {
    const bool froze = TBasicGenerateNFreezeVisitor::EvalFreeze(option, variable);
    // Freezing can bring a different value with it, so the row is given the variable's state
    // again.
    if (froze) FPage.NotifyValueChanged(option->Id, toolchain::VarText(variable->GetState()));
    return froze;
  }

 private:
  TOptionPage& FPage;
};

// The values to store: those that differ from their reference, and after a choices option one entry per
// choice, "1" for the choices its value lists and "0" for the others. A table's cells are stored only in
// the table's own value.
class TGetOptionsVisitor : public toolchain::TOptionVisitor {
 public:
  explicit TGetOptionsVisitor(TOptionPage& page) : TOptionVisitor(page.Scriptor, page.Toolchain), FPage(page) {}
  classlib::TStringList Ids, Values;
  void Visit(TVisitable& node) override {
    TOption* option = AsOption(node);
    // The options definition is the one node without an option that is expected in this walk;
    // another kind raises instead of being dropped silently from what is stored.
    if (!option) {
      if (dynamic_cast<toolchain::TOptionsDefinition*>(&node)) return;
      throw classlib::Exception("Unexpected Visitable type of [Class:" + node.ClassName() + "]");
    }
    // What cannot be edited here is never stored here (a file's page shows the project's build settings).
    if (option->Id.empty() || option->ValueRole != toolchain::vrOwn || IsTableCell(*option) ||
        !Applies(*option, FPage.IsProject))
      return;
    toolchain::TOptionVariable* v = Scriptor->GetOrCreateVariable(option->Id);
    if (!v) return;
    const std::string current = toolchain::VarText(v->GetState());
    // An unchanged option is left out whole, and with it the entries for its choices.
    if (current == FPage.ReferenceValue(*option)) return;
    Ids.Add(option->Id);
    Values.Add(current);
    // With the value "a,c" and the choices a, b and c, the lists receive the option with "a,c",
    // then a with "1", b with "0" and c with "1". Ids are compared exactly, case included.
    if (auto* choices = dynamic_cast<TOptionChoices*>(option)) {
      const std::vector<std::string> listed = classlib::SplitDelimited(current, ',');
      for (TOption* child : choices->Children) {
        auto* choice = dynamic_cast<TOptionChoice*>(child);
        if (!choice) continue;
        const bool on = std::find(listed.begin(), listed.end(), choice->Id) != listed.end();
        Ids.Add(choice->Id);
        Values.Add(on ? "1" : "0");
      }
    }
  }

 private:
  TOptionPage& FPage;
};

// Without a storage the default is returned; a failing read goes to OleCheck rather than being
// taken for a missing value.
std::string StorageValue(rtl::IOptionsStorage* storage, const std::string& name, const std::string& def) {
  std::string value = def;
  if (storage) classlib::OleCheck(storage->GetExternalParameterValue(kSettingsSection, name, def, value));
  return value;
}

}  // namespace

// ---------------------------------------------------------------- the page

TOptionPage::TOptionPage(const std::string& documentName, bool isProject)
    : DocumentName(documentName), IsProject(isProject) {
  Tree.SetColumns(1);
}

TOptionPage::~TOptionPage() {
  // Observers and rows first: they point into the contexts' toolchains.
  ClearRowObservers();
  Inspector.Clear();
}

void TOptionPage::AddRowObserver(std::unique_ptr<TObserver> observer) { FRowObservers.push_back(std::move(observer)); }

// The listener is told while the observers still exist, so it can let go of pointers to them
// before they are destroyed.
void TOptionPage::ClearRowObservers() {
  if (OnObserversGoing) OnObserversGoing();
  FRowObservers.clear();
}

// The toolchain is sought in a fixed order: the project's current one, the stored name, the one
// the device names, then a fixed fallback. If even that is not loaded, CurrentToolchain becomes
// null and the tree stays unbuilt.
void TOptionPage::Populate(toolchain::TProject* project, rtl::IDeviceManager* devices) {
  Project = project;
  FDeviceManager = devices;
  classlib::IPtr<rtl::IOptionsStorage> storage = project->GetOptionsStorage();
  if (!project->HostProject || !storage)
    throw classlib::Exception("The option page needs a host project with option storage");
  // The stored device name wins; the name already in the project serves as the default.
  project->DeviceName = StorageValue(storage.Get(), "DeviceName", project->DeviceName);
  TToolChain* current = project->CurrentToolchain;
  if (!current) current = FindToolchainByName(StorageValue(storage.Get(), "ToolchainName", ""));
  if (!current && devices && !project->DeviceName.empty()) {
    // The device's toolchain, remembered where the step before looks the next time (the project's own
    // store writes a section without suffix too while no toolchain is current).
    const TDeviceFacts facts = ReadDeviceFacts(FetchDevice(devices, project->DeviceName).Get());
    if (facts.ProcessorInformation) current = FindToolchainByName(facts.Toolchain);
    if (current) classlib::OleCheck(storage->ModifyExternalParameter(kSettingsSection, "ToolchainName", current->Name));
  }
  if (!current) current = FindToolchainByName("Morvane 3000");
  project->CurrentToolchain = current;
  SelectToolchainOnPage(current);
  FillToolchainChoice();
  // The callbacks have to be in place before BuildDevices, which may hand the stored device to
  // Devices.DeviceSelected.
  WireDevices();
  BuildDevices();
  // Selecting the stored device can switch the page through the SelectToolchain callback; this
  // brings back the project's own toolchain. It does nothing when the page already shows it.
  SelectToolchainOnPage(current);
  // On a file's page these are the reference values, so that Apply stores what differs from the
  // project and not what differs from the defaults.
  if (!IsProject) project->ReadFileOptions(project->GetProjectFileName(), StoredIds, StoredValues);
}

// ---- toolchains ----

toolchain::TToolChain* TOptionPage::FindToolchainByName(const std::string& name) const {
  if (!Project) return nullptr;
  for (int i = 0; i < Project->LoadedToolchains.Count(); ++i) {
    auto* t = static_cast<TToolChain*>(Project->LoadedToolchains.Objects(i));
    if (t && t->Name == name) return t;
  }
  return nullptr;
}

// Toolchains that are hidden or serve for inclusion are not offered, yet FindToolchainByName still
// finds them, so the page can show one that is missing from the choice.
void TOptionPage::FillToolchainChoice() {
  ToolchainChoices.clear();
  for (int i = 0; i < Project->LoadedToolchains.Count(); ++i) {
    auto* t = static_cast<TToolChain*>(Project->LoadedToolchains.Objects(i));
    if (t && !t->IncludeOnly && !t->HideDialog) ToolchainChoices.push_back(t->Name);
  }
}

void TOptionPage::SelectToolchainOnPage(toolchain::TToolChain* toolchain) {
  if (!toolchain) return;
  if (Tree.Count() == 0 || !classlib::SameText(FShownToolchain, toolchain->Name)) {
    FChoiceText = toolchain->Name;
    FShownToolchain = toolchain->Name;
    RebuildTree();
  }
}

// Accepts a name from the offered list and changes the page alone; the project's CurrentToolchain
// follows in Apply.
void TOptionPage::ChooseToolchain(const std::string& name) {
  if (std::find(ToolchainChoices.begin(), ToolchainChoices.end(), name) == ToolchainChoices.end()) return;
  if (name == FShownToolchain) return;
  FChoiceText = name;
  FShownToolchain = name;
  RebuildTree();
}

// ---- group tree ----

TTreeNodeData* TOptionPage::DataOf(const TTreeListNode* node) const {
  auto it = FNodeData.find(node);
  return it == FNodeData.end() ? nullptr : it->second.get();
}

void TOptionPage::RebuildTree() {
  BuildGroupTree();
  if (Tree.Count() > 0) FocusNode(Tree.Node(0));
}

void TOptionPage::BuildGroupTree() {
  // Focus and shown group are dropped first, as they point to what is about to go. A null focus
  // also keeps LoadDefaults, reached through SetToolchain below, from entering a node that no
  // longer exists.
  FFocused = nullptr;
  FShownGroup = nullptr;
  ClearRowObservers();
  Inspector.Clear();
  Tree.Clear();
  // The map is keyed by node address and must be emptied with the tree: a new node could otherwise
  // land on an old address and find another group's data.
  FNodeData.clear();
  TToolChain* toolchain = GetSelectedToolchain();
  if (!toolchain) return;
  // Must precede the visitors, which copy the page's Scriptor and Toolchain when constructed.
  SetToolchain(toolchain);
  TOptionGroup* root = toolchain->Options->VisitRoot.get();
  {
    TCreateGroupsVisitor groups(*this, FNodeData);
    root->Accept(groups);
  }
  // Runs after the nodes have their data, because NotifyReadOnly records a group's state in
  // FNodeData.
  TGenerateNFreezeVisitor freeze(*this);
  root->Accept(freeze);
}

// Switches to the toolchain's context and creates it on first use, with the defaults loaded and
// the document's stored values laid over them. Later calls find the same context, so edits survive
// a change to another toolchain and back.
void TOptionPage::SetToolchain(toolchain::TToolChain* toolchain) {
  if (!toolchain) return;
  Toolchain = toolchain;
  auto it = FContexts.find(toolchain->Name);
  if (it != FContexts.end()) {
    Scriptor = it->second.get();
    return;
  }
  auto context = std::make_unique<toolchain::TEmbOptionsScriptor>(nullptr, toolchain, Project, IsProject, DocumentName);
  context->ShowWarnings = false;
  // The command-line rows follow the folder lists as the page holds them.
  context->SettingsFromVariables = true;
  Scriptor = context.get();
  // Registered before LoadDefaults, which may enter the focused node and so come back to
  // SetToolchain; that call must find this context, or it would start building another.
  FContexts[toolchain->Name] = std::move(context);
  LoadDefaults();
  ApplyStoredValues();
}

void TOptionPage::LoadDefaults() {
  if (!Toolchain || !Scriptor) return;
  Scriptor->Reset();
  toolchain::TLoadDefaultOptionsVisitor defaults(Scriptor, Toolchain);
  Toolchain->Options->VisitRoot->Accept(defaults);
  // Entering the focused node again fills its rows from the variables just reset.
  if (FFocused) NodeEntered(FFocused);
}

void TOptionPage::ApplyStoredValues() {
  if (!Toolchain || !Project) return;
  classlib::TStringList ids, values;
  Project->ReadFileOptions(DocumentName, ids, values);
  // Stops at the shorter list: three ids with two values set the first two options.
  for (int i = 0; i < ids.Count() && i < values.Count(); ++i) SetOptionText(ids[i], values[i]);
}

void TOptionPage::FocusNode(controls::TTreeListNode* node) {
  TTreeListNode* old = FFocused;
  if (node == old) return;
  // Set before the old node is left, so FFocused already names the new node while the old group's
  // closing script runs.
  FFocused = node;
  if (old) NodeLeft(old);
  const std::vector<TTreeListNode*> shown = Tree.DisplayedNodes();
  const int oldRow = Tree.DisplayedRow(old), newRow = Tree.DisplayedRow(node);
  TTreeNodeData* data = DataOf(node);
  const bool keyboard = FKeyboardMove;
  // The mark counts for one move. It is cleared before the calls below, so that focus changes they
  // cause are not taken for key presses.
  FKeyboardMove = false;
  // Moving up onto a group that only redirects goes on to the node above it (a first node is entered).
  if (keyboard && node && old && newRow < oldRow && data && data->Redirect && oldRow > 0 && newRow > 0) {
    // Say row 0 is A, row 1 a redirecting group and row 2 its child. Moving up from row 2 reaches
    // row 1, whose redirect would throw the focus back to row 2; going on to row 0 lets the user
    // get past. With the group itself at row 0 there is nothing above, and it is entered normally.
    FocusNode(shown[static_cast<size_t>(newRow - 1)]);
    return;
  }
  if (node) NodeEntered(node);
}

void TOptionPage::NodeLeft(controls::TTreeListNode* node) {
  TTreeNodeData* data = DataOf(node);
  if (!data) return;
  // The closing script must run against the variables of the toolchain the node belongs to.
  SetToolchain(data->Toolchain);
  if (data->Group->OnClose) RunScript(data->Group->OnClose.get());
}

// Also called for the node that already has the focus, to refresh its rows. A redirecting group
// passes the focus on, and FocusNode comes back here for the target, so nested groups without
// visible options are descended until one has some or has no children.
void TOptionPage::NodeEntered(controls::TTreeListNode* node) {
  TTreeNodeData* data = DataOf(node);
  if (!data) return;
  SetToolchain(data->Toolchain);
  UpdateRedirect(node);
  UpdateCmdOptionsRow();
  if (data->Redirect) {
    FocusNode(data->Redirect);
    return;
  }
  FillInspector(data->Group);
}

// A group without visible options leads to its first child until another has been visited. With
// children A and B, the first entry goes to A; once B has been entered, the group leads to B.
void TOptionPage::UpdateRedirect(controls::TTreeListNode* node) {
  TTreeNodeData* data = DataOf(node);
  if (data->Group->HasNoVisibleOptions()) {
    if (!data->Redirect && node->HasChildren()) data->Redirect = node->Child(0);
    return;
  }
  data->Redirect = nullptr;
  for (TTreeListNode* p = node->Parent(); p; p = p->Parent()) {
    TTreeNodeData* pd = DataOf(p);
    if (pd && pd->Group->HasNoVisibleOptions()) {
      pd->Redirect = node;
      // The nearest such ancestor alone remembers the node; groups further up keep their own
      // redirects.
      break;
    }
  }
}

// NotifyReadOnly marks just the group's own node, so a node below a disabled group is recognised
// by looking up its ancestors.
bool TOptionPage::IsNodeDisabled(const controls::TTreeListNode* node) const {
  for (const TTreeListNode* n = node; n; n = n->Parent())
    if (TTreeNodeData* d = DataOf(n); d && d->Disabled) return true;
  return false;
}

// Looks for the tool id, case ignored, among the displayed nodes first and then depth-first
// through the whole tree. Without a match the focus stays where it is.
void TOptionPage::SelectPage(const std::string& toolId) {
  for (TTreeListNode* n : Tree.DisplayedNodes()) {
    TTreeNodeData* d = DataOf(n);
    if (d && classlib::SameText(d->Group->ToolId, toolId)) {
      FocusNode(n);
      return;
    }
  }
  // Nodes inside collapsed groups count too.
  std::function<TTreeListNode*(TTreeListNode*)> find = [&](TTreeListNode* n) -> TTreeListNode* {
    TTreeNodeData* d = DataOf(n);
    if (d && classlib::SameText(d->Group->ToolId, toolId)) return n;
    for (int i = 0; i < n->Count(); ++i)
      if (TTreeListNode* f = find(n->Child(i))) return f;
    return nullptr;
  };
  for (int i = 0; i < Tree.Count(); ++i)
    if (TTreeListNode* f = find(Tree.Node(i))) {
      FocusNode(f);
      return;
    }
}

// ---- inspector ----

void TOptionPage::FillInspector(toolchain::TOptionGroup* group) {
  // Set before the states are refreshed, because the freeze visitor decides by the shown group
  // which options it evaluates.
  FShownGroup = group;
  Inspector.BeginUpdate();
  {
    TCreateInspectorVisitor rows(*this, group);
    group->Accept(rows);
  }
  {
    // Needs the rows to be built already: the values and states go out as notices, and a row
    // created later would miss them.
    TDisplayStatesVisitor states(*this, group);
    group->Accept(states);
  }
  Inspector.EndUpdate();
  RefreshStates();
  for (auto& o : FRowObservers) o->SetPopupWidth(PopupWidth);
  ShowDescription("");
}

void TOptionPage::RowEdited(controls::TInspectorRow& row) {
  // Indexed, with the size read again at each step, so that an observer that changes the list
  // while handling the edit does not leave the loop on invalid iterators.
  for (size_t i = 0; i < FRowObservers.size(); ++i) FRowObservers[i]->RowEdited(row);
}

bool TOptionPage::IsRowModified(const controls::TInspectorRow& row) const {
  for (const auto& o : FRowObservers) {
    bool modified = false;
    // The first observer that recognises the row decides; a row nobody recognises counts as
    // unmodified.
    if (o->IsModified(row, modified)) return modified;
  }
  return false;
}

// ---- values ----

std::string TOptionPage::GetOptionValue(const std::string& id) const {
  toolchain::TOptionVariable* v = Scriptor ? Scriptor->FindVariable(id) : nullptr;
  // A variable is created here for ids that name an option, so asking for an unknown id leaves no
  // trace and gives an empty text. SetOptionText has no such check.
  if (!v && Scriptor && Scriptor->FindOption(id)) v = Scriptor->GetOrCreateVariable(id);
  return v ? toolchain::VarText(v->GetState()) : "";
}

void TOptionPage::SetOptionText(const std::string& id, const std::string& text) {
  toolchain::TOptionVariable* v = Scriptor ? Scriptor->GetOrCreateVariable(id) : nullptr;
  if (!v) return;
  v->SetState(script::Variant(text));
  NotifyValueChanged(id, text);
}

void TOptionPage::RunScript(toolchain::TOptionScript* script) {
  if (script && Scriptor) script->Execute(*Scriptor);
  FlushChangedVariables();
}

void TOptionPage::FlushChangedVariables() {
  if (!Scriptor) return;
  // Walks a copy, since an observer reacting to a notice may set variables and so alter the list.
  const std::vector<toolchain::TOptionVariable*> changed = Scriptor->ModifiedVars.Items;
  for (toolchain::TOptionVariable* v : changed) NotifyValueChanged(v->VarName, toolchain::VarText(v->GetState()));
  Scriptor->ModifiedVars.Clear();
}

// Brings the page up to date after values change: generation and freezing are evaluated again,
// then the command-line row, and last the variables that scripts modified are announced.
void TOptionPage::RefreshStates() {
  if (FFocused) {
    TTreeNodeData* d = DataOf(FFocused);
    SetToolchain(d->Toolchain);
    TGenerateNFreezeVisitor freeze(*this);
    Toolchain->Options->VisitRoot->Accept(freeze);
  }
  UpdateCmdOptionsRow();
  FlushChangedVariables();
}

void TOptionPage::UpdateCmdOptionsRow() {
  TTreeNodeData* d = DataOf(FFocused);
  // With nothing focused DataOf finds no entry for null, so the method ends here, as it does for a
  // group without a command-line option.
  if (!Toolchain || !d || !d->Group->CmdOptions) return;
  Scriptor->ClearVarsFlag();
  {
    toolchain::TScriptEvalVisitor eval(Scriptor, Toolchain);
    // The evaluation serves to show the command line, so it must not write files as a side effect.
    eval.CanWriteFiles = false;
    Toolchain->Options->VisitRoot->Accept(eval);
  }
  // The text is copied before Reset discards what the evaluation gathered; otherwise that would
  // still be there for the next one.
  const std::string text = Scriptor->GlobalVar->GetToolCmdOption(d->Group->CmdOptions->ToolIdRef);
  Scriptor->GlobalVar->Reset();
  NotifyValueChanged(d->Group->CmdOptions->Id, text);
}

void TOptionPage::NotifyValueChanged(const std::string& id, const std::string& text) {
  Inspector.BeginUpdate();
  for (size_t i = 0; i < FRowObservers.size(); ++i) FRowObservers[i]->ValueChanged(id, text);
  Inspector.EndUpdate();
}

void TOptionPage::NotifyReadOnly(const std::string& id, bool readOnly) {
  Inspector.BeginUpdate();
  for (size_t i = 0; i < FRowObservers.size(); ++i) FRowObservers[i]->ReadOnlyChanged(id, readOnly);
  for (auto& [node, data] : FNodeData) {
    // Groups without an id are passed over, as an empty id would match all of them at once.
    if (data->Group->Id != id || id.empty()) continue;
    data->Disabled = readOnly;
    // Sets the rows alike in both directions, so a notice for a single option must come after its
    // group's to hold.
    if (node == FFocused)
      for (controls::TInspectorRow* r : Inspector.AllRows()) r->SetReadOnly(readOnly);
  }
  Inspector.EndUpdate();
}

// With a default of "0" and "2" stored for the project, a file's "2" equals its reference and is
// not stored, while its "0" is. On the project's page the default counts: its script's result if
// that evaluates, else the fixed text.
std::string TOptionPage::ReferenceValue(toolchain::TOption& option) {
  if (!IsProject) {
    const int i = StoredIds.IndexOf(option.Id);
    if (i >= 0 && i < StoredValues.Count()) return StoredValues[i];
  }
  if (!option.DefaultStateScript.empty() && Scriptor) {
    script::Variant value;
    if (toolchain::EvaluateDefaultStateScript(*Scriptor, option, value)) return toolchain::VarText(value);
  }
  return option.DefaultState;
}

void TOptionPage::Apply() {
  // An edit still open in the inspector is posted and passed to the observers first, or its text
  // would be missing from the values collected below. The row is fetched beforehand because it is
  // needed after the edit has ended.
  if (controls::TInspectorRow* row = Inspector.EditingRow()) {
    Inspector.PostEdit();
    RowEdited(*row);
  }
  if (Project->HostProject)
    if (auto embedded = classlib::Supports<rtl::IEmbeddedProject>(Project->HostProject))
      classlib::OleCheck(embedded->DM_SetDeviceName(Project->DeviceName));
  if (!Toolchain || !Scriptor) return;
  TGetOptionsVisitor values(*this);
  // Collects from the toolchain the page is on; edits made under another toolchain stay in its
  // context and are not stored.
  Toolchain->Options->VisitRoot->Accept(values);
  // A choice that names no loaded toolchain keeps the current one.
  if (TToolChain* selected = GetSelectedToolchain()) Project->CurrentToolchain = selected;
  // Comes after CurrentToolchain is set, so the chosen toolchain is already current when the
  // project stores its values.
  Project->StoreFileOptions(DocumentName, values.Ids, values.Values);
}

// ---- description ----

void TOptionPage::ShowDescription(const std::string& html) {
  if (classlib::SameText(html, FShownDescription)) return;
  FShownDescription = html;
  if (OnShowDescription) OnShowDescription(html);
}

// ---- devices ----

void TOptionPage::WireDevices() {
  Devices.SelectToolchain = [this](const std::string& name) {
    // An unknown name returns false and leaves the page as it was.
    TToolChain* t = FindToolchainByName(name);
    if (!t) return false;
    FChoiceText = t->Name;
    SelectToolchainOnPage(t);
    return true;
  };
  Devices.SetVariable = [this](const std::string& name, const std::string& value) {
    // Writes to the context that is current at the call, so a change of toolchain has to come
    // first for the value to reach the new one.
    if (Scriptor) Scriptor->SetVarState(name, value);
  };
  Devices.ShowLabels = [this](const TDeviceFacts& f) {
    LabelToolchain = f.Toolchain;
    LabelVendor = f.Vendor;
    LabelFamily = f.Family;
    if (FFocused) NodeEntered(FFocused);
  };
  Devices.ShowFocusedNodeText = [this] {
    if (FocusedDeviceNode) DeviceText = FocusedDeviceNode->Text;
  };
  Devices.FocusDeviceNode = [this](const std::string& id) {
    if (!DeviceTree) return;
    // If no node bears this text, the node focused before stays.
    DeviceTree->Walk([&](TDeviceTreeNode& n) {
      if (n.Text == id) {
        FocusedDeviceNode = &n;
        return false;
      }
      return true;
    });
  };
  Devices.ShowDeviceText = [this](const std::string& text) { DeviceText = text; };
  Devices.SetProjectDevice = [this](const std::string& id) { Project->DeviceName = id; };
  Devices.NotifyListeners = [this](const std::string& id) {
    // Listeners that do not support the interface are skipped.
    for (auto& l : DeviceListeners)
      if (auto listener = classlib::Supports<IDeviceChangeListener>(l)) listener->DeviceChanged(id);
  };
}

void TOptionPage::BuildDevices() {
  DeviceTree = BuildDeviceTree(FDeviceManager);
  // The old pointer led into the tree that was just replaced.
  FocusedDeviceNode = nullptr;
  // A stored device that nobody knows stays the project's and is shown by name.
  if (!Project->DeviceName.empty()) {
    DeviceText = Project->DeviceName;
    if (auto device = FetchDevice(FDeviceManager, Project->DeviceName)) Devices.DeviceSelected(device.Get());
  }
}

// A click on a node that is no device moves the focus and leaves the project's device alone; null
// clears the focus.
void TOptionPage::DeviceNodeClicked(TDeviceTreeNode* node) {
  FocusedDeviceNode = node;
  if (!node || !node->IsDevice()) return;
  if (auto device = FetchDevice(FDeviceManager, node->DeviceName)) Devices.DeviceSelected(device.Get());
}

}  // namespace manager
