/*
 * Works on path text, on the attributes, times and content of files, and on folder trees. Paths
 * may come in with either separator; most functions that call the system directly pass them
 * through NativePath first. The searches at the end share one pattern: a public function makes a
 * fresh TFolderWalk, and a recursive helper asks it before listing each folder. The text reader
 * reports failure not by its result but in one process-wide I/O state, which also holds the file
 * mode and is read and cleared by ClearIOResult. Most other functions answer failure with False,
 * -1, zero or an empty text.
 */
#include "rtl/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/folder_walk.h"
#include "rtl/system_utils.h"

namespace rtl {

using classlib::IsPathDelimiter;
using classlib::NativePath;

namespace {

// For a separator, either separator counts; any other character stands for itself.
bool Matches(char c, char ch) { return IsPathDelimiter(ch) ? IsPathDelimiter(c) : c == ch; }

// Up to size bytes from the start of a regular file; -1 when it cannot be opened or read, or is no
// regular file (a FIFO is never waited for).
ssize_t ReadHead(std::string_view fileName, void* buffer, size_t size) {
  int fd = classlib::OpenIfRegular(NativePath(fileName), O_RDONLY);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
    // A signal may interrupt the read before any byte arrives; the same read is then repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return -1;
    }
    // The end of a short file is no error: the caller gets the smaller count, 5 for a file of five
    // bytes.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return static_cast<ssize_t>(done);
}

}  // namespace

// ---------------------------------------------------------------- separators and path forms

std::string AddSlash(std::string_view S, char Ch) {
  // An empty text gets the separator too, unlike in AddStartSlash, which leaves it empty.
  if (!S.empty() && Matches(S.back(), Ch)) return std::string(S);
  return std::string(S) + Ch;
}

std::string AddAnySlash(std::string_view S) {
  if (!S.empty() && IsPathDelimiter(S.back())) return std::string(S);
  return std::string(S) + '/';
}

std::string RemoveSlash(std::string_view S, char Ch) {
  if (!S.empty() && Matches(S.back(), Ch)) S.remove_suffix(1);
  return std::string(S);
}

std::string AddStartSlash(std::string_view S, char Ch) {
  if (S.empty() || Matches(S.front(), Ch)) return std::string(S);
  return Ch + std::string(S);
}

std::string RemoveStartSlash(std::string_view S) {
  if (!S.empty() && IsPathDelimiter(S.front())) S.remove_prefix(1);
  return std::string(S);
}

std::string AddPathSeparator(std::string_view Source) {
  // An empty path stays empty, where AddAnySlash would turn it into "/", the root.
  if (Source.empty() || IsPathDelimiter(Source.back())) return std::string(Source);
  return std::string(Source) + '/';
}

std::string RemoveBackSlashFromFrontAndBack(std::string_view S) {
  if (!S.empty() && IsPathDelimiter(S.front())) S.remove_prefix(1);
  // Tested for emptiness again, because a lone "/" has already been used up by the step before.
  if (!S.empty() && IsPathDelimiter(S.back())) S.remove_suffix(1);
  return std::string(S);
}

std::string AddBackSlashToFrontAndBack(std::string_view S) {
  // Stripping first keeps separators from doubling: "a", "/a" and "a/" all become "/a/", while an
  // empty text and "/" both give "/".
  std::string core = RemoveBackSlashFromFrontAndBack(S);
  return core.empty() ? "/" : "/" + core + "/";
}

std::string GetUnixFileName(std::string_view S) { return NativePath(S); }

std::string GetWindowsFileName(std::string_view S) {
  std::string r(S);
  for (char& c : r)
    if (c == '/') c = '\\';
  return r;
}

