#pragma once
// qhost's project-options dialog: the host's window around the module's option page, embedded through the
// host's own form holder, with the page's device panel. A device picked on the page is printed as
// "DeviceChanged NAME". OK applies the page and saves the project file (0); Cancel writes nothing (1).

#include <string>

#include "host/stub/workspace.h"
#include "manager/quillmark_interface.h"

namespace qhost {

int RunProjectOptions(manager::IQuillmark& manager, host::TProject& project, const std::string& document,
                      const std::string& pageName);

}  // namespace qhost
