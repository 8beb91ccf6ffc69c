/*
 * Runs the vendor's design tool as a chain of five stages, from netlist translation to the STAPL
 * programming file, and builds the flows that hold them. A derived stage mostly sets its
 * extensions, marker and state indexes; the common stage then prepares the input, runs the tool,
 * checks for the tool's own output and writes a marker file. The hooks have a fixed order:
 * PostProcess before the tool, StagePostProcess after a good run. Values gathered in the first
 * hook reach the script through ReplaceLine. The EDIF updater library is shared state of the whole
 * module, held in two static pointers.
 */
#include "fpga/actel_fpga.h"

#include <dlfcn.h>

#include "classlib/date_time.h"
#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/device_routines.h"
#include "rtl/file_lock.h"
#include "rtl/folders.h"
#include "rtl/host_api.h"
#include "rtl/tool_locators.h"

namespace fpga {

using classlib::IPtr;
using classlib::MakeInterfaced;
using classlib::OleCheck;
using namespace rtl;

QL_DEFINE_CLASS(TFlowStage_ACTEL_VendorProcess, TFlowStage_VendorProcess)
QL_DEFINE_CLASS(TFlowStage_ACTEL_TranslateDesign, TFlowStage_ACTEL_VendorProcess)
QL_DEFINE_CLASS(TFlowStage_ACTEL_MapDesign, TFlowStage_ACTEL_VendorProcess)
QL_DEFINE_CLASS(TFlowStage_ACTEL_FitDesign, TFlowStage_ACTEL_VendorProcess)
QL_DEFINE_CLASS(TFlowStage_ACTEL_TimingRpt, TFlowStage_ACTEL_VendorProcess)
QL_DEFINE_CLASS(TFlowStage_ACTEL_CreateSTAPLFile, TFlowStage_ACTEL_VendorProcess)
QL_DEFINE_CLASS(TProcessFlow_ACTEL_ProASICPlus, TProcessFlowCategory)
QL_DEFINE_CLASS(TProcessFlow_ACTELFPGA, TProcessFlowCategory)
QL_DEFINE_CLASS(TProcessFlow_ACTELCPLD, TProcessFlowCategory)

const char* const cActelDesignStates[7] = {"SETUP_DESIGN", "DEVICE_SELECTION", "NETLIST_IMPORT", "COMPILE",
                                           "LAYOUT",       "BACKANNOTATE",     "PROGRAMMING_FILE"};

namespace {

// Moves an existing file aside under its backup name, an older backup deleted first.
void MoveAside(const std::string& Path, const std::string& Backup) {
  // The search ignores case and yields the name as it stands on disk, so a tool that writes
  // "TOP.DAT" where "top.dat" was asked for is still caught. No such file means there is nothing
  // to do.
  std::string found = FindFileIgnoringCase(Path);
  if (found.empty()) return;
  // The old backup goes first, again in any case of its name; a rename alone would leave a backup
  // in another spelling lying beside the new one.
  DeleteFileIgnoringCase(Backup);
  if (!classlib::RenameFile(found, Backup))
    throw classlib::Exception("Cannot move \"" + found + "\" aside to \"" + Backup + "\"");
}

using TUpdateEDIF = bool(const char* Folder, const char* Files, const char* TopFile);
// Handle of the loaded library; null means not loaded, and LoadPennick then tries again.
void* gPennick = nullptr;
// Entry point inside that library, valid only while the handle is open. It can be null with the
// library loaded, when the symbol was not found.
TUpdateEDIF* gUpdateEDIF = nullptr;

}  // namespace

// ---------------------------------------------------------------- routines

std::string CopyCoreMP7File(const std::string& ATargetFolder, const std::string& AFamilyName,
                            const std::string& ABaseName) {
  // For the base name "top" this gives "top_coremp7.cdb", looked up in the subfolder named after
  // the family.
  std::string name = ABaseName + "_coremp7.cdb";
  std::string source =
      classlib::IncludeTrailingPathDelimiter(SpecialFolder_QuorinLibraryEDIF()) + "Actel/" + AFamilyName + "/" + name;
  // Families without such a core file are a normal case, so the answer is an empty name and not an
  // exception.
  if (!classlib::FileExists(source)) return {};
  std::string target = classlib::IncludeTrailingPathDelimiter(ATargetFolder) + name;
  VFS_CopyFile(source, target);
  return target;
}

// True means that the library is open, not that its entry point was found:
// UpdateEDIFForACTELFlavor tests the function pointer itself. A failed attempt leaves the handle
// null, so a later call searches and opens again.
bool LoadPennick() {
  if (gPennick) return true;
  // Only the installation's own copy: a library of that name elsewhere (the current folder) is never loaded.
  std::string path = FindFileInFolder(SpecialFolder_QuorinSystem(), "Pennick.so");
  if (path.empty()) return false;
  // RTLD_NOW resolves the library's function references at once, so an unmet dependency fails here
  // and not in the middle of a stage. RTLD_LOCAL keeps its symbols from serving libraries loaded
  // later.
  gPennick = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!gPennick) return false;
  gUpdateEDIF = reinterpret_cast<TUpdateEDIF*>(dlsym(gPennick, "UpdateEDIFForACTELFlavor"));
  return true;
}

