#pragma once
// Start-up and shut-down of the platform layer.

namespace platform {

void Initialize();
void Finalize();

}  // namespace platform
