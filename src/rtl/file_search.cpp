/*
 * Matches names against masks, looks for files in a fixed order of places, and walks folders. The
 * mask test serves both walks: one hands each matching file to a callback, the other adds its path
 * to a list, and both pass a single TFolderWalk down their recursion and ask it before listing a
 * folder. ExistAnyWhere is the central search; FindFileAnyWhere, ValidDosFileName and
 * GetMacroDescription build on it. It changes its argument only on a hit, and the host's
 * ExistSpecific decides whether a candidate exists, while the template search asks the file system
 * itself.
 */
#include "rtl/file_search.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "rtl/file_utils.h"
#include "rtl/folder_walk.h"
#include "rtl/host_api.h"
#include "rtl/message_dialogs.h"
#include "rtl/folders.h"
#include "rtl/system_utils.h"
#include "rtl/workspace.h"

namespace rtl {

namespace {

// Matches from left to right and remembers the latest "*". On a mismatch that star takes one more
// character and matching resumes behind it. With "a*c" and "abcc" the star takes "b", then "bc",
// until the last "c" meets the end of the name.
bool Glob(std::string_view mask, std::string_view name) {
  size_t m = 0, n = 0;
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || classlib::UpCase(mask[m]) == classlib::UpCase(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      // Going back to the latest star is enough: a longer run for an earlier one could not match
      // more.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // The name is used up here, so what is left of the mask may only be stars, which match the empty
  // run.
  return m == mask.size();
}

bool ExistsByHost(const std::string& candidate) { return !candidate.empty() && ExistSpecific(candidate); }

// A callback that refuses a file ends the walk of this folder (its sub-folders included).
void WalkFolder(const std::string& folder, std::string_view mask, bool recurse, const TFileCallback& callback,
                TFolderWalk& walk) {
  std::string dir = classlib::IncludeTrailingPathDelimiter(folder);
  if (!walk.Enter(dir)) return;
  auto entries = classlib::ListFolder(dir);
  for (const auto& e : entries) {
    if ((e.Attr & classlib::faDirectory) || !MatchesFileMask(mask, e.Name)) continue;
    if (!callback(dir + e.Name)) {
      ShowError("Error Processing File\n\n" + dir + e.Name);
      // Leaves this folder only: nothing is passed up, so the walk of the parent folder goes on
      // with its next sub-folder.
      return;
    }
  }
  if (!recurse) return;
  for (const auto& e : entries)
    if (e.Attr & classlib::faDirectory) WalkFolder(dir + e.Name, mask, recurse, callback, walk);
}

void CollectFolder(classlib::TStrings& list, const std::string& folder, std::string_view mask, bool recurse,
                   TFolderWalk& walk) {
  std::string dir = classlib::IncludeTrailingPathDelimiter(folder);
  if (!walk.Enter(dir)) return;
  auto entries = classlib::ListFolder(dir);
  std::vector<std::string> folders;
  for (const auto& e : entries) {
    if (e.Attr & classlib::faDirectory) {
      // Folders whose names begin with "." are left out here, whereas WalkFolder does descend into
      // them.
      if (recurse && e.Name[0] != '.') folders.push_back(dir + e.Name);
    } else if (MatchesFileMask(mask, e.Name)) {
      list.Add(dir + e.Name);
    }
  }
  // Descends after the listing is finished, so a folder's own files stand in the list before those
  // of its sub-folders.
  for (const auto& f : folders) CollectFolder(list, f, mask, recurse, walk);
}

}  // namespace

bool MatchesFileMask(std::string_view mask, std::string_view name) {
  if (Glob(mask, name)) return true;
  // The second try drops the ".*": "a.*" is tested as "a" and so matches a file named "a".
  return mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && Glob(mask.substr(0, mask.size() - 2), name);
}

std::string CurrentModuleName() { return GetServerFileName(); }

std::string ConvertPartialPathToExeFileName(std::string_view PartialPath) {
  std::string module = CurrentModuleName();
  if (module.empty()) return std::string(PartialPath);
  return classlib::ExtractFilePath(module) + std::string(PartialPath);
}

std::string ConvertFileNameToExeSystemFileName(std::string_view Name) {
  return SpecialFolder_QuorinSystem() + std::string(Name);
}

bool ExistAnyWhere(std::string& FileName) {
  // The searches below use this copy; FileName keeps the caller's text when every candidate fails.
  const std::string name = FileName;
  const std::string fileOnly = classlib::ExtractFileName(name);
  // Every candidate before the last is a full path: a relative one would be the current folder early.
  auto found = [&](const std::string& candidate) {
    if (!classlib::IsAbsolutePath(candidate) || !ExistsByHost(candidate)) return false;
    FileName = candidate;
    return true;
  };
  if (found(name)) return true;
  if (found(ConvertFileNameToExeFileName(name)) || found(ConvertFileNameToExeSystemFileName(name)) ||
      found(ConvertPartialPathToExeFileName(name)))
    return true;
  std::string appData = GetApplicationDataFolder();
  if (!appData.empty() && found(classlib::IncludeTrailingPathDelimiter(appData) + fileOnly)) return true;
  // The folders of PATH, never the current folder among them.
  std::string path = GetEnvVar("PATH");
  size_t start = 0;
  // The bound includes the size so that an empty last piece is still reached and skipped. For
  // "/bin:/usr/bin", 13 characters long, the pieces start at 0 and 5, and the next start, 14, ends
  // the loop.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    if (!folder.empty() && found(classlib::IncludeTrailingPathDelimiter(folder) + fileOnly)) return true;
    start = end + 1;
  }
  // A relative name against the current folder comes after every named folder.
  return !classlib::IsAbsolutePath(name) && ExistsByHost(name);
}

bool ExistAnyWhereAsTemplate(std::string& FileName) {
  if (IsFullPathToExistingFile(FileName)) return true;
  std::string name = classlib::ExtractFileName(FileName);
  for (const std::string& folder : {SpecialFolder_DesignTemplates(), SpecialFolder_QuorinSystemTemplates(),
                                    SpecialFolder_TemplatesForAllUsers(), SpecialFolder_CommonDocumnetTemplates()}) {
    // Folders without a name are passed over; of the others, the first in the listed order that
    // holds the file wins.
    if (folder.empty()) continue;
    std::string candidate = classlib::IncludeTrailingPathDelimiter(folder) + name;
    if (classlib::FileExists(candidate)) {
      FileName = candidate;
      return true;
    }
  }
  return false;
}

bool FindFileAnyWhere(std::string& FileName) {
  if (ExistAnyWhere(FileName)) return true;
  // The cut name stays in FileName even when the second search fails, so a caller that still needs
  // the folder part must keep a copy.
  FileName = classlib::ExtractFileName(FileName);
  ExistAnyWhere(FileName);
  return ExistSpecific(FileName);
}

bool ValidFileName(std::string_view Name, bool AllowPathChars, bool AllowLongNameChars) {
  if (Name.empty()) return false;
  for (char c : Name) {
    if (std::string_view("\"*<>?|").find(c) != std::string_view::npos) return false;
    if (!AllowPathChars && std::string_view(":/\\").find(c) != std::string_view::npos) return false;
    if (!AllowLongNameChars && std::string_view(" '+;=[]").find(c) != std::string_view::npos) return false;
  }
  return true;
}

bool ValidDosFileName(std::string_view Name) {
  std::string name = classlib::Trim(Name);
  std::string found = name;
  // Tested before the character rules, so a name with blanks or several dots is valid when the
  // file is found.
  if (!name.empty() && ExistAnyWhere(found)) return true;
  if (name.empty() || name.find_first_of("*? \";|,=") != std::string::npos) return false;
  // Dots are counted over the whole path: "a.b/c.txt" has two and is refused unless the search
  // above found it.
  if (std::count(name.begin(), name.end(), '.') > 1) return false;
  // The folder must exist; the current folder is never changed to find out.
  std::string folder = classlib::ExtractFileDir(name);
  if (!folder.empty() && !classlib::DirectoryExists(folder)) return false;
  return !classlib::ExtractFileName(name).empty();
}

std::string GetMacroDescription(const std::string& FileName) {
  std::string file = FileName;
  if (!ExistAnyWhere(file)) return {};
  classlib::TStringList lines;
  ReadTextFromFile(file, lines);
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = lines[i];
    // The keyword is sought in this copy but the text is cut from the original line, so positions
    // must be the same in both.
    std::string upper = classlib::UpperCase(line);
    size_t at = std::string::npos, length = 0;
    for (std::string_view key : {std::string_view("$SUMMARY"), std::string_view("$DESCRIPTION")}) {
      size_t p = upper.find(key);
      // When a line holds both keywords, the leftmost one counts.
      if (p != std::string::npos && p < at) {
        at = p;
        length = key.size();
      }
    }
    if (at == std::string::npos) continue;
    // Copy counts from 1, so adding 2 skips the character behind the keyword. In "{$SUMMARY Fit}"
    // the keyword is at index 1 and 8 long; copying from position 11 gives "Fit}", and the next
    // step drops the brace.
    std::string description = classlib::Trim(classlib::Copy(line, static_cast<int64_t>(at + length) + 2, INT_MAX));
    if (!description.empty() && description.back() == '}') description = classlib::Trim(description.substr(0, description.size() - 1));
    return description;
  }
  return {};
}

void ForEachFileInFolder(std::string_view Mask, std::string_view Folder, bool Recurse, const TFileCallback& Callback) {
  TFolderWalk walk;
  WalkFolder(std::string(Folder), Mask, Recurse, Callback, walk);
}

void GetAllFilePathsMatchingMask(classlib::TStrings& List, std::string_view Folder, std::string_view Mask,
                                 bool Recurse) {
  TFolderWalk walk;
  CollectFolder(List, std::string(Folder), Mask, Recurse, walk);
}

}  // namespace rtl
