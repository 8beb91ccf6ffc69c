/*
 * Runs a tree of flow nodes in dependency order and works out which of them are out of date. A
 * category runs its children, a stage compares its output with its inputs, and
 * TAbstractProcessFlow holds what both share: dependencies, stored state and last result. A run
 * first resets the results of the whole tree from the root, then picks what is left to do by the
 * result "did not run". Skipping relies on the stored state, so UpdateFlowState has to be called
 * before a run that should notice changed files. The routines at the end order nodes, show
 * messages and download a file to a device.
 */
#include "fpga/process_flow.h"

#include <atomic>
#include <chrono>
#include <unordered_set>
#include <vector>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "rtl/message_dialogs.h"
#include "rtl/parameter_list.h"
#include "rtl/progress.h"
#include "rtl/workspace.h"

namespace fpga {

using classlib::IPtr;
using classlib::OleCheck;
using classlib::SafeCall;
using namespace rtl;

QL_DEFINE_CLASS(TAbstractProcessFlow, classlib::TInterfacedObject)
QL_DEFINE_CLASS(TProcessFlowCategory, TAbstractProcessFlow)
QL_DEFINE_CLASS(TProcessFlowStage, TAbstractProcessFlow)

namespace {

// Raised in the constructor and lowered in the destructor of a node; atomic, so nodes made or
// released on different threads are still counted correctly.
std::atomic<int> gLiveNodes{0};
// A plain pointer that holds no reference: whoever sets it has to keep the workspace alive or set
// null again before it goes.
IWorkspace* gWorkspace = nullptr;
// When set, it replaces the clock for all measured times, in milliseconds.
TTickSource gTicks;

int64_t Ticks() {
  if (gTicks) return gTicks();
  using namespace std::chrono;
  // The steady clock does not follow changes of the system time, so the difference of two readings
  // is not negative.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

IPtr<IProcessFlow_Internal> AsInternal(const IPtr<IInterface>& Item) {
  auto node = classlib::Supports<IProcessFlow_Internal>(Item);
  // Raising here lets callers use the returned pointer without a test of their own.
  if (!node) throw classlib::Exception("A flow node does not answer IProcessFlow_Internal");
  return node;
}

IPtr<IMessagesManager> MessagesManager(IWorkspace* Workspace) {
  IPtr<IMessagesManager> messages;
  if (Workspace) OleCheck(Workspace->DM_MessagesManager(messages));
  return messages;
}

// Copies the direct dependencies through the public interface, so it works on nodes of other
// classes too, and a caller can walk the result while the node's own list changes.
std::vector<IPtr<IProcessFlow>> DependenciesOf(IProcessFlow* Node) {
  std::vector<IPtr<IProcessFlow>> result;
  int32_t count = 0;
  OleCheck(Node->GetDependenciesCount(count));
  for (int32_t i = 0; i < count; ++i) {
    IPtr<IProcessFlow> dependency;
    OleCheck(Node->GetDependency(i, dependency));
    result.push_back(dependency);
  }
  return result;
}

}  // namespace

void SetFlowWorkspace(IWorkspace* AWorkspace) { gWorkspace = AWorkspace; }

// A workspace set by SetFlowWorkspace takes precedence; setting null goes back to the global one.
IPtr<IWorkspace> FlowWorkspace() { return gWorkspace ? IPtr<IWorkspace>(gWorkspace) : GetWorkspace(); }

namespace {
TFlowOptionsStoredHook gOptionsStored;
}

void SetFlowOptionsStoredHook(TFlowOptionsStoredHook Hook) { gOptionsStored = std::move(Hook); }

void FlowOptionsStored(rtl::IProject* Project) {
  if (gOptionsStored) gOptionsStored(Project);
}

int LiveProcessFlowCount() { return gLiveNodes.load(); }

void SetFlowTickSource(TTickSource Source) { gTicks = std::move(Source); }

int64_t FlowTicks() { return Ticks(); }

// ---------------------------------------------------------------------------------------------------------
// TAbstractProcessFlow

TAbstractProcessFlow::TAbstractProcessFlow(std::string AName, std::string ACaption, std::string ADescription)
    : FName(std::move(AName)),
      FCaption(std::move(ACaption)),
      FDescription(std::move(ADescription)),
      FDependencies(TAdvancedInterfaceList::Create()) {
  ++gLiveNodes;
}

TAbstractProcessFlow::~TAbstractProcessFlow() {
  FDependencies->Clear();
  --gLiveNodes;
}

HRESULT TAbstractProcessFlow::StageName(std::string& Result) {
  return SafeCall([&] { Result = FName; });
}
HRESULT TAbstractProcessFlow::StageCaption(std::string& Result) {
  return SafeCall([&] { Result = FCaption; });
}
HRESULT TAbstractProcessFlow::StageDescription(std::string& Result) {
  return SafeCall([&] { Result = FDescription; });
}
HRESULT TAbstractProcessFlow::InputDescription(std::string& Result) {
  return SafeCall([&] { Result = DoInputDescription(); });
}
HRESULT TAbstractProcessFlow::OutputDescription(std::string& Result) {
  return SafeCall([&] { Result = DoOutputDescription(); });
}
HRESULT TAbstractProcessFlow::CanRun(bool& Result) {
  return SafeCall([&] { Result = DoCanRun(); });
}
HRESULT TAbstractProcessFlow::IsCategory(bool& Result) {
  return SafeCall([&] { Result = DoIsCategory(); });
}

TFlowRunResult TAbstractProcessFlow::RunEntry(IProcessFlowRunner* Runner, bool ForceThis, bool ForceChildren,
                                              bool ForceDependencies) {
  // RunStarted lies outside the try block: if it fails, nothing has been reset and RunEnded is not
  // called.
  if (Runner) OleCheck(Runner->RunStarted());
  TFlowRunResult result = eFlowRun_DidNotRun;
  try {
    // The reset goes through the root, because dependencies may lie in other branches. Results
    // left from an earlier run would make them look as if they had already run in this one.
    OleCheck(BeginRunAtRoot());
    OleCheck(RunFlow(ForceThis, ForceChildren, ForceDependencies, Runner, result));
  } catch (...) {
    // The results of both cleanup calls are left unchecked so that the exception being handled is
    // the one that reaches the caller.
    EndRunAtRoot();
    if (Runner) Runner->RunEnded();
    throw;
  }
  OleCheck(EndRunAtRoot());
  if (Runner) OleCheck(Runner->RunEnded());
  return result;
}

// Forces this node alone: its dependencies still run first, but those that are up to date are
// skipped.
HRESULT TAbstractProcessFlow::Run(IProcessFlowRunner* ARunner, TFlowRunResult& Result) {
  return SafeCall([&] { Result = RunEntry(ARunner, true, false, false); });
}
// With no force flag set, a node whose stored state is up to date reports success without running.
HRESULT TAbstractProcessFlow::RunIfOutOfDate(IProcessFlowRunner* ARunner, TFlowRunResult& Result) {
  return SafeCall([&] { Result = RunEntry(ARunner, false, false, false); });
}
// Forces this node, what lies below it and the dependencies, whatever their stored state.
HRESULT TAbstractProcessFlow::RunAll(IProcessFlowRunner* ARunner, TFlowRunResult& Result) {
  return SafeCall([&] { Result = RunEntry(ARunner, true, true, true); });
}
// ForceChildren is handed down through the categories and rules out the skip in DoRunFlow, so the
// stages below run even when they are up to date. Dependencies outside are not forced.
HRESULT TAbstractProcessFlow::RunWholeStage(IProcessFlowRunner* ARunner, TFlowRunResult& Result) {
  return SafeCall([&] { Result = RunEntry(ARunner, false, true, false); });
}

void TAbstractProcessFlow::DoStop() {
  // Stopping is a request: the flag is looked at between steps and does not interrupt a stage at
  // work. It goes down to the children but not up to the parent, and it stays set until the next
  // run clears it.
  FStopRequested = true;
  for (int32_t i = 0; i < DoGetChildStageCount(); ++i) OleCheck(DoGetChildStage(i)->Stop());
}
HRESULT TAbstractProcessFlow::Stop() {
  return SafeCall([&] { DoStop(); });
}
// The answer tells whether the state changed, not what it is; FlowState gives the state itself.
HRESULT TAbstractProcessFlow::UpdateFlowState(bool& Result) {
  return SafeCall([&] { Result = DoUpdateFlowState(); });
}
HRESULT TAbstractProcessFlow::FlowState(TProcessFlowState& Result) {
  // Hands out the stored value without looking at any file, so it is as old as the last
  // UpdateFlowState.
  return SafeCall([&] { Result = FFlowState; });
}
HRESULT TAbstractProcessFlow::IsRunning(bool& Result) {
  return SafeCall([&] { Result = DoIsRunning(); });
}

HRESULT TAbstractProcessFlow::RunningStage(IPtr<IProcessFlow>& Result) {
  Result = nullptr;
  return SafeCall([&] {
    // An idle node leaves the result null. A node without children answers with itself, and a
    // category asks its running children in turn. If several run, the last in the list wins; if
    // the category runs but none of its children does, the result stays null.
    if (!DoIsRunning()) return;
    int32_t count = DoGetChildStageCount();
    if (count == 0) {
      Result = static_cast<IProcessFlow*>(this);
      return;
    }
    for (int32_t i = 0; i < count; ++i) {
      IPtr<IProcessFlow> child = DoGetChildStage(i);
      bool running = false;
      OleCheck(child->IsRunning(running));
      if (!running) continue;
      IPtr<IProcessFlow> stage;
      OleCheck(child->RunningStage(stage));
      Result = stage;
    }
  });
}

HRESULT TAbstractProcessFlow::LastRunResult(TFlowRunResult& Result) {
  return SafeCall([&] { Result = FLastRunResult; });
}

void TAbstractProcessFlow::DoClearLastRunResult() {
  // The stop flag goes together with the results, so a Stop that arrives before a run starts has
  // no effect on that run.
  FStopRequested = false;
  FLastRunResult = eFlowRun_DidNotRun;
  for (int32_t i = 0; i < DoGetChildStageCount(); ++i) OleCheck(ChildInternal(i)->ClearLastRunResult());
}
HRESULT TAbstractProcessFlow::ClearLastRunResult() {
  return SafeCall([&] { DoClearLastRunResult(); });
}

void TAbstractProcessFlow::DoProjectChanged(const std::string& AProjectPath) {
  // GetFlowProject looks the project up by this path, and each child gets the same one.
  FProjectPath = AProjectPath;
  for (int32_t i = 0; i < DoGetChildStageCount(); ++i) OleCheck(DoGetChildStage(i)->ProjectChanged(AProjectPath));
}
HRESULT TAbstractProcessFlow::ProjectChanged(const std::string& AProjectPath) {
  return SafeCall([&] { DoProjectChanged(AProjectPath); });
}

void TAbstractProcessFlow::DoSetBasePath(const std::string& aPath) {
  FBasePath = aPath;
  for (int32_t i = 0; i < DoGetChildStageCount(); ++i) OleCheck(DoGetChildStage(i)->SetBasePath(aPath));
}
HRESULT TAbstractProcessFlow::SetBasePath(const std::string& aPath) {
  return SafeCall([&] { DoSetBasePath(aPath); });
}
HRESULT TAbstractProcessFlow::GetBasePath(std::string& Result) {
  return SafeCall([&] { Result = DoGetBasePath(); });
}
HRESULT TAbstractProcessFlow::CanEditProperties(bool& Result) {
  return SafeCall([&] { Result = DoCanEditProperties(); });
}
HRESULT TAbstractProcessFlow::EditProperties() {
  return SafeCall([&] { DoEditProperties(); });
}
HRESULT TAbstractProcessFlow::ReportCount(int32_t& Result) {
  return SafeCall([&] { Result = DoReportCount(); });
}
HRESULT TAbstractProcessFlow::ReportPath(int32_t AIndex, std::string& Result) {
  return SafeCall([&] { Result = DoReportPath(AIndex); });
}

HRESULT TAbstractProcessFlow::GetParentStage(IPtr<IProcessFlow>& Result) {
  return SafeCall([&] { Result = FParent; });
}
HRESULT TAbstractProcessFlow::SetParentStage(IProcessFlow* AStage) {
  return SafeCall([&] { FParent = AStage; });
}
HRESULT TAbstractProcessFlow::GetChildStageCount(int32_t& Result) {
  return SafeCall([&] { Result = DoGetChildStageCount(); });
}
HRESULT TAbstractProcessFlow::GetChildStage(int32_t AIndex, IPtr<IProcessFlow>& Result) {
  Result = nullptr;
  return SafeCall([&] { Result = DoGetChildStage(AIndex); });
}
HRESULT TAbstractProcessFlow::ClearChildren() {
  return SafeCall([&] { DoClearChildren(); });
}
HRESULT TAbstractProcessFlow::AddChildStage(IProcessFlow* AStage) {
  return SafeCall([&] { DoAddChildStage(AStage); });
}
HRESULT TAbstractProcessFlow::GetDependenciesCount(int32_t& Result) {
  return SafeCall([&] { Result = FDependencies->Count(); });
}
HRESULT TAbstractProcessFlow::GetDependency(int32_t AIndex, IPtr<IProcessFlow>& Result) {
  Result = nullptr;
  return SafeCall([&] { Result = classlib::Supports<IProcessFlow>(FDependencies->Get(AIndex)); });
}
HRESULT TAbstractProcessFlow::ClearDependencies() {
  return SafeCall([&] { FDependencies->Clear(); });
}

HRESULT TAbstractProcessFlow::AddDependency(IProcessFlow* AStage) {
  return SafeCall([&] {
    if (!AStage) return;
    // A cycle would make every run and every state question go round for ever.
    auto* self = static_cast<IProcessFlow*>(this);
    // DependsOn does not count a node as depending on itself, hence the separate comparison. If B
    // already depends on A, adding B to A finds A among B's dependencies and raises.
    if (AStage == self || DependsOn(AStage, self)) {
      std::string other;
      OleCheck(AStage->StageName(other));
      throw classlib::Exception("Flow stage \"" + FName + "\" cannot depend on \"" + other +
                                "\": that would make a dependency cycle");
    }
    // Nothing filters duplicates. A stage added twice is still run once by DoRunDependencies,
    // since it has a result by the time it is met again.
    FDependencies->Add(AStage);
  });
}

// ---- IProcessFlow_Internal ----

TFlowRunResult TAbstractProcessFlow::DoRunFlow(bool ForceThis, bool ForceChildren, bool ForceDependencies,
                                               IProcessFlowRunner* Runner) {
  TFlowRunResult result;
  // A single force flag is enough to rule out the skip. The skip counts as success, so a node
  // waiting for this one can go on.
  if (!ForceThis && !ForceChildren && !ForceDependencies && FFlowState == eFlowState_UpToDate) {
    result = eFlowRun_Success;
  } else {
    result = DoRunDependencies(ForceDependencies, Runner);
    if (result == eFlowRun_Success) {
      // The request may have come while the dependencies were running. Their loop then ends early
      // with success, and this test is what turns that into a cancelled result.
      if (FStopRequested) {
        result = eFlowRun_Cancelled;
      } else {
        // If Execute raises, the flag stays set; FinishRun finds it and records a failure.
        FRunning = true;
        if (Runner) OleCheck(Runner->FlowStageStarting(static_cast<IProcessFlow*>(this)));
        result = Execute(Runner, ForceDependencies, ForceChildren, ForceThis);
        FRunning = false;
      }
    }
  }
  // Skipped and cancelled nodes get a result too. Without one they would still count as "did not
  // run", and the loops that choose the next node would pick them again.
  DoSetLastRunResult(result);
  return result;
}

HRESULT TAbstractProcessFlow::RunFlow(bool ForceThis, bool ForceChildren, bool ForceDependencies,
                                      IProcessFlowRunner* Runner, TFlowRunResult& Result) {
  return SafeCall([&] { Result = DoRunFlow(ForceThis, ForceChildren, ForceDependencies, Runner); });
}

HRESULT TAbstractProcessFlow::BeginRunAtRoot() {
  // Each node hands the call to its parent until one without a parent is reached, and that one
  // resets downwards. A run started on a single stage therefore resets its siblings as well.
  return SafeCall([&] {
    if (FParent)
      OleCheck(ParentInternal()->BeginRunAtRoot());
    else
      OleCheck(ResetRunState());
  });
}

HRESULT TAbstractProcessFlow::EndRunAtRoot() {
  // Climbs like BeginRunAtRoot, so that FinishRun reaches each node the run may have touched.
  return SafeCall([&] {
    if (FParent)
      OleCheck(ParentInternal()->EndRunAtRoot());
    else
      OleCheck(FinishRun());
  });
}

HRESULT TAbstractProcessFlow::ResetRunState() {
  return SafeCall([&] { DoClearLastRunResult(); });
}

HRESULT TAbstractProcessFlow::FinishRun() {
  return SafeCall([&] {
    // A completed Execute has already cleared FRunning, so a flag still set here means the run was
    // cut short by an exception. The test has to come before the flag is cleared.
    if (FRunning) FLastRunResult = eFlowRun_Failure;
    FRunning = false;
    for (int32_t i = 0; i < DoGetChildStageCount(); ++i) OleCheck(ChildInternal(i)->FinishRun());
  });
}

void TAbstractProcessFlow::DoSetLastRunResult(TFlowRunResult AResult) {
  // The result also climbs through all ancestors: while a category is at work it holds the result
  // of the child that finished last, until its own result replaces that.
  FLastRunResult = AResult;
  if (FParent) OleCheck(ParentInternal()->SetLastRunResult(AResult));
}
HRESULT TAbstractProcessFlow::SetLastRunResult(TFlowRunResult AResult) {
  return SafeCall([&] { DoSetLastRunResult(AResult); });
}

HRESULT TAbstractProcessFlow::OutputExists(bool& Result) {
  return SafeCall([&] { Result = DoOutputExists(); });
}
HRESULT TAbstractProcessFlow::OutputTime(double& Result) {
  return SafeCall([&] { Result = DoOutputTime(); });
}

TFlowRunResult TAbstractProcessFlow::DoRunDependencies(bool ForceDependencies, IProcessFlowRunner* Runner) {
  TFlowRunResult result = eFlowRun_Success;
  // A node without dependencies of its own takes over those of its parent, and so on up the tree;
  // at a root without any, the answer is success. The three questions below follow the same rule.
  if (FDependencies->Count() == 0) {
    if (FParent) OleCheck(ParentInternal()->RunDependencies(ForceDependencies, Runner, result));
    return result;
  }
  // The search starts again from the front after each run, because running one dependency may have
  // run others that it needs itself. With A and B listed and A depending on B, running A also runs
  // B, and the next search finds nothing left.
  while (result == eFlowRun_Success && !FStopRequested) {
    IPtr<IProcessFlow_Internal> next;
    for (int32_t i = 0; i < FDependencies->Count() && !next; ++i) {
      IPtr<IProcessFlow_Internal> dependency = DependencyInternal(i);
      TFlowRunResult last;
      OleCheck(dependency->LastRunResult(last));
      if (last == eFlowRun_DidNotRun) next = dependency;
    }
    if (!next) break;
    // ForceThis stays false; the one flag serves as both ForceChildren and ForceDependencies. When
    // it is false, a dependency that is up to date returns success at once.
    OleCheck(next->RunFlow(false, ForceDependencies, ForceDependencies, Runner, result));
  }
  return result;
}

HRESULT TAbstractProcessFlow::RunDependencies(bool ForceDependencies, IProcessFlowRunner* Runner,
                                              TFlowRunResult& Result) {
  return SafeCall([&] { Result = DoRunDependencies(ForceDependencies, Runner); });
}

bool TAbstractProcessFlow::DoDependenciesAvailable() {
  if (FDependencies->Count() == 0) {
    bool result = true;
    if (FParent) OleCheck(ParentInternal()->DependenciesAvailable(result));
    return result;
  }
  // One missing output is enough for false. This asks whether the files exist, not whether they
  // are current, which DoDependenciesUpToDate answers.
  for (int32_t i = 0; i < FDependencies->Count(); ++i) {
    bool exists = false;
    OleCheck(DependencyInternal(i)->OutputExists(exists));
    if (!exists) return false;
  }
  return true;
}
HRESULT TAbstractProcessFlow::DependenciesAvailable(bool& Result) {
  return SafeCall([&] { Result = DoDependenciesAvailable(); });
}

TDateTime TAbstractProcessFlow::DoLatestInputTime() {
  // 0 means that no time is known. Callers that need to tell missing inputs from old ones have to
  // ask DoDependenciesAvailable themselves.
  if (!DoDependenciesAvailable()) return 0;
  TDateTime result = 0;
  if (FDependencies->Count() == 0) {
    if (FParent) OleCheck(ParentInternal()->LatestInputTime(result));
    return result;
  }
  for (int32_t i = 0; i < FDependencies->Count(); ++i) {
    IPtr<IProcessFlow_Internal> dependency = DependencyInternal(i);
    bool running = false;
    OleCheck(dependency->IsRunning(running));
    if (running) {
      // A running dependency is about to write its output, so the present time stands for it and
      // makes older output of this node count as out of date.
      result = classlib::Now();
    } else {
      TDateTime time = 0;
      OleCheck(dependency->OutputTime(time));
      result = LaterTime(result, time);
    }
  }
  return result;
}
HRESULT TAbstractProcessFlow::LatestInputTime(double& Result) {
  return SafeCall([&] { Result = DoLatestInputTime(); });
}

bool TAbstractProcessFlow::DoDependenciesUpToDate() {
  if (FDependencies->Count() == 0) {
    bool result = true;
    if (FParent) OleCheck(ParentInternal()->DependenciesUpToDate(result));
    return result;
  }
  for (int32_t i = 0; i < FDependencies->Count(); ++i) {
    TProcessFlowState state;
    // This reads stored states, so the dependencies have to be updated before the node that needs
    // them. Inside a category, the order kept by DoAddChildStage takes care of that.
    OleCheck(DependencyInternal(i)->FlowState(state));
    if (state != eFlowState_UpToDate) return false;
  }
  return true;
}
HRESULT TAbstractProcessFlow::DependenciesUpToDate(bool& Result) {
  return SafeCall([&] { Result = DoDependenciesUpToDate(); });
}

IPtr<IProcessFlow_Internal> TAbstractProcessFlow::ChildInternal(int32_t AIndex) {
  return AsInternal(IPtr<IInterface>(DoGetChildStage(AIndex)));
}
IPtr<IProcessFlow_Internal> TAbstractProcessFlow::DependencyInternal(int32_t AIndex) {
  return AsInternal(FDependencies->Get(AIndex));
}
IPtr<IProcessFlow_Internal> TAbstractProcessFlow::ParentInternal() {
  return AsInternal(IPtr<IInterface>(FParent));
}

// ---- output and messages ----

void TAbstractProcessFlow::AddOutputLine(const std::string& Text) {
  IPtr<IWorkspace> workspace = FlowWorkspace();
  // An empty text is written as "---", so that a line still appears.
  if (workspace) OleCheck(workspace->DM_AddOutputLine(Text.empty() ? "---" : Text, false));
}

void TAbstractProcessFlow::AddSeparatorLine() { AddOutputLine("---------------------"); }

void TAbstractProcessFlow::AddFlowMessage(const std::string& Text, const std::string& MessageClass,
                                          int32_t ImageIndex, int32_t ReplaceMode,
                                          const std::string& CallBackProcess,
                                          const std::string& CallBackParameters) {
  IPtr<IMessagesManager> messages = MessagesManager(FlowWorkspace().Get());
  // Without a workspace or a messages manager the message is dropped without an error.
  if (!messages) return;
  // Each value is encoded, so that a tool's line holding "|" or "=" cannot add or rewrite an attribute.
  std::string params = classlib::Format(
      "Class=%s|Text=%s|Source=%s|Document=%s|CallBackProcess=%s|ImageIndex=%d",
      {EncodeParameterString(MessageClass), EncodeParameterString(Text), EncodeParameterString(FName),
       EncodeParameterString(DoInputDescription()), EncodeParameterString(CallBackProcess), ImageIndex});
  // 1 replaces the last message only if it has the same class, 2 the last one of that class
  // wherever it stands; with other values the message is simply added.
  if (ReplaceMode == 1)
    params += "|ReplaceLastMessageIfSameClass=True";
  else if (ReplaceMode == 2)
    params += "|ReplaceLastMessageOfSameClass=True";
  OleCheck(messages->AddMessageParametric(params, CallBackParameters));
}

void TAbstractProcessFlow::ReportError(const std::string& Text, int32_t ReplaceMode,
                                       const std::string& CallBackProcess, const std::string& CallBackParameters) {
  AddOutputLine(Text);
  // An empty text leaves its "---" line in the output but makes no entry in the messages; the
  // other Report methods do the same.
  if (!Text.empty()) AddFlowMessage(Text, "ProcessFlowError", 73, ReplaceMode, CallBackProcess, CallBackParameters);
}

void TAbstractProcessFlow::ReportInfo(const std::string& Text, int32_t ReplaceMode,
                                      const std::string& CallBackProcess, const std::string& CallBackParameters) {
  AddOutputLine(Text);
  if (Text.empty()) return;
  AddFlowMessage(Text, "ProcessFlowInfo", 71, ReplaceMode, CallBackProcess, CallBackParameters);
  // Information and progress also go to the status bar; errors and warnings do not.
  SetHostStatusBarState(2, Text);
}

void TAbstractProcessFlow::ReportWarning(const std::string& Text, int32_t ReplaceMode,
                                         const std::string& CallBackProcess,
                                         const std::string& CallBackParameters) {
  AddOutputLine(Text);
  if (!Text.empty())
    AddFlowMessage(Text, "ProcessFlowWarning", 72, ReplaceMode, CallBackProcess, CallBackParameters);
}

void TAbstractProcessFlow::ReportProgress(const std::string& Text, int32_t ReplaceMode,
                                          const std::string& CallBackProcess,
                                          const std::string& CallBackParameters) {
  AddOutputLine(Text);
  if (Text.empty()) return;
  AddFlowMessage(Text, "ProcessFlowProgress", 71, ReplaceMode, CallBackProcess, CallBackParameters);
  SetHostStatusBarState(2, Text);
}

IPtr<IProject> TAbstractProcessFlow::GetFlowProject() {
  IPtr<IWorkspace> workspace = FlowWorkspace();
  IPtr<IProject> project;
  // The project stays null without a workspace. The path is the one last passed down by
  // ProjectChanged, so that has to be called first.
  if (workspace) OleCheck(workspace->DM_GetProjectFromPath(FProjectPath, project));
  return project;
}

// ---------------------------------------------------------------------------------------------------------
// TProcessFlowCategory

TProcessFlowCategory::TProcessFlowCategory(std::string AName, std::string ACaption, std::string ADescription,
                                           std::string AInputDescription, std::string AOutputDescription)
    : TAbstractProcessFlow(std::move(AName), std::move(ACaption), std::move(ADescription)),
      FChildren(TAdvancedInterfaceList::Create()),
      FInputDescription(std::move(AInputDescription)),
      FOutputDescription(std::move(AOutputDescription)) {}

TProcessFlowCategory::~TProcessFlowCategory() {
  // The children that outlive the category must not point back at it.
  try {
    // Failures are swallowed below because an exception leaving a destructor would end the
    // program.
    TProcessFlowCategory::DoClearChildren();
  } catch (...) {
  }
}

bool TProcessFlowCategory::IsDependencyOfRunnableChild(IProcessFlow* Node) {
  // Looks at direct dependencies only, and only at those of children that can run. With "link"
  // depending on "compile", "compile" counts as long as "link" can run; otherwise it is treated as
  // an end result of the category.
  for (int32_t i = 0; i < FChildren->Count(); ++i) {
    IPtr<IProcessFlow> child = DoGetChildStage(i);
    bool canRun = false;
    OleCheck(child->CanRun(canRun));
    if (!canRun) continue;
    for (const auto& dependency : DependenciesOf(child.Get()))
      if (dependency.Get() == Node) return true;
  }
  return false;
}

TFlowRunResult TProcessFlowCategory::Execute(IProcessFlowRunner* Runner, bool ForceDependencies,
                                             bool ForceChildren, bool ForceThis) {
  TFlowRunResult result = eFlowRun_Success;
  // Takes the first child without a result, runs it and searches again from the front, since a
  // child may meanwhile have been run as a dependency of a sibling. The first result other than
  // success ends the loop.
  while (result == eFlowRun_Success && !StopRequested()) {
    IPtr<IProcessFlow_Internal> next;
    for (int32_t i = 0; i < FChildren->Count() && !next; ++i) {
      IPtr<IProcessFlow_Internal> child = ChildInternal(i);
      TFlowRunResult last;
      OleCheck(child->LastRunResult(last));
      if (last == eFlowRun_DidNotRun) next = child;
    }
    if (!next) break;
    // Forcing the category forces only the children that no runnable sibling needs. With "compile"
    // feeding "link", "link" is forced, while "compile" runs only if it is out of date or another
    // flag demands it.
    bool childForce = ForceThis && !IsDependencyOfRunnableChild(next.Get());
    OleCheck(next->RunFlow(childForce, ForceChildren, ForceDependencies, Runner, result));
  }
  return result;
}

bool TProcessFlowCategory::DoUpdateFlowState() {
  TProcessFlowState before = StoredFlowState();
  bool changed = false;
  for (int32_t i = 0; i < FChildren->Count(); ++i) {
    bool childChanged = false;
    // Each child is updated before the answers are combined, so a change found early does not keep
    // later children from being updated. Their order matters as well, because a child reads the
    // stored states of its dependencies.
    OleCheck(DoGetChildStage(i)->UpdateFlowState(childChanged));
    changed = changed || childChanged;
  }
  bool allUpToDate = true, missing = false;
  for (int32_t i = 0; i < FChildren->Count(); ++i) {
    IPtr<IProcessFlow> child = DoGetChildStage(i);
    // A child that feeds a runnable sibling is passed over: if it is not up to date, the sibling
    // is not either and brings that into the result.
    if (IsDependencyOfRunnableChild(child.Get())) continue;
    TProcessFlowState state;
    OleCheck(child->FlowState(state));
    // A child with state None does not hold the category back. A missing one clears allUpToDate
    // and also sets missing, which decides between Missing and OutOfDate below. Without children,
    // only the dependencies count.
    if (state != eFlowState_UpToDate && state != eFlowState_None) allUpToDate = false;
    if (state == eFlowState_Missing) missing = true;
  }
  TProcessFlowState state;
  if (allUpToDate && DoDependenciesUpToDate())
    state = eFlowState_UpToDate;
  else if (missing)
    state = eFlowState_Missing;
  else
    state = eFlowState_OutOfDate;
  SetStoredFlowState(state);
  // True also when only a child changed, so a caller that redraws on change does not miss it.
  return changed || state != before;
}

bool TProcessFlowCategory::DoIsRunning() {
  // The category's own flag is set only during its own run; a child started by itself is found by
  // the loop.
  if (TAbstractProcessFlow::DoIsRunning()) return true;
  for (int32_t i = 0; i < FChildren->Count(); ++i) {
    bool running = false;
    OleCheck(DoGetChildStage(i)->IsRunning(running));
    if (running) return true;
  }
  return false;
}

IPtr<IProcessFlow> TProcessFlowCategory::DoGetChildStage(int32_t AIndex) {
  return classlib::Supports<IProcessFlow>(FChildren->Get(AIndex));
}

void TProcessFlowCategory::DoClearChildren() {
  // The children are reached through the list, so their parent links have to be cut before it is
  // emptied.
  for (int32_t i = 0; i < FChildren->Count(); ++i) OleCheck(DoGetChildStage(i)->SetParentStage(nullptr));
  FChildren->Clear();
}

void TProcessFlowCategory::DoAddChildStage(IProcessFlow* AStage) {
  if (!AStage) return;
  // Before the first child that depends on the new one, else at the end: dependencies come first, and
  // children that do not depend on each other keep the order they were added in.
  int32_t at = FChildren->Count();
  for (int32_t i = 0; i < FChildren->Count(); ++i) {
    // With A and C present and C depending on B, adding B gives A, B, C. The order is settled at
    // this moment, so dependencies have to be declared before the children are added; a later
    // AddDependency does not move anything.
    if (DependsOn(DoGetChildStage(i).Get(), AStage)) {
      at = i;
      break;
    }
  }
  FChildren->Insert(at, AStage);
  OleCheck(AStage->SetParentStage(static_cast<IProcessFlow*>(this)));
}

bool TProcessFlowCategory::DoOutputExists() {
  // A category without children has nothing missing and answers true, so it does not block the
  // nodes that depend on it.
  for (int32_t i = 0; i < FChildren->Count(); ++i) {
    bool exists = false;
    OleCheck(ChildInternal(i)->OutputExists(exists));
    if (!exists) return false;
  }
  return true;
}

TDateTime TProcessFlowCategory::DoOutputTime() {
  // A category without children passes on the time of its own inputs, so a node that depends on it
  // still sees changes further up.
  if (FChildren->Count() == 0) return DoLatestInputTime();
  TDateTime result = 0;
  for (int32_t i = 0; i < FChildren->Count(); ++i) {
    TDateTime time = 0;
    OleCheck(ChildInternal(i)->OutputTime(time));
    // The newest output of the children stands for the whole category.
    result = LaterTime(result, time);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// TProcessFlowStage

TProcessFlowStage::TProcessFlowStage(std::string AName, std::string ACaption, std::string ADescription)
    : TAbstractProcessFlow(std::move(AName), std::move(ACaption), std::move(ADescription)) {}

bool TProcessFlowStage::DoUpdateFlowState() {
  TProcessFlowState before = StoredFlowState();
  TProcessFlowState state;
  // Existence is tested first, since without output there is no time to compare. Availability has
  // to be tested before the times too: missing inputs give an input time of 0, which would make
  // the output look new enough. Equal times count as up to date, so input and output both at 10:05
  // pass and input at 10:06 does not.
  if (!DoOutputExists())
    state = eFlowState_Missing;
  else if (!DoDependenciesUpToDate() || !DoDependenciesAvailable())
    state = eFlowState_OutOfDate;
  else if (DoOutputTime() < DoLatestInputTime())
    state = eFlowState_OutOfDate;
  else
    state = eFlowState_UpToDate;
  SetStoredFlowState(state);
  return state != before;
}

// ---------------------------------------------------------------------------------------------------------
// routines

TDateTime FileTimeOrZero(const std::string& FileName) {
  TDateTime result = 0;
  // 0 is the value that LaterTime reads as "no time", so a missing file drops out of such
  // comparisons.
  if (!classlib::FileAge(FileName, result)) return 0;
  return result;
}

// 0 means "no time" and loses to any other value: 0 and 5 give 5 in either order. Testing A for 0
// separately matters for dates before day 0: with A 0 and B -2 the result is -2, where a plain
// maximum would give 0.
TDateTime LaterTime(TDateTime A, TDateTime B) { return (B != 0 && (A == 0 || B >= A)) ? B : A; }

// True when B is reached from A over one or more dependency links. Links taken over from a parent
// are not followed, and A equal to B gives false unless a cycle leads back.
bool DependsOn(IProcessFlow* A, IProcessFlow* B) {
  if (!A) return false;
  std::unordered_set<IProcessFlow*> seen{A};
  std::vector<IPtr<IProcessFlow>> pending = DependenciesOf(A);
  while (!pending.empty()) {
    IPtr<IProcessFlow> node = pending.back();
    pending.pop_back();
    if (node.Get() == B) return true;
    // Expands each node once. If A needs B and C and both need D, D is queued twice, but its
    // dependencies are fetched only the first time; this also ends the walk if the nodes form a
    // cycle.
    if (!seen.insert(node.Get()).second) continue;
    for (auto& next : DependenciesOf(node.Get())) pending.push_back(next);
  }
  return false;
}

int CompareByDependency(IProcessFlow* A, IProcessFlow* B) {
  // 1 puts A after B, which it needs; 0 means that neither needs the other. Such ties do not carry
  // over: X may tie with Z and Z with Y while X still has to precede Y, so this does not meet the
  // ordering rules of std::sort.
  if (DependsOn(A, B)) return 1;
  if (DependsOn(B, A)) return -1;
  return 0;
}

void ShowFlowInfo(const std::string& Text) {
  IPtr<IWorkspace> workspace = FlowWorkspace();
  // An empty text shows nothing at all here, unlike AddOutputLine, which writes "---" for it.
  if (!workspace || Text.empty()) return;
  if (IPtr<IMessagesManager> messages = MessagesManager(workspace.Get())) {
    OleCheck(messages->BeginUpdate());
    OleCheck(messages->AddMessage("ProcessFlowInfo", Text, "", "", "", "", 71, false, "", ""));
    // Closes the update begun two calls earlier; the two have to stay paired.
    OleCheck(messages->EndUpdate());
  }
  OleCheck(workspace->DM_AddOutputLine(Text, false));
}

namespace {
std::string DeviceText(IOrlixDevice* Device, HRESULT (IDeviceInformation::*Getter)(std::string&)) {
  std::string result;
  // The getter is passed as a member pointer, so one helper serves each text property and raises
  // when the device reports an error.
  OleCheck((Device->*Getter)(result));
  return result;
}
}  // namespace

TProgrammingFileFilter ProgrammingFileFilter(IOrlixDevice* Device) {
  TProgrammingFileFilter result;
  std::string extensions;
  if (Device) {
    result.Title = "Choose Programming File For " + DeviceText(Device, &IDeviceInformation::GetDeviceDescription);
    extensions = DeviceText(Device, &IDeviceInformation::GetDownloadFileExtensions);
  }
  // The device's own list is used when it has one; a device without extensions falls through to
  // the vendor list, as does a missing device.
  if (!extensions.empty()) {
    std::string patterns, rest = extensions;
    // "bit; svf" is cut at the semicolon and trimmed into "*.bit; *.svf". The last item has no
    // semicolon behind it, so substr takes the whole rest and the loop ends.
    for (;;) {
      size_t cut = rest.find(';');
      std::string item = classlib::Trim(rest.substr(0, cut));
      if (!patterns.empty()) patterns += "; ";
      patterns += "*." + item;
      if (cut == std::string::npos) break;
      rest = classlib::Trim(rest.substr(cut + 1));
    }
    // A filter is a series of label and pattern pairs separated by "|": here the label shows the
    // patterns in lower case, the pattern part holds them in upper case, and a second pair admits
    // all files.
    result.Filter = DeviceText(Device, &IDeviceInformation::GetDeviceName) + " programming files (" +
                    classlib::LowerCase(patterns) + ")|" + classlib::UpperCase(patterns) + "|All files (*.*)|*.*";
    result.FilterIndex = 1;
    return result;
  }
  result.Filter =
      "Altera files (*.rbf; *.svf)|*.RBF; *.SVF|Xilinx files (*.bit; *.svf; *.mcs; *.rbt)|*.BIT; *.SVF; *.MCS; "
      "*.RBT|Actel files (*.stp)|*.STP|Lattice files (*.dbt; *.jed)|*.DBT; *.JED|All files (*.*)|*.*";
  // Entries count from 1, so without a device the Xilinx entry is preselected.
  result.FilterIndex = 2;
  if (Device) {
    std::string vendor = DeviceText(Device, &IDeviceInformation::GetVendorName);
    const char* vendors[] = {"Altera", "Xilinx", "Actel", "Lattice"};
    // 5 is "All files", kept when the vendor matches none of the four names. The names have to
    // stay in the order of the filter entries, since the position in the array plus 1 is the
    // index: "Actel" at position 2 selects entry 3.
    result.FilterIndex = 5;
    for (int i = 0; i < 4; ++i)
      if (classlib::SameText(vendor, vendors[i])) result.FilterIndex = i + 1;
  }
  return result;
}

bool ChooseProgrammingFile(std::string& FileName, IOrlixDevice* Device) {
  TProgrammingFileFilter filter = ProgrammingFileFilter(Device);
  // FileName goes in as well as out, and the dialog's answer is passed straight on to the caller.
  return RunOpenFileDialog(filter.Title, filter.Filter, filter.FilterIndex, FileName);
}

// Resets the device if asked to, programs the file and reports time and rate. FileName is a copy,
// so a file picked in the dialog does not get back to the caller. A missing device, a cancelled
// dialog and a file that does not exist all return failure without a message.
TFlowRunResult DownloadViaJTAG(IOrlixDevice* Device, std::string FileName, bool ResetBeforeDownload,
                               bool AskForFile) {
  TFlowRunResult result = eFlowRun_Failure;
  if (!Device) return result;
  if (AskForFile && !ChooseProgrammingFile(FileName, Device)) return result;
  if (!classlib::FileExists(FileName)) return result;
  ProcessPaintMessages();
  std::string description = DeviceText(Device, &IDeviceInformation::GetDeviceDescription);
  if (ResetBeforeDownload) {
    bool reset = false;
    OleCheck(Device->ResetDevice(reset));
    // A failed reset ends the call before any programming data is sent.
    if (!reset) {
      ShowError("Unable To Reset Device:" + description + "\r\r" + "It may be necessary to Power-Down the Device");
      return result;
    }
  }
  int64_t start = Ticks();
  ShowFlowInfo("Downloading via JTAG");
  int32_t bits = 0;
  OleCheck(Device->ProgramDevice(FileName, bits));
  // A download quicker than the clock's step would otherwise give an infinite rate.
  int64_t elapsed = std::max<int64_t>(Ticks() - start, 1);
  double seconds = static_cast<double>(elapsed) / 1000.0;
  // 1,000,000 bits in 500 ms are 0.5 seconds and give 2000 K Bits/Sec.
  double rate = bits / seconds / 1000.0;
  ShowFlowInfo(classlib::Format("Downloading via JTAG Completed in %f Seconds at %f K Bits/Sec", {seconds, rate}));
  int32_t state = 0;
  OleCheck(Device->GetDeviceState(state));
  // The state read back from the device decides on success, not the number of bits reported by
  // ProgramDevice.
  if (state == eDeviceState_Programmed) {
    result = eFlowRun_Success;
    // The success box appears only when the file was asked for here; a caller with a fixed file,
    // such as the SPI core download, gets just the messages. The failure box appears in both
    // cases.
    if (AskForFile) ShowInfo("Successfully Programmed Device:" + description);
  } else {
    ShowError("Failed To Program Device:" + description);
  }
  return result;
}

}  // namespace fpga
