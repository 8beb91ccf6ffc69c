/*
 * Finds the installed vendor tools, checks their versions against the accepted lists and runs the
 * download stages of the process flow. Each version check locates a tool or settings folder,
 * extracts a version from a file or file name there, and looks it up in a list read afresh from
 * the system folder. The numeric version getters build on these checks and return a huge number
 * when a check fails. The download stages share one base class, which resolves the file, hands it
 * to the JTAG download and remembers the last success to judge whether the output exists.
 */
#include "fpga/tool_detection.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "fpga/vendor_process.h"
#include "rtl/folders.h"
#include "rtl/system_utils.h"
#include "rtl/tool_locators.h"

namespace fpga {

using classlib::IPtr;
using classlib::OleCheck;
using namespace rtl;

// GetDeviceFamilyFromName casts a row's index to TDeviceFamily, so the rows must stay in the order
// of that enum.
const TDeviceFamilyInfo cDeviceFamilies[cDeviceFamilyCount] = {
#define QL_FAMILY_INFO(Id, Name, Vendor) {Name, Vendor},
    QL_DEVICE_FAMILIES(QL_FAMILY_INFO)
#undef QL_FAMILY_INFO
};

TDeviceFamily GetDeviceFamilyFromName(const std::string& FamilyName) {
  for (int i = 0; i < cDeviceFamilyCount; ++i)
    if (classlib::SameText(FamilyName, cDeviceFamilies[i].Name)) return static_cast<TDeviceFamily>(i);
  // An empty or unlisted name also ends here, so this result alone does not prove that the name
  // matched.
  return eDeviceFamily_ProAsicPlus;
}

// Presence means only that the locator returned a path; the version is left to the UpToDate
// functions.
bool XilinxToolsPresent() { return !FindXilinxExecutable("NGDBuild").empty(); }
bool AlteraToolsPresent() { return !FindAlteraExecutable("Quartus_Cmd").empty(); }
bool ACTELToolsPresent() { return !FindACTELExecutable("designer").empty(); }
bool LatticeToolsPresent() { return !FindLatticeExecutable("NGDBuild").empty(); }
std::string XilinxToolsDescriptor() { return "Xilinx ISE"; }
std::string AlteraToolsDescriptor() { return "Altera Quartus II"; }
std::string ACTELToolsDescriptor() { return "ACTEL LiberoIDE"; }
std::string LatticeToolsDescriptor() { return "Lattice ispLever"; }

namespace {

// The accepted versions shipped with the installation; a missing list raises the file-open error.
std::vector<std::string> VersionList(const std::string& Name) {
  classlib::TStringList list;
  list.LoadFromFile(SpecialFolder_QuorinSystem() + Name);
  return list.ToVector();
}

// The match is exact, including case and suffix letters: "6.1" does not match a listed "6.1i".
bool Listed(const std::vector<std::string>& List, const std::string& Version) {
  return std::find(List.begin(), List.end(), Version) != List.end();
}

// The first line of a file; false when it cannot be read.
bool FirstLine(const std::string& FileName, std::string& Line) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in || !std::getline(in, Line)) return false;
  // Binary mode keeps the carriage return of a CRLF file, which would make the exact version
  // comparison fail.
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return true;
}

// The trailing delimiter must go first, or ExtractFilePath would return the same folder. The
// result ends in a delimiter again, so calls can be nested to climb several levels.
std::string ParentFolder(const std::string& Folder) {
  return classlib::ExtractFilePath(classlib::ExcludeTrailingPathDelimiter(Folder));
}

}  // namespace

bool XilinxToolsUpToDate(std::string& CurrentVersion) {
  CurrentVersion.clear();
  std::string exe = FindXilinxExecutable("NGDBuild");
  if (exe.empty()) return false;
  // The tool sits in <root>/bin/<platform>/.
  std::string root = ParentFolder(ParentFolder(classlib::ExtractFilePath(exe)));
  // The list is loaded before the fileset is searched for, so a missing list raises even when
  // there is no fileset.
  std::vector<std::string> versions = VersionList("XilinxVersions.Txt");
  std::string fileset = FindFileInFolder(root, "fileset.txt");
  if (fileset.empty()) return false;
  classlib::TStringList lines;
  lines.LoadFromFile(fileset);
  bool result = false;
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = lines[i];
    size_t at = line.find(" version=");
    // The first equals sign must belong to " version=". A line such as "name=x version=6.1i" is
    // skipped, while "x version=6.1i" yields "6.1i".
    if (at == std::string::npos || line.find('=') < at) continue;
    std::string version = line.substr(at + 9);
    if (Listed(versions, version)) {
      // The loop runs on after a match, so the last accepted version in the file is the one
      // reported.
      CurrentVersion = version;
      result = true;
    }
  }
  return result;
}

