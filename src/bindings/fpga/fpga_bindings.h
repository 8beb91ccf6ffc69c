#pragma once
// What scripts see of the FPGA, JTAG and device library: the debugger interfaces, the debugger, breakpoint
// and watch bases and the two routines that reach the debugger of the host's embedded-software editor.

namespace bindings {

void RegisterFpgaBindings();

}  // namespace bindings
