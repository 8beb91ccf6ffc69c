#include "script/script.h"

#include "script/builtins.h"
#include "script/comp_wrapper.h"
#include "script/delphi_runner.h"
#include "script/handle_table.h"
#include "script/registry.h"
#include "script/script_unit.h"
#include "script/scripter.h"

namespace script {

namespace {
bool GInitialized = false;

void RegisterEngineRoutines() {
  InitializeWrappers();
  RegisterDelphiScriptRunner();
  RegisterPascalBuiltins();
  RegisterScriptUnitBindings();
}
}  // namespace

// The engine's own routines and runners register when its registries are first used: a build whose
// makefile stands runs no script, and registers nothing.
void Initialize() {
  if (GInitialized) return;
  RegisterAtMaking(&RegisterEngineRoutines);
  GInitialized = true;
}

void Finalize() {
  if (!GInitialized) return;
  FinalizeWrappers();
  FinalizeRegistries();
  Handles().Clear();
  GInitialized = false;
}

bool Initialized() { return GInitialized; }

}  // namespace script
