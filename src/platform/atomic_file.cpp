#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>
#include <cstdio>
#include <random>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/stream.h"

namespace platform {

namespace {

// A save's temporary is named "<file>.qmsave-<16 hex digits>~" and carries the same digits in an extended
// attribute of its own, set while the save holds it. Only a file with both is taken for a temporary that a
// save left when it died: a name alone proves nothing (a person's "S.qsch.202412161530~" is a dated
// backup), and a file system without extended attributes leaves such temporaries where they are, which
// does no harm.
constexpr char kTempInfix[] = ".qmsave-";
constexpr size_t kTempInfixSize = sizeof kTempInfix - 1;
constexpr size_t kTempDigits = 16;
constexpr char kTempMark[] = "user.quillmark.save";
constexpr size_t kTempSuffixSize = kTempInfixSize + kTempDigits + 1;
// A file whose name leaves no room for the suffix (a name of up to 255 bytes is allowed, and a temporary's
// must fit too) gets a temporary named after the start of its name and a hash of the whole
// ("<start>.<8 hex digits>.qmsave-<16 hex digits>~"), whose mark names the file:
// "<16 hex digits>/<file name>" (a file name holds no "/").
constexpr size_t kMostNameBytes = NAME_MAX;
constexpr size_t kShortStartBytes = 200;

// What stands before a temporary's suffix for a file of that name.
std::string TemporaryBase(std::string_view base) {
  if (base.size() + kTempSuffixSize <= kMostNameBytes) return std::string(base);
  // Cut where a character starts, so that the name stays text.
  size_t cut = kShortStartBytes;
  while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  // FNV-1a: the same in every process, so that any save of the file knows its temporaries.
  uint32_t hash = 2166136261u;
  for (char c : base) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char hex[10];
  std::snprintf(hex, sizeof hex, ".%08x", hash);
  return std::string(base.substr(0, cut)) + hex;
}

// The mark a temporary of that file carries.
std::string TemporaryMark(std::string_view digits, std::string_view base) {
  std::string mark(digits);
  if (base.size() + kTempSuffixSize > kMostNameBytes) mark.append(1, '/').append(base);
  return mark;
}

bool IsTempDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether name ends as a temporary's name does: ".qmsave-<16 hex digits>~".
bool HasTemporarySuffix(std::string_view name) {
  if (name.size() < 1 + kTempInfixSize + kTempDigits + 1 || name.back() != '~') return false;
  const std::string_view infix = name.substr(name.size() - 1 - kTempDigits - kTempInfixSize, kTempInfixSize);
  if (infix != kTempInfix) return false;
  for (size_t i = name.size() - 1 - kTempDigits; i < name.size() - 1; ++i)
    if (!IsTempDigit(name[i])) return false;
  return true;
}

bool IsTemporaryOf(const std::string& entry, const std::string& tempBase) {
  return entry.size() == tempBase.size() + kTempSuffixSize && entry.compare(0, tempBase.size(), tempBase) == 0 &&
         HasTemporarySuffix(entry);
}

// The digits a temporary's name holds.
std::string_view TemporaryDigits(std::string_view name) { return name.substr(name.size() - 1 - kTempDigits, kTempDigits); }

// Whether an open file carries the mark of a temporary of that name of the file `base`.
bool CarriesMark(int fd, std::string_view name, std::string_view base) {
  const std::string expected = TemporaryMark(TemporaryDigits(name), base);
  char mark[kTempDigits + 1 + kMostNameBytes + 1];
  const ssize_t size = ::fgetxattr(fd, kTempMark, mark, sizeof mark);
  return size == static_cast<ssize_t>(expected.size()) && std::string_view(mark, expected.size()) == expected;
}

std::string LinkTarget(const std::string& fileName) {
  char resolved[PATH_MAX];
  struct stat st {};
  if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(fileName.c_str(), resolved))
    return resolved;
  return fileName;
}

// Whether an entry has the form of a save's temporary of some file.
bool IsTemporaryOfAnyFile(const char* entry) { return HasTemporarySuffix(entry); }

struct TFoundTemporary {
  std::string Name;
  bool Ours = false;  // made by a save of this process, which could not remove it: no mark needed
};

// A folder's temporaries, as its one scan in this process found them. A temporary made there since is a
// save's of another process (ours rename or remove their own, or note one they could not remove), which
// holds it while it lives: one left by a save that died meanwhile goes at the next process's save. Output
// folders hold hundreds of objects, and a build saves there more than once.
struct TScannedFolder {
  std::string Folder;
  dev_t Device;
  ino_t Inode;
  std::vector<TFoundTemporary> Temporaries;  // not yet looked at by a save of their file
};
std::mutex gScannedLock;
pid_t gScannedBy = 0;  // a forked child scans again: a save that died may have left something meanwhile
std::vector<TScannedFolder> gScanned;

// The temporaries of base in folder that no save of this process has looked at yet.
std::vector<TFoundTemporary> UnseenTemporariesOf(const std::string& folder, const std::string& base) {
  std::vector<TFoundTemporary> found;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return found;
  std::lock_guard<std::mutex> lock(gScannedLock);
  if (gScannedBy != ::getpid()) {
    gScanned.clear();
    gScannedBy = ::getpid();
  }
  TScannedFolder* scanned = nullptr;
  for (TScannedFolder& f : gScanned)
    if (f.Device == st.st_dev && f.Inode == st.st_ino && f.Folder == folder) scanned = &f;
  if (!scanned) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    scanned = &gScanned.emplace_back(TScannedFolder{folder, st.st_dev, st.st_ino, {}});
    while (dirent* e = ::readdir(dir))
      if (IsTemporaryOfAnyFile(e->d_name)) scanned->Temporaries.push_back({e->d_name});
    ::closedir(dir);
  }
  std::vector<TFoundTemporary>& left = scanned->Temporaries;
  const std::string tempBase = TemporaryBase(base);
  for (size_t i = 0; i < left.size();) {
    if (IsTemporaryOf(left[i].Name, tempBase)) {
      found.push_back(std::move(left[i]));
      left[i] = std::move(left.back());
      left.pop_back();
    } else {
      ++i;
    }
  }
  return found;
}