// Both pointers are cleared together, since the function's address is dead once the library is
// closed. Afterwards the update answers false until LoadPennick has run again, and a second unload
// does nothing.
void UnloadPennick() {
  if (gPennick) dlclose(gPennick);
  gPennick = nullptr;
  gUpdateEDIF = nullptr;
}

// The strings stay owned by the caller and are lent to the library only for the length of the
// call.
bool UpdateEDIFForACTELFlavor(const std::string& Folder, const std::string& Files, const std::string& TopFile) {
  return gUpdateEDIF && gUpdateEDIF(Folder.c_str(), Files.c_str(), TopFile.c_str());
}

// ---------------------------------------------------------------- the Actel stage

TFlowStage_ACTEL_VendorProcess::TFlowStage_ACTEL_VendorProcess(std::string AInputExt, std::string AOutputExt,
                                                               const std::string& AReportExts, std::string AName,
                                                               std::string ACaption, std::string ADescription,
                                                               std::string AnApplicationName,
                                                               std::string AnApplicationPath, IOrlixDriver* ADriver)
    : TFlowStage_VendorProcess(std::move(AInputExt), std::move(AOutputExt), AReportExts, std::move(AName),
                               std::move(ACaption), std::move(ADescription), std::move(AnApplicationName),
                               std::move(AnApplicationPath), ADriver) {}

std::string TFlowStage_ACTEL_VendorProcess::BaseWithoutExt() { return classlib::ChangeFileExt(BasePath(), ""); }

// With the base path "/work/top.edf" and the marker "map_design" the result is
// "/work/top_map_design.out". The markers must differ between stages, because all of them write
// into the same project folder.
std::string TFlowStage_ACTEL_VendorProcess::OutputFile() {
  return classlib::Format("%s%s_%s.out", {classlib::ExtractFilePath(BasePath()),
                                          classlib::ExtractFileName(BaseWithoutExt()), Marker});
}

std::string TFlowStage_ACTEL_VendorProcess::ACTELInputFile() { return classlib::ChangeFileExt(BasePath(), InputExt()); }
std::string TFlowStage_ACTEL_VendorProcess::ACTELOutputFile() { return classlib::ChangeFileExt(BasePath(), OutputExt()); }
// Both descriptions go through the virtual file methods, so a stage that overrides ACTELOutputFile
// shows its own name here without further code.
std::string TFlowStage_ACTEL_VendorProcess::DoInputDescription() { return classlib::ExtractFileName(ACTELInputFile()); }
std::string TFlowStage_ACTEL_VendorProcess::DoOutputDescription() { return classlib::ExtractFileName(ACTELOutputFile()); }

// Without a driver the family stays nil and "PA" is handed over as the default. The timing stage
// also picks its report format by this name.
std::string TFlowStage_ACTEL_VendorProcess::DesignerFamilyName() {
  IPtr<IDeviceFamily> family;
  if (Driver()) family = FindDeviceFamily(DriverDeviceFamily(Driver()));
  return FamilyString(family.Get(), "DesignerFamilyName", "PA");
}

