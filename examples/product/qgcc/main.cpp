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
// When the make tool asks what the command read (DEPENDENCIES_OUTPUT names a file), every tool that runs is
// asked for its own list, whatever options the command has: gcc's preprocessor with -MD -MF (gcc drops the
// variable when it sees a dependency option of its own: a person's -MD, -MMD, -MF and -Wp,-MD,FILE give way
// to qgcc's, and qgcc writes the list they asked for where they asked, from gcc's), the assembler with
// --MD (so a C source's inline ".incbin" counts too) and the linker with --dependency-file (a linker script
// that INCLUDEs another). What they read is added to the make tool's file, but the files of the machine's
// system folders, names of no file (the temporary a source is assembled from) and the files gcc's own tools
// wrote for the command before the next of them read them (-save-temps keeps them: an assembler source made
// by the compiler, an object the linker takes), which gcc shows when asked (-###); a list asked for and not
// written, or not readable, is said as such ("#zvt-unknown"), so that the target is made again.
//
// Options too long for gcc's own sub-commands (it hands them all to each in one environment string, which
// the system bounds at 128 KiB) get there: the defines that a header's lines give as the command line does
// go into a header that the command takes with -imacros; a header that cannot be written is said, with
// why, and the defines stay on the command line. Arguments can come in a response file ("@FILE"), as gcc
// takes them. A write past the file-size limit fails and is said; it does not end qgcc.

#include <fcntl.h>
#include <signal.h>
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
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "command.h"
#include "lists.h"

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

std::string WhereGccLooks();

// The program gcc (or collect2) could not find in its "cannot execute 'as'" or "cannot find 'ld'", with
// either kind of quotes; empty for any other text.
std::string MissingProgram(const std::string& text) {
  for (const char* start : {"cannot execute ", "cannot find "}) {
    if (text.rfind(start, 0) != 0) continue;
    std::string rest = text.substr(std::strlen(start));
    for (const auto& [open, close] : {std::pair<std::string, std::string>{"'", "'"}, {"\u2018", "\u2019"}}) {
      if (rest.rfind(open, 0) != 0) continue;
      const size_t end = rest.find(close, open.size());
      if (end != std::string::npos) return rest.substr(open.size(), end - open.size());
    }
  }
  return {};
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
  // A program of gcc's own that is not there: where it was looked for, which gcc does not say.
  if (d && d->File.empty() && !MissingProgram(d->Text).empty()) d->Text += "; " + WhereGccLooks();
  Write(d ? ProductForm("gcc", *d) : line);
}

// The variables that gcc would take include folders from: the product's compiler option scripts write
// their folders on the command line, so that the makefile names every header gcc reads.
const char* const kIncludePathVariables[] = {"CPATH", "C_INCLUDE_PATH"};
// What gcc's preprocessor would append its list to, on its own: qgcc asks it for the list itself.
const char* const kListVariables[] = {"DEPENDENCIES_OUTPUT", "SUNPRO_DEPENDENCIES"};

// gcc's environment: ours without the variables above; more adds entries.
std::vector<std::string> EnvironmentForGcc(const std::vector<std::string>& more = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool hidden = false;
    for (const auto* list : {&kIncludePathVariables, &kListVariables})
      for (const char* name : *list) {
        size_t n = std::strlen(name);
        hidden = hidden || (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=');
      }
    if (!hidden) env.emplace_back(*e);
  }
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs gcc with its standard output and standard error on one pipe, each line of it handed to line;
// gcc's wait status, or -1 when it cannot be started (errno set).
template <class F>
int RunGcc(std::vector<std::string> args, std::vector<std::string> env, F&& line) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  // qgcc lets a write past the file-size limit fail rather than end it; gcc and its tools get the system's
  // default, as every command of the build does.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t fileSize;
  sigemptyset(&fileSize);
  sigaddset(&fileSize, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &fileSize);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  args.insert(args.begin(), "gcc");
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  int spawned = posix_spawnp(&pid, "gcc", &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    errno = spawned;
    return -1;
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
      std::string text = pending.substr(0, end);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      line(text);
      pending.erase(0, end + 1);
    }
  }
  if (!pending.empty()) line(pending);
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

