/*
 * Stores registry content as text files and converts them to and from an in-memory hive of keys
 * and values. A read goes through LoadRegistryHive to LoadFile, which answers from a process-wide
 * cache while the file on disk is unchanged and otherwise parses it anew. A change goes through
 * UpdateRegistryHive, which locks the folder, loads, lets the caller edit a copy and writes the
 * whole text back. The cache has its own mutex, held briefly inside the folder lock. Callers get
 * copies, so editing a loaded hive alters neither the cache nor the file.
 */
#include "platform/registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "classlib/sysutils.h"
#include "platform/atomic_file.h"

namespace platform {

QL_DEFINE_CLASS(ERegistryException, Exception)

using classlib::SameText;

// The name is also the base of the file name in RegistryFileName, so changing a string here would
// leave existing data unread. The throw is reached when an integer that is no enumerator was cast
// to TRootKey.
std::string RootKeyName(TRootKey root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
  }
  throw ERegistryException("Invalid registry root key " + classlib::IntToHex(root, 8));
}

std::string RegistryFolder() {
  const char* own = std::getenv("QUILLMARK_REGISTRY");
  if (own && *own) return own;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative path is passed over, as if the variable were unset; the home folder comes next,
  // taken from the user database when HOME is unset or empty.
  if (config && *config == '/') return std::string(config) + "/quillmark/registry";
  const char* home = std::getenv("HOME");
  std::string h = home && *home ? home : "";
  if (h.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  }
  return h + "/.config/quillmark/registry";
}

std::string RegistryFileName(TRootKey root) { return RegistryFolder() + "/" + RootKeyName(root) + ".ini"; }

// ---------------------------------------------------------------- the model

TRegValue* TRegKey::FindValue(std::string_view name) {
  // The pointer returned goes stale once Values grows or shrinks.
  for (auto& v : Values)
    if (SameText(v.Name, name)) return &v;
  return nullptr;
}

const TRegValue* TRegKey::FindValue(std::string_view name) const {
  return const_cast<TRegKey*>(this)->FindValue(name);
}

std::string NormalizeKeyPath(std::string_view path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string_view::npos) j = path.size();
    // Empty parts have j == i and are skipped, and a separator is written only between parts, so
    // "\Software\\Quorin\" becomes "Software\Quorin".
    if (j > i) {
      if (!out.empty()) out += '\\';
      out.append(path.substr(i, j - i));
    }
    i = j + 1;
  }
  return out;
}

namespace {

// True when `path` is `parent` itself (own = true) or lies below it.
bool IsBelow(std::string_view path, std::string_view parent) {
  if (parent.empty()) return !path.empty();
  // The test for a backslash right after the parent's length keeps "Software\Quorin2" from
  // counting as below "Software\Quorin".
  return path.size() > parent.size() && path[parent.size()] == '\\' &&
         SameText(path.substr(0, parent.size()), parent);
}

}  // namespace

TRegKey* TRegHive::FindKey(std::string_view path) {
  for (auto& k : Keys)
    if (SameText(k.Path, path)) return &k;
  return nullptr;
}

const TRegKey* TRegHive::FindKey(std::string_view path) const { return const_cast<TRegHive*>(this)->FindKey(path); }

bool TRegHive::KeyExists(std::string_view path) const {
  if (path.empty()) return true;
  for (const auto& k : Keys)
    if (SameText(k.Path, path) || IsBelow(k.Path, path)) return true;
  return false;
}

// The path is stored as given, so it should already be normalized. The reference lasts only until
// Keys changes again, since a new key may move the others.
TRegKey& TRegHive::AddKey(std::string_view path) {
  if (TRegKey* k = FindKey(path)) return *k;
  Keys.push_back(TRegKey{std::string(path), {}, {}});
  return Keys.back();
}

std::vector<std::string> TRegHive::SubKeyNames(std::string_view path) const {
  std::vector<std::string> names;
  for (const auto& k : Keys) {
    if (!IsBelow(k.Path, path)) continue;
    // Skips the parent and its separator: below "Software", the key "Software\Quorin\TestMode"
    // leaves "Quorin\TestMode", which the next line cuts to "Quorin". An intermediate key is thus
    // listed even without a section of its own.
    std::string_view rest = std::string_view(k.Path).substr(path.empty() ? 0 : path.size() + 1);
    std::string name(rest.substr(0, rest.find('\\')));
    bool seen = false;
    for (const auto& n : names)
      if (SameText(n, name)) seen = true;
    if (!seen) names.push_back(name);
  }
  return names;
}

