/*
 * Answers questions about the machine, user, locale, disks and files, starts programs, and turns
 * clock readings into records and texts. Some of the system questions have fixed answers; others
 * go to the C library, the environment or the registry. Two replaceable hooks, the 64-bit query
 * and the program launcher, are shared by the whole process, and the desktop and text editor
 * routines reach the launcher through LaunchProgram. Elapsed times are worked out in plain
 * seconds, with one pair of converters to and from the time record.
 */
#include "rtl/system_utils.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <link.h>
#include <locale.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "classlib/date_time.h"
#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/process.h"
#include "platform/reg_file.h"
#include "platform/registry.h"
#include "rtl/message_dialogs.h"
#include "rtl/number_format.h"

namespace rtl {

QL_DEFINE_CLASS(TNonRefCountedInterfacedObject, classlib::TNonCountedInterfacedObject)

// ---------------------------------------------------------------- the system

bool UnderWin2000() { return false; }
bool UnderXP() { return true; }
bool UnderVista() { return true; }
namespace {
// While this is empty Under64bitOS answers true. No lock guards it, so it must be set before other
// threads ask.
TUnder64bitOSQuery gUnder64bitOS;
}

bool Under64bitOS() { return gUnder64bitOS ? gUnder64bitOS() : true; }
void SetUnder64bitOSQuery(TUnder64bitOSQuery Query) { gUnder64bitOS = std::move(Query); }

uintptr_t GetClientModuleHandle() {
  // Asked once: the main program stays loaded, so its handle stays good (and asking the loader each time
  // costs a lock and a search).
  static void* const main = [] {
    void* handle = ::dlopen(nullptr, RTLD_LAZY);
    if (handle) ::dlclose(handle);
    return handle;
  }();
  return reinterpret_cast<uintptr_t>(main);
}

std::string GetServerFileName() {
  Dl_info info{};
  // The address of this very function lets the loader name the module that contains the code, be
  // it the program or a shared library.
  if (!::dladdr(reinterpret_cast<void*>(&GetServerFileName), &info) || !info.dli_fname) return {};
  char* resolved = ::realpath(info.dli_fname, nullptr);
  std::string name = resolved ? resolved : info.dli_fname;
  std::free(resolved);
  return name;
}

std::string ApplicationFileName() {
  // The program file of this process, asked of the system once.
  static const std::string name = [] {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating NUL, so the text is built from the returned length. The empty
    // name from a failed call is kept for good as well.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }();
  return name;
}

std::string GetServerName() { return classlib::ChangeFileExt(classlib::ExtractFileName(GetServerFileName()), ""); }

std::string ComputerName() {
  // gethostname may leave a shortened name unterminated; the last byte, zeroed here and withheld
  // from the call, ends it.
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string GetLocalComputerName() { return ComputerName(); }

std::string GetLocalUserName() {
  // The record belongs to the C library and later calls may overwrite it, so the name is copied
  // out at once. USER is the fallback for a user id without an entry.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  return GetEnvVar("USER");
}

namespace {
std::string RegisteredValue(const char* name) {
  try {
    platform::TRegistry reg(platform::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows NT\\CurrentVersion")) return {};
    // The type is checked first so that a value of another kind gives an empty text, as a key that
    // does not open or an exception does.
    return reg.GetDataType(name) == platform::rdString ? reg.ReadString(name) : std::string();
  } catch (const classlib::Exception&) {
    return {};
  }
}
}  // namespace

std::string GetRegisteredCompany() { return RegisteredValue("RegisteredOrganization"); }
std::string GetRegisteredOwner() { return RegisteredValue("RegisteredOwner"); }

std::string GetEnvVar(const std::string& VarName) {
  const char* v = VarName.empty() ? nullptr : std::getenv(VarName.c_str());
  return v ? v : "";
}

// S is tried as it stands, then behind each folder of the list. It is rewritten to the longer path
// only when a folder has the file, and otherwise keeps its value.
bool ExistInEnvVar(std::string& S, const std::string& EnvVar) {
  if (S.empty()) return false;
  if (classlib::FileExists(S)) return true;
  std::string list = GetEnvVar(EnvVar);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of(":;", start);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    std::string candidate = classlib::IncludeTrailingPathDelimiter(classlib::NativePath(folder)) + S;
    if (classlib::FileExists(candidate)) {
      S = candidate;
      return true;
    }
  }
  return false;
}

bool SystemUsesDoubleCharacters() { return false; }
std::string SystemResurcesPercent() { return "100.00%"; }

namespace {
// Free and total bytes of the file system that holds the current folder; false for any other drive.
bool DiskSpace(int drive, double& freeBytes, double& totalBytes) {
  struct statvfs st {};
  if (drive != 0 || ::statvfs(".", &st) != 0) return false;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Multiplying as double
  // avoids integer overflow: 1000 blocks of 4096 bytes give 4096000.
  freeBytes = static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize);
  totalBytes = static_cast<double>(st.f_blocks) * static_cast<double>(st.f_frsize);
  return true;
}
}  // namespace

double GetDiskFree(int Drive) {
  double freeBytes, totalBytes;
  return DiskSpace(Drive, freeBytes, totalBytes) ? freeBytes : -1;
}

std::string GetFreeDiskSpaceString(int DiskNumber) {
  // DiskSpace leaves both values untouched on failure, so the -1 set here is what gets formatted.
  double freeBytes = -1, totalBytes = -1;
  DiskSpace(DiskNumber, freeBytes, totalBytes);
  return ConvertDiskSizeToString(static_cast<int64_t>(freeBytes));
}

std::string GetDiskSizeString(int DiskNumber) {
  double freeBytes = -1, totalBytes = -1;
  DiskSpace(DiskNumber, freeBytes, totalBytes);
  return ConvertDiskSizeToString(static_cast<int64_t>(totalBytes));
}

int GetModuleUsage(uintptr_t Handle) {
  if (Handle == 0) return 0;
  void* main = reinterpret_cast<void*>(GetClientModuleHandle());
  if (!main) return 0;
  link_map* map = nullptr;
  // The result is 1 for a loaded module and 0 otherwise; it is no reference count.
  int found = 0;
  // Module handles are the loader's link-map entries: compare the handle with each of them, never use it.
  if (::dlinfo(main, RTLD_DI_LINKMAP, &map) == 0 && map) {
    while (map->l_prev) map = map->l_prev;
    for (; map; map = map->l_next)
      if (reinterpret_cast<uintptr_t>(map) == Handle) found = 1;
  }
  return found;
}

namespace {

struct TLocaleName {
  std::string Language, Country;
};

TLocaleName ProcessLocale() {
  std::string name;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    name = GetEnvVar(var);
    if (!name.empty()) break;
  }
  // Codeset and modifier are cut off: "de_CH.UTF-8" gives language "de" and country "CH", while a
  // bare "de" leaves the country empty.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return {"en", "US"};
  size_t underscore = name.find('_');
  TLocaleName l;
  l.Language = classlib::LowerCase(name.substr(0, underscore));
  if (underscore != std::string::npos) l.Country = classlib::UpperCase(name.substr(underscore + 1));
  return l;
}

struct TLcid {
  const char* Language;
  const char* Country;  // "" for the language's default
  int32_t Lcid;
};

// The Windows locale identifiers of the languages and countries the product is used in.
const TLcid kLcids[] = {
    {"en", "", 0x0409}, {"en", "US", 0x0409}, {"en", "GB", 0x0809}, {"en", "AU", 0x0C09}, {"en", "CA", 0x1009},
    {"en", "NZ", 0x1409}, {"en", "IE", 0x1809}, {"de", "", 0x0407}, {"de", "DE", 0x0407}, {"de", "CH", 0x0807},
    {"de", "AT", 0x0C07}, {"fr", "", 0x040C}, {"fr", "FR", 0x040C}, {"fr", "BE", 0x080C}, {"fr", "CA", 0x0C0C},
    {"fr", "CH", 0x100C}, {"it", "", 0x0410}, {"it", "CH", 0x0810}, {"es", "", 0x0C0A}, {"es", "MX", 0x080A},
    {"pt", "", 0x0416}, {"pt", "BR", 0x0416}, {"pt", "PT", 0x0816}, {"nl", "", 0x0413}, {"nl", "BE", 0x0813},
    {"ja", "", 0x0411}, {"ko", "", 0x0412}, {"zh", "", 0x0804}, {"zh", "CN", 0x0804}, {"zh", "TW", 0x0404},
    {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004}, {"ru", "", 0x0419}, {"pl", "", 0x0415}, {"cs", "", 0x0405},
    {"sv", "", 0x041D},
};

}  // namespace

int32_t GetSystemLocaleID() {
  TLocaleName l = ProcessLocale();
  // An exact pair wins, then the language's row with the empty country, then this value. So de_LU,
  // which has no row, gives 0x0407, and a language outside the table gives 0x0409.
  int32_t languageDefault = 0x0409;
  bool languageKnown = false;
  for (const TLcid& e : kLcids) {
    if (l.Language != e.Language) continue;
    if (l.Country == e.Country) return e.Lcid;
    if (!*e.Country && !languageKnown) {
      languageDefault = e.Lcid;
      languageKnown = true;
    }
  }
  return languageDefault;
}

// The low ten bits hold the primary language without the regional part: 0x0807 and 0x0407 both
// give 0x0007.
int32_t GetLocaleID() { return GetSystemLocaleID() & 0x03FF; }

std::string GetLocaleData() { return ProcessLocale().Country; }

// With no locale set the country defaults to US and this is true; a bare "en" has no country and
// gives false.
bool CurrentLocaleIsUS() { return classlib::SameText(GetLocaleData(), "US"); }

std::string GetLocaleDecimalSeparator() {
  std::string name;
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    name = GetEnvVar(var);
    if (!name.empty()) break;
  }
  if (name.empty()) return ".";
  // A locale object of its own: the process's C locale (setlocale) is never touched.
  locale_t numeric = ::newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(0));
  if (!numeric) return ".";
  // The text is copied out before freelocale, since the returned pointer belongs to the locale
  // object.
  std::string separator = ::nl_langinfo_l(RADIXCHAR, numeric);
  ::freelocale(numeric);
  return separator.empty() ? "." : separator;
}