// Where gcc looks for the programs it runs: its own program folders (those that are there), then PATH.
std::string WhereGccLooks() {
  std::vector<std::string> folders;
  RunGcc({"-print-search-dirs"}, EnvironmentForGcc(), [&](const std::string& line) {
    const std::string start = "programs: =";
    if (line.rfind(start, 0) != 0) return;
    std::string rest = line.substr(start.size()) + ":";
    for (size_t colon; (colon = rest.find(':')) != std::string::npos; rest.erase(0, colon + 1)) {
      std::string folder = std::filesystem::path(rest.substr(0, colon)).lexically_normal().string();
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      std::error_code ec;
      if (!folder.empty() && std::filesystem::is_directory(folder, ec) &&
          std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
    }
  });
  std::string where = "gcc looked for it in ";
  for (size_t i = 0; i < folders.size(); ++i) where += (i ? ", " : "") + folders[i];
  const char* path = std::getenv("PATH");
  return where + (folders.empty() ? "" : " and ") + "along PATH (" + (path ? path : "") + ")";
}

bool ReadWhole(const std::string& path, std::string& text) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  text.clear();
  char buffer[65536];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, in)) text.append(buffer, n);
  const bool ok = !std::ferror(in);
  std::fclose(in);
  return ok;
}

// Writes all of text to fd; false (errno set) when a write fails.
bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text, bool append) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC), 0644);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, text);
  return ::close(fd) == 0 && ok;
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// Writes the header of the defines too long for gcc's own commands: beside the make tool's file when it
// asks what the command read, else among the temporary files. Its name, or empty, with why it could not be
// written (a full disk, the file-size limit, a folder that cannot be written), when there is none.
std::string WriteDefinesHeader(const std::string& dependencyFile, const std::string& lines, std::string& why) {
  std::string header;
  int fd = -1;
  if (!dependencyFile.empty()) {
    header = dependencyFile + ".h";
    // gcc must take it for a file, not an option or a file of options.
    if (header[0] == '-' || header[0] == '@') header = "./" + header;
    fd = ::open(header.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) why = "cannot create " + Quoted(header) + ": " + std::strerror(errno);
  } else {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    header = folder + "/qgcc-XXXXXX.h";
    fd = ::mkstemps(header.data(), 2);
    if (fd < 0) why = "cannot create a file in " + Quoted(folder) + ": " + std::strerror(errno);
  }
  if (fd < 0) return {};
  bool written = WriteAll(fd, lines);
  int error = errno;
  // A full disk may show only when the file is closed.
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return header;
  why = "cannot write " + Quoted(header) + ": " + std::strerror(error);
  ::unlink(header.c_str());
  return {};
}

// What a command line that gcc shows (-###) holds: words apart by blanks, a word in double quotes with a
// backslash before each double quote, backslash and dollar in it.
std::vector<std::string> ShownWords(const std::string& line) {
  std::vector<std::string> words;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        word += line[i];
      }
      ++i;
    } else {
      const size_t end = std::min(line.find(' ', i), line.size());
      word = line.substr(i, end - i);
      i = end;
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The files that gcc's own tools write for the command (what each one's "-o" names), as gcc shows its
// tools' command lines without running them: those it keeps (-save-temps) are read by the next of its tools,
// and are none of the command's inputs.
std::unordered_set<std::string> FilesGccWrites(std::vector<std::string> args, const std::vector<std::string>& env) {
  std::unordered_set<std::string> written;
  args.push_back("-###");
  RunGcc(std::move(args), env, [&](const std::string& line) {
    if (line.empty() || line[0] != ' ') return;
    const std::vector<std::string> words = ShownWords(line);
    for (size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] == "-o") written.insert(words[i + 1]);
  });
  return written;
}

// The lists qgcc asked gcc's tools for while the make tool wants to know what the command read: files
// named after the make tool's file, gone once read.
struct TAsked {
  std::string Preprocessor, Assembler, Linker;
  bool PreprocessorRequired = false;  // gcc must have written it: it preprocessed and was asked
  std::string PersonsOnlyList;        // -M or -MM: the person's own file is the list
  bool ListToOutput = false;          // -M or -MM without a file: the list went to the output
};

