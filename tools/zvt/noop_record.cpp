#include "noop_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

#include "classlib/file_sysutils.h"
#include "platform/process.h"
#include "command_log.h"
#include "diagnostics.h"

namespace zvt {

namespace {

constexpr std::string_view kHeader = "# zvt no-op 2\n";
// The last line, with the number of notes: a note cut short at a line end, or with a line lost, is no answer.
constexpr std::string_view kEnd = "# end ";
constexpr std::string_view kFileName = ".zvt_noop";
// Far more than the notes of the largest build zvt is made for: anything larger is not ours.
constexpr off_t kMaxSize = off_t{64} << 20;

// Reads size bytes of fd into buffer; false when fewer come.
bool ReadFully(int fd, char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// A text's hash as the notes give it: never kNoStamp, which stands for a file that cannot be read.
uint64_t NotNone(uint64_t hash) { return hash == kNoStamp ? 1 : hash; }

uint64_t ValueHash(const char* value) { return value ? NotNone(CommandsHash(value)) : kNoStamp; }

void AppendField(std::string& out, std::string_view field) {
  out.append(field);
  out += '\0';
}

struct TClosed {
  int Fd;
  ~TClosed() {
    if (Fd >= 0 && Fd != AT_FDCWD) ::close(Fd);
  }
};

}  // namespace

void TKnownStamps::Reserve(size_t names, size_t bytes) {
  FNames.reserve(FNames.size() + bytes);
  FEntries.reserve(FEntries.size() + names);
  size_t slots = FSlots.empty() ? 64 : FSlots.size();
  while ((FEntries.size() + names) * 4 > slots * 3) slots *= 2;
  if (slots != FSlots.size()) Grow(slots);
}

void TKnownStamps::Set(std::string_view name, uint64_t stamp) {
  if ((FEntries.size() + 1) * 4 > FSlots.size() * 3) Grow(FSlots.empty() ? 64 : FSlots.size() * 2);
  const size_t slot = SlotOf(name);
  if (FSlots[slot] != 0) {
    TEntry& e = FEntries[FSlots[slot] - 1];
    if (e.Gone) ++FCount;
    e.Stamp = stamp;
    e.Gone = false;
    return;
  }
  TEntry e;
  e.From = static_cast<uint32_t>(FNames.size());
  e.Size = static_cast<uint32_t>(name.size());
  e.Stamp = stamp;
  FNames.append(name);
  FEntries.push_back(e);
  FSlots[slot] = static_cast<uint32_t>(FEntries.size());
  ++FCount;
}

const uint64_t* TKnownStamps::Find(std::string_view name) const {
  if (FCount == 0) return nullptr;
  const uint32_t n = FSlots[SlotOf(name)];
  if (n == 0 || FEntries[n - 1].Gone) return nullptr;
  return &FEntries[n - 1].Stamp;
}

void TKnownStamps::Erase(std::string_view name) {
  if (FCount == 0) return;
  if (const uint32_t n = FSlots[SlotOf(name)]; n != 0 && !FEntries[n - 1].Gone) {
    FEntries[n - 1].Gone = true;
    --FCount;
  }
}

void TKnownStamps::Clear() {
  FNames.clear();
  FEntries.clear();
  FSlots.clear();
  FCount = 0;
}

size_t TKnownStamps::SlotOf(std::string_view name) const {
  const size_t mask = FSlots.size() - 1;
  for (size_t i = std::hash<std::string_view>()(name) & mask;; i = (i + 1) & mask)
    if (FSlots[i] == 0 || NameOf(FEntries[FSlots[i] - 1]) == name) return i;
}

void TKnownStamps::Grow(size_t slots) {
  // The names and stamps stay where they are; only the index is made anew, of that many slots (a power of
  // two).
  if (FNames.size() > UINT32_MAX / 2 || FEntries.size() > UINT32_MAX / 2 || slots > UINT32_MAX)
    throw std::length_error("too many stamps");
  FSlots.assign(slots, 0);
  const size_t mask = FSlots.size() - 1;
  for (size_t k = 0; k < FEntries.size(); ++k) {
    size_t i = std::hash<std::string_view>()(NameOf(FEntries[k])) & mask;
    while (FSlots[i] != 0) i = (i + 1) & mask;
    FSlots[i] = static_cast<uint32_t>(k + 1);
  }
}

uint64_t TNoopRecord::ContentHash(const std::string& path, int folder) {
  int fd = ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return kNoStamp;
  struct stat st;
  uint64_t hash = kNoStamp;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (off_t{1} << 30)) {
    // Through one buffer: a makefile of thousands of targets read whole would be fresh memory that every
    // no-op faults in and gives back. One cut short while it was read counts as unreadable: the whole look
    // decides.
    char buffer[size_t{1} << 15];
    const size_t size = static_cast<size_t>(st.st_size);
    TCommandsHasher hasher(size);
    size_t left = size;
    while (left > 0) {
      const size_t piece = std::min(left, sizeof buffer);
      if (!ReadFully(fd, buffer, piece)) break;
      hasher.Add(std::string_view(buffer, piece));
      left -= piece;
    }
    if (left == 0) hash = NotNone(hasher.Finish());
  }
  ::close(fd);
  return hash;
}

uint64_t TNoopRecord::TextHash(std::string_view text) { return NotNone(CommandsHash(text)); }

TNoopRecord* TNoopRecord::FCurrent = nullptr;

std::string TNoopRecord::PathBeside(const std::string& logPath) {
  size_t slash = logPath.rfind('/');
  return slash == std::string::npos ? std::string(kFileName) : logPath.substr(0, slash + 1) + std::string(kFileName);
}

uint64_t TNoopRecord::Key(const TOptions& options, const std::string& folder, const std::string& program) {
  std::string text;
  AppendField(text, program);
  AppendField(text, folder);
  for (const std::string& m : options.Makefiles) AppendField(text, m);
  text += '\1';
  AppendField(text, options.Directory);
  for (bool flag : {options.KeepGoing, options.Silent, options.KeepTemporaryFiles, options.AlwaysMake,
                    options.DryRun, options.NoDialog, options.NoBuiltinRules})
    text += flag ? 'y' : 'n';
  AppendField(text, std::to_string(options.Jobs));
  for (const std::string& t : options.Targets) AppendField(text, t);
  return CommandsHash(text);
}

bool TNoopRecord::Holds(const std::string& path, uint64_t key, std::string& said, int folder,
                        const std::vector<std::string>* environment, const TKnownStamps* known,
                        const std::string& folderPath) {
  if (known && (known->Empty() || folderPath.empty() || folderPath[0] != '/')) known = nullptr;
  std::string whole;  // a note's name joined to the folder's, to look up in known
  // Never through a link, never waiting on a FIFO: the file is zvt's own.
  TClosed file{::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY)};
  if (file.Fd < 0) return false;
  struct stat st;
  if (::fstat(file.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSize ||
      st.st_size < static_cast<off_t>(kHeader.size()))
    return false;
  std::string words;
  size_t lines = 0;
  size_t endLine = 0;  // the end line's number, once read
  // One line: the header, the options' key and what the run said, a note that must hold now, or the end.
  auto holds = [&](char* p, char* nl) {
    const size_t length = static_cast<size_t>(nl - p);
    uint64_t value;
    if (lines++ == 0) return std::string_view(p, length + 1) == kHeader;
    if (lines == 2) {
      if (length < 17 || p[16] != ' ' || !HexDigits(std::string_view(p, 16), value) || value != key) return false;
      words.assign(p + 17, length - 17);
      return true;
    }
    if (length < 20 || p[1] != ' ' || p[18] != ' ' || !HexDigits(std::string_view(p + 2, 16), value)) {
      // No note: the end line, once, counting the notes before it.
      if (endLine != 0 || std::string_view(p, length) != std::string(kEnd) + std::to_string(lines - 3)) return false;
      endLine = lines;
      return true;
    }
    *nl = '\0';
    const char* name = p + 19;
    uint64_t now = kNoStamp;
    if (p[0] == 'e') {
      if (!environment) {
        now = ValueHash(std::getenv(name));
      } else if (const std::optional<std::string> value = platform::EnvironmentValue(*environment, name)) {
        now = ValueHash(value->c_str());
      }
    } else if (p[0] == 'h') {
      now = ContentHash(name, folder);
    } else if (p[0] == 'f' || p[0] == 'l') {
      const uint64_t* seen = nullptr;
      if (known && p[0] == 'f') {
        if (name[0] == '/') {
          whole.assign(name);
        } else {
          whole.assign(folderPath);
          if (whole.back() != '/') whole += '/';
          whole.append(name);
        }
        seen = known->Find(whole);
      }
      if (seen) now = *seen;
      else if (::fstatat(folder, name, &st, p[0] == 'f' ? 0 : AT_SYMLINK_NOFOLLOW) == 0) now = FileStamp(st);
    } else {
      return false;
    }
    return now == value;
  };
  // Read through one buffer, line by line: the notes of a large build are pages that every no-op would
  // fault in and give back. A line longer than the buffer is none of zvt's.
  char buffer[size_t{1} << 15];
  size_t left = static_cast<size_t>(st.st_size), have = 0;
  while (left > 0) {
    const size_t piece = std::min(left, sizeof buffer - have);
    if (piece == 0 || !ReadFully(file.Fd, buffer + have, piece)) return false;
    left -= piece;
    have += piece;
    char* p = buffer;
    char* const end = buffer + have;
    for (char* nl; (nl = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))); p = nl + 1)
      if (!holds(p, nl)) return false;
    have = static_cast<size_t>(end - p);
    std::memmove(buffer, p, have);
  }
  // Whole lines only, the end line last: one cut short was being written when the run died.
  if (have != 0 || endLine == 0 || endLine != lines) return false;
  said = std::move(words);
  return true;
}

