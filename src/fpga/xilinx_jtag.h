#pragma once
// Routines that configure, reset, query and program Xilinx FPGAs and serial PROMs over the JTAG channel of
// the device's driver. The JTAG instruction codes are the caller's, so one routine serves several device
// generations. Configuration words go to the device as type-1 packets, shifted as bit strings.
//
// Each routine opens the channel it uses and closes it before it returns; the ones marked "inside a scan"
// work on a channel their caller opened. Without a driver, a device or a channel a routine answers its
// empty value and says nothing.

#include <cstdint>
#include <string>

#include "classlib/interfaces.h"
#include "rtl/device_interfaces.h"

namespace fpga {

using rtl::IJTagChannel;
using rtl::IOrlixDriver;

// The packet headers by index, the command values by index.
inline constexpr uint32_t cXilinxConfigHeaders[8] = {0x30008001, 0x30016001, 0x30012001, 0x3000C001,
                                                     0x3000A001, 0x30002001, 0x30004015, 0x30000001};
inline constexpr uint32_t cXilinxConfigCommands[7] = {7, 9, 8, 1, 4, 3, 5};

// The text that sends W most significant bit first: its 32 binary digits, least significant first.
std::string XilinxWordBits(uint32_t W);
// The text that sends bytes in file order, each most significant bit first.
std::string XilinxByteGroupBits(const uint8_t* Bytes, size_t Count);

classlib::IPtr<IJTagChannel> GetJTagChannelForDriver(IOrlixDriver* Driver);
int32_t GetJTagIndexForDriver(IOrlixDriver* Driver);

// Inside a scan: the zero bits that fill the start of a configuration scan.
void XilinxFPGA_WriteDeviceStartBits(IOrlixDriver* Driver);
bool XilinxFPGA_ResetFlash(IOrlixDriver* Driver);
int32_t XilinxFPGA_ProgramFlash(IOrlixDriver* Driver, const std::string& Filename);
bool XilinxFPGA_ResetDevice(IOrlixDriver* Driver, uint32_t JTAG_Cfg_In, uint32_t JTAG_Cfg_Out, uint32_t JTAG_JStart);
bool Virtex2_ResetDevice(IOrlixDriver* Driver, uint32_t JTAG_Cfg_In, uint32_t JTAG_Cfg_Out, uint32_t JTAG_JStart,
                         uint32_t JTAG_JShutDown);
uint32_t Virtex2_GetDeviceStatusRegister(IOrlixDriver* Driver, uint32_t JTAG_Cfg_In, uint32_t JTAG_Cfg_Out,
                                         uint32_t JTAG_JStart);
uint32_t XilinxFPGA_GetDeviceStatusRegister(IOrlixDriver* Driver, uint32_t JTAG_Cfg_In, uint32_t JTAG_Cfg_Out,
                                            uint32_t JTAG_JStart);
rtl::TDeviceState XilinxFPGA_GetDeviceState(IOrlixDriver* Driver, uint32_t BitMask);
uint32_t XilinxFPGA_ReadUserCode(IOrlixDriver* Driver, uint32_t JTAG_UserCode);
// The bits the file holds (a ".bit"/".cor" file's size times 8, else the "BITS:" count of a text
// bitstream); 0 when nothing was programmed.
int32_t XilinxFPGA_ProgramDevice(IOrlixDriver* Driver, const std::string& Filename, uint32_t JTAG_Cfg_In,
                                 uint32_t JTAG_Cfg_Out, uint32_t JTAG_JStart);

// Serial PROMs: an MCS file is turned into a serial-vector file first; the answer is the played file's size,
// 0 with an error box when anything fails.
int32_t XilinxSerialPROM_ProgramDevice(IOrlixDriver* Driver, const std::string& Filename);
int32_t XilinxSerialPROM_EraseDevice(IOrlixDriver* Driver);
// McsFilename with the extension ".SVF" when the conversion stage succeeds, else empty.
std::string ConvertMcsToSVF(IOrlixDriver* Driver, const std::string& McsFilename);
// The erase vectors in a private temporary folder of their own (the caller removes it); empty on failure.
std::string GenerateXilinxPromEraseSVF(IOrlixDriver* Driver);

// Inside a scan.
void WriteConfigHeader(IOrlixDriver* Driver, int Index);
void WriteConfigCommand(IOrlixDriver* Driver, int Index);
void WriteConfigOptions(IOrlixDriver* Driver, uint32_t Value);
void ShiftZeroWord(IOrlixDriver* Driver);
// From RUN-TEST/IDLE: loads the start-up instruction and gives the start-up clocks the family needs.
void StartUpDevice(IOrlixDriver* Driver, uint32_t Instruction);
// Defined with the Altera routines: a recorded waiter if one is set, else the common wait hook.
void WaitMilliseconds(int32_t N);

}  // namespace fpga
