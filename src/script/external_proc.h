#pragma once
// External procedures: a script loads a library with LoadLibrary, gets a callable object for one of its
// exported functions with LoadExternalProc (a declaration in DelphiScript syntax says how to call it), and
// calls that object like a routine.

#include <memory>
#include <string>

#include "script/registry.h"

namespace script {

// Parses a routine heading without name ("function (a: Integer): Integer; cdecl") into a routine record.
std::unique_ptr<TMethodInfo> ParseExternalDeclaration(const std::string& declaration);
// The type of an external-declaration type name (case ignored); none when unknown. Besides the system's
// type names, the Types unit's dynamic-array names (TIntegerDynArray and the like) name dynamic arrays.
bool FindExternalType(const std::string& name, TParamType& type);

class TDCExternalProcLauncher : public classlib::TObject {
  QL_DECLARE_CLASS(TDCExternalProcLauncher)
 public:
  TDCExternalProcLauncher(void* address, const std::string& declaration);
  void Call(int32_t count, Variant* args, Variant& result);
  const TMethodInfo& Method() const { return *FMethod; }

 private:
  std::unique_ptr<TMethodInfo> FMethod;
};

// LoadExternalProc(module handle, procedure name, declaration): the launcher as a script value.
void LoadExternalProcRoutine(int32_t count, Variant* args, Variant& result);

}  // namespace script
