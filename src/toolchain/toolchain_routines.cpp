#include "toolchain/toolchain_routines.h"

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/stream.h"
#include "classlib/sysutils.h"
#include "platform/atomic_file.h"
#include "rtl/file_lock.h"
#include "rtl/file_utils.h"
#include "rtl/message_dialogs.h"
#include "rtl/string_utils.h"

namespace toolchain {

using classlib::Trim;
using classlib::TrimRight;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool gScriptCacheEnabled = true;

// Whether the file holds exactly what the save would write (each line and CR LF), read piece by piece.
bool FileHoldsLines(const std::string& fileName, const classlib::TStrings& lines) {
  // A makefile of every build is compared: its lines are read where they are, not copied one by one.
  const auto* list = dynamic_cast<const classlib::TStringList*>(&lines);
  std::string copy;
  auto line = [&](int i) -> const std::string& { return list ? list->GetRef(i) : (copy = lines.Get(i)); };
  const int count = lines.Count();
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } closer{fd};
  // A file of another length differs: no need to read it.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  uint64_t size = 0;
  for (int i = 0; i < count; ++i) size += line(i).size() + 2;
  if (static_cast<uint64_t>(st.st_size) != size) return false;
  char buffer[65536];
  size_t have = 0, at = 0;
  bool ended = false;
  auto matches = [&](std::string_view want) {
    while (!want.empty()) {
      if (at == have) {
        if (ended) return false;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          ended = true;
          return false;
        }
        have = static_cast<size_t>(n);
        at = 0;
      }
      size_t n = std::min(want.size(), have - at);
      if (std::memcmp(buffer + at, want.data(), n) != 0) return false;
      at += n;
      want.remove_prefix(n);
    }
    return true;
  };
  for (int i = 0; i < count; ++i)
    if (!matches(line(i)) || !matches("\r\n")) return false;
  if (at != have) return false;
  // Nothing may follow (the file may have grown since it was measured).
  for (;;) {
    ssize_t n = ::read(fd, buffer, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 0;
  }
}

}  // namespace

bool FileHoldsText(const std::string& fileName, const classlib::TStrings& lines) {
  // Most often the file holds exactly what the save would write: one reading settles it.
  if (FileHoldsLines(fileName, lines)) return true;
  classlib::TStringList old;
  old.LoadFromFile(fileName);
  // Exact comparison: a change in letter case alone is a change worth writing.
  return old.Text() == lines.Text();
}

int TextLineCount(std::string_view text) {
  int lines = 0;
  for (size_t p = 0, n = text.size(); p < n;) {
    while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
    ++lines;
    if (p < n && text[p] == '\r') ++p;
    if (p < n && text[p] == '\n') ++p;
  }
  return lines;
}

std::string IndentText(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "        ";
  return s;
}

void NextToken(std::string& text, const std::string& separators, std::string& token) {
  text = Trim(text);
  size_t p = text.find_first_of(separators);
  if (p == std::string::npos) {
    token = text;
    text.clear();
  } else if (p == 0) {
    token = text.substr(0, 1);
    text.erase(0, 1);
  } else {
    token = TrimRight(text.substr(0, p));
    text.erase(0, p);
  }
}

std::string ExtractFileNamePart(const std::string& path) { return classlib::ExtractFileName(path); }

std::string ExtractDirPart(const std::string& path) { return classlib::NativePath(classlib::ExtractFilePath(path)); }

std::string_view FileNameView(std::string_view path) {
  size_t separator = path.size();
  while (separator > 0 && !classlib::IsPathDelimiter(path[separator - 1])) --separator;
  return path.substr(separator);
}

std::string CombineWithDirOf(const std::string& name, const std::string& base) {
  QL_ASSERT(!name.empty(), "Assertion failure");
  std::string dir = ExtractDirPart(base);
  if (dir.empty()) return name;
  return NormalizePath(rtl::AddPathSeparator(dir) + name);
}