bool AlteraToolsUpToDate(std::string& CurrentVersion) {
  CurrentVersion.clear();
  std::string exe = FindAlteraExecutable("Quartus_Cmd");
  if (exe.empty()) return false;
  std::string readme = FindFileInFolder(ParentFolder(classlib::ExtractFilePath(exe)), "readme.txt");
  std::string line;
  if (readme.empty() || !FirstLine(readme, line)) return false;
  size_t at = line.find("Version");
  if (at == std::string::npos) at = line.find("Release");
  if (at == std::string::npos) return false;
  // "Version" and "Release" both have seven letters, so one offset serves either word. "Version
  // 6.0 Build 1" leaves "6.0 Build 1", which is cut at the blank to "6.0"; without a following
  // blank the check fails.
  std::string version = classlib::Trim(line.substr(at + 7));
  size_t blank = version.find(' ');
  if (blank == std::string::npos) return false;
  version.resize(blank);
  if (!Listed(VersionList("AlteraVersions.Txt"), version)) return false;
  CurrentVersion = version;
  return true;
}

bool ACTELToolsUpToDate(std::string& CurrentVersion) {
  CurrentVersion.clear();
  std::string admin = FindACTELAdminPath();
  if (admin.empty()) return false;
  std::string verinfo = FindFileInFolder(admin, "verinfo");
  std::string version;
  // An empty first line is refused here, before it could match a blank entry in the list.
  if (verinfo.empty() || !FirstLine(verinfo, version) || version.empty()) return false;
  if (!Listed(VersionList("ACTELVersions.Txt"), version)) return false;
  CurrentVersion = version;
  return true;
}

// Adds up the digits by decimal weight, starting from the place of the first dot. "10.1" starts at
// weight 10 and gives 10 + 0 + 0.1.
double VersionTextToNumber(const std::string& Text) {
  double weight;
  size_t dot = Text.find('.');
  if (dot == 0)
    weight = 0.1;
  else if (dot != std::string::npos)
    weight = std::pow(10.0, static_cast<double>(dot) - 1);  // the dot's 1-based position minus 2
  else
    weight = std::pow(10.0, static_cast<double>(Text.size()) - 1);
  double result = 0;
  for (char c : Text) {
    // Other characters are skipped without using up a weight, so "6.1i" gives 6.1 and "5.1.2"
    // gives 5.12. Text without digits gives 0.
    if (c < '0' || c > '9') continue;
    result += (c - '0') * weight;
    weight /= 10;
  }
  return result;
}

bool LatticeToolsUpToDate(std::string& CurrentVersion) {
  std::string folder = GetEnvVar("LSC_INI_PATH");
  if (folder.empty()) return false;
  // Version texts convert to zero or more, so -1 matches no list entry when the folder holds no
  // fitting file.
  double highest = -1;
  for (const auto& entry : classlib::ListFolder(folder)) {
    std::string name = classlib::LowerCase(entry.Name);
    // Eight is the length of the prefix plus the extension; testing it first keeps size() - 4 from
    // wrapping around.
    if (name.size() < 8 || name.compare(0, 4, "lsc_") != 0 || name.compare(name.size() - 4, 4, ".ini") != 0)
      continue;
    highest = std::max(highest, ExtractVersionFromLatticeIniFileName(entry.Name));
  }
  std::vector<std::string> versions = VersionList("LatticeVersions.Txt");
  bool result = false;
  // Versions are sums of decimal digits: compare them at a precision well above what the lists hold.
  for (const auto& version : versions)
    if (std::abs(VersionTextToNumber(version) - highest) < 1e-9) result = true;
  // The highest version found is reported even when it is not in the list, unlike in the other
  // checks.
  CurrentVersion = classlib::FloatToStr(highest);
  return result;
}

double XilinxGetVersion() {
  std::string version;
  // The huge value stands for a missing or unaccepted tool, so a caller that tests for a minimum
  // version must expect it to pass.
  if (!XilinxToolsUpToDate(version)) return 100000000.0;
  // The suffix letter is removed before the conversion: "6.1i" becomes 6.1.
  if (!version.empty() && version.back() == 'i') version.pop_back();
  if (version.empty()) return 6.1;
  return classlib::StrToFloat(version);
}