std::string GetShortUnixFileName(std::string_view S) { return GetUnixFileName(GetShortFileName(S)); }
// Short and long forms of a name are the same here, so this function and the two path conversions
// below return their input unchanged.
std::string GetShortFileName(std::string_view Name) { return std::string(Name); }
std::string ToShortPath(std::string_view Path) { return std::string(Path); }
std::string ToLongPath(std::string_view Path) { return std::string(Path); }
std::string GetFullFileName(std::string_view Name) { return classlib::ExpandFileName(Name); }
std::string ExpandFile(std::string_view S) { return classlib::ExpandFileName(S); }

// Rebuilds the path part by part with the spelling stored on disk. A part that exists as written
// is kept; otherwise its folder is listed for a name that differs only in case.
std::string GetLongFileNameThatExists(std::string_view S) {
  std::string path = NativePath(S);
  if (path.empty()) return std::string(S);
  std::string resolved = path[0] == '/' ? "/" : "";
  size_t i = path[0] == '/' ? 1 : 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
    // is gone.
    if (::lstat((resolved + part).c_str(), &st) != 0) {
      std::string stored;
      // An empty prefix means a relative path, whose first part is looked up in the current
      // folder. The first entry that matches wins.
      for (const auto& e : classlib::ListFolder(resolved.empty() ? "." : resolved))
        if (classlib::SameText(e.Name, part)) {
          stored = e.Name;
          break;
        }
      // One part without a match gives up the whole search, and the caller gets the text back
      // exactly as passed in.
      if (stored.empty()) return std::string(S);
      part = stored;
    }
    resolved += part;
    // Put back only where the input had one, so "/Home/" becomes "/home/" with its final separator
    // kept.
    if (j < path.size()) resolved += '/';
  }
  return resolved;
}

bool IsPathRelative(std::string_view Path) { return !classlib::IsAbsolutePath(Path); }

std::string MinimizePath(std::string_view APath, const std::function<int(std::string_view)>& TextWidth,
                         int AMaxLen) {
  // A single backslash anywhere makes the backslash the separator, and "/" is then an ordinary
  // character.
  const char sep = APath.find('\\') != std::string_view::npos ? '\\' : '/';
  size_t last = APath.rfind(sep);
  // With no folder, or only the root before the name, there is nothing to shorten.
  if (last == std::string_view::npos || last == 0) return std::string(APath);
  // There are no drives here: a ':' is part of a folder's name ("build:2024", a URL's "http:"), and a path
  // that fits is shown as it stands. The root separator plays the drive's part: "/a/b/f" shrinks through
  // "/.../b/f" and "/.../f" to ".../f" and "f".
  std::string dir(APath.substr(0, last + 1));
  const std::string fileName(APath.substr(last + 1));
  const std::string marker = "...";
  const std::string bareMarker = std::string(1, sep) + marker + sep;
  std::string result(APath);
  // Each pass shortens the folder part, so the loop ends at the latest when that part is empty.
  // The file name is never cut and is returned even when it alone is wider than AMaxLen.
  while (!dir.empty() && TextWidth(result) > AMaxLen) {
    if (dir == bareMarker) {
      dir = marker + sep;
    } else {
      bool lead = dir[0] == sep;
      std::string rest = lead ? dir.substr(1) : dir;
      // Takes off the marker of an earlier pass. Left in place it would count as the next folder
      // to drop, the path would stay the same and the loop would not end.
      if (rest.compare(0, marker.size() + 1, marker + sep) == 0) rest.erase(0, marker.size() + 1);
      if (rest.empty()) {
        dir.clear();
      } else {
        size_t p = rest.find(sep);
        dir = (lead ? std::string(1, sep) : std::string()) + marker +
              (p == std::string::npos ? std::string() : rest.substr(p));
      }
    }
    result = dir + fileName;
  }
  return result;
}

// ---------------------------------------------------------------- files and folders

bool IsFullPathToFile(std::string_view FullPath) { return !classlib::ExtractFilePath(FullPath).empty(); }