void TNoopRecord::Remove(const std::string& path) { ::unlink(path.c_str()); }

void TNoopRecord::Begin() {
  FText.clear();
  FNotes = 0;
  FTexts.clear();
  FVariables.clear();
  FUnwritable = false;
  FCurrent = this;
}

void TNoopRecord::End() {
  if (FCurrent == this) FCurrent = nullptr;
}

void TNoopRecord::Add(char kind, uint64_t value, std::string_view name) {
  // A name a line cannot hold (or that stat would cut short) leaves the record unwritten.
  if (name.empty() || name.find('\n') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    FUnwritable = true;
    return;
  }
  FText += kind;
  FText += ' ';
  AppendHex(FText, value);
  FText += ' ';
  FText.append(name);
  FText += '\n';
  ++FNotes;
}

void TNoopRecord::File(std::string_view name, uint64_t stamp, bool followLinks) {
  Add(followLinks ? 'f' : 'l', stamp, name);
}

void TNoopRecord::Content(std::string_view name, uint64_t hash) { Add('h', hash, name); }

void TNoopRecord::Text(std::string_view name, std::string_view text) { FTexts.emplace_back(name, text); }

void TNoopRecord::Environment(std::string_view name, const char* value) {
  if (!FVariables.emplace(name).second) return;
  // A name with "=" is none getenv can be asked about the same way again.
  if (name.find('=') != std::string_view::npos) {
    FUnwritable = true;
    return;
  }
  Add('e', ValueHash(value), name);
}

