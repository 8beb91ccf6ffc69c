#pragma once
// A flow stage that runs one vendor command-line tool: it backs up the old output, runs the tool in the
// input's folder, turns the tool's lines into flow messages and judges the run by the output file.
//
// Tools on Linux write their files in lower case where the Windows tools wrote upper case: outputs and
// backups are found with case ignored.

#include <functional>
#include <memory>
#include <string>

#include "classlib/string_list.h"
#include "fpga/fpga_options.h"
#include "fpga/process_flow.h"
#include "fpga/report_summaries.h"

namespace rtl {
class TConsoleAppWrapper;
}

namespace fpga {

enum TReportLevel : int32_t { eReportLevelNoReport, eReportLevelInfo, eReportLevelWarning, eReportLevelError };

// The file of Path's folder whose name equals Path's name with case ignored (the exact name first); empty
// when there is none.
std::string FindFileIgnoringCase(const std::string& Path);

// The host's VHDL synthesizer as the vendor stages ask it; tests install their own (nil restores the host's).
using TSynthesizerSource = std::function<classlib::IPtr<rtl::IVHDLSynthesizer>()>;
void SetSynthesizerSource(TSynthesizerSource Source);
classlib::IPtr<rtl::IVHDLSynthesizer> FlowSynthesizer();
// The project's current synthesizer; empty without a project or a synthesizer.
std::string CurrentSynthesizerName(rtl::IProject* Project);

// The host's device-chain workbench as the vendor stages ask it; tests install their own (nil restores the
// host's).
using TWorkbenchSource = std::function<classlib::IPtr<rtl::IOrlixWorkbench>()>;
void SetWorkbenchSource(TWorkbenchSource Source);
classlib::IPtr<rtl::IOrlixWorkbench> FlowWorkbench();

// A device family of the host's device data by name (case ignored); nil when the host does not know it.
// Tests install their own source (nil restores the host's device manager).
using TDeviceFamilySource = std::function<classlib::IPtr<rtl::IDeviceFamily>(const std::string& FamilyName)>;
void SetDeviceFamilySource(TDeviceFamilySource Source);
classlib::IPtr<rtl::IDeviceFamily> FindDeviceFamily(const std::string& FamilyName);
// One text of a device; empty without one.
std::string DeviceText(rtl::IDeviceInformation* Info, HRESULT (rtl::IDeviceInformation::*Method)(std::string&));

// The family name of the driver's device (the driver's own when it hands out no device); empty without one.
std::string DriverDeviceFamily(rtl::IOrlixDriver* Driver);
// A family's string value; Default when there is no family or it lacks the key.
std::string FamilyString(rtl::IDeviceFamily* Family, const std::string& Key, const std::string& Default = {});

// The summary of a report the tool left (found with case ignored) sent to the runner; nothing when the
// report is missing or there is no runner.
void SendReportSummary(IProcessFlowRunner* Runner, const std::string& ReportPath,
                       TSummaryLines (*Summary)(std::string_view));
// Deletes the file and any whose name differs from it only in case.
void DeleteFileIgnoringCase(const std::string& Path);
// Every occurrence of Old in S replaced by New, case ignored (never inside a marked argument literal).
std::string ReplaceText(std::string_view S, std::string_view Old, std::string_view New);

class TFlowStage_VendorProcess : public TProcessFlowStage {
  QL_DECLARE_CLASS(TFlowStage_VendorProcess)
 public:
  // AReportExts is comma text. The ignore list is read from the installation's System folder.
  TFlowStage_VendorProcess(std::string AInputExt, std::string AOutputExt, const std::string& AReportExts,
                           std::string AName, std::string ACaption, std::string ADescription,
                           std::string AnApplicationName, std::string AnApplicationPath,
                           rtl::IOrlixDriver* ADriver);
  ~TFlowStage_VendorProcess() override;

