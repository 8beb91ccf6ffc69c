#include "fpga/fpga.h"

#include "fpga/actel_fpga.h"

namespace fpga {

void Initialize() {}

// A timer's thread belongs to its timer object and ends with it; nothing outlives the objects here.
void Finalize() { UnloadPennick(); }

}  // namespace fpga
