#include "command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace qgcc {

namespace {

// Response files name response files, as gcc allows; as deep as this, and no more text in all than gcc
// could take, which keeps a file that names itself from going on without end.
constexpr int kMaxResponseDepth = 16;
constexpr size_t kMaxResponseText = size_t{64} << 20;

// The text of the options that gcc hands its sub-commands in one environment string (each option in
// single quotes, a blank between them), which the system takes up to 128 KiB long; gcc and qgcc add some
// options of their own.
constexpr size_t kMaxOptionsText = 96 * 1024;

bool ReadFile(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  text.clear();
  char buffer[65536];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxResponseText) ok = false;
  }
  ::close(fd);
  return ok;
}

// The arguments of a response file's text, as gcc splits it.
std::vector<std::string> SplitResponseText(const std::string& text) {
  std::vector<std::string> args;
  std::string arg;
  bool inArg = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      arg += text[++i];
      inArg = true;
    } else if (quote) {
      if (c == quote)
        quote = 0;
      else
        arg += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      inArg = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      if (inArg) args.push_back(std::move(arg));
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(std::move(arg));
  return args;
}

bool Expand(std::vector<std::string>& args, int depth, size_t& total, std::string& why) {
  std::vector<std::string> out;
  for (std::string& a : args) {
    std::string text;
    if (a.size() < 2 || a[0] != '@' || !ReadFile(a.substr(1), text)) {
      out.push_back(std::move(a));
      continue;
    }
    total += text.size();
    if (depth >= kMaxResponseDepth || total > kMaxResponseText) {
      why = "response files nest too deeply or hold too much (" + a + ")";
      return false;
    }
    std::vector<std::string> inner = SplitResponseText(text);
    if (!Expand(inner, depth + 1, total, why)) return false;
    for (std::string& i : inner) out.push_back(std::move(i));
  }
  args = std::move(out);
  return true;
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Options whose value may be the next argument: gcc's one-letter ones when alone, and whole words.
bool TakesNextArgument(std::string_view a) {
  static const char* const kWords[] = {
      "-o", "-D", "-U", "-I", "-L", "-T", "-u", "-e", "-x", "-A", "-B", "-V", "-b", "-l", "-z",
      "-include", "-imacros", "-idirafter", "-iprefix", "-iwithprefix", "-iwithprefixbefore", "-isystem",
      "-isysroot", "-imultilib", "-imultiarch", "-iquote", "-Xlinker", "-Xassembler", "-Xpreprocessor", "-MF",
      "-MT", "-MQ", "-aux-info", "-dumpbase", "-dumpbase-ext", "-dumpdir", "--param", "-Tbss", "-Tdata",
      "-Ttext", "--include", "--imacros", "--output", "--define-macro", "--undefine-macro",
      "--include-directory", "--include-directory-after", "--include-prefix", "--include-with-prefix",
      "--include-with-prefix-after", "--include-with-prefix-before", "--library-directory", "--language",
      "--assert", "--prefix", "--for-linker", "--for-assembler", "--entry", "--force-link", "--sysroot",
      "--dumpbase", "--dumpdir", "--output-pch"};
  for (const char* w : kWords)
    if (a == w) return true;
  return false;
}

// The value of option (one of the forms "-oVALUE", "-o VALUE", "--output=VALUE", "--output VALUE") at
// args[i], moving i past it; false when args[i] is no form of it.
bool OptionValue(const std::vector<std::string>& args, size_t& i, std::string_view shortForm,
                 std::string_view longForm, std::string& value) {
  const std::string& a = args[i];
  if (a == shortForm || (!longForm.empty() && a == longForm)) {
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
  }
  if (StartsWith(a, shortForm) && a.size() > shortForm.size() && shortForm.size() == 2) {
    value = a.substr(2);
    return true;
  }
  if (!longForm.empty() && StartsWith(a, longForm) && a.size() > longForm.size() && a[longForm.size()] == '=') {
    value = a.substr(longForm.size() + 1);
    return true;
  }
  return false;
}

std::string Suffix(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) return {};
  return name.substr(dot + 1);
}

std::string WithoutSuffix(const std::string& name) {
  const std::string suffix = Suffix(name);
  return suffix.empty() ? name : name.substr(0, name.size() - suffix.size() - 1);
}

