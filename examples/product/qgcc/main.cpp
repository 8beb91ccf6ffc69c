// qgcc: the sample product's compiler driver. It runs the machine's gcc (found along PATH) with the
// arguments it was given and writes gcc's diagnostics in the product's one-line form, which the build
// reads as host messages:
//
//   gcc E: ["src/main.c" 12/5] 'x' undeclared
//
// the tool, a message word (E error, W warning, I note, F fatal error), the file in quotes with its line
// and column, and the text. A diagnostic without a file (gcc's own) leaves the bracket out. The linker's
// lines become messages of the tool "ld" that name the source and line it gives, else the object (whose
// source the build knows), with the function the linker named for them; the assembler's lines become
// messages of the tool "as" ("k.s:1: Error: can't open x.inc" is "as E: ["k.s" 1] can't open x.inc"):
//
//   /usr/bin/ld: out/main.o: in function `main':
//   main.c:(.text+0x5): undefined reference to `mainx'
//   /usr/bin/ld: main.c:(.text+0xc): undefined reference to `mainy'
//
// becomes
//
//   ld E: ["out/main.o"] undefined reference to `mainx' (in function `main')
//   ld E: ["out/main.o"] undefined reference to `mainy' (in function `main')
//
// Every other line passes unchanged. The exit code is gcc's. gcc stays in our process group, so a stop
// that reaches us reaches it too. gcc does not see CPATH and C_INCLUDE_PATH: the product's option scripts
// put their folders on the command line, which the makefile records.
//
// When the make tool asks what the command read (DEPENDENCIES_OUTPUT names a file, to which gcc's
// preprocessor appends the headers), an assembler source's ".include" and ".incbin" files are told too: the
// assembler writes them to a file of its own beside that one (--MD), which is added to it once gcc has
// ended. Of the assembler's names, those of no file are left out: the temporary it assembles a preprocessed
// source from, and what a ".file" directive names.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

std::string ProductForm(const std::string& tool, const TDiagnostic& d) {
  std::string out = tool + " " + d.Word + ":";
  if (!d.File.empty()) {
    char quote = d.File.find('"') == std::string::npos ? '"' : '\'';
    out += " [" + std::string(1, quote) + d.File + std::string(1, quote);
    if (!d.Line.empty()) out += " " + d.Line;
    if (!d.Line.empty() && !d.Column.empty()) out += "/" + d.Column;
    out += "]";
  }
  return out + " " + d.Text;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

bool IsFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The assembler's "FILE:LINE: Error: TEXT", "FILE: Error: TEXT" or "Error: TEXT", and so with Warning,
// Fatal error and Info: gcc hands its lines on as they are. A place that holds ": " (a compiler's message
// quoting the words) counts only where it names a file here.
std::optional<TDiagnostic> ReadAssemblerDiagnostic(const std::string& line) {
  static const struct {
    const char* Marker;
    const char* Word;
  } kKinds[] = {{"Error: ", "E"}, {"Warning: ", "W"}, {"Fatal error: ", "F"}, {"Info: ", "I"}};
  size_t at = std::string::npos, textAt = 0;
  const char* word = nullptr;
  for (const auto& kind : kKinds) {
    const std::string marker = kind.Marker;
    const bool first = line.rfind(marker, 0) == 0;
    const size_t p = first ? 0 : line.find(": " + marker);
    if (p == std::string::npos || (word && p >= at)) continue;
    at = p;
    textAt = p + marker.size() + (first ? 0 : 2);
    word = kind.Word;
  }
  if (!word) return std::nullopt;
  TDiagnostic d;
  d.Word = word;
  d.Text = line.substr(textAt);
  d.File = line.substr(0, at);
  if (!TakeNumber(d.File, d.Line)) d.Line.clear();
  if (d.File.find(": ") != std::string::npos && !IsFile(d.File)) return std::nullopt;
  return d;
}

// The linker as gcc runs it: ld, ld.bfd, ld.gold, arm-none-eabi-ld, ... by any path.
bool IsLinker(const std::string& program) {
  if (program.empty() || program.find_first_of(" :") != std::string::npos) return false;
  std::string name = program.substr(program.rfind('/') + 1);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name == "ld" || (name.size() > 3 && name.compare(name.size() - 3, 3, "-ld") == 0);
}

// The place at the start of a linker line: "WHERE:(SECTION+0xN): TEXT" or "WHERE:LINE: TEXT". where is
// the file (an object, or a source as its debugging information names it), line empty in the first form.
bool TakeLinkerPlace(const std::string& text, std::string& where, std::string& line, std::string& rest) {
  size_t section = text.find(":(");
  if (section != std::string::npos && section > 0) {
    size_t close = text.find("): ", section);
    if (close != std::string::npos) {
      where = text.substr(0, section);
      line.clear();
      rest = text.substr(close + 3);
      return true;
    }
  }
  // A source's name may itself hold ":12: " ("src/a:12: b.c:3: ..."): the first place that names a file here
  // wins, else the first place at all.
  bool found = false;
  for (size_t colon = text.find(':'); colon != std::string::npos && colon > 0; colon = text.find(':', colon + 1)) {
    size_t end = colon + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == colon + 1 || text.compare(end, 2, ": ") != 0) continue;
    const bool file = IsFile(text.substr(0, colon));
    if (!found || file) {
      where = text.substr(0, colon);
      line = text.substr(colon + 1, end - colon - 1);
      rest = text.substr(end + 2);
      found = true;
    }
    if (file) break;
  }
  return found;
}