// Puts the stage's values into one line of a template. The tables of names and states are filled
// from the current driver and the two state indexes on each call, so nothing is remembered between
// lines except ScriptName.
std::string TFlowStage_ACTEL_VendorProcess::ReplaceLine(const std::string& ALine) {
  std::string name = classlib::ExtractFileName(BaseWithoutExt());
  // The middle part is the literal "create_design" and not the stage's marker: for "top" the name
  // is "top_create_design.tcl" in every stage. It is set here because one of the macros below
  // needs it.
  ScriptName = classlib::Format("%s_%s.tcl", {name, "create_design"});
  // Several macros share the two indexes, and a template uses those that suit its stage. With A =
  // 3 and B = 2 the compiled state becomes "COMPILE" and the imported state "NETLIST_IMPORT"; with
  // A = 4 and B = 5 the layout state becomes "LAYOUT" and the backannotate state "BACKANNOTATE".
  const std::pair<const char*, std::string> macros[] = {
      {".ReplaceProjectName", name},
      {".ReplaceFamilyName", DesignerFamilyName()},
      {".ReplaceDieName", DriverText(&IDeviceInformation::GetBaseName)},
      {".ReplacePackageName", DriverText(&IDeviceInformation::GetPackageName)},
      {".ReplaceSpeedName", DriverText(&IDeviceInformation::GetSpeedGradeId)},
      {".ReplaceOutputExtension", OutputExt()},
      {".ReplaceACTELDesignerDBExt", ".ADB"},
      {".ReplaceSetupDesignState", cActelDesignStates[DesignStateB]},
      {".ReplaceDeviceSelectionState", cActelDesignStates[DesignStateA]},
      {".ReplaceTCLScriptName", ScriptName},
      {".ReplaceInputExtension", InputExt()},
      {".ReplaceNetImportedState", cActelDesignStates[DesignStateB]},
      {".ReplaceDesignCompiledState", cActelDesignStates[DesignStateA]},
      {".ReplaceLayoutDoneState", cActelDesignStates[DesignStateA]},
      {".ReplaceBackannotateDoneState", cActelDesignStates[DesignStateB]},
  };
  // In the Tcl command file every value goes in literally, in the parameters as one piece of an argument.
  std::string s = classlib::Trim(ALine);
  // The macros are replaced one after another in the same string, so a line may hold several of
  // them, and a line with none comes back merely trimmed.
  for (const auto& [macro, value] : macros) s = ReplaceText(s, macro, MacroValue(value));
  return s;
}

// The common run of a stage. Success needs both a zero exit code and the tool's output on disk;
// the marker is written only then.
TFlowRunResult TFlowStage_ACTEL_VendorProcess::ExecuteStage(IProcessFlowRunner*) {
  std::string folder = classlib::ExtractFilePath(BasePath());
  // Tested before anything is touched, so a refused run leaves an earlier marker and its backup as
  // they were.
  if (folder.find(' ') != std::string::npos) {
    ReportError(classlib::Format(
        "ERROR: ACTEL vendor tools don't allow spaces in the project path. Please move your project to a "
        "directory that doesn't contain spaces. The current directory is [%s]",
        {folder}));
    return eFlowRun_Failure;
  }
  // This hook runs before the tool: the map stage updates its EDIF files in it, and the STAPL
  // stage collects the names its script needs. Its answer is not used, so a false does not stop
  // the stage.
  PostProcess();
  std::string marker = OutputFile();
  // With the old marker out of the way, a run that fails or is cancelled leaves none behind that
  // could pass for a finished stage.
  MoveAside(marker, BackupFileName(marker));
  ReportInfo("Running " + ApplicationName() + " On " + ACTELInputFile());
  int32_t code = RunTool();
  // Asked before the exit code is judged, so that a tool stopped by the user is not reported as a
  // failure.
  if (StopRequested()) return eFlowRun_Cancelled;
  TFlowRunResult result;
  // ACTELOutputFile is virtual, so the fit and timing stages are checked against their own file
  // names.
  if (!FindFileIgnoringCase(ACTELOutputFile()).empty() && code == 0) {
    classlib::TStringList lines;
    std::string stars = classlib::StringOfChar('*', 57);
    lines.AddStrings({stars, "*", classlib::TimeToStr(classlib::Now()), "*", stars});
    SaveStringListToFile(lines, marker);
    ReportInfo(ApplicationName() + " - Completed Successfully");
    // Runs with the marker already in place; its answer does not change the result.
    StagePostProcess();
    result = eFlowRun_Success;
  } else {
    ReportError(ApplicationName() + " - Failed To Generate File : " + classlib::ExtractFileName(marker));
    result = eFlowRun_Failure;
  }
  AddSeparatorLine();
  return result;
}

// ---------------------------------------------------------------- the stages