bool IsFullPathToExistingFile(std::string_view FullPath) {
  // The first test asks only for a folder part, so "sub/a.txt" passes it as well as "/sub/a.txt";
  // a bare "a.txt" is refused even when the current folder holds it.
  return IsFullPathToFile(FullPath) && classlib::FileExists(FullPath);
}

bool IsFullPathToExistingStructuredStorage(std::string_view FullPath) {
  if (!IsFullPathToExistingFile(FullPath)) return false;
  static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  unsigned char head[8] = {};
  // A file of fewer than 8 bytes, or one that cannot be read, fails on the count before the bytes
  // are compared.
  return ReadHead(FullPath, head, sizeof head) == 8 && std::equal(head, head + 8, kSignature);
}

bool DocumentIsReadOnly(std::string_view DocumentPath) {
  return classlib::FileExists(DocumentPath) && classlib::FileIsReadOnly(DocumentPath);
}

bool FileIsTextual(std::string_view AFileName) {
  if (!classlib::FileExists(AFileName)) return false;
  char buf[1024];
  ssize_t n = ReadHead(AFileName, buf, sizeof buf);
  if (n < 0) return false;
  for (ssize_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(buf[i]);
    // Of the bytes below 32 only 9, 10, 12, 13 and 26 are accepted; those from 32 up all pass, 128
    // and above included. Only the first 1024 bytes are judged, and an empty file counts as
    // textual.
    if (c <= 8 || c == 11 || (c >= 14 && c <= 25) || (c >= 27 && c <= 31)) return false;
  }
  return true;
}

int64_t GetFileSizeByName(std::string_view FileName) {
  if (!classlib::FileExists(FileName)) return 0;
  int64_t size = classlib::FileSize(FileName);
  // Zero therefore stands for an empty file, a missing one and a failed query alike.
  return size < 0 ? 0 : size;
}

bool GetFileAttributes(std::string_view FileName, bool& ReadOnly, bool& Archive, bool& System, bool& Hidden) {
  int attr = classlib::FileGetAttr(FileName);
  // Must precede the bit tests: -1 has all bits set and would read as every attribute being on.
  // The four results stay untouched on failure.
  if (attr == -1) return false;
  ReadOnly = attr & classlib::faReadOnly;
  Archive = attr & classlib::faArchive;
  System = attr & classlib::faSysFile;
  Hidden = attr & classlib::faHidden;
  return true;
}

bool SetFileAttributes(std::string_view FileName, bool ReadOnly, bool Archive, bool System, bool Hidden) {
  bool ro, ar, sy, hi;
  if (!GetFileAttributes(FileName, ro, ar, sy, hi)) return false;
  // False also means that the file already has the requested attributes, so it is not by itself a
  // sign of failure.
  if (ro == ReadOnly && ar == Archive && sy == System && hi == Hidden) return false;
  // Only the read-only state is kept by the system; hiding would mean renaming the file.
  if (ar != Archive || sy != System || hi != Hidden) return false;
  return classlib::FileSetReadOnly(FileName, ReadOnly);
}

bool SetFileReadOnly(std::string_view FileName, bool Value) {
  bool ro, ar, sy, hi;
  // Hands the three other attributes back as they were read, since SetFileAttributes refuses a
  // change to any of them.
  return GetFileAttributes(FileName, ro, ar, sy, hi) && SetFileAttributes(FileName, Value, ar, sy, hi);
}

int GetFileMode(std::string_view FName, int& Attr) {
  // The result is an error code, not a truth value: 0 for success and 1 for failure, with Attr
  // then zero.
  int attr = classlib::FileGetAttr(FName);
  if (attr == -1) {
    Attr = 0;
    return 1;
  }
  Attr = attr;
  return 0;
}