bool TRegHive::DeleteKey(std::string_view path) {
  // The root is refused, because IsBelow would match every key for an empty parent.
  if (path.empty()) return false;
  // A copy, since path may view the Path of a key in this hive, and erase_if moves keys while the
  // test still needs it.
  std::string p(path);
  size_t before = Keys.size();
  std::erase_if(Keys, [&](const TRegKey& k) { return SameText(k.Path, p) || IsBelow(k.Path, p); });
  return Keys.size() != before;
}

// ---------------------------------------------------------------- text form

namespace {

constexpr std::string_view kDword = "dword:";

bool NeedsQuotes(const std::string& name) {
  if (name.empty()) return false;  // the default value, written "@"
  if (name == "@") return true;
  char first = name.front();
  // These characters matter only at the start, where the parser decides what kind of line it has.
  // A quote further in, as in a"b, needs no quoting.
  if (first == '"' || first == '[' || first == ';' || first == '#') return true;
  if (static_cast<unsigned char>(first) <= 32 || static_cast<unsigned char>(name.back()) <= 32) return true;
  return name.find('=') != std::string::npos;
}

std::string NameText(const std::string& name) {
  if (name.empty()) return "@";
  return NeedsQuotes(name) ? classlib::AnsiQuotedStr(name, '"') : name;
}

// Reads "-123" or "4294967295" as a 32-bit value (a DWORD above the signed range wraps, as the registry's
// unsigned 32-bit data does); anything else is refused.
bool ParseDword(std::string_view s, int32_t& value) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && s[i] == '-') {
    neg = true;
    ++i;
  }
  if (i == s.size()) return false;
  uint64_t acc = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    acc = acc * 10 + static_cast<uint64_t>(s[i] - '0');
    // Testing after each digit keeps acc far below the 64-bit limit, however long the digit run
    // is.
    if (acc > 0xFFFFFFFFull) return false;
  }
  // The negative side reaches one further: "-2147483648" gives acc 0x80000000, and its 32-bit
  // negation is the lowest int32_t.
  if (neg && acc > 0x80000000ull) return false;
  uint32_t bits = neg ? static_cast<uint32_t>(0 - acc) : static_cast<uint32_t>(acc);
  value = static_cast<int32_t>(bits);
  return true;
}

}  // namespace

