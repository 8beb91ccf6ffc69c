#pragma once
// qhost supplier-search --url URL [--link S.qsch DESIGNATOR] KEYWORDS...: a background keyword search
// through the library module's supplier "Stub" at URL; its window prints the results, the statistics and
// the errors as they arrive. --link writes the first result into the schematic's component as a supplier
// link (with its parameters and data sheets) and saves the schematic.

#include <string>
#include <vector>

// args: what follows the command. Answers qhost's exit code: 0 done, 1 the search failed or found nothing
// to link, 2 bad arguments or files.
int RunSupplierSearchCommand(const std::vector<std::string>& args);