// What gcc does with an input of a language (-x) or, for "none", of a suffix.
TInput Classify(const std::string& name, const std::string& language) {
  TInput in;
  in.Name = name;
  static const char* const kPreprocessedLanguages[] = {
      "c", "c++", "objective-c", "objective-c++", "assembler-with-cpp"};
  static const char* const kHeaderLanguages[] = {
      "c-header", "c++-header", "objective-c-header", "objective-c++-header", "c++-system-header",
      "c++-user-header"};
  static const char* const kPreprocessedSuffixes[] = {"c", "cc", "cp", "cxx", "cpp", "CPP", "c++", "C", "m",
                                                      "mm", "M", "S", "sx"};
  static const char* const kHeaderSuffixes[] = {"h", "hh", "H", "hp", "hxx", "hpp", "HPP", "h++", "tcc"};
  static const char* const kCompiledSuffixes[] = {"i", "ii", "mi", "mii", "s"};
  auto among = [](const std::string& word, const auto& list) {
    for (const char* w : list)
      if (word == w) return true;
    return false;
  };
  if (!language.empty() && language != "none") {
    in.Compiled = true;
    in.Preprocessed = among(language, kPreprocessedLanguages) || among(language, kHeaderLanguages);
    in.Assembled = !among(language, kHeaderLanguages);
    return in;
  }
  const std::string suffix = Suffix(name);
  if (among(suffix, kPreprocessedSuffixes)) {
    in.Compiled = in.Preprocessed = in.Assembled = true;
  } else if (among(suffix, kHeaderSuffixes)) {
    in.Compiled = in.Preprocessed = true;
  } else if (among(suffix, kCompiledSuffixes)) {
    in.Compiled = in.Assembled = true;
  }
  return in;
}

bool IsIdentifierCharacter(char c, bool first) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (!first && c >= '0' && c <= '9');
}

// The length of the identifier text begins with; 0 when it begins with none.
size_t IdentifierLength(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && IsIdentifierCharacter(text[n], n == 0)) ++n;
  return n;
}

// Whether a define's text means on a line of a header what it means on the command line. The preprocessor
// takes the command line's text as one line as it stands; a line of a file first has its trigraphs
// replaced (in the standard's modes), is joined to the next one by a backslash at its end (blanks may
// follow it), and a comment that it opens runs on into the lines after.
bool SameOnALine(std::string_view text) {
  if (text.find_first_of("\n\r") != std::string_view::npos || text.find("/*") != std::string_view::npos) return false;
  const size_t last = text.find_last_not_of(" \t\f\v");
  if (last != std::string_view::npos && text[last] == '\\') return false;
  for (size_t q = text.find("??"); q != std::string_view::npos; q = text.find("??", q + 1))
    if (q + 2 < text.size() && std::string_view("=(/)'<!>-").find(text[q + 2]) != std::string_view::npos)
      return false;
  return true;
}

// The pieces of a "-Wp," option (commas separate them, as gcc splits it).
std::vector<std::string> Pieces(const std::string& list) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t comma = list.find(',', start);
    pieces.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return pieces;
    start = comma + 1;
  }
}

}  // namespace

bool ExpandResponseFiles(std::vector<std::string>& args, std::string& why) {
  size_t total = 0;
  return Expand(args, 0, total, why);
}

TCommand::TCommand(std::vector<std::string> args) : FArgs(std::move(args)) {
  std::string language;
  for (size_t i = 0; i < FArgs.size(); ++i) {
    const std::string& a = FArgs[i];
    std::string value;
    if (a.empty() || a[0] != '-' || a == "-") {
      FInputs.push_back(Classify(a, language));
      continue;
    }
    const size_t at = i;
    if (OptionValue(FArgs, i, "-x", "--language", language)) continue;
    i = at;
    if (OptionValue(FArgs, i, "-o", "--output", FOutput)) continue;
    i = at;
    if (a == "-c" || a == "-S" || a == "-E" || a == "-fsyntax-only" || a == "-###") {
      FStopsEarly = true;
      if (a != "-c") FAssembles = false;
      if (a == "-###") FRunsNothing = true;
    } else if (a == "-M" || a == "-MM" || a == "--dependencies" || a == "--user-dependencies") {
      FPersons.Only = FStopsEarly = true;
      FAssembles = false;
      FPersons.UserOnly = a == "-MM" || a == "--user-dependencies";
    } else if (a == "-MD" || a == "-MMD" || a == "--write-dependencies" || a == "--write-user-dependencies") {
      FPersons.Side = true;
      FPersons.UserOnly = a == "-MMD" || a == "--write-user-dependencies";
      FPersonsOptions.push_back(i);
    } else if (OptionValue(FArgs, i, "-MF", "", FPersons.File) || (StartsWith(a, "-MF") && a.size() > 3)) {
      if (i == at) FPersons.File = a.substr(3);
      for (size_t k = at; k <= i; ++k) FPersonsOptions.push_back(k);
    } else if (StartsWith(a, "-Wp,")) {
      // The preprocessor's own -MD FILE and -MMD FILE, and -MF FILE, go; the rest of the option stays.
      const std::vector<std::string> pieces = Pieces(a.substr(4));
      std::string kept;
      for (size_t k = 0; k < pieces.size(); ++k) {
        const std::string& p = pieces[k];
        if ((p == "-MD" || p == "-MMD" || p == "-MF") && k + 1 < pieces.size()) {
          if (p != "-MF") {
            FPersons.Side = true;
            FPersons.UserOnly = p == "-MMD";
          }
          FPersons.File = pieces[++k];
          continue;
        }
        if (p == "-MP") FPersons.Phony = true;
        kept += (kept.empty() ? "" : ",") + p;
      }
      if (kept != a.substr(4)) FPreprocessorOptions.emplace_back(i, kept.empty() ? std::string() : "-Wp," + kept);
    } else if (a == "-MP") {
      FPersons.Phony = true;
    } else if (TakesNextArgument(a) && i + 1 < FArgs.size()) {
      ++i;
    }
  }
}