// A temporary of ours that could not be removed waits, like one found by the scan, for the next save of its file.
void NoteTemporaryLeft(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return;
  std::lock_guard<std::mutex> lock(gScannedLock);
  if (gScannedBy != ::getpid()) return;
  for (TScannedFolder& f : gScanned)
    if (f.Device == st.st_dev && f.Inode == st.st_ino && f.Folder == folder)
      f.Temporaries.push_back({slash == std::string::npos ? path : path.substr(slash + 1), true});
}

void RemoveTemporary(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) NoteTemporaryLeft(path);
}

// A save holds a lock on its temporary file from its making to its renaming, so a temporary of the target
// that carries its mark and that nobody holds was left by a save that died (kill -9, a crash, a power cut):
// it goes. Only regular files of our own are touched.
void RemoveTemporariesNobodyHolds(const std::string& fileName) {
  size_t slash = fileName.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  for (const TFoundTemporary& found : UnseenTemporariesOf(folder, base)) {
    std::string path = folder + "/" + found.Name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        (found.Ours || CarriesMark(fd, found.Name, base)) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& fileName, bool followLink, TDurability durability)
    : FFileName(followLink ? LinkTarget(fileName) : fileName), FDurability(durability) {
  RemoveTemporariesNobodyHolds(FFileName);
  // Created with the usual permissions (the umask applies), under a name nobody else uses, locked until it
  // is renamed, and marked only once locked: no other save takes it for a stale one.
  std::random_device random;
  const size_t slash = FFileName.rfind('/');
  const std::string_view base = slash == std::string::npos ? std::string_view(FFileName)
                                                           : std::string_view(FFileName).substr(slash + 1);
  const std::string tempPrefix = FFileName.substr(0, FFileName.size() - base.size()) + TemporaryBase(base);
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    char digits[kTempDigits + 1];
    std::snprintf(digits, sizeof digits, "%08x%08x", random(), random());
    FTemp = tempPrefix + kTempInfix + digits + "~";
    FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FFd < 0) {
      if (errno != EEXIST) break;
      continue;
    }
    struct stat st {};
    int locked;
    do locked = ::flock(FFd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked == 0 && ::fstat(FFd, &st) == 0 && st.st_nlink > 0) {
      // Without the mark (a file system without extended attributes) the save goes on; should it die, its
      // temporary stays.
      const std::string mark = TemporaryMark(digits, base);
      ::fsetxattr(FFd, kTempMark, mark.data(), mark.size(), 0);
      break;
    }
    // Removed between its making and its locking: take another name.
    ::close(FFd);
    FFd = -1;
  }
  if (FFd < 0) {
    int error = errno;
    FTemp.clear();
    throw classlib::EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
  }
}

