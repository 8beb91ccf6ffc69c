#include "design/pcb_api.h"

#include "rtl/host_api.h"

namespace design {

const char* const cPcbApiNames[cPcbApiCount] = {
#define PCBAPI_NAME(Name) #Name,
#define PCBAPI_CALL(Name, Result, Default, Params) #Name,
#include "design/pcb_api.def"
#undef PCBAPI_NAME
#undef PCBAPI_CALL
};

namespace {
TPcbApiTable gTable;
}

const TPcbApiTable& PcbApi() { return gTable; }

void BindPcbApi() {
  // The module counts as found when any of its names resolves: the resolver answers by module and name.
  gTable.PcbApiModule = nullptr;
  rtl::ResolveExports("Kelvra.dll", cPcbApiNames, cPcbApiCount, gTable.Entries);
  for (int i = 0; i < cPcbApiCount; ++i)
    if (gTable.Entries[i]) gTable.PcbApiModule = gTable.Entries[i];
}

void EnsurePcbApiBound() {
  if (!gTable.PcbApiModule) BindPcbApi();
}

}  // namespace design