std::string TCommand::PersonsListFile() const {
  if (!FPersons.File.empty()) return FPersons.File;
  if (FPersons.Only) return FOutput;
  if (!FOutput.empty()) return WithoutSuffix(FOutput) + ".d";
  for (const TInput& in : FInputs)
    if (in.Preprocessed) {
      const size_t slash = in.Name.rfind('/');
      return WithoutSuffix(slash == std::string::npos ? in.Name : in.Name.substr(slash + 1)) + ".d";
    }
  return {};
}

size_t TCommand::PreprocessedInputs() const {
  return static_cast<size_t>(std::count_if(FInputs.begin(), FInputs.end(), [](const TInput& i) { return i.Preprocessed; }));
}

size_t TCommand::AssembledInputs() const {
  return static_cast<size_t>(std::count_if(FInputs.begin(), FInputs.end(), [](const TInput& i) { return i.Assembled; }));
}

bool TCommand::RunsAssembler() const { return FAssembles && AssembledInputs() > 0; }

bool TCommand::RunsLinker() const { return !FStopsEarly && !FInputs.empty(); }

bool TCommand::AskPreprocessor(const std::string& file) {
  if (PreprocessedInputs() != 1 || FPersons.Only || FRunsNothing) return false;
  std::vector<std::string> args;
  args.reserve(FArgs.size() + 3);
  size_t removed = 0, rewritten = 0;
  for (size_t i = 0; i < FArgs.size(); ++i) {
    if (removed < FPersonsOptions.size() && FPersonsOptions[removed] == i) {
      ++removed;
      continue;
    }
    if (rewritten < FPreprocessorOptions.size() && FPreprocessorOptions[rewritten].first == i) {
      if (!FPreprocessorOptions[rewritten].second.empty()) args.push_back(FPreprocessorOptions[rewritten].second);
      ++rewritten;
      continue;
    }
    args.push_back(std::move(FArgs[i]));
  }
  for (const char* a : {"-MD", "-MF"}) args.emplace_back(a);
  args.push_back(file);
  FArgs = std::move(args);
  FPersonsOptions.clear();
  FPreprocessorOptions.clear();
  return true;
}

void TCommand::AskAssembler(const std::string& file) {
  for (const std::string& a : {std::string("-Xassembler"), std::string("--MD"), std::string("-Xassembler"), file})
    FArgs.push_back(a);
}

void TCommand::AskLinker(const std::string& file) {
  FArgs.emplace_back("-Xlinker");
  FArgs.push_back("--dependency-file=" + file);
}

bool TCommand::OptionsTooLong() const {
  size_t text = 0;
  for (const std::string& a : FArgs)
    text += a.size() + 3 + 3 * static_cast<size_t>(std::count(a.begin(), a.end(), '\''));
  return text > kMaxOptionsText;
}