uint64_t GetFileVersion(const std::string& FileName) {
  // a FIFO is never waited for
  std::string name = classlib::NativePath(FileName);
  // The file is opened just to prove that it can be read: failure raises, with a separate message
  // for something that is no regular file, and success gives 0 whatever the file holds.
  int fd = classlib::OpenIfRegular(name, O_RDONLY);
  if (fd == classlib::kNotRegularFile) throw classlib::EFOpenError(classlib::NotRegularOpenText(name));
  if (fd < 0) classlib::RaiseLastOSError();
  ::close(fd);
  return 0;
}

// ---------------------------------------------------------------- starting programs

namespace {
// Both RunSystemCommand routines end here. True means the program was started and detached; its
// exit code is not seen.
bool StartDetached(const std::string& commandLine, const char* searchPath) {
  std::vector<std::string> argv = platform::SplitCommandLine(commandLine);
  if (argv.empty() || argv[0].empty()) return false;
  platform::TSpawnOptions options;
  options.Program = argv[0];
  options.Arguments.assign(argv.begin() + 1, argv.end());
  if (searchPath) options.SearchPath = searchPath;
  try {
    platform::TProcess::Spawn(options)->Detach();
    return true;
  } catch (const classlib::Exception&) {
    return false;
  }
}
}  // namespace