// The message word a linker text begins with ("warning: ", "note: "), taken off it; an error otherwise.
std::string LinkerWord(std::string& text) {
  static const struct {
    const char* Start;
    const char* Word;
  } kWords[] = {{"warning: ", "W"}, {"note: ", "I"}, {"NOTE: ", "I"}};
  for (const auto& w : kWords)
    if (StartsWith(text, w.Start)) {
      text.erase(0, std::strlen(w.Start));
      return w.Word;
    }
  return "E";
}

// The archive of a member as the linker names it ("lib/libx.a(x.o)"), when that archive is a file here;
// otherwise the name as it is.
std::string ArchiveOrName(const std::string& name) {
  size_t open = name.rfind('(');
  if (open == std::string::npos || open == 0 || name.back() != ')') return name;
  std::string archive = name.substr(0, open);
  return IsFile(archive) ? archive : name;
}

// Reads the linker's lines. Its "OBJECT: in function `F':" opens a group: the lines after it, its own
// ("/usr/bin/ld: PLACE: TEXT") and the others ("PLACE: TEXT"), come from that function of that object
// until a line that is no part of it. A place in the group names the source as the object's file symbol
// has it, without its folder ("util.c:(.text+0x5)"), which two sources of one name share: the message
// names the object, from which the build knows the source. A place with a line ("src/util.c:12", from
// debugging information) names the source when that is a file here.
class TLinkerReader {
 public:
  // inputs: the files the link was given, as the linker names them.
  void SetInputs(std::vector<std::string> inputs) { FInputs = std::move(inputs); }

  // The message a line stands for; nullopt when it is no line of the linker's. A line that opens a group
  // gives a message with an empty word: nothing to write yet. unused: a group's first line that no message
  // used, to be written as it came before anything of this line.
  std::optional<TDiagnostic> Read(const std::string& line, std::string& unused) {
    std::string rest;
    size_t colon = line.find(": ");
    bool own = colon != std::string::npos && IsLinker(line.substr(0, colon));
    if (own) {
      rest = line.substr(colon + 2);
    } else if (!FObject.empty() && !ReadDiagnostic(line)) {
      rest = line;
    } else {
      End(unused);
      return std::nullopt;
    }
    static const std::string kInFunction = ": in function `";
    size_t in = rest.find(kInFunction);
    if (own && in != std::string::npos && rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "':") == 0) {
      End(unused);
      FObject = rest.substr(0, in);
      FFunction = rest.substr(in + kInFunction.size(), rest.size() - 2 - in - kInFunction.size());
      FPending = line;
      return TDiagnostic{};
    }
    TDiagnostic d;
    std::string where, text;
    if (!TakeLinkerPlace(rest, where, d.Line, text)) {
      // No place: the linker's own word on the link (a library not found), which ends a group.
      End(unused);
      if (!own) return std::nullopt;
      d.Text = rest;
      d.Word = LinkerWord(d.Text);
      return d;
    }
    if (!FObject.empty() && d.Line.empty()) {
      if (IsInput(where) && where != FObject)
        End(unused);  // another object named straight out: no longer the group's function
      else
        where = FObject;  // the object, or its source's name without the folder
    } else if (!FObject.empty() && !IsFile(where)) {
      where = FObject;  // a source of debugging information that is not here
      d.Line.clear();
    }
    d.File = ArchiveOrName(where);
    d.Word = LinkerWord(text);
    if (!FFunction.empty()) text += " (in function `" + FFunction + "')";
    d.Text = text;
    FPending.clear();
    return d;
  }

  // Ends the group: its first line, when no message used it, is to be written as it came.
  void End(std::string& unused) {
    unused = std::move(FPending);
    FPending.clear();
    FObject.clear();
    FFunction.clear();
  }

 private:
  bool IsInput(const std::string& name) const {
    if (name.find('(') != std::string::npos && name.back() == ')') return true;  // a member of an archive
    for (const std::string& input : FInputs)
      if (input == name) return true;
    return false;
  }

  std::vector<std::string> FInputs;
  std::string FObject, FFunction;
  std::string FPending;
};

TLinkerReader gLinker;

