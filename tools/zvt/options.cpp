#include "options.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "classlib/file_sysutils.h"
#include "diagnostics.h"
#include "platform/process.h"

namespace zvt {

namespace {

int ProcessorCount() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// Option files name folders and files as the project stores them: "\" is read as "/", except in a name that
// is there as it stands (a folder named with a backslash, which Linux allows).
std::string LocalName(const std::string& name) {
  struct stat st;
  if (name.find('\\') != std::string::npos && ::stat(name.c_str(), &st) == 0) return name;
  return classlib::NativePath(name);
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int JobCount(const std::string& text) {
  if (!AllDigits(text) || text.size() > 6 || std::stoi(text) < 1)
    throw EZvtError(words::Usage, "Invalid number of jobs " + Quoted(text));
  return std::stoi(text);
}

class TParser {
 public:
  explicit TParser(TOptions& options) : FOptions(options) {}

  void Parse(const std::vector<std::string>& args, int depth) {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      // The value of an option: glued to it ("-fmake.mak") or the next argument.
      auto value = [&](const char* what) -> std::string {
        if (a.size() > 2) return a.substr(2);
        if (i + 1 >= args.size()) throw EZvtError(words::Usage, "Option " + a + " needs " + what);
        return args[++i];
      };
      if (a.size() < 2 || a[0] != '-') {
        FOptions.Targets.push_back(a);
        continue;
      }
      switch (a[1]) {
        case 'm': {
          std::string file = LocalName(value("a file name"));
          if (depth >= 8) throw EZvtError(words::Usage, "Option files nested too deeply at " + Quoted(file));
          Parse(ReadOptionFile(file), depth + 1);
          continue;
        }
        case 'G': {
          std::string dir = LocalName(value("a folder"));
          if (dir.empty() || dir[0] == '/' || FOptions.Directory.empty())
            FOptions.Directory = dir;
          else
            FOptions.Directory += "/" + dir;
          continue;
        }
        case 'f':
          FOptions.Makefiles.push_back(LocalName(value("a file name")));
          continue;
        case 'j':
          if (a.size() > 2) {
            FOptions.Jobs = JobCount(a.substr(2));
          } else if (i + 1 < args.size() && AllDigits(args[i + 1])) {
            FOptions.Jobs = JobCount(args[++i]);
          } else {
            // No number: as many jobs as there are processors.
            FOptions.Jobs = ProcessorCount();
          }
          continue;
        default:
          break;
      }
      if (a.size() != 2) throw EZvtError(words::Usage, "Unknown option " + Quoted(a));
      switch (a[1]) {
        case 'r': FOptions.NoBuiltinRules = true; break;
        case 'k': FOptions.KeepGoing = true; break;
        case 's': FOptions.Silent = true; break;
        case 'K': FOptions.KeepTemporaryFiles = true; break;
        case 'a': FOptions.AlwaysMake = true; break;
        case 'n': FOptions.DryRun = true; break;
        case 'h': FOptions.NoDialog = true; break;
        default: throw EZvtError(words::Usage, "Unknown option " + Quoted(a));
      }
    }
  }

 private:
  static std::vector<std::string> ReadOptionFile(const std::string& file) {
    // Read whole without the file streams, which would set up the C++ locale and bring its code into zvt.
    // Only a regular file is read: a FIFO in its place is never waited on, nor a folder taken for no options.
    int fd = classlib::OpenIfRegular(file, O_RDONLY);
    if (fd == classlib::kNotRegularFile || (fd < 0 && errno == EISDIR))
      throw EZvtError(words::Usage, "Cannot read option file " + Quoted(file) + ": not a regular file");
    auto cannotRead = [&](int error) {
      return EZvtError(words::Usage, "Cannot read option file " + Quoted(file) + ": " + std::strerror(error));
    };
    std::vector<std::string> args;
    try {
      std::string text;
      // Bounded also for a file that grows while it is read.
      bool read = fd >= 0 && classlib::ReadToEnd(fd, text, kMaxOptionFileSize, kMaxOptionFileSize);
      int error = errno;
      if (fd >= 0) ::close(fd);
      fd = -1;
      if (!read) throw cannotRead(error);
      std::string_view rest = text;
      while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        for (std::string& item : platform::SplitArguments(line)) args.push_back(std::move(item));
      }
    } catch (const std::bad_alloc&) {
      if (fd >= 0) ::close(fd);
      throw cannotRead(ENOMEM);
    }
    return args;
  }

  TOptions& FOptions;
};

}  // namespace

TOptions ParseArguments(const std::vector<std::string>& arguments) {
  TOptions options;
  TParser(options).Parse(arguments, 0);
  return options;
}

}  // namespace zvt