TFlowStage_ACTEL_TranslateDesign::TFlowStage_ACTEL_TranslateDesign(IOrlixDriver* ADriver, const std::string& APath,
                                                                   const std::string& OutputExt)
    : TFlowStage_ACTEL_VendorProcess(".EDF", OutputExt, "", "Translate Design", "&Translate Design",
                                     "Create ACTEL design and set device", "designer", APath, ADriver) {
  // The indexes select "DEVICE_SELECTION" for A and "SETUP_DESIGN" for B. The constraint extension
  // depends on the family: ".GCF" for ProASICPlus in any case of the name, ".PDC" for the others.
  DefaultOptionsFile = "DefaultOptions_Actel_Translate.xml";
  DesignStateA = 1;
  DesignStateB = 0;
  Marker = "create_design";
  ConstraintsExt = classlib::SameText(DriverText(&IDeviceInformation::GetFamilyName), "ProASICPlus") ? ".GCF" : ".PDC";
}

TFlowRunResult TFlowStage_ACTEL_TranslateDesign::ExecuteStage(IProcessFlowRunner* Runner) {
  // Timing constraints first, then the stage's own; the own extension comes back on every way out.
  struct TRestore {
    // Ext refers to the stage's member while Saved is a copy, so the destructor still has the
    // original value when a merge throws after the change.
    std::string& Ext;
    std::string Saved;
    ~TRestore() { Ext = Saved; }
  } restore{ConstraintsExt, ConstraintsExt};
  ConstraintsExt = ".SDC";
  MergeConstraintFiles();
  ConstraintsExt = restore.Saved;
  MergeConstraintFiles();
  return TFlowStage_ACTEL_VendorProcess::ExecuteStage(Runner);
}

TFlowStage_ACTEL_MapDesign::TFlowStage_ACTEL_MapDesign(IOrlixDriver* ADriver, const std::string& APath,
                                                       const std::string& OutputExt)
    : TFlowStage_ACTEL_VendorProcess(".EDF", OutputExt, ".MAP.RPT", "Map Design", "&Map Design",
                                     "Compile ACTEL design", "designer", APath, ADriver) {
  // The indexes select "COMPILE" for A and "NETLIST_IMPORT" for B.
  DefaultOptionsFile = "DefaultOptions_Actel_MAP.xml";
  DesignStateA = 3;
  DesignStateB = 2;
  Marker = "map_design";
}

// Hands the project's EDIF files to the updater before the designer reads them. It answers false
// without the library or without a file list, and the run then goes on with the files as they are.
bool TFlowStage_ACTEL_MapDesign::PostProcess() {
  if (!LoadPennick()) return false;
  std::string folder = classlib::ExtractFilePath(InputFile());
  std::string name = classlib::ExtractFileName(BaseWithoutExt());
  std::string listFile = classlib::IncludeTrailingPathDelimiter(folder) + name + "_EDIFFiles.txt";
  std::string joined;
  if (classlib::FileExists(listFile)) {
    classlib::TStringList files;
    files.LoadFromFile(listFile);
    // The updater takes one comma-separated string: the lines "a.edf" and "b.edf" become
    // "a.edf,b.edf" after the last comma is dropped. A list with a single empty line ends up empty
    // and counts as no list.
    for (int i = 0; i < files.Count(); ++i) joined += files[i] + ",";
    if (!joined.empty()) joined.pop_back();
  }
  if (joined.empty()) return false;
  return UpdateEDIFForACTELFlavor(folder, joined, name + InputExt());
}

TFlowRunResult TFlowStage_ACTEL_MapDesign::ExecuteStage(IProcessFlowRunner* Runner) {
  std::string report = classlib::ChangeFileExt(InputFile(), ".map.rpt");
  // The old report is removed first, so that neither the check for the tool's output nor the
  // summary can pick up an earlier run's text.
  DeleteFileIgnoringCase(report);
  TFlowRunResult result = TFlowStage_ACTEL_VendorProcess::ExecuteStage(Runner);
  if (result == eFlowRun_Failure) return result;
  // The output extension tells the flows apart: ".MAP.RPT" gives the compile summary, and the
  // ".ADL" of the ProASICPlus flow gives the importer summary.
  SendReportSummary(Runner, report,
                    classlib::SameText(OutputExt(), ".Map.Rpt") ? ActelCompileSummary : ActelImporterSummary);
  return result;
}