// What the command read, as its tools' lists say, for the make tool's file: the files that are there,
// those of the machine's system folders, the header of defines and what gcc's tools wrote for the command
// (written) left out, each once; or the line that says it is not known, and why.
std::string WhatWasRead(const qgcc::TCommand& command, const TAsked& asked, const std::string& defines,
                        const std::unordered_set<std::string>& written) {
  std::vector<std::string> names;
  std::string unknown;
  std::string sources;
  for (const qgcc::TInput& in : command.Inputs())
    if (in.Compiled) {
      names.push_back(in.Name);
      sources += (sources.empty() ? "" : ", ") + Quoted(in.Name);
    }
  // The assembler lists the name a ".file" directive gives, which is the source's without its folder: no
  // file it read (one of that name in the folder it runs in would be another).
  std::vector<std::string> fileDirectives;
  for (const qgcc::TInput& in : command.Inputs())
    if (in.Compiled && in.Name.find('/') != std::string::npos) fileDirectives.push_back(in.Name.substr(in.Name.rfind('/') + 1));
  auto take = [&](const std::string& file, const char* tool, bool required, bool remove) {
    if (file.empty() || !unknown.empty()) return;
    std::string text;
    const bool read = ReadWhole(file, text);
    if (remove) ::unlink(file.c_str());
    if (!read) {
      if (required) unknown = std::string(tool) + " wrote no list of the files it read for " + sources;
      return;
    }
    qgcc::TList list;
    std::string why;
    if (!qgcc::ReadList(text, list, why)) {
      unknown = std::string(tool) + "'s list of the files it read for " + sources + " holds " + why;
      return;
    }
    for (std::string& f : list.Files)
      if (std::string_view(tool) != "as" || std::find(fileDirectives.begin(), fileDirectives.end(), f) == fileDirectives.end())
        names.push_back(std::move(f));
  };
  if (asked.ListToOutput) unknown = "gcc wrote its list of the files it read for " + sources + " to its output";
  take(asked.Preprocessor, "gcc", asked.PreprocessorRequired, true);
  take(asked.PersonsOnlyList, "gcc", true, false);
  take(asked.Assembler, "as", false, true);
  take(asked.Linker, "ld", false, true);
  if (!unknown.empty()) return std::string("#zvt-unknown qgcc: ") + unknown + "\n";
  std::string rule = "qgcc:";
  std::unordered_set<std::string> kept;
  for (const std::string& name : names) {
    struct stat st;
    if (name == defines || name.find('\n') != std::string::npos || qgcc::InSystemFolder(name) || kept.count(name) ||
        written.count(name) || ::stat(name.c_str(), &st) != 0)
      continue;
    kept.insert(name);
    rule += " " + qgcc::MakeForm(name);
  }
  return rule + "\n";
}

