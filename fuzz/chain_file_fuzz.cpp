// The JTAG chain file reader: any text gives devices that a chain can be built from, or EChainFileError.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/chain/chain_file.h"
#include "host/chain/device_models.h"
#include "host/chain/sim_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<host::TChainDeviceSpec> devices;
  try {
    devices = host::ParseChainFile(std::string(reinterpret_cast<const char*>(data), size), "fuzz.chain");
  } catch (const host::EChainFileError&) {
    return 0;
  }
  for (const auto& d : devices) {
    if (d.Name.empty() || d.IRLength < 1 || d.IRLength > 32) std::abort();
    for (const auto& [opcode, r] : d.Registers)
      if (r.Length < 1 || static_cast<int32_t>(r.Capture.size()) != r.Length) std::abort();
  }
  // Small chains are clocked through a reset and an instruction scan.
  if (devices.size() <= 8) {
    host::TSimChain chain(devices);
    for (bool tms : {true, true, true, true, true, false, true, true, false, false}) chain.Clock(tms, true);
    for (int i = 0; i < 300; ++i) chain.Clock(false, i & 1);
    chain.Clock(true, false);
    chain.Clock(true, false);
    // And with their models: a status command through an SPI access core, when one is there.
    host::TModelChain models(devices);
    for (int32_t d = 0; d < models.Count(); ++d)
      if (host::TSpiBridge* bridge = models.Bridge(d)) bridge->Load();
    for (bool tms : {true, true, true, true, true, false, true, true, false, false}) models.Chain().Clock(tms, true);
    for (int i = 0; i < 300; ++i) models.Chain().Clock(false, (0xBAADF00DD7u >> (i % 40)) & 1);
  }
  return 0;
}
