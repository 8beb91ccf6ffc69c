#include "manager/quillmark.h"

#include <filesystem>
#include <iostream>
#include <vector>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "manager/stage_message.h"
#include "platform/local_ipc.h"
#include "platform/stop_request.h"
#include "rtl/client.h"
#include "rtl/message_dialogs.h"
#include "rtl/workspace.h"
#include "toolchain/build_lock.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/executor.h"
#include "toolchain/makefile_generator.h"
#include "toolchain/option.h"
#include "toolchain/option_visitors.h"
#include "toolchain/project.h"
#include "toolchain/project_dummy.h"
#include "toolchain/script_cache.h"
#include "toolchain/script_global_variable.h"

namespace manager {

using classlib::OleCheck;
using classlib::S_OK;

namespace {

constexpr int32_t cInfoImageIndex = 71;
constexpr int32_t cErrorImageIndex = 73;

// The runner of every interface method: holds the manager for the length of the call, because the host may
// let go of it while a build's polling loop is on the stack; the manager then goes when the call returns.
// Nothing raised inside gets out: it becomes the failure status.
template <class F>
HRESULT Call(IQuillmark* self, F&& body) {
  IPtr<IQuillmark> keep(self);
  return classlib::SafeCall(std::forward<F>(body));
}

// The managers the host holds, for the end of a process that does not let them go. Made and let go on the
// host's main thread.
constinit std::vector<TQuillmark*> gLiveManagers;

}  // namespace

void CloseManagersAtProcessEnd() noexcept {
  for (TQuillmark* manager : gLiveManagers) manager->CloseServer();
}

// Marks a build session or dry run as under way, so that a command the host starts from inside its polling
// loop is refused; the mark goes whatever way the command ends.
class TQuillmark::TCommand {
 public:
  // A stop request belongs to the command it was made for.
  explicit TCommand(TQuillmark& owner) : FOwner(owner) {
    std::lock_guard<std::mutex> lock(owner.FStopLock);
    platform::ClearStopRequest();
    owner.FCommandRunning = true;
  }
  ~TCommand() {
    std::lock_guard<std::mutex> lock(FOwner.FStopLock);
    FOwner.FCommandRunning = false;
    platform::ClearStopRequest();
  }
  TCommand(const TCommand&) = delete;
  TCommand& operator=(const TCommand&) = delete;