TRegHive ParseRegistryText(std::string_view text, const std::string& fileName) {
  TRegHive hive;
  // Points into hive.Keys, which may reallocate in AddKey; that is harmless because each header
  // sets it anew right from that call.
  TRegKey* current = nullptr;
  // Comment lines wait here until the next header or value takes them; those left at the end
  // become the Trailer.
  std::vector<std::string> comments;
  int lineNo = 0;
  // It always throws, so the code after a failed check can rely on the condition checked.
  auto fail = [&](const std::string& why) {
    throw ERegistryException("Malformed registry file \"" + fileName + "\", line " + std::to_string(lineNo) +
                             ": " + why);
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string trimmed = classlib::Trim(line);
    if (trimmed.empty()) continue;
    if (trimmed[0] == ';' || trimmed[0] == '#') {
      comments.emplace_back(line);
      continue;
    }
    if (trimmed[0] == '[') {
      // A lone "[" fails here too, so trimmed has at least two characters below and size() - 2
      // cannot wrap.
      if (trimmed.back() != ']') fail("a key header must end with \"]\"");
      std::string path = NormalizeKeyPath(std::string_view(trimmed).substr(1, trimmed.size() - 2));
      if (path.empty()) fail("a key header needs a key name");
      // A header that repeats an earlier key reopens it: its values join the first section and its
      // comments are appended there.
      current = &hive.AddKey(path);
      current->Comments.insert(current->Comments.end(), comments.begin(), comments.end());
      comments.clear();
      continue;
    }
    // A value line: name, "=", text.
    std::string name;
    std::string_view rest;
    // Always finds a character, because a line that trims to nothing was skipped above.
    size_t lead = line.find_first_not_of(" \t");
    if (line[lead] == '"') {
      size_t p = lead + 1;
      bool closed = false;
      while (p < line.size()) {
        // Inside quotes a doubled quote stands for one and a single quote ends the name: "a""b"=1
        // gives the name a"b and the text 1.
        if (line[p] == '"') {
          if (p + 1 < line.size() && line[p + 1] == '"') {
            name += '"';
            p += 2;
            continue;
          }
          closed = true;
          ++p;
          break;
        }
        name += line[p++];
      }
      if (!closed) fail("a quoted value name must be closed");
      if (name.empty()) fail("a value needs a name (\"@\" for the default value)");
      while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
      if (p >= line.size() || line[p] != '=') fail("expected \"=\" after the value name");
      rest = line.substr(p + 1);
    } else {
      // The first "=" ends the name and the rest is kept with its blanks: "a = b=c" gives the name
      // "a" and the text " b=c".
      size_t eq = line.find('=');
      if (eq == std::string_view::npos) fail("expected [key] or name=value");
      name = classlib::Trim(line.substr(0, eq));
      if (name.empty()) fail("a value needs a name (\"@\" for the default value)");
      if (name == "@") name.clear();
      rest = line.substr(eq + 1);
    }
    if (!current) fail("a value must follow a [key] header");
    TRegValue value;
    value.Name = name;
    // The prefix counts only directly after the "=" and in lower case; "N= dword:5" is read as a
    // string.
    if (rest.substr(0, kDword.size()) == kDword) {
      value.DataType = rdInteger;
      if (!ParseDword(rest.substr(kDword.size()), value.Integer))
        fail("\"" + std::string(rest) + "\" is not a 32-bit decimal integer");
    } else {
      value.DataType = rdString;
      value.Text = std::string(rest);
    }
    value.Comments = std::move(comments);
    // A moved-from vector has no specified content, so it is emptied before it collects again.
    comments.clear();
    // The replacement keeps the earlier line's position and spelling of the name but brings the
    // later line's comments.
    if (TRegValue* old = current->FindValue(name)) {
      // A name given twice: the later line wins, as it would when the file is read from top to bottom.
      value.Name = old->Name;
      *old = std::move(value);
    } else {
      current->Values.push_back(std::move(value));
    }
  }
  hive.Trailer = std::move(comments);
  return hive;
}

std::string RegistryText(const TRegHive& hive) {
  std::string out;
  for (const auto& key : hive.Keys) {
    // Parsing drops blank lines, so a rewrite always leaves exactly one between sections, whatever
    // the file had before.
    if (!out.empty()) out += '\n';
    for (const auto& c : key.Comments) out += c + '\n';
    out += '[' + key.Path + "]\n";
    for (const auto& v : key.Values) {
      for (const auto& c : v.Comments) out += c + '\n';
      out += NameText(v.Name) + '=';
      out += v.DataType == rdInteger ? std::string(kDword) + std::to_string(v.Integer) : v.Text;
      out += '\n';
    }
  }
  for (const auto& c : hive.Trailer) out += c + '\n';
  return out;
}

// ---------------------------------------------------------------- the files

