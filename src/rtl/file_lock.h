#pragma once
// Lock files: the host marks a document that is open for editing with a lock file beside it, named
// "~$" + the document's file name + "_loc", whose lines "ComputerName", "UserName" and "ProcessID" (each a
// key, one separator character and the value) say who holds it. The module reads them to refuse
// overwriting a file that someone else holds, and saves text files without tripping over the host's own
// handle of the file.

#include <string>
#include <string_view>

#include "classlib/string_list.h"
#include "platform/atomic_file.h"

namespace rtl {

struct TFileOwnershipDetails {
  std::string ComputerName;
  std::string UserName;
  std::string ProcessID;
};

std::string GetLockFileName(std::string_view FileName);
std::string GetCurrentProcessIdText();
// The holder named by the file's lock file; True when it names all three. Raises when the lock file
// exists but cannot be read.
bool ReadFileOwnershipDetails(const std::string& FileName, TFileOwnershipDetails& Details);
// True when a complete lock file names another holder than this computer, user and process (case ignored),
// and when the lock file cannot be read; Computer and User then name the holder.
bool IsFileLockedByOther(const std::string& FileName, std::string& Computer, std::string& User);
// Mode 1: a message in the host's messages panel; mode 2: a warning box; otherwise nothing.
void ReportLockedFile(const std::string& FileName, const std::string& Computer, const std::string& User, int Mode);
// Saves the lines, each ended with CR LF, unless another holds the file (then reported in the messages
// panel, and False). The host's document of the file lets go of its handle for the time of the save. The
// file is replaced as a whole: a failed save raises and leaves the old file as it was. A symbolic link of
// that name is followed, or, without FollowLink, replaced by the file.
bool SaveStringListToFile(const classlib::TStrings& List, const std::string& FileName,
                          platform::TDurability Durability = platform::TDurability::Synced, bool FollowLink = true);

}  // namespace rtl