bool RunSystemCommand(const std::string& CommandLine) { return StartDetached(CommandLine, nullptr); }

bool RunSystemCommandInSystemDirectory(const std::string& CommandLine) {
  return StartDetached(CommandLine, "/usr/local/bin:/usr/bin:/bin");
}

namespace {
TProgramLauncher gLauncher;
}

bool LaunchProgram(const std::vector<std::string>& Argv) {
  // An installed launcher replaces the whole routine, including the check for an empty command, so
  // it must cope with an empty Argv.
  if (gLauncher) return gLauncher(Argv);
  if (Argv.empty() || Argv[0].empty()) return false;
  platform::TSpawnOptions options;
  // The words are passed on as given, without splitting, so a file name with blanks stays one
  // argument.
  options.Program = Argv[0];
  options.Arguments.assign(Argv.begin() + 1, Argv.end());
  try {
    platform::TProcess::Spawn(options)->Detach();
    return true;
  } catch (const classlib::Exception&) {
    return false;
  }
}

// Setting an empty launcher brings the built-in start back.
void SetProgramLauncher(TProgramLauncher Launcher) { gLauncher = std::move(Launcher); }

bool OpenWithDesktopHandler(const std::string& Target) { return LaunchProgram({"xdg-open", Target}); }

void LowLevelRunTextEditorWithFile(const std::string& FileName) { OpenWithDesktopHandler(FileName); }

