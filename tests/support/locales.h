#pragma once
// Locales a test runs code under, beside the C locale: de_DE.UTF-8, whose decimal point is a comma
// (scripts/install-deps generates it), and ps_AF.UTF-8, whose decimal point U+066B takes two bytes in UTF-8.
// glibc's source of ps_AF comes with the locales package; the tests compile it with localedef into a folder
// of the build's own and name that folder in LOCPATH. glibc then looks there instead of its locale archive,
// so LOCPATH is set only while ps_AF is in use.

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace testlocale {

// The decimal point of ps_AF: U+066B ARABIC DECIMAL SEPARATOR.
inline const std::string cTwoBytePoint = "\xD9\xAB";

struct TLocale {
  std::string Name;
  std::string Path;  // for LOCPATH; empty for a locale of the system's archive
};

inline std::optional<std::string> Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

inline void SetEnv(const char* Name, const std::optional<std::string>& Value) {
  if (Value)
    ::setenv(Name, Value->c_str(), 1);
  else
    ::unsetenv(Name);
}

// The decimal point a locale has here, or nothing when the system cannot load it.
inline std::optional<std::string> DecimalPointOf(const TLocale& L) {
  const auto savedPath = Env("LOCPATH");
  SetEnv("LOCPATH", L.Path.empty() ? std::nullopt : std::optional<std::string>(L.Path));
  std::optional<std::string> point;
  if (locale_t l = ::newlocale(LC_NUMERIC_MASK, L.Name.c_str(), static_cast<locale_t>(0))) {
    point = ::nl_langinfo_l(RADIXCHAR, l);
    ::freelocale(l);
  }
  SetEnv("LOCPATH", savedPath);
  return point;
}

// de_DE.UTF-8, or why the system lacks it.
inline std::optional<TLocale> DecimalComma(std::string& Why) {
  TLocale l{"de_DE.UTF-8", ""};
  if (DecimalPointOf(l) == ",") return l;
  Why = "de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
  return std::nullopt;
}

// ps_AF.UTF-8, compiled once for the build folder (localedef takes seconds): the first test that wants it
// compiles it into a folder of its own and renames that into place, so a test running beside it sees either
// no locale or a whole one. glibc remembers a locale it could not load for the life of the process, so the
// shared folder is named in LOCPATH only once it holds the locale.
class TTwoBytePointLocale {
 public:
  TTwoBytePointLocale() {
    namespace fs = std::filesystem;
    const std::string folder = QUILL_BUILD_DIR "/test-locales", shared = folder + "/ps_AF.UTF-8";
    std::error_code ec;
    if (fs::exists(shared, ec)) {
      if (DecimalPointOf({"ps_AF.UTF-8", folder}) == cTwoBytePoint) {
        FLocale = TLocale{"ps_AF.UTF-8", folder};
        return;
      }
      // made by another C library: the next test finds a fresh one, this one uses its own
      fs::remove_all(shared, ec);
    }
    if (!fs::exists("/usr/share/i18n/locales/ps_AF")) {
      FWhy = "glibc's source of ps_AF is missing (it comes with the locales package)";
      return;
    }
    FOwn = folder + "/.compiling-" + std::to_string(::getpid());
    fs::remove_all(FOwn, ec);
    fs::create_directories(FOwn, ec);
    const std::string target = FOwn + "/ps_AF.UTF-8";
    const char* argv[] = {"localedef", "-i", "ps_AF", "-f", "UTF-8", target.c_str(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "localedef", &quiet, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
      FWhy = "localedef cannot be started";
      return;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // localedef may end with 1 for warnings and still write the locale: what counts is that it loads.
    if (DecimalPointOf({"ps_AF.UTF-8", FOwn}) != cTwoBytePoint) {
      FWhy = "localedef made no usable ps_AF.UTF-8";
      return;
    }
    // A test beside this one may have put its copy in place first; either copy is whole.
    fs::rename(target, shared, ec);
    if (fs::exists(shared, ec)) {
      fs::remove_all(FOwn, ec);
      FOwn.clear();
      FLocale = TLocale{"ps_AF.UTF-8", folder};
    } else {
      FLocale = TLocale{"ps_AF.UTF-8", FOwn};
    }
  }
  ~TTwoBytePointLocale() {
    std::error_code ec;
    if (!FOwn.empty()) std::filesystem::remove_all(FOwn, ec);
  }
  TTwoBytePointLocale(const TTwoBytePointLocale&) = delete;
  TTwoBytePointLocale& operator=(const TTwoBytePointLocale&) = delete;

  // The locale, or nothing with Why() saying what is missing.
  const std::optional<TLocale>& Locale() const { return FLocale; }
  const std::string& Why() const { return FWhy; }

 private:
  std::string FOwn, FWhy;  // FOwn: the folder this object compiled into, while it is in use
  std::optional<TLocale> FLocale;
};

// The locales whose decimal point is no ".": de_DE.UTF-8 and ps_AF.UTF-8, as far as they can be had here.
class TOtherPointLocales {
 public:
  TOtherPointLocales() {
    std::string why;
    if (auto comma = DecimalComma(why))
      FAll.push_back(*comma);
    else
      FMissing = why;
    if (FTwoBytes.Locale())
      FAll.push_back(*FTwoBytes.Locale());
    else
      FMissing += (FMissing.empty() ? "" : "; ") + FTwoBytes.Why();
  }
  const std::vector<TLocale>& All() const { return FAll; }
  // Why a locale is not among them; empty when both are. A test runs what it can, then skips saying this.
  const std::string& Missing() const { return FMissing; }

 private:
  TTwoBytePointLocale FTwoBytes;
  std::vector<TLocale> FAll;
  std::string FMissing;
};

// The process in a locale for this object's life: its C locale (setlocale LC_ALL) and the settings that
// name one (LC_ALL, LOCPATH), as a program started under that locale has them. All three are restored.
class TInLocale {
 public:
  explicit TInLocale(const TLocale& L)
      : FSavedC(::setlocale(LC_ALL, nullptr)), FSavedAll(Env("LC_ALL")), FSavedPath(Env("LOCPATH")) {
    SetEnv("LOCPATH", L.Path.empty() ? std::nullopt : std::optional<std::string>(L.Path));
    ::setenv("LC_ALL", L.Name.c_str(), 1);
    FOk = ::setlocale(LC_ALL, L.Name.c_str()) != nullptr;
  }
  ~TInLocale() {
    SetEnv("LOCPATH", FSavedPath);
    SetEnv("LC_ALL", FSavedAll);
    ::setlocale(LC_ALL, FSavedC.c_str());
  }
  TInLocale(const TInLocale&) = delete;
  TInLocale& operator=(const TInLocale&) = delete;
  bool Ok() const { return FOk; }

 private:
  std::string FSavedC;
  std::optional<std::string> FSavedAll, FSavedPath;
  bool FOk = false;
};

// Runs Check once in each locale of TOtherPointLocales, the process switched to it (TInLocale), and answers
// why a locale was left out, empty when none was: the test then skips saying so, having run what it could.
inline std::string InEveryOtherPointLocale(const std::function<void(const TLocale&)>& Check) {
  TOtherPointLocales locales;
  for (const TLocale& l : locales.All()) {
    SCOPED_TRACE(l.Name);
    TInLocale in(l);
    if (!in.Ok()) {
      ADD_FAILURE() << "setlocale refuses " << l.Name << ", which loaded before";
      continue;
    }
    Check(l);
  }
  return locales.Missing();
}

}  // namespace testlocale