TFlowStage_ACTEL_FitDesign::TFlowStage_ACTEL_FitDesign(IOrlixDriver* ADriver, const std::string& APath,
                                                       const std::string& OutputExt)
    : TFlowStage_ACTEL_VendorProcess(".ADL", OutputExt, ".FIT.RPT", "Place and Route", "&Place and Route",
                                     "Place and Route", "designer", APath, ADriver) {
  // The indexes select "LAYOUT" for A and "BACKANNOTATE" for B, as they do in the timing and STAPL
  // stages.
  DefaultOptionsFile = "DefaultOptions_Actel_PAR.xml";
  DesignStateA = 4;
  DesignStateB = 5;
  Marker = "fit_design";
}

// The name the common run looks for after the tool. With ".FIT.RPT" it is the plain "top.FIT.RPT";
// with the ".SDF" of the ProASICPlus flow it becomes "top-am.SDF".
std::string TFlowStage_ACTEL_FitDesign::ACTELOutputFile() {
  if (classlib::SameText(OutputExt(), ".FIT.RPT")) return classlib::ChangeFileExt(BasePath(), OutputExt());
  return classlib::Format("%s-am%s", {BaseWithoutExt(), OutputExt()});
}

TFlowStage_ACTEL_TimingRpt::TFlowStage_ACTEL_TimingRpt(IOrlixDriver* ADriver, const std::string& APath,
                                                       const std::string& OutputExt)
    : TFlowStage_ACTEL_VendorProcess(".SDF", OutputExt, ".TIMING.RPT", "Timing Analysis", "&Timing Analysis",
                                     "Timing Analysis", "designer", APath, ADriver) {
  DefaultOptionsFile = "DefaultOptions_Actel_Timing.xml";
  DesignStateA = 4;
  DesignStateB = 5;
  Marker = "create_timing";
}

// For "top" and ".RPT" this is "top.timing.RPT", the same file, apart from case, that ExecuteStage
// deletes before the run and summarizes after it.
std::string TFlowStage_ACTEL_TimingRpt::ACTELOutputFile() {
  return classlib::Format("%s.timing%s", {BaseWithoutExt(), OutputExt()});
}

TFlowRunResult TFlowStage_ACTEL_TimingRpt::ExecuteStage(IProcessFlowRunner* Runner) {
  // "PA" is also the default for a driver whose family gives no designer name, so such a device
  // gets the PA form of the summary.
  bool paForm = classlib::SameText(DesignerFamilyName(), "PA");
  std::string report = classlib::ChangeFileExt(InputFile(), ".timing.rpt");
  DeleteFileIgnoringCase(report);
  TFlowRunResult result = TFlowStage_ACTEL_VendorProcess::ExecuteStage(Runner);
  if (result == eFlowRun_Failure) return result;
  SendReportSummary(Runner, report, paForm ? ActelPATimingSummary : ActelClockDomainSummary);
  return result;
}

TFlowStage_ACTEL_CreateSTAPLFile::TFlowStage_ACTEL_CreateSTAPLFile(IOrlixDriver* ADriver, const std::string& APath,
                                                                   const std::string& OutputExt)
    : TFlowStage_ACTEL_VendorProcess(".SDF", OutputExt, "", "Make STAPL File", "&Make STAPL File", "Make STAPL File",
                                     "designer", APath, ADriver) {
  DefaultOptionsFile = "DefaultOptions_Actel_Stapl.xml";
  DesignStateA = 4;
  DesignStateB = 5;
  Marker = "create_stapl";
}

// The inherited step comes first and trims the line; the three values added here are those
// PostProcess collected for this run.
std::string TFlowStage_ACTEL_CreateSTAPLFile::ReplaceLine(const std::string& ALine) {
  std::string s = TFlowStage_ACTEL_VendorProcess::ReplaceLine(ALine);
  s = ReplaceText(s, ".ReplaceInitSvn", MacroValue(InitSvn));
  s = ReplaceText(s, ".ReplaceEfcFileName", MacroValue(EfcFileName));
  return ReplaceText(s, ".ReplaceNvmInstName", MacroValue(NvmInstName));
}