bool TNoopRecord::Save(const std::string& path, const std::string& tempPath, uint64_t key,
                       std::string_view said) {
  for (const auto& [name, read] : FTexts) Content(name, TextHash(read));
  FTexts.clear();
  if (FUnwritable || said.find('\n') != std::string_view::npos) return false;
  std::string text(kHeader);
  AppendHex(text, key);
  text += ' ';
  text.append(said);
  text += '\n';
  text += FText;
  text.append(kEnd).append(std::to_string(FNotes)).append(1, '\n');
  int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  if (::close(fd) != 0 || !written || ::rename(tempPath.c_str(), path.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    return false;
  }
  return true;
}

std::string OwnProgramFile() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string DefaultMakefile(int folder) {
  struct stat st;
  for (const char* name : {"Makefile", "makefile"})
    if (::fstatat(folder, name, &st, 0) == 0) return name;
  return {};
}

bool NoopAnswer(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, std::string& said, const TKnownStamps* known) {
  try {
    // As zvt takes its command line: the option files read from here, then the folder it works in.
    TOptions options = ParseArguments(arguments);
    if (options.AlwaysMake || program.empty()) return false;
    TClosed folder{::open(options.Directory.empty() ? "." : options.Directory.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.Fd < 0) return false;
    // The folder by the name zvt gets for it once it works there.
    std::string path;
    if (options.Directory.empty()) {
      path = classlib::GetCurrentDir();
    } else if (char* real = ::realpath(options.Directory.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
    if (path.empty()) return false;
    if (options.Makefiles.empty()) {
      std::string makefile = DefaultMakefile(folder.Fd);
      if (makefile.empty()) return false;
      options.Makefiles.push_back(std::move(makefile));
    }
    const std::string note = TNoopRecord::PathBeside(TCommandLog::PathBeside(options.Makefiles.front()));
    return TNoopRecord::Holds(note, TNoopRecord::Key(options, path, program), said, folder.Fd, &environment, known,
                              path);
  } catch (...) {
    // Whatever zvt would say about its command line, it says itself.
    return false;
  }
}

}  // namespace zvt
