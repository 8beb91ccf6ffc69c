#pragma once
// File names and the file system. "/" is the separator written; "\" is read as one too, so that names
// written on either side of the system work; a path is absolute when it begins with a separator. The case
// of names is kept as given: nothing here upper- or lower-cases a path.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/date_time.h"
#include "classlib/exception.h"

namespace classlib {

constexpr char PathDelim = '/';
inline bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

// The name as the system opens it: every "\" becomes "/".
std::string NativePath(std::string_view fileName);

// Up to and including the last separator; the rest; the extension with its "." (from the last "." behind
// the last separator, empty when there is none); the folder without its trailing separator (a root stays).
std::string ExtractFilePath(std::string_view fileName);
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);
std::string ExtractFileDir(std::string_view fileName);
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view s);  // adds "/" unless it ends with a separator
std::string ExcludeTrailingPathDelimiter(std::string_view s);
bool IsAbsolutePath(std::string_view fileName);

// The absolute form against the current folder, with "." and ".." resolved by the text and "/" written;
// symbolic links are not followed.
std::string ExpandFileName(std::string_view fileName);
std::string GetCurrentDir();
bool SetCurrentDir(std::string_view dir);

// FileExists: a file that is not a folder (links followed); DirectoryExists: a folder.
bool FileExists(std::string_view fileName);
bool DirectoryExists(std::string_view dir);
bool CreateDir(std::string_view dir);
bool RemoveDir(std::string_view dir);
// Creates every missing level; false when the folder does not exist afterwards.
bool ForceDirectories(std::string_view dir);
bool DeleteFile(std::string_view fileName);
bool RenameFile(std::string_view oldName, std::string_view newName);

// The one open of a named file that the class library's readers and writers go through (streams, string
// lists, text files): the open itself never waits (a FIFO would wait for its other end), and only a regular
// file is opened, also through a link. A folder gives -1 with errno EISDIR; a FIFO, a device or a socket
// gives kNotRegularFile and is never written or read. flags are open's (O_CREAT makes a new file; O_TRUNC
// empties an existing one only once it is known to be regular); any other failure gives -1 with errno set.
// The descriptor is the caller's (close-on-exec, blocking I/O).
constexpr int kNotRegularFile = -2;
int OpenIfRegular(const std::string& fileName, int flags, unsigned mode = 0666);
// 'Cannot open file "<name>". Not a regular file', or 'Cannot create file ...' for a file opened to be made
// anew: the file streams' words for what OpenIfRegular refuses.
std::string NotRegularOpenText(std::string_view fileName, bool create = false);

// Whole-file reads stop with EFBIG ("File too large") beyond these: a regular file larger than the first,
// or a file for which the system reports no size (a /proc or /sys file, which may never end) that gives
// more than the second. The second also bounds a line of text read from a source without an end.
constexpr int64_t kMaxFileReadSize = int64_t{1} << 30;
constexpr int64_t kMaxUnsizedReadSize = int64_t{64} << 20;
// Reads an open file from its position to its end within those bounds (unsizedLimit in place of the
// second, sizedLimit of the first; the bound holds for a file that grows while it is read): false with errno
// set when a read fails or the bound is passed (EFBIG).
bool ReadToEnd(int fd, std::string& data, int64_t unsizedLimit = kMaxUnsizedReadSize,
               int64_t sizedLimit = kMaxFileReadSize);
// The same, raising EReadError 'Cannot read "<name>". <reason>'.
std::string ReadOpenFile(int fd, const std::string& fileName);

// Opens a file for reading only when it is a regular file, so that no reader waits for ever or reads
// without end: the open goes through OpenIfRegular, and a FIFO, a device, a socket or a folder in the
// file's place is refused with NotRegularFileText. A file that cannot be opened
// raises EFOpenError 'Cannot open file "%s". %s', as TFileStream does. The descriptor is the caller's
// (close-on-exec, blocking reads).
int OpenRegularFile(const std::string& fileName, std::string_view purpose = {});
// The whole content of a file opened so.
std::string ReadRegularFile(const std::string& fileName, std::string_view purpose = {});
// The same for readers that word their own failures: false when the file cannot be opened or read (errno
// says why); what is no regular file still raises EFOpenError with NotRegularFileText.
bool ReadFileIfRegular(const std::string& fileName, std::string& text);
// The same for a reader whose failures are of its own class E, so that its callers see one kind: E with
// cannotRead() when the file cannot be opened or read (errno says why), E with NotRegularFileText when it
// is no regular file.
template <class E, class F>
std::string ReadRegularFileAs(const std::string& fileName, F cannotRead) {
  std::string text;
  bool read = false;
  try {
    read = ReadFileIfRegular(fileName, text);
  } catch (const EFOpenError& e) {
    throw E(e.Message());
  }
  if (!read) throw E(cannotRead());
  return text;
}
// 'Cannot read "<name>"<purpose>: not a regular file'; purpose says what the file was read for (" for its
// includes") or is empty.
std::string NotRegularFileText(std::string_view fileName, std::string_view purpose = {});
// Whether an open descriptor is a regular file.
bool IsRegularFile(int fd);

// Size in bytes, -1 when the file cannot be reached.
int64_t FileSize(std::string_view fileName);

// File attributes in the class library's bits. Read-only means that nobody may write the file (no write
// permission bit set); hidden means that its name begins with "."; there are no archive or system bits.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faSymLink = 0x400;
int FileGetAttr(std::string_view fileName);  // -1 when the file cannot be reached
bool FileIsReadOnly(std::string_view fileName);
// Clears every write permission bit, or gives the owner write permission back.
bool FileSetReadOnly(std::string_view fileName, bool readOnly);

// The last modification as a packed local DOS date-time (-1 when missing or not representable), or as a
// local date-time.
int32_t FileAge(std::string_view fileName);
bool FileAge(std::string_view fileName, TDateTime& value);

// One entry of a folder.
struct TSearchRec {
  std::string Name;
  int Attr = 0;       // faDirectory for folders (links followed), faSymLink for links, and the bits above
  int64_t Size = 0;   // of a file
  TDateTime Time = 0;  // last modification, local
};
// The entries of a folder except "." and "..", ordered by name with case ignored (then by bytes), so that
// every walk is repeatable. Empty when the folder cannot be read.
std::vector<TSearchRec> ListFolder(std::string_view dir);

}  // namespace classlib