// Looks through the workbench's ports and their soft devices for the first core listed among the
// Wishbone processors, and derives the memory names from its designator. Later cores are not
// looked at.
bool TFlowStage_ACTEL_CreateSTAPLFile::PostProcess() {
  // A run without a processor core must not keep an earlier run's memory names.
  InitSvn = "false";
  EfcFileName.clear();
  NvmInstName.clear();
  IPtr<IOrlixWorkbench> workbench = FlowWorkbench();
  if (!workbench) return false;
  classlib::TStringList* cores = ProcessorCores_Wishbone32();
  int32_t ports = 0;
  OleCheck(workbench->GetOrlixPortCount(ports));
  for (int32_t p = 0; p < ports; ++p) {
    IPtr<IOrlixPort> port;
    OleCheck(workbench->GetOrlixPort(p, port));
    int32_t devices = 0;
    // A nil port leaves the count at zero, so the inner loop is skipped.
    if (port) OleCheck(port->GetSoftDeviceCount(devices));
    for (int32_t d = 0; d < devices; ++d) {
      IPtr<IDeviceLink> link;
      OleCheck(port->GetSoftDevice(d, link));
      IPtr<IOrlixCore> core;
      if (link) OleCheck(link->GetOrlixCore(core));
      if (!core) continue;
      std::string reference, designator;
      OleCheck(core->GetLibraryReference(reference));
      if (cores->IndexOf(reference) < 0) continue;
      OleCheck(core->GetComponentDesignator(designator));
      // For the designator "U1" the names are "Memory_U1_FB.efc" and
      // "U1_SubPart_BootMemory/PreloadData/NVM_Inst". The names are set in any case, but InitSvn
      // turns "true" only if the file is really in the project folder.
      EfcFileName = "Memory_" + designator + "_FB.efc";
      NvmInstName = designator + "_SubPart_BootMemory/PreloadData/NVM_Inst";
      if (classlib::FileExists(classlib::ExtractFilePath(BasePath()) + EfcFileName)) InitSvn = "true";
      return true;
    }
  }
  return true;
}

// Rewrites the STAPL file line by line. ProASICPlus parts get a separate "STAPLTemplate.txt" with
// placeholders and keep the tool's file; for other families the file itself is overwritten.
bool TFlowStage_ACTEL_CreateSTAPLFile::StagePostProcess() {
  std::string stapl = FindFileIgnoringCase(ACTELOutputFile());
  if (stapl.empty()) return false;
  classlib::TStringList lines, out;
  lines.LoadFromFile(stapl);
  bool proAsicPlus = classlib::SameText(DriverText(&IDeviceInformation::GetFamilyName), "ProASICPlus");
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    // The length of nine fits a bare statement such as "CRC 1A2B;", so a longer line that merely
    // mentions CRC is copied unchanged.
    bool crc = line.size() == 9 && line.find("CRC") != std::string::npos;
    if (!proAsicPlus) {
      out.Add(crc ? "CRC 0000;" : line);
    } else if (line.find("INTEGER freq =") != std::string::npos || line.find("INTEGER freq=") != std::string::npos) {
      out.Add(".ReplaceFrequency");
    } else if (line.find("BOOLEAN USE_RCK=") != std::string::npos) {
      out.Add(".ReplaceUseRCK");
    } else if (line.find("PROCEDURE INITIALIZE USES") != std::string::npos) {
      // The procedure's heading is kept and four lines follow it, such as "PREIR .ReplacePREIR;".
      // The placeholders stay in the template; nothing here fills them.
      out.Add(line);
      for (const char* part : {"PREIR", "POSTIR", "PREDR", "POSTDR"})
        out.Add(classlib::Format("%s %s;", {part, std::string(".Replace") + part}));
    } else {
      out.Add(crc ? "CRC 0000;" : line);
    }
  }
  SaveStringListToFile(out, proAsicPlus ? classlib::Format("%s%s", {classlib::ExtractFilePath(BasePath()),
                                                                    "STAPLTemplate.txt"})
                                        : stapl);
  return true;
}

TFlowRunResult TFlowStage_ACTEL_CreateSTAPLFile::ExecuteStage(IProcessFlowRunner* Runner) {
  TFlowRunResult result = TFlowStage_ACTEL_VendorProcess::ExecuteStage(Runner);
  // The data file is made from the finished STAPL file, so a failed or cancelled run goes straight
  // back.
  return result == eFlowRun_Success ? MakeDataFile() : result;
}

