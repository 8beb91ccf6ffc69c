// qgcc: the sample product's compiler driver. It runs the machine's gcc (found along PATH) with the
// arguments it was given and writes gcc's diagnostics in the product's one-line form, which the build
// reads as host messages:
//
//   gcc E: ["src/main.c" 12/5] 'x' undeclared
//
// the tool, a message word (E error, W warning, I note, F fatal error), the file in quotes with its line
// and column, and the text. A diagnostic without a file (gcc's own or the linker's) leaves the bracket out;
// every other line passes unchanged. The exit code is gcc's. gcc stays in our process group, so a stop
// that reaches us reaches it too.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct TDiagnostic {
  std::string Word;
  std::string File;  // empty for a diagnostic of a program rather than of a file
  std::string Line, Column;
  std::string Text;
};

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Cuts ":<digits>" off the end of text into number; false when text does not end that way.
bool TakeNumber(std::string& text, std::string& number) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || !AllDigits(text.substr(colon + 1))) return false;
  number = text.substr(colon + 1);
  text.erase(colon);
  return true;
}

// gcc's "FILE:LINE:COLUMN: KIND: TEXT", "FILE:LINE: KIND: TEXT" or "PROGRAM: KIND: TEXT".
std::optional<TDiagnostic> ReadDiagnostic(const std::string& line) {
  static const struct {
    const char* Marker;
    const char* Word;
  } kKinds[] = {{": fatal error: ", "F"}, {": error: ", "E"}, {": warning: ", "W"}, {": note: ", "I"}};
  size_t at = std::string::npos;
  size_t markerLength = 0;
  const char* word = nullptr;
  for (const auto& kind : kKinds) {
    size_t p = line.find(kind.Marker);
    if (p != std::string::npos && p < at) {
      at = p;
      markerLength = std::strlen(kind.Marker);
      word = kind.Word;
    }
  }
  if (!word || at == 0) return std::nullopt;
  TDiagnostic d;
  d.Word = word;
  d.Text = line.substr(at + markerLength);
  std::string location = line.substr(0, at);
  std::string first, second;
  if (TakeNumber(location, first)) {
    if (TakeNumber(location, second)) {
      d.Line = second;
      d.Column = first;
    } else {
      d.Line = first;
    }
    d.File = location;
  }
  return d;
}

std::string ProductForm(const TDiagnostic& d) {
  std::string out = "gcc " + d.Word + ":";
  if (!d.File.empty()) {
    char quote = d.File.find('"') == std::string::npos ? '"' : '\'';
    out += " [" + std::string(1, quote) + d.File + std::string(1, quote) + " " + d.Line;
    if (!d.Column.empty()) out += "/" + d.Column;
    out += "]";
  }
  return out + " " + d.Text;
}

void Emit(const std::string& line) {
  std::optional<TDiagnostic> d = ReadDiagnostic(line);
  bool quotable = d && (d->File.find('"') == std::string::npos || d->File.find('\'') == std::string::npos);
  std::string out = quotable ? ProductForm(*d) : line;
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Plain output: no carets, colours or line-number margins between the messages.
  std::vector<std::string> args = {"gcc", "-fdiagnostics-plain-output"};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::vector<char*> argvGcc;
  for (std::string& a : args) argvGcc.push_back(a.data());
  argvGcc.push_back(nullptr);

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    std::perror("qgcc: pipe");
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, "gcc", &actions, nullptr, argvGcc.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    std::fprintf(stderr, "gcc F: cannot run gcc: %s\n", std::strerror(spawned));
    ::close(pipeFds[0]);
    return 2;
  }

  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Emit(line);
      pending.erase(0, end + 1);
    }
  }
  if (!pending.empty()) Emit(pending);
  ::close(pipeFds[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 2;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
