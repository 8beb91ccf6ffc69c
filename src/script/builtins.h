#pragma once
// The Pascal-style routines of DelphiScript programs (files, folders, memory blocks, strings, numbers,
// Read and Write), registered as routines of the DelphiScript runner class.

#include <cstdint>

namespace script {

struct TMethodInfo;

void RegisterPascalBuiltins();

// The routines whose common cases the interpreter runs itself; a call found to reach one of these records
// may take that way.
enum class TNativeBuiltin : uint8_t { None, Copy, Pos, Length, Ord, Abs };
TNativeBuiltin NativeBuiltinOf(const TMethodInfo* m);

}  // namespace script
