/*
 * Runs one external command-line tool as a stage of a build flow and judges the result by the
 * output file it leaves. ExecuteStage moves the old output aside and calls RunTool, which gets its
 * words from Arguments and hands them to RunConsoleTool; each line the tool prints comes back
 * through ProcessReportLine, which sets the error flag that ExecuteStage reads at the end. Options
 * come from a defaults file and then from the project's storage, and fill both the tool's
 * arguments and an optional command file. The free functions look up files with case ignored and
 * ask the host for its services through replaceable sources, which are shared by all stages.
 */
#include "fpga/vendor_process.h"

#include <csignal>
#include <optional>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/process.h"
#include "rtl/console_app_wrapper.h"
#include "fpga/fpga_options_model.h"
#include "rtl/file_lock.h"
#include "rtl/folders.h"
#include "rtl/host_modules.h"
#include "rtl/message_dialogs.h"
#include "rtl/tool_locators.h"

namespace fpga {

using classlib::IPtr;
using classlib::OleCheck;
using namespace rtl;

QL_DEFINE_CLASS(TFlowStage_VendorProcess, TProcessFlowStage)

namespace {
TSynthesizerSource gSynthesizerSource;
}

void SetSynthesizerSource(TSynthesizerSource Source) { gSynthesizerSource = std::move(Source); }

// The source is asked anew on every call and nothing is cached here, so a newly installed source
// takes effect at once.
IPtr<IVHDLSynthesizer> FlowSynthesizer() { return gSynthesizerSource ? gSynthesizerSource() : GetVHDLSynthesizer(); }

void SendReportSummary(IProcessFlowRunner* Runner, const std::string& ReportPath,
                       TSummaryLines (*Summary)(std::string_view)) {
  // The name found on disk, not the one asked for, goes out with each summary line, so the path is
  // right even when the tool wrote it in another case.
  std::string found = FindFileIgnoringCase(ReportPath);
  if (found.empty() || !Runner) return;
  classlib::TStringList text;
  text.LoadFromFile(found);
  for (const auto& line : Summary(text.Text()))
    OleCheck(Runner->AddSummaryLine(line.Section, line.Key, line.Value, found));
}

void DeleteFileIgnoringCase(const std::string& Path) {
  // Searching again after each deletion catches several files that differ only in case, such as
  // "top.rpt" and "TOP.RPT". A deletion that fails has to throw, because the same file would
  // otherwise be found again forever.
  for (std::string found = FindFileIgnoringCase(Path); !found.empty(); found = FindFileIgnoringCase(Path))
    if (!classlib::DeleteFile(found)) throw classlib::Exception("Cannot delete \"" + found + "\"");
}

std::string ReplaceText(std::string_view S, std::string_view Old, std::string_view New) {
  return ReplaceMacroText(S, Old, New);
}

namespace {
TDeviceFamilySource gDeviceFamilySource;
TWorkbenchSource gWorkbenchSource;
}  // namespace

void SetWorkbenchSource(TWorkbenchSource Source) { gWorkbenchSource = std::move(Source); }

IPtr<IOrlixWorkbench> FlowWorkbench() {
  if (gWorkbenchSource) return gWorkbenchSource();
  IPtr<IOrlixWorkbench> workbench;
  OleCheck(GetOrlixWorkbench(workbench));
  return workbench;
}

void SetDeviceFamilySource(TDeviceFamilySource Source) { gDeviceFamilySource = std::move(Source); }

// An installed source replaces the device manager completely, with no fallback when it returns
// nil. A failing result from the host raises through OleCheck, while a manager without the family
// interface gives nil.
IPtr<IDeviceFamily> FindDeviceFamily(const std::string& FamilyName) {
  if (gDeviceFamilySource) return gDeviceFamilySource(FamilyName);
  IPtr<IDeviceManager> manager;
  OleCheck(GetDeviceManager(manager));
  IPtr<IDeviceFamilyManager> families = classlib::Supports<IDeviceFamilyManager>(manager.Get());
  IPtr<IDeviceFamily> family;
  if (families) OleCheck(families->GetFamily(FamilyName, family));
  return family;
}

// The getter is passed as a member pointer, so one null test and one result check serve every text
// a device offers.
std::string DeviceText(IDeviceInformation* Info, HRESULT (IDeviceInformation::*Method)(std::string&)) {
  std::string text;
  if (Info) OleCheck((Info->*Method)(text));
  return text;
}

std::string DriverDeviceFamily(IOrlixDriver* Driver) {
  std::string name;
  if (!Driver) return name;
  IPtr<IOrlixDevice> device;
  OleCheck(Driver->GetOrlixDevice(device));
  if (device)
    OleCheck(device->GetFamilyName(name));
  else
    OleCheck(Driver->GetFamilyName(name));
  return name;
}

std::string FamilyString(IDeviceFamily* Family, const std::string& Key, const std::string& Default) {
  // Staying false without a family lets the single test below cover both a missing family and a
  // missing key.
  bool valid = false;
  if (Family) OleCheck(Family->IsKeyValidForString(Key, valid));
  if (!valid) return Default;
  std::string value;
  OleCheck(Family->GetStringValueByKey(Key, value));
  return value;
}

std::string CurrentSynthesizerName(IProject* Project) {
  std::string name;
  if (!Project) return name;
  if (IPtr<IVHDLSynthesizer> synthesizer = FlowSynthesizer()) OleCheck(synthesizer->VHDL_GetCurrentSynthesizer(Project, name));
  return name;
}

std::string FindFileIgnoringCase(const std::string& Path) {
  return FindFileInFolder(classlib::ExtractFilePath(Path), classlib::ExtractFileName(Path));
}

TFlowStage_VendorProcess::TFlowStage_VendorProcess(std::string AInputExt, std::string AOutputExt,
                                                   const std::string& AReportExts, std::string AName,
                                                   std::string ACaption, std::string ADescription,
                                                   std::string AnApplicationName, std::string AnApplicationPath,
                                                   IOrlixDriver* ADriver)
    : TProcessFlowStage(std::move(AName), std::move(ACaption), std::move(ADescription)),
      FApplicationName(std::move(AnApplicationName)),
      FApplicationPath(std::move(AnApplicationPath)),
      FInputExt(std::move(AInputExt)),
      FOutputExt(std::move(AOutputExt)),
      FDriver(ADriver) {
  FReportExts.SetCommaText(AReportExts);
  std::string ignoreFile = SpecialFolder_QuorinSystem() + "FPGAMessagesToIgnore.txt";
  if (classlib::FileExists(ignoreFile)) FMessagesToIgnore.LoadFromFile(ignoreFile);
  // Called by hand because the handler below is not yet installed while the file loads. Without a
  // file it leaves an empty list, and ShouldIgnoreLine then returns early.
  UpperCaseIgnoreList();
  // a script may change the list: the upper-cased copy follows it
  FMessagesToIgnore.OnChange = [this](classlib::TStringList*) { UpperCaseIgnoreList(); };
}

void TFlowStage_VendorProcess::UpperCaseIgnoreList() {
  FIgnoreUpper.clear();
  // Empty entries are left out because an empty text is found in every string, so one blank line
  // in the list would silence all messages.
  for (int i = 0; i < FMessagesToIgnore.Count(); ++i)
    if (!FMessagesToIgnore[i].empty()) FIgnoreUpper.push_back(classlib::UpperCase(FMessagesToIgnore[i]));
}

TFlowStage_VendorProcess::~TFlowStage_VendorProcess() = default;

std::string TFlowStage_VendorProcess::BackupFileName(const std::string& AOutputFile) {
  return classlib::ChangeFileExt(AOutputFile, ".~" + classlib::ExtractFileExt(AOutputFile));
}

bool TFlowStage_VendorProcess::ShouldIgnoreLine(const std::string& ALine) {
  if (FIgnoreUpper.empty()) return false;
  std::string line = classlib::UpperCase(ALine);
  for (const auto& entry : FIgnoreUpper)
    if (line.find(entry) != std::string::npos) return true;
  return false;
}

// Sorts one line of tool output. The ignore list is asked first, so a listed text suppresses even
// an error and keeps it from failing the run; the line is still shown. Otherwise only the start of
// the trimmed line counts: "  Error: no pin" is an error, "Found 0 errors" is plain output.
// Without a workspace plain lines are dropped, but errors and warnings are still reported.
TReportLevel TFlowStage_VendorProcess::ProcessReportLine(const std::string& S) {
  IPtr<IWorkspace> workspace = FlowWorkspace();
  auto outputLine = [&] {
    if (workspace) OleCheck(workspace->DM_AddOutputLine(S, false));
  };
  if (ShouldIgnoreLine(S)) {
    outputLine();
    return eReportLevelNoReport;
  }
  std::string t = classlib::UpperCase(classlib::Trim(S));
  bool error = t.compare(0, 5, "ERROR") == 0;
  bool warning = !error && t.compare(0, 7, "WARNING") == 0;
  if (!error && !warning) {
    outputLine();
    return eReportLevelNoReport;
  }
  // The message leads back to where its line sits in the output panel.
  int32_t position = 0;
  // The count is taken before the message is reported, since the position has to be the end of the
  // panel as it stands now.
  if (workspace) OleCheck(workspace->DM_GetOutputCharCount(position));
  std::string params = classlib::Format("ShowInOutput=%d", {position});
  if (error) {
    ReportError(S, 0, "Brackwold:View", params);
    // ExecuteStage turns this flag into a failure even when the output file was written.
    FErrorsOccurred = true;
    return eReportLevelError;
  }
  ReportWarning(S, 0, "Brackwold:View", params);
  return eReportLevelWarning;
}

std::string TFlowStage_VendorProcess::InputFile() { return classlib::ChangeFileExt(BasePath(), FInputExt); }
std::string TFlowStage_VendorProcess::OutputFile() { return classlib::ChangeFileExt(BasePath(), FOutputExt); }

std::string TFlowStage_VendorProcess::DeviceName() {
  std::string name;
  if (FDriver) OleCheck(FDriver->GetDeviceName(name));
  return name;
}

namespace {
// Sets a stage's value form for a scope.
struct TValueFormScope {
  TValueForm& Form;
  TValueForm Saved;
  TValueFormScope(TValueForm& AForm, TValueForm Now) : Form(AForm), Saved(AForm) { Form = Now; }
  // Restoring in the destructor brings the earlier form back also when a ReplaceLine override
  // throws.
  ~TValueFormScope() { Form = Saved; }
};
}  // namespace

std::string TFlowStage_VendorProcess::MacroValue(const std::string& Value) const {
  // Returned before FormValue sees it, so an empty macro leaves nothing in the Tcl line.
  if (Value.empty() && FValueForm == TValueForm::TclWord) return Value;
  return FormValue(FValueForm, Value);
}

// Fills Commands with the lines of the command file; the result tells Arguments whether to write
// that file. Option values get their form through the parameter of BuildCommandLines, macro values
// through FValueForm while ReplaceLine runs, so both must be given the same form.
bool TFlowStage_VendorProcess::SetCommands(std::vector<std::string>& Commands) {
  Commands.clear();
  // The file's name is a template too (Actel's is a macro alone): a Tcl file is known by the name it gets.
  bool tcl = classlib::SameText(classlib::ExtractFileExt(ReplaceLine(FOptions.CommandFileName)), ".tcl");
  TValueForm values = tcl ? TValueForm::TclWord : TValueForm::Text;
  bool result = FOptions.BuildCommandLines(Commands, DeviceName(), values);
  // Opened only after the file's name has been filled above, because that name is a path and must
  // not be formed as a Tcl word.
  TValueFormScope form(FValueForm, values);
  for (auto& line : Commands) line = ReplaceLine(line);
  return result;
}

std::vector<std::string> TFlowStage_VendorProcess::Arguments() {
  std::vector<std::string> commands;
  // The command file is written before the argument form is set below, so its name is filled with
  // the form in force on entry, which is plain text in a normal run.
  if (SetCommands(commands)) {
    classlib::TStringList file;
    file.AddStrings(commands);
    SaveStringListToFile(file, classlib::IncludeTrailingPathDelimiter(classlib::ExtractFilePath(InputFile())) +
                                   ReplaceLine(FOptions.CommandFileName));
  }
  TValueFormScope form(FValueForm, TValueForm::Argument);
  std::vector<std::string> texts;
  FOptions.BuildScript(texts, DeviceName(), TValueForm::Argument);
  std::string result;
  // Trimming and joining with one blank keeps the pieces apart: "-a " and " -b" give " -a -b".
  for (const auto& text : texts) result += " " + classlib::Trim(text);
  // Macros are filled before the split, so their values must go in through MacroValue; in the
  // argument form they are marked as literals and a blank inside a value does not cut it in two.
  return SplitToolArguments(ReplaceLine(result));
}

std::string TFlowStage_VendorProcess::Parameters() { return platform::ShellCommandLine(Arguments()); }

void TFlowStage_VendorProcess::LoadDefaultOptions() {
  std::string name = DefaultOptionsFileName();
  if (!name.empty()) FOptions.LoadFromXmlFile(SpecialFolder_QuorinSystem() + name);
}

void TFlowStage_VendorProcess::LoadProjectOptions() {
  // Defaults go in first so that the project's stored values are laid over them. The section key
  // is the stage name joined to the application name and must be built the same way in
  // DoEditProperties; changing the application name therefore moves the stage to another section.
  LoadDefaultOptions();
  if (IPtr<IProject> project = GetFlowProject()) FOptions.LoadFromProject(project.Get(), Name() + FApplicationName);
}

namespace {

// The entries a section of the project's storage holds for an option set (none: nullopt), so that values
// stored for a save that then failed can be taken back.
using TStoredEntries = std::vector<std::pair<std::string, std::optional<std::string>>>;

TStoredEntries ReadStoredEntries(IProject* Project, const std::string& Section, TFPGAOptions& Options) {
  IPtr<IOptionsStorage> storage;
  OleCheck(Project->DM_OptionsStorage(storage));
  TStoredEntries entries;
  if (!storage) return entries;
  std::vector<std::string> names;
  for (int i = 0; i < Options.Count(); ++i) names.push_back(Options.Items(i)->Id);
  // This entry is not one of the set's items, so it is added by hand to be restored with them.
  names.push_back("AdvancedOptionsEnabled");
  for (const std::string& name : names) {
    // Two defaults tell an entry that is not there from one that holds either.
    std::string one, other;
    OleCheck(storage->GetExternalParameterValue(Section, name, "0", one));
    OleCheck(storage->GetExternalParameterValue(Section, name, "1", other));
    // A stored "1" reads as "1" both times and is kept; a missing entry reads "0" and then "1",
    // which differ, and becomes nullopt.
    entries.emplace_back(name, one == other ? std::optional<std::string>(one) : std::nullopt);
  }
  return entries;
}

void WriteStoredEntries(IProject* Project, const std::string& Section, const TStoredEntries& Entries) {
  IPtr<IOptionsStorage> storage;
  OleCheck(Project->DM_OptionsStorage(storage));
  if (!storage) return;
  for (const auto& [name, value] : Entries) {
    // Deleting first means that an entry which did not exist before the save is gone again, and
    // one that did is added back with its old value.
    OleCheck(storage->DeleteExternalParameter(Section, name));
    if (value) OleCheck(storage->AddExternalParameter(Section, name, *value));
  }
}

}  // namespace

void TFlowStage_VendorProcess::DoEditProperties() {
  IPtr<IProject> project = GetFlowProject();
  std::string key = Name() + FApplicationName;
  if (project) FOptions.LoadFromProject(project.Get(), key);
  // Only OK stores, and before the dialog closes: the host saves the project then, and a save that fails
  // takes the stored values back and leaves the dialog open. After Cancel the stored values are read again,
  // so that nothing edited lingers.
  const bool accepted = ShowFPGAOptionsDialog("Options for " + Name(), FOptions, DeviceName(), "", [&] {
    if (!project) return;
    // Must be read before SaveToProject overwrites the section, or there would be nothing to go
    // back to.
    const TStoredEntries before = ReadStoredEntries(project.Get(), key, FOptions);
    FOptions.SaveToProject(project.Get(), key);
    try {
      FlowOptionsStored(project.Get());
    } catch (...) {
      WriteStoredEntries(project.Get(), key, before);
      // Passing the exception on is what tells the dialog that the save failed.
      throw;
    }
  });
  if (project && !accepted) FOptions.LoadFromProject(project.Get(), key);
}

void TFlowStage_VendorProcess::DoProjectChanged(const std::string& AProjectPath) {
  TProcessFlowStage::DoProjectChanged(AProjectPath);
  LoadProjectOptions();
}

std::string TFlowStage_VendorProcess::ConstraintsFile_Merged() {
  return classlib::ChangeFileExt(BasePath(), ConstraintsExt);
}
std::string TFlowStage_VendorProcess::ConstraintsFile_Build() {
  // The suffix goes in together with the extension: with ".abc" the name ends in "_BUILD.abc".
  return classlib::ChangeFileExt(BasePath(), "_BUILD" + ConstraintsExt);
}

// Joins the project's constraint documents, in project order, and then the build file, so the
// build's lines come last. Texts are read from disk. Without a project nothing is written; with
// one the merged file is written even when no constraints were found, which replaces what an
// earlier run left.
void TFlowStage_VendorProcess::MergeConstraintFiles() {
  IPtr<IProject> project = GetFlowProject();
  if (!project) return;
  classlib::TStringList merged;
  int32_t count = 0;
  OleCheck(project->DM_LogicalDocumentCount(count));
  for (int32_t i = 0; i < count; ++i) {
    IPtr<IDocument> document;
    OleCheck(project->DM_LogicalDocuments(i, document));
    std::string path;
    OleCheck(document->DM_FullPath(path));
    if (!classlib::SameText(classlib::ExtractFileExt(path), ConstraintsExt)) continue;
    classlib::TStringList text;
    text.LoadFromFile(path);
    merged.AddStrings(text);
  }
  std::string build = FindFileIgnoringCase(ConstraintsFile_Build());
  if (!build.empty()) {
    classlib::TStringList text;
    text.LoadFromFile(build);
    merged.AddStrings(text);
  }
  SaveStringListToFile(merged, ConstraintsFile_Merged());
}

std::string TFlowStage_VendorProcess::DoInputDescription() { return classlib::ExtractFileName(InputFile()); }
std::string TFlowStage_VendorProcess::DoOutputDescription() { return classlib::ExtractFileName(OutputFile()); }

void TFlowStage_VendorProcess::DoStop() {
  TProcessFlowStage::DoStop();
  // The pointer is set only inside RunConsoleTool, so a stop at another moment goes to the base
  // class alone. ExecuteStage looks at StopRequested once the tool has returned.
  if (FTool) FTool->Terminate();
}

// Child stages are counted after the stage's own reports, but DoReportPath knows only the latter:
// with two extensions and one child the count is 3, and index 2 gives an empty path.
int32_t TFlowStage_VendorProcess::DoReportCount() { return FReportExts.Count() + DoGetChildStageCount(); }

std::string TFlowStage_VendorProcess::DoReportPath(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= FReportExts.Count()) return {};
  std::string wanted = classlib::ChangeFileExt(BasePath(), FReportExts[AIndex]);
  std::string found = FindFileIgnoringCase(wanted);
  // A report not yet written still gets a path, the one it is expected under.
  return found.empty() ? wanted : found;
}

