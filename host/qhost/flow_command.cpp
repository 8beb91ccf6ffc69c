#include "host/qhost/flow_command.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <iostream>
#include <functional>
#include <set>
#include <utility>

#include "bindings/bindings.h"
#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "classlib/message_sources.h"
#include "design/design.h"
#include "fpga/forms/fpga_options_form.h"
#include "fpga/fpga.h"
#include "fpga/process_flow.h"
#include "fpga/vendor_process.h"
#include "host/qhost/flow_runner.h"
#include "host/qhost/host_application.h"
#include "host/qhost/loaded_module.h"
#include "host/qhost/terminal_report.h"
#include "host/stub/project_file.h"
#include "platform/stop_request.h"
#include "rtl/folders.h"
#include "rtl/host_modules.h"
#include "rtl/message_dialogs.h"
#include "rtl/rtl.h"
#include "script/script.h"
#include "script/scripter.h"

namespace qhost {

namespace {

using classlib::IPtr;
using rtl::IProcessFlow;

enum TExit { cSucceeded = 0, cFailed = 1, cProjectError = 2 };

using classlib::Exception;

// A project or script that cannot give a flow.
QL_EXCEPTION_CLASS(EFlowSetupError, Exception)
QL_DEFINE_CLASS(EFlowSetupError, Exception)

// Takes back what the verb handed to a module when the scope ends, however it ends.
template <class F>
class TAtScopeEnd {
 public:
  explicit TAtScopeEnd(F undo) : FUndo(std::move(undo)) {}
  ~TAtScopeEnd() { FUndo(); }
  TAtScopeEnd(const TAtScopeEnd&) = delete;
  TAtScopeEnd& operator=(const TAtScopeEnd&) = delete;