// The list a person's -MD or -MMD asked for, written where gcc would have written it: gcc's full list as it
// is, or without the system's headers. False, having said why, when it cannot be written.
bool WritePersonsList(const qgcc::TCommand& command, const std::string& full, const std::string& defines) {
  std::string text;
  if (!ReadWhole(full, text)) return true;  // gcc made nothing: it has said why
  qgcc::TList list;
  std::string why;
  if (!command.PersonsList().UserOnly && defines.empty()) {
    // as it is
  } else if (qgcc::ReadList(text, list, why)) {
    std::vector<std::string> files;
    for (const std::string& f : list.Files)
      if (f != defines && !(command.PersonsList().UserOnly && qgcc::InSystemFolder(f))) files.push_back(f);
    text = qgcc::ListText(list.Targets, files, command.PersonsList().Phony);
  }
  const std::string file = command.PersonsListFile();
  if (WriteWhole(file, text, false)) return true;
  Write("gcc F: cannot write the dependency file " + Quoted(file) + ": " + std::strerror(errno));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit fails and is said, rather than end qgcc without a word.
  ::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> given(argv + 1, argv + argc);
  std::string why;
  if (!qgcc::ExpandResponseFiles(given, why)) {
    Write("gcc F: " + why);
    return 2;
  }
  qgcc::TCommand command(std::move(given));
  command.GuardAuxiliaryBase();

  // The file the make tool reads what the command read from, when it asks (a blank ends its name). Each
  // tool is asked for its own list, beside it, whatever the person's options say.
  std::string dependencyFile;
  if (const char* value = std::getenv("DEPENDENCIES_OUTPUT"); value && *value) {
    dependencyFile = value;
    dependencyFile.erase(std::min(dependencyFile.find(' '), dependencyFile.size()));
  }
  TAsked asked;
  std::vector<std::string> moreEnvironment;
  if (!dependencyFile.empty()) {
    const std::string own = dependencyFile + ".gcc";
    if (command.AskPreprocessor(own)) {
      asked.Preprocessor = own;
      asked.PreprocessorRequired = true;
    } else if (command.PersonsList().Only) {
      asked.PersonsOnlyList = command.PersonsListFile();
      asked.ListToOutput = asked.PersonsOnlyList.empty();
    } else if (command.PreprocessedInputs() > 1) {
      // One -MF file for all would keep only the last source's list: the preprocessor of each appends to
      // this one (in the full form), unless the person's own options take its place.
      asked.Preprocessor = own;
      asked.PreprocessorRequired = true;
      moreEnvironment.push_back("SUNPRO_DEPENDENCIES=" + own);
    }
    // Each run of the assembler writes its list anew: one source's only.
    if (command.RunsAssembler() && command.AssembledInputs() == 1) {
      asked.Assembler = dependencyFile + ".as";
      command.AskAssembler(asked.Assembler);
    }
    if (command.RunsLinker()) {
      asked.Linker = dependencyFile + ".ld";
      command.AskLinker(asked.Linker);
    }
    for (const std::string* f : {&asked.Preprocessor, &asked.Assembler, &asked.Linker})
      if (!f->empty()) ::unlink(f->c_str());
  }

  // Defines too long for gcc's own sub-commands reach the preprocessor through a header. One that cannot
  // be written leaves them on the command line, and says why.
  std::string defines;
  if (command.OptionsTooLong()) {
    const std::string lines = command.DefinesHeader();
    std::string why;
    if (!lines.empty()) defines = WriteDefinesHeader(dependencyFile, lines, why);
    if (!defines.empty())
      command.UseDefinesHeader(defines);
    else if (!why.empty())
      Write("gcc W: the defines too long for gcc's own commands stay on its command line: " + why);
  }

  // Plain output: no carets, colours or line-number margins between the messages.
  std::vector<std::string> args = command.Arguments();
  args.insert(args.begin(), "-fdiagnostics-plain-output");
  std::vector<std::string> linkInputs;
  for (const qgcc::TInput& in : command.Inputs()) linkInputs.push_back(in.Name);
  gLinker.SetInputs(std::move(linkInputs));
  std::unordered_set<std::string> written;
  if (!dependencyFile.empty() && command.SavesTemporaries()) written = FilesGccWrites(args, EnvironmentForGcc(moreEnvironment));
  const int status = RunGcc(std::move(args), EnvironmentForGcc(moreEnvironment), Emit);
  if (status < 0) {
    Write(std::string("gcc F: cannot run gcc: ") + std::strerror(errno));
    if (!defines.empty()) ::unlink(defines.c_str());
    return 2;
  }
  std::string unused;
  gLinker.End(unused);
  if (!unused.empty()) Write(unused);
  if (!defines.empty()) ::unlink(defines.c_str());

  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (!dependencyFile.empty()) {
    if (code == 0 && command.PersonsList().Side && asked.PreprocessorRequired && moreEnvironment.empty() &&
        !WritePersonsList(command, asked.Preprocessor, defines))
      code = 1;
    if (code == 0 && !WriteWhole(dependencyFile, WhatWasRead(command, asked, defines, written), true))
      Write("gcc W: cannot tell the make tool what was read: " + Quoted(dependencyFile) + ": " + std::strerror(errno));
    for (const std::string* f : {&asked.Preprocessor, &asked.Assembler, &asked.Linker})
      if (!f->empty()) ::unlink(f->c_str());
  }
  return code;
}
