#pragma once
// qhost's project-options dialog: the host's window around the module's option page, embedded through the
// host's own form holder, with the page's device panel, and the files-with-options view as a second page. A device picked on the page is printed as
// "DeviceChanged NAME". OK applies the page, then the view, and saves what they changed over the project
// file as it is on disk then (0); a save that fails shows a box and keeps the window open. Cancel writes
// nothing (1).

#include <string>
#include <vector>

#include "host/stub/client.h"
#include "host/stub/workspace.h"
#include "manager/quillmark_interface.h"

namespace qhost {

// The tool ids whose groups the toolchain named `toolchain` shows (the `tool_id` of its groups, in its
// definition among the product's etc/*.tcc and the files that includes), for --page; empty when none reads.
std::vector<std::string> ToolPages(const std::string& productDir, const std::string& toolchain);

int RunProjectOptions(manager::IQuillmark& manager, host::TProject& project, const std::string& document,
                      const std::string& pageName);

// qhost options: the module's own options dialog (ShowOptionsDialog). What OK changed is saved over the
// project file as it is on disk then (0), while the dialog is open: a failed save shows a box and keeps it
// open. Nothing changed (or Cancel): nothing is written (1); a failing module gives 2.
int RunOptionsDialog(manager::IQuillmark& manager, host::TClient& client, host::TProject& project,
                     const std::string& document, const std::string& pageName);

}  // namespace qhost