TFlowRunResult TFlowStage_ACTEL_CreateSTAPLFile::MakeDataFile() {
  // ProASICPlus parts take the rewritten template instead of a data file (any case of the name).
  if (classlib::SameText(DriverText(&IDeviceInformation::GetFamilyName), "ProASICPlus")) return eFlowRun_Success;
  std::string datgen = FindACTELExecutable("datgen");
  std::string stapl = classlib::ChangeFileExt(InputFile(), ".stp");
  std::string found = FindFileIgnoringCase(stapl);
  // Only the bare name goes to the tool, which is started in the input file's folder. The spelling
  // found on disk is preferred, since the file system may tell cases apart.
  std::string s = classlib::ExtractFileName(found.empty() ? stapl : found);
  std::string data = classlib::ChangeFileExt(InputFile(), ".dat");
  // The old data file is renamed to the ".~dat" extension, so a ".dat" found after the run must
  // come from this run. The result is judged by that file alone.
  MoveAside(data, classlib::ChangeFileExt(data, ".~dat"));
  ProcessReportLine("Running DatGen on " + s);
  RunConsoleTool(datgen, {s}, classlib::ExtractFilePath(InputFile()));
  if (StopRequested()) return eFlowRun_Cancelled;
  if (!FindFileIgnoringCase(data).empty()) {
    ReportInfo("DatGen - Completed Successfully on " + s);
    return eFlowRun_Success;
  }
  ReportInfo("DatGen - Failed To Generate File : " + classlib::ExtractFileName(data));
  return eFlowRun_Failure;
}

// ---------------------------------------------------------------- the flows

namespace {

// Exts gives the output extension of each stage in flow order; being a reference to an array of
// five, a table of another length does not compile.
void BuildActelFlow(TProcessFlowCategory& Flow, IOrlixDriver* ADriver, const std::string& Designer,
                    const char* const (&Exts)[5]) {
  IPtr<TFlowStage_ACTEL_VendorProcess> stages[5] = {
      MakeInterfaced<TFlowStage_ACTEL_TranslateDesign>(ADriver, Designer, Exts[0]),
      MakeInterfaced<TFlowStage_ACTEL_MapDesign>(ADriver, Designer, Exts[1]),
      MakeInterfaced<TFlowStage_ACTEL_FitDesign>(ADriver, Designer, Exts[2]),
      MakeInterfaced<TFlowStage_ACTEL_TimingRpt>(ADriver, Designer, Exts[3]),
      MakeInterfaced<TFlowStage_ACTEL_CreateSTAPLFile>(ADriver, Designer, Exts[4]),
  };
  // Each stage depends on the one before it, which makes the order of the array the order of the
  // work.
  for (int i = 1; i < 5; ++i) OleCheck(stages[i]->AddDependency(stages[i - 1].Get()));
  for (auto& stage : stages) OleCheck(Flow.AddChildStage(stage.Get()));
}

}  // namespace

TProcessFlow_ACTEL_ProASICPlus::TProcessFlow_ACTEL_ProASICPlus(IOrlixDriver* ADriver)
    : TProcessFlowCategory("Build", "&Build", "Build STAPL File", "EDIF Files", "STAPL File"),
      DesignerPath(FindACTELExecutable("designer")) {
  // Map delivers ".ADL" and fit ".SDF", which are the input extensions of the stages after them.
  // The same strings also steer the map stage's summary and the fit stage's file name.
  static const char* const exts[5] = {".ADB", ".ADL", ".SDF", ".RPT", ".STP"};
  BuildActelFlow(*this, ADriver, DesignerPath, exts);
}

TProcessFlow_ACTELFPGA::TProcessFlow_ACTELFPGA(IOrlixDriver* ADriver)
    : TProcessFlowCategory("Build", "&Build", "Build STAPL File", "EDIF Files", "STAPL File"),
      DesignerPath(FindACTELExecutable("designer")) {
  // Here map and fit are judged by their reports instead, which switches the map stage to the
  // compile summary and the fit stage to the plain file name.
  static const char* const exts[5] = {".ADB", ".MAP.RPT", ".FIT.RPT", ".RPT", ".STP"};
  BuildActelFlow(*this, ADriver, DesignerPath, exts);
}

TProcessFlow_ACTELCPLD::TProcessFlow_ACTELCPLD(IOrlixDriver*)
    : TProcessFlowCategory("Build", "&Build", "Build STAPL File", "EDIF Files", "STAPL File") {}

}  // namespace fpga
