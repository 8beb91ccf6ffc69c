#pragma once
// qhost's jtag verb: plays SVF files into the simulated chain and loads program files, through the fpga
// library as the host's device-chain modules would.
//
//   qhost jtag [--chain F] [--log] play FILE.svf [--device N|NAME] [--mode 1|2] [--skip-silicon-id]
//   qhost jtag load FILE [--chunks] [--out BIN]

#include <iosfwd>
#include <string>
#include <vector>

namespace qhost {

// Exit codes: 0 success, 1 failure of the play or load, 2 wrong arguments or an unreadable chain file.
int RunJtagCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

}  // namespace qhost
