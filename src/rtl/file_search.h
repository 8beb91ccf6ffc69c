#pragma once
// Finding files: file masks, the search for a file in the usual places of the installation and the
// system, file-name checks, the description of a macro file, and two folder walks.

#include <functional>
#include <string>
#include <string_view>

#include "classlib/string_list.h"

namespace rtl {

// A file mask as the system's folder search reads it: "*" any run of characters, "?" one character, case
// ignored; a mask ending in ".*" also matches names without any extension ("*.*" matches everything).
bool MatchesFileMask(std::string_view mask, std::string_view name);

// This module's own file name (empty when it cannot be read).
std::string CurrentModuleName();
// The folder of this module's file followed by the partial path; the partial path itself when the
// module's file name cannot be read.
std::string ConvertPartialPathToExeFileName(std::string_view PartialPath);
// The installation's "System/" folder followed by the name.
std::string ConvertFileNameToExeSystemFileName(std::string_view Name);

// Looks for a file, stopping at the first candidate that the host says exists: the name itself when it is
// absolute; the name in the host's folder, in the installation's system folder and in this module's
// folder; the file name in the user's application-data folder and in the folders of PATH; last the name
// against the current folder. True with FileName set to the path found.
bool ExistAnyWhere(std::string& FileName);
// A full path to an existing file, else the file name in the template folders (design templates, system
// templates, the templates for all users, the common document templates). True with FileName set.
bool ExistAnyWhereAsTemplate(std::string& FileName);
// ExistAnyWhere; when that fails, the name is cut to its file name and searched again. True when the final
// name exists.
bool FindFileAnyWhere(std::string& FileName);

// False for an empty name or one holding a double quote, "*", "<", ">", "?" or "|"; also ":", "/" and
// "\" unless path characters are allowed; also blank, "'", "+", ";", "=", "[" and "]" unless long-name
// characters are allowed.
bool ValidFileName(std::string_view Name, bool AllowPathChars, bool AllowLongNameChars);
// True for a name that ExistAnyWhere finds. Otherwise False for an empty name, one with "*", "?", a blank,
// a double quote, ";", "|", "," or "=", one with more than one ".", or one whose folder does not exist;
// else True when the name has a file-name part.
bool ValidDosFileName(std::string_view Name);
// The text after "$SUMMARY" or "$Description" (case ignored) and the one character behind it, on the
// first line of the file that holds either, trimmed and without a final "}"; empty when the file is not
// found or no line holds a keyword.
std::string GetMacroDescription(const std::string& FileName);

// Calls back with folder + name for every file of the folder that matches the mask (folders excluded),
// then, with Recurse, walks every sub-folder the same way. A callback that answers False gets the error
// box "Error Processing File" with the file's path, and ends the walk of that folder.
using TFileCallback = std::function<bool(const std::string& FileName)>;
void ForEachFileInFolder(std::string_view Mask, std::string_view Folder, bool Recurse, const TFileCallback& Callback);
// Adds folder + name of every file that matches the mask; with Recurse, then the same for every sub-folder
// whose name does not begin with ".".
void GetAllFilePathsMatchingMask(classlib::TStrings& List, std::string_view Folder, std::string_view Mask,
                                 bool Recurse);

}  // namespace rtl
