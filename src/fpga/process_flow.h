#pragma once
// The process-flow tree of a programmable-logic build: categories hold stages (and categories), every node
// may depend on others, runs go through the host's IProcessFlow and report through its runner, the output
// panel and the message panel.
//
// Ownership: a category counts its children and a node counts its dependencies; the link from a child to
// its category is not counted (a counted back reference would keep every tree alive for ever). The category
// clears it when the child leaves, and when the category itself goes.

#include <cstdint>
#include <functional>
#include <string>

#include "classlib/date_time.h"
#include "classlib/interfaces.h"
#include "rtl/advanced_interface_list.h"
#include "rtl/device_interfaces.h"
#include "rtl/workspace_interfaces.h"

namespace fpga {

using rtl::IProcessFlow;
using rtl::IProcessFlow_Internal;
using rtl::IProcessFlowRunner;
using rtl::TFlowRunResult;
using rtl::TProcessFlowState;
using classlib::HRESULT;
using classlib::IInterface;
using classlib::TDateTime;

// Where output lines and flow messages go; nil (the default) means the host's workspace. Not owned.
void SetFlowWorkspace(rtl::IWorkspace* AWorkspace);
classlib::IPtr<rtl::IWorkspace> FlowWorkspace();

// The host's part once a stage's options dialog stored its values in the project, before the dialog closes
// (qhost saves the project file then). A failure raises: the dialog stays open for OK again or Cancel. Nil
// (the default): nothing more.
using TFlowOptionsStoredHook = std::function<void(rtl::IProject* Project)>;
void SetFlowOptionsStoredHook(TFlowOptionsStoredHook Hook);
void FlowOptionsStored(rtl::IProject* Project);

// Nodes alive now, so that tests can see a released tree free every node.
int LiveProcessFlowCount();

class TAbstractProcessFlow : public classlib::TInterfacedObject, public IProcessFlow_Internal {
  QL_DECLARE_CLASS(TAbstractProcessFlow)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IProcessFlow_Internal, IProcessFlow)
 public:
  TAbstractProcessFlow(std::string AName, std::string ACaption, std::string ADescription);
  ~TAbstractProcessFlow() override;

  // ---- IProcessFlow: each catches what the work raises and answers a failure status ----
  HRESULT StageName(std::string& Result) override;
  HRESULT StageCaption(std::string& Result) override;
  HRESULT StageDescription(std::string& Result) override;
  HRESULT InputDescription(std::string& Result) override;
  HRESULT OutputDescription(std::string& Result) override;
  HRESULT CanRun(bool& Result) override;
  HRESULT IsCategory(bool& Result) override;
  HRESULT Run(IProcessFlowRunner* ARunner, TFlowRunResult& Result) override;
  HRESULT RunIfOutOfDate(IProcessFlowRunner* ARunner, TFlowRunResult& Result) override;
  HRESULT RunAll(IProcessFlowRunner* ARunner, TFlowRunResult& Result) override;
  HRESULT RunWholeStage(IProcessFlowRunner* ARunner, TFlowRunResult& Result) override;
  HRESULT Stop() override;
  HRESULT UpdateFlowState(bool& Result) override;
  HRESULT FlowState(TProcessFlowState& Result) override;
  HRESULT IsRunning(bool& Result) override;
  HRESULT RunningStage(classlib::IPtr<IProcessFlow>& Result) override;
  HRESULT LastRunResult(TFlowRunResult& Result) override;
  HRESULT ClearLastRunResult() override;
  HRESULT ProjectChanged(const std::string& AProjectPath) override;
  HRESULT SetBasePath(const std::string& aPath) override;
  HRESULT GetBasePath(std::string& Result) override;
  HRESULT CanEditProperties(bool& Result) override;
  HRESULT EditProperties() override;
  HRESULT ReportCount(int32_t& Result) override;
  HRESULT ReportPath(int32_t AIndex, std::string& Result) override;
  HRESULT GetParentStage(classlib::IPtr<IProcessFlow>& Result) override;
  HRESULT SetParentStage(IProcessFlow* AStage) override;
  HRESULT GetChildStageCount(int32_t& Result) override;
  HRESULT GetChildStage(int32_t AIndex, classlib::IPtr<IProcessFlow>& Result) override;
  HRESULT ClearChildren() override;
  HRESULT AddChildStage(IProcessFlow* AStage) override;
  HRESULT GetDependenciesCount(int32_t& Result) override;
  HRESULT GetDependency(int32_t AIndex, classlib::IPtr<IProcessFlow>& Result) override;
  HRESULT ClearDependencies() override;
  HRESULT AddDependency(IProcessFlow* AStage) override;

