/*
 * Implements the in-memory toolchain: building its lists, looking things up by id, printing it and
 * walking it with a visitor. Accept on TToolChain passes the visitor through the tools and then
 * the options, each node being visited before its children. Objects stay owned by one list while
 * the "All" lists and the indexes hold plain pointers to them, so entries merged from another
 * toolchain are only borrowed. BuildOptionIndex has to run after the options are read, or
 * FindOption and the option half of GetToolTip find nothing.
 */
#include "toolchain/tool_chain.h"

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "rtl/file_utils.h"
#include "rtl/message_dialogs.h"
#include "classlib/sysutils.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

QL_DEFINE_CLASS(TToolAction, TVisitable)
QL_DEFINE_CLASS(TMacroDef, TVisitable)
QL_DEFINE_CLASS(TTool, TVisitable)
QL_DEFINE_CLASS(TTools, TVisitable)
QL_DEFINE_CLASS(TFileFilter, classlib::TObject)
QL_DEFINE_CLASS(TFileFilters, classlib::TObject)
QL_DEFINE_CLASS(TGlobalTooltip, classlib::TObject)
QL_DEFINE_CLASS(TGlobalTooltips, classlib::TObject)
QL_DEFINE_CLASS(TToolChain, TVisitable)
QL_DEFINE_CLASS(TLoadOptionIdsVisitor, TSimpleVisitor)

// ---- actions, macros, tools ----

void TToolAction::Print(classlib::TStrings& lines) { lines.Add("Action:" + ActionText); }

TMacroDef::TMacroDef(const std::string& name, std::unique_ptr<TOptionScript> value)
    : Name(name), Value(std::move(value)) {}

void TMacroDef::Print(classlib::TStrings& lines) {
  // A macro without a script prints with an empty value instead of dereferencing null.
  lines.Add("Macro " + Name + " := " + (Value ? Value->Text : std::string()));
}

// The children are visited between EnterChildren and LeaveChildren, so a visitor can tell how deep
// it stands.
void TTool::Accept(TSimpleVisitor& visitor) {
  visitor.Visit(*this);
  visitor.EnterChildren();
  for (TToolAction* a : Actions) a->Accept(visitor);
  for (TMacroDef* m : Macros) m->Accept(visitor);
  visitor.LeaveChildren();
}

void TTool::Print(classlib::TStrings& lines) {
  static const char* const kMethods[] = {"none", "C", "Asm 1", "Asm 2", "GNU as"};
  lines.Add("toolid: " + Id);
  lines.Add("suffixsrc: " + SuffixSrc);
  lines.Add("suffixdest: " + SuffixDest);
  // DependMethod is a public byte that can be set without SetDependMethod, so a value past the
  // table, such as 7, prints as "none" instead of reading beyond it.
  lines.Add(std::string("dependmethod: ") + kMethods[DependMethod <= dmGnuAsm ? static_cast<int>(DependMethod) : 0]);
  for (TToolAction* a : Actions) a->Print(lines);
  for (TMacroDef* m : Macros) m->Print(lines);
}

TToolAction* TTool::AddAction() { return Actions.Add(new TToolAction); }

void TTool::SetDependMethod(int n) { DependMethod = (n >= dmC && n <= dmGnuAsm) ? static_cast<uint8_t>(n) : uint8_t{dmNone}; }

std::string TTool::StripSourceSuffix(const std::string& fileName) const {
  size_t n = SuffixSrc.size();
  // The name must be strictly longer than the suffix, so the result is never empty: with ".c",
  // "main.C" gives "main", while ".c" alone fails the assertion.
  QL_ASSERT(fileName.size() > n && classlib::SameText(fileName.substr(fileName.size() - n), SuffixSrc),
            "Assertion failure");
  return fileName.substr(0, fileName.size() - n);
}

void TTools::Accept(TSimpleVisitor& visitor) {
  visitor.Visit(*this);
  visitor.EnterChildren();
  // Walks the combined lists, so merged macros and tools are visited as well as the own ones.
  for (TMacroDef* m : AllMacros) m->Accept(visitor);
  for (TTool* t : AllTools) t->Accept(visitor);
  visitor.LeaveChildren();
}

TTool* TTools::AddTool() {
  // OwnTools owns the new tool; AllTools gets the same pointer for lookups and visits. The caller
  // fills in the id afterwards.
  TTool* tool = OwnTools.Add(new TTool);
  tool->Toolchain = Toolchain;
  AllTools.Add(tool);
  return tool;
}