void Write(std::string out) {
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void Emit(const std::string& line) {
  std::string unused;
  std::optional<TDiagnostic> linker = gLinker.Read(line, unused);
  if (!unused.empty()) Write(unused);
  if (linker) {
    if (!linker->Word.empty()) Write(ProductForm("ld", *linker));
    return;
  }
  if (std::optional<TDiagnostic> a = ReadAssemblerDiagnostic(line)) {
    Write(ProductForm("as", *a));
    return;
  }
  std::optional<TDiagnostic> d = ReadDiagnostic(line);
  Write(d ? ProductForm("gcc", *d) : line);
}

// The variables that gcc would take include folders from: the product's compiler option scripts write
// their folders on the command line, so that the makefile names every header gcc reads.
const char* const kIncludePathVariables[] = {"CPATH", "C_INCLUDE_PATH"};

std::vector<char*> EnvironmentForGcc() {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    bool hidden = false;
    for (const char* name : kIncludePathVariables) {
      size_t n = std::strlen(name);
      hidden = hidden || (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=');
    }
    if (!hidden) env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

// The words of a dependency file in make's form, as written (escapes kept), the targets' included.
std::vector<std::string> DependencyWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  auto end = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      size_t j = i;
      while (j < text.size() && text[j] == '\\') ++j;
      const char next = j < text.size() ? text[j] : '\n';
      if (j - i == 1 && (next == '\n' || next == '\r')) {  // the line goes on
        end();
        continue;
      }
      word.append(text, i, j - i);
      if ((j - i) % 2 == 1 && (next == ' ' || next == '\t')) word += text[j++];  // a blank of the name
      i = j - 1;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      end();
    } else {
      word += c;
    }
  }
  end();
  return words;
}

// A name of a dependency file as the file system knows it: its escapes undone.
std::string Unescaped(const std::string& word) {
  std::string name;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '\\') {
      size_t j = i;
      while (j < word.size() && word[j] == '\\') ++j;
      const bool blank = j < word.size() && (word[j] == ' ' || word[j] == '\t');
      const bool hash = j < word.size() && word[j] == '#';
      name.append(blank ? (j - i) / 2 : hash ? j - i - 1 : j - i, '\\');
      i = j - 1;
    } else if (word[i] == '$' && i + 1 < word.size() && word[i + 1] == '$') {
      name += '$';
      ++i;
    } else {
      name += word[i];
    }
  }
  return name;
}

// A name in make's form as gcc writes it: the assembler leaves "#" as it is, which make reads as a comment.
std::string Escaped(const std::string& name) {
  std::string word;
  size_t backslashes = 0;
  for (char c : name) {
    if (c == ' ' || c == '\t') word.append(backslashes + 1, '\\');
    if (c == '#') word += '\\';
    if (c == '$') word += '$';
    backslashes = c == '\\' ? backslashes + 1 : 0;
    word += c;
  }
  return word;
}

// Adds what the assembler read (its --MD file, then removed) to the make tool's dependency file.
void MergeAssemblerDependencies(const std::string& assemblerFile, const std::string& dependencyFile) {
  std::string text;
  if (FILE* in = std::fopen(assemblerFile.c_str(), "rb")) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, in)) text.append(buffer, n);
    std::fclose(in);
  }
  ::unlink(assemblerFile.c_str());
  std::vector<std::string> words = DependencyWords(text);
  size_t first = 0;  // after the targets
  while (first < words.size() && words[first].back() != ':') ++first;
  std::string rule = "as:";
  for (size_t i = first + 1; i < words.size(); ++i) {
    struct stat st;
    const std::string name = Unescaped(words[i]);
    if (::stat(name.c_str(), &st) == 0) rule += " " + Escaped(name);
  }
  if (first >= words.size() || rule == "as:") return;
  rule += "\n";
  int fd = ::open(dependencyFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return;
  for (size_t done = 0; done < rule.size();) {
    ssize_t n = ::write(fd, rule.data() + done, rule.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Plain output: no carets, colours or line-number margins between the messages.
  std::vector<std::string> args = {"gcc", "-fdiagnostics-plain-output"};
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
    if (argv[i][0] != '-') inputs.emplace_back(argv[i]);
  }
  // The file the make tool reads what the command read from, when it asks (a blank ends its name).
  std::string dependencyFile, assemblerFile;
  if (const char* value = std::getenv("DEPENDENCIES_OUTPUT"); value && *value) {
    dependencyFile = value;
    dependencyFile.erase(std::min(dependencyFile.find(' '), dependencyFile.size()));
  }
  bool assembles = false;
  for (const std::string& input : inputs)
    assembles = assembles || EndsWith(input, ".s") || EndsWith(input, ".S") || EndsWith(input, ".sx");
  if (!dependencyFile.empty() && assembles) {
    assemblerFile = dependencyFile + ".as";
    ::unlink(assemblerFile.c_str());
    for (const std::string& a : {std::string("-Xassembler"), std::string("--MD"), std::string("-Xassembler"), assemblerFile})
      args.push_back(a);
  }
  gLinker.SetInputs(std::move(inputs));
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
  std::vector<char*> env = EnvironmentForGcc();
  int spawned = posix_spawnp(&pid, "gcc", &actions, nullptr, argvGcc.data(), env.data());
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
  std::string unused;
  gLinker.End(unused);
  if (!unused.empty()) Write(unused);
  ::close(pipeFds[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 2;
  if (!assemblerFile.empty()) MergeAssemblerDependencies(assemblerFile, dependencyFile);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