  // ---- IProcessFlow_Internal ----
  HRESULT RunFlow(bool ForceThis, bool ForceChildren, bool ForceDependencies, IProcessFlowRunner* Runner,
                  TFlowRunResult& Result) override;
  HRESULT BeginRunAtRoot() override;
  HRESULT EndRunAtRoot() override;
  HRESULT ResetRunState() override;
  HRESULT FinishRun() override;
  HRESULT SetLastRunResult(TFlowRunResult AResult) override;
  HRESULT OutputExists(bool& Result) override;
  HRESULT OutputTime(double& Result) override;
  HRESULT RunDependencies(bool ForceDependencies, IProcessFlowRunner* Runner, TFlowRunResult& Result) override;
  HRESULT DependenciesAvailable(bool& Result) override;
  HRESULT LatestInputTime(double& Result) override;
  HRESULT DependenciesUpToDate(bool& Result) override;

  // ---- for the stages ----
  const std::string& Name() const { return FName; }
  const std::string& BasePath() const { return FBasePath; }
  const std::string& ProjectPath() const { return FProjectPath; }
  bool StopRequested() const { return FStopRequested; }
  TProcessFlowState StoredFlowState() const { return FFlowState; }
  TFlowRunResult StoredLastRunResult() const { return FLastRunResult; }

  // One line of the output panel; an empty text is written as "---".
  void AddOutputLine(const std::string& Text);
  void AddSeparatorLine();
  // ReplaceMode 1 replaces the last message if of the same class, 2 the last message of the same class.
  void AddFlowMessage(const std::string& Text, const std::string& MessageClass, int32_t ImageIndex,
                      int32_t ReplaceMode, const std::string& CallBackProcess,
                      const std::string& CallBackParameters);
  void ReportError(const std::string& Text, int32_t ReplaceMode = 0, const std::string& CallBackProcess = {},
                   const std::string& CallBackParameters = {});
  void ReportInfo(const std::string& Text, int32_t ReplaceMode = 0, const std::string& CallBackProcess = {},
                  const std::string& CallBackParameters = {});
  void ReportWarning(const std::string& Text, int32_t ReplaceMode = 0, const std::string& CallBackProcess = {},
                     const std::string& CallBackParameters = {});
  void ReportProgress(const std::string& Text, int32_t ReplaceMode = 0, const std::string& CallBackProcess = {},
                      const std::string& CallBackParameters = {});
  classlib::IPtr<rtl::IProject> GetFlowProject();

 protected:
  // The node's own work and answers; the interface methods above wrap them.
  virtual TFlowRunResult Execute(IProcessFlowRunner* Runner, bool ForceDependencies, bool ForceChildren,
                                 bool ForceThis) = 0;
  virtual std::string DoInputDescription() = 0;
  virtual std::string DoOutputDescription() = 0;
  virtual bool DoCanRun() = 0;
  virtual bool DoIsCategory() = 0;
  virtual void DoStop();
  virtual bool DoUpdateFlowState() = 0;
  virtual bool DoIsRunning() { return FRunning; }
  virtual void DoProjectChanged(const std::string& AProjectPath);
  virtual void DoSetBasePath(const std::string& aPath);
  virtual std::string DoGetBasePath() { return FBasePath; }
  virtual bool DoCanEditProperties() { return false; }
  virtual void DoEditProperties() {}
  virtual int32_t DoReportCount() { return 0; }
  virtual std::string DoReportPath(int32_t /*AIndex*/) { return {}; }
  virtual int32_t DoGetChildStageCount() = 0;
  virtual classlib::IPtr<IProcessFlow> DoGetChildStage(int32_t AIndex) = 0;
  virtual void DoClearChildren() = 0;
  virtual void DoAddChildStage(IProcessFlow* AStage) = 0;
  virtual bool DoOutputExists() = 0;
  virtual TDateTime DoOutputTime() = 0;
  virtual bool DoDependenciesAvailable();
  virtual TDateTime DoLatestInputTime();
  virtual bool DoDependenciesUpToDate();

  // Children, dependencies and the parent as the node-to-node interface; a failure status raises.
  classlib::IPtr<IProcessFlow_Internal> ChildInternal(int32_t AIndex);
  classlib::IPtr<IProcessFlow_Internal> DependencyInternal(int32_t AIndex);
  classlib::IPtr<IProcessFlow_Internal> ParentInternal();
  int32_t DependencyCount() { return FDependencies->Count(); }
  bool HasParent() const { return FParent != nullptr; }

  void SetStoredFlowState(TProcessFlowState AState) { FFlowState = AState; }

