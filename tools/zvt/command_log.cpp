#include "command_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "diagnostics.h"
#include "variables.h"

namespace zvt {

namespace {

constexpr std::string_view kHeader = "# zvt log 3\n";
constexpr std::string_view kFileName = ".zvt_log";
constexpr std::string_view kFailed = "-";

// The file is written anew when it holds this many lines more than targets, and more than twice as many.
constexpr size_t kSlack = 256;

uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// What stands in the log's place when it is no regular file.
std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "it is a symbolic link";
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is no regular file";
}

[[noreturn]] void Unusable(const std::string& path, const std::string& why) {
  throw EZvtError(words::Record, "Cannot use the command record " + Quoted(path) + ": " + why +
                                     "; remove it, and the next build makes every target anew");
}

}  // namespace

void AppendHex(std::string& out, uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  char hex[16];
  for (int i = 15; i >= 0; --i, value >>= 4) hex[i] = kDigits[value & 15];
  out.append(hex, sizeof hex);
}

// The value of each character as a hexadecimal digit, -1 for one that is none: read for every line of
// the record at every build.
constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> value{};
  value.fill(-1);
  for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<int8_t>(c - 'a' + 10);
  return value;
}();

bool HexDigits(std::string_view text, uint64_t& value) {
  if (text.size() != 16) return false;
  value = 0;
  int8_t any = 0;  // negative once a character is no digit
  for (char c : text) {
    int8_t d = kHexValue[static_cast<unsigned char>(c)];
    any |= d;
    value = value << 4 | static_cast<uint64_t>(d & 15);
  }
  return any >= 0;
}

// MurmurHash64A: eight bytes at a time, for the commands of every target of a build.
constexpr uint64_t kMurmurMultiplier = 0xc6a4a7935bd1e995ULL;
constexpr int kMurmurShift = 47;

TCommandsHasher::TCommandsHasher(uint64_t size) : FHash(0x5eed ^ (size * kMurmurMultiplier)) {}

