#include "dependency_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zvt {

namespace {

bool Refuse(std::vector<std::string>& names, std::string& why, std::string text) {
  names.clear();
  why = std::move(text);
  return false;
}

// The reason a "#zvt-unknown" line gives, from where the mark ends to the line's end: shown in a one-line
// message, so bounded, and a control character shown as "?".
std::string UnknownReason(std::string_view rest) {
  constexpr size_t kMaxReason = 500;
  rest = rest.substr(0, rest.find('\n'));
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.remove_suffix(1);
  std::string reason;
  for (char c : rest.substr(0, kMaxReason)) reason += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  if (rest.size() > kMaxReason) reason += "...";
  return reason.empty() ? std::string("no reason given") : reason;
}

}  // namespace

bool ParseDependencies(std::string_view text, std::vector<std::string>& names, std::string& why, bool* told) {
  names.clear();
  if (told) *told = false;
  size_t line = 1;
  bool afterColon = false;  // in the prerequisites of the line's rule
  bool named = false;       // the logical line has named something
  bool inName = false;
  std::string name;
  auto where = [&] { return "line " + std::to_string(line); };
  // Ends the name being read: a prerequisite is kept, a target is passed over.
  auto endName = [&]() -> bool {
    if (!inName) return true;
    inName = false;
    if (afterColon) {
      if (names.size() == kMaxDependencyNames) return false;
      names.push_back(name);
    }
    name.clear();
    return true;
  };
  auto append = [&](std::string_view part) -> bool {
    inName = named = true;
    name += part;
    return name.size() <= kMaxDependencyNameSize;
  };
  const std::string tooMany = "more than " + std::to_string(kMaxDependencyNames) + " files";
  auto tooLong = [&] { return "a name longer than " + std::to_string(kMaxDependencyNameSize) + " bytes (" + where() + ")"; };
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '\0') return Refuse(names, why, "a NUL byte (" + where() + ")");
    if (c == '\\') {
      size_t j = i;
      while (j < n && text[j] == '\\') ++j;
      const size_t run = j - i;
      const char next = j < n ? text[j] : '\n';
      if (next == ' ' || next == '\t') {
        // 2N+1 backslashes: N of them and the blank in the name; 2N: N of them end it.
        if (!append(std::string(run / 2, '\\'))) return Refuse(names, why, tooLong());
        if (run % 2 == 1 && !append(std::string_view(&text[j], 1))) return Refuse(names, why, tooLong());
        i = run % 2 == 1 ? j + 1 : j;
        continue;
      }
      const bool crlf = next == '\r' && j + 1 < n && text[j + 1] == '\n';
      if (run == 1 && (next == '\n' || crlf)) {  // the line goes on
        if (!endName()) return Refuse(names, why, tooMany);
        i = j + (crlf ? 2 : 1);
        ++line;
        continue;
      }
      if (next == '#') {
        if (!append(std::string(run - 1, '\\') + '#')) return Refuse(names, why, tooLong());
        i = j + 1;
        continue;
      }
      if (!append(std::string(run, '\\'))) return Refuse(names, why, tooLong());
      i = j;
      continue;
    }
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {  // CR LF ends a line as LF does
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!endName()) return Refuse(names, why, tooMany);
      ++i;
      continue;
    }
    if (c == '#' && !inName && !named && !afterColon && (i == 0 || text[i - 1] == '\n') &&
        text.substr(i, kUnknownMark.size()) == kUnknownMark) {
      const size_t after = i + kUnknownMark.size();
      if (after == n || text[after] == ' ' || text[after] == '\t' || text[after] == '\r' || text[after] == '\n') {
        if (told) *told = true;
        return Refuse(names, why, UnknownReason(text.substr(after)));
      }
    }
    if (c == '#' && !inName) {  // a comment, to the line's end (GNU as writes a "#" inside a name as it is)
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '\n') {
      if (!endName()) return Refuse(names, why, tooMany);
      if (named && !afterColon) return Refuse(names, why, "no rule (" + where() + ")");
      afterColon = named = false;
      ++line;
      ++i;
      continue;
    }
    if (c == ':' && !afterColon) {
      const char next = i + 1 < n ? text[i + 1] : '\n';
      if (next == ' ' || next == '\t' || next == '\r' || next == '\n') {
        endName();
        if (!named) return Refuse(names, why, "a rule without a target (" + where() + ")");
        afterColon = true;
        ++i;
        continue;
      }
    }
    if (c == '$' && i + 1 < n && text[i + 1] == '$') ++i;
    if (!append(std::string_view(&text[i], 1))) return Refuse(names, why, tooLong());
    ++i;
  }
  if (!endName()) return Refuse(names, why, tooMany);
  if (named && !afterColon) return Refuse(names, why, "no rule (" + where() + ")");
  return true;
}

bool TakeDependencyFile(const std::string& path, std::vector<std::string>& names, std::string& why) {
  names.clear();
  // Whatever it holds, it goes: the next command gets a fresh one.
  struct TRemover {
    const std::string& Path;
    ~TRemover() {
      if (::unlink(Path.c_str()) != 0 && errno == EISDIR) ::rmdir(Path.c_str());
    }
  } remover{path};
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    why = std::string("its dependency file cannot be looked at: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "its dependency file is no regular file";
    return false;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    why = std::string("its dependency file cannot be read: ") + std::strerror(errno);
    return false;
  }
  struct TCloser {
    int Fd;
    ~TCloser() { ::close(Fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "its dependency file is no regular file";
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxDependencyFileSize) {
    why = "its dependency file is larger than " + std::to_string(kMaxDependencyFileSize >> 20) + " MiB";
    return false;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t r = ::read(fd, text.data() + got, text.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      why = std::string("its dependency file cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  text.resize(got);
  bool told = false;
  if (ParseDependencies(text, names, why, &told)) return true;
  // What the command said stands as it said it; anything else is the file's fault.
  if (!told) why = "its dependency file cannot be used: " + why;
  return false;
}

}  // namespace zvt
