#pragma once
// Start-up and shut-down of the design-data library.

namespace design {

void Initialize();
// Releases the module-wide factory and utility objects.
void Finalize();

}  // namespace design
