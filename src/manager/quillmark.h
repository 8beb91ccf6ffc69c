#pragma once
// TQuillmark: the manager object behind IQuillmark, one per embedded project of the host. It owns the
// project, the executor of builds and compiles, the executor of the dry run and the IPC server through
// which the make tool's stage-message client reports build stages; those reports go to the host's build
// listeners while a build session runs.
//
// A build blocks the host's main thread until the make tool ends, while the executor's polling loop lets
// the host's events through: the host may ask to stop, ask whether a build runs, start another command
// (refused while one is under way) or even release the manager (which then lives until the command
// returns). Before the make tool runs, nothing lets events through (option scripts, include scanning):
// a host may then ask to stop from another thread (a signal watcher); StopBuild is the one method that
// may be called so, and it then only leaves a stop request that that work checks.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "classlib/interfaces.h"
#include "rtl/device_interfaces.h"
#include "manager/ipc_server.h"
#include "manager/quillmark_interface.h"

namespace classlib {
class TStringList;
}
namespace toolchain {
class TBuildLock;
class TExecutor;
class TProject;
class TToolChain;
}  // namespace toolchain

namespace manager {

class TQuillmark : public classlib::TInterfacedObject, public IQuillmark {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IQuillmark)
 public:
  // Makes the project (a stand-alone one without a host project), the executors, checks the compiled-script
  // cache and opens the IPC server. Raises when any of it fails.
  TQuillmark(rtl::IProject* hostProject, const std::string& sourceFiles, const std::string& productDir,
             const std::string& scriptVariables);
  ~TQuillmark() override;

  // ---- IQuillmark ----
  HRESULT CreateOptionsPage(const std::string& DocumentPath, const std::string& PageName,
                            IPtr<IEmbeddedOptionsPage>& Form) override;
  HRESULT CreateFilesWithOptionsView(IPtr<IFilesWithOptionsView>& Form) override;
  HRESULT ShowOptionsDialog(const std::string& DocumentPath, const std::string& PageName) override;
  HRESULT CompileFile(const std::string& FileName, const std::string& ToolId, rtl::IProcessFlowRunner* Session,
                      bool& Succeeded) override;
  HRESULT RecompileFile(const std::string& FileName, const std::string& ToolId, rtl::IProcessFlowRunner* Session,
                        bool& Succeeded) override;
  HRESULT Build(rtl::IProcessFlowRunner* Session, bool& Succeeded) override;
  HRESULT Rebuild(rtl::IProcessFlowRunner* Session, bool& Succeeded) override;
  HRESULT StopBuild() override;
  bool IsBuilding() override;
  HRESULT MarkMakefileDirty() override;
  HRESULT RememberProjectPath() override;
  HRESULT ProjectPathChanged() override;
  HRESULT FileRenamed(const std::string& OldFileName, const std::string& NewFileName) override;
  HRESULT Reserved1(int32_t Value) override;
  HRESULT SetShowToolWindow(bool Show) override;
  HRESULT GenerateMakefile() override;
  HRESULT DryRun() override;
  HRESULT AddBuildListener(IInterface* Listener) override;
  HRESULT SetOutputSubFolder(const std::string& Folder) override;
  HRESULT SetStageCreatedListener(toolchain::IStageCreatedListener* Listener) override;
  HRESULT SelectToolchain(const std::string& Name) override;
  HRESULT GetProductDir(std::string& Dir) override;
  HRESULT GetBinDirs(std::string& Dirs) override;
  HRESULT GetIncDirs(std::string& Dirs) override;
  HRESULT GetLibDirs(std::string& Dirs) override;
  HRESULT GetSoftwarePlatformDirs(std::string& Dirs) override;
  HRESULT GetOptionValue(const std::string& OptionId, std::string& Value) override;
  HRESULT ExpandMacros(const std::string& Text, std::string& Expanded) override;
  HRESULT GetToolCommandLine(const std::string& ToolId, std::string& Options) override;
  HRESULT GetToolchainName(std::string& Name) override;
  HRESULT MarkRebuildNeeded() override;
  HRESULT SetProjectNameOverride(const std::string& Name) override;
  HRESULT SetOutputNameOverride(const std::string& Name) override;
  HRESULT IncludeProjectDocuments(bool Include) override;

  // ---- the manager's own operations ----
  // Keeps the session in the project, writes the makefile when it is due (a failure there is posted and
  // the build goes on with the old one, unless a value of the project was refused: then the build does not
  // run) and takes the host's make-tool dialog preference.
  void BeginSession(rtl::IProcessFlowRunner* Session);
  void EndSession(rtl::IProcessFlowRunner* Session);
  // "[Info]" and "[Error]" rows of the host's messages panel, for the project's output; nothing without a
  // host workspace.
  void PostInfoMessage(const std::string& Text);
  void PostErrorMessage(const std::string& Text);
  // A stage message of the make tool's client; only during a session, else ignored.
  void HandleIpcMessage(const char* MsgPointer, uintptr_t AHwnd);

