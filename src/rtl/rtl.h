#pragma once
// Start-up and shut-down of the host client layer and utility library.

namespace rtl {

void Initialize();
void Finalize();

}  // namespace rtl
