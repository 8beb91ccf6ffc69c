#pragma once
// Start-up and shut-down of the control library and the dialog bases (after the host client layer).

namespace controls {

void Initialize();
void Finalize();

}  // namespace controls