bool TFlowStage_VendorProcess::DoOutputExists() { return !FindFileIgnoringCase(OutputFile()).empty(); }

TDateTime TFlowStage_VendorProcess::DoOutputTime() {
  std::string found = FindFileIgnoringCase(OutputFile());
  return found.empty() ? 0 : FileTimeOrZero(found);
}

int32_t TFlowStage_VendorProcess::RunConsoleTool(const std::string& Path, const std::vector<std::string>& Args,
                                                 const std::string& Folder) {
  // The tool gets its own folder; ours never changes, so a failed start leaves it as it was.
  rtl::TConsoleAppWrapper tool(
      Path, platform::ShellCommandLine(Args), "", Folder,
      [this](const std::string& line) { ProcessReportLine(line); }, [](const std::string&) {}, true, true);
  tool.Arguments = Args;
  // The tool must not outlive whoever runs the flow, however that ends (kill -9 included).
  tool.ParentDeathSignal = SIGTERM;
  // This points to a local object, so it has to be cleared on both ways out, or a later DoStop
  // would call into a destroyed wrapper.
  FTool = &tool;
  int32_t code = 0;
  try {
    code = tool.Run(rtl::TConsoleAppWrapper::cNoTimeout, false);
  } catch (...) {
    FTool = nullptr;
    throw;
  }
  FTool = nullptr;
  return code;
}