std::vector<std::string> SplitPathComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string piece;
  for (char c : path) {
    if (IsSeparator(c)) {
      if (!piece.empty()) parts.push_back(std::move(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) parts.push_back(std::move(piece));
  return parts;
}

std::string CollapseParentRefs(const std::string& path) {
  if (path.empty()) return {};
  bool rooted = IsSeparator(path[0]);
  std::vector<std::string> kept;
  for (auto& part : SplitPathComponents(path)) {
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      // Above the root there is nothing to go back to; a relative path keeps the reference.
      if (kept.empty() && rooted) continue;
    }
    kept.push_back(std::move(part));
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  return out;
}

std::string NormalizePath(const std::string& path) { return CollapseParentRefs(Trim(classlib::NativePath(path))); }

namespace {

// The name as NormalizePath gives it; most names are so already and are taken as they are.
std::string_view Normalized(const std::string& name, std::string& store) {
  bool normal = name.find('\\') == std::string::npos && name.find("//") == std::string::npos &&
                (name.empty() || (static_cast<unsigned char>(name.front()) > ' ' &&
                                  static_cast<unsigned char>(name.back()) > ' ')) &&
                (name.size() < 2 || name.back() != '/');
  for (size_t p = 0; normal && (p = name.find("..", p)) != std::string::npos; p += 2)
    normal = !((p == 0 || name[p - 1] == '/') && (p + 2 == name.size() || name[p + 2] == '/'));
  if (normal) return name;
  store = NormalizePath(name);
  return store;
}

void SplitInto(std::string_view path, std::vector<std::string_view>& parts) {
  size_t from = 0;
  while (from < path.size()) {
    size_t to = path.find('/', from);
    if (to == std::string_view::npos) to = path.size();
    if (to > from) parts.push_back(path.substr(from, to - from));
    from = to + 1;
  }
}

}  // namespace

std::string ExtractRelativePath(const std::string& baseName, const std::string& destName) {
  // Called for every source of a build: parts are views into the normalised names, nothing is copied.
  std::string baseStore, destStore;
  std::string_view base = Normalized(baseName, baseStore);
  std::string_view dest = Normalized(destName, destStore);
  if (classlib::IsAbsolutePath(base) != classlib::IsAbsolutePath(dest)) return destName;
  bool baseIsFolder = !baseName.empty() && (baseName.back() == '/' || baseName.back() == '\\');
  if (!baseIsFolder && classlib::IsAbsolutePath(base)) {
    // Mostly the destination lies below the base's folder: then it is what follows that folder.
    const size_t folder = base.rfind('/');
    if (folder != std::string_view::npos && dest.size() > folder + 1 && dest[folder] == '/' &&
        dest.compare(0, folder, base.substr(0, folder)) == 0)
      return std::string(dest.substr(folder + 1));
  }
  std::vector<std::string_view> from, to;
  from.reserve(16);
  to.reserve(16);
  SplitInto(base, from);
  SplitInto(dest, to);
  // A base that ends with a separator is the folder itself; otherwise its last part is a file name.
  if (!baseIsFolder && !from.empty()) from.pop_back();
  size_t common = 0;
  // The last component of the destination is its file name, never a folder to share.
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  std::string out;
  for (size_t i = common; i < from.size(); ++i) out += "../";
  for (size_t i = common; i < to.size(); ++i) {
    out += to[i];
    if (i + 1 < to.size()) out += '/';
  }
  return out;
}

std::string QuoteIfBlank(const std::string& text) {
  if (text.find(' ') == std::string::npos) return text;
  bool begins = !text.empty() && text.front() == '"';
  bool ends = text.size() > 1 && text.back() == '"';
  QL_ASSERT(begins == ends, "Assertion failure");
  return begins ? text : '"' + text + '"';
}

std::string StripQuotes(const std::string& text) {
  std::string s = text;
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  return s;
}

std::string_view UnQuotedView(std::string_view text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"' ? text.substr(1, text.size() - 2) : text;
}

std::string PrefixWithMacro(std::string_view macro, std::string_view macroValue, std::string_view separator,
                            std::string_view name) {
  // Asked for every target of a makefile: worked out on views, put together once.
  bool quoted = !name.empty() && name.front() == '"';
  std::string_view r = name;
  if (quoted) r.remove_prefix(1);
  if (!r.empty() && r.back() == '"') r.remove_suffix(1);
  const bool prefixed = !macroValue.empty();
  const bool separated = prefixed && !separator.empty() && (r.empty() || r.front() != separator.front());
  constexpr auto npos = std::string_view::npos;
  const bool inQuotes = quoted || macroValue.find(' ') != npos || r.find(' ') != npos ||
                        (prefixed && macro.find(' ') != npos) || (separated && separator.find(' ') != npos);
  std::string out;
  out.reserve(macro.size() + separator.size() + r.size() + 2);
  if (inQuotes) out += '"';
  if (prefixed) out += macro;
  if (separated) out += separator;
  out += r;
  if (inQuotes) out += '"';
  return out;
}

void SplitNameValue(const std::string& text, std::string& name, std::string& value) {
  size_t p = text.find('=');
  if (p == std::string::npos) {
    name = text;
    value.clear();
  } else {
    name = text.substr(0, p);
    value = text.substr(p + 1);
  }
}

void MergeNamedValues(const classlib::TStrings& names, const classlib::TStrings& values, classlib::TStrings& targetNames,
                      classlib::TStrings& targetValues) {
  for (int i = 0; i < names.Count(); ++i) {
    int at = targetNames.IndexOf(names[i]);
    if (at >= 0) {
      targetNames.Delete(at);
      if (at < targetValues.Count()) targetValues.Delete(at);
    }
    targetNames.Add(names[i]);
    targetValues.Add(i < values.Count() ? values[i] : std::string());
  }
}

std::string BoolToDigit(bool b) { return b ? "1" : "0"; }

bool DigitToBool(const std::string& text) { return text == "1"; }

bool ReadFileHead(const std::string& fileName, size_t n, std::string& head) {
  try {
    classlib::TFileStream file(fileName, classlib::fmOpenRead | classlib::fmShareDenyNone);
    head.assign(n, '\0');
    head.resize(static_cast<size_t>(std::max<int64_t>(0, file.Read(head.data(), static_cast<int64_t>(n)))));
    return true;
  } catch (const classlib::Exception&) {
    return false;
  }
}

void FreeListObjects(classlib::TStrings& list) {
  for (int i = 0; i < list.Count(); ++i) {
    delete list.Objects(i);
    list.PutObject(i, nullptr);
  }
}

bool HasSuffix(const std::string& suffix, const std::string& fileName) {
  // Asked for every source and tool: the name is looked at inside its quotes, not copied out of them.
  return classlib::EndsText(suffix, UnQuotedView(fileName));
}

bool SaveLinesIfChanged(const classlib::TStrings& lines, const std::string& fileName, bool followLink) {
  try {
    std::error_code ec;
    if (std::filesystem::is_regular_file(followLink ? std::filesystem::status(fileName, ec)
                                                    : std::filesystem::symlink_status(fileName, ec))) {
      if (FileHoldsText(fileName, lines)) {
        // Nothing to write; what a save that died left beside the file goes all the same.
        platform::RemoveStaleTemporaries(fileName);
        return true;
      }
    }
    std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    // A file that another user holds is reported by the save itself.
    return rtl::SaveStringListToFile(lines, fileName, platform::TDurability::Synced, followLink);
  } catch (...) {
    // Why, too: a full disk is mended otherwise than a folder in the file's place.
    rtl::ShowError("Unable to save file " + fileName + ": " + classlib::CurrentExceptionMessage());
    return false;
  }
}

void SetScriptCacheEnabled(bool enabled) { gScriptCacheEnabled = enabled; }

bool IsScriptCacheEnabled() { return gScriptCacheEnabled; }

}  // namespace toolchain
