#pragma once
// Start-up and shut-down of the toolchain core.

namespace toolchain {

// Creates the process-wide cache of parsed toolchain definitions.
void Initialize();
// Frees the cache and every toolchain in it.
void Finalize();

}  // namespace toolchain
