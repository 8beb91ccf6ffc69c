/*
 * Makes the toolchain core usable from scripts: it binds C++ classes, host routines, interface
 * methods and a constant to the script engine. RegisterScriptInterface runs the local helpers one
 * after another, and their result lives in the engine's registrations, not in state kept here.
 * From then on a script's call goes from the engine through a bound member pointer or lambda to
 * the live C++ object. FindFiles is the one piece with an algorithm of its own, a folder search
 * that C++ code calls directly and scripts reach through the routine of the same name.
 */
#include "toolchain/script_interface.h"

#include <filesystem>
#include <set>

#include "classlib/component.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "rtl/file_search.h"
#include "rtl/host_interfaces.h"
#include "rtl/system_utils.h"
#include "rtl/workspace_interfaces.h"
#include "script/binding.h"
#include "script/delphi_runner.h"
#include "script/handle_table.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/generation_record.h"
#include "toolchain/option_visitors.h"
#include "toolchain/project.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/tool_chain.h"

namespace toolchain {

using script::Variant;
namespace bind = script::bind;

namespace {

// The later statements with a fresh TClassBinding add to the same class and do not start another.
// Several signatures name TOptionVariable and TScriptGlobalVariable, which helpers further down
// bind.
void RegisterScriptorClass() {
  bind::TClassBinding<TEmbOptionsScriptor>()
      .Constructor("Create",
                   [](classlib::TComponent* owner, TToolChain* toolchain, TProject* project, bool isGlobal,
                      std::string document) -> TEmbOptionsScriptor* {
                     return new TEmbOptionsScriptor(owner, toolchain, project, isGlobal, document);
                   })
      .Method("GetProject", &TEmbOptionsScriptor::GetProject)
      .Method("ClearVarsFlag", &TEmbOptionsScriptor::ClearVarsFlag)
      .Method("Prepare", &TEmbOptionsScriptor::Prepare)
      .Method("WriteFiles", &TEmbOptionsScriptor::WriteFiles)
      .Method("AddForwardVar", &TEmbOptionsScriptor::AddForwardVar)
      .MethodFn("AddUpdatedVar", [](TEmbOptionsScriptor* s, TOptionVariable* v) { s->AddUpdatedVar(v); })
      .Method("AddModifedVar", &TEmbOptionsScriptor::AddModifedVar)
      .Method("RemoveUpdatedVar", &TEmbOptionsScriptor::RemoveUpdatedVar)
      .Method("IsUpdated", &TEmbOptionsScriptor::IsUpdated)
      .Method("GetOrCreateVariable", &TEmbOptionsScriptor::GetOrCreateVariable)
      .Method("SetVarState", &TEmbOptionsScriptor::SetVarState)
      .MethodFn("GetAdditionalDependencyForTool", [](TEmbOptionsScriptor* s, std::string toolId) -> classlib::TStrings* {
        return s->GetAdditionalDependencyForTool(toolId);
      });
  using S = TEmbOptionsScriptor;
  bind::TClassBinding<S>().PropertyFn<TScriptGlobalVariable*>("GlobalVar", [](S* s) { return s->GlobalVar.get(); });
  // This and the next four properties return the address of a list inside GlobalVar, not a copy:
  // what a script adds lands in the live list, and the pointer is good only while that object
  // exists.
  bind::TClassBinding<S>().PropertyFn<classlib::TStrings*>("AdditionalFilesForMake", [](S* s) { return &s->GlobalVar->AdditionalFilesForMake; });
  bind::TClassBinding<S>().PropertyFn<classlib::TStrings*>("AdditionalGeneratedFiles", [](S* s) { return &s->GlobalVar->AdditionalGeneratedFiles; });
  bind::TClassBinding<S>().PropertyFn<classlib::TStrings*>("ExtraBuildTargets", [](S* s) { return &s->GlobalVar->ExtraBuildTargets; });
  bind::TClassBinding<S>().PropertyFn<classlib::TStrings*>("ExtraDefs", [](S* s) { return &s->GlobalVar->ExtraDefs; });
  bind::TClassBinding<S>().PropertyFn<classlib::TStrings*>("ExtraLines", [](S* s) { return &s->GlobalVar->ExtraLines; });
  bind::TClassBinding<S>().PropertyFn<TOptionVariableList*>("ForwardVars", [](S* s) { return &s->ForwardVars; });
  bind::TClassBinding<S>().PropertyFn<TOptionVariableList*>("UpdatedVars", [](S* s) { return &s->UpdatedVars; });
  bind::TClassBinding<S>().PropertyFn<TOptionVariableList*>("ModifiedVars", [](S* s) { return &s->ModifiedVars; });
  bind::TClassBinding<S>().PropertyFn<bool>("ShowWarnings", [](S* s) { return s->ShowWarnings; }, [](S* s, bool v) { s->ShowWarnings = v; });
  bind::TClassBinding<S>().PropertyFn<bool>("ForwardEval", [](S* s) { return s->ForwardEval; }, [](S* s, bool v) { s->ForwardEval = v; });
  bind::TClassBinding<S>().PropertyFn<TProject*>("Project", [](S* s) { return s->Project; });
  // Has a getter only; a script changes the suffix with SetObjSuffix of the global object, which
  // writes the same ObjSuffix field.
  bind::TClassBinding<S>().PropertyFn<std::string>("ObjectSuffix", [](S* s) { return s->GlobalVar->ObjSuffix; });

  bind::TClassBinding<TOptionVariableList>()
      .Property("Count", &TOptionVariableList::Count)
      .IndexedProperty("Items", &TOptionVariableList::Get, nullptr, true);
}

void RegisterVariableClass() {
  using V = TOptionVariable;
  bind::TClassBinding<V>()
      .Constructor("Create", [](std::string varName, TEmbOptionsScriptor* scriptor) -> V* { return new V(varName, scriptor); })
      .Method("ClearFlag", &V::ClearFlag)
      .Property("State", &V::GetState, &V::SetState)
      .Property("Flag", &V::GetFlag, &V::SetFlag)
      .Property("Selected", &V::Selected)
      .Property("Changed", &V::Changed);
  // Assigning OldState, Generate or FreezeState stores straight into the field, whereas State and
  // Flag above go through the variable's setter methods.
  bind::TClassBinding<V>().PropertyFn<Variant>("OldState", [](V* v) { return v->OldState; }, [](V* v, Variant x) { v->OldState = x; });
  bind::TClassBinding<V>().PropertyFn<bool>("Generate", [](V* v) { return v->Generate; }, [](V* v, bool x) { v->Generate = x; });
  bind::TClassBinding<V>().PropertyFn<Variant>("FreezeState", [](V* v) { return v->FreezeState; }, [](V* v, Variant x) { v->FreezeState = x; });
  bind::TClassBinding<V>().PropertyFn<std::string>("VarName", [](V* v) { return v->VarName; });
}

// The first three classes offer scripts just a constructor here; the two evaluating classes below
// also offer the single steps of a pass as methods.
void RegisterVisitorClasses() {
  bind::TClassBinding<TOptionVisitor>().Constructor(
      "Create", [](TEmbOptionsScriptor* s, TToolChain* tc) -> TOptionVisitor* { return new TOptionVisitor(s, tc); });
  bind::TClassBinding<TOptionLGVisitor>().Constructor(
      "Create", [](TEmbOptionsScriptor* s, TToolChain* tc, bool isGlobal) -> TOptionLGVisitor* {
        return new TOptionLGVisitor(s, tc, isGlobal);
      });
  bind::TClassBinding<TLoadDefaultOptionsVisitor>().Constructor(
      "Create", [](TEmbOptionsScriptor* s, TToolChain* tc) -> TLoadDefaultOptionsVisitor* {
        return new TLoadDefaultOptionsVisitor(s, tc);
      });
  // Virtual methods: a call reaches the override of the object's own class.
  using B = TBasicGenerateNFreezeVisitor;
  bind::TClassBinding<B>()
      .Constructor("Create", [](TEmbOptionsScriptor* s, TToolChain* tc) -> B* { return new B(s, tc); })
      .Method("EvalScripts", &B::EvalScripts)
      .Method("EvalOne", &B::EvalOne)
      .Method("EvalGenerate", &B::EvalGenerate)
      .Method("EvalFreeze", &B::EvalFreeze)
      .Method("EvalForwardVars", &B::EvalForwardVars)
      .Method("GetOption", &B::GetOption);
  using E = TScriptEvalVisitor;
  bind::TClassBinding<E>()
      .Constructor("Create", [](TEmbOptionsScriptor* s, TToolChain* tc) -> E* { return new E(s, tc); })
      .Method("VisitingOptionStd", &E::VisitingOptionStd)
      .Method("VisitingOptionFileExists", &E::VisitingOptionFileExists)
      .Method("VisitingOptionFileSuffixInProject", &E::VisitingOptionFileSuffixInProject)
      .Method("CanVisitTable", &E::CanVisitTable);
  bind::TClassBinding<E>().PropertyFn<bool>("CanWriteFiles", [](E* e) { return e->CanWriteFiles; }, [](E* e, bool v) { e->CanWriteFiles = v; });

  bind::TClassBinding<TToolIdInfo>().Constructor(
      "Create", [](std::string toolId, int32_t depth) -> TToolIdInfo* { return new TToolIdInfo(toolId, depth); });
  bind::TClassBinding<TToolIdInfo>().PropertyFn<std::string>("ToolId", [](TToolIdInfo* t) { return t->ToolId; });
  bind::TClassBinding<TToolIdInfo>().PropertyFn<int32_t>("Depth", [](TToolIdInfo* t) { return t->Depth; });
}

void RegisterGlobalClasses() {
  bind::TClassBinding<TToolOption>()
      .Constructor("Create", []() -> TToolOption* { return new TToolOption; })
      .Method("AddCmdOption", &TToolOption::AddCmdOption)
      .Method("AddDep", &TToolOption::AddDep)
      .Field("CmdOption", &TToolOption::CmdOption)
      .Field("Exe", &TToolOption::Exe);
  // Hands out the embedded list itself under its base type, so lines a script adds this way do not
  // pass through AddDep.
  bind::TClassBinding<TToolOption>().PropertyFn<classlib::TStrings*>("ExtraDep", [](TToolOption* t) { return &t->ExtraDep; });

  using G = TScriptGlobalVariable;
  bind::TClassBinding<G>()
      .Constructor("Create", [](TEmbOptionsScriptor* s) -> G* { return new G(s); })
      .Method("Reset", &G::Reset)
      .Method("AddFileToMake", &G::AddFileToMake)
      .Method("AddToMakeFile", &G::AddToMakeFile)
      .Method("AddLineToMakeFile", &G::AddLineToMakeFile)
      .Method("WriteToFile", &G::WriteToFile)
      .Method("AddGeneratedFile", &G::AddGeneratedFile)
      .Method("AddBuildTarget", &G::AddBuildTarget)
      .Method("GetExtOption", &G::GetExtOption)
      .Method("ProjectName", &G::ProjectName)
      .Method("ProjectDir", &G::ProjectDir)
      .Method("OutDir", &G::OutDir)
      .Method("IncDir", &G::IncDir)
      .Method("LibDir", &G::LibDir)
      .Method("ProdDir", &G::ProdDir)
      .Method("ProjContainsSuffix", &G::ProjContainsSuffix)
      .Method("Project", &G::Project)
      .OpenMethod("SplitJoin",
                  [](G*, int32_t count, Variant* args, Variant& result) {
                    // Four or five arguments, the last first; the postfix may be left out.
                    if (count < 4 || count > 5) throw classlib::Exception("Bad parameters count");
                    // Turns a script position into an index of the reversed array: with five
                    // arguments arg(0) reads args[4] and arg(4) reads args[0]; with four, arg(0)
                    // reads args[3]. Deref gives the value behind an argument passed by reference.
                    auto arg = [&](int32_t i) -> const Variant& { return args[count - 1 - i].Deref(); };
                    // The count is tested before arg(4) is evaluated, because with four arguments
                    // that would read args[-1]; the postfix is then empty.
                    result = Variant(G::SplitJoin(VarText(arg(0)), script::VarToChar(arg(1)), script::VarToChar(arg(2)),
                                                  VarText(arg(3)), count == 5 ? VarText(arg(4)) : std::string()));
                  })
      .Method("CreateNewDir", &G::CreateNewDir)
      .Method("CreateNewFile", &G::CreateNewFile)
      .Method("AddToolCmdOption", &G::AddToolCmdOption)
      .Method("AddToolDependency", &G::AddToolDependency)
      .Method("SetPrjTargetExt", &G::SetPrjTargetExt)
      .Method("AddPrjTargetExt", &G::AddPrjTargetExt)
      .Method("EnablePrjTargetExt", &G::EnablePrjTargetExt)
      .Method("GetToolCmdOption", &G::GetToolCmdOption)
      .Method("FileOpenDialog", &G::FileOpenDialog)
      .Method("FileListDialog", &G::FileListDialog)
      .Method("PathListDialog", &G::PathListDialog)
      .Method("DirectoryDialog", &G::DirectoryDialog)
      .Method("SetObjSuffix", &G::SetObjSuffix)
      .Method("SetToolSuffixSrc", &G::SetToolSuffixSrc)
      .Method("SetToolSuffixDest", &G::SetToolSuffixDest)
      .Method("ProjectFiles", &G::ProjectFiles);
}

void RegisterHostRoutines() {
  bind::RegisterRoutine("Obj2Int", [](classlib::TObject* instance) -> int32_t {
    // Scripts hold objects as handles, never as addresses.
    return instance ? script::Handles().HandleOf(script::THandleKind::hkObject, instance) : 0;
  });
  // AssignFile is looked up by name at each call, not at registration, so it need not be known yet
  // when this helper runs. The file parameter is a reference and carries the result back.
  bind::RegisterRoutine("VFS_Assign", [](Variant& file, Variant name) {
    // The host's file system is the machine's here: the engine's own file variable on that name.
    script::TMethodInfo* assign = script::FindRunnerRoutine(script::TDelphiRunner::StaticClass(), "AssignFile");
    if (!assign) throw classlib::Exception("AssignFile is not available");
    Variant target;
    // Arguments go last first, as in SplitJoin: the name is args[0] although AssignFile takes it
    // second, and the file variable is args[1], passed by reference so that the routine can fill
    // target.
    Variant args[2] = {Variant(VarText(name)), Variant::Ref(&target)};
    Variant ignored;
    script::CallScriptMethod(nullptr, assign, 2, args, ignored);
    // Copied only after the call has returned; if AssignFile throws, the script's variable keeps
    // its earlier value.
    file = target;
  });
  bind::RegisterRoutine("FindFiles", [](std::string path, std::string masks, int32_t attr, bool subFolders,
                                        classlib::TStrings* list) {
    if (!list) throw classlib::Exception("FindFiles needs a list");
    FindFiles(path, masks, attr, subFolders, *list);
  });
  bind::RegisterRoutine("CopyFile", [](std::string existing, std::string target, bool failIfExists) {
    // With an error code passed, copy_file returns false on a file system error where it would
    // otherwise throw. An existing target counts as such an error when failIfExists is set, and it
    // is left as it is.
    std::error_code ec;
    auto options = failIfExists ? std::filesystem::copy_options::none : std::filesystem::copy_options::overwrite_existing;
    return std::filesystem::copy_file(classlib::NativePath(existing), classlib::NativePath(target), options, ec) && !ec;
  });
  // Noted when a makefile's generation reads it: a changed value makes the next build generate again.
  bind::RegisterRoutine("GetEnvironmentVariable",
                        [](std::string name) { return name.empty() ? std::string() : TGenerationInputs::Environment(name); });
  script::RegisterScriptConstant("cVarCurToolId", Variant("Qel_CurToolId"));

  bind::RegisterInterfaceMethodFn<rtl::IMessagesManager>(
      "AddMessage", 3,
      [](rtl::IMessagesManager* m, const std::string& cls, const std::string& text, const std::string& source,
         const std::string& document, const std::string& process, const std::string& parameters, int32_t image,
         bool replace) {
        // A script passes eight values; the host method's last two parameters are not offered and
        // go as empty strings. OleCheck turns a failing status into an exception, unlike the
        // object factory below.
        classlib::OleCheck(m->AddMessage(cls, text, source, document, process, parameters, image, replace, "", ""));
      });
  bind::RegisterSafecall<rtl::IClient>("StopServer", 3, &rtl::IClient::StopServer);
  // The board editor's object factory; the design library's bindings bring the rest of its interfaces.
  bind::RegisterInterfaceMethodFn<rtl::IPCB_ServerInterface>(
      "PCBObjectFactory", 3,
      [](rtl::IPCB_ServerInterface* server, int32_t objectId, int32_t dimensionKind, int32_t creationMode) {
        classlib::IPtr<rtl::IPCB_Primitive> primitive;
        // the status is not examined: a failing factory gives nil
        server->PCBObjectFactory(static_cast<rtl::TObjectId>(objectId), static_cast<rtl::TDimensionKind>(dimensionKind),
                                 creationMode, primitive);
        return primitive;
      });
}

}  // namespace

// Walks the folders with a list of pending ones instead of recursion and collects full names in a
// set, which sorts them and drops duplicates. The order is a plain string comparison that heeds
// case, so "B.txt" comes before "a.txt". Names begin with the path as given, so a relative path
// yields relative names.
void FindFiles(const std::string& path, const std::string& fileMasks, int32_t attr, bool subFolders,
               classlib::TStrings& fileList) {
  std::vector<std::string> masks;
  // The text "*.cpp; *.h;" becomes the masks "*.cpp" and "*.h": blanks around a mask are cut off
  // and empty pieces dropped.
  for (const std::string& m : classlib::SplitDelimited(fileMasks, ';'))
    if (!classlib::Trim(m).empty()) masks.push_back(classlib::Trim(m));
  if (masks.empty()) masks.push_back("*.*");
  std::set<std::string> found;
  const int special = classlib::faHidden | classlib::faSysFile | classlib::faDirectory;
  std::vector<std::string> folders = {classlib::ExcludeTrailingPathDelimiter(path)};
  while (!folders.empty()) {
    std::string folder = folders.back();
    folders.pop_back();
    for (const classlib::TSearchRec& entry : classlib::ListFolder(folder)) {
      std::string full = classlib::IncludeTrailingPathDelimiter(folder) + entry.Name;
      bool isFolder = (entry.Attr & classlib::faDirectory) != 0;
      // Stands before the attribute test and the masks, so a hidden folder, or one whose name fits
      // no mask, is still searched when sub-folders are wanted. Linked folders are not entered: a
      // link to a parent folder could keep the loop going without end.
      if (isFolder && subFolders && !(entry.Attr & classlib::faSymLink)) folders.push_back(full);
      // Skips an entry that has one of the three special attributes without attr asking for it.
      // With attr 0 a hidden file leaves faHidden and is skipped; with attr faHidden it leaves 0
      // and goes on to the masks, while a hidden folder still leaves faDirectory and is skipped.
      if ((entry.Attr & special & ~attr) != 0) continue;
      for (const std::string& mask : masks)
        if (rtl::MatchesFileMask(mask, entry.Name)) {
          found.insert(full);
          break;
        }
    }
  }
  // The list is touched only after the whole search, so it keeps its old lines if the search
  // throws. Otherwise they are replaced, and a search without a match leaves it empty.
  fileList.BeginUpdate();
  fileList.Clear();
  for (const std::string& f : found) fileList.Add(f);
  fileList.EndUpdate();
}

// The check asks for one class, which RegisterGlobalClasses binds, and takes it as a sign that the
// whole set is there; without that binding a second call would register everything again. If an
// earlier helper throws, the class is still unknown and the next call starts from the first
// helper.
void RegisterScriptInterface() {
  // The engine keeps its registrations until it stops; a restarted engine is registered anew.
  if (script::FindRegisteredClassByName("TScriptGlobalVariable")) return;
  RegisterScriptorClass();
  RegisterVariableClass();
  RegisterVisitorClasses();
  RegisterGlobalClasses();
  RegisterHostRoutines();
}

}  // namespace toolchain