TTool* TTools::FindTool(const std::string& id) const {
  // A tool whose id is not set yet would otherwise match an empty id.
  if (id.empty()) return nullptr;
  for (TTool* t : AllTools)
    if (t->Id == id) return t;
  return nullptr;
}

bool ContainsToolId(const TTool& tool, const TObjectList<TTool>& list) {
  for (TTool* t : list)
    if (t->Id == tool.Id) return true;
  return false;
}

// ---- tool tips ----

void TGlobalTooltips::Add(const std::string& id, const std::string& text) {
  auto* tip = Items.Add(new TGlobalTooltip);
  tip->Id = id;
  tip->Text = text;
  // The index shares the pointer that Items owns.
  Index.AddObject(id, tip);
}

TGlobalTooltip* TGlobalTooltips::Find(const std::string& id) const {
  classlib::TObject* tip = nullptr;
  return Index.Find(id, tip) ? static_cast<TGlobalTooltip*>(tip) : nullptr;
}

void TGlobalTooltips::AddIndexFrom(const TGlobalTooltips& other) {
  // Only pointers are taken over, so the other object's tool tips must outlive this index.
  for (TGlobalTooltip* tip : other.Items) Index.AddObject(tip->Id, tip);
}

// ---- toolchain ----

TToolChain::TToolChain()
    : Tools(std::make_unique<TTools>(this)),
      Options(std::make_unique<TOptionsDefinition>()),
      OptionIndex(std::make_unique<rtl::THashStringList>(false)),
      GlobalTooltips(std::make_unique<TGlobalTooltips>()),
      FileFilters(std::make_unique<TFileFilters>()) {}

TToolChain::~TToolChain() = default;

void TToolChain::Accept(TSimpleVisitor& visitor) {
  visitor.Visit(*this);
  visitor.EnterChildren();
  Tools->Accept(visitor);
  Options->Accept(visitor);
  visitor.LeaveChildren();
}

void TToolChain::Print(classlib::TStrings& lines) {
  // Starts from an empty list, whereas the Print methods of tools, macros and actions append.
  lines.Clear();
  lines.Add("Tool Chain");
  lines.Add("name: " + Name);
  lines.Add("short-hand: " + Abbrev);
  lines.Add("version: " + DoilVersion);
  lines.Add("bindir: " + BinDir);
  lines.Add("incdir: " + IncDir);
  lines.Add("libdir: " + LibDir);
  lines.Add("objsuffix: " + ObjSuffix);
}

TOption* TToolChain::FindOption(const std::string& id) const {
  classlib::TObject* option = nullptr;
  return OptionIndex->Find(id, option) ? static_cast<TOption*>(option) : nullptr;
}

std::string TToolChain::GetToolTip(const std::string& id) const {
  // A global tool tip wins even when its text is empty.
  if (TGlobalTooltip* tip = GlobalTooltips->Find(id)) return tip->Text;
  if (TOption* option = FindOption(id)) return option->ToolTip;
  return {};
}

std::string TToolChain::GetDisplayName() const { return Caption.empty() ? Name : Caption; }

std::string TToolChain::ResolveIncludePath(const std::string& name) const {
  // An absolute name is returned as it stands, without being expanded.
  if (!rtl::IsPathRelative(name)) return name;
  return classlib::ExpandFileName(rtl::AddPathSeparator(ExtractDirPart(SourceFile)) + name);
}

void TToolChain::BuildOptionIndex() {
  // Without this, a rebuild would report every option already indexed as a duplicate.
  OptionIndex->Clear();
  TLoadOptionIdsVisitor visitor(this);
  Options->Accept(visitor);
}

void TLoadOptionIdsVisitor::Visit(TVisitable& node) {
  if (auto* option = dynamic_cast<TOption*>(&node)) {
    // Options without an id are legal but cannot be looked up, so they are left out.
    if (option->Id.empty()) return;
    if (Toolchain->OptionIndex->Exists(option->Id))
      rtl::ShowError("Option [id:" + option->Id + "] already exists.");
    else
      Toolchain->OptionIndex->AddObject(option->Id, option);
    return;
  }
  // Apart from options, the definition object itself is the one node expected on this walk.
  QL_ASSERT(dynamic_cast<TOptionsDefinition*>(&node) != nullptr,
            "Unexpected Visitable type of [Class:" + node.ClassName() + "]");
}

}  // namespace toolchain