std::vector<std::pair<size_t, size_t>> TCommand::MovableDefines(std::string* lines) const {
  struct TDefine {
    size_t At, Count;
    std::string Name;  // the macro it defines or undefines; empty when it names none
    std::string Line;  // as a header's line; empty when no line means the same
  };
  std::vector<TDefine> defines;
  for (size_t i = 0; i < FArgs.size(); ++i) {
    std::string value;
    const size_t at = i;
    const bool define = OptionValue(FArgs, i, "-D", "--define-macro", value);
    if (!define) i = at;
    if (!define && !OptionValue(FArgs, i, "-U", "--undefine-macro", value)) {
      i = at;
      if (TakesNextArgument(FArgs[i]) && i + 1 < FArgs.size()) ++i;  // another option's value
      continue;
    }
    TDefine d{at, i - at + 1, {}, {}};
    // The name the preprocessor finds, after any blanks, is what the option changes.
    const size_t from = std::min(value.find_first_not_of(" \t\f\v"), value.size());
    d.Name = value.substr(from, IdentifierLength(std::string_view(value).substr(from)));
    // The preprocessor reads the option as the directive's line: "NAME TEXT" for "NAME=TEXT" (the first "="
    // parts them), "NAME 1" without one.
    if (!d.Name.empty() && SameOnALine(value)) {
      const size_t eq = value.find('=');
      d.Line = !define ? "#undef " + value
               : eq == std::string::npos ? "#define " + value + " 1"
                                         : "#define " + value.substr(0, eq) + " " + value.substr(eq + 1);
    }
    defines.push_back(std::move(d));
  }
  std::unordered_set<std::string> stay;
  for (const TDefine& d : defines)
    if (d.Line.empty() && !d.Name.empty()) stay.insert(d.Name);
  std::vector<std::pair<size_t, size_t>> moved;
  for (const TDefine& d : defines) {
    if (d.Line.empty() || stay.count(d.Name)) continue;
    moved.emplace_back(d.At, d.Count);
    if (lines) *lines += d.Line + "\n";
  }
  return moved;
}

std::string TCommand::DefinesHeader() const {
  std::string lines;
  MovableDefines(&lines);
  return lines;
}

void TCommand::UseDefinesHeader(const std::string& header) {
  const std::vector<std::pair<size_t, size_t>> moved = MovableDefines(nullptr);
  std::vector<std::string> args = {"-imacros", header};
  size_t next = 0;
  for (size_t i = 0; i < FArgs.size(); ++i) {
    if (next < moved.size() && moved[next].first == i) {
      i += moved[next++].second - 1;
      continue;
    }
    args.push_back(std::move(FArgs[i]));
  }
  FArgs = std::move(args);
}

void TCommand::GuardAuxiliaryBase() {
  // A single source compiled without linking; a person's own base or folder for those files stands.
  if (!FStopsEarly || FRunsNothing || FInputs.size() != 1 || !FInputs[0].Compiled) return;
  for (const std::string& a : FArgs)
    if (StartsWith(a, "-dumpbase") || StartsWith(a, "-dumpdir") || StartsWith(a, "--dumpbase") ||
        StartsWith(a, "--dumpdir"))
      return;
  const std::string& source = FInputs[0].Name;
  const std::string suffix = Suffix(source);
  if (suffix.empty()) return;
  // As gcc makes it: the output's name with the source's suffix in place of its own, in the output's folder;
  // without an output, the source's name, in the folder gcc runs in.
  const std::string& named = FOutput.empty() ? source : FOutput;
  const size_t slash = named.rfind('/');
  const std::string folder = FOutput.empty() || slash == std::string::npos ? "./" : named.substr(0, slash + 1);
  const std::string base = WithoutSuffix(named.substr(slash == std::string::npos ? 0 : slash + 1)) + "." + suffix;
  if (base[0] != '@') return;
  for (const std::string& a : {std::string("-dumpbase"), folder + base, std::string("-dumpbase-ext"), "." + suffix})
    FArgs.push_back(a);
}

bool TCommand::SavesTemporaries() const {
  for (const std::string& a : FArgs)
    if (a == "-save-temps" || a == "--save-temps" || StartsWith(a, "-save-temps=") || StartsWith(a, "--save-temps="))
      return true;
  return false;
}

bool InSystemFolder(const std::string& name) {
  if (name.empty() || name[0] != '/') return false;
  // "." and ".." folded as text: the compiler's own folders name each other so (".../12/../../../lib").
  std::vector<std::string_view> parts;
  std::string_view rest(name);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.size() < 2) return false;
  static const char* const kTop[] = {"lib", "lib32", "lib64", "libx32"};
  static const char* const kUnderUsr[] = {"include", "lib", "lib32", "lib64", "libx32"};
  for (const char* t : kTop)
    if (parts[0] == t) return true;
  if (parts[0] != "usr") return false;
  for (const char* u : kUnderUsr)
    if (parts[1] == u) return true;
  return parts.size() > 2 && parts[1] == "local" && parts[2] == "include";
}

}  // namespace qgcc
