#include "command_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "diagnostics.h"
#include "platform/atomic_file.h"

namespace zvt {

namespace {

constexpr std::string_view kHeader = "# zvt log 1\n";
constexpr std::string_view kFileName = ".zvt_log";
constexpr std::string_view kFailed = "-";

// The file is written anew when it holds this many lines more than targets, and more than twice as many.
constexpr size_t kSlack = 256;

uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool HexDigits(std::string_view text, uint64_t& value) {
  if (text.size() != 16) return false;
  value = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    value = value << 4 | static_cast<uint64_t>(d);
  }
  return true;
}

}  // namespace

uint64_t CommandsHash(std::string_view lines) {
  // MurmurHash64A: eight bytes at a time, for the commands of every target of a build.
  const uint64_t m = 0xc6a4a7935bd1e995ULL;
  const int r = 47;
  uint64_t h = 0x5eed ^ (lines.size() * m);
  const char* p = lines.data();
  const char* end = p + (lines.size() & ~size_t{7});
  for (; p != end; p += 8) {
    uint64_t k = Load64(p);
    k *= m;
    k ^= k >> r;
    k *= m;
    h ^= k;
    h *= m;
  }
  switch (lines.size() & 7) {
    case 7: h ^= uint64_t(static_cast<unsigned char>(p[6])) << 48; [[fallthrough]];
    case 6: h ^= uint64_t(static_cast<unsigned char>(p[5])) << 40; [[fallthrough]];
    case 5: h ^= uint64_t(static_cast<unsigned char>(p[4])) << 32; [[fallthrough]];
    case 4: h ^= uint64_t(static_cast<unsigned char>(p[3])) << 24; [[fallthrough]];
    case 3: h ^= uint64_t(static_cast<unsigned char>(p[2])) << 16; [[fallthrough]];
    case 2: h ^= uint64_t(static_cast<unsigned char>(p[1])) << 8; [[fallthrough]];
    case 1:
      h ^= uint64_t(static_cast<unsigned char>(p[0]));
      h *= m;
  }
  h ^= h >> r;
  h *= m;
  h ^= h >> r;
  return h;
}

TCommandLog::~TCommandLog() {
  if (FFile >= 0) ::close(FFile);
}

std::string TCommandLog::PathBeside(const std::string& makefile) {
  size_t slash = makefile.rfind('/');
  return slash == std::string::npos ? std::string(kFileName) : makefile.substr(0, slash + 1) + std::string(kFileName);
}

void TCommandLog::Load(const std::string& path) {
  FPath = path;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    FText.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < FText.size()) {
      ssize_t n = ::read(fd, FText.data() + got, FText.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    FText.resize(got);
  }
  ::close(fd);
  std::string_view text = FText;
  if (text.substr(0, kHeader.size()) != kHeader) {
    FWellFormed = text.empty();
    return;
  }
  text.remove_prefix(kHeader.size());
  while (!text.empty()) {
    size_t end = text.find('\n');
    // A line that the end of the file cuts short was being written when a build died: not counted.
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++FLines;
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank + 1 == line.size()) continue;
    std::string_view name = line.substr(blank + 1);
    TEntry entry;
    if (line.substr(0, blank) != kFailed && !(entry.Known = HexDigits(line.substr(0, blank), entry.Hash))) continue;
    FEntries.insert_or_assign(name, entry);
  }
}

bool TCommandLog::MadeBy(std::string_view target, uint64_t hash) const {
  auto it = FEntries.find(target);
  return it != FEntries.end() && it->second.Known && it->second.Hash == hash;
}

void TCommandLog::Made(std::string_view target, uint64_t hash) { Note(target, {hash, true}); }

void TCommandLog::Failed(std::string_view target) { Note(target, {0, false}); }

void TCommandLog::AppendLine(std::string& out, std::string_view target, TEntry entry) {
  if (entry.Known) {
    static const char kDigits[] = "0123456789abcdef";
    char hex[16];
    for (int i = 15; i >= 0; --i, entry.Hash >>= 4) hex[i] = kDigits[entry.Hash & 15];
    out.append(hex, sizeof hex);
  } else {
    out += kFailed;
  }
  out += ' ';
  out += target;
  out += '\n';
}

void TCommandLog::Note(std::string_view target, TEntry entry) {
  if (FPath.empty() || FBroken) return;
  if (FFile < 0 && !Open()) {
    FBroken = true;
    return;
  }
  auto it = FEntries.find(target);
  if (it == FEntries.end()) it = FEntries.emplace(FNewNames.emplace_back(target), entry).first;
  it->second = entry;
  std::string line;
  AppendLine(line, target, entry);
  // One write per line, appended: a build that dies leaves at most its last line cut short.
  if (!WriteAll(FFile, line)) FBroken = true;
}

bool TCommandLog::Open() {
  if (!FWellFormed || FLines > kSlack + 2 * FEntries.size()) return Rewrite();
  // Not through a link: the log is zvt's own file beside the makefile, never a file it points to.
  FFile = ::open(FPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (FFile < 0) return false;
  struct stat st;
  if (::fstat(FFile, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return st.st_size > 0 || WriteAll(FFile, kHeader);
}

bool TCommandLog::Rewrite() {
  std::string text(kHeader);
  for (const auto& [name, entry] : FEntries) AppendLine(text, name, entry);
  try {
    platform::TAtomicFile file(FPath, false, platform::TDurability::Volatile);
    file.Write(text.data(), text.size());
    file.Commit();
  } catch (const std::exception&) {
    return false;
  }
  FLines = FEntries.size();
  FWellFormed = true;
  FFile = ::open(FPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  return FFile >= 0;
}

}  // namespace zvt
