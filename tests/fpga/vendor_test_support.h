#pragma once
// What the vendor flow tests share: a driver with fixed texts, a runner that records summary lines, an
// installation whose System folder holds the shipped data, the fake tools' call log read back.

#include <stdlib.h>

#include <map>

#include "classlib/classlib.h"
#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "fpga/fpga_options.h"
#include "fpga/vendor_process.h"
#include "fpga_test_support.h"
#include "host/stub/workspace.h"
#include "platform/process.h"
#include "rtl/folders.h"

namespace fpgatest {

using classlib::HRESULT;
using classlib::IPtr;

// A folder and a file name holding what a shell, Tcl or the Windows quoting rules would read as syntax: the
// tools must get them exactly as they are. The Actel tools refuse a blank in the folder: theirs has none. A
// backslash separates folders in a path here, as "/" does: it goes into the values instead (cOddValue).
inline const std::string cOddFolder = "a b\"c'd$e[f{g";
inline const std::string cOddFolderWithoutBlank = "a\"c'd$e[f{g";
inline const std::string cOddName = "q\"[$x{y} w";
inline const std::string cOddValue = "$0x1234 '\\\"[$x{y}";

// The fake tools' runs logged in the folder, one entry a run: the tool, its arguments as they came and "@"
// followed by its working folder.
inline std::vector<std::vector<std::string>> CallArguments(const fs::path& Folder) {
  std::vector<std::vector<std::string>> calls;
  std::string text = ReadText(Folder / "fake_calls.log");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("tool=", 0) == 0)
      calls.push_back({line.substr(5)});
    else if (line.rfind("arg=", 0) == 0)
      calls.back().push_back(line.substr(4));
    else if (line.rfind("cwd=", 0) == 0)
      calls.back().push_back("@" + line.substr(4));
  }
  return calls;
}

// The fake tools' runs in the folder, one entry a run: "tool arg arg ... @folder", the folder itself written
// as W, an empty argument as ''.
inline std::vector<std::string> CallLines(const fs::path& Work) {
  std::vector<std::string> lines;
  const std::string w = Work.string();
  for (const auto& call : CallArguments(Work)) {
    std::string line = call[0];
    for (size_t i = 1; i < call.size(); ++i) line += " " + (call[i].empty() ? std::string("''") : call[i]);
    for (size_t p = line.find(w); p != std::string::npos; p = line.find(w)) line.replace(p, w.size(), "W");
    lines.push_back(line);
  }
  return lines;
}

// The words a POSIX shell reads from a command line a person copied (sh itself reads them back).
inline std::vector<std::string> ShellWords(const std::string& Line) {
  platform::TSpawnOptions options;
  options.Program = "/bin/sh";
  options.Arguments = {"-c", "set -- " + Line + "; for a; do printf '%s\\n' \"$a\"; done"};
  options.CaptureOutput = true;
  auto child = platform::TProcess::Spawn(options);
  std::string out;
  char buffer[4096];
  while (!child->OutputEnded()) {
    size_t n = child->ReadOutput(buffer, sizeof buffer);
    if (n) {
      out.append(buffer, n);
    } else if (child->HasEnded()) {
      while ((n = child->ReadOutput(buffer, sizeof buffer)) > 0) out.append(buffer, n);
      break;
    } else {
      child->WaitForEnd(10);
    }
  }
  child->WaitForEnd(10000);
  child->Reap();
  std::vector<std::string> words;
  for (size_t at = 0, end; at < out.size(); at = end + 1) {
    end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    words.push_back(out.substr(at, end - at));
  }
  return words;
}

// Each command line shown, read back by a shell, gives the arguments of the run at its place.
inline void ExpectShownAsRun(const std::vector<std::string>& Shown, const std::vector<std::vector<std::string>>& Runs) {
  ASSERT_LE(Shown.size(), Runs.size());
  for (size_t i = 0; i < Shown.size(); ++i)
    EXPECT_EQ(ShellWords(Shown[i]), std::vector<std::string>(Runs[i].begin() + 1, Runs[i].end() - 1)) << Shown[i];
}

// The fake Tcl tool's log in the folder, one entry a line; none when it has not run.
inline std::vector<std::string> TclLog(const fs::path& Work) {
  classlib::TStringList lines;
  if (fs::exists(Work / "fake_tcl.log")) lines.LoadFromFile((Work / "fake_tcl.log").string());
  return lines.ToVector();
}