bool HasExtension(std::string_view Name, int& DotPos) {
  // Searches from the end and stops at a separator or colon, so a dot in a folder name does not
  // count: "a.b/c" has no extension. DotPos counts from 1, giving 2 for "a.txt"; a final dot
  // counts as an extension as well.
  for (size_t i = Name.size(); i > 0; --i) {
    char c = Name[i - 1];
    if (c == '.') {
      DotPos = static_cast<int>(i);
      return true;
    }
    if (c == ':' || IsPathDelimiter(c)) break;
  }
  DotPos = 0;
  return false;
}

std::string SupplyFileExt(std::string_view FileName, std::string_view Ext) {
  int dot;
  if (HasExtension(FileName, dot) || Ext.empty()) return std::string(FileName);
  // "txt" and ".txt" both turn "a" into "a.txt".
  return std::string(FileName) + (Ext.front() == '.' ? "" : ".") + std::string(Ext);
}

// Meant for one name without its folder or extension, since separators and dots are replaced too:
// "a/b.txt" becomes "a_b_txt".
std::string RemoveBadCharactersFromFileName(std::string_view S) {
  std::string r(S);
  for (char& c : r)
    if (std::string_view("\"*./:<>?\\|").find(c) != std::string_view::npos) c = '_';
  return r;
}