 private:
  F FUndo;
};

std::string StateText(rtl::TProcessFlowState State) {
  switch (State) {
    case rtl::eFlowState_UpToDate: return "up to date";
    case rtl::eFlowState_OutOfDate: return "out of date";
    case rtl::eFlowState_Missing: return "missing";
    case rtl::eFlowState_None: return "none";
  }
  return "state " + std::to_string(static_cast<int>(State));
}

std::string ResultText(rtl::TFlowRunResult Result) {
  switch (Result) {
    case rtl::eFlowRun_Success: return "Flow Successful";
    case rtl::eFlowRun_Failure: return "Flow Failed";
    case rtl::eFlowRun_Cancelled: return "Flow Cancelled";
    case rtl::eFlowRun_DidNotRun: return "Flow Did Not Run";
  }
  return "Flow Failed";
}

std::string NameOf(IProcessFlow* Node) {
  std::string name;
  Node->StageName(name);
  return name;
}

// The children, then the dependencies.
std::vector<IPtr<IProcessFlow>> Neighbours(IProcessFlow* Node) {
  std::vector<IPtr<IProcessFlow>> out;
  int32_t count = 0;
  if (classlib::Succeeded(Node->GetChildStageCount(count)))
    for (int32_t i = 0; i < count; ++i) {
      IPtr<IProcessFlow> child;
      if (classlib::Succeeded(Node->GetChildStage(i, child)) && child) out.push_back(child);
    }
  count = 0;
  if (classlib::Succeeded(Node->GetDependenciesCount(count)))
    for (int32_t i = 0; i < count; ++i) {
      IPtr<IProcessFlow> dependency;
      if (classlib::Succeeded(Node->GetDependency(i, dependency)) && dependency) out.push_back(dependency);
    }
  return out;
}

// Every node reachable from Node through children and dependencies, each once, Node first.
void ForEachNode(IProcessFlow* Node, std::set<IProcessFlow*>& Seen, const std::function<void(IProcessFlow*)>& Do) {
  if (!Seen.insert(Node).second) return;
  Do(Node);
  for (const auto& next : Neighbours(Node)) ForEachNode(next.Get(), Seen, Do);
}

IPtr<IProcessFlow> Find(IProcessFlow* Node, const std::string& Name, std::set<IProcessFlow*>& Seen) {
  if (!Seen.insert(Node).second) return nullptr;
  if (classlib::SameText(NameOf(Node), Name)) return IPtr<IProcessFlow>(Node);
  for (const auto& next : Neighbours(Node))
    if (auto found = Find(next.Get(), Name, Seen)) return found;
  return nullptr;
}

void StateLines(IProcessFlow* Node, int Depth, std::vector<std::string>& Lines) {
  rtl::TProcessFlowState state = rtl::eFlowState_None;
  Node->FlowState(state);
  std::string line = std::string(static_cast<size_t>(Depth) * 2, ' ') + NameOf(Node) + ": " + StateText(state);
  // A stage of a tool makes one file: the one that is missing.
  if (auto* stage = dynamic_cast<fpga::TFlowStage_VendorProcess*>(Node); stage && state == rtl::eFlowState_Missing)
    line += " " + stage->OutputFile();
  int32_t count = 0;
  Node->GetDependenciesCount(count);
  for (int32_t i = 0; i < count; ++i) {
    IPtr<IProcessFlow> dependency;
    if (classlib::Failed(Node->GetDependency(i, dependency)) || !dependency) continue;
    line += (i == 0 ? " (after " : ", ") + NameOf(dependency.Get());
  }
  if (count > 0) line += ")";
  Lines.push_back(line);
  count = 0;
  Node->GetChildStageCount(count);
  for (int32_t i = 0; i < count; ++i) {
    IPtr<IProcessFlow> child;
    if (classlib::Succeeded(Node->GetChildStage(i, child)) && child) StateLines(child.Get(), Depth + 1, Lines);
  }
}

// UpdateFlowState on the dependencies outside the tree (each once, before what depends on them), then on
// the node, whose answer covers its children: what the host's workbench refreshes before it shows a tree.
void UpdateStates(IProcessFlow* Node, std::set<IProcessFlow*>& Seen) {
  if (!Seen.insert(Node).second) return;
  int32_t count = 0;
  classlib::OleCheck(Node->GetDependenciesCount(count));
  for (int32_t i = 0; i < count; ++i) {
    IPtr<IProcessFlow> dependency;
    classlib::OleCheck(Node->GetDependency(i, dependency));
    if (dependency) UpdateStates(dependency.Get(), Seen);
  }
  bool changed = false;
  classlib::OleCheck(Node->UpdateFlowState(changed));
}

// The libraries a flow runs on, as the host's own modules carry them: started for the command, stopped
// after it in reverse order.
class TFlowLibraries {
 public:
  TFlowLibraries() {
    script::Initialize();
    rtl::Initialize();
    fpga::Initialize();
    design::Initialize();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
      fpga_forms::InstallFPGAOptionsDialog();
      FForms = true;
    }
    bindings::Initialize();
    // A running tool lets the host's events through, so that a stop request reaches the flow.
    classlib::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
  }
  ~TFlowLibraries() {
    classlib::SetProcessMessagesHook(nullptr);
    bindings::Finalize();
    if (FForms) fpga_forms::RemoveFPGAOptionsDialog();
    design::Finalize();
    fpga::Finalize();
    rtl::Finalize();
    script::Finalize();
  }
  TFlowLibraries(const TFlowLibraries&) = delete;
  TFlowLibraries& operator=(const TFlowLibraries&) = delete;