  toolchain::TProject& Project() { return *FProject; }

  // Closes the IPC server (a second time does nothing).
  void CloseServer();

 private:
  class TCommand;
  using TRunTool = std::function<bool()>;

  bool Refused(const char* noToolchainText);
  bool MayWriteMakefile();
  // Waits while another build of the project (another host, another qhost) works in the makefile's folder,
  // and keeps it for as long as `lock` lives, so that no two generations or builds there cross; false when
  // a stop request ended the wait.
  bool WaitForOutputFolder(toolchain::TBuildLock& lock);
  std::string MakefileFolder();
  // Writes the makefile outside a session; a refused value is posted before the failure goes on, and a
  // makefile that could not be saved (said in a box) fails the command too.
  void GenerateOrSayWhy(bool force);
  // A build, rebuild or compile of one document (`compiled`; empty for the others) in a session, with the
  // result message; a missing document that the command needs fails it without the make tool.
  bool RunSession(rtl::IProcessFlowRunner* session, const TRunTool& run, const char* successText,
                  const char* failureText, const char* stoppedText, const std::string& compiled = {});
  void DoRebuild(rtl::IProcessFlowRunner* session, bool& succeeded);
  void DoCompile(const std::string& fileName, const std::string& toolId, rtl::IProcessFlowRunner* session, bool& succeeded,
                 bool recompile);
  std::string DirectoryText(const classlib::TStringList& list);
  // Raises when the project has none.
  toolchain::TToolChain& CurrentToolchain();
  void PostMessage(const std::string& messageClass, int32_t imageIndex, const std::string& text);

  // Declared so that what refers to the project goes before it: the executors, then the IPC server.
  std::unique_ptr<toolchain::TProject> FProject;
  std::unique_ptr<toolchain::TExecutor> FBuildExecutor;
  std::unique_ptr<toolchain::TExecutor> FDryRunExecutor;
  std::unique_ptr<TIPCServer> FIpcServer;
  std::string FRememberedProjectPath;
  bool FSession = false;
  // The session's makefile is the one its generation wrote (or the person's own): else the tool does not run.
  bool FMakefileCurrent = false;
  // A build session or a dry run is on the stack (its polling loop may let the host call again). Guarded
  // by FStopLock where a stop request is set or cleared, so that no request outlives its command.
  bool FCommandRunning = false;
  std::mutex FStopLock;
  std::thread::id FOwnerThread = std::this_thread::get_id();  // the host's main thread
};

// The manager for a project, as the entry point makes it. When it cannot be made, the reason is reported
// (ReportCreateFailure) before the failure status is answered.
// Builds the option page of a document (the project's when isProject) and selects pageName; nil where the
// page cannot be shown (no widget application). Installed by the module.
using TOptionPageFactory = std::function<IPtr<IEmbeddedOptionsPage>(
    toolchain::TProject& project, const std::string& document, bool isProject, const std::string& pageName)>;
void SetOptionPageFactory(TOptionPageFactory factory);
// Shows the page of a document in the module's modal options dialog; false where no dialog can be shown.
using TOptionsDialogRunner = std::function<bool(toolchain::TProject& project, const std::string& document,
                                                bool isProject, const std::string& pageName)>;
void SetOptionsDialogRunner(TOptionsDialogRunner runner);
// Makes the files-with-options view of the project; nil where it cannot be shown.
using TFilesWithOptionsViewFactory = std::function<IPtr<IFilesWithOptionsView>(toolchain::TProject& project)>;
void SetFilesWithOptionsViewFactory(TFilesWithOptionsViewFactory factory);

HRESULT CreateQuillmark(rtl::IProject* HostProject, const std::string& SourceFiles, const std::string& ProductDir,
                        const std::string& ScriptVariables, IQuillmark** Manager) noexcept;
// Tells the user why no manager could be made for the project: an error line in the host's messages panel
// (the project's file as its document), or on standard error when the host has no panel to take it or
// cannot be asked (hostReachable False: the host client layer is not running).
void ReportCreateFailure(rtl::IProject* HostProject, const std::string& reason, bool hostReachable = true) noexcept;
// For a process that ends with managers still held (a host that ends without letting the module go): closes
// each one's IPC server, so that no socket of a server that is gone stays behind. Frees nothing.
void CloseManagersAtProcessEnd() noexcept;

}  // namespace manager