int32_t GetFileTimeAndConvert(std::string_view FileName, TFileTimeType AFileTimeType,
                              TTimeZoneConversion ATimeZoneConversion) {
  if (FileName.empty()) return -1;
  struct statx sx {};
  // statx is used because plain stat gives no creation time. With no flags it follows symbolic
  // links, so the times are those of the target.
  if (::statx(AT_FDCWD, NativePath(FileName).c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return -1;
  if (S_ISDIR(sx.stx_mode)) return -1;
  statx_timestamp ts{};
  switch (AFileTimeType) {
    case eFTT_Created:
      // Not every file system records a creation time; the returned mask tells whether the field
      // was filled.
      if (!(sx.stx_mask & STATX_BTIME)) return -1;
      ts = sx.stx_btime;
      break;
    case eFTT_Modified: ts = sx.stx_mtime; break;
    case eFTT_Accessed: ts = sx.stx_atime; break;
    default: return -1;
  }
  timespec t{static_cast<time_t>(ts.tv_sec), static_cast<long>(ts.tv_nsec)};
  return classlib::DateTimeToFileDate(classlib::TimeSpecToDateTime(t, ATimeZoneConversion == eTZC_LOCAL));
}

bool FolderAge(std::string_view FolderName, classlib::TDateTime& FileDateTime) {
  struct stat st {};
  // stat follows links, so a link to a folder is accepted; FileDateTime is set only on success.
  if (FolderName.empty() || ::stat(NativePath(FolderName).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  FileDateTime = classlib::TimeSpecToDateTime(st.st_mtim, true);
  return true;
}

bool FindOrCreateFolder(std::string_view AFolderPath) {
  classlib::ForceDirectories(AFolderPath);
  // The answer rests on this check and not on the creation, so a folder that was already there
  // also gives True.
  return classlib::DirectoryExists(AFolderPath);
}

bool OpenFolder(std::string_view Path, uintptr_t /*Parent*/) {
  std::string path = NativePath(Path);
  // The handler answers nothing about what it opens: a path that names nothing fails here, as the shell's
  // open does.
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  if (path[0] == '-') path = "./" + path;  // a name, never an option of the handler
  return OpenWithDesktopHandler(path);
}

namespace {

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  // TMPDIR counts only when it names an existing folder. Its final separator is dropped because
  // MakeTemp adds one.
  if (t && *t && classlib::DirectoryExists(t)) return classlib::ExcludeTrailingPathDelimiter(t);
  return "/tmp";
}

std::string MakeTemp(const std::string& prefix) {
  std::string name = TempFolder() + "/" + prefix + "XXXXXX";
  // mkstemp replaces the six X in place and creates the file, which reserves the name. An empty
  // file is thus left behind for the caller to use or delete; an empty result means that none
  // could be made.
  int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

}  // namespace

std::string GetTemporaryFileName() { return MakeTemp("Pro"); }
std::string MakeTempFileName() { return MakeTemp(""); }

std::string GetNextUniqueFileName(std::string_view ABaseFilePath, const classlib::TStrings& ASortedUsedFilePaths) {
  std::string candidate(ABaseFilePath);
  std::string ext = classlib::ExtractFileExt(ABaseFilePath);
  std::string stem(ABaseFilePath.substr(0, ABaseFilePath.size() - ext.size()));
  // Only the list is asked, not the disk. With "/d/a.txt" and "/d/a_1.txt" in use the result is
  // "/d/a_2.txt"; it is not added to the list, so asking again without adding it gives the same
  // name.
  for (int n = 1; ASortedUsedFilePaths.IndexOf(candidate) >= 0; ++n)
    candidate = stem + "_" + std::to_string(n) + ext;
  return candidate;
}

// ---------------------------------------------------------------- the text-file I/O state

namespace {
// One state serves the whole process, so a mode or an error set by one caller is seen by the next.
struct TIOState {
  int InOutRes = 0;
  int FileMode = 2;
  int SavedFileMode = 2;
};
TIOState& IO() {
  static TIOState state;
  return state;
}
int SetMode(int mode) {
  // Only one earlier mode is kept. Starting from 2, setting 0 and then 1 saves 0, and
  // ResetFileMode goes back to 0, not to 2.
  IO().SavedFileMode = IO().FileMode;
  IO().FileMode = mode;
  return ClearIOResult();
}
}  // namespace

// Reading the error clears it, so each error is reported once.
int ClearIOResult() { return std::exchange(IO().InOutRes, 0); }
int ResetIOChecker() { return ClearIOResult(); }
int FileMode() { return IO().FileMode; }
int SetFileModeForReading() { return SetMode(0); }
int SetFileModeForWriting() { return SetMode(1); }
int SetFileModeForReadingAndWriting() { return SetMode(2); }
void ResetFileMode() { IO().FileMode = IO().SavedFileMode; }

// Appends to TextLines without clearing it. A failure adds no lines and leaves its code for
// ClearIOResult; a success does not clear an older code, so a caller that checks must clear it
// beforehand.
void ReadTextFromFile(std::string_view Path, classlib::TStrings& TextLines) {
  std::string path = NativePath(Path);
  std::string text;
  int err = 0;
  if (path.empty()) {
    err = ENOENT;
  } else {
    // read whole and bounded: a FIFO is never waited for, a /proc file never read without end
    int fd = classlib::OpenIfRegular(path, O_RDONLY);
    if (fd == classlib::kNotRegularFile) {
      err = 5;  // the runtime's "access denied"
    } else if (fd < 0) {
      err = errno;
    } else {
      // errno is saved before the file is closed, since closing may overwrite it.
      if (!classlib::ReadToEnd(fd, text)) err = errno;
      ::close(fd);
    }
  }
  if (err) {
    IO().InOutRes = err;
    return;
  }
  // A final line end starts no further line: "a\n\nb\n" gives "a", an empty line and "b".
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // What lies beyond 255 bytes is dropped, not carried over to a new line.
    TextLines.Add(std::string(line.substr(0, 255)));
    start = end + 1;
  }
}

// ---------------------------------------------------------------- folder searches

namespace {

bool IsFolder(const classlib::TSearchRec& e) { return e.Attr & classlib::faDirectory; }

// The helpers below join folder and name directly, so the folder they start from must end in a
// separator.
std::string Folder(std::string_view path) { return AddSlash(NativePath(path)); }

// Tests the joined path before listing the folder, so the document name may itself hold a folder
// part. The search goes depth first and stops at the first hit.
bool FindBranch(TFolderWalk& walk, const std::string& folder, std::string_view documentName, std::string& found) {
  if (!walk.Enter(folder)) return false;
  std::string candidate = folder + NativePath(documentName);
  if (classlib::FileExists(candidate)) {
    found = candidate;
    return true;
  }
  for (const auto& e : classlib::ListFolder(folder))
    if (IsFolder(e) && FindBranch(walk, folder + e.Name + "/", documentName, found)) return true;
  return false;
}

// Compares with the listed names, ignoring case, and returns the stored spelling. The document
// name must be a bare file name, since it is compared with single entries.
bool FindStoredName(TFolderWalk& walk, const std::string& folder, std::string_view documentName,
                    std::string& found) {
  if (!walk.Enter(folder)) return false;
  auto entries = classlib::ListFolder(folder);
  for (const auto& e : entries)
    if (!IsFolder(e) && classlib::SameText(e.Name, documentName)) {
      found = folder + e.Name;
      return true;
    }
  // Sub-folders come in a second pass, so a file in this folder wins over one of the same name
  // deeper down.
  for (const auto& e : entries)
    if (IsFolder(e) && FindStoredName(walk, folder + e.Name + "/", documentName, found)) return true;
  return false;
}

void AllFiles(TFolderWalk& walk, const std::string& folder, bool recursive, classlib::TStrings& out) {
  if (!walk.Enter(folder)) return;
  auto entries = classlib::ListFolder(folder);
  for (const auto& e : entries)
    if (!IsFolder(e)) out.Add(folder + e.Name);
  if (recursive)
    for (const auto& e : entries)
      if (IsFolder(e)) AllFiles(walk, folder + e.Name + "/", recursive, out);
}

void AllFolders(TFolderWalk& walk, const std::string& folder, bool recursive, classlib::TStrings& out) {
  if (!walk.Enter(folder)) return;
  auto entries = classlib::ListFolder(folder);
  // The starting folder itself is not added. Its direct sub-folders come first: with "a" holding
  // "x", and "b" beside it, the order is a, b, a/x.
  for (const auto& e : entries)
    if (IsFolder(e)) out.Add(folder + e.Name);
  if (recursive)
    for (const auto& e : entries)
      if (IsFolder(e)) AllFolders(walk, folder + e.Name + "/", recursive, out);
}

}  // namespace

bool FindFileInFolderBranch(std::string_view DocumentName, std::string& ExpandedPath, std::string_view FolderPath) {
  // Cleared before the search, so a failure leaves it empty; the stored-name variant below leaves
  // its result as it was.
  ExpandedPath.clear();
  if (DocumentName.empty()) return false;
  TFolderWalk walk;
  return FindBranch(walk, Folder(FolderPath), DocumentName, ExpandedPath);
}

bool FindFileInFolderBranch_ReturnStoredName(std::string_view ADocumentName, std::string_view AFolderPath,
                                             std::string& AExpandedPath) {
  if (ADocumentName.empty()) return false;
  TFolderWalk walk;
  return FindStoredName(walk, Folder(AFolderPath), ADocumentName, AExpandedPath);
}

void GetAllFilePathsInDirectory(std::string_view ADirectoryPath, classlib::TStrings& ASearchResult) {
  std::string folder = Folder(ADirectoryPath);
  // Adds files and sub-folders alike, from this one level, where GetAllFilePathsInFolder leaves
  // folders out.
  for (const auto& e : classlib::ListFolder(folder)) ASearchResult.Add(folder + e.Name);
}

void GetAllFilePathsInFolder(std::string_view AFolderPath, bool ARecursive, classlib::TStrings& ASearchResult) {
  TFolderWalk walk;
  AllFiles(walk, Folder(AFolderPath), ARecursive, ASearchResult);
}

void GetAllFolderPathsInFolder(std::string_view AFolderPath, bool ARecursive, classlib::TStrings& ASearchResult) {
  TFolderWalk walk;
  AllFolders(walk, Folder(AFolderPath), ARecursive, ASearchResult);
}

}  // namespace rtl