 private:
  TFlowRunResult RunEntry(IProcessFlowRunner* Runner, bool ForceThis, bool ForceChildren, bool ForceDependencies);
  TFlowRunResult DoRunFlow(bool ForceThis, bool ForceChildren, bool ForceDependencies, IProcessFlowRunner* Runner);
  TFlowRunResult DoRunDependencies(bool ForceDependencies, IProcessFlowRunner* Runner);
  void DoSetLastRunResult(TFlowRunResult AResult);
  void DoClearLastRunResult();

  std::string FName, FCaption, FDescription, FBasePath;
  IProcessFlow* FParent = nullptr;  // not counted: see the file comment
  classlib::IPtr<rtl::TAdvancedInterfaceList> FDependencies;
  bool FRunning = false;
  bool FStopRequested = false;
  TFlowRunResult FLastRunResult = rtl::eFlowRun_DidNotRun;
  TProcessFlowState FFlowState = rtl::eFlowState_Missing;
  std::string FProjectPath;
};

class TProcessFlowCategory : public TAbstractProcessFlow {
  QL_DECLARE_CLASS(TProcessFlowCategory)
 public:
  TProcessFlowCategory(std::string AName, std::string ACaption, std::string ADescription,
                       std::string AInputDescription, std::string AOutputDescription);
  ~TProcessFlowCategory() override;

 protected:
  TFlowRunResult Execute(IProcessFlowRunner* Runner, bool ForceDependencies, bool ForceChildren,
                         bool ForceThis) override;
  std::string DoInputDescription() override { return FInputDescription; }
  std::string DoOutputDescription() override { return FOutputDescription; }
  bool DoCanRun() override { return FChildren->Count() > 0; }
  bool DoIsCategory() override { return true; }
  bool DoUpdateFlowState() override;
  bool DoIsRunning() override;
  int32_t DoGetChildStageCount() override { return FChildren->Count(); }
  classlib::IPtr<IProcessFlow> DoGetChildStage(int32_t AIndex) override;
  void DoClearChildren() override;
  void DoAddChildStage(IProcessFlow* AStage) override;
  bool DoOutputExists() override;
  TDateTime DoOutputTime() override;

  // True when a child of this category that can run depends directly on the node.
  bool IsDependencyOfRunnableChild(IProcessFlow* Node);

 private:
  classlib::IPtr<rtl::TAdvancedInterfaceList> FChildren;
  std::string FInputDescription, FOutputDescription;
};

class TProcessFlowStage : public TAbstractProcessFlow {
  QL_DECLARE_CLASS(TProcessFlowStage)
 public:
  TProcessFlowStage(std::string AName, std::string ACaption, std::string ADescription);

 protected:
  virtual TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) = 0;

  TFlowRunResult Execute(IProcessFlowRunner* Runner, bool, bool, bool) override { return ExecuteStage(Runner); }
  bool DoCanRun() override { return true; }
  bool DoIsCategory() override { return false; }
  bool DoUpdateFlowState() override;
  int32_t DoGetChildStageCount() override { return 0; }
  classlib::IPtr<IProcessFlow> DoGetChildStage(int32_t) override { return {}; }
  void DoClearChildren() override {}
  void DoAddChildStage(IProcessFlow*) override {}
};

// ---- routines ----

// The file's modification time, 0 when it does not exist.
TDateTime FileTimeOrZero(const std::string& FileName);
// B when B is set and not earlier than A (or A is unset), else A.
TDateTime LaterTime(TDateTime A, TDateTime B);
// Whether A depends on B, directly or through its dependencies; each node is visited once, so a cycle
// (which AddDependency refuses anyway) cannot make it run away.
bool DependsOn(IProcessFlow* A, IProcessFlow* B);
// 1 when A depends on B, -1 when B depends on A, else 0.
int CompareByDependency(IProcessFlow* A, IProcessFlow* B);
// One information message and output line, outside any node.
void ShowFlowInfo(const std::string& Text);

// The clock DownloadViaJTAG measures with, in milliseconds; tests install their own (nil: the steady clock).
using TTickSource = std::function<int64_t()>;
void SetFlowTickSource(TTickSource Source);
// That clock's reading.
int64_t FlowTicks();

// The filter of the programming-file dialog and the filter selected in it (1-based), for the device.
struct TProgrammingFileFilter {
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
};
TProgrammingFileFilter ProgrammingFileFilter(rtl::IOrlixDevice* Device);
// Asks for the file to program; True (and FileName set) when the user accepts.
bool ChooseProgrammingFile(std::string& FileName, rtl::IOrlixDevice* Device);
TFlowRunResult DownloadViaJTAG(rtl::IOrlixDevice* Device, std::string FileName, bool ResetBeforeDownload,
                               bool AskForFile);

}  // namespace fpga
