#pragma once
// JTAG chain files: the devices of a simulated chain, from TDI on, in the INI form of the stand-in host.
//
//   [Device]                 one section per device, in chain order from TDI
//   Name=XC3S200
//   IdCode=01414093          hexadecimal, 32 bits
//   IRLength=6               1 to 32
//   IdCodeInstruction=09     hexadecimal; the instruction a reset selects (default 1)
//   Register.C0=8 A5 2       a data register: opcode (hex) = length, capture value (hex), and optionally
//                            how many captures read the inverted value
//   Parameter.ISF_Size=4096  a device parameter of its driver
//   Family=, BaseName=, Config=, Config.Status=, Config.UserCode=, Config.DoneBit=, SpiFlash=,
//   FlashRegion=, Project=   the device's models (host/chain/device_models.h)
//
// Lines starting with ";" or "#" are comments. An unknown section or key, a missing Name, IdCode or
// IRLength, or a value that does not read raises EChainFileError "<file>:<line>: <what>".

#include <string>
#include <vector>

#include "classlib/exception.h"
#include "host/chain/sim_chain.h"

namespace host {

using classlib::Exception;
QL_EXCEPTION_CLASS(EChainFileError, Exception)

std::vector<TChainDeviceSpec> ParseChainFile(const std::string& Text, const std::string& FileName);
std::vector<TChainDeviceSpec> LoadChainFile(const std::string& FileName);

}  // namespace host
