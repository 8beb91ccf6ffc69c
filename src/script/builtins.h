#pragma once
// The Pascal-style routines of DelphiScript programs (files, folders, memory blocks, strings, numbers,
// Read and Write), registered as routines of the DelphiScript runner class.

namespace script {

void RegisterPascalBuiltins();

}  // namespace script