  const std::string& ApplicationName() const { return FApplicationName; }
  const std::string& ApplicationPath() const { return FApplicationPath; }
  const std::string& InputExt() const { return FInputExt; }
  const std::string& OutputExt() const { return FOutputExt; }
  // The vendor stages change their tool and extensions as the project and the tool version ask.
  void SetApplicationName(std::string AName) { FApplicationName = std::move(AName); }
  void SetApplicationPath(std::string APath) { FApplicationPath = std::move(APath); }
  void SetInputExt(std::string AExt) { FInputExt = std::move(AExt); }
  void SetOutputExt(std::string AExt) { FOutputExt = std::move(AExt); }
  bool ErrorsOccurred() const { return FErrorsOccurred; }
  classlib::TStringList& MessagesToIgnore() { return FMessagesToIgnore; }
  classlib::TStringList& ReportExts() { return FReportExts; }
  rtl::IOrlixDriver* Driver() const { return FDriver.Get(); }
  TFPGAOptions& Options() { return FOptions; }
  // The driver's device name; empty without a driver.
  std::string DeviceName();
  std::string ConstraintsExt;

  // The virtuals the vendor stages override.
  virtual bool ShouldIgnoreLine(const std::string& ALine);
  virtual TReportLevel ProcessReportLine(const std::string& S);
  virtual std::string InputFile();
  virtual std::string OutputFile();
  virtual bool SetCommands(std::vector<std::string>& Commands);
  // The tool's arguments as a person would type them in a shell (each quoted where it needs it); writes the
  // command file as Arguments does.
  virtual std::string Parameters();
  // The arguments the tool gets, each exactly as its file name or value is: the templates are split into
  // words before the values go in, so that no value is ever split or changed. Writes the command file.
  virtual std::vector<std::string> Arguments();
  virtual std::string ReplaceLine(const std::string& ALine) { return ALine; }
  virtual std::string GetStartupClock() { return {}; }
  virtual std::string GetUserID() { return "0xFFFFFFFF"; }
  virtual std::string DefaultOptionsFileName() { return {}; }
  virtual std::string ConstraintsFile_Merged();
  virtual std::string ConstraintsFile_Build();
  virtual void LoadDefaultOptions();
  virtual void LoadProjectOptions();
  virtual void MergeConstraintFiles();
  // Where the vendor's tools are looked for (said when the tool was not found); empty for a stage whose
  // script named its tool.
  virtual std::string ToolsPlace() { return {}; }

  // The name the old output is kept under while the tool writes a new one: "top.bit" gives "top.~.bit".
  static std::string BackupFileName(const std::string& AOutputFile);

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
  std::string DoInputDescription() override;
  std::string DoOutputDescription() override;
  void DoStop() override;
  void DoProjectChanged(const std::string& AProjectPath) override;
  bool DoCanEditProperties() override { return FOptions.Count() > 0; }
  void DoEditProperties() override;
  int32_t DoReportCount() override;
  std::string DoReportPath(int32_t AIndex) override;
  bool DoOutputExists() override;
  TDateTime DoOutputTime() override;

 protected:
  // Runs the stage's tool in the input's folder with the option set's parameters, with the busy cursor: the
  // tool's exit code.
  int32_t RunTool();
  // One text of the stage's driver; empty without one.
  std::string DriverText(HRESULT (rtl::IDeviceInformation::*Method)(std::string&)) {
    return DeviceText(Driver(), Method);
  }
  // The tool's run with its report: the report is deleted first and its summary sent after the run.
  TFlowRunResult RunWithReport(IProcessFlowRunner* Runner, const std::string& Report,
                               TSummaryLines (*Summary)(std::string_view));
  // How macro values go into the line ReplaceLine fills: as literal Tcl words while SetCommands fills a
  // Tcl command file, as literal argument pieces while Arguments fills the parameters, else as they are.
  TValueForm ValueForm() const { return FValueForm; }
  // A macro's value in that form (an empty value stays empty in a Tcl command file).
  std::string MacroValue(const std::string& Value) const;
  // Runs a tool with these arguments in Folder, its lines going to ProcessReportLine; Stop ends it. The
  // tool's exit code.
  int32_t RunConsoleTool(const std::string& Path, const std::vector<std::string>& Args, const std::string& Folder);

 private:

  std::string FApplicationName, FApplicationPath, FInputExt, FOutputExt;
  classlib::TStringList FReportExts;
  classlib::TStringList FMessagesToIgnore;
  std::vector<std::string> FIgnoreUpper;  // upper-cased once, not per line
  void UpperCaseIgnoreList();
  classlib::IPtr<rtl::IOrlixDriver> FDriver;
  TFPGAOptions FOptions;
  rtl::TConsoleAppWrapper* FTool = nullptr;  // only while the tool runs
  bool FErrorsOccurred = false;
  TValueForm FValueForm = TValueForm::Text;
};

}  // namespace fpga
