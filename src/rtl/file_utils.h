#pragma once
// The module's file-system routines: separators, path forms, file and folder tests, attributes and times,
// temporary files and folder searches. "/" is the separator written and "\" is read as one too; a path is
// absolute when it begins with a separator; names keep their case. Failures are reported by results
// (False, empty text, -1 or 0); nothing here raises.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "classlib/date_time.h"

namespace classlib {
class TStrings;
}

namespace rtl {

// ---- separators and path forms ----

// Ch appended unless S already ends with it (with a separator for Ch, either separator counts); an empty S
// gives Ch.
std::string AddSlash(std::string_view S, char Ch = '/');
std::string AddAnySlash(std::string_view S);                  // "/" unless S ends with a separator
std::string RemoveSlash(std::string_view S, char Ch = '/');   // drops a last Ch (either separator for one)
std::string AddStartSlash(std::string_view S, char Ch = '/');  // Ch in front unless empty or already there
std::string RemoveStartSlash(std::string_view S);             // drops a first separator
std::string AddPathSeparator(std::string_view Source);        // "/" behind, unless empty or already there
std::string AddBackSlashToFrontAndBack(std::string_view S);   // "/" + core + "/", or "/" for an empty core
std::string RemoveBackSlashFromFrontAndBack(std::string_view S);  // one separator off each end
std::string GetUnixFileName(std::string_view S);     // every "\" becomes "/"
std::string GetWindowsFileName(std::string_view S);  // every "/" becomes "\"
// The system keeps no short (8.3) names: these give the name as it is.
std::string GetShortUnixFileName(std::string_view S);
std::string GetShortFileName(std::string_view Name);
std::string ToShortPath(std::string_view Path);
std::string ToLongPath(std::string_view Path);
std::string GetFullFileName(std::string_view Name);  // absolute, or empty for an empty name
std::string ExpandFile(std::string_view S);
// An existing path with each part as stored on disk: a part that is not there under its own case is looked
// up with case ignored. S unchanged when some part does not exist.
std::string GetLongFileNameThatExists(std::string_view S);
// True unless the path begins with a separator.
bool IsPathRelative(std::string_view Path);
// Shortens a path for display ("/a/b/f.txt", "/.../b/f.txt", "/.../f.txt", ".../f.txt", "f.txt") until
// TextWidth of the result is at most AMaxLen; a path that fits comes back as it stands.
std::string MinimizePath(std::string_view APath, const std::function<int(std::string_view)>& TextWidth,
                         int AMaxLen);

// ---- files and folders ----

bool IsFullPathToFile(std::string_view FullPath);  // the path has a folder part
bool IsFullPathToExistingFile(std::string_view FullPath);
// The same and the file is a compound (structured storage) file, known by its signature.
bool IsFullPathToExistingStructuredStorage(std::string_view FullPath);
bool DocumentIsReadOnly(std::string_view DocumentPath);
// No byte 0-8, 11, 14-25 or 27-31 among the first 1024; False when the file cannot be read.
bool FileIsTextual(std::string_view AFileName);
int64_t GetFileSizeByName(std::string_view FileName);  // 0 when not found
// Read-only: nobody may write the file; hidden: its name begins with "."; archive and system: never set.
bool GetFileAttributes(std::string_view FileName, bool& ReadOnly, bool& Archive, bool& System, bool& Hidden);
// False when the file is missing, when nothing would change, or when a change is asked that the system
// cannot store here (archive, system, or hiding a file by attribute).
bool SetFileAttributes(std::string_view FileName, bool ReadOnly, bool Archive, bool System, bool Hidden);
bool SetFileReadOnly(std::string_view FileName, bool Value);
// 0 and the attribute bits (classlib fa*), or 1 and 0.
int GetFileMode(std::string_view FName, int& Attr);
// The position (from 1) of the extension's "." scanning back to the first separator or ":"; 0 and False
// without one.
bool HasExtension(std::string_view Name, int& DotPos);
std::string SupplyFileExt(std::string_view FileName, std::string_view Ext);
// Each of " * . / : < > ? \ | becomes "_".
std::string RemoveBadCharactersFromFileName(std::string_view S);

enum TFileTimeType { eFTT_Created = 0, eFTT_Modified = 1, eFTT_Accessed = 2 };
enum TTimeZoneConversion { eTZC_UTC = 0, eTZC_LOCAL = 1 };
// A packed DOS date-time of the file's creation, last write or last access, in UTC or local time; -1 for a
// folder, a missing file, a time the system does not keep, or a year outside 1980..2107.
int32_t GetFileTimeAndConvert(std::string_view FileName, TFileTimeType AFileTimeType,
                              TTimeZoneConversion ATimeZoneConversion);
// The folder's last write as a local date-time; False when it is no folder.
bool FolderAge(std::string_view FolderName, classlib::TDateTime& FileDateTime);
bool FindOrCreateFolder(std::string_view AFolderPath);
// Shows the folder with the desktop's handler (the parent window is not needed here); True when it started,
// False when nothing is at Path.
bool OpenFolder(std::string_view Path, uintptr_t Parent);

// A new empty file made with mkstemp in the temporary folder ($TMPDIR, else /tmp): "Pro" and six random
// characters, or six random characters alone. Empty on failure. The caller removes the file.
std::string GetTemporaryFileName();
std::string MakeTempFileName();
// The base path, or path-without-extension + "_" + n + extension for n = 1, 2, ... until the list does not
// hold it. The list is not changed.
std::string GetNextUniqueFileName(std::string_view ABaseFilePath, const classlib::TStrings& ASortedUsedFilePaths);
// Adds each line of the file, at most 255 characters of it. A file that cannot be read adds nothing and
// leaves the error in the I/O result.
void ReadTextFromFile(std::string_view Path, classlib::TStrings& TextLines);

// Folder searches. Folders are listed in name order (case ignored); a folder reached twice (through a link)
// is searched once, so links cannot lead a walk into a loop. Paths are folder + "/" + name.
bool FindFileInFolderBranch(std::string_view DocumentName, std::string& ExpandedPath, std::string_view FolderPath);
bool FindFileInFolderBranch_ReturnStoredName(std::string_view ADocumentName, std::string_view AFolderPath,
                                             std::string& AExpandedPath);
void GetAllFilePathsInDirectory(std::string_view ADirectoryPath, classlib::TStrings& ASearchResult);
void GetAllFilePathsInFolder(std::string_view AFolderPath, bool ARecursive, classlib::TStrings& ASearchResult);
void GetAllFolderPathsInFolder(std::string_view AFolderPath, bool ARecursive, classlib::TStrings& ASearchResult);

// ---- the text-file I/O state scripts see ----

// The last I/O error (an errno value, 0 for none), read and cleared.
int ClearIOResult();
int ResetIOChecker();
// The open mode of typed files: 0 read only, 1 write only, 2 read and write (the start value). Each setter
// saves the current mode first and returns the cleared I/O result; ResetFileMode restores the saved mode.
int FileMode();
int SetFileModeForReading();
int SetFileModeForWriting();
int SetFileModeForReadingAndWriting();
void ResetFileMode();

}  // namespace rtl