 private:
  bool FForms = false;
};

// The device of the project's [Flow] Device, from the device manager; nil without a name.
IPtr<rtl::IOrlixDevice> FlowDevice(const std::string& ProjectFile, const std::string& Name) {
  if (Name.empty()) return nullptr;
  IPtr<rtl::IDeviceManager> manager;
  if (classlib::Failed(rtl::GetDeviceManager(manager)) || !manager)
    throw EFlowSetupError(ProjectFile + ": [Flow] Device=" + Name + ": the device manager is not available");
  IPtr<rtl::IOrlixDevice> device;
  if (classlib::Failed(manager->GetDevice(Name, device)) || !device)
    throw EFlowSetupError(ProjectFile + ": [Flow] Device=" + Name + ": the device manager knows no such device");
  return device;
}

// Runs the flow script's CreateFlow; its errors name the script and the line.
IPtr<IProcessFlow> CreateFlow(script::TDCScripter& Scripter, const std::string& ScriptFile,
                              rtl::IOrlixDriver* Driver) {
  if (!classlib::FileExists(ScriptFile)) throw EFlowSetupError(ScriptFile + ": no such flow script");
  std::string error;
  Scripter.OnError = [&](script::TDCScripter*, const script::TExcepInfo& info, int32_t, int32_t line, bool& handled) {
    if (error.empty()) error = ScriptFile + ":" + std::to_string(line) + ": " + info.Description;
    handled = true;
  };
  Scripter.SetScriptFile(ScriptFile);
  script::Variant argument = script::Variant::Unknown(Driver);
  script::Variant result;
  try {
    Scripter.CallFunctionEx("CreateFlow", 1, result, &argument);
  } catch (const classlib::EFOpenError& e) {
    // the script or its form file is no file to read (a FIFO)
    throw EFlowSetupError(e.Message());
  } catch (const classlib::Exception& e) {
    // what the engine could not take of the script (an include it could not read)
    throw EFlowSetupError(ScriptFile + ": " + e.Message());
  }
  if (!error.empty()) throw EFlowSetupError(error);
  if (Scripter.Stopped()) throw EFlowSetupError(ScriptFile + ": CreateFlow did not run");
  IPtr<IProcessFlow> root;
  if (result.IsInterface()) root = classlib::Supports<IProcessFlow>(result.AsUnknown().Get());
  if (!root) throw EFlowSetupError(ScriptFile + ": CreateFlow gave no flow node");
  return root;
}

// The runner's hard device: the project's device with the project and its [Flow] Configuration.
class THardDevice final : public classlib::TInterfacedObject, public rtl::IDeviceLink {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IDeviceLink)
 public:
  THardDevice(IPtr<rtl::IOrlixDevice> Device, IPtr<rtl::IProject> Project, std::string Configuration)
      : FDevice(std::move(Device)), FProject(std::move(Project)), FConfiguration(std::move(Configuration)) {}
  classlib::HRESULT GetOrlixDevice(IPtr<rtl::IOrlixDevice>& Result) override { return Result = FDevice, classlib::S_OK; }
  classlib::HRESULT GetProject(IPtr<rtl::IProject>& Result) override { return Result = FProject, classlib::S_OK; }
  classlib::HRESULT GetConfiguration(std::string& Result) override { return Result = FConfiguration, classlib::S_OK; }
  classlib::HRESULT GetOrlixCore(IPtr<rtl::IOrlixCore>& Result) override { return Result = nullptr, classlib::S_OK; }

 private:
  IPtr<rtl::IOrlixDevice> FDevice;
  IPtr<rtl::IProject> FProject;
  std::string FConfiguration;
};

int RunNode(host::THost& Host, IProcessFlow* Root, IProcessFlow* Node, TFlowEntry Entry,
            IPtr<classlib::IInterface> HardDevice, const std::vector<host::TFlowCore>& Cores, int InterruptFd) {
  TTerminalReport report(Host, std::cout, ::isatty(STDOUT_FILENO) == 1);
  report.ShowOutput = true;
  auto runner = classlib::MakeInterfaced<TFlowRunner>(std::cout, &report, HardDevice);
  // The device-chain workbench hands out the runner and shows the project's cores while the flow runs.
  TLoadedModule workbench(classlib::IncludeTrailingPathDelimiter(rtl::SpecialFolder_QuorinSystem()) + "Rookwain.so");
  auto* setRunner = workbench.Function<void(rtl::IProcessFlowRunner*)>("RookwainSetProcessFlowRunner");
  setRunner(runner.Get());
  TAtScopeEnd forgetRunner([setRunner] { setRunner(nullptr); });
  using TSetCores = void(int, const char* const*, const char* const*);
  auto* setCores = workbench.Function<TSetCores>("RookwainSetCores");
  std::vector<const char*> designators, references;
  for (const auto& core : Cores) {
    designators.push_back(core.Designator.c_str());
    references.push_back(core.LibraryReference.c_str());
  }
  setCores(static_cast<int>(Cores.size()), designators.data(), references.data());
  TAtScopeEnd forgetCores([setCores] { setCores(0, nullptr, nullptr); });

  // A message source rather than a notifier of the event loop: a running tool's wait wakes on it at once,
  // so the nodes know of the stop before they see their tool end.
  const int interrupts = classlib::AddMessageSource(
      [&] {
        char buffer[16];
        bool stop = false;
        while (::read(InterruptFd, buffer, sizeof buffer) > 0) stop = true;
        if (!stop) return;
        // the node stops its children; what runs may also be a dependency outside the tree
        std::set<IProcessFlow*> seen;
        ForEachNode(Root, seen, [](IProcessFlow* each) { each->Stop(); });
      },
      [InterruptFd](std::vector<int>& descriptors) { descriptors.push_back(InterruptFd); });
  TAtScopeEnd forgetInterrupts([interrupts] { classlib::RemoveMessageSource(interrupts); });
  QTimer refresh;
  refresh.setInterval(100);
  QObject::connect(&refresh, &QTimer::timeout, [&] { report.Update(); });
  refresh.start();

  rtl::TFlowRunResult result = rtl::eFlowRun_DidNotRun;
  classlib::HRESULT status = classlib::S_OK;
  classlib::TakeErrorInfoMessage();
  // A stop asked for before the run begins (the run forgets the nodes' earlier requests).
  if (platform::StopRequested()) {
    std::cout << ResultText(rtl::eFlowRun_Cancelled) << "\n";
    std::cout.flush();
    return cFailed;
  }
  switch (Entry) {
    case TFlowEntry::IfOutOfDate: status = Node->RunIfOutOfDate(runner.Get(), result); break;
    case TFlowEntry::All: status = Node->RunAll(runner.Get(), result); break;
    case TFlowEntry::WholeStage: status = Node->RunWholeStage(runner.Get(), result); break;
    default: status = Node->Run(runner.Get(), result); break;
  }
  const std::string why = classlib::Failed(status) ? classlib::TakeErrorInfoMessage() : std::string();
  refresh.stop();
  report.Finish();
  runner->WriteSummary(std::cout);
  if (classlib::Failed(status)) {
    // a node that raised: the run ended there
    std::cout.flush();
    std::cerr << "qhost: the flow failed: " << (why.empty() ? classlib::StatusText(status) : why) << "\n";
    result = rtl::eFlowRun_Failure;
  }
  std::cout << ResultText(result) << "\n";
  std::cout.flush();
  return result == rtl::eFlowRun_Success ? cSucceeded : cFailed;
}

}  // namespace

