// The SVF reader and player: any bytes give statements that each begin with a kept command, and the reader
// ends; what it keeps plays on a simulated chain without a length the data does not back (no allocation
// follows an unchecked length) and the bit total never goes below 0.
#include <cstdint>
#include <cstdlib>

#include "classlib/stream.h"
#include "classlib/string_list.h"
#include "fpga/serial_vector_processor.h"
#include "host/chain/sim_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool skip : {false, true}) {
    classlib::TMemoryStream stream;
    if (size) stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    fpga::TSerialVectorProcessor player(true, skip);
    classlib::TStringList records;
    bool loaded = player.LoadFromStream(stream, records);
    if (loaded != player.Problem().empty() || loaded != (player.ErrorCount() == 0)) std::abort();
    for (int i = 0; i < records.Count(); ++i) {
      fpga::TSvfCommand command;
      std::string rest;
      if (!fpga::SplitSvfStatement(records[i], command, rest) || records[i].empty()) std::abort();
      if (records[i].find('\t') != std::string::npos || records[i].find(';') != std::string::npos) std::abort();
    }
    if (skip || records.Count() == 0) continue;
    // One device as openocd's dummy "jtag newtap dut tap -irlen 8" has it.
    host::TChainDeviceSpec dut;
    dut.Name = "DUT";
    dut.IdCode = 1;
    dut.IRLength = 8;
    host::TSimChain chain({dut});
    auto pins = host::MakeBitLevelChannel(chain);
    auto channel = host::MakeJTagChannel(pins.Get(), {dut});
    fpga::TSerialVectorProcessor play(false, false);
    play.SetChannel(channel.Get());
    play.SetDeviceIndex(0);
    play.SetPlayMode(2);
    play.SetWaitHook([](uint32_t) {});
    if (play.Play(records) < 0) std::abort();
  }
  return 0;
}
