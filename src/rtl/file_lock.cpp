/*
 * Decides from the lock file beside a document whether this process may overwrite it, and saves
 * text files by that answer. A save first asks IsFileLockedByOther, which reads the lock file and
 * compares its three values with this computer, user and process; another holder is reported and
 * the save ends there. Otherwise the host's document gives up its handle, the file is replaced,
 * and the handle is asked for again after success and failure alike. Nothing is remembered between
 * calls, so each save reads the lock file anew.
 */
#include "rtl/file_lock.h"

#include <unistd.h>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/atomic_file.h"
#include "rtl/client.h"
#include "rtl/message_dialogs.h"
#include "rtl/system_utils.h"
#include "rtl/workspace.h"

namespace rtl {

namespace {

// The value of a "Key" + one separator + value line, when the line starts with the key.
bool TakeValue(const std::string& line, std::string_view key, std::string& value) {
  // Only the key is compared, so the separator may be any character: "UserName=Ann" with the
  // 8-character key gives the text from index 9, "Ann". A line with nothing after the separator
  // gives an empty value.
  if (line.compare(0, key.size(), key) != 0) return false;
  value = line.size() > key.size() + 1 ? line.substr(key.size() + 1) : std::string();
  return true;
}

}  // namespace

std::string GetLockFileName(std::string_view FileName) {
  // "/a/b.txt" gives "/a/~$b.txt_loc".
  return classlib::ExtractFilePath(FileName) + "~$" + classlib::ExtractFileName(FileName) + "_loc";
}

std::string GetCurrentProcessIdText() { return std::to_string(::getpid()); }

bool ReadFileOwnershipDetails(const std::string& FileName, TFileOwnershipDetails& Details) {
  // Cleared first, so that a missing lock file leaves no holder from an earlier call.
  Details = {};
  std::string lockFile = GetLockFileName(FileName);
  if (!classlib::FileExists(lockFile)) return false;
  classlib::TStringList lines;
  lines.LoadFromFile(lockFile);
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = lines[i];
    // A later line overrides an earlier one.
    TakeValue(line, "ComputerName", Details.ComputerName) || TakeValue(line, "UserName", Details.UserName) ||
        TakeValue(line, "ProcessID", Details.ProcessID);
  }
  // A lock file that lacks one of the values names no holder, and IsFileLockedByOther then treats
  // the file as free.
  return !Details.ComputerName.empty() && !Details.UserName.empty() && !Details.ProcessID.empty();
}

bool IsFileLockedByOther(const std::string& FileName, std::string& Computer, std::string& User) {
  Computer.clear();
  User.clear();
  try {
    TFileOwnershipDetails details;
    if (!ReadFileOwnershipDetails(FileName, details)) return false;
    Computer = details.ComputerName;
    User = details.UserName;
    // All three must agree: a second process of the same user on the same computer is another
    // holder.
    bool ours = classlib::SameText(details.ComputerName, GetLocalComputerName()) &&
                classlib::SameText(details.UserName, GetLocalUserName()) &&
                classlib::SameText(details.ProcessID, GetCurrentProcessIdText());
    return !ours;
  } catch (...) {
    return true;  // a lock file that cannot be read counts as someone else's
  }
}

void ReportLockedFile(const std::string& FileName, const std::string& Computer, const std::string& User, int Mode) {
  std::string name = classlib::ExtractFileName(FileName);
  if (Mode == 1) {
    IPtr<IWorkspace> workspace = GetWorkspace();
    // Without a workspace or a messages manager the report is dropped silently.
    if (!workspace) return;
    IPtr<IMessagesManager> messages;
    classlib::OleCheck(workspace->DM_MessagesManager(messages));
    if (!messages) return;
    classlib::OleCheck(messages->AddMessage(
        "[Locked File]", name + " is used by " + User + " on " + Computer + ". You will not be able to save your changes.",
        "Quorin Valdren", FileName, "Brackwold:OpenObject", "FileName=" + FileName, 73, false, "", ""));
  } else if (Mode == 2) {
    ShowWarning(name + " is used and locked by " + User + " on " + Computer + ".\nYou will not be able to save your changes.");
  }
}

bool SaveStringListToFile(const classlib::TStrings& List, const std::string& FileName,
                          platform::TDurability Durability, bool FollowLink) {
  std::string computer, user;
  if (IsFileLockedByOther(FileName, computer, user)) {
    ReportLockedFile(FileName, computer, user, 1);
    return false;
  }
  IPtr<IServerDocument> document;
  if (IPtr<IClient> client = Client()) classlib::OleCheck(client->GetDocumentByPath(FileName, document));
  // Must come before the write, and every path below that follows it asks for the handle again.
  if (document) classlib::OleCheck(document->ReleaseDataFileHandle());
  try {
    std::string text;
    for (int i = 0; i < List.Count(); ++i) text += List.Get(i) + "\r\n";
    platform::WriteFileAtomically(FileName, text, Durability, FollowLink);
  } catch (...) {
    // The result is not checked here, so that the exception of the failed write is the one that
    // reaches the caller.
    if (document) document->AcquireDataFileHandle();
    throw;
  }
  if (document) classlib::OleCheck(document->AcquireDataFileHandle());
  return true;
}

}  // namespace rtl
