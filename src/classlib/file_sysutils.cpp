/*
 * Handles file names as text and files through POSIX calls, accepting both slash and backslash as
 * separators. Most functions that take a string_view name pass it through NativePath before the
 * system sees it, while the group that opens and reads regular files uses the name exactly as
 * given. That group is layered: OpenIfRegular decides what may be opened, OpenForReading turns a
 * refusal into an exception, and ReadToEnd collects the bytes under a size limit. Simple queries
 * report failure by their result, not by raising.
 */
#include "classlib/file_sysutils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "classlib/exception.h"
#include "classlib/sysutils.h"

namespace classlib {

std::string NativePath(std::string_view fileName) {
  std::string s(fileName);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

namespace {

size_t LastSeparator(std::string_view s) { return s.find_last_of("/\\"); }

}  // namespace

std::string ExtractFilePath(std::string_view fileName) {
  size_t p = LastSeparator(fileName);
  // The separator stays, so path and name put together give the input again: "a/b.txt" splits into
  // "a/" and "b.txt".
  return p == std::string_view::npos ? std::string() : std::string(fileName.substr(0, p + 1));
}

std::string ExtractFileName(std::string_view fileName) {
  size_t p = LastSeparator(fileName);
  return std::string(p == std::string_view::npos ? fileName : fileName.substr(p + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  size_t sep = LastSeparator(fileName);
  size_t dot = fileName.rfind('.');
  // A dot before the last separator belongs to a folder: "a.b/c" has no extension. The result
  // includes the dot, and a name such as ".profile" is all extension.
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
  return std::string(fileName.substr(dot));
}

std::string ExtractFileDir(std::string_view fileName) {
  size_t p = LastSeparator(fileName);
  if (p == std::string_view::npos) return {};
  if (p == 0) return std::string(fileName.substr(0, 1));  // the root stays
  return std::string(fileName.substr(0, p));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  std::string ext = ExtractFileExt(fileName);
  // The extension found is a suffix of the name, so cutting by its length is exact. The new one
  // must bring its own dot; an empty one just strips the old.
  return std::string(fileName.substr(0, fileName.size() - ext.size())) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view s) {
  if (!s.empty() && IsPathDelimiter(s.back())) return std::string(s);
  // An empty name becomes the delimiter alone.
  return std::string(s) + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(std::string_view s) {
  // Only one delimiter is removed, and a bare "/" becomes empty, which ForceDirectories relies on
  // to recognise the root.
  if (!s.empty() && IsPathDelimiter(s.back())) s.remove_suffix(1);
  return std::string(s);
}

bool IsAbsolutePath(std::string_view fileName) { return !fileName.empty() && IsPathDelimiter(fileName[0]); }

std::string GetCurrentDir() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) {
      buf.resize(std::char_traits<char>::length(buf.data()));
      return buf;
    }
    // ERANGE means the buffer was too small, so it is doubled and tried again; any other error
    // gives an empty string.
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
}

// The current folder belongs to the process, so this changes how relative names resolve in every
// thread.
bool SetCurrentDir(std::string_view dir) { return ::chdir(NativePath(dir).c_str()) == 0; }

// Works on the text alone, apart from asking for the current folder: nothing has to exist and
// symbolic links are not resolved. "/a/./b/../c/" becomes "/a/c/".
std::string ExpandFileName(std::string_view fileName) {
  if (fileName.empty()) return {};
  std::string path = NativePath(fileName);
  if (path[0] != '/') path = IncludeTrailingPathDelimiter(GetCurrentDir()) + path;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      // A ".." at the root has nothing to remove and is dropped.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  if (out.empty()) out = "/";
  // A name that ended with a separator names a folder: keep that.
  if (IsPathDelimiter(fileName.back()) && out.back() != '/') out += '/';
  return out;
}

bool FileExists(std::string_view fileName) {
  struct stat st {};
  // Anything but a folder counts, devices included. Links are followed, so a dangling link does
  // not exist here.
  return !fileName.empty() && ::stat(NativePath(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view dir) {
  struct stat st {};
  return !dir.empty() && ::stat(NativePath(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes a single level and fails if the folder is already there. The process's umask narrows the
// 0777.
bool CreateDir(std::string_view dir) { return !dir.empty() && ::mkdir(NativePath(dir).c_str(), 0777) == 0; }
bool RemoveDir(std::string_view dir) { return !dir.empty() && ::rmdir(NativePath(dir).c_str()) == 0; }

bool ForceDirectories(std::string_view dir) {
  if (dir.empty()) return false;
  std::string path = ExcludeTrailingPathDelimiter(NativePath(dir));
  if (path.empty()) return DirectoryExists("/");
  if (DirectoryExists(path)) return true;
  // Starts behind a leading slash so that the first partial path is not empty. "a/b/c" then makes
  // "a", "a/b" and "a/b/c" in turn.
  size_t i = path[0] == '/' ? 1 : 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string partial = path.substr(0, j);
    // Levels that already exist are passed over. Levels made before a failure stay.
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
    i = j + 1;
  }
  // EEXIST is also reported for a plain file, so the end result is checked to be a folder.
  return DirectoryExists(path);
}

bool DeleteFile(std::string_view fileName) {
  // A link to a file is removed itself and its target stays; a link to a folder is refused,
  // because DirectoryExists follows it.
  return !fileName.empty() && !DirectoryExists(fileName) && ::unlink(NativePath(fileName).c_str()) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  // An existing file under the new name is replaced, and a move to another file system fails.
  return ::rename(NativePath(oldName).c_str(), NativePath(newName).c_str()) == 0;
}

std::string NotRegularFileText(std::string_view fileName, std::string_view purpose) {
  return "Cannot read \"" + std::string(fileName) + "\"" + std::string(purpose) + ": not a regular file";
}

bool IsRegularFile(int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::string NotRegularOpenText(std::string_view fileName, bool create) {
  return std::string(create ? "Cannot create file \"" : "Cannot open file \"") + std::string(fileName) +
         "\". Not a regular file";
}

namespace {

// -1 with errno EISDIR for a folder, kNotRegularFile for anything else that is no regular file, 0 for one.
int Refusal(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  return kNotRegularFile;
}

struct TCloseFd {
  int Fd;
  ~TCloseFd() {
    // Closing may change errno, and callers still read the code of the failure that made them
    // leave.
    int saved = errno;
    ::close(Fd);
    errno = saved;
  }
};

}  // namespace

// Returns a descriptor the caller must close, -1 with errno set, or kNotRegularFile, so callers
// have to tell the two refusals apart. The type is checked by name before the open and on the
// descriptor after it.
int OpenIfRegular(const std::string& fileName, int flags, unsigned mode) {
  const char* name = fileName.c_str();
  struct stat st {};
  // Refused before the open where that can be seen: opening a device may do something by itself.
  if (::stat(name, &st) == 0)
    if (int refused = Refusal(st)) return refused;
  // What was put in the file's place since is refused after the open, which does not wait for it.
  int fd = ::open(name, (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    // The stat below can overwrite errno, so the code from the open is kept and put back.
    int e = errno;
    // a FIFO without a reader refuses a writer's open instead
    if (e == ENXIO && ::stat(name, &st) == 0 && !S_ISREG(st.st_mode)) return Refusal(st);
    errno = e;
    return -1;
  }
  TCloseFd closer{fd};
  // Asks the descriptor, not the name, because the name may lead to another file by now.
  if (::fstat(fd, &st) != 0) return -1;
  if (int refused = Refusal(st)) return refused;
  // O_TRUNC was held back from the open so that nothing is emptied before it is known to be a
  // regular file.
  if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) return -1;
  // O_NONBLOCK was only meant for the open; the caller gets a descriptor with it cleared.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return -1;
  // Hands the descriptor to the caller: the closer's close on -1 merely fails, and errno is
  // restored.
  closer.Fd = -1;
  return fd;
}

// Reads from the current position, and leaves the descriptor open. On false errno tells why, and
// data may hold the part read so far.
bool ReadToEnd(int fd, std::string& data, int64_t unsizedLimit, int64_t sizedLimit) {
  struct stat st {};
  data.clear();
  if (::fstat(fd, &st) != 0) return false;
  // Some files, such as those under /proc, report size 0 yet have content, so they get a limit of
  // their own.
  int64_t limit = st.st_size > 0 ? sizedLimit : unsizedLimit;
  if (st.st_size > limit) {
    errno = EFBIG;
    return false;
  }
  if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // Checked again while reading, since a file can grow after fstat. Exactly limit bytes are
    // accepted.
    if (static_cast<int64_t>(data.size()) + n > limit) {
      errno = EFBIG;
      return false;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
}

std::string ReadOpenFile(int fd, const std::string& fileName) {
  std::string data;
  if (!ReadToEnd(fd, data)) throw EReadError("Cannot read \"" + fileName + "\". " + std::strerror(errno));
  return data;
}

namespace {

// The open of OpenRegularFile: -1 (errno set) when the file cannot be opened.
int OpenForReading(const std::string& fileName, std::string_view purpose) {
  int fd = OpenIfRegular(fileName, O_RDONLY);
  // Only the wrong kind of file raises here. Other failures come back as -1, which OpenRegularFile
  // turns into an exception and ReadFileIfRegular into false.
  if (fd == kNotRegularFile || (fd < 0 && errno == EISDIR)) throw EFOpenError(NotRegularFileText(fileName, purpose));
  return fd;
}

}  // namespace

int OpenRegularFile(const std::string& fileName, std::string_view purpose) {
  int fd = OpenForReading(fileName, purpose);
  if (fd < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  return fd;
}

std::string ReadRegularFile(const std::string& fileName, std::string_view purpose) {
  // The closer releases the descriptor even when the read raises.
  TCloseFd closer{OpenRegularFile(fileName, purpose)};
  return ReadOpenFile(closer.Fd, fileName);
}

// Returns false for a file that cannot be opened or read, but still raises EFOpenError for a
// folder or device.
bool ReadFileIfRegular(const std::string& fileName, std::string& text) {
  int fd = OpenForReading(fileName, {});
  if (fd < 0) return false;
  TCloseFd closer{fd};
  return ReadToEnd(fd, text);
}

int64_t FileSize(std::string_view fileName) {
  struct stat st {};
  if (fileName.empty() || ::stat(NativePath(fileName).c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

namespace {

int AttrOf(std::string_view name, const struct stat& st, bool isLink) {
  int attr = 0;
  // Read-only means that nobody has a write bit: 0444 qualifies, 0644 does not. Whether this
  // process may write is not asked.
  if ((st.st_mode & 0222) == 0) attr |= faReadOnly;
  // The trailing delimiter goes first, or "dir/.x/" would have an empty base name and miss the
  // hidden flag.
  std::string base = ExtractFileName(ExcludeTrailingPathDelimiter(name));
  if (!base.empty() && base[0] == '.' && base != "." && base != "..") attr |= faHidden;
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  if (isLink) attr |= faSymLink;
  return attr;
}

}  // namespace

int FileGetAttr(std::string_view fileName) {
  struct stat st {};
  if (fileName.empty()) return -1;
  std::string path = NativePath(fileName);
  if (::stat(path.c_str(), &st) != 0) return -1;
  struct stat lst {};
  // stat described the link's target, so a second look without following is needed to see the
  // link. A dangling link has already failed above.
  bool isLink = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  return AttrOf(path, st, isLink);
}

bool FileIsReadOnly(std::string_view fileName) {
  int a = FileGetAttr(fileName);
  // The error value has all bits set and would otherwise read as read-only.
  return a != -1 && (a & faReadOnly);
}

bool FileSetReadOnly(std::string_view fileName, bool readOnly) {
  struct stat st {};
  std::string path = NativePath(fileName);
  if (fileName.empty() || ::stat(path.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // Setting clears all three write bits, but clearing gives back only the owner's: 0664 goes to
  // 0444 and returns as 0644.
  mode = readOnly ? (mode & ~static_cast<mode_t>(0222)) : (mode | 0200);
  return ::chmod(path.c_str(), mode) == 0;
}

bool FileAge(std::string_view fileName, TDateTime& value) {
  struct stat st {};
  if (fileName.empty() || ::stat(NativePath(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  value = TimeSpecToDateTime(st.st_mtim, true);
  return true;
}

int32_t FileAge(std::string_view fileName) {
  TDateTime t;
  // -1 stands both for no such file and for a year the DOS form cannot hold.
  return FileAge(fileName, t) ? DateTimeToFileDate(t) : -1;
}

std::vector<TSearchRec> ListFolder(std::string_view dir) {
  std::vector<TSearchRec> out;
  std::string folder = IncludeTrailingPathDelimiter(NativePath(dir));
  DIR* d = ::opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty list as one without entries.
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = folder + name;
    struct stat lst {};
    // An entry deleted since it was read from the folder is skipped.
    if (::lstat(full.c_str(), &lst) != 0) continue;
    bool isLink = S_ISLNK(lst.st_mode);
    struct stat st = lst;
    if (isLink && ::stat(full.c_str(), &st) != 0) st = lst;  // a dangling link is listed as itself
    TSearchRec r;
    r.Name = name;
    r.Attr = AttrOf(name, st, isLink);
    r.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    r.Time = TimeSpecToDateTime(st.st_mtim, true);
    out.push_back(std::move(r));
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const TSearchRec& a, const TSearchRec& b) {
    int c = CompareText(a.Name, b.Name);
    // Names that differ only in case are ordered by their bytes, so the result does not depend on
    // the order in which the folder delivers them.
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  return out;
}

}  // namespace classlib
