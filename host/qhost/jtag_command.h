#pragma once
// qhost's jtag verb: plays SVF files into the simulated chain and loads program files, through the fpga
// library as the host's device-chain modules would.
//
//   qhost jtag [--chain F] [--log] play FILE.svf [--device N|NAME] [--mode 1|2] [--skip-silicon-id]
//   qhost jtag load FILE [--chunks] [--out BIN]
//   qhost jtag [--chain F] [--log] [--flash-out BIN] script FILE.pas
//
// script runs a DelphiScript with the libraries' bindings over the chain's models (device_models.h), with
// ChainDriver(Index) and ChainDeviceLink(Index) for the stand-in drivers and device links; then it prints
// the output panel's lines, the models' log and, with --log, every channel call, and writes the first
// flash of the chain (the SPI flash, else a processor's first region) to BIN.

#include <iosfwd>
#include <string>
#include <vector>

namespace qhost {

// Exit codes: 0 success, 1 failure of the play, load or script, 2 wrong arguments or an unreadable chain file.
int RunJtagCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

}  // namespace qhost
