/*
 * Configures, resets and queries Xilinx FPGAs over JTAG, and programs or erases serial PROMs by
 * generating a serial-vector file and playing it. The FPGA routines find the driver's channel and
 * device index, open the channel, walk the TAP from RUN-TEST/IDLE into a scan and back, and close
 * the channel. Many helpers take only the driver and look the channel up again, so they work
 * inside a scan their caller has already started. The PROM routines run an ISE stage for the file
 * and hand its records to the player.
 */
#include "fpga/xilinx_jtag.h"

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "fpga/in_system_flash.h"
#include "fpga/serial_vector_processor.h"
#include "fpga/tool_detection.h"
#include "fpga/vendor_process.h"
#include "fpga/xilinx_fpga.h"
#include "rtl/file_utils.h"
#include "rtl/folders.h"
#include "rtl/message_dialogs.h"
#include "rtl/progress.h"

namespace fpga {

using classlib::IPtr;
using classlib::OleCheck;
using rtl::IOrlixDevice;
using rtl::TTapState;

namespace {

// A null driver gives a null device, so the channel lookup built on this answers null and the
// index lookup answers 0.
IPtr<IOrlixDevice> DriverDevice(IOrlixDriver* Driver) {
  IPtr<IOrlixDevice> device;
  if (Driver) OleCheck(Driver->GetOrlixDevice(device));
  return device;
}

// From has to be the state the TAP is really in, since these helpers keep no record of it. A wrong
// start state would lead the walk somewhere else.
void Move(IJTagChannel* Channel, TTapState From, TTapState To) { OleCheck(Channel->MoveFromStateToState(From, To)); }
void Next(IJTagChannel* Channel, bool Tms) { OleCheck(Channel->NextState(Tms)); }
// Sends one 32-bit word inside a scan that is already in a shift state.
void SendWord(IJTagChannel* Channel, uint32_t W) { OleCheck(Channel->Shift_String_In(XilinxWordBits(W), 0)); }
// Leaves a data scan: EXIT1-DR, then through UPDATE-DR to RUN-TEST/IDLE.
void EndDataScan(IJTagChannel* Channel) {
  // TMS high for one clock leaves SHIFT-DR, so the walk below can name EXIT1-DR as its start.
  Next(Channel, true);
  Move(Channel, rtl::EXIT1_DR, rtl::RUN_TEST_IDLE);
}
// Begins a data scan on an open channel: load the instruction, walk to SHIFT-DR, then pad with
// start bits. LoadIR_In has to end in RUN-TEST/IDLE, because the walk starts there. The start bits
// go through the driver's own channel, so Channel has to be that same one. EndDataScan closes the
// scan.
void StartDataScan(IOrlixDriver* Driver, IJTagChannel* Channel, uint32_t Instruction, int32_t Index) {
  OleCheck(Channel->LoadIR_In(Instruction, Index));
  Move(Channel, rtl::RUN_TEST_IDLE, rtl::SHIFT_DR);
  XilinxFPGA_WriteDeviceStartBits(Driver);
}

// The driver's channel, opened, and the device's index; nil (nothing opened) without a channel.
IPtr<IJTagChannel> OpenDriverChannel(IOrlixDriver* Driver, int32_t& Index) {
  // The caller owns the open channel and has to close it. Index is left untouched when there is no
  // channel.
  IPtr<IJTagChannel> channel = GetJTagChannelForDriver(Driver);
  if (!channel) return nullptr;
  Index = GetJTagIndexForDriver(Driver);
  bool opened = false;
  OleCheck(channel->OpenChannel(opened));
  return channel;
}

int32_t DriverState(IOrlixDriver* Driver) {
  int32_t state = 0;
  OleCheck(Driver->GetDriverDeviceState(state));
  return state;
}

// Closes the channel (and ends the progress) when a channel call fails, before the failure goes on.
struct TChannelGuard {
  IJTagChannel* Channel;
  bool Armed = false;  // the channel is open
  bool Progress = false;
  bool Done = false;
  // Does nothing until Armed is set, or once Done is set. The result of CloseChannel is dropped on
  // purpose, since an exception leaving a destructor would end the program.
  ~TChannelGuard() {
    if (Done || !Armed) return;
    if (Progress) rtl::EndProgress();
    Channel->CloseChannel();
  }
};

// Ties the busy cursor to a scope, so it goes away on an exception too.
struct THourGlass {
  THourGlass() { rtl::BeginHourGlass(); }
  ~THourGlass() { rtl::EndHourGlass(); }
};

std::vector<std::string> ReadLines(const std::string& FileName) {
  std::string text;
  classlib::ReadFileIfRegular(FileName, text);
  std::istringstream in(text);
  std::vector<std::string> lines;
  std::string line;
  // Files with Windows line ends keep a carriage return after getline. It has to go, or a short
  // data line would send it as a bit: "0101\r" becomes "0101".
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The count after "BITS:" in the first seven lines; 0 when there is none.
int32_t TextBitCount(const std::vector<std::string>& Lines) {
  // A file with fewer than seven lines counts as having no header, and the caller then programs
  // nothing.
  if (Lines.size() < 7) return 0;
  for (size_t i = 0; i < 7; ++i) {
    std::string upper = classlib::UpperCase(Lines[i]);
    size_t at = upper.find("BITS:");
    if (at == std::string::npos) continue;
    int32_t bits = 0;
    // The position found in the upper-case copy also fits the original line, as both have the same
    // length. "Bits: 1024" is found at 0, the text from 5 on is trimmed, and 1024 comes back. If
    // no number follows, the search goes on with the next line.
    if (classlib::TryStrToInt(classlib::Trim(Lines[i].substr(at + 5, 255)), bits)) return bits;
  }
  return 0;
}

// Opens the channel and starts the configuration scan, as both kinds of bitstream begin.
void BeginProgramming(IOrlixDriver* Driver, IJTagChannel* Channel, uint32_t CfgIn, int32_t Total,
                      TChannelGuard& Guard) {
  int32_t index = GetJTagIndexForDriver(Driver);
  bool opened = false;
  OleCheck(Channel->OpenChannel(opened));
  // Set only after the open has succeeded, so a failed open is not followed by a close. From here
  // on the guard, which lives in the caller, closes the channel on a failure.
  Guard.Armed = true;
  // Old data is flushed and the TAP is forced to RUN-TEST/IDLE, because the scan that follows
  // counts on starting there.
  OleCheck(Channel->FlushJTAGBuffer());
  WaitMilliseconds(40);
  OleCheck(Channel->ForceToState(rtl::RUN_TEST_IDLE));
  StartDataScan(Driver, Channel, CfgIn, index);
  rtl::BeginProgress("Programming Device Via JTag...", Total);
  // Set after the progress has begun, so the guard ends only a progress that exists.
  Guard.Progress = true;
}

// Sends the file in groups of eight bytes in a single data scan, from the first run of four 0xFF
// bytes on. What stands before that run, such as the header of a .bit file, is left out. Start-up
// comes after the scan has ended, since StartUpDevice begins in RUN-TEST/IDLE.
void ProgramBinary(IOrlixDriver* Driver, IJTagChannel* Channel, const std::string& FileName, uint32_t CfgIn,
                   uint32_t JStart) {
  std::string text;
  classlib::ReadFileIfRegular(FileName, text);
  std::vector<uint8_t> bytes(text.begin(), text.end());
  TChannelGuard guard{Channel};
  BeginProgramming(Driver, Channel, CfgIn, static_cast<int32_t>(bytes.size()), guard);
  // Data starts with the first run of four 0xFF bytes (the dummy word before the sync word).
  uint8_t group[8];
  size_t inGroup = 0;
  bool sending = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (sending) {
      group[inGroup++] = bytes[i];
    } else if (i >= 3 && bytes[i] == 0xFF && bytes[i - 1] == 0xFF && bytes[i - 2] == 0xFF && bytes[i - 3] == 0xFF) {
      sending = true;
      // The run is noticed at its fourth byte, when three have already gone by, so all four are
      // put into the group here. If the run covers bytes 10 to 13, the first group is those four
      // plus bytes 14 to 17.
      for (int k = 0; k < 4; ++k) group[inGroup++] = 0xFF;
    }
    if (inGroup == 8) {
      OleCheck(Channel->Shift_String_In(XilinxByteGroupBits(group, inGroup), 0));
      inGroup = 0;
    }
    // One step for each byte, skipped ones included, because the total is the size of the file.
    rtl::StepProgress();
  }
  // Sends what is left when the data is no multiple of eight: 13 bytes go out as a group of 8 and
  // one of 5.
  if (inGroup > 0) OleCheck(Channel->Shift_String_In(XilinxByteGroupBits(group, inGroup), 0));
  ShiftZeroWord(Driver);
  EndDataScan(Channel);
  StartUpDevice(Driver, JStart);
  // Set before the normal clean-up, so that a failing CloseChannel does not make the guard end the
  // progress and close the channel a second time.
  guard.Done = true;
  rtl::EndProgress();
  OleCheck(Channel->CloseChannel());
}

void ProgramText(IOrlixDriver* Driver, IJTagChannel* Channel, const std::vector<std::string>& Lines, uint32_t CfgIn,
                 uint32_t JStart) {
  size_t first = 0;
  // The header ends at the first line that begins with 0 or 1. Empty lines are passed over, and
  // the test for them has to come first, because the next one reads the first character.
  while (first < Lines.size() && (Lines[first].empty() || (Lines[first][0] != '0' && Lines[first][0] != '1')))
    ++first;
  // With no data line nothing is opened or sent.
  if (first == Lines.size()) return;
  TChannelGuard guard{Channel};
  BeginProgramming(Driver, Channel, CfgIn, static_cast<int32_t>(Lines.size()), guard);
  for (size_t i = first; i < Lines.size(); ++i) {
    std::string bits = Lines[i].substr(0, 32);
    // The text has its highest bit first, while the channel's strings have the lowest bit first as
    // in XilinxWordBits, so the line is turned round: "1100" is sent as "0011". Anything past 32
    // characters was cut off above.
    OleCheck(Channel->Shift_String_In(std::string(bits.rbegin(), bits.rend()), 0));
    rtl::StepProgress();
  }
  ShiftZeroWord(Driver);
  EndDataScan(Channel);
  // The progress ends before start-up here, so the guard must not end it again if StartUpDevice
  // fails. It still closes the channel.
  guard.Progress = false;
  rtl::EndProgress();
  StartUpDevice(Driver, JStart);
  guard.Done = true;
  OleCheck(Channel->CloseChannel());
}

}  // namespace

// Character i of the result is bit i of the word, lowest first: 5 gives "101" followed by 29
// zeros.
std::string XilinxWordBits(uint32_t W) {
  std::string bits(32, '0');
  for (int i = 0; i < 32; ++i)
    if (W >> i & 1) bits[static_cast<size_t>(i)] = '1';
  return bits;
}

// Takes the last byte first and each byte from its lowest bit. The result is the bytes written out
// in binary and then reversed as a whole: 0x01, 0x03 give "1100000010000000". ProgramText gets the
// same order by reversing its lines. A count of 0 gives an empty string.
std::string XilinxByteGroupBits(const uint8_t* Bytes, size_t Count) {
  std::string bits;
  bits.reserve(Count * 8);
  for (size_t k = Count; k-- > 0;)
    for (int b = 0; b < 8; ++b) bits += (Bytes[k] >> b & 1) ? '1' : '0';
  return bits;
}

// Null when there is no driver or no device; callers test for that and then do nothing.
IPtr<IJTagChannel> GetJTagChannelForDriver(IOrlixDriver* Driver) {
  IPtr<IJTagChannel> channel;
  if (IPtr<IOrlixDevice> device = DriverDevice(Driver)) OleCheck(device->JTagChannel(channel));
  return channel;
}

// The answer is 0 without a device, which is also a valid index, so the channel is the thing to
// test.
int32_t GetJTagIndexForDriver(IOrlixDriver* Driver) {
  int32_t index = 0;
  if (IPtr<IOrlixDevice> device = DriverDevice(Driver)) OleCheck(device->JTagIndex(index));
  return index;
}

// Shifts in zeros so that their count and the device's index add up to 32: index 0 gives 32 bits,
// index 3 gives 29. StartDataScan calls it at the start of a scan, before the first word of data.
void XilinxFPGA_WriteDeviceStartBits(IOrlixDriver* Driver) {
  IPtr<IJTagChannel> channel = GetJTagChannelForDriver(Driver);
  if (!channel) return;
  // Past index 32 the count would go negative: no start bits then.
  int32_t count = 32 - GetJTagIndexForDriver(Driver);
  if (count > 0) OleCheck(channel->Shift_Word_In(0, count, 0));
}

// Sends a single header word. Index has to be a valid position in cXilinxConfigHeaders, as it is
// used without a check, and the channel has to be inside a data scan.
void WriteConfigHeader(IOrlixDriver* Driver, int Index) {
  if (IPtr<IJTagChannel> channel = GetJTagChannelForDriver(Driver)) SendWord(channel.Get(), cXilinxConfigHeaders[Index]);
}

// A command is two words, header 0 and then the command itself, and they have to follow each other
// in the same scan.
void WriteConfigCommand(IOrlixDriver* Driver, int Index) {
  IPtr<IJTagChannel> channel = GetJTagChannelForDriver(Driver);
  if (!channel) return;
  WriteConfigHeader(Driver, 0);
  SendWord(channel.Get(), cXilinxConfigCommands[Index]);
}

// Like a command, but with header 2 and a value the caller gives in place of a table entry.
void WriteConfigOptions(IOrlixDriver* Driver, uint32_t Value) {
  IPtr<IJTagChannel> channel = GetJTagChannelForDriver(Driver);
  if (!channel) return;
  WriteConfigHeader(Driver, 2);
  SendWord(channel.Get(), Value);
}

void ShiftZeroWord(IOrlixDriver* Driver) {
  if (IPtr<IJTagChannel> channel = GetJTagChannelForDriver(Driver)) OleCheck(channel->Shift_Word_In(0, 32, 0));
}

// Loads the start-up instruction and then gives the device 13 clocks, in a TAP state that depends
// on its family. It needs an open channel in RUN-TEST/IDLE and leaves it there on both paths, so
// another scan can follow directly.
void StartUpDevice(IOrlixDriver* Driver, uint32_t Instruction) {
  IPtr<IJTagChannel> channel = GetJTagChannelForDriver(Driver);
  if (!channel) return;
  IJTagChannel* c = channel.Get();
  Move(c, rtl::RUN_TEST_IDLE, rtl::SHIFT_IR);
  OleCheck(c->ShiftIR_Word_In(Instruction, GetJTagIndexForDriver(Driver)));
  std::string family;
  OleCheck(Driver->GetFamilyName(family));
  static constexpr TDeviceFamily idleStartUp[] = {
      eDeviceFamily_Virtex2P,  eDeviceFamily_Spartan3,    eDeviceFamily_Spartan3E,    eDeviceFamily_Spartan3L,
      eDeviceFamily_Spartan3A, eDeviceFamily_Spartan3AN,  eDeviceFamily_Spartan3ADSP, eDeviceFamily_Spartan6,
      eDeviceFamily_Virtex2,   eDeviceFamily_Virtex4,     eDeviceFamily_Virtex5,      eDeviceFamily_Virtex6};
  bool idle = false;
  // The driver knows its family by name, so each entry is turned into a name through
  // cDeviceFamilies, which has to be in the order of the enumeration.
  for (TDeviceFamily f : idleStartUp) idle = idle || classlib::SameText(family, cDeviceFamilies[f].Name);
  if (idle) {
    // EXIT1-IR, UPDATE-IR, RUN-TEST/IDLE: the start-up clocks run in RUN-TEST/IDLE.
    Next(c, true);
    Next(c, false);
    // TMS stays low, which holds the TAP in RUN-TEST/IDLE while the clocks are counted.
    for (int i = 0; i < 13; ++i) Next(c, false);
  } else {
    // The other families get their clocks in SHIFT-DR, where TMS low also holds the TAP, and go
    // back to RUN-TEST/IDLE afterwards.
    Move(c, rtl::EXIT1_IR, rtl::SHIFT_DR);
    for (int i = 0; i < 13; ++i) Next(c, false);
    Move(c, rtl::SHIFT_DR, rtl::RUN_TEST_IDLE);
  }
}


// Resets the device in two configuration scans with a start-up between them. Each scan ends in
// RUN-TEST/IDLE, where StartUpDevice and the next scan begin. The answer comes from the driver's
// own reading of the device state, taken after the channel is closed.
bool XilinxFPGA_ResetDevice(IOrlixDriver* Driver, uint32_t JTAG_Cfg_In, uint32_t /*JTAG_Cfg_Out*/,
                            uint32_t JTAG_JStart) {
  int32_t index = 0;
  IPtr<IJTagChannel> channel = OpenDriverChannel(Driver, index);
  if (!channel) return false;
  IJTagChannel* c = channel.Get();
  StartDataScan(Driver, c, JTAG_Cfg_In, index);
  WriteConfigOptions(Driver, 0x00A0BF2D);
  WriteConfigCommand(Driver, 6);
  WriteConfigCommand(Driver, 0);
  ShiftZeroWord(Driver);
  EndDataScan(c);
  StartUpDevice(Driver, JTAG_JStart);
  StartDataScan(Driver, c, JTAG_Cfg_In, index);
  WriteConfigCommand(Driver, 2);
  // This value differs from the one in the first scan only in bit 15, which was set there and is
  // clear here.
  WriteConfigOptions(Driver, 0x00A03F2D);
  ShiftZeroWord(Driver);
  EndDataScan(c);
  OleCheck(c->CloseChannel());
  return DriverState(Driver) == rtl::eDeviceState_Reset;
}

// Needs one short scan and then two plain instructions instead of a start-up. The start
// instruction is accepted but not used.
bool Virtex2_ResetDevice(IOrlixDriver* Driver, uint32_t JTAG_Cfg_In, uint32_t /*JTAG_Cfg_Out*/,
                         uint32_t /*JTAG_JStart*/, uint32_t JTAG_JShutDown) {
  int32_t index = 0;
  IPtr<IJTagChannel> channel = OpenDriverChannel(Driver, index);
  if (!channel) return false;
  IJTagChannel* c = channel.Get();
  StartDataScan(Driver, c, JTAG_Cfg_In, index);
  OleCheck(c->Shift_Word_In(0, 32, 0));
  OleCheck(c->Shift_Word_In(0, 32, 0));
  SendWord(c, 0xE0000000);
  EndDataScan(c);
  OleCheck(c->LoadIR_In(11, index));
  OleCheck(c->LoadIR_In(JTAG_JShutDown, index));
  // LoadIR_In leaves the TAP in RUN-TEST/IDLE, so these clocks with TMS low let the shutdown
  // instruction work there before the channel is closed.
  for (int i = 0; i < 13; ++i) Next(c, false);
  OleCheck(c->ForceToState(rtl::RUN_TEST_IDLE));
  OleCheck(c->CloseChannel());
  return DriverState(Driver) == rtl::eDeviceState_Reset;
}

namespace {
// Reads in two steps: the request words go in under CfgIn, then CfgOut is loaded and the answer is
// shifted out in a second scan. The first scan has to be ended before the new instruction can be
// loaded. Without a channel the answer is 0, which a caller cannot tell from a register that reads
// 0.
uint32_t ReadStatusRegister(IOrlixDriver* Driver, uint32_t CfgIn, uint32_t CfgOut,
                            std::initializer_list<uint32_t> Words) {
  int32_t index = 0;
  IPtr<IJTagChannel> channel = OpenDriverChannel(Driver, index);
  if (!channel) return 0;
  IJTagChannel* c = channel.Get();
  OleCheck(c->LoadIR_In(CfgIn, index));
  Move(c, rtl::RUN_TEST_IDLE, rtl::SHIFT_DR);
  for (uint32_t w : Words) SendWord(c, w);
  EndDataScan(c);
  OleCheck(c->LoadIR_In(CfgOut, index));
  Move(c, rtl::RUN_TEST_IDLE, rtl::SHIFT_DR);
  uint32_t result = 0;
  OleCheck(c->Shift_Word_InOut(0, 1, 0, result));
  EndDataScan(c);
  OleCheck(c->CloseChannel());
  return result;
}
}  // namespace

uint32_t XilinxFPGA_GetDeviceStatusRegister(IOrlixDriver* Driver, uint32_t JTAG_Cfg_In, uint32_t JTAG_Cfg_Out,
                                            uint32_t /*JTAG_JStart*/) {
  return ReadStatusRegister(Driver, JTAG_Cfg_In, JTAG_Cfg_Out, {0x2800E001, 0});
}

uint32_t Virtex2_GetDeviceStatusRegister(IOrlixDriver* Driver, uint32_t JTAG_Cfg_In, uint32_t JTAG_Cfg_Out,
                                         uint32_t /*JTAG_JStart*/) {
  return ReadStatusRegister(Driver, JTAG_Cfg_In, JTAG_Cfg_Out, {0xFFFFFFFF, 0xAA995566, 0x2800E002, 0, 0, 0});
}

// Tells the state from the bits the device shifts out while an instruction is loaded, so no data
// scan is needed. All ones is the BYPASS instruction of the JTAG standard, which leaves the
// configuration alone. With a mask of 0x20, a captured 0x35 means programmed and 0x11 means reset.
rtl::TDeviceState XilinxFPGA_GetDeviceState(IOrlixDriver* Driver, uint32_t BitMask) {
  int32_t index = 0;
  IPtr<IJTagChannel> channel = OpenDriverChannel(Driver, index);
  if (!channel) return rtl::eDeviceState_Unknown;
  uint32_t captured = 0;
  OleCheck(channel->LoadIR_InOut(0xFFFFFFFF, index, captured));
  OleCheck(channel->CloseChannel());
  return (captured & BitMask) != 0 ? rtl::eDeviceState_Programmed : rtl::eDeviceState_Reset;
}

uint32_t XilinxFPGA_ReadUserCode(IOrlixDriver* Driver, uint32_t JTAG_UserCode) {
  int32_t index = 0;
  IPtr<IJTagChannel> channel = OpenDriverChannel(Driver, index);
  // All ones stands for "no code read" when there is no channel.
  if (!channel) return 0xFFFFFFFF;
  IJTagChannel* c = channel.Get();
  // OpenDriverChannel has already opened the channel, so the guard starts out armed.
  TChannelGuard guard{c, true};
  OleCheck(c->ForceToState(rtl::RUN_TEST_IDLE));
  OleCheck(c->LoadIR_In(JTAG_UserCode, index));
  uint32_t result = 0;
  OleCheck(c->LoadDR_InOut(0, 32, index, result));
  guard.Done = true;
  OleCheck(c->CloseChannel());
  return result;
}

// The extension decides the format: .bit and .cor files are sent as bytes, anything else is read
// as text with a bit count in its header. The answer is the number of bits, 0 when there is no
// channel, file or bit count. A binary file of 1000 bytes answers 8000, its header included.
int32_t XilinxFPGA_ProgramDevice(IOrlixDriver* Driver, const std::string& Filename, uint32_t JTAG_Cfg_In,
                                 uint32_t /*JTAG_Cfg_Out*/, uint32_t JTAG_JStart) {
  IPtr<IJTagChannel> channel = GetJTagChannelForDriver(Driver);
  if (!channel || !classlib::FileExists(Filename)) return 0;
  std::string ext = classlib::ExtractFileExt(Filename);
  if (classlib::SameText(ext, ".bit") || classlib::SameText(ext, ".cor")) {
    std::string text;
    classlib::ReadFileIfRegular(Filename, text);
    int64_t size = static_cast<int64_t>(text.size());
    THourGlass busy;
    ProgramBinary(Driver, channel.Get(), Filename, JTAG_Cfg_In, JTAG_JStart);
    return static_cast<int32_t>(size * 8);
  }
  std::vector<std::string> lines = ReadLines(Filename);
  int32_t bits = TextBitCount(lines);
  if (bits == 0) return 0;
  THourGlass busy;
  ProgramText(Driver, channel.Get(), lines, JTAG_Cfg_In, JTAG_JStart);
  return bits;
}

bool XilinxFPGA_ResetFlash(IOrlixDriver* Driver) {
  TInSystemFlashController controller(Driver);
  // The erase's own answer: a failed erase is no reset flash.
  return controller.EraseAll();
}

int32_t XilinxFPGA_ProgramFlash(IOrlixDriver* Driver, const std::string& Filename) {
  TInSystemFlashController controller(Driver);
  controller.ProgramFile(Filename, 0);
  return 0;
}

}  // namespace fpga

