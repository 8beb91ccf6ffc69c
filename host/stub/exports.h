#pragma once
// The host's exported functions, declared from the export list with the types the module calls them with.
// A definition that does not match its declaration does not compile.

#include "rtl/host_api_types.h"

#define QH_HOST_EXPORT extern "C" __attribute__((visibility("default")))

#define QH_VALUE(Fam, Export, Wrapper, Ret, Neutral, Params, Args) QH_HOST_EXPORT rtl::T_##Export Export;
#define QH_PROC(Fam, Export, Wrapper, Params, Args) QH_HOST_EXPORT rtl::T_##Export Export;
#define QH_TEXT(Fam, Export, Wrapper, Capacity, Params, Args) QH_HOST_EXPORT rtl::T_##Export Export;
#define QH_INTF(Fam, Export, Wrapper, Intf) QH_HOST_EXPORT rtl::T_##Export Export;
#define QH_SPECIAL(Fam, Export, CType) QH_HOST_EXPORT rtl::T_##Export Export;
#include "rtl/host_api.def"

namespace host {

// Copies a text into a caller's buffer of Capacity bytes, cut to fit, always NUL-terminated.
void CopyToBuffer(const std::string& Text, char* Buffer, int32_t Capacity);
inline std::string FromC(const char* Text) { return Text ? Text : ""; }

}  // namespace host
