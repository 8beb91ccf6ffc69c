#pragma once
// Start-up and shut-down of the script engine: the registries, the global wrapper, the handle table and
// the built-in routines. Called once in the module's start-up order (and by dsrun and the tests); the
// registries, the global wrapper and the built-in routines come at the registries' first use.

namespace script {

void Initialize();
void Finalize();
bool Initialized();

}  // namespace script
