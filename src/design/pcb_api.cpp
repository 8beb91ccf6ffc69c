#include "design/pcb_api.h"

#include <cstddef>

#include <link.h>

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
// What the last look for the editor saw: the modules loaded and the resolver's generation.
unsigned long long gLookedAtLoaded = 0;
unsigned gLookedAtGeneration = 0;
unsigned long long LoadedModuleCount();
}

const TPcbApiTable& PcbApi() { return gTable; }

void BindPcbApi() {
  gLookedAtLoaded = LoadedModuleCount();
  gLookedAtGeneration = rtl::ExportResolverGeneration();
  // The module counts as found when any of its names resolves: the resolver answers by module and name.
  gTable.PcbApiModule = nullptr;
  rtl::ResolveExports("Kelvra.dll", cPcbApiNames, cPcbApiCount, gTable.Entries);
  for (int i = 0; i < cPcbApiCount; ++i)
    if (gTable.Entries[i]) gTable.PcbApiModule = gTable.Entries[i];
}

namespace {
// The process's count of modules loaded so far.
unsigned long long LoadedModuleCount() {
  unsigned long long adds = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* Info, size_t Size, void* Data) {
        if (Size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof Info->dlpi_adds)
          *static_cast<unsigned long long*>(Data) = Info->dlpi_adds;
        return 1;  // one object tells the count
      },
      &adds);
  return adds;
}
}  // namespace

void EnsurePcbApiBound() {
  if (gTable.PcbApiModule) return;
  // Looking for 278 names on every call of an absent editor is slow: look again only when a module has
  // been loaded or the resolver replaced since the last look.
  if (LoadedModuleCount() == gLookedAtLoaded && rtl::ExportResolverGeneration() == gLookedAtGeneration) return;
  BindPcbApi();
}

}  // namespace design
