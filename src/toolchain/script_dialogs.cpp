/*
 * Answers the dialog calls of scripts through one replaceable object: the default asks the desktop
 * for an existing file and declines the other three dialogs.
 */
#include "toolchain/script_dialogs.h"

#include "rtl/message_dialogs.h"

namespace toolchain {

namespace {

TScriptDialogs gDefaultDialogs;
// Starts at the default and falls back to it on null, so ScriptDialogs can dereference it
// unchecked.
TScriptDialogs* gDialogs = &gDefaultDialogs;

}  // namespace

bool TScriptDialogs::OpenFile(const std::string&, const std::string& filter, std::string& fileName) {
  // The host's desktop services choose their own starting folder.
  std::string chosen;
  // The early return leaves the caller's fileName untouched on cancel; it is assigned only after
  // acceptance.
  if (!rtl::GetSingleExistingFileName("Open", filter, chosen)) return false;
  fileName = chosen;
  return true;
}

bool TScriptDialogs::SelectDirectory(const std::string&, const std::string&, std::string&) { return false; }

bool TScriptDialogs::EditFileList(const std::string&, TProject*, const std::string&, std::string&) { return false; }

bool TScriptDialogs::EditPathList(TProject*, const std::string&, std::string&) { return false; }

void SetScriptDialogs(TScriptDialogs* dialogs) { gDialogs = dialogs ? dialogs : &gDefaultDialogs; }

TScriptDialogs& ScriptDialogs() { return *gDialogs; }

}  // namespace toolchain