double LatticeGetVersion() {
  std::string version;
  if (!LatticeToolsUpToDate(version)) return 100000000.0;
  return VersionTextToNumber(version);
}

// Selects the user code register through the instruction register, then shifts 32 zero bits in
// while reading 32 bits out. A null channel gives all ones; a failing call raises through
// OleCheck.
uint32_t ReadUserCodeGeneric(IJTagChannel* JtagChannel, int32_t JTagIndex, uint32_t UserCodeInstruction) {
  if (!JtagChannel) return 0xFFFFFFFF;
  bool opened = false;
  // Opening stays outside the try block, so a failed open is not followed by a close.
  OleCheck(JtagChannel->OpenChannel(opened));
  uint32_t result = 0;
  try {
    OleCheck(JtagChannel->ForceToState(RUN_TEST_IDLE));
    OleCheck(JtagChannel->LoadIR_In(UserCodeInstruction, JTagIndex));
    OleCheck(JtagChannel->LoadDR_InOut(0, 32, JTagIndex, result));
  } catch (...) {
    // The result of this close is ignored so that the original exception reaches the caller; on
    // the normal path a failed close raises.
    JtagChannel->CloseChannel();
    throw;
  }
  OleCheck(JtagChannel->CloseChannel());
  return result;
}

// ---------------------------------------------------------------------------------------------------------

QL_DEFINE_CLASS(TFlowStage_Download, TProcessFlowStage)
QL_DEFINE_CLASS(TFlowStage_DownloadCPLD, TFlowStage_Download)
QL_DEFINE_CLASS(TFlowStage_DownloadFPGA, TFlowStage_Download)

TFlowStage_Download::TFlowStage_Download(std::string AFileExt, std::string ACaption, std::string ADescription,
                                         bool AResetBeforeDownload, IOrlixDriver* ADriver)
    : TProcessFlowStage("Download", std::move(ACaption), std::move(ADescription)),
      FFileExt(std::move(AFileExt)),
      FDriver(ADriver),
      FResetBeforeDownload(AResetBeforeDownload) {}

// The search ignores case, so a ".SVF" stage also finds "top.svf". When nothing is found the
// expected name is returned, which still serves for the description.
std::string TFlowStage_Download::DownloadFile() {
  std::string wanted = classlib::ChangeFileExt(BasePath(), FFileExt);
  std::string found = FindFileIgnoringCase(wanted);
  return found.empty() ? wanted : found;
}

std::string TFlowStage_Download::DoInputDescription() { return classlib::ExtractFileName(DownloadFile()); }

bool TFlowStage_Download::DoOutputExists() {
  if (!FDriver) return false;
  int32_t state = 0;
  OleCheck(FDriver->GetDriverDeviceState(state));
  if (state != eDeviceState_Programmed) return false;
  // Before this object's first successful download the name is empty, and a programmed device is
  // accepted whatever it was programmed with. Afterwards the current file must be the one
  // downloaded last.
  return FLastDownloadedFile.empty() || classlib::SameText(FLastDownloadedFile, DownloadFile());
}

// The time is taken at each call, not recorded at the download.
TDateTime TFlowStage_Download::DoOutputTime() { return classlib::Now(); }

TFlowRunResult TFlowStage_Download::ExecuteStage(IProcessFlowRunner*) {
  IPtr<IOrlixDevice> device;
  // Without a driver the device stays null and is passed on to DownloadViaJTAG like that.
  if (FDriver) OleCheck(FDriver->GetOrlixDevice(device));
  std::string file = DownloadFile();
  TFlowRunResult result = DownloadViaJTAG(device.Get(), file, FResetBeforeDownload, false);
  // A failed run keeps the earlier name, so only successes count in DoOutputExists.
  if (result == eFlowRun_Success) FLastDownloadedFile = file;
  return result;
}

TFlowStage_DownloadCPLD::TFlowStage_DownloadCPLD(bool AResetBeforeDownload, IOrlixDriver* ADriver)
    : TFlowStage_Download(".SVF", "Program &CPLD", "Download SVF File to CPLD", AResetBeforeDownload, ADriver) {}

TFlowStage_DownloadFPGA::TFlowStage_DownloadFPGA(std::string AFileExt, IOrlixDriver* ADriver)
    : TFlowStage_Download(std::move(AFileExt), "Program &FPGA", "Download Bit File to FPGA", true, ADriver) {}

}  // namespace fpga
