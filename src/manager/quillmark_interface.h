#pragma once
// What the host sees of the module: the manager's interface IQuillmark and the one exported entry point
// that makes a manager for an embedded project.
//
// Every method but IsBuilding answers 0, or 0x8000FFFF when anything went wrong inside (nothing is shown
// for that); its result comes back through trailing out-parameters, which are emptied first. DryRun, which
// has none, answers 1 (S_FALSE) when its make tool ran and failed, or could not run. IsBuilding answers its
// value directly and raises nothing. All calls come on the host's main thread.

#include <cstdint>
#include <string>

#include "classlib/interfaces.h"
#include "manager/option_page_interfaces.h"
#include "rtl/device_interfaces.h"
#include "rtl/workspace_interfaces.h"
#include "toolchain/toolchain_notification.h"

namespace manager {

using classlib::HRESULT;
using classlib::IInterface;
using classlib::IPtr;

// Session: the host's run of the build command (its process-flow runner); the module only keeps it for the
// length of the build and passes it to the build listeners.
class IQuillmark : public IInterface {
 public:
  QL_INTERFACE_ID("{1407078A-B20B-4976-B736-BEA8E4CA15A8}")
  virtual HRESULT CreateOptionsPage(const std::string& DocumentPath, const std::string& PageName,
                                    IPtr<IEmbeddedOptionsPage>& Form) = 0;
  virtual HRESULT CreateFilesWithOptionsView(IPtr<IFilesWithOptionsView>& Form) = 0;
  virtual HRESULT ShowOptionsDialog(const std::string& DocumentPath, const std::string& PageName) = 0;
  virtual HRESULT CompileFile(const std::string& FileName, const std::string& ToolId, rtl::IProcessFlowRunner* Session,
                              bool& Succeeded) = 0;
  virtual HRESULT RecompileFile(const std::string& FileName, const std::string& ToolId, rtl::IProcessFlowRunner* Session,
                                bool& Succeeded) = 0;
  virtual HRESULT Build(rtl::IProcessFlowRunner* Session, bool& Succeeded) = 0;
  virtual HRESULT Rebuild(rtl::IProcessFlowRunner* Session, bool& Succeeded) = 0;
  virtual HRESULT StopBuild() = 0;
  virtual bool IsBuilding() = 0;
  virtual HRESULT MarkMakefileDirty() = 0;
  virtual HRESULT RememberProjectPath() = 0;
  virtual HRESULT ProjectPathChanged() = 0;
  virtual HRESULT FileRenamed(const std::string& OldFileName, const std::string& NewFileName) = 0;
  virtual HRESULT Reserved1(int32_t Value) = 0;
  virtual HRESULT SetShowToolWindow(bool Show) = 0;
  virtual HRESULT GenerateMakefile() = 0;
  virtual HRESULT DryRun() = 0;
  virtual HRESULT AddBuildListener(IInterface* Listener) = 0;
  virtual HRESULT SetOutputSubFolder(const std::string& Folder) = 0;
  virtual HRESULT SetStageCreatedListener(toolchain::IStageCreatedListener* Listener) = 0;
  virtual HRESULT SelectToolchain(const std::string& Name) = 0;
  virtual HRESULT GetProductDir(std::string& Dir) = 0;
  virtual HRESULT GetBinDirs(std::string& Dirs) = 0;
  virtual HRESULT GetIncDirs(std::string& Dirs) = 0;
  virtual HRESULT GetLibDirs(std::string& Dirs) = 0;
  virtual HRESULT GetSoftwarePlatformDirs(std::string& Dirs) = 0;
  virtual HRESULT GetOptionValue(const std::string& OptionId, std::string& Value) = 0;
  virtual HRESULT ExpandMacros(const std::string& Text, std::string& Expanded) = 0;
  virtual HRESULT GetToolCommandLine(const std::string& ToolId, std::string& Options) = 0;
  virtual HRESULT GetToolchainName(std::string& Name) = 0;
  virtual HRESULT MarkRebuildNeeded() = 0;
  virtual HRESULT SetProjectNameOverride(const std::string& Name) = 0;
  virtual HRESULT SetOutputNameOverride(const std::string& Name) = 0;
  virtual HRESULT IncludeProjectDocuments(bool Include) = 0;
};

// The module's entry point, exported by name. HostProject: the host's project, or nil for a project
// without one (then named after the first source file). SourceFiles: files besides the project's documents,
// separated by ';'. ProductDir: the toolchain product folder. ScriptVariables: name=value items separated by
// ','. Manager receives the new manager (nil on failure); the caller holds the only reference.
using TGetQuillmarkObj = HRESULT(rtl::IProject* HostProject, const std::string& SourceFiles,
                                 const std::string& ProductDir, const std::string& ScriptVariables,
                                 IQuillmark** Manager);
inline constexpr char cGetQuillmarkObjName[] = "GetQuillmarkObj";

}  // namespace manager