TFlowRunResult TFlowStage_VendorProcess::RunWithReport(IProcessFlowRunner* Runner, const std::string& Report,
                                                       TSummaryLines (*Summary)(std::string_view)) {
  // An old report left in place would have its summary sent as if this run had made it, should the
  // tool stop before writing one.
  DeleteFileIgnoringCase(Report);
  // The qualified name bypasses virtual dispatch, so an ExecuteStage override can call
  // RunWithReport without calling itself. The summary is sent after failed and cancelled runs too,
  // if the report exists.
  TFlowRunResult result = TFlowStage_VendorProcess::ExecuteStage(Runner);
  SendReportSummary(Runner, Report, Summary);
  return result;
}

int32_t TFlowStage_VendorProcess::RunTool() {
  BeginHourGlass();
  // The destructor takes the busy cursor away on every exit, including the exceptions thrown
  // below.
  struct TEnd {
    ~TEnd() { EndHourGlass(); }
  } end;
  ReportProgress("Running " + FApplicationName + "...", 2);
  // A tool that is not installed: which one, and where it would have been found.
  if (FApplicationPath.empty()) {
    const std::string place = ToolsPlace();
    throw classlib::Exception("Cannot run " + FApplicationName + ": the tool is not installed" +
                              (place.empty() ? std::string() : ", it is looked for " + place));
  }
  // Built once and used for both the shown line and the run, because each call writes the command
  // file again.
  std::vector<std::string> arguments = Arguments();
  AddOutputLine("    Parameters: " + platform::ShellCommandLine(arguments));
  return RunConsoleTool(FApplicationPath, arguments, classlib::ExtractFilePath(InputFile()));
}