// A device-chain driver whose texts a test sets.
class TTextDriver : public classlib::TInterfacedObject, public rtl::IOrlixDriver {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixDriver, rtl::IDeviceInformation)
 public:
  std::map<std::string, std::string> Texts;
  std::string Text(const char* Name) const {
    auto it = Texts.find(Name);
    return it == Texts.end() ? std::string() : it->second;
  }
#define QF_TEXT(Name, Params) \
  HRESULT Name(std::string& Result) override { return Result = Text(#Name), classlib::S_OK; }
  QL_IDeviceInformation_METHODS(QF_TEXT)
#undef QF_TEXT
  HRESULT Supports(const std::string&, bool& Result) override { return Result = true, classlib::S_OK; }
  HRESULT GetOrlixDevice(IPtr<rtl::IOrlixDevice>& Result) override { return Result = nullptr, classlib::S_OK; }
  HRESULT GetDriverDeviceState(int32_t& Result) override { return Result = 0, classlib::S_OK; }
  HRESULT GetDeviceParameter(const std::string&, std::string& Result) override { return Result.clear(), classlib::S_OK; }
};

// A device family of the host's data whose keys a test sets.
class TKeyFamily : public classlib::TInterfacedObject, public rtl::IDeviceFamily {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IDeviceFamily)
 public:
  std::map<std::string, std::string> Strings;
  std::map<std::string, int32_t> Integers;
  std::map<std::string, bool> Booleans;
  HRESULT GetStringValueByKey(const std::string& K, std::string& Result) override {
    Result = Strings.count(K) ? Strings[K] : std::string();
    return classlib::S_OK;
  }
  HRESULT GetBooleanValueByKey(const std::string& K, bool& Result) override {
    Result = Booleans.count(K) ? Booleans[K] : false;
    return classlib::S_OK;
  }
  HRESULT GetIntegerValueByKey(const std::string& K, int32_t& Result) override {
    Result = Integers.count(K) ? Integers[K] : 0;
    return classlib::S_OK;
  }
  HRESULT IsKeyValidForString(const std::string& K, bool& Result) override {
    Result = Strings.count(K) > 0;
    return classlib::S_OK;
  }
  HRESULT IsKeyValidForInteger(const std::string& K, bool& Result) override {
    Result = Integers.count(K) > 0;
    return classlib::S_OK;
  }
};

// A synthesizer that names itself and the extension of what it makes, logging the configurations asked for.
class TNamedSynthesizer : public classlib::TInterfacedObject, public rtl::IVHDLSynthesizer {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IVHDLSynthesizer)
 public:
  std::string Name, Extension = "edn", Asked;
  HRESULT VHDL_GetCurrentSynthesizer(rtl::IProject*, std::string& Result) override {
    return Result = Name, classlib::S_OK;
  }
  HRESULT VHDL_GetOutputFileExtension(rtl::IProject*, const std::string& AConfiguration, std::string& Result) override {
    Asked += AConfiguration + ";";
    return Result = Extension, classlib::S_OK;
  }
};

// A project whose user ID a test sets.
class TUserProject : public host::TProject {
 public:
  using host::TProject::TProject;
  std::string UserID = "$0x1234ABCD";
  HRESULT DM_UserID(std::string& Result) override { return Result = UserID, classlib::S_OK; }
};

// Records the summary lines as "section|key|value|report file name".
class TSummaryRunner : public classlib::TInterfacedObject, public rtl::IProcessFlowRunner {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IProcessFlowRunner)
 public:
  std::vector<std::string> Lines;
  IPtr<classlib::IInterface> HardDevice;
  HRESULT FlowStageStarting(rtl::IProcessFlow*) override { return classlib::S_OK; }
  HRESULT RunStarted() override { return classlib::S_OK; }
  HRESULT RunEnded() override { return classlib::S_OK; }
  HRESULT AddSummaryLine(const std::string& S, const std::string& K, const std::string& V,
                         const std::string& R) override {
    Lines.push_back(S + "|" + K + "|" + V + "|" + classlib::ExtractFileName(R));
    return classlib::S_OK;
  }
  HRESULT GetCurrentHardDevice(IPtr<classlib::IInterface>& Result) override {
    Result = HardDevice;
    return classlib::S_OK;
  }
  HRESULT FlowRunning(bool& Result) override { return Result = true, classlib::S_OK; }
};