namespace {

// A parsed file together with the identity, size and time it had when opened; SameFile compares
// these to decide whether Hive still holds.
struct TCachedHive {
  dev_t Dev = 0;
  ino_t Ino = 0;
  off_t Size = 0;
  timespec MTime{};
  TRegHive Hive;
};

std::mutex& CacheLock() {
  static std::mutex m;
  return m;
}

std::map<std::string, TCachedHive>& Cache() {
  static std::map<std::string, TCachedHive> cache;
  return cache;
}

bool SameFile(const TCachedHive& c, const struct stat& st) {
  // The inode is compared because a file replaced by rename may have the same size and time as the
  // old one.
  return c.Dev == st.st_dev && c.Ino == st.st_ino && c.Size == st.st_size &&
         c.MTime.tv_sec == st.st_mtim.tv_sec && c.MTime.tv_nsec == st.st_mtim.tv_nsec;
}

std::string ReadWhole(int fd, const std::string& fileName) {
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is simply repeated; the loop ends at end of file and does not
    // depend on the size from fstat.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw ERegistryException("Cannot read registry file \"" + fileName + "\": " + std::strerror(errno));
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

TRegHive LoadFile(const std::string& fileName) {
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file, or a path part that is no folder, counts as an empty hive. The old cache
    // entry goes too, so that deleted content is not kept.
    if (errno == ENOENT || errno == ENOTDIR) {
      std::lock_guard<std::mutex> g(CacheLock());
      Cache().erase(fileName);
      return {};
    }
    throw ERegistryException("Cannot read registry file \"" + fileName + "\": " + std::strerror(errno));
  }
  struct stat st {};
  // Asking the open descriptor rather than the name ties the stamp to the very file that is read,
  // even if another is renamed into place meanwhile.
  if (::fstat(fd, &st) != 0) {
    // close may overwrite errno, so it is saved for the message.
    int e = errno;
    ::close(fd);
    throw ERegistryException("Cannot read registry file \"" + fileName + "\": " + std::strerror(e));
  }
  {
    std::lock_guard<std::mutex> g(CacheLock());
    auto it = Cache().find(fileName);
    if (it != Cache().end() && SameFile(it->second, st)) {
      ::close(fd);
      // The copy is made before the guard releases the mutex, so another thread cannot change the
      // entry halfway.
      return it->second.Hive;
    }
  }
  std::string text;
  try {
    text = ReadWhole(fd, fileName);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  // Parsing runs without the mutex. Two threads may both parse the same file, and the later one's
  // result stays. A malformed file throws here and leaves the cache as it was.
  TRegHive hive = ParseRegistryText(text, fileName);
  std::lock_guard<std::mutex> g(CacheLock());
  TCachedHive& c = Cache()[fileName];
  c.Dev = st.st_dev;
  c.Ino = st.st_ino;
  c.Size = st.st_size;
  c.MTime = st.st_mtim;
  c.Hive = hive;
  return hive;
}

// Creates every missing level of the folder, private to the user.
void EnsureFolder(const std::string& folder) {
  std::string partial;
  size_t i = 0;
  // For "/a/b" the parts tried are "" (skipped), "/a" and "/a/b". A level that exists already
  // reports EEXIST and keeps its mode.
  while (i <= folder.size()) {
    size_t j = folder.find('/', i);
    if (j == std::string::npos) j = folder.size();
    partial = folder.substr(0, j);
    if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
      throw ERegistryException("Cannot create registry folder \"" + partial + "\": " + std::strerror(errno));
    i = j + 1;
  }
}

// Holds an exclusive lock on the folder for the object's lifetime. The folder is locked rather
// than the file because a rename replaces the file, and a lock on the old one would not stop a
// writer that opens the new one.
class TFolderLock {
 public:
  explicit TFolderLock(const std::string& folder) {
    FFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FFd < 0)
      throw ERegistryException("Cannot open registry folder \"" + folder + "\": " + std::strerror(errno));
    while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~TFolderLock() {
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
  }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  int FFd = -1;
};

}  // namespace

TRegHive LoadRegistryHive(TRootKey root) { return LoadFile(RegistryFileName(root)); }

// The change routine must not call UpdateRegistryHive itself: the second lock comes from a
// separate open of the same folder and would wait forever for the first.
void UpdateRegistryHive(TRootKey root, const std::function<bool(TRegHive&)>& change) {
  std::string folder = RegistryFolder();
  std::string fileName = RegistryFileName(root);
  EnsureFolder(folder);
  TFolderLock lock(folder);
  // Loaded only once the lock is held, so that changes another writer has just saved are included.
  // A malformed file throws here and is not overwritten.
  TRegHive hive = LoadFile(fileName);
  if (!change(hive)) return;
  try {
    // The cache is not touched; the next LoadFile notices the new file by its stamp.
    WriteFileAtomically(fileName, RegistryText(hive));
  } catch (const classlib::Exception& e) {
    throw ERegistryException("Cannot write registry file \"" + fileName + "\": " + e.Message());
  }
}

void ClearRegistryCache() {
  std::lock_guard<std::mutex> g(CacheLock());
  Cache().clear();
}

}  // namespace platform