// Moves any old output aside so that a file found afterwards must come from this run. Success
// needs that file and no reported error; the tool's exit code is not consulted, and warnings do
// not count.
TFlowRunResult TFlowStage_VendorProcess::ExecuteStage(IProcessFlowRunner*) {
  FErrorsOccurred = false;
  std::string output = FindFileIgnoringCase(OutputFile());
  if (!output.empty()) {
    std::string backup = BackupFileName(output);
    std::string old = FindFileIgnoringCase(backup);
    // An older backup is removed to free the name for the rename. A failure here is not checked by
    // itself; it is the rename below that raises if the output cannot be moved.
    if (!old.empty()) classlib::DeleteFile(old);
    if (!classlib::RenameFile(output, backup))
      throw classlib::Exception("Cannot move \"" + output + "\" aside to \"" + backup + "\"");
  }
  RunTool();

  // Tested before the output, so a stopped tool that had already written its file, or had not,
  // counts as cancelled and not as success or failure.
  if (StopRequested()) return eFlowRun_Cancelled;
  TFlowRunResult result;
  if (DoOutputExists()) {
    result = FErrorsOccurred ? eFlowRun_Failure : eFlowRun_Success;
    if (result == eFlowRun_Success)
      ReportProgress(FApplicationName + " - Completed Successfully", 2);
    else
      ReportInfo(FApplicationName + " - Errors Occurred");
  } else {
    ReportInfo(FApplicationName + " - Failed To Generate File : " + classlib::ExtractFileName(OutputFile()));
    result = eFlowRun_Failure;
  }
  AddSeparatorLine();
  return result;
}

}  // namespace fpga
