/*
 * Drives the Quartus command-line tools through a chain of five stages, and programs, resets and
 * queries the devices over JTAG. The stages take their file extensions from the installed Quartus
 * version, and when Quartus itself did the synthesis the first two only check that its files
 * exist. Script lines and parameters get their values from the project, the device and its family
 * by macro replacement. The JTAG routines work on a channel that is opened for the length of a
 * call and closed on leaving; instructions sit in the channel's buffer, so they are flushed before
 * most timed waits and before a pin is driven or read directly.
 */
#include "fpga/altera_fpga.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "fpga/serial_vector_processor.h"
#include "fpga/tool_detection.h"
#include "rtl/device_routines.h"
#include "rtl/message_dialogs.h"
#include "rtl/number_format.h"
#include "rtl/progress.h"
#include "rtl/folders.h"
#include "rtl/string_utils.h"
#include "rtl/tool_locators.h"

namespace fpga {

using classlib::IPtr;
using classlib::MakeInterfaced;
using classlib::OleCheck;
using namespace rtl;

QL_DEFINE_CLASS(TFlowStage_Altera_Abstract, TFlowStage_VendorProcess)
QL_DEFINE_CLASS(TFlowStage_Altera_MakeScriptFile, TFlowStage_Altera_Abstract)
QL_DEFINE_CLASS(TFlowStage_Altera_QuartusMap, TFlowStage_Altera_Abstract)
QL_DEFINE_CLASS(TFlowStage_Altera_QuartusFit, TFlowStage_Altera_Abstract)
QL_DEFINE_CLASS(TFlowStage_Altera_QuartusTan, TFlowStage_Altera_Abstract)
QL_DEFINE_CLASS(TFlowStage_Altera_QuartusAsm, TFlowStage_Altera_Abstract)
QL_DEFINE_CLASS(TFlowStage_Altera_GeneratePofFile, TFlowStage_Altera_Abstract)
QL_DEFINE_CLASS(TFlowStage_Altera_QuartusSVF, TFlowStage_Altera_Abstract)
QL_DEFINE_CLASS(TProcessFlow_AlteraFPGA, TProcessFlowCategory)
QL_DEFINE_CLASS(TProcessFlow_AlteraCPLD, TProcessFlowCategory)

namespace {

// Empty unless AlteraToolsUpToDate accepts the installation. The callers read an empty version as
// "not old", so they fall back to the newer file names.
std::string AcceptedQuartusVersion() {
  std::string version;
  return AlteraToolsUpToDate(version) ? version : std::string();
}

// The version is compared as text from its start: "4.2" is old, "13.1" is not. The dots after 4
// and 5 keep a version such as "40.0" from matching.
bool IsOld(const std::string& Version) {
  return HasAlteraVersion(Version, "3") || HasAlteraVersion(Version, "4.") || HasAlteraVersion(Version, "5.");
}
std::string ProjectExtension(const std::string& Version) { return HasAlteraVersion(Version, "3") ? ".quartus" : ".qpf"; }
// Old versions are followed by their equation file, newer ones by the report. The result serves as
// the output of the map stage and as the input of the fit stage, so both must ask this function.
std::string MapOutput() { return IsOld(AcceptedQuartusVersion()) ? ".MAP.EQN" : ".MAP.RPT"; }
std::string FitOutput() { return IsOld(AcceptedQuartusVersion()) ? ".FIT.EQN" : ".FIT.RPT"; }


// The dollar sign goes first, so "$0x1234" loses both prefixes and gives "1234". Only a lower-case
// "0x" is recognized.
std::string WithoutPrefixes(std::string Id) {
  if (!Id.empty() && Id[0] == '$') Id.erase(0, 1);
  if (Id.compare(0, 2, "0x") == 0) Id.erase(0, 2);
  return Id;
}

// The macros' values: the pieces Altera_ReplaceLine puts in, in its order.
std::vector<std::pair<const char*, std::string>> AlteraMacros(IProject* Project, IDeviceInformation* DeviceInfo,
                                                              bool EnablePLDFlow) {
  IPtr<IDeviceFamily> family;
  // Without device information the family stays nil, and the values below come from the defaults
  // passed to FamilyString.
  if (DeviceInfo) family = FindDeviceFamily(DeviceText(DeviceInfo, &IDeviceInformation::GetFamilyName));
  std::string device = DeviceText(DeviceInfo, &IDeviceInformation::GetDeviceName);
  // One trailing N is dropped: "EP2C5T144C8N" is written as "EP2C5T144C8".
  if (!device.empty() && device.back() == 'N') device.pop_back();
  std::string projectName, userId;
  if (Project) {
    std::string path;
    OleCheck(Project->DM_ProjectFullPath(path));
    projectName = classlib::ChangeFileExt(classlib::ExtractFileName(path), "");
    OleCheck(Project->DM_UserID(userId));
    userId = WithoutPrefixes(userId);
  }
  // The short form is the low 16 bits: the last four digits.
  std::string shortId = userId.size() > 4 ? userId.substr(userId.size() - 4) : userId;
  // The path is written with forward slashes, because in Tcl a backslash starts an escape
  // sequence.
  std::string lmf = classlib::StringReplace(SpecialFolder_QuorinLibraryLMF() + "Quorin.LMF", "\\", "/",
                                            classlib::rfReplaceAll);
  std::string version = AcceptedQuartusVersion();
  // The empty version is tested first, since it holds no number to convert. With 6.0 the macro
  // vanishes and its line takes effect; with 5.0 it becomes "#", which turns the line into a Tcl
  // comment.
  bool timeQuest = !version.empty() && classlib::StrToFloat(version) > 5.1;
  // The order matters to ReplaceMacros, which goes through the list from the top on one string.
  return {{".ReplaceDeviceFamilyName", FamilyString(family.Get(), "NameUsedByVendor")},
          {".ReplaceDeviceName", device},
          {".ReplaceProjectName", projectName},
          {".ReplaceLMF", lmf},
          {".ReplaceUserID", userId},
          {".ReplaceShortUserID", shortId},
          {".ReplaceEnablePLDFlow", EnablePLDFlow ? "1" : "0"},
          {".ReplaceOptimizationFlag", FamilyString(family.Get(), "OptimizationFlag", "cyclone_optimization_technique")},
          {".ReplaceConfigSchemeFlag", FamilyString(family.Get(), "ConfigurationSchemeFlag", "cyclone_configuration_scheme")},
          {".ReplaceConfigDeviceFlag", FamilyString(family.Get(), "ConfigurationDeviceFlag", "cyclone_configuration_device")},
          {".ReplaceAddTimeQuestFile", timeQuest ? "" : "#"}};
}

// Common worker of the stage's ReplaceLine and the free Altera_ReplaceLine; they differ only in
// the form in which a value is written.
std::string ReplaceMacros(const std::string& ALine, IProject* Project, IDeviceInformation* DeviceInfo,
                          bool EnablePLDFlow, TValueForm Form) {
  // Built anew for each line, so the values follow the current project and device, at the price of
  // asking for family and tool version each time.
  auto macros = AlteraMacros(Project, DeviceInfo, EnablePLDFlow);
  std::string s = classlib::Trim(ALine);
  for (const auto& [macro, value] : macros) {
    // In a Tcl command file a value goes in literally, also where the template has it in double quotes; in
    // the parameters as one piece of an argument. The TimeQuest line's "#" is the template's own syntax.
    bool literal = Form != TValueForm::Text && !(Form == TValueForm::TclWord && value.empty()) &&
                   std::string_view(macro) != ".ReplaceAddTimeQuestFile";
    // In the Text form the value goes in unchanged. An empty value in the TclWord form does too,
    // so the macro simply disappears instead of leaving an empty quoted word.
    s = ReplaceText(s, macro, literal ? FormValue(Form, value) : value);
  }
  return s;
}

// One device and the two figures from which CycloneStratix_StatusBit works out its shift length,
// (A - B) * 3. The names are base names, without package or speed grade.
struct TBoundaryScanRow {
  const char* Name;
  int32_t A, B;
};
// clang-format off
const TBoundaryScanRow cBoundaryScan[] = {
  {"EP1C3", 113, 69}, {"EP1C4", 310, 198}, {"EP1C6", 194, 121}, {"EP1C12", 258, 163}, {"EP1C20", 310, 197},
  {"EP1S10", 439, 391}, {"EP1S20", 599, 533}, {"EP1S25", 719, 635}, {"EP1S30", 751, 667}, {"EP1S40", 843, 741},
  {"EP1S60", 1043, 923}, {"EP1S80", 1259, 1121}, {"EP1SGX10G", 343, 295}, {"EP1SGX25G", 555, 471},
  {"EP1SGX40G", 647, 545}, {"EP2S15", 380, 379}, {"EP2S30", 564, 563}, {"EP2S60", 732, 731}, {"EP2S90", 916, 915},
  {"EP2S130", 1140, 1139}, {"EP2S180", 1360, 1315}, {"EP2C5", 166, 97}, {"EP2C8", 199, 119}, {"EP2C20", 323, 193},
  {"EP2C35", 483, 296}, {"EP2C50", 458, 280}, {"EP2C70", 630, 391}, {"EP3C10", 201, 126}, {"EP3C16", 360, 224},
  {"EP3C25", 244, 149}, {"EP3C40", 544, 343}, {"EP3C55", 388, 241}, {"EP3C80", 438, 271}, {"EP3C120", 540, 336},
  {"EP2SGX30C", 564, 563}, {"EP2SGX30D", 564, 563}, {"EP2SGX60C", 732, 731}, {"EP2SGX60D", 732, 731},
  {"EP2SGX60E", 732, 731}, {"EP2SGX90E", 672, 671}, {"EP2SGX90F", 672, 671}, {"EP2SGX130G", 816, 815},
  {"EP1AGX60C", 732, 731}, {"EP1AGX60D", 732, 731}, {"EP1AGX60E", 732, 731}, {"EP1AGX90E", 672, 671},
  {"EP3SL50", 502, 122}, {"EP3SL70", 502, 122}, {"EP3SL110", 758, 186}, {"EP3SL150", 758, 186},
  {"EP3SL200", 894, 190}, {"EP3SL340", 1134, 278}, {"EP3SE50", 502, 122}, {"EP3SE80", 502, 122},
  {"EP3SE110", 758, 186}, {"EP3SE260", 990, 238},
};
// clang-format on
static_assert(std::size(cBoundaryScan) == 56);

}  // namespace

// A prefix test: "5.1" matches "5.", while "5" alone does not, being shorter than the template. An
// empty template matches every version.
bool HasAlteraVersion(const std::string& CurrentVersion, const std::string& TemplateVersion) {
  return CurrentVersion.compare(0, TemplateVersion.size(), TemplateVersion) == 0;
}

// Uses the Text form, so the values come out without quoting; a stage goes through its own
// ReplaceLine, which passes the form that is needed there.
std::string Altera_ReplaceLine(const std::string& ALine, TFPGAOptions*, IProject* Project,
                               IDeviceInformation* DeviceInfo, bool EnablePLDFlow) {
  return ReplaceMacros(ALine, Project, DeviceInfo, EnablePLDFlow, TValueForm::Text);
}

// The name is compared without regard to case. A miss sets both figures to zero, so the caller
// never sees values left from an earlier call.
bool CycloneStratixBoundaryScan(const std::string& BaseName, int32_t& A, int32_t& B) {
  for (const auto& row : cBoundaryScan)
    if (classlib::SameText(row.Name, BaseName)) {
      A = row.A;
      B = row.B;
      return true;
    }
  A = B = 0;
  return false;
}

// The number of clocks CycloneStratix_Program sends ahead of the data, by family name in any case:
// "Cyclone3" gives 3181. An unknown or empty name gets 175, the same as Cyclone and Stratix.
int32_t AlteraPreambleClocks(const std::string& FamilyName) {
  static const std::pair<const char*, int32_t> clocks[] = {
      {"Cyclone", 175},    {"Cyclone2", 300},   {"Cyclone3", 3181}, {"Stratix", 175}, {"StratixGX", 175},
      {"Stratix2", 300},   {"Stratix2GX", 300}, {"Stratix3", 4436}, {"ArriaGX", 300}};
  for (const auto& [name, count] : clocks)
    if (classlib::SameText(name, FamilyName)) return count;
  return 175;
}

// ---------------------------------------------------------------- JTAG routines

namespace {

// Replaces the common wait for the routines here when set; while it is empty, WaitMilliseconds
// uses the common one.
TAlteraWaiter gWaiter;

// Closes the channel on every way out.
struct TOpenChannel {
  IJTagChannel* Channel;
  explicit TOpenChannel(IJTagChannel* AChannel) : Channel(AChannel) {
    bool opened = false;
    // If this throws, the object was never completed and its destructor does not run, so a channel
    // that failed to open is not closed.
    OleCheck(Channel->OpenChannel(opened));
  }
  // The result is left unchecked on purpose of the language: an exception leaving a destructor
  // would end the program, above all while another one is already under way.
  ~TOpenChannel() { Channel->CloseChannel(); }
};

// The family of the driver in the host's device data; nil without one.
IPtr<IDeviceFamily> DriverFamily(IOrlixDriver* Driver) {
  std::string name = DeviceText(Driver, &IDeviceInformation::GetFamilyName);
  return name.empty() ? nullptr : FindDeviceFamily(name);
}

// Plays a serial vector file into one device and gives the number of bits played; zero stands for
// failure. A bad index and a play without bits are shown to the user here, while a file that does
// not load just gives zero.
int32_t PlayInto(IOrlixDriver* OrlixDriver, const std::string& Filename, IJTagChannel* JtagChannel,
                 int32_t JTagIndex, bool SkipSiliconId) {
  if (!JtagChannel) return 0;
  if (JTagIndex < 0) {
    ShowError("JTAG Device Index Out of Range");
    return 0;
  }
  classlib::TStringList records;
  bool loaded = SkipSiliconId ? LoadSerialVectorFileSkippingSiliconId(Filename, records, true)
                              : LoadSerialVectorFile(Filename, records, true);
  if (!loaded) return 0;
  int64_t bits = PlaySerialVectorRecords(records, JtagChannel, JTagIndex, 1, true);
  if (bits == 0)
    ShowError("Device Programming Error\r\rProblem Detected While Programming\rDevice: " +
              DeviceText(OrlixDriver, &IDeviceInformation::GetDeviceName));
  // The routine answers in 32 bits: a longer play must not read as a failure or a negative count.
  return static_cast<int32_t>(std::min<int64_t>(bits, INT32_MAX));
}

}  // namespace

// The waiter is moved in and stays until the next call; passing an empty one brings the common
// wait back.
void SetAlteraWaiter(TAlteraWaiter Waiter) { gWaiter = std::move(Waiter); }

void WaitMilliseconds(int32_t Milliseconds) {
  if (gWaiter) return gWaiter(Milliseconds);
  JTagWaitMilliseconds(Milliseconds);  // the JTAG routines' common wait hook, or a sleep
}

uint32_t CycloneStratix_ReadUserCode(IJTagChannel* JtagChannel, int32_t JTagIndex) {
  return ReadUserCodeGeneric(JtagChannel, JTagIndex, 7);
}
uint32_t MAX_ReadUserCode(IJTagChannel* JtagChannel, int32_t JTagIndex) {
  return ReadUserCodeGeneric(JtagChannel, JTagIndex, 7);
}

// Reads a single bit of the device's scan chain as its configuration status. The channel must also
// offer bit-level access, since the bit is taken straight from TDO; without it the answer is
// false.
bool CycloneStratix_StatusBit(const std::string& BaseName, IJTagChannel* JtagChannel, int32_t JTagIndex) {
  IPtr<IBitLevelJTagChannel> pins = classlib::Supports<IBitLevelJTagChannel>(JtagChannel);
  if (!pins) return false;
  TOpenChannel open(JtagChannel);
  OleCheck(JtagChannel->LoadIR_In(4, JTagIndex));
  OleCheck(JtagChannel->MoveFromStateToState(RUN_TEST_IDLE, SHIFT_DR));
  int32_t a = 0, b = 0;
  // A device outside the table has no known bit position, and the answer is false as well.
  if (!CycloneStratixBoundaryScan(BaseName, a, b) || a == 0) return false;
  int32_t devices = 0;
  OleCheck(JtagChannel->GetDeviceCount(devices));
  // Clocks the wanted bit to the end of the chain. An EP1C3 alone on the chain takes (113 - 69) *
  // 3 + (1 - 0) = 133 clocks. The second part changes with the place on the chain: with three
  // devices and index 1 it is 2.
  for (int32_t i = 0, n = (a - b) * 3 + (devices - JTagIndex); i < n; ++i) OleCheck(JtagChannel->NextState(false));
  bool bit = false;
  OleCheck(JtagChannel->FlushJTAGBuffer());  // the channel's buffered clocks go out before TDO is sampled
  OleCheck(pins->Read());
  OleCheck(pins->GetTDO(bit));
  // The high level leaves SHIFT_DR for EXIT1_DR, which is why the next move names EXIT1_DR as its
  // start.
  OleCheck(JtagChannel->NextState(true));
  OleCheck(JtagChannel->MoveFromStateToState(EXIT1_DR, RUN_TEST_IDLE));
  return bit;
}

// There is no third answer: a device that is not in the table, or a channel without bit-level
// access, also reads as reset.
TDeviceState CycloneStratix_GetDeviceState(const std::string& BaseName, IJTagChannel* JtagChannel, int32_t JTagIndex) {
  return CycloneStratix_StatusBit(BaseName, JtagChannel, JTagIndex) ? eDeviceState_Programmed : eDeviceState_Reset;
}

bool CycloneStratix_ResetDevice(const std::string& BaseName, IJTagChannel* JtagChannel, int32_t JTagIndex) {
  if (!JtagChannel) return false;
  {
    // The block ends before the state is queried, so the channel is closed here first and
    // CycloneStratix_StatusBit can open it again.
    TOpenChannel open(JtagChannel);
    OleCheck(JtagChannel->ForceToState(RUN_TEST_IDLE));
    OleCheck(JtagChannel->LoadIR_In(2, JTagIndex));
    OleCheck(JtagChannel->ForceToState(RUN_TEST_IDLE));
  }
  return CycloneStratix_GetDeviceState(BaseName, JtagChannel, JTagIndex) == eDeviceState_Reset;
}

// Resets a device only after its ID code on the chain agrees with the driver's. On a mismatch it
// answers false before any instruction is loaded, so a different device at that index is left
// alone.
bool MAX_ResetDevice(IOrlixDriver* OrlixDriver, const std::string&, IJTagChannel* JtagChannel, int32_t JTagIndex) {
  if (!JtagChannel) return false;
  TOpenChannel open(JtagChannel);
  std::string chain;
  OleCheck(JtagChannel->GetStringForDevicesOnChain(chain));
  // An index off the chain reads as code 0 (the text is never read past its end).
  std::string text = JTagIndex < 0 ? std::string() : classlib::Copy(chain, int64_t(JTagIndex) * 8 + 1, 8);
  uint32_t onChain = static_cast<uint32_t>(rtl::HexToIntDef(text, 0));
  uint32_t own = static_cast<uint32_t>(rtl::HexToIntDef(DeviceText(OrlixDriver, &IDeviceInformation::GetDeviceIdCode), 0));
  // Only the masked parts are compared, so codes that differ just in the bits removed by
  // GetMaskedIdCode still match.
  if (GetMaskedIdCode(onChain) != GetMaskedIdCode(own)) return false;
  OleCheck(JtagChannel->ForceToState(RUN_TEST_IDLE));
  OleCheck(JtagChannel->LoadIR_In(0x3FF, JTagIndex));
  OleCheck(JtagChannel->LoadIR_In(0x332, JTagIndex));
  // The buffered instructions are pushed out before the wait; otherwise the time could pass before
  // the device has seen them.
  OleCheck(JtagChannel->FlushJTAGBuffer());
  WaitMilliseconds(100);
  OleCheck(JtagChannel->LoadIR_In(10, JTagIndex));
  OleCheck(JtagChannel->FlushJTAGBuffer());
  WaitMilliseconds(100);
  OleCheck(JtagChannel->LoadIR_In(6, JTagIndex));
  OleCheck(JtagChannel->LoadIR_In(0x3FF, JTagIndex));
  OleCheck(JtagChannel->FlushJTAGBuffer());
  return true;
}

bool MAX2_ResetDevice(IOrlixDriver*, const std::string&, IJTagChannel* JtagChannel, int32_t JTagIndex) {
  if (!JtagChannel) return false;
  TOpenChannel open(JtagChannel);
  // Shifts one address into the data register, as a string of 15 binary digits. It first returns
  // to RUN_TEST_IDLE, because the move to SHIFT_DR is stated as starting there.
  auto address = [&](const char* Hex) {
    std::string digits = rtl::HexStringToBinaryString(Hex, 15);
    OleCheck(JtagChannel->ForceToState(RUN_TEST_IDLE));
    OleCheck(JtagChannel->MoveFromStateToState(RUN_TEST_IDLE, SHIFT_DR));
    OleCheck(JtagChannel->ShiftDR_String_In(digits, JTagIndex));
    OleCheck(JtagChannel->NextState(false));
  };
  auto load = [&](uint32_t Instruction) { OleCheck(JtagChannel->LoadIR_In(Instruction, JTagIndex)); };
  OleCheck(JtagChannel->ForceToState(RUN_TEST_IDLE));
  load(0x3FF);
  load(0x2CC);
  // This starts a pattern of three steps: load 0x203, shift an address, load 0x2F2. It is done for
  // the addresses 0000, 0001 and 0041, and the first two are each followed by a flush and a wait
  // of 500 ms.
  load(0x203);
  address("0000");
  load(0x2F2);
  OleCheck(JtagChannel->FlushJTAGBuffer());
  WaitMilliseconds(500);
  load(0x203);
  address("0001");
  load(0x2F2);
  OleCheck(JtagChannel->FlushJTAGBuffer());
  WaitMilliseconds(500);
  load(0x203);
  address("0041");
  load(0x2F2);
  // The third address gets no wait of its own; the closing instructions follow at once and go out
  // with the same flush.
  load(0x201);
  load(0x3FF);
  OleCheck(JtagChannel->FlushJTAGBuffer());
  return true;
}

int32_t MAX_Program(IOrlixDriver* OrlixDriver, const std::string& Filename, IJTagChannel* JtagChannel,
                    int32_t JTagIndex) {
  // The silicon ID records stay in the play here; MAX2_Program below has them skipped while
  // loading.
  return PlayInto(OrlixDriver, Filename, JtagChannel, JTagIndex, false);
}

int32_t MAX2_Program(IOrlixDriver* OrlixDriver, const std::string& Filename, IJTagChannel* JtagChannel,
                     int32_t JTagIndex) {
  return PlayInto(OrlixDriver, Filename, JtagChannel, JTagIndex, true);
}

// Sends a raw configuration file to the device by driving the JTAG pins one level at a time. The
// channel brings the device into SHIFT_DR, the loops then clock TCK directly, and the channel
// takes over again at the end. The answer is the file's size in bits, or zero when there is no
// channel, file or bit-level access.
int32_t CycloneStratix_Program(IOrlixDriver* OrlixDriver, const std::string& Filename, IJTagChannel* JtagChannel,
                               int32_t JTagIndex) {
  if (!JtagChannel || !classlib::FileExists(Filename)) return 0;
  IPtr<IBitLevelJTagChannel> pins = classlib::Supports<IBitLevelJTagChannel>(JtagChannel);
  if (!pins) return 0;
  std::string text;
  classlib::ReadFileIfRegular(Filename, text);
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // Sets one pin through a pointer to its setter. Several pins can be set before one write, which
  // lets TCK and TDI change together.
  auto set = [&](HRESULT (IBitLevelJTagChannel::*Pin)(bool), bool Level) { OleCheck((pins.Get()->*Pin)(Level)); };
  auto write = [&] { OleCheck(pins->Write()); };

  TOpenChannel open(JtagChannel);
  OleCheck(JtagChannel->FlushJTAGBuffer());
  WaitMilliseconds(40);
  IPtr<IDeviceFamily> family = DriverFamily(OrlixDriver);
  bool disengage = false;
  // A family without this key set, or no family at all, leaves the flag false and the extra
  // instruction out.
  if (family) OleCheck(family->GetBooleanValueByKey("ND_ActiveDisengage", disengage));
  if (disengage) {
    OleCheck(JtagChannel->ForceToState(RUN_TEST_IDLE));
    OleCheck(JtagChannel->LoadIR_In(0x2D0, JTagIndex));
  }
  OleCheck(JtagChannel->ForceToState(RUN_TEST_IDLE));
  OleCheck(JtagChannel->LoadIR_In(2, JTagIndex));
  WaitMilliseconds(1000);
  set(&IBitLevelJTagChannel::SetTDI, true);
  // TDI is high before the data register is entered and stays so through the whole preamble.
  write();
  OleCheck(JtagChannel->MoveFromStateToState(RUN_TEST_IDLE, SHIFT_DR));
  // the channel's buffered clocks go out before the pins are driven directly
  OleCheck(JtagChannel->FlushJTAGBuffer());
  int32_t preamble = AlteraPreambleClocks(DeviceText(OrlixDriver, &IDeviceInformation::GetFamilyName));
  // One round is a full clock, low and then high, so a Cyclone gets 175 rising edges before the
  // first data bit.
  for (int32_t i = 0; i < preamble; ++i) {
    set(&IBitLevelJTagChannel::SetTCK, false);
    write();
    set(&IBitLevelJTagChannel::SetTCK, true);
    write();
  }
  set(&IBitLevelJTagChannel::SetTDI, false);
  set(&IBitLevelJTagChannel::SetTMS, false);
  set(&IBitLevelJTagChannel::SetTCK, false);
  write();
  BeginProgress("Programming Device Via JTAG...", static_cast<int32_t>(bytes.size()));
  int32_t skip = 0;
  bool hasSkip = false;
  // Validity is asked first, so a family without the key keeps the zero. The flag can only be true
  // when there is a family, which makes the use of the pointer in the next line sound.
  if (family) OleCheck(family->IsKeyValidForInteger("ND_ProgramBitsToIgnore", hasSkip));
  if (hasSkip) OleCheck(family->GetIntegerValueByKey("ND_ProgramBitsToIgnore", skip));
  for (size_t index = 0; index < bytes.size(); ++index) {
    // The value is compared with the byte index, so it counts bytes: with 4, bytes 0 to 3 are not
    // sent but still advance the progress. The index is made signed so that a negative value is
    // not turned into a huge unsigned one.
    if (static_cast<int64_t>(index) >= skip) {
      // The lowest bit goes first: 0x01 is sent as a one followed by seven zeros. TDI changes
      // together with the falling clock and is stable when the rising edge, where JTAG devices
      // sample it, comes.
      for (int bit = 0; bit < 8; ++bit) {
        // Behind another position on the chain each bit gets one more write with TCK low.
        if (JTagIndex > 0) {
          set(&IBitLevelJTagChannel::SetTCK, false);
          write();
        }
        set(&IBitLevelJTagChannel::SetTCK, false);
        set(&IBitLevelJTagChannel::SetTDI, (bytes[index] >> bit) & 1);
        write();
        set(&IBitLevelJTagChannel::SetTCK, true);
        write();
      }
    }
    StepProgress();
  }
  // After the data come 128 further clocks with TDI high.
  for (int i = 0; i < 128; ++i) {
    set(&IBitLevelJTagChannel::SetTCK, false);
    set(&IBitLevelJTagChannel::SetTDI, true);
    write();
    set(&IBitLevelJTagChannel::SetTCK, true);
    write();
  }
  if (JTagIndex == 0) {
    set(&IBitLevelJTagChannel::SetTCK, false);
    write();
  }
  set(&IBitLevelJTagChannel::SetTDI, false);
  write();
  set(&IBitLevelJTagChannel::SetTCK, false);
  write();
  // One more clock for each position in front of the device, still in SHIFT_DR; for index 0 there
  // is none. The high level after them leaves for EXIT1_DR.
  for (int32_t i = 0; i < JTagIndex; ++i) OleCheck(JtagChannel->NextState(false));
  OleCheck(JtagChannel->NextState(true));
  OleCheck(JtagChannel->MoveFromStateToState(EXIT1_DR, RUN_TEST_IDLE));
  EndProgress();
  OleCheck(JtagChannel->LoadIR_In(3, JTagIndex));
  // Each round gives two clocks, one with TDI low and one with it high, so 400 clocks follow the
  // instruction.
  for (int i = 0; i < 200; ++i) {
    set(&IBitLevelJTagChannel::SetTDI, false);
    write();
    OleCheck(JtagChannel->NextState(false));
    set(&IBitLevelJTagChannel::SetTDI, true);
    write();
    OleCheck(JtagChannel->NextState(false));
  }
  OleCheck(JtagChannel->ForceToState(RUN_TEST_IDLE));
  // Bytes that were stepped over are counted too. An empty file gives zero, which the caller reads
  // as a failure.
  return static_cast<int32_t>(bytes.size() * 8);
}

// ---------------------------------------------------------------- the Altera stage

TFlowStage_Altera_Abstract::TFlowStage_Altera_Abstract(std::string AInputExt, std::string AOutputExt,
                                                       const std::string& AReportExts, std::string AName,
                                                       std::string ACaption, std::string ADescription,
                                                       const std::string& AnApplicationName, IOrlixDriver* ADriver)
    : TFlowStage_VendorProcess(std::move(AInputExt), std::move(AOutputExt), AReportExts, std::move(AName),
                               std::move(ACaption), std::move(ADescription), AnApplicationName,
                               FindAlteraExecutable(AnApplicationName), ADriver),
      QuartusVersion(AcceptedQuartusVersion()) {}

// This and the project extension go by the version noted when the stage was constructed, so a
// stage keeps its naming for its whole life.
bool TFlowStage_Altera_Abstract::OldQuartus() const { return IsOld(QuartusVersion); }
std::string TFlowStage_Altera_Abstract::ProjectFileExtension() const { return ProjectExtension(QuartusVersion); }
std::string TFlowStage_Altera_Abstract::BaseWithoutExt() { return classlib::ChangeFileExt(BasePath(), ""); }

std::string TFlowStage_Altera_Abstract::ProjectName() { return classlib::ExtractFileName(BaseWithoutExt()); }

// True only with a project whose current synthesizer is Quartus itself. The script and map stages
// then look for existing results instead of running their tools.
bool TFlowStage_Altera_Abstract::QuartusSynthesizes() {
  IPtr<IProject> project = GetFlowProject();
  return project && classlib::SameText(CurrentSynthesizerName(project.Get()), "Altera Quartus II");
}

// The driver is handed over as the device information, and PLDFlow becomes "1" or "0" in the
// script.
std::string TFlowStage_Altera_Abstract::ReplaceLine(const std::string& ALine) {
  return ReplaceMacros(ALine, GetFlowProject().Get(), Driver(), PLDFlow, ValueForm());
}

// ---------------------------------------------------------------- project script

TFlowStage_Altera_MakeScriptFile::TFlowStage_Altera_MakeScriptFile(IOrlixDriver* ADriver, bool APLDFlow)
    : TFlowStage_Altera_Abstract("", ProjectExtension(AcceptedQuartusVersion()) + "_orig", "", "Translate Design",
                                 "&Translate Design", "Create project and translate options", "Quartus_sh", ADriver) {
  // With ".qpf" as the project extension the stage's output is named "top.qpf_orig", which is also
  // the input of the map stage.
  ConstraintsExt = ".TCL";
  PLDFlow = APLDFlow;
}

std::string TFlowStage_Altera_MakeScriptFile::DoOutputDescription() { return classlib::ExtractFileName(OutputFile()); }

bool TFlowStage_Altera_MakeScriptFile::DoOutputExists() { return classlib::FileExists(OutputFile()); }

// Works in two ways. With another synthesizer the constraints are merged and the tool creates the
// project anew. With Quartus as the synthesizer, or with no project at all, nothing is run: both
// the project file and the output must already be there.
TFlowRunResult TFlowStage_Altera_MakeScriptFile::ExecuteStage(IProcessFlowRunner* Runner) {
  // "top.qpf_orig" becomes "top.qpf", so both files are looked for in the same folder.
  std::string project = classlib::ChangeFileExt(OutputFile(), ProjectFileExtension());
  if (GetFlowProject() && !QuartusSynthesizes()) {
    MergeConstraintFiles();
    // The old project file goes before the script runs, so settings from an earlier run cannot
    // carry over.
    DeleteFileIgnoringCase(project);
    return TFlowStage_Altera_Abstract::ExecuteStage(Runner);
  }
  if (!classlib::FileExists(project)) {
    ReportError("Project File: " + project + " missing.");
    return eFlowRun_Failure;
  }
  if (classlib::FileExists(OutputFile())) {
    ReportInfo("Skipping " + Name() + " phase.");
    return eFlowRun_Success;
  }
  ReportError("Output File: " + OutputFile() + " missing.");
  return eFlowRun_Failure;
}

// ---------------------------------------------------------------- map, fit, timing, assembler

TFlowStage_Altera_QuartusMap::TFlowStage_Altera_QuartusMap(IOrlixDriver* ADriver)
    : TFlowStage_Altera_Abstract(ProjectExtension(AcceptedQuartusVersion()) + "_orig", MapOutput(), ".MAP.RPT",
                                 "Map Design", "&Map Design", "Map Design To Vendor Primitives", "Quartus_Map",
                                 ADriver) {}

// Runs the mapper unless Quartus did the synthesis. In that case the mapped output must already
// exist and be writable; the stage then reports that it is skipped and counts as successful.
TFlowRunResult TFlowStage_Altera_QuartusMap::ExecuteStage(IProcessFlowRunner* Runner) {
  if (!QuartusSynthesizes()) return TFlowStage_Altera_Abstract::ExecuteStage(Runner);
  std::string output = OutputFile();
  if (classlib::FileExists(output)) {
    // Opened for writing and closed again; never truncated, the output is Quartus's own.
    int fd = ::open(output.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw classlib::Exception("Cannot open \"" + output + "\" for writing");
    ::close(fd);
    ReportInfo("Skipping " + Name() + " phase.");
    return eFlowRun_Success;
  }
  ReportError("File " + output + " does not exist.");
  return eFlowRun_Failure;
}

// When the stage does no work of its own, it takes over the state of the translate stage and
// answers whether that changed anything. With no such dependency the state stays and the answer is
// false.
bool TFlowStage_Altera_QuartusMap::DoUpdateFlowState() {
  if (!QuartusSynthesizes()) return TFlowStage_Altera_Abstract::DoUpdateFlowState();
  TProcessFlowState before = StoredFlowState();
  for (int32_t i = 0; i < DependencyCount(); ++i) {
    IPtr<IProcessFlow_Internal> dependency = DependencyInternal(i);
    std::string name;
    OleCheck(dependency->StageName(name));
    // The stage is found by its name, so this text must agree with the name given in the
    // constructor of TFlowStage_Altera_MakeScriptFile.
    if (!classlib::SameText(name, "Translate Design")) continue;
    TProcessFlowState state;
    OleCheck(dependency->FlowState(state));
    SetStoredFlowState(state);
    break;
  }
  return StoredFlowState() != before;
}

TFlowStage_Altera_QuartusFit::TFlowStage_Altera_QuartusFit(IOrlixDriver* ADriver)
    : TFlowStage_Altera_Abstract(MapOutput(), FitOutput(), ".FIT.RPT", "Place and Route", "&Place and Route",
                                 "Place & Route", "Quartus_Fit", ADriver) {}

// The report is named after the base path, and its summary is taken in the fitter's format.
TFlowRunResult TFlowStage_Altera_QuartusFit::ExecuteStage(IProcessFlowRunner* Runner) {
  return RunWithReport(Runner, classlib::ChangeFileExt(BasePath(), ".Fit.Rpt"), AlteraFitterSummary);
}

TFlowStage_Altera_QuartusTan::TFlowStage_Altera_QuartusTan(IOrlixDriver* ADriver,
                                                           TFlowStage_Altera_MakeScriptFile* AScriptStage)
    : TFlowStage_Altera_Abstract(FitOutput(), ".TAN.RPT", ".TAN.RPT", "Timing Analysis", "Timing &Analysis",
                                 "Timing Analysis", "Quartus_Tan", ADriver),
      ScriptStage(AScriptStage) {}

// ArriaGX devices use TimeQuest whatever the options say. For the others the choice is an option
// of the script stage, not of this one, which is why the stage is given at construction; without
// it the answer is false.
bool TFlowStage_Altera_QuartusTan::UsesTimeQuest() {
  if (classlib::SameText(DriverDeviceFamily(Driver()), "ArriaGX")) return true;
  TFPGAOption_Abstract* option = ScriptStage ? ScriptStage->Options().FindById("Use TimeQuest Timing Analyzer") : nullptr;
  return option && option->Value == "True";
}

// For the project "top" TimeQuest gets "top" and "--sdc=top_sta.sdc", the older analyzer just
// "top".
std::vector<std::string> TFlowStage_Altera_QuartusTan::Arguments() {
  std::string name = ProjectName();
  if (!UsesTimeQuest()) return {name};
  return {name, "--sdc=" + name + "_sta.sdc"};
}

// The stage must carry the option for it to run: without the option the answer is false, just as
// with "True" in any case.
bool TFlowStage_Altera_QuartusTan::DoCanRun() {
  TFPGAOption_Abstract* skip = Options().FindById("Skip Timing Analysis");
  return skip && !classlib::SameText(skip->Value, "True");
}

// The inherited step comes first, so that the state is worked out for the new project.
void TFlowStage_Altera_QuartusTan::DoProjectChanged(const std::string& AProjectPath) {
  TFlowStage_Altera_Abstract::DoProjectChanged(AProjectPath);
  DoUpdateFlowState();
}

TFlowRunResult TFlowStage_Altera_QuartusTan::ExecuteStage(IProcessFlowRunner* Runner) {
  // A skipped analysis counts as success, because the last stage of the flow depends on this one.
  if (!DoCanRun()) return eFlowRun_Success;
  std::string report = classlib::ChangeFileExt(BasePath(), ".tan.rpt");
  bool timeQuest = UsesTimeQuest();
  // TimeQuest is a different program with a different report, so name, path, report and output
  // extension are switched together, before the run uses them.
  if (timeQuest) {
    SetApplicationName("Quartus_Sta");
    SetApplicationPath(FindAlteraExecutable("Quartus_Sta"));
    report = classlib::ChangeFileExt(BasePath(), ".sta.rpt");
    ReportExts().SetCommaText(".STA.RPT");
    SetOutputExt(".STA.RPT");
  }
  return RunWithReport(Runner, report, timeQuest ? AlteraTimeQuestSummary : AlteraTimingSummary);
}

TFlowStage_Altera_QuartusAsm::TFlowStage_Altera_QuartusAsm(IOrlixDriver* ADriver)
    : TFlowStage_Altera_Abstract(FitOutput(), ".RBF", ".ASM.RPT", "Make BIT File", "&Make BIT File",
                                 "Generate RBF file for programming FPGA", "Quartus_Asm", ADriver) {}

TFlowStage_Altera_GeneratePofFile::TFlowStage_Altera_GeneratePofFile(IOrlixDriver* ADriver)
    : TFlowStage_Altera_Abstract(".TCLQ", ".POF", ".CSF,.RPT", "Quartus Compiler", "&Quartus Compiler",
                                 "Generate file for programming CPLD", "Quartus_cmd", ADriver) {}

TFlowStage_Altera_QuartusSVF::TFlowStage_Altera_QuartusSVF(IOrlixDriver* ADriver)
    : TFlowStage_Altera_Abstract(FitOutput(), ".POF", ".ASM.RPT", "Create SVF", "&Create SVF",
                                 "Generate file for programming PLD", "Quartus_Asm", ADriver) {}

// The assembler first writes the ".pof" file; the stage is successful only if the conversion to
// ".svf" works as well.
TFlowRunResult TFlowStage_Altera_QuartusSVF::ExecuteStage(IProcessFlowRunner* Runner) {
  TFlowRunResult result = TFlowStage_Altera_Abstract::ExecuteStage(Runner);
  if (result == eFlowRun_Success && !ConvertProgrammingFile()) result = eFlowRun_Failure;
  return result;
}

bool TFlowStage_Altera_QuartusSVF::ConvertProgrammingFile() {
  std::string pof = FindFileIgnoringCase(BaseWithoutExt() + ".pof");
  std::string svf = BaseWithoutExt() + ".svf";
  if (pof.empty()) return false;
  // An old ".svf" is moved to its backup name, so a file found after the conversion must be new.
  // If it cannot be moved, the exception stops the stage before the converter starts.
  if (std::string old = FindFileIgnoringCase(svf); !old.empty()) {
    std::string backup = BackupFileName(svf);
    DeleteFileIgnoringCase(backup);
    if (!classlib::RenameFile(old, backup))
      throw classlib::Exception("Cannot move \"" + old + "\" aside to \"" + backup + "\"");
  }
  IPtr<IDeviceFamily> family = FindDeviceFamily(DriverDeviceFamily(Driver()));
  std::string speed = FamilyString(family.Get(), "SVFSpeed", "1Mhz");
  // With no speed given by the family the argument is "-q1Mhz". The converter's success is judged
  // below by the file it leaves, not by an exit code.
  RunConsoleTool(FindAlteraExecutable("Quartus_Cpf"), {"-c", "-n", "P", "-q" + speed, "-g5.0", pof, svf},
                 classlib::ExtractFilePath(pof));
  if (!FindFileIgnoringCase(svf).empty()) {
    ReportInfo("Quartus_Csf - Completed Successfully");
    return true;
  }
  ReportInfo("Quartus_Csf - Failed To Generate File : " + classlib::ExtractFileName(svf));
  return false;
}

// ---------------------------------------------------------------- the flows

namespace {

// Builds the chain script, map, fit, timing and a last stage given as the template argument, which
// is all that differs between the two flows apart from PLDFlow. The timing stage gets the script
// stage because it reads an option from it.
template <class TLast>
void BuildAlteraFlow(TProcessFlowCategory& Flow, IOrlixDriver* ADriver, bool PLDFlow) {
  auto script = MakeInterfaced<TFlowStage_Altera_MakeScriptFile>(ADriver, PLDFlow);
  auto map = MakeInterfaced<TFlowStage_Altera_QuartusMap>(ADriver);
  auto fit = MakeInterfaced<TFlowStage_Altera_QuartusFit>(ADriver);
  auto tan = MakeInterfaced<TFlowStage_Altera_QuartusTan>(ADriver, script.Get());
  auto last = MakeInterfaced<TLast>(ADriver);
  // Each stage waits for the one before it. The stages are added below in the same order.
  OleCheck(map->AddDependency(script.Get()));
  OleCheck(fit->AddDependency(map.Get()));
  OleCheck(tan->AddDependency(fit.Get()));
  OleCheck(last->AddDependency(tan.Get()));
  for (IProcessFlow* stage :
       std::initializer_list<IProcessFlow*>{script.Get(), map.Get(), fit.Get(), tan.Get(), last.Get()})
    OleCheck(Flow.AddChildStage(stage));
}

}  // namespace

TProcessFlow_AlteraFPGA::TProcessFlow_AlteraFPGA(IOrlixDriver* ADriver)
    : TProcessFlowCategory("Build", "&Build", "Build Raw Bit File", "EDIF Files", "Raw Bit File") {
  // Ends with the assembler stage, whose output is the ".RBF" file, and leaves the PLD flow
  // switched off in the script.
  BuildAlteraFlow<TFlowStage_Altera_QuartusAsm>(*this, ADriver, false);
}

TProcessFlow_AlteraCPLD::TProcessFlow_AlteraCPLD(IOrlixDriver* ADriver)
    : TProcessFlowCategory("Build", "&Build", "Build Raw Bit File", "EDIF Files", "Raw Bit File") {
  // Ends with the SVF stage and switches the PLD flow on, so the script gets "1" for that macro.
  BuildAlteraFlow<TFlowStage_Altera_QuartusSVF>(*this, ADriver, true);
}

}  // namespace fpga
