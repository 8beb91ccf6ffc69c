#include "command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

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
  for (const std::string& a : FArgs) text += a.size() + 3;
  return text > kMaxOptionsText;
}

std::string TCommand::MoveLongDefines(const std::string& header) {
  std::string lines;
  std::vector<std::string> args;
  for (size_t i = 0; i < FArgs.size(); ++i) {
    std::string value;
    const size_t at = i;
    bool define = OptionValue(FArgs, i, "-D", "--define-macro", value);
    if (!define) {
      i = at;
      if (!OptionValue(FArgs, i, "-U", "--undefine-macro", value)) {
        i = at;
        args.push_back(FArgs[i]);
        continue;
      }
    }
    // A line break would end the directive: such a define stays where it is, and so do all.
    if (value.find_first_of("\n\r") != std::string::npos || value.empty()) return {};
    if (define) {
      // As gcc reads -D: the first "=" parts the name from the text, which is 1 without it.
      const size_t eq = value.find('=');
      lines += "#define " + (eq == std::string::npos ? value + " 1" : value.substr(0, eq) + " " + value.substr(eq + 1));
    } else {
      lines += "#undef " + value;
    }
    lines += '\n';
  }
  if (lines.empty()) return {};
  args.insert(args.begin(), {"-imacros", header});
  FArgs = std::move(args);
  return lines;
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