TAtomicFile::~TAtomicFile() {
  if (FFd >= 0) ::close(FFd);
  if (!FTemp.empty()) RemoveTemporary(FTemp);
}

void TAtomicFile::Fail(int error) {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  RemoveTemporary(FTemp);
  FTemp.clear();
  throw classlib::EWriteError("Cannot write file \"" + FFileName + "\". " + std::strerror(error));
}

void TAtomicFile::Write(const void* data, size_t count) {
  if (FFd < 0) Fail(EBADF);
  // a write past the file-size limit fails as on a full disk instead of ending the process
  if (const int error = classlib::WriteFully(FFd, data, count)) Fail(error);
}

void TAtomicFile::Commit() {
  if (FFd < 0) Fail(EBADF);
  struct stat old {};
  const bool replaces = ::lstat(FFileName.c_str(), &old) == 0;
  if (replaces && S_ISREG(old.st_mode)) ::fchmod(FFd, old.st_mode & 07777);
  if (FDurability == TDurability::Synced && ::fsync(FFd) != 0) Fail(errno);
  // Renamed while still locked; once synced, closing cannot lose what was written.
  const bool exchanged = FDurability == TDurability::Volatile && replaces &&
                         (S_ISREG(old.st_mode) || S_ISLNK(old.st_mode)) && ExchangeWithOld();
  if (!exchanged && ::rename(FTemp.c_str(), FFileName.c_str()) != 0) Fail(errno);
  FTemp.clear();
  ::close(std::exchange(FFd, -1));
}

// A file renamed over another makes ext4 (auto_da_alloc) write the new one out at once, which takes
// milliseconds on a busy disk: the very wait a volatile save is spared. Trading places with the old file
// and then removing it under the temporary's name does not; readers still find the old file or the new one
// whole. False, with nothing changed, where the file system cannot trade places or the old file went.
bool TAtomicFile::ExchangeWithOld() {
  if (::renameat2(AT_FDCWD, FTemp.c_str(), AT_FDCWD, FFileName.c_str(), RENAME_EXCHANGE) != 0) return false;
  if (::unlink(FTemp.c_str()) == 0) return true;
  if (errno != EISDIR) {
    if (errno != ENOENT) NoteTemporaryLeft(FTemp);  // it goes at the next save
    return true;
  }
  // A folder took the old file's place after it was looked at: it goes back, and the rename refuses it.
  ::renameat2(AT_FDCWD, FTemp.c_str(), AT_FDCWD, FFileName.c_str(), RENAME_EXCHANGE);
  return false;
}

void RemoveStaleTemporaries(const std::string& fileName) { RemoveTemporariesNobodyHolds(LinkTarget(fileName)); }

void WriteFileAtomically(const std::string& fileName, std::string_view data, TDurability durability,
                         bool followLink) {
  TAtomicFile file(fileName, followLink, durability);
  file.Write(data.data(), data.size());
  file.Commit();
}

void SaveNamedFile(const std::string& fileName, std::string_view data) {
  // opened for writing as it stands, nothing made and nothing emptied, for a file stream's refusals
  const int fd = classlib::OpenIfRegular(fileName, O_WRONLY);
  if (fd >= 0) {
    ::close(fd);
  } else if (fd == classlib::kNotRegularFile) {
    throw classlib::EFCreateError(classlib::NotRegularOpenText(fileName, true));
  } else if (errno != ENOENT) {
    throw classlib::EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  }
  WriteFileAtomically(fileName, data);
}

}  // namespace platform