 private:
  TQuillmark& FOwner;
};

TQuillmark::TQuillmark(rtl::IProject* hostProject, const std::string& sourceFiles, const std::string& productDir,
                       const std::string& scriptVariables) {
  if (hostProject) {
    FProject = toolchain::TProject::Create(hostProject, productDir, sourceFiles);
  } else {
    auto dummy = toolchain::TProjectDummy::Create();
    // An empty product folder keeps the default one: taken as it stands it would make the definitions be
    // looked for in the machine's own /etc.
    if (!productDir.empty()) dummy->SetProductDir(productDir);
    std::vector<std::string> files = classlib::SplitDelimited(sourceFiles, ';');
    if (!files.empty()) {
      for (const std::string& file : files) dummy->ExtraFiles.Add(file);
      dummy->Folder = classlib::ExtractFileDir(files.front());
      dummy->Name = classlib::ChangeFileExt(classlib::ExtractFileName(files.front()), "");
    }
    FProject = std::move(dummy);
  }

  FBuildExecutor = std::make_unique<toolchain::TExecutor>(FProject.get());
  FDryRunExecutor = std::make_unique<toolchain::TExecutor>(FProject.get());
  FDryRunExecutor->NoEcho = true;

  FRememberedProjectPath = FProject->GetProjectFileName();
  FSession = false;

  for (const std::string& item : classlib::SplitDelimited(scriptVariables, ','))
    FProject->ScriptVariables.Add(item);

  toolchain::UpdateCaches(FProject.get());
  // A makefile left by an earlier manager may stand for other documents or options: the first session writes
  // it again (an unchanged text leaves the file as it is).
  FProject->MarkMakefileDirty(true);

  FIpcServer = std::make_unique<TIPCServer>();
  FIpcServer->SetSessionName(platform::cToolchainSessionName);
  FIpcServer->OnClientData = [this](const char* msg, uintptr_t hwnd) { HandleIpcMessage(msg, hwnd); };
  FIpcServer->Open();
  FBuildExecutor->StageServer = FIpcServer->SocketName();
  FDryRunExecutor->StageServer = FIpcServer->SocketName();
  gLiveManagers.push_back(this);
}

TQuillmark::~TQuillmark() {
  std::erase(gLiveManagers, this);
  CloseServer();
  // then the executors (stopping a tool that still runs) and the project go, in the reverse order of the
  // members
}

// Closed before the manager goes, so its clients are not told of its going.
void TQuillmark::CloseServer() {
  if (FIpcServer) FIpcServer->Close();
}

// ---- sessions ----

void TQuillmark::BeginSession(rtl::IProcessFlowRunner* Session) {
  FProject->Session = Session;
  // A makefile of an earlier generation would build what the project no longer says (or not build what
  // it says now), and the build would be called a success: a generation that failed, or whose makefile
  // could not be saved, fails the session's build without the make tool.
  FMakefileCurrent = false;
  try {
    FMakefileCurrent = toolchain::TMakefileGenerator::Generate(*FProject, FProject->MakefileDirty);
  } catch (const toolchain::ERefusedValue& e) {
    PostErrorMessage(e.Message());
  } catch (const toolchain::EProgramNotFound& e) {
    // A product without its programs is no product the project can use: the command fails as a whole.
    PostErrorMessage("Make file may no longer be valid due to error in make file generation. " + e.Message());
    throw;
  } catch (const classlib::Exception& e) {
    PostErrorMessage("Make file may no longer be valid due to error in make file generation. " + e.Message());
  }
  FSession = true;

  IPtr<rtl::IClient> client = rtl::Client();
  if (!client) return;
  IPtr<rtl::IOptionsManager> options;
  OleCheck(client->GetOptionsManager(options));
  if (!options) return;
  IPtr<rtl::IOptionsReader> reader;
  OleCheck(options->GetOptionsReader("Halvidor", "", reader));
  if (!reader) return;
  bool showDialog = FProject->MakeToolDialog;
  OleCheck(reader->ReadBoolean("Embedded Preferences", "ShowZvtDialog", FProject->MakeToolDialog, showDialog));
  FProject->MakeToolDialog = showDialog;
}

void TQuillmark::EndSession(rtl::IProcessFlowRunner* /*Session*/) {
  FSession = false;
  FProject->MarkMakefileDirty(true);
  FProject->Session = nullptr;
  FProject->ForgetScannedFileStamps();
}

bool TQuillmark::Refused(const char* noToolchainText) {
  if (!FProject->CurrentToolchain) {
    rtl::ShowError(noToolchainText);
    return true;
  }
  if (FCommandRunning) {
    rtl::ShowError("Compile session in progress");
    return true;
  }
  return false;
}

bool TQuillmark::RunSession(rtl::IProcessFlowRunner* session, const TRunTool& run, const char* successText,
                            const char* failureText, const char* stoppedText, const std::string& compiled) {
  TCommand command(*this);
  // From the makefile on until its result is told.
  toolchain::TBuildLock lock(MakefileFolder());
  if (!WaitForOutputFolder(lock)) {
    PostErrorMessage(platform::StopRequested() ? stoppedText : failureText);
    return false;
  }
  // Ends the session exactly once, however the build ends.
  struct TEndSession {
    TQuillmark& Owner;
    rtl::IProcessFlowRunner* Session;
    ~TEndSession() {
      try {
        Owner.EndSession(Session);
      } catch (...) {
        // Ending a session only clears state; nothing of it may hide the build's own failure.
      }
    }
  } endSession{*this, session};
  BeginSession(session);
  // A document the makefile has a rule for and that is not there would reach the make tool as a name it
  // has no rule for: the makefile's generation said which, and the tool does not run for nothing.
  const classlib::TStringList& missing = FProject->MissingDocuments;
  bool succeeded =
      FMakefileCurrent && (compiled.empty() ? missing.Count() == 0 : missing.IndexOf(compiled) < 0) && run();
  if (succeeded)
    PostInfoMessage(successText);
  else
    PostErrorMessage(platform::StopRequested() ? stoppedText : failureText);
  return succeeded;
}

void TQuillmark::DoRebuild(rtl::IProcessFlowRunner* session, bool& succeeded) {
  if (Refused("Cannot execute rebuild without Toolchain")) return;
  FProject->MarkMakefileDirty(true);
  succeeded = RunSession(
      session,
      [this] {
        bool ok = FBuildExecutor->Rebuild();
        FProject->FullRebuild = false;
        return ok;
      },
      "Rebuild Successful", "Rebuild Failed", "Rebuild Stopped");
}

void TQuillmark::DoCompile(const std::string& fileName, const std::string& toolId, rtl::IProcessFlowRunner* session,
                           bool& succeeded, bool recompile) {
  if (Refused("Cannot execute compile without Toolchain")) return;
  succeeded = RunSession(
      session,
      [&] {
        std::string target = toolId.empty() ? FProject->GetObjectFileName(fileName)
                                            : FProject->GetToolTargetFileName(fileName, toolId);
        return recompile ? FBuildExecutor->Recompile(target) : FBuildExecutor->Compile(target);
      },
      "Compile Successful", "Compile Failed", "Compile Stopped", fileName);
}

// ---- result messages ----

namespace {

// A line of the host's messages panel; false when there is no host workspace to take it.
bool AddHostMessage(const std::string& messageClass, int32_t imageIndex, const std::string& document,
                    const std::string& text) {
  IPtr<rtl::IWorkspace> workspace = rtl::GetWorkspace();
  if (!workspace) return false;
  IPtr<rtl::IMessagesManager> messages;
  OleCheck(workspace->DM_MessagesManager(messages));
  if (!messages) return false;
  OleCheck(messages->AddMessage(messageClass, text, "", document, "", "", imageIndex, false, "", ""));
  return true;
}

}  // namespace

void TQuillmark::PostMessage(const std::string& messageClass, int32_t imageIndex, const std::string& text) {
  AddHostMessage(messageClass, imageIndex, FProject->GetOutputName(), text);
}

void TQuillmark::PostInfoMessage(const std::string& Text) { PostMessage("[Info]", cInfoImageIndex, Text); }

void TQuillmark::PostErrorMessage(const std::string& Text) { PostMessage("[Error]", cErrorImageIndex, Text); }

// ---- stage messages ----

void TQuillmark::HandleIpcMessage(const char* MsgPointer, uintptr_t /*AHwnd*/) {
  if (!FSession || !MsgPointer) return;
  std::optional<TStageMessage> message = ParseStageMessage(MsgPointer);
  if (!message) return;
  switch (message->Kind) {
    case smStageStarted: FProject->StageStarted(message->First, message->Second); break;
    case smStageEnded: FProject->StageEnded(message->First, message->Second); break;
    case smStageMessage: FProject->StageMessage(message->Name, message->First, message->Second); break;
  }
}

// ---- IQuillmark ----

namespace {
TOptionPageFactory& OptionPageFactory() {
  static TOptionPageFactory factory;
  return factory;
}

// The project's own page for an empty path or the project file (case ignored), else the file's.
std::string PageDocument(toolchain::TProject& project, const std::string& path, bool& isProject) {
  isProject = path.empty() || classlib::SameText(path, project.GetProjectFileName());
  return isProject ? project.GetProjectFileName() : path;
}
}  // namespace

void SetOptionPageFactory(TOptionPageFactory factory) { OptionPageFactory() = std::move(factory); }

namespace {
TOptionsDialogRunner& OptionsDialogRunner() {
  static TOptionsDialogRunner runner;
  return runner;
}
}  // namespace

void SetOptionsDialogRunner(TOptionsDialogRunner runner) { OptionsDialogRunner() = std::move(runner); }

namespace {
TFilesWithOptionsViewFactory& FilesWithOptionsViewFactory() {
  static TFilesWithOptionsViewFactory factory;
  return factory;
}
}  // namespace

void SetFilesWithOptionsViewFactory(TFilesWithOptionsViewFactory factory) {
  FilesWithOptionsViewFactory() = std::move(factory);
}

HRESULT TQuillmark::CreateOptionsPage(const std::string& DocumentPath, const std::string& PageName,
                                      IPtr<IEmbeddedOptionsPage>& Form) {
  Form = nullptr;
  return Call(this, [&] {
    bool isProject = false;
    const std::string document = PageDocument(*FProject, DocumentPath, isProject);
    IPtr<IEmbeddedOptionsPage> page;
    if (OptionPageFactory()) page = OptionPageFactory()(*FProject, document, isProject, PageName);
    if (!page) throw classlib::Exception("The option page needs a widget application");
    Form = page;
  });
}

HRESULT TQuillmark::CreateFilesWithOptionsView(IPtr<IFilesWithOptionsView>& Form) {
  Form = nullptr;
  return Call(this, [&] {
    IPtr<IFilesWithOptionsView> view;
    if (FilesWithOptionsViewFactory()) view = FilesWithOptionsViewFactory()(*FProject);
    if (!view) throw classlib::Exception("The files-with-options view needs a widget application");
    Form = view;
  });
}

HRESULT TQuillmark::ShowOptionsDialog(const std::string& DocumentPath, const std::string& PageName) {
  return Call(this, [&] {
    bool isProject = false;
    const std::string document = PageDocument(*FProject, DocumentPath, isProject);
    if (!OptionsDialogRunner() || !OptionsDialogRunner()(*FProject, document, isProject, PageName))
      throw classlib::Exception("The options dialog needs a widget application");
  });
}

HRESULT TQuillmark::CompileFile(const std::string& FileName, const std::string& ToolId, rtl::IProcessFlowRunner* Session,
                                bool& Succeeded) {
  Succeeded = false;
  return Call(this, [&] { DoCompile(FileName, ToolId, Session, Succeeded, false); });
}

HRESULT TQuillmark::RecompileFile(const std::string& FileName, const std::string& ToolId, rtl::IProcessFlowRunner* Session,
                                  bool& Succeeded) {
  Succeeded = false;
  return Call(this, [&] { DoCompile(FileName, ToolId, Session, Succeeded, true); });
}

HRESULT TQuillmark::Build(rtl::IProcessFlowRunner* Session, bool& Succeeded) {
  Succeeded = false;
  return Call(this, [&] {
    if (Refused("Cannot execute build without Toolchain")) return;
    if (FProject->FullRebuild) return DoRebuild(Session, Succeeded);
    Succeeded = RunSession(
        Session, [this] { return FBuildExecutor->Build(); }, "Build Successful", "Build Failed", "Build Stopped");
  });
}

HRESULT TQuillmark::Rebuild(rtl::IProcessFlowRunner* Session, bool& Succeeded) {
  Succeeded = false;
  return Call(this, [&] { DoRebuild(Session, Succeeded); });
}

HRESULT TQuillmark::StopBuild() {
  {
    std::lock_guard<std::mutex> lock(FStopLock);
    if (FCommandRunning) platform::RequestStop();
  }
  // The make tool's runner lives on the main thread; from there it is stopped at once.
  if (std::this_thread::get_id() != FOwnerThread) return S_OK;
  return Call(this, [&] {
    if (FSession) FBuildExecutor->Stop();
  });
}

bool TQuillmark::IsBuilding() { return FSession; }

HRESULT TQuillmark::MarkMakefileDirty() {
  return Call(this, [&] { FProject->MarkMakefileDirty(true); });
}

HRESULT TQuillmark::RememberProjectPath() {
  return Call(this, [&] { FRememberedProjectPath = classlib::Trim(FProject->GetProjectFileName()); });
}

HRESULT TQuillmark::ProjectPathChanged() {
  return Call(this, [&] {
    std::string current = classlib::Trim(FProject->GetProjectFileName());
    if (!classlib::SameText(current, FRememberedProjectPath))
      FProject->RebaseFileOptions(FRememberedProjectPath, current);
  });
}

HRESULT TQuillmark::FileRenamed(const std::string& OldFileName, const std::string& NewFileName) {
  return Call(this, [&] {
    FProject->CopyFileOptions(OldFileName, NewFileName);
    FProject->DeleteFileOptions(OldFileName);
  });
}

HRESULT TQuillmark::Reserved1(int32_t /*Value*/) { return S_OK; }

HRESULT TQuillmark::SetShowToolWindow(bool /*Show*/) {
  // The make tool runs without a console window of its own here, shown or not.
  return S_OK;
}

std::string TQuillmark::MakefileFolder() {
  return std::filesystem::path(FProject->GetMakefilePath()).parent_path().string();
}

bool TQuillmark::WaitForOutputFolder(toolchain::TBuildLock& lock) {
  return lock.Acquire([&] { PostInfoMessage("Waiting for another build in " + lock.Folder() + " to end"); });
}

bool TQuillmark::MayWriteMakefile() {
  if (!FProject->CurrentToolchain) {
    rtl::ShowError("Cannot generate makefile without a Toolchain");
    return false;
  }
  return !FCommandRunning;  // during a command: nothing, and no box
}

void TQuillmark::GenerateOrSayWhy(bool force) {
  bool saved = false;
  try {
    saved = toolchain::TMakefileGenerator::Generate(*FProject, force);
  } catch (const classlib::Exception& e) {
    // The command fails as any failure does; why is said, as a build says it (a value to mend, a tool that
    // is not there).
    PostErrorMessage(e.Message());
    throw;
  }
  if (!saved) throw classlib::Exception("The makefile " + FProject->GetMakefilePath() + " was not saved");
}

HRESULT TQuillmark::GenerateMakefile() {
  return Call(this, [&] {
    if (!MayWriteMakefile()) return;
    TCommand command(*this);
    // A build's generation beside this one would save its record over the other's makefile.
    toolchain::TBuildLock lock(MakefileFolder());
    if (!WaitForOutputFolder(lock)) platform::CheckStopRequest();
    GenerateOrSayWhy(true);
  });
}

HRESULT TQuillmark::DryRun() {
  bool ran = true;
  const HRESULT status = Call(this, [&] {
    if (!MayWriteMakefile()) return;
    TCommand command(*this);
    toolchain::TBuildLock lock(MakefileFolder());
    if (!WaitForOutputFolder(lock)) platform::CheckStopRequest();
    FProject->DryRun = true;
    FProject->StageStatus(false, "", "");
    GenerateOrSayWhy(FProject->MakefileDirty);
    // A build would not run for a missing document (the generation said which): nor does its dry run.
    ran = FProject->MissingDocuments.Count() == 0 && FDryRunExecutor->DryRun();
  });
  // A make tool that failed (or a dry run that could not start it) is told as a build's failure is, by a
  // result the host can read, not as a failure of the call.
  return status == S_OK && !ran ? classlib::S_FALSE : status;
}

HRESULT TQuillmark::AddBuildListener(IInterface* Listener) {
  return Call(this, [&] { FProject->AddListener(Listener); });
}

HRESULT TQuillmark::SetOutputSubFolder(const std::string& Folder) {
  return Call(this, [&] { FProject->OutputSubfolder = Folder; });
}

HRESULT TQuillmark::SetStageCreatedListener(toolchain::IStageCreatedListener* Listener) {
  return Call(this, [&] { FProject->StageListener = Listener; });
}

HRESULT TQuillmark::SelectToolchain(const std::string& Name) {
  return Call(this, [&] {
    toolchain::TProject& project = *FProject;
    if (!project.CurrentToolchain) return;
    std::string savedList = classlib::JoinDelimited(project.Settings.IncDirs.ToVector(), ';');
    std::string oldIncDir = project.CurrentToolchain->IncDir;
    project.SelectToolchain(Name);
    project.LoadOptions();
    if (!classlib::SameText(Name, "Morvane JNX")) return;
    // The include folders of the product move with the toolchain; the user's own folders stay.
    std::string newPrefix = "$(PRODDIR)/" + project.CurrentToolchain->IncDir;
    for (const char* separator : {"/", "\\"})
      savedList = classlib::StringReplace(savedList, std::string("$(PRODDIR)") + separator + oldIncDir, newPrefix,
                                          classlib::rfReplaceAll | classlib::rfIgnoreCase);
    project.Settings.IncDirs.Clear();
    for (const std::string& dir : classlib::SplitDelimited(savedList, ';')) project.Settings.IncDirs.Add(dir);
    project.UpdateEffectiveDirs();
  });
}

HRESULT TQuillmark::GetProductDir(std::string& Dir) {
  Dir.clear();
  return Call(this, [&] { Dir = FProject->ExpandMacros("$(PRODDIR)"); });
}

std::string TQuillmark::DirectoryText(const classlib::TStringList& list) {
  std::string text;
  for (const std::string& entry : list.ToVector()) text += entry + "\r\n";
  return FProject->ExpandMacros(text);
}

HRESULT TQuillmark::GetBinDirs(std::string& Dirs) {
  Dirs.clear();
  return Call(this, [&] { Dirs = DirectoryText(FProject->Settings.BinDirs); });
}

HRESULT TQuillmark::GetIncDirs(std::string& Dirs) {
  Dirs.clear();
  return Call(this, [&] { Dirs = DirectoryText(FProject->Settings.IncDirs); });
}

HRESULT TQuillmark::GetLibDirs(std::string& Dirs) {
  Dirs.clear();
  return Call(this, [&] { Dirs = DirectoryText(FProject->Settings.LibDirs); });
}

HRESULT TQuillmark::GetSoftwarePlatformDirs(std::string& Dirs) {
  Dirs.clear();
  return Call(this, [&] {
    std::vector<std::string> entries;
    for (const std::string& entry : FProject->Settings.SwPlatformDirs.ToVector())
      entries.push_back(FProject->ExpandMacros(entry));
    Dirs = classlib::JoinDelimited(entries, ';');
  });
}

toolchain::TToolChain& TQuillmark::CurrentToolchain() {
  if (!FProject->CurrentToolchain) throw classlib::Exception("The project has no toolchain");
  return *FProject->CurrentToolchain;
}

HRESULT TQuillmark::GetOptionValue(const std::string& OptionId, std::string& Value) {
  Value.clear();
  return Call(this, [&] {
    toolchain::TToolChain& toolchain = CurrentToolchain();
    toolchain::TOption* option = toolchain.FindOption(OptionId);
    if (!option) return;
    toolchain::TEmbOptionsScriptor context(nullptr, &toolchain, FProject.get(), true, "");
    context.ClearVarsFlag();
    toolchain::TLoadDefaultOptionsVisitor defaults(&context, &toolchain);
    option->Accept(defaults);
    if (toolchain::TOptionVariable* variable = context.FindVariable(OptionId))
      Value = toolchain::VarText(variable->GetState());
  });
}

HRESULT TQuillmark::GetToolCommandLine(const std::string& ToolId, std::string& Options) {
  Options.clear();
  return Call(this, [&] {
    toolchain::TToolChain& toolchain = CurrentToolchain();
    toolchain::TEmbOptionsScriptor context(nullptr, &toolchain, FProject.get(), true, "");
    {
      // The stored values are read against the defaults of the project's own context.
      bool ownContext = !FProject->ScriptContext;
      FProject->EnsureScriptContext();
      struct TFree {
        toolchain::TProject& Project;
        bool Own;
        ~TFree() {
          if (Own) Project.FreeScriptContext();
        }
      } freeContext{*FProject, ownContext};
      toolchain::LoadOptionValues(context, toolchain, *FProject, FProject->GetProjectFileName());
    }
    toolchain::TScriptEvalVisitor evaluation(&context, &toolchain);
    evaluation.CanWriteFiles = false;
    toolchain.Options->VisitRoot->Accept(evaluation);
    Options = context.GlobalVar->GetToolCmdOption(ToolId);
  });
}

HRESULT TQuillmark::ExpandMacros(const std::string& Text, std::string& Expanded) {
  Expanded.clear();
  return Call(this, [&] { Expanded = FProject->ExpandMacros(Text); });
}

HRESULT TQuillmark::GetToolchainName(std::string& Name) {
  Name.clear();
  return Call(this, [&] {
    if (FProject->CurrentToolchain) Name = FProject->CurrentToolchain->Name;
  });
}

HRESULT TQuillmark::MarkRebuildNeeded() {
  return Call(this, [&] { FProject->FullRebuild = true; });
}

HRESULT TQuillmark::SetProjectNameOverride(const std::string& Name) {
  return Call(this, [&] { FProject->ProjectNameOverride = Name; });
}

HRESULT TQuillmark::SetOutputNameOverride(const std::string& Name) {
  return Call(this, [&] { FProject->OutputNameOverride = Name; });
}

HRESULT TQuillmark::IncludeProjectDocuments(bool Include) {
  return Call(this, [&] { FProject->IncludeProjectDocuments = Include; });
}

// ---- the entry point's work ----

HRESULT CreateQuillmark(rtl::IProject* HostProject, const std::string& SourceFiles, const std::string& ProductDir,
                        const std::string& ScriptVariables, IQuillmark** Manager) noexcept {
  if (!Manager) return classlib::E_UNEXPECTED;
  *Manager = nullptr;
  try {
    IPtr<TQuillmark> manager =
        classlib::MakeInterfaced<TQuillmark>(HostProject, SourceFiles, ProductDir, ScriptVariables);
    *Manager = manager.Detach();
    return S_OK;
  } catch (...) {
    ReportCreateFailure(HostProject, classlib::CurrentExceptionMessage());
    return classlib::E_UNEXPECTED;
  }
}

void ReportCreateFailure(rtl::IProject* HostProject, const std::string& reason, bool hostReachable) noexcept {
  // Only the failure status would reach the host: the user would never learn that, say, a registry file
  // is malformed or the IPC folder is open to others, nor where.
  std::string text = "Unable to take on the project. " + reason;
  if (hostReachable) {
    try {
      std::string document;
      if (HostProject) HostProject->DM_ProjectFileName(document);
      if (AddHostMessage("[Error]", cErrorImageIndex, document, text)) return;
    } catch (...) {
      // The host's panel is out of reach; the text goes where a box without a window goes.
    }
  }
  std::cerr << "Error: " << text << std::endl;
}

}  // namespace manager