// A scratch installation with the shipped System data, a work folder and the stand-in workspace; the
// vendor variables are cleared and the host's synthesizer and device manager are kept out.
class VendorFlowTest : public BoxesTest {
 protected:
  void SetUp() override {
    BoxesTest::SetUp();
    for (const char* v : {"XILINX", "QUARTUS_ROOTDIR"}) unsetenv(v);
    rtl::SetInstallationFolder((Dir / "install").string());
    System = rtl::SpecialFolder_QuorinSystem();
    fs::create_directories(System);
    for (const auto& f : fs::directory_iterator(DataPath("../../host/System")))
      if (f.is_regular_file()) fs::copy_file(f.path(), System / f.path().filename());
    Work = Dir / "work";
    fs::create_directories(Work);
    fpga::SetFlowWorkspace(Workspace.Get());
    fpga::SetDeviceLookup([](const std::string&) { return IPtr<rtl::IDeviceInformation>(); });
    fpga::SetSynthesizerSource([this] { return Synthesizer; });
    fpga::SetDeviceFamilySource([this](const std::string& Name) {
      auto it = Families.find(classlib::UpperCase(Name));
      return it == Families.end() ? IPtr<rtl::IDeviceFamily>() : IPtr<rtl::IDeviceFamily>(it->second.Get());
    });
  }
  void TearDown() override {
    for (const char* v : {"XILINX", "QUARTUS_ROOTDIR"}) unsetenv(v);
    classlib::SetProcessMessagesHook(nullptr);
    fpga::SetSynthesizerSource(nullptr);
    fpga::SetDeviceFamilySource(nullptr);
    fpga::SetDeviceLookup(nullptr);
    fpga::SetFlowWorkspace(nullptr);
    rtl::SetInstallationFolder("");
    BoxesTest::TearDown();
  }
  // The script a fake tool follows in the work folder.
  void Script(const std::string& Tool, const std::string& Text) { WriteText(Work / ("fake_script_" + Tool + ".txt"), Text); }
  std::vector<std::string> Calls() { return CallLines(Work); }
  // A child of a flow as its class.
  template <class T>
  static IPtr<T> Child(rtl::IProcessFlow* Flow, int Index) {
    IPtr<rtl::IProcessFlow> child;
    Flow->GetChildStage(Index, child);
    return IPtr<T>(dynamic_cast<T*>(child.Get()));
  }
  // Runs the flow and stops it (from the message pump, while a tool runs) once the fake tools were called
  // Count times; True when the stop came.
  bool RunAndStopAfter(rtl::IProcessFlow* Flow, size_t Count, rtl::TFlowRunResult& Result) {
    bool stopped = false;
    classlib::SetProcessMessagesHook([&] {
      if (!stopped && Calls().size() == Count) {
        stopped = true;
        Flow->Stop();
      }
    });
    EXPECT_EQ(Flow->RunAll(nullptr, Result), classlib::S_OK);
    classlib::SetProcessMessagesHook(nullptr);
    return stopped;
  }
  // The parameters each tool run showed in the output panel, as a person would copy them.
  std::vector<std::string> ShownParameters() {
    std::vector<std::string> shown;
    const std::string lead = "    Parameters: ";
    for (const auto& line : Workspace->OutputLines())
      if (line.rfind(lead, 0) == 0) shown.push_back(line.substr(lead.size()));
    return shown;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& row : Workspace->Messages().Rows()) out.push_back(row.Class + ": " + row.Text);
    return out;
  }
  IPtr<host::TWorkspace> Workspace = classlib::MakeInterfaced<host::TWorkspace>();
  IPtr<rtl::IVHDLSynthesizer> Synthesizer;
  std::map<std::string, IPtr<TKeyFamily>> Families;  // by upper-case name
  // Adds a project of the work folder to the workspace.
  IPtr<TUserProject> AddProject(const std::string& Name) {
    auto project = classlib::MakeInterfaced<TUserProject>((Work / Name).string(), host::TProjectFile{});
    Workspace->AddProject(project);
    return project;
  }
  fs::path System, Work;
};

}  // namespace fpgatest