// No program is started: exactly "/s" and a file name are accepted, and the file goes to
// ImportRegFile. Other parameters or a failed import give false.
bool RunRegEdit(const std::string& AParameters) {
  std::vector<std::string> args = platform::SplitCommandLine(AParameters);
  if (args.size() != 2 || !classlib::SameText(args[0], "/s") || args[1].empty()) return false;
  try {
    platform::ImportRegFile(classlib::NativePath(args[1]));
    return true;
  } catch (const classlib::Exception&) {
    return false;
  }
}

void UnloadDll(const std::string& DllName) {
  if (DllName.empty()) return;
  // RTLD_NOLOAD finds the library without loading it but still adds a reference. With one holder
  // the count goes 1, 2, 1, 0, so the second dlclose gives up that holder's reference, and the
  // holder must not close it again.
  void* handle = ::dlopen(DllName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return;  // not loaded: nothing to do
  ::dlclose(handle);    // the reference the lookup took
  if (::dlclose(handle) == 0)
    AddShutdownMessage("Unloaded " + DllName);
  else
    AddShutdownMessage("FAILED to unload " + DllName);
}

classlib::IPtr<classlib::IInterfaceList> CreateInterfaceList() {
  return classlib::MakeInterfaced<classlib::TInterfaceList>();
}

// ---------------------------------------------------------------- time

uint64_t GetMilliSecondTime() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is changed. Its start point is arbitrary,
  // so only the difference between two readings means something.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void WaitMilliSecondDelay(int32_t N) {
  if (N > 0) std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(N));
}

void WaitMS(int32_t N) { WaitMilliSecondDelay(N); }

void GetCurrentTimeRec(TTimeRecord& TimeRecord) {
  int h, n, s, z;
  classlib::DecodeTime(classlib::Now(), h, n, s, z);
  TimeRecord = {static_cast<uint16_t>(h), static_cast<uint16_t>(n), static_cast<uint16_t>(s),
                static_cast<uint16_t>(z)};
}

void GetCurrentDate(TDateRecord& DateRecord) {
  int y, m, d;
  classlib::DecodeDate(classlib::Now(), y, m, d);
  DateRecord = {static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d)};
}

void TimeRecordToSeconds(const TTimeRecord& TimeRecord, int32_t& Seconds) {
  Seconds = TimeRecord.Hour * 3600 + TimeRecord.Minute * 60 + TimeRecord.Second;
}

void SecondsToTimeRecord(TTimeRecord& TimeRecord, int32_t Seconds) {
  if (Seconds < 0) Seconds = 0;
  int32_t hours = Seconds / 3600;
  // INT32_MAX seconds are 596523 hours, more than the 16-bit field holds, so the hours stop at
  // 65535. MSec is not written here and keeps the caller's value.
  TimeRecord.Hour = static_cast<uint16_t>(hours > 65535 ? 65535 : hours);
  TimeRecord.Minute = static_cast<uint16_t>(Seconds % 3600 / 60);
  TimeRecord.Second = static_cast<uint16_t>(Seconds % 60);
}

void GetElapsedTime(const TTimeRecord& Start, const TTimeRecord& Stop, TTimeRecord& Elapsed) {
  int32_t a, b;
  TimeRecordToSeconds(Start, a);
  TimeRecordToSeconds(Stop, b);
  int32_t d = b - a;
  // A Stop earlier than Start is read as past midnight: 23:59:50 to 00:00:10 is 10 - 86390 + 86400
  // = 20 seconds.
  if (b < a) d += 86400;
  SecondsToTimeRecord(Elapsed, d);
}

