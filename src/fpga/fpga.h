#pragma once
// Start-up and shut-down of the FPGA, JTAG and device library.

namespace fpga {

// Nothing module-wide to prepare: players, timers, loaders and debuggers keep their state in their objects.
void Initialize();
void Finalize();

}  // namespace fpga
