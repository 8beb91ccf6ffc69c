/*
 * Runs the Xilinx ISE command-line tools as chained stages that turn a netlist into bit and PROM
 * files for an FPGA, or into JEDEC and serial-vector files for a CPLD. The two flow classes create
 * the stages and link them by dependencies. Files pass from stage to stage by name, worked out
 * from the base path plus a suffix or extension, so the names of neighbours have to agree. The
 * common base class finds the tool and fills the macros in its lines, asking the concrete stage
 * for file names and constraints. Options can switch off timing analysis and PROM generation.
 */
#include "fpga/xilinx_fpga.h"

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "fpga/tool_detection.h"
#include "rtl/file_lock.h"
#include "rtl/string_utils.h"
#include "rtl/tool_locators.h"

namespace fpga {

using classlib::IPtr;
using classlib::MakeInterfaced;
using classlib::OleCheck;
using namespace rtl;

// The second name is the direct base class from the header, so a stage that gets another base
// there needs the same change here.
QL_DEFINE_CLASS(TFlowStage_Xilinx_Abstract, TFlowStage_VendorProcess)
QL_DEFINE_CLASS(TFlowStage_Xilinx_Build, TFlowStage_Xilinx_Abstract)
QL_DEFINE_CLASS(TFlowStage_Xilinx_Fit, TFlowStage_Xilinx_Abstract)
QL_DEFINE_CLASS(TFlowStage_Xilinx_MakeJedec, TFlowStage_Xilinx_Abstract)
QL_DEFINE_CLASS(TFlowStage_Xilinx_Map, TFlowStage_Xilinx_Abstract)
QL_DEFINE_CLASS(TFlowStage_Xilinx_PlaceAndRoute, TFlowStage_Xilinx_Abstract)
QL_DEFINE_CLASS(TFlowStage_Xilinx_Trace, TFlowStage_Xilinx_Abstract)
QL_DEFINE_CLASS(TFlowStage_Xilinx_GenerateProgrammingFile, TFlowStage_Xilinx_Abstract)
QL_DEFINE_CLASS(TFlowStage_Xilinx_GeneratePromFile, TFlowStage_Xilinx_Abstract)
QL_DEFINE_CLASS(TFlowStage_Xilinx_GenerateSerialVectorFile, TFlowStage_Xilinx_Abstract)
QL_DEFINE_CLASS(TFlowStage_Xilinx_McsToSVF, TFlowStage_Xilinx_GenerateSerialVectorFile)
QL_DEFINE_CLASS(TFlowStage_Xilinx_MakeEraseSVF, TFlowStage_Xilinx_GenerateSerialVectorFile)
QL_DEFINE_CLASS(TProcessFlow_XilinxFPGA, TProcessFlowCategory)
QL_DEFINE_CLASS(TProcessFlow_XilinxCPLD, TProcessFlowCategory)

namespace {

// True when the option is missing or says "True": the timing analysis is then skipped.
bool SkipTimingAnalysis(TFPGAOptions& Options) {
  TFPGAOption_Abstract* option = Options.FindById("Skip Timing Analysis");
  return !option || classlib::SameText(option->Value, "True");
}

// The bullet list of the families newer ISE versions dropped; each entry is 22 characters wide.
std::string ObsoleteFamilyLine(const std::string& Family) {
  const int width = 22 - 2;  // the bullet and its blank are two characters, the bullet three bytes
  // The padding is counted from the family name alone, because the string's size would count the
  // bullet as three. "Virtex" has 6 letters and gets 14 blanks: 2 + 6 + 14 = 22.
  return "\xE2\x80\xA2 " + Family + classlib::StringOfChar(' ', width - static_cast<int>(Family.size()));
}

// These seven families are the ones ExecuteStage of the build stage lists by name in its message,
// so a family added here needs its line there too.
bool IsObsoleteFamily(TDeviceFamily Family) {
  switch (Family) {
    case eDeviceFamily_XC9500XV:
    case eDeviceFamily_Spartan2:
    case eDeviceFamily_Spartan2E:
    case eDeviceFamily_Virtex:
    case eDeviceFamily_VirtexE:
    case eDeviceFamily_Virtex2:
    case eDeviceFamily_Virtex2P:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The comparison ignores case, and a name without a short form comes back unchanged: "coolrunner2"
// gives "XBR", "Spartan3" stays "Spartan3".
std::string GetInternalXilinxFamilyName(const std::string& AFamily) {
  if (classlib::SameText(AFamily, "CoolRunnerXPLA3")) return "XPLA3";
  if (classlib::SameText(AFamily, "CoolRunner2")) return "XBR";
  return AFamily;
}

// ---------------------------------------------------------------- the Xilinx stage

TFlowStage_Xilinx_Abstract::TFlowStage_Xilinx_Abstract(std::string AInputExt, std::string AOutputExt,
                                                       const std::string& AReportExts, std::string AName,
                                                       std::string ACaption, std::string ADescription,
                                                       const std::string& AnApplicationName, IOrlixDriver* ADriver)
    : TFlowStage_VendorProcess(std::move(AInputExt), std::move(AOutputExt), AReportExts, std::move(AName),
                               std::move(ACaption), std::move(ADescription), AnApplicationName,
                               FindXilinxExecutable(AnApplicationName), ADriver) {}

// The folder stays in the result: "work/top.edf" gives "work/top", to which the stages add endings
// such as "_map.ncd".
std::string TFlowStage_Xilinx_Abstract::BaseWithoutExt() { return classlib::ChangeFileExt(BasePath(), ""); }

// From ISE 10.1 on the package stands before the speed grade with a dash between them; before that
// the speed comes first and the package follows without a dash. With base xc3s1000, package ft256
// and speed 4 this gives "xc3s1000-ft256-4" or "xc3s1000-4ft256".
std::string TFlowStage_Xilinx_Abstract::FPGADeviceName() {
  if (!Driver()) return {};
  std::string base = DriverText(&IDeviceInformation::GetBaseName);
  std::string package = DriverText(&IDeviceInformation::GetPackageId);
  std::string speed = DriverText(&IDeviceInformation::GetSpeedGradeId);
  if (XilinxGetVersion() >= 10.1) return base + "-" + package + "-" + speed;
  return base + "-" + speed + package;
}

// The CPLD order is base, speed, package in every tool version, for example "xc2c256-7-tq144". It
// differs from both FPGA forms, which is why it has a macro of its own in ReplaceLine.
std::string TFlowStage_Xilinx_Abstract::CPLDDeviceName() {
  if (!Driver()) return {};
  return DriverText(&IDeviceInformation::GetBaseName) + "-" + DriverText(&IDeviceInformation::GetSpeedGradeId) +
         "-" + DriverText(&IDeviceInformation::GetPackageId);
}

// Adds three known Xilinx message numbers to what the vendor stage already ignores. A number
// counts wherever it stands in the line.
bool TFlowStage_Xilinx_Abstract::ShouldIgnoreLine(const std::string& ALine) {
  if (TFlowStage_VendorProcess::ShouldIgnoreLine(ALine)) return true;
  std::string line = classlib::UpperCase(ALine);
  // The line was put in upper case above, so entries of this list have to be written in upper case
  // or they will not match.
  for (const char* known : {"PAR:288", "PHYSDESIGNRULES:367", "PHYSDESIGNRULES:812"})
    if (line.find(known) != std::string::npos) return true;
  return false;
}

std::string TFlowStage_Xilinx_Abstract::PathWord(const std::string& Path) {
  return ValueForm() == TValueForm::Argument ? ArgumentLiteral(Path) : rtl::Quote(Path);
}

// Fills the macros of one line by running through them in a fixed order, each working on the
// result of the one before. A value that itself held the text of a later macro would therefore be
// replaced again. The leading dot belongs to the macro: it keeps ".ReplaceDeviceName" from
// matching inside ".ReplaceCPLDDeviceName".
std::string TFlowStage_Xilinx_Abstract::ReplaceLine(const std::string& ALine) {
  std::string s = classlib::Trim(ALine);
  // Macros are looked for before their values are made: reading the driver or the tool version costs.
  // A path macro is a word of its own; every other value goes in as the form of the line asks.
  auto word = [&](const char* Macro, auto Value) {
    // Both sides are put in upper case for the test, so the macro is found in any spelling. Pos
    // counts from 1, and 0 means it is not there.
    if (classlib::Pos(classlib::UpperCase(Macro), classlib::UpperCase(s)) > 0) s = ReplaceText(s, Macro, Value());
  };
  // The same as word, but the value first goes through MacroValue, which gives it the form the
  // line asks for. Use word for values that are already quoted.
  auto step = [&](const char* Macro, auto Value) { word(Macro, [&] { return MacroValue(Value()); }); };
  // An input file "work/top.edf" gives the folder "work/_ngo". When the input has no folder the
  // path is empty, and PathWord still turns it into a word.
  word(".ReplaceTemporaryDirectory", [&] {
    std::string folder = classlib::ExtractFilePath(InputFile());
    return PathWord(folder.empty() ? std::string() : classlib::IncludeTrailingPathDelimiter(folder) + "_ngo");
  });
  step(".ReplaceDeviceName", [&] { return FPGADeviceName(); });
  step(".ReplaceDeviceBasename", [&] { return DriverText(&IDeviceInformation::GetBaseName); });
  step(".ReplaceCPLDDeviceName", [&] { return CPLDDeviceName(); });
  // The input, output and base names go in without their folder, so they hold only for a tool that
  // runs in the design's folder.
  step(".ReplaceInputFile", [&] { return classlib::ExtractFileName(InputFile()); });
  step(".ReplaceOutputFile", [&] { return classlib::ExtractFileName(OutputFile()); });
  step(".ReplaceBaseName", [&] { return classlib::ExtractFileName(BaseWithoutExt()); });
  // The value can be several words, such as "-uc" and a path, and the stage has already put the
  // path through PathWord. MacroValue would treat it all as one value.
  word(".ReplaceConstraintParameters", [&] { return ConstraintParameters(); });
  IPtr<IProject> project = GetFlowProject();
  step(".ReplaceUserID", [&] {
    // Eight F digits stand in the line when there is no project to ask for a user ID.
    std::string id = "FFFFFFFF";
    if (project) OleCheck(project->DM_UserID(id));
    return id;
  });
  // Without a project there is no name to give, and the macro stays in the line as it is.
  if (project)
    step(".ReplaceProjectName", [&] {
      std::string path;
      OleCheck(project->DM_ProjectFullPath(path));
      return classlib::ChangeFileExt(classlib::ExtractFileName(path), "");
    });
  return s;
}

// ---------------------------------------------------------------- translate

TFlowStage_Xilinx_Build::TFlowStage_Xilinx_Build(IOrlixDriver* ADriver)
    : TFlowStage_Xilinx_Abstract(".EDF", ".ngd", ".BLD", "Build", "&Translate Design",
                                 "Convert EDIF Files to NGD (Native Generic Database)", "NGDBuild", ADriver) {
  ConstraintsExt = ".ucf";
}

// The input extension follows the project's synthesizer: XST leaves .ngc files, the others are
// read as .edf. The inherited options are loaded first. Without a project the extension from the
// constructor stays, and ExecuteStage may still set another one.
void TFlowStage_Xilinx_Build::LoadProjectOptions() {
  TFlowStage_Xilinx_Abstract::LoadProjectOptions();
  if (IPtr<IProject> project = GetFlowProject())
    SetInputExt(classlib::SameText(CurrentSynthesizerName(project.Get()), "XST Synthesizer") ? ".ngc" : ".edf");
}

// The merged file is looked for on disk when the line is filled, so ExecuteStage has to merge the
// constraints before it starts the tool. With no merged file the answer is empty, and the "-uc"
// switch is left out along with the path.
std::string TFlowStage_Xilinx_Build::ConstraintParameters() {
  std::string merged = FindFileIgnoringCase(ConstraintsFile_Merged());
  return merged.empty() ? std::string() : "-uc " + PathWord(merged);
}

// Builds the project file from the driver's device data and the base name without folder;
// ExecuteStage saves it as .npl. The dash of DEVSPEED belongs to the speed grade: speed 4 gives
// "DEVSPEED -4", while without a driver the value stays blank instead of becoming a lone dash.
std::vector<std::string> TFlowStage_Xilinx_Build::ProjectFileLines() {
  std::string n = classlib::ExtractFileName(BaseWithoutExt());
  std::string speed = DriverText(&IDeviceInformation::GetSpeedGradeId);
  return {"JDF G",
          "PROJECT " + n,
          "DESIGN " + n,
          "DEVFAM " + GetInternalXilinxFamilyName(DriverText(&IDeviceInformation::GetFamilyName)),
          "DEVICE " + DriverText(&IDeviceInformation::GetBaseName),
          "DEVPKG " + DriverText(&IDeviceInformation::GetPackageName),
          Driver() ? "DEVSPEED -" + speed : std::string("DEVSPEED "),
          "DEVTOPLEVELMODULETYPE EDIF",
          "SOURCE " + n + ".EDF",
          "DEPASSOC " + n + " " + classlib::ExtractFileName(ConstraintsFile_Build())};
}

// Everything the tool reads has to be ready before the inherited run at the end: the device check,
// the merged constraints, the input extension and the project file, in that order. An unsupported
// device stops the stage before any file is written.
TFlowRunResult TFlowStage_Xilinx_Build::ExecuteStage(IProcessFlowRunner* Runner) {
  // The comparison is strict, so 10.1 itself still builds the old families. That agrees with the
  // message below, which points to 10.1 for them.
  if (XilinxGetVersion() > 10.1 &&
      IsObsoleteFamily(GetDeviceFamilyFromName(DriverText(&IDeviceInformation::GetFamilyName)))) {
    ReportError("Device Obsolescence");
    ReportError("The following devices are not supported in the latest version of Xilinx ISE:");
    for (const char* family :
         {"Virtex", "Virtex-E", "Virtex-II", "Virtex-II Pro", "Spartan-II", "Spartan-IIE", "9500XV"})
      ReportError(ObsoleteFamilyLine(family));
    ReportError("ISE Design Suite 10.1 SP3 is available for download to support these removed devices. ");
    return eFlowRun_Failure;
  }
  MergeConstraintFiles();
  // With a runner, the configuration linked to the current hard device decides the input extension
  // and overrides what LoadProjectOptions chose. If the device has no link or no synthesizer is
  // found, the earlier extension stays.
  if (Runner) {
    IPtr<IInterface> hardDevice;
    OleCheck(Runner->GetCurrentHardDevice(hardDevice));
    IPtr<IDeviceLink> link = classlib::Supports<IDeviceLink>(hardDevice.Get());
    IPtr<IVHDLSynthesizer> synthesizer = link ? FlowSynthesizer() : nullptr;
    if (synthesizer) {
      std::string configuration, extension;
      OleCheck(link->GetConfiguration(configuration));
      OleCheck(synthesizer->VHDL_GetOutputFileExtension(GetFlowProject().Get(), configuration, extension));
      // The synthesizer gives the extension without its dot: "edf" becomes ".edf".
      SetInputExt("." + extension);
    }
  }
  classlib::TStringList npl;
  npl.AddStrings(ProjectFileLines());
  SaveStringListToFile(npl, classlib::ChangeFileExt(BasePath(), ".npl"));
  return TFlowStage_Xilinx_Abstract::ExecuteStage(Runner);
}

// ---------------------------------------------------------------- CPLD stages

TFlowStage_Xilinx_Fit::TFlowStage_Xilinx_Fit(IOrlixDriver* ADriver)
    : TFlowStage_Xilinx_Abstract(".NGD", ".VM6", ".RPT", "CPLD Fit", "Optimize And Fit", "Convert NGD To JEDEC File",
                                 "CpldFit", ADriver) {}

// Reads the .VM6 file the fit stage writes, and its .JED file is in turn the input of the
// serial-vector stage.
TFlowStage_Xilinx_MakeJedec::TFlowStage_Xilinx_MakeJedec(IOrlixDriver* ADriver)
    : TFlowStage_Xilinx_Abstract(".VM6", ".JED", ".RPT", "Make JEDEC File", "Make JEDEC File",
                                 "Convert VM6 File To JEDEC File", "hprep6", ADriver) {}

// The options file depends on the tool version: up to and including 10.1 the first one is used,
// for anything newer the ISE111 one.
std::string TFlowStage_Xilinx_MakeJedec::DefaultOptionsFileName() {
  return XilinxGetVersion() <= 10.1 ? "DefaultOptions_Xilinx_Jedec.xml" : "DefaultOptions_Xilinx_Jedec_ISE111.xml";
}

// Also the base of the two PROM stages, which inherit this constructor and its .SVF output and
// replace only the options file and the input file.
TFlowStage_Xilinx_GenerateSerialVectorFile::TFlowStage_Xilinx_GenerateSerialVectorFile(IOrlixDriver* ADriver)
    : TFlowStage_Xilinx_Abstract(".JED", ".SVF", "", "SVF File Generation", "&Make SVF File", "Generate SVF file",
                                 "Impact", ADriver) {}

// The options are loaded after construction because virtual calls made inside the shared base
// constructor would not yet reach this class's overrides. The caller still has to set the base
// path before the run.
IPtr<TFlowStage_Xilinx_McsToSVF> TFlowStage_Xilinx_McsToSVF::CreateWithOptions(IOrlixDriver* ADriver) {
  auto stage = MakeInterfaced<TFlowStage_Xilinx_McsToSVF>(ADriver);
  stage->LoadProjectOptions();
  return stage;
}

// Works like the creation of the MCS stage: construct, load the options, and leave the base path
// to the caller.
IPtr<TFlowStage_Xilinx_MakeEraseSVF> TFlowStage_Xilinx_MakeEraseSVF::CreateWithOptions(IOrlixDriver* ADriver) {
  auto stage = MakeInterfaced<TFlowStage_Xilinx_MakeEraseSVF>(ADriver);
  stage->LoadProjectOptions();
  return stage;
}

// ---------------------------------------------------------------- map, place and route, timing

TFlowStage_Xilinx_Map::TFlowStage_Xilinx_Map(IOrlixDriver* ADriver)
    : TFlowStage_Xilinx_Abstract(".ngd", ".ncd", "_MAP.MRP", "Map", "&Map Design To FPGA",
                                 "Map Design To FPGA Primitives", "MAP", ADriver) {}

// The report's name is made by putting a whole suffix in place of the extension: "top.ngd" gives
// "top_Map.Mrp". XilinxMapSummary goes along to handle that report.
TFlowRunResult TFlowStage_Xilinx_Map::ExecuteStage(IProcessFlowRunner* Runner) {
  return RunWithReport(Runner, classlib::ChangeFileExt(InputFile(), "_Map.Mrp"), XilinxMapSummary);
}

// Both extensions are .ncd, and only the InputFile override keeps input and output apart: the
// stage reads "top_map.ncd", while the timing stage after it reads "top.ncd".
TFlowStage_Xilinx_PlaceAndRoute::TFlowStage_Xilinx_PlaceAndRoute(IOrlixDriver* ADriver)
    : TFlowStage_Xilinx_Abstract(".ncd", ".ncd", ".PAR,", "Place & Route", "&Place and Route", "Place & Route", "PAR",
                                 ADriver) {
  ConstraintsExt = ".PCF";
}

// The constraints come from the map step and share the "_map" ending of its output, so a changed
// ending there has to be changed here and in the timing stage.
std::string TFlowStage_Xilinx_PlaceAndRoute::ConstraintParameters() { return PathWord(BaseWithoutExt() + "_map.pcf"); }

TFlowStage_Xilinx_Trace::TFlowStage_Xilinx_Trace(IOrlixDriver* ADriver)
    : TFlowStage_Xilinx_Abstract(".NCD", ".TWR", ".TWR", "Timing Analysis", "Timing &Analysis", "Timing Analysis",
                                 "trce", ADriver) {
  ConstraintsExt = ".PCF";
}

std::string TFlowStage_Xilinx_Trace::ConstraintParameters() { return PathWord(BaseWithoutExt() + "_map.pcf"); }

// The option that stops the stage from being started alone also makes ExecuteStage pass it over
// inside a flow.
bool TFlowStage_Xilinx_Trace::DoCanRun() { return !SkipTimingAnalysis(Options()); }

// The skip option belongs to the project, so the state has to be worked out again once the new
// project is in place.
void TFlowStage_Xilinx_Trace::DoProjectChanged(const std::string& AProjectPath) {
  TFlowStage_Xilinx_Abstract::DoProjectChanged(AProjectPath);
  DoUpdateFlowState();
}

TFlowRunResult TFlowStage_Xilinx_Trace::ExecuteStage(IProcessFlowRunner* Runner) {
  // A skipped analysis counts as a success, because the bit file stage depends on this one and
  // would otherwise be held up.
  if (SkipTimingAnalysis(Options())) return eFlowRun_Success;
  return RunWithReport(Runner, classlib::ChangeFileExt(InputFile(), ".twr"), XilinxTimingSummary);
}

// ---------------------------------------------------------------- bit file and PROM file

TFlowStage_Xilinx_GenerateProgrammingFile::TFlowStage_Xilinx_GenerateProgrammingFile(IOrlixDriver* ADriver)
    : TFlowStage_Xilinx_Abstract(".NCD", ".RBT", ".BGN", "Programming File Generation", "&Make Bit File",
                                 "Generate RBT file for programming FPGA", "Bitgen", ADriver) {}

// While ExecuteStage runs, this answers with the bit file being made at that moment, so one stage
// can write two files. Otherwise the inherited name applies.
std::string TFlowStage_Xilinx_GenerateProgrammingFile::OutputFile() {
  return BitFileOverride.empty() ? TFlowStage_Xilinx_Abstract::OutputFile() : BitFileOverride;
}

// Runs the tool twice with different output names and clock options. The PROM stage later reads
// the second file, so both runs have to succeed for the stage to succeed.
TFlowRunResult TFlowStage_Xilinx_GenerateProgrammingFile::ExecuteStage(IProcessFlowRunner* Runner) {
  // Two bit files: the user's start-up clock for JTAG, and CCLK for the PROM.
  struct TRestore {
    TFlowStage_Xilinx_GenerateProgrammingFile* Stage;
    TFPGAOption_Abstract* Option = nullptr;
    std::string Saved;
    // Runs on every way out, exceptions included, so the project keeps the user's clock and
    // OutputFile goes back to its normal answer. Option stays null until the old value is about to
    // be saved, and then nothing is written back.
    ~TRestore() {
      if (Option) Option->Value = Saved;
      Stage->BitFileOverride.clear();
    }
  } restore{this, nullptr, {}};
  BitFileOverride = BaseWithoutExt() + ".bit";
  TFPGAOption_Abstract* clock = Options().FindById("FPGA Start-Up Clock");
  // Without the clock option the two files could not differ, so the stage fails before running the
  // tool.
  if (!clock) return eFlowRun_Failure;
  restore.Option = clock;
  restore.Saved = clock->Value;
  TFlowRunResult result = TFlowStage_Xilinx_Abstract::ExecuteStage(Runner);
  if (result != eFlowRun_Success) return result;
  // The ending has to match InputFile of the PROM stage: for "top" both name "top_cclk.bit".
  BitFileOverride = BaseWithoutExt() + "_cclk.bit";
  clock->Value = "cclk";
  return TFlowStage_Xilinx_Abstract::ExecuteStage(Runner);
}

TFlowStage_Xilinx_GeneratePromFile::TFlowStage_Xilinx_GeneratePromFile(IOrlixDriver* ADriver)
    : TFlowStage_Xilinx_Abstract(".BIT", ".MCS", ".PRM", "PROM File Generation", "Make PR&OM File",
                                 "Generate MCS file for Serial PROM", "PromGen", ADriver) {}

// Both options have to exist. A PROM set to "none" still counts as on when a size is stored.
bool TFlowStage_Xilinx_GeneratePromFile::GenerationOn() {
  TFPGAOption_Abstract* prom = Options().FindById("Target PROM");
  TFPGAOption_Abstract* size = Options().FindById("Prom Size(s) (K)");
  return prom && size && (!classlib::SameText(prom->Value, "none") || size->HasStoredValue);
}

// Narrower than GenerationOn: a stored size is not enough here, a PROM has to be chosen.
bool TFlowStage_Xilinx_GeneratePromFile::DoCanRun() {
  TFPGAOption_Abstract* prom = Options().FindById("Target PROM");
  return prom && !classlib::SameText(prom->Value, "none");
}

// With generation off the stage has no state to show, so the stored one is reset instead of
// comparing files that are not wanted.
bool TFlowStage_Xilinx_GeneratePromFile::DoUpdateFlowState() {
  if (GenerationOn()) return TFlowStage_Xilinx_Abstract::DoUpdateFlowState();
  SetStoredFlowState(eFlowState_None);
  return false;
}

void TFlowStage_Xilinx_GeneratePromFile::DoProjectChanged(const std::string& AProjectPath) {
  TFlowStage_Xilinx_Abstract::DoProjectChanged(AProjectPath);
  DoUpdateFlowState();
}

// With generation off the stage succeeds without starting the tool, so a flow that reaches it does
// not fail.
TFlowRunResult TFlowStage_Xilinx_GeneratePromFile::ExecuteStage(IProcessFlowRunner* Runner) {
  if (!GenerationOn()) return eFlowRun_Success;
  return TFlowStage_Xilinx_Abstract::ExecuteStage(Runner);
}

// The extension is the value of the Format option, and a stored PROM size adds "_0" before it.
// With format "mcs" the base "top" gives "top.mcs", or "top_0.mcs" with a stored size. Without a
// Format option the inherited .MCS name is used.
std::string TFlowStage_Xilinx_GeneratePromFile::OutputFile() {
  TFPGAOption_Abstract* format = Options().FindById("Format");
  if (!format) return TFlowStage_Xilinx_Abstract::OutputFile();
  std::string ext = "." + format->Value;
  TFPGAOption_Abstract* size = Options().FindById("Prom Size(s) (K)");
  if (size && size->HasStoredValue) ext = "_0" + ext;
  return classlib::ChangeFileExt(BasePath(), ext);
}

// ---------------------------------------------------------------- the flows

TProcessFlow_XilinxFPGA::TProcessFlow_XilinxFPGA(IOrlixDriver* ADriver)
    : TProcessFlowCategory("Build", "&Build", "Build Bit File", "EDIF Files", "Bit File") {
  auto build = MakeInterfaced<TFlowStage_Xilinx_Build>(ADriver);
  auto map = MakeInterfaced<TFlowStage_Xilinx_Map>(ADriver);
  auto par = MakeInterfaced<TFlowStage_Xilinx_PlaceAndRoute>(ADriver);
  auto trace = MakeInterfaced<TFlowStage_Xilinx_Trace>(ADriver);
  auto bit = MakeInterfaced<TFlowStage_Xilinx_GenerateProgrammingFile>(ADriver);
  auto prom = MakeInterfaced<TFlowStage_Xilinx_GeneratePromFile>(ADriver);
  // The dependencies form one chain: build, map, place and route, timing, bit file, PROM file. The
  // bit file waits for timing although it does not read its report.
  OleCheck(map->AddDependency(build.Get()));
  OleCheck(par->AddDependency(map.Get()));
  OleCheck(trace->AddDependency(par.Get()));
  OleCheck(bit->AddDependency(trace.Get()));
  OleCheck(prom->AddDependency(bit.Get()));
  // The order of the children differs from the chain above: the PROM stage is added before the bit
  // file and timing stages it depends on.
  for (IProcessFlow* stage : std::initializer_list<IProcessFlow*>{build.Get(), map.Get(), par.Get(), prom.Get(),
                                                                 bit.Get(), trace.Get()})
    OleCheck(AddChildStage(stage));
}

TProcessFlow_XilinxCPLD::TProcessFlow_XilinxCPLD(IOrlixDriver* ADriver)
    : TProcessFlowCategory("Build", "&Build", "Build JEDEC File", "EDIF Files", "JEDEC File") {
  auto build = MakeInterfaced<TFlowStage_Xilinx_Build>(ADriver);
  auto fit = MakeInterfaced<TFlowStage_Xilinx_Fit>(ADriver);
  auto jedec = MakeInterfaced<TFlowStage_Xilinx_MakeJedec>(ADriver);
  auto svf = MakeInterfaced<TFlowStage_Xilinx_GenerateSerialVectorFile>(ADriver);
  // One chain again: translate, fit, JEDEC file, serial-vector file, and here the children are
  // added in the same order.
  OleCheck(fit->AddDependency(build.Get()));
  OleCheck(jedec->AddDependency(fit.Get()));
  OleCheck(svf->AddDependency(jedec.Get()));
  for (IProcessFlow* stage : std::initializer_list<IProcessFlow*>{build.Get(), fit.Get(), jedec.Get(), svf.Get()})
    OleCheck(AddChildStage(stage));
}

}  // namespace fpga