void GetElapsedTimeDate(const TTimeRecord& Start, const TTimeRecord& Stop, TTimeRecord& Elapsed,
                        const TDateRecord& StartDate, const TDateRecord& StopDate) {
  classlib::TDateTime d1 = 0, d2 = 0;
  int64_t days = 0;
  if (classlib::TryEncodeDate(StartDate.Year, StartDate.Month, StartDate.Day, d1) &&
      classlib::TryEncodeDate(StopDate.Year, StopDate.Month, StopDate.Day, d2))
    days = static_cast<int64_t>(d2 - d1);
  int32_t a, b;
  TimeRecordToSeconds(Start, a);
  TimeRecordToSeconds(Stop, b);
  // Whole days already carry the midnight crossings: 23:00 to 01:00 two dates later is 172800 +
  // 3600 - 82800 = 93600 seconds, or 26 hours. The extra day below is therefore added only when
  // days is 0, as it also is after an invalid date.
  int64_t total = days * 86400 + (b - a);
  if (days == 0 && b < a) total += 86400;
  if (total > INT32_MAX) total = INT32_MAX;
  // The limits are applied before the narrowing cast. A negative total, as from a Stop date before
  // the Start date, ends as zero in SecondsToTimeRecord.
  SecondsToTimeRecord(Elapsed, static_cast<int32_t>(total < INT32_MIN ? INT32_MIN : total));
}

std::string TimeString(const TTimeRecord& TimeRecord) {
  int ms = TimeRecord.MSec, s = TimeRecord.Second, m = TimeRecord.Minute, h = TimeRecord.Hour;
  // Excess is carried upward so that each part fits a clock time: 23:59:60 becomes 24:00:00 and,
  // with whole days dropped, 00:00:00.
  s += ms / 1000;
  ms %= 1000;
  m += s / 60;
  s %= 60;
  h += m / 60;
  m %= 60;
  h %= 24;
  return classlib::TimeToStr(classlib::EncodeTime(h, m, s, ms));
}

std::string TimeString_Elapsed(const TTimeRecord& TimeRecord) {
  // Hours are padded to two digits but not wrapped at 24, so 100 hours show as "100:00:00".
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string s = two(TimeRecord.Hour) + ":" + two(TimeRecord.Minute) + ":" + two(TimeRecord.Second);
  if (s.size() < 8) s.append(8 - s.size(), ' ');
  return s;
}

std::string DateString(const TDateRecord& DateRecord) {
  classlib::TDateTime d;
  if (!classlib::TryEncodeDate(DateRecord.Year, DateRecord.Month, DateRecord.Day, d)) return {};
  return classlib::DateToStr(d);
}

std::string GetFileDateString(const std::string& FileName) {
  classlib::TDateTime age;
  // A file whose age cannot be read gets today's date.
  return classlib::DateToStr(classlib::FileAge(FileName, age) ? age : classlib::Date());
}

std::string GetCurrentDateString() { return classlib::DateToStr(classlib::Date()); }
std::string GetCurrentTimeString() { return classlib::TimeToStr(classlib::Time()); }

std::string GetDateAndTimeStamp() {
  // Date and time come from a single reading, so the stamp cannot mix two days around midnight. A
  // time such as "12:30:05" turns into "12-30-05" below.
  classlib::TDateTime now = classlib::Now();
  std::string date = classlib::DateToStr(now), time = classlib::TimeToStr(now);
  for (std::string* part : {&date, &time})
    for (char& c : *part)
      if (std::string_view("*/:<>?\\|").find(c) != std::string_view::npos) c = '-';
  return date + " " + time;
}

std::string MakeDateAndTimeStampedFileName(const std::string& FileName) {
  // The stamp goes between name and extension: "report.txt" becomes "report", a blank, the stamp
  // and ".txt".
  return classlib::ChangeFileExt(FileName, "") + " " + GetDateAndTimeStamp() + classlib::ExtractFileExt(FileName);
}

}  // namespace rtl