bool ParseFlowArguments(const std::vector<std::string>& Arguments, TFlowCommand& Command, std::string& Problem) {
  std::vector<std::string> positional;
  bool entrySet = false;
  for (const std::string& a : Arguments) {
    if (a.rfind("--", 0) != 0) {
      positional.push_back(a);
      continue;
    }
    TFlowEntry entry;
    if (a == "--if-out-of-date")
      entry = TFlowEntry::IfOutOfDate;
    else if (a == "--all")
      entry = TFlowEntry::All;
    else if (a == "--whole")
      entry = TFlowEntry::WholeStage;
    else if (a == "--state")
      entry = TFlowEntry::State;
    else if (a == "--edit")
      entry = TFlowEntry::Edit;
    else
      return Problem = "unknown option " + a, false;
    if (entrySet) return Problem = "flow takes one of --if-out-of-date, --all, --whole, --state, --edit", false;
    entrySet = true;
    Command.Entry = entry;
  }
  if (positional.empty() || positional.size() > 2)
    return Problem = "flow takes one project file and at most one node", false;
  Command.Project = positional[0];
  Command.Node = positional.size() == 2 ? positional[1] : std::string();
  return true;
}

IPtr<IProcessFlow> FindFlowNode(IProcessFlow* Root, const std::string& Name) {
  std::set<IProcessFlow*> seen;
  return Root ? Find(Root, Name, seen) : nullptr;
}

std::vector<std::string> FlowStateLines(IProcessFlow* Node) {
  std::vector<std::string> lines;
  if (Node) StateLines(Node, 0, lines);
  return lines;
}