void TCommandsHasher::Add(std::string_view piece) {
  const uint64_t m = kMurmurMultiplier;
  uint64_t h = FHash;
  const char* p = piece.data();
  const char* end = p + (piece.size() & ~size_t{7});
  for (; p != end; p += 8) {
    uint64_t k = Load64(p);
    k *= m;
    k ^= k >> kMurmurShift;
    k *= m;
    h ^= k;
    h *= m;
  }
  switch (piece.size() & 7) {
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
  FHash = h;
}

uint64_t TCommandsHasher::Finish() const {
  uint64_t h = FHash;
  h ^= h >> kMurmurShift;
  h *= kMurmurMultiplier;
  h ^= h >> kMurmurShift;
  return h;
}

uint64_t CommandsHash(std::string_view lines) {
  TCommandsHasher hasher(lines.size());
  hasher.Add(lines);
  return hasher.Finish();
}

uint64_t FileStamp(const struct stat& st) {
  // Made for every file a build looks at: each field multiplied by an odd constant of its own, summed, and
  // the sum's bits mixed (the finish of MurmurHash3).
  uint64_t h = static_cast<uint64_t>(st.st_mtim.tv_sec) * 0x9e3779b97f4a7c15ULL +
               static_cast<uint64_t>(st.st_mtim.tv_nsec) * 0xc2b2ae3d27d4eb4fULL +
               static_cast<uint64_t>(st.st_ctim.tv_sec) * 0x165667b19e3779f9ULL +
               static_cast<uint64_t>(st.st_ctim.tv_nsec) * 0xd6e8feb86659fd93ULL +
               static_cast<uint64_t>(st.st_size) * 0xff51afd7ed558ccdULL +
               static_cast<uint64_t>(st.st_ino) * 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h == kNoStamp ? 1 : h;
}

bool IsStageLine(std::string_view line) {
  // Asked of every command line of a makefile as it is read: decided on the first word, by hand.
  size_t i = 0;
  while (i < line.size() && (IsBlank(line[i]) || line[i] == '@' || line[i] == '-')) ++i;
  line.remove_prefix(i);
  constexpr std::string_view kStatus = "echo QuillmarkStatus:";
  if (!line.empty() && line[0] == 'e' && line.starts_with(kStatus)) return true;
  // The program: up to the closing quote, or up to a blank.
  size_t end = 0;
  const bool quoted = !line.empty() && line[0] == '"';
  if (quoted) {
    end = line.find('"', 1);
    if (end == std::string_view::npos) return false;
  } else {
    while (end < line.size() && !IsBlank(line[end])) ++end;
  }
  std::string_view program = line.substr(quoted ? 1 : 0, end - (quoted ? 1 : 0));
  line.remove_prefix(end + (quoted ? 1 : 0));
  constexpr std::string_view kClient = "Sollent", kExe = ".exe";
  if (program.size() >= kExe.size() && program.substr(program.size() - kExe.size()) == kExe)
    program.remove_suffix(kExe.size());
  if (program.size() < kClient.size() || program.substr(program.size() - kClient.size()) != kClient) return false;
  if (program.size() > kClient.size() && program[program.size() - kClient.size() - 1] != '/' &&
      program[program.size() - kClient.size() - 1] != '\\')
    return false;
  if (line.empty() || !IsBlank(line[0])) return false;
  line = TrimBlanks(line);
  for (std::string_view word : {std::string_view("START"), std::string_view("END")})
    if (line.substr(0, word.size()) == word && (line.size() == word.size() || IsBlank(line[word.size()])))
      return true;
  return false;
}

uint64_t TargetHash(std::string& commands, const std::vector<std::string_view>& prerequisites) {
  // A NUL parts them: neither a command line nor a name holds one.
  const size_t size = commands.size();
  commands += '\0';
  for (std::string_view name : prerequisites) commands.append(name).append(1, '\n');
  uint64_t hash = CommandsHash(commands);
  commands.resize(size);
  return hash;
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
  // Looked at before it is opened: a FIFO or a device is never opened, a link never followed.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    Unusable(path, std::string("cannot look at it: ") + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) Unusable(path, KindOf(st.st_mode));
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) return;  // gone since
    Unusable(path, error == ELOOP ? std::string("it is a symbolic link")
                                  : std::string("cannot read it: ") + std::strerror(error));
  }
  // Whatever reading ends in, the descriptor is closed.
  struct TCloser {
    int Fd;
    ~TCloser() { ::close(Fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0) Unusable(path, std::string("cannot read it: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) Unusable(path, KindOf(st.st_mode));
  if (static_cast<uint64_t>(st.st_size) > kMaxSize)
    Unusable(path, "it is larger than a command record can be (" + std::to_string(st.st_size) + " bytes)");
  FFound = true;
  FText.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < FText.size()) {
    ssize_t n = ::read(fd, FText.data() + got, FText.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Unusable(path, std::string("cannot read it: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  FText.resize(got);
  std::string_view text = FText;
  if (text.substr(0, kHeader.size()) != kHeader) {
    FWellFormed = text.empty();
    return;
  }
  text.remove_prefix(kHeader.size());
  // The lines of files read since the last note: the next note's.
  const char* readBegin = text.data();
  size_t readLines = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    // A line that the end of the file cuts short was being written when a build died: not counted.
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++FLines;
    if (!line.empty() && line[0] == '+') {
      ++readLines;
      continue;  // taken apart when its target is looked at
    }
    std::string_view read(readBegin, static_cast<size_t>(line.data() - readBegin));
    const size_t lines = readLines + 1;
    readBegin = text.data();
    readLines = 0;
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank + 1 == line.size()) continue;
    std::string_view name = line.substr(blank + 1);
    TEntry entry;
    if (line.substr(0, blank) != kFailed && !(entry.Known = HexDigits(line.substr(0, blank), entry.Hash))) continue;
    if (entry.Known) {
      entry.Read = read;
      entry.Lines = lines;
      FLiveLines += lines;
    }
    // Counted as the lines go: the first write of a build asks whether the file has grown too long.
    auto [it, fresh] = FEntries.try_emplace(name, entry);
    if (!fresh) {
      if (it->second.Known) FLiveLines -= it->second.Lines;
      it->second = entry;
    }
  }
}

bool TCommandLog::MadeBy(std::string_view target, uint64_t hash, std::string_view* learned) const {
  auto it = FEntries.find(target);
  if (it == FEntries.end() || !it->second.Known || it->second.Hash != hash) return false;
  if (learned) *learned = it->second.Read;
  return true;
}

bool TCommandLog::Made(std::string_view target, uint64_t& hash, std::string_view& learned) const {
  auto it = FEntries.find(target);
  if (it == FEntries.end() || !it->second.Known) return false;
  hash = it->second.Hash;
  learned = it->second.Read;
  return true;
}

bool TCommandLog::NextLearned(std::string_view& lines, uint64_t& stamp, std::string_view& name) {
  if (lines.empty()) return false;
  size_t end = lines.find('\n');
  std::string_view line = lines.substr(0, end);
  lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
  constexpr size_t kNameAt = 1 + 16 + 1;  // "+", the stamp, a blank
  if (line.size() <= kNameAt || line[0] != '+' || line[kNameAt - 1] != ' ' || !HexDigits(line.substr(1, 16), stamp)) {
    stamp = kNoStamp;
    name = {};
  } else {
    name = line.substr(kNameAt);
  }
  return true;
}

bool TCommandLog::Starting(std::string_view target) {
  if (FPath.empty()) return true;
  if (!FError.empty() || (FFile < 0 && !Open())) return false;
  auto it = FEntries.find(target);
  // Not named as made: commands that die leave nothing that could count.
  if (it == FEntries.end() || !it->second.Known) return true;
  return Note(target, {0, false, {}, 0});
}

bool TCommandLog::Made(std::string_view target, uint64_t hash, const std::vector<TLearnedFile>& learned) {
  if (FPath.empty()) return true;
  std::string read;
  // Each name once; where it was read twice, changed in between, it counts as changed.
  std::unordered_map<std::string_view, std::pair<size_t, uint64_t>> seen;
  for (const TLearnedFile& file : learned) {
    if (file.Name.empty() || file.Name.find('\n') != std::string::npos) continue;
    auto [it, fresh] = seen.try_emplace(file.Name, read.size() + 1, file.Stamp);
    if (!fresh) {
      if (it->second.second != file.Stamp) read.replace(it->second.first, 16, 16, '0');
      continue;
    }
    read += '+';
    AppendHex(read, file.Stamp);
    read += ' ';
    read += file.Name;
    read += '\n';
  }
  const size_t lines = 1 + seen.size();
  return Note(target,
              {hash, true, read.empty() ? std::string_view() : FNewRead.emplace_back(std::move(read)), lines});
}

bool TCommandLog::Failed(std::string_view target) {
  auto it = FEntries.find(target);
  if (it == FEntries.end() || !it->second.Known) return FError.empty();
  return Note(target, {0, false, {}, 0});
}

void TCommandLog::AppendLine(std::string& out, std::string_view target, TEntry entry) {
  if (entry.Known) {
    out += entry.Read;
    AppendHex(out, entry.Hash);
  } else {
    out += kFailed;
  }
  out += ' ';
  out += target;
  out += '\n';
}

bool TCommandLog::Fail(const std::string& why) {
  FError = "Cannot write the command record " + Quoted(FPath) + ": " + why + "; the build stops";
  return false;
}

bool TCommandLog::Note(std::string_view target, TEntry entry) {
  if (FPath.empty()) return true;
  if (!FError.empty() || (FFile < 0 && !Open())) return false;
  auto it = FEntries.find(target);
  if (it == FEntries.end()) it = FEntries.emplace(FNewNames.emplace_back(target), entry).first;
  it->second = entry;
  std::string line;
  AppendLine(line, target, entry);
  // One write per note, appended, its files before it: a build that dies leaves at most its last line cut
  // short, or files that no note follows.
  if (!WriteAll(FFile, line)) return Fail(std::strerror(errno));
  return true;
}

bool TCommandLog::Open() {
  // Not through a link, and never waiting on a FIFO: the log is zvt's own file beside the makefile.
  FFile = ::open(FPath.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (FFile < 0) return Fail(errno == ELOOP ? std::string("it is a symbolic link") : std::strerror(errno));
  struct stat st;
  if (::fstat(FFile, &st) != 0) return Fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Fail(KindOf(st.st_mode));
  // A last line cut short would swallow the next one: the file is written anew without it.
  bool cut = false;
  if (st.st_size > 0) {
    char last = 0;
    ssize_t n = ::pread(FFile, &last, 1, st.st_size - 1);
    if (n < 0) return Fail(std::strerror(errno));
    cut = n != 1 || last != '\n';
  }
  if (cut || !FWellFormed || FLines > kSlack + 2 * FLiveLines) return Rewrite();
  if (st.st_size == 0 && !WriteAll(FFile, kHeader)) return Fail(std::strerror(errno));
  return true;
}

bool TCommandLog::Rewrite() {
  // In place, through the descriptor checked above: one that dies half-way leaves a shorter log (fewer
  // targets made, so more to make), never a wrong one.
  std::string text(kHeader);
  size_t lines = 0;
  for (const auto& [name, entry] : FEntries)
    if (entry.Known) {  // a target not made needs no line: the log does not name it
      AppendLine(text, name, entry);
      lines += entry.Lines;
    }
  if (::ftruncate(FFile, 0) != 0 || !WriteAll(FFile, text)) return Fail(std::strerror(errno));
  FLines = FLiveLines = lines;
  FWellFormed = true;
  return true;
}

}  // namespace zvt
