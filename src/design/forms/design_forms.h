#pragma once
// Start-up and shut-down of the design library's windows, where a window can be made: pages draw into
// pictures, and the shared image list of the host client layer exists while the output framework runs.

namespace design_forms {

void Initialize();
void Finalize();

}  // namespace design_forms