int RunFlowCommand(host::THost& Host, const TFlowCommand& Command, int InterruptFd) {
  auto project = Host.OpenProject(Command.Project);
  const host::TFlowSection& flow = project->Flow();
  const std::string& file = Command.Project;
  try {
    if (!flow.Present) throw EFlowSetupError(file + ": no [Flow] section");
    if (flow.Script.empty()) throw EFlowSetupError(file + ": [Flow] names no Script");
    if (flow.BasePath.empty()) throw EFlowSetupError(file + ": [Flow] names no BasePath");
  } catch (const EFlowSetupError& e) {
    std::cerr << "qhost: " << e.Message() << "\n";
    return cProjectError;
  }

  TWorkspaceModule workspaceModule(Host.WorkspacePtr().Get());
  TFlowLibraries libraries;
  // The stand-in synthesizer answers as the project says, until the verb ends.
  TLoadedModule synthesizer(classlib::IncludeTrailingPathDelimiter(rtl::SpecialFolder_QuorinSystem()) + "Wisterby.so");
  auto* setSynthesizer = synthesizer.Function<void(const char*, const char*)>("WisterbySetSynthesizer");
  setSynthesizer(flow.Synthesizer.c_str(), flow.Extension.c_str());
  TAtScopeEnd forgetSynthesizer([setSynthesizer] { setSynthesizer("", ""); });
  fpga::SetFlowWorkspace(Host.WorkspacePtr().Get());
  TAtScopeEnd forgetFlowWorkspace([] { fpga::SetFlowWorkspace(nullptr); });

  int result = cProjectError;
  {
    // The scripter outlives the flow: the nodes the script made may call back into it.
    script::TDCScripter scripter;
    IPtr<IProcessFlow> root, node;
    bool ran = false;  // the run said how it ended
    try {
      IPtr<rtl::IOrlixDevice> device = FlowDevice(file, flow.Device);
      IPtr<rtl::IOrlixDriver> driver;
      if (device && (classlib::Failed(device->OrlixDriver(driver)) || !driver))
        throw EFlowSetupError(file + ": [Flow] Device=" + flow.Device + ": the device has no driver");
      root = CreateFlow(scripter, host::ResolveProjectPath(project->FullPath(), flow.Script), driver.Get());
      // the root passes both to its children; a dependency outside the tree gets them here
      const std::string basePath = host::ResolveProjectPath(project->FullPath(), flow.BasePath);
      std::set<IProcessFlow*> seen;
      ForEachNode(root.Get(), seen, [&](IProcessFlow* each) {
        classlib::OleCheck(each->SetBasePath(basePath));
        classlib::OleCheck(each->ProjectChanged(project->FullPath()));
      });
      node = Command.Node.empty() ? root : FindFlowNode(root.Get(), Command.Node);
      if (!node) throw EFlowSetupError(file + ": the flow has no node \"" + Command.Node + "\"");
      // the states a run and the tree start from, as the host's workbench keeps them fresh
      std::set<IProcessFlow*> updated;
      UpdateStates(root.Get(), updated);

      if (Command.Entry == TFlowEntry::State) {
        for (const auto& line : FlowStateLines(node.Get())) std::cout << line << "\n";
        result = cSucceeded;
      } else if (Command.Entry == TFlowEntry::Edit) {
        bool can = false;
        classlib::OleCheck(node->CanEditProperties(can));
        if (!can) throw EFlowSetupError(file + ": the node \"" + NameOf(node.Get()) + "\" has no properties");
        // The window waits until a person answers it; in the test mode it announces itself and ends.
        if (!rtl::InTestMode())
          if (int refused = NeedPersonAtDisplay("flow --edit", std::cerr)) return refused;
        // OK writes what the window changed over the file as it is on disk, while the window is still open:
        // a save that fails is shown in a box there (the terminal gets the same line), and the window stays for
        // OK again or Cancel. OK gives 0, Cancel and Escape 1, as the other option windows.
        const host::TProjectFile before = project->ToFile();
        bool saved = false;
        fpga::SetFlowOptionsStoredHook([&](rtl::IProject*) {
          try {
            project->SaveChanges(before);
          } catch (const classlib::Exception& e) {
            std::cerr << "qhost: " << e.Message() << std::endl;
            throw;
          }
          saved = true;
        });
        TAtScopeEnd forgetHook([] { fpga::SetFlowOptionsStoredHook({}); });
        classlib::OleCheck(node->EditProperties());
        result = saved ? cSucceeded : cFailed;
      } else if (bool can = false; classlib::Succeeded(node->CanRun(can)) && !can) {
        // a flow without stages (Actel's CPLD flow): nothing runs, so nothing succeeds
        std::cerr << "qhost: " << file << ": the node \"" << NameOf(node.Get()) << "\" has nothing to run\n";
        std::cerr.flush();
        std::cout << ResultText(rtl::eFlowRun_DidNotRun) << "\n";
        ran = true;
        result = cFailed;
      } else {
        IPtr<classlib::IInterface> hardDevice;
        if (device || !flow.Configuration.empty())
          hardDevice = classlib::MakeInterfaced<THardDevice>(device, IPtr<rtl::IProject>(project.Get()), flow.Configuration);
        ran = true;
        result = RunNode(Host, root.Get(), node.Get(), Command.Entry, hardDevice, flow.Cores, InterruptFd);
      }
    } catch (const EFlowSetupError& e) {
      std::cerr << "qhost: " << e.Message() << "\n";
      result = cProjectError;
    } catch (...) {
      std::cerr << "qhost: " << file << ": " << classlib::CurrentExceptionMessage() << "\n";
      result = cFailed;
    }
    // A stop while the flow was being made (its script stopped where it ran): the flow never ran.
    if (result != cSucceeded && platform::StopRequested() && !ran) {
      std::cerr.flush();
      std::cout << ResultText(rtl::eFlowRun_Cancelled) << "\n";
      result = cFailed;
    }
  }
  std::cout.flush();
  return result;
}

}  // namespace qhost