namespace fpga {

namespace {

// Loads and plays a serial-vector file on the driver's device; the answer is the file's size, 0 when the
// load or the play fails (the play with the box).
int32_t PlayPromFile(IOrlixDriver* Driver, IJTagChannel* Channel, int32_t Index, const std::string& FileName,
                     const std::string& Failure) {
  // The tools write their files in lower case.
  std::string file = FindFileIgnoringCase(FileName);
  // When no file is found the given name is kept, and loading it then decides the outcome.
  if (file.empty()) file = FileName;
  classlib::TStringList records;
  if (!LoadSerialVectorFile(file, records, true)) return 0;
  if (PlaySerialVectorRecords(records, Channel, Index, 2, true) > 0)
    return static_cast<int32_t>(rtl::GetFileSizeByName(file));
  rtl::ShowError(Failure + "Device: " + DeviceText(Driver, &rtl::IDeviceInformation::GetDeviceName));
  return 0;
}

}  // namespace

// Runs the conversion stage outside a flow, without a runner. The stage derives its input from the
// base path, so "top.mcs" is read and "top.SVF" is the answer. An empty string means the run did
// not succeed.
std::string ConvertMcsToSVF(IOrlixDriver* Driver, const std::string& McsFilename) {
  IPtr<TFlowStage_Xilinx_McsToSVF> stage = TFlowStage_Xilinx_McsToSVF::CreateWithOptions(Driver);
  OleCheck(stage->SetBasePath(McsFilename));
  rtl::TFlowRunResult result = rtl::eFlowRun_DidNotRun;
  OleCheck(stage->Run(nullptr, result));
  return result == rtl::eFlowRun_Success ? classlib::ChangeFileExt(McsFilename, ".SVF") : std::string();
}

// On success the new folder belongs to the caller, who has to delete it together with the file. On
// failure it is removed here and the answer is empty.
std::string GenerateXilinxPromEraseSVF(IOrlixDriver* Driver) {
  // A folder of its own (0700): a shared temporary folder would let anybody plant or read the file.
  std::string folder = rtl::SpecialFolder_TemporarySlash() + "QuillmarkErase-XXXXXX";
  // mkdtemp replaces the six X characters inside the string itself, so folder holds the real name
  // afterwards.
  if (!mkdtemp(folder.data())) return {};
  // This name only serves as the base path; the stage swaps the extension, and the result is
  // "EraseXilinxProm.SVF" in the same folder.
  std::string path = folder + "/EraseXilinxProm.txt";
  IPtr<TFlowStage_Xilinx_MakeEraseSVF> stage = TFlowStage_Xilinx_MakeEraseSVF::CreateWithOptions(Driver);
  OleCheck(stage->SetBasePath(path));
  rtl::TFlowRunResult result = rtl::eFlowRun_DidNotRun;
  OleCheck(stage->Run(nullptr, result));
  if (result == rtl::eFlowRun_Success) return classlib::ChangeFileExt(path, ".SVF");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return {};
}

namespace {

// The PROM's channel and chain index; False, after the box for an index off the chain, when either is missing.
bool PromChannel(IOrlixDriver* Driver, IPtr<IJTagChannel>& Channel, int32_t& Index) {
  // A missing channel ends quietly, while a negative index shows a message.
  Channel = GetJTagChannelForDriver(Driver);
  if (!Channel) return false;
  Index = GetJTagIndexForDriver(Driver);
  if (Index < 0) {
    rtl::ShowError("JTAG Device Index Out of Range");
    return false;
  }
  return true;
}

}  // namespace

// An .MCS file is first converted to serial vectors; any other file is played as it is. The
// channel and index are checked before that, so no tool is started for a device that cannot be
// reached.
int32_t XilinxSerialPROM_ProgramDevice(IOrlixDriver* Driver, const std::string& Filename) {
  IPtr<IJTagChannel> channel;
  int32_t index = 0;
  if (!PromChannel(Driver, channel, index)) return 0;
  std::string file = Filename;
  if (classlib::SameText(classlib::ExtractFileExt(Filename), ".MCS")) {
    file = ConvertMcsToSVF(Driver, Filename);
    if (file.empty()) {
      rtl::ShowError("Failed To Generate Serial Vector File For\r\r" + classlib::ExtractFileName(Filename));
      return 0;
    }
  }
  return PlayPromFile(Driver, channel.Get(), index, file,
                      "Device Programming Error\r\rProblem Detected While Programming\r");
}

// Generates the erase vectors, plays them and removes them. The answer is the size of the vector
// file, 0 when any step fails.
int32_t XilinxSerialPROM_EraseDevice(IOrlixDriver* Driver) {
  IPtr<IJTagChannel> channel;
  int32_t index = 0;
  if (!PromChannel(Driver, channel, index)) return 0;
  std::string file = GenerateXilinxPromEraseSVF(Driver);
  if (file.empty()) {
    rtl::ShowError("Failed To Generate Serial Vector File For\r\r");
    return 0;
  }
  // The vectors' folder goes with the play, whatever its outcome.
  struct TRemove {
    std::string Folder;
    ~TRemove() {
      std::error_code ignored;
      std::filesystem::remove_all(Folder, ignored);
    }
  } remove{classlib::ExtractFileDir(file)};
  return PlayPromFile(Driver, channel.Get(), index, file,
                      "Error While Erasing Device \r\rProblem Detected While Erasing \r");
}

}  // namespace fpga
