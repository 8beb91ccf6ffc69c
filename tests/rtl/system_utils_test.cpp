#include "rtl/system_utils.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "classlib/date_time.h"
#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "platform/registry.h"
#include "platform/registry_store.h"
#include "rtl/file_utils.h"
#include "rtl/host_api.h"
#include "tests/support/wait_until.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

class IFoo : public classlib::IInterface {
 public:
  // Supports and QueryInterface find the interface by this ID.
  QL_INTERFACE_ID("{6B1C1C5E-2F1B-4B8E-9D1A-0C6E3D9A7F11}")
  virtual int Value() = 0;

 protected:
  // Protected and not virtual: nobody can delete the object through an IFoo pointer, so its
  // lifetime stays with whoever owns the implementing object.
  ~IFoo() = default;
};

class TFoo : public TNonRefCountedInterfacedObject, public IFoo {
  QL_IMPLEMENT_IINTERFACE(TNonRefCountedInterfacedObject, IFoo)
 public:
  int Value() override { return 42; }
};

// Sets an environment variable for one scope.
class TEnv {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned. A
  // null value removes the variable for the scope.
  TEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old, FHad = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~TEnv() {
    if (FHad)
      setenv(FName.c_str(), FOld.c_str(), 1);
    else
      unsetenv(FName.c_str());
  }

 private:
  std::string FName, FOld;
  // Tells a variable that was empty from one that was not set, so the destructor restores the
  // right one of the two.
  bool FHad = false;
};

std::string TempDir() {
  // A writable array, because mkdtemp replaces the X characters in place. The caller removes the
  // directory.
  char tmpl[] = "/tmp/quill-sys-XXXXXX";
  return mkdtemp(tmpl);
}

}  // namespace

TEST(NonRefCountedInterfacedObject, CountsNothingAndAnswersItsInterfaces) {
  TFoo foo;
  EXPECT_EQ(foo.AddRef(), 1);
  EXPECT_EQ(foo.Release(), 1);
  EXPECT_EQ(foo.Release(), 1);  // never frees: its owner does
  {
    // p drops its reference at the end of this scope, yet foo lives on the stack and is used again
    // below.
    auto p = classlib::Supports<IFoo>(static_cast<IFoo*>(&foo));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Value(), 42);
  }
  // Starts out non-null so that the failing query can be seen to clear it.
  void* out = &foo;
  EXPECT_EQ(foo.QueryInterface(classlib::IInterfaceList::IID, &out), classlib::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(foo.QueryInterface(classlib::IInterface::IID, &out), classlib::S_OK);
  EXPECT_TRUE(foo.InheritsFromName("TNonRefCountedInterfacedObject"));
}

TEST(InterfaceList, HoldsReferences) {
  auto list = CreateInterfaceList();
  auto a = classlib::MakeInterfaced<classlib::TInterfaceList>();
  auto b = classlib::MakeInterfaced<classlib::TInterfaceList>();
  EXPECT_EQ(list->Add(a.Get()), 0);
  EXPECT_EQ(list->Add(b.Get()), 1);
  // One reference is held by a, the other by the list.
  EXPECT_EQ(a->RefCount(), 2);
  EXPECT_EQ(list->IndexOf(b.Get()), 1);
  list->Exchange(0, 1);
  EXPECT_EQ(list->First().Get(), static_cast<classlib::IInterface*>(b.Get()));
  // Answers the index the entry had, which is 1 after the exchange, or -1 for an entry that is not
  // there.
  EXPECT_EQ(list->Remove(a.Get()), 1);
  EXPECT_EQ(list->Remove(a.Get()), -1);
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_THROW(list->Get(5), classlib::EListError);
  list->Clear();
  EXPECT_EQ(b->RefCount(), 1);
  // An empty list answers an empty reference here, whereas Get with a bad index throws.
  EXPECT_FALSE(list->Last());
}

TEST(SystemQueries, FixedAnswers) {
  EXPECT_FALSE(UnderWin2000());
  EXPECT_TRUE(UnderXP());
  EXPECT_TRUE(UnderVista());
  EXPECT_TRUE(Under64bitOS());
  // The query is a global hook; passing an empty function brings the built-in answer back.
  SetUnder64bitOSQuery([] { return false; });
  EXPECT_FALSE(Under64bitOS());
  SetUnder64bitOSQuery({});
  EXPECT_TRUE(Under64bitOS());
  EXPECT_FALSE(SystemUsesDoubleCharacters());
  EXPECT_EQ(SystemResurcesPercent(), "100.00%");
  EXPECT_FALSE(RunRegEdit("/s x.reg"));
}

TEST(SystemQueries, ModuleAndMachine) {
  std::string self = GetServerFileName();
  EXPECT_EQ(self.front(), '/');
  // This is the name of the test program itself, so renaming that program means changing this
  // line.
  EXPECT_EQ(GetServerName(), "test_rtl");
  uintptr_t main = GetClientModuleHandle();
  EXPECT_NE(main, 0u);
  EXPECT_EQ(GetModuleUsage(main), 1);
  // RTLD_NOLOAD gives a handle only if the library is already loaded. It still takes a reference,
  // which dlclose returns below.
  void* z = dlopen("libz.so.1", RTLD_LAZY | RTLD_NOLOAD);  // linked into the library
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(GetModuleUsage(reinterpret_cast<uintptr_t>(z)), 1);
  dlclose(z);
  // An address that belongs to no module handle must give 0 rather than a crash.
  int local = 0;
  EXPECT_EQ(GetModuleUsage(reinterpret_cast<uintptr_t>(&local)), 0);
  EXPECT_EQ(GetModuleUsage(0), 0);
  EXPECT_FALSE(ComputerName().empty());
  EXPECT_EQ(GetLocalComputerName(), ComputerName());
  EXPECT_FALSE(GetLocalUserName().empty());
}

TEST(SystemQueries, RegisteredOwnerComesFromTheRegistryStore) {
  std::string dir = TempDir();
  TEnv env("QUILLMARK_REGISTRY", dir.c_str());
  // Needed after the variable changes, or content read from the former store could still answer.
  platform::ClearRegistryCache();
  EXPECT_EQ(GetRegisteredOwner(), "");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next query. Each root key has its own .ini file, with the key path as section name.
  std::ofstream(dir + "/HKEY_LOCAL_MACHINE.ini")
      << "[Software\\Microsoft\\Windows NT\\CurrentVersion]\nRegisteredOwner=Ada Lovelace\n";
  EXPECT_EQ(GetRegisteredOwner(), "Ada Lovelace");
  EXPECT_EQ(GetRegisteredCompany(), "");
  // Opening the file again empties it first. The change has to be noticed without clearing the
  // cache.
  std::ofstream(dir + "/HKEY_LOCAL_MACHINE.ini") << "broken line\n";
  EXPECT_EQ(GetRegisteredOwner(), "");  // a malformed store reads as nothing here
  platform::ClearRegistryCache();
  fs::remove_all(dir);
}

TEST(SystemQueries, EnvironmentAndSearch) {
  std::string longValue(1000, 'v');
  TEnv env("QUILL_TEST_LONG", longValue.c_str());
  EXPECT_EQ(GetEnvVar("QUILL_TEST_LONG"), longValue);  // the whole value
  EXPECT_EQ(GetEnvVar("QUILL_TEST_UNSET_VARIABLE"), "");

  std::string dir = TempDir();
  std::ofstream(dir + "/tool.cfg") << "x";
  // The list mixes ":" and ";" as separators, and the matching directory ends in a backslash,
  // which must come out as a single slash.
  std::string list = "/nonexistent:" + dir + "\\;/also/missing";
  TEnv path("QUILL_TEST_PATH", list.c_str());
  std::string s = "tool.cfg";
  EXPECT_TRUE(ExistInEnvVar(s, "QUILL_TEST_PATH"));
  EXPECT_EQ(s, dir + "/tool.cfg");
  s = "other.cfg";
  // A failed search leaves the name as it was.
  EXPECT_FALSE(ExistInEnvVar(s, "QUILL_TEST_PATH"));
  EXPECT_EQ(s, "other.cfg");
  s = dir + "/tool.cfg";
  EXPECT_TRUE(ExistInEnvVar(s, "QUILL_TEST_UNSET_VARIABLE"));  // found under its own name
  fs::remove_all(dir);
}

TEST(SystemQueries, Locale) {
  // Both are removed because the row with an empty LC_ALL would otherwise fall through to the
  // machine's own settings.
  TEnv messages("LC_MESSAGES", nullptr);
  TEnv lang("LANG", nullptr);
  struct Case {
    const char* Setting;
    // A known language with an unlisted region gets its default, as de_LU gives 0x0407; an unknown
    // language gets 0x0409. The country is taken from the name on its own, so xx_YY still answers
    // "YY".
    int32_t Lcid;
    const char* Country;
  } cases[] = {{"C", 0x0409, "US"},          {"POSIX", 0x0409, "US"},         {"", 0x0409, "US"},
               {"de_CH.UTF-8", 0x0807, "CH"}, {"de_LU.UTF-8", 0x0407, "LU"},   {"fr", 0x040C, ""},
               {"en_GB@euro", 0x0809, "GB"},  {"xx_YY.UTF-8", 0x0409, "YY"},  {"ja_JP.eucJP", 0x0411, "JP"}};
  for (const auto& c : cases) {
    TEnv all("LC_ALL", c.Setting);
    EXPECT_EQ(GetSystemLocaleID(), c.Lcid) << c.Setting;
    // The low ten bits are the primary language: 0x0807 & 0x3FF is 7, German.
    EXPECT_EQ(GetLocaleID(), c.Lcid & 0x3FF) << c.Setting;
    EXPECT_EQ(GetLocaleData(), c.Country) << c.Setting;
    EXPECT_EQ(CurrentLocaleIsUS(), std::string(c.Country) == "US") << c.Setting;
  }
}

// The separator of the locale the settings name for numbers: LC_ALL before LC_NUMERIC before LANG; "." for the
// C locale and for one the system does not have.
TEST(SystemQueries, TheLocalesDecimalSeparator) {
  const struct {
    const char *All, *Numeric, *Lang, *Want;
  } cases[] = {
      {"de_DE.UTF-8", nullptr, nullptr, ","}, {"C", "de_DE.UTF-8", nullptr, "."},
      {nullptr, "de_DE.UTF-8", "C", ","},     {nullptr, nullptr, "de_DE.UTF-8", ","},
      {nullptr, "C.UTF-8", "de_DE.UTF-8", "."}, {"xx_YY.UTF-8", nullptr, nullptr, "."},
      {nullptr, nullptr, nullptr, "."},       {"", nullptr, "de_DE.UTF-8", ","},
  };
  for (const auto& c : cases) {
    // An empty LC_ALL counts as not set, as the last row shows. The rows that want a comma need
    // de_DE.UTF-8 installed.
    TEnv all("LC_ALL", c.All), numeric("LC_NUMERIC", c.Numeric), lang("LANG", c.Lang);
    EXPECT_EQ(GetLocaleDecimalSeparator(), c.Want) << (c.All ? c.All : "-") << " " << (c.Numeric ? c.Numeric : "-");
  }
}

TEST(SystemQueries, DisksAndVersions) {
  EXPECT_GE(GetDiskFree(0), 0);
  EXPECT_EQ(GetDiskFree(3), -1);
  // The failure value is formatted like any other number.
  EXPECT_EQ(GetDiskSizeString(3), "-1 Bytes");
  std::string size = GetDiskSizeString(0);
  EXPECT_TRUE(size.ends_with(" GB") || size.ends_with(" MB") || size.ends_with(" KB")) << size;
  // A file without version information answers 0, while a missing file throws.
  EXPECT_EQ(GetFileVersion(GetServerFileName()), 0u);
  EXPECT_THROW(GetFileVersion("/nonexistent/file.dll"), classlib::EOSError);
}

TEST(Processes, CommandsRunWithoutAShell) {
  std::string dir = TempDir();
  // The blank and the semicolon belong to the file name; the quotes around it in the command keep
  // it in one piece.
  std::string marker = dir + "/made it; rm -rf x";
  EXPECT_TRUE(RunSystemCommand("touch \"" + marker + "\""));
  EXPECT_TRUE(RunSystemCommandInSystemDirectory("touch \"" + marker + "2\""));
  // The commands are not waited for, so the files are polled for up to 500 * 10 ms, five seconds.
  for (int i = 0; i < 500 && !(fs::exists(marker) && fs::exists(marker + "2")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(marker));  // one argument, the semicolon included
  EXPECT_TRUE(fs::exists(marker + "2"));
  // A program that cannot be found is reported by the call itself, not lost in the started
  // process.
  EXPECT_FALSE(RunSystemCommand("quill-no-such-program-xyz arg"));
  EXPECT_FALSE(RunSystemCommand(""));
  fs::remove_all(dir);
}

TEST(Processes, DesktopHandlerGetsThePathAsOneArgument) {
  std::string dir = TempDir();
  std::string script = dir + "/xdg-open";
  // Writes its first argument, without a line end, into "opened" beside the script, so the file
  // content is exactly the path that was handed over.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n";
  fs::permissions(script, fs::perms::owner_all);
  // The scratch directory comes first so that this script is found before an installed xdg-open.
  // The rest of PATH stays because the script itself calls dirname.
  std::string path = dir + ":" + GetEnvVar("PATH");
  TEnv env("PATH", path.c_str());
  std::string folder = dir + "/a folder; $(x)";
  fs::create_directory(folder);
  EXPECT_TRUE(rtl::OpenFolder(folder, 0));
  std::string got;
  for (int i = 0; i < 500 && got != folder; ++i) {  // the handler runs on its own: wait for its answer
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir + "/opened");
    // The file may be read while it is still empty or half written, so the loop goes on until the
    // whole path is there.
    got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(got, folder);
  EXPECT_FALSE(rtl::OpenFolder("", 0));
  // nothing there: no handler is started
  fs::remove(dir + "/opened");
  EXPECT_FALSE(rtl::OpenFolder(dir + "/no such folder", 0));
  // a relative name that begins with "-" reaches the handler as a name, not as an option
  fs::create_directory(dir + "/-x");
  // The relative name needs the scratch directory as current directory, which is process-wide and
  // has to be put back.
  const std::string cwd = classlib::GetCurrentDir();
  ASSERT_TRUE(classlib::SetCurrentDir(dir));
  EXPECT_TRUE(rtl::OpenFolder("-x", 0));
  ASSERT_TRUE(classlib::SetCurrentDir(cwd));
  EXPECT_TRUE(testwait::WaitUntil([&] {
    std::ifstream in(dir + "/opened");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == "./-x";
  }));
  fs::remove_all(dir);
}

namespace {
// The host function is a plain function pointer and cannot carry state, so its messages are
// collected in this static list.
std::vector<std::string>& ShutdownMessages() {
  static std::vector<std::string> messages;
  return messages;
}
void CaptureShutdownMessage(const char* s) { ShutdownMessages().push_back(s); }
}  // namespace

TEST(Processes, UnloadDllReportsToTheHost) {
  // The empty module name stands for the host. All other exports are answered with null.
  SetExportResolver([](const std::string& module, const std::string& name) -> void* {
    if (module.empty() && name == "ClientAPI_AddShutdownMessage")
      return reinterpret_cast<void*>(&CaptureShutdownMessage);
    return nullptr;
  });
  // The order matters: the resolver is in place first, then the former binding is dropped, and
  // only then are the procedures bound through the new resolver.
  ResetHostApiBinding();
  SetAllClientApiProcedures();
  ShutdownMessages().clear();

  UnloadDll("libquill-not-loaded.so");
  EXPECT_TRUE(ShutdownMessages().empty());
  // There is no dlclose for this handle: UnloadDll gives the reference back.
  void* lib = dlopen("libpcre2-8.so.0", RTLD_LAZY);
  if (lib) {
    UnloadDll("libpcre2-8.so.0");
    EXPECT_EQ(ShutdownMessages(), std::vector<std::string>{"Unloaded libpcre2-8.so.0"});
    // RTLD_NOLOAD loads nothing, so null shows that the library has really left the process.
    EXPECT_EQ(dlopen("libpcre2-8.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
  }

  SetExportResolver({});
  ResetHostApiBinding();
  // GTEST_SKIP returns from the test, so it has to follow the clean-up.
  if (!lib) GTEST_SKIP() << "libpcre2-8.so.0 is not installed";
}

TEST(Times, RecordsAndElapsedTimes) {
  using TR = TTimeRecord;
  int32_t secs = 0;
  // 1 * 3600 + 2 * 60 + 3 = 3723; the 999 milliseconds are dropped, not rounded up.
  TimeRecordToSeconds(TR{1, 2, 3, 999}, secs);
  EXPECT_EQ(secs, 3723);
  // 77 is a marker: SecondsToTimeRecord must leave the milliseconds alone.
  TR r{0, 0, 0, 77};
  SecondsToTimeRecord(r, 3723);
  EXPECT_EQ(r.Hour * 10000 + r.Minute * 100 + r.Second, 10203);
  EXPECT_EQ(r.MSec, 77);
  // Negative seconds are taken as zero.
  SecondsToTimeRecord(r, -5);
  EXPECT_EQ(r.Hour + r.Minute + r.Second, 0);

  // A stop earlier than the start counts as the next day: from 23:00 to 01:00 is two hours.
  struct Case {
    TR Start, Stop;
    const char* Elapsed;
  } cases[] = {{{23, 0, 0, 0}, {1, 0, 0, 0}, "02:00:00"},
               {{10, 0, 0, 0}, {11, 30, 15, 0}, "01:30:15"},
               {{10, 0, 0, 0}, {10, 0, 0, 0}, "00:00:00"}};
  for (const auto& c : cases) {
    TR e;
    GetElapsedTime(c.Start, c.Stop, e);
    EXPECT_EQ(TimeString_Elapsed(e), c.Elapsed);
  }
  // With dates the hours run on past 24. February 28 to March 1 is 48 hours because 2024 is a leap
  // year, and an earlier stop on the same date still counts as past midnight.
  struct DateCase {
    TR Start, Stop;
    TDateRecord StartDate, StopDate;
    const char* Elapsed;
  } dates[] = {
      {{10, 0, 0, 0}, {11, 0, 0, 0}, {2024, 1, 1}, {2024, 1, 2}, "25:00:00"},
      {{23, 0, 0, 0}, {1, 0, 0, 0}, {2023, 12, 31}, {2024, 1, 1}, "02:00:00"},
      {{23, 0, 0, 0}, {1, 0, 0, 0}, {2024, 1, 1}, {2024, 1, 1}, "02:00:00"},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, {2024, 2, 28}, {2024, 3, 1}, "48:00:00"},
      {{0, 0, 0, 0}, {4, 0, 0, 0}, {2024, 1, 1}, {2024, 1, 5}, "100:00:00"},
  };
  for (const auto& c : dates) {
    TR e;
    GetElapsedTimeDate(c.Start, c.Stop, e, c.StartDate, c.StopDate);
    EXPECT_EQ(TimeString_Elapsed(e), c.Elapsed);
  }
  EXPECT_EQ(TimeString_Elapsed(TR{0, 0, 5, 0}), "00:00:05");
  // Hours are not cut to two digits: "100:00:00" has nine characters.
  EXPECT_EQ(TimeString_Elapsed(TR{100, 0, 0, 0}).size(), 9u);
}

TEST(Times, TextsAndStamps) {
  // The format settings are global, so they are saved here, set to defaults to be independent of
  // the machine, and restored on the last line.
  classlib::TFormatSettings saved = classlib::FormatSettings();
  classlib::FormatSettings() = classlib::TFormatSettings{};
  // 1500 ms carry one second, 59 + 1 carries a minute, that carries an hour, and 26 modulo 24 is
  // 2.
  EXPECT_EQ(TimeString(TTimeRecord{25, 59, 59, 1500}), "02:00:00");  // carried over, hour modulo 24
  EXPECT_EQ(DateString(TDateRecord{2024, 5, 17}), "2024-05-17");
  // 2023 has no February 29; an impossible date gives an empty text.
  EXPECT_EQ(DateString(TDateRecord{2023, 2, 29}), "");

  // A locale's formats with slashes and colons never reach a file name.
  classlib::FormatSettings().DateSeparator = '/';
  classlib::FormatSettings().ShortDateFormat = "mm/dd/yyyy";
  classlib::FormatSettings().LongTimeFormat = "hh:nn:ss";
  std::string stamp = GetDateAndTimeStamp();
  EXPECT_EQ(stamp.find_first_of("*/:<>?\\|"), std::string::npos) << stamp;
  // Ten characters of date, a blank and eight of time make 19.
  ASSERT_EQ(stamp.size(), 19u) << stamp;
  EXPECT_EQ(stamp[2], '-');
  EXPECT_EQ(stamp[10], ' ');
  EXPECT_EQ(stamp[13], '-');
  std::string stamped = MakeDateAndTimeStampedFileName("/p/report.txt");
  EXPECT_EQ(stamped.substr(0, 10), "/p/report ");
  EXPECT_EQ(stamped.substr(stamped.size() - 4), ".txt");
  EXPECT_EQ(stamped.size(), 10 + 19 + 4u);

  std::string dir = TempDir();
  std::string f = dir + "/dated";
  std::ofstream(f) << "x";
  timespec times[2] = {{1715953530, 0}, {1715953530, 0}};  // 2024-05-17 13:45:30 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  {
    TEnv tz("TZ", "UTC0");
    // Makes the C library take over the changed TZ; the second call below does the same once the
    // old value is back.
    tzset();
    EXPECT_EQ(GetFileDateString(f), "05/17/2024");
    // For a missing file today's date is the answer.
    EXPECT_EQ(GetFileDateString(dir + "/missing"), GetCurrentDateString());
  }
  tzset();
  fs::remove_all(dir);
  classlib::FormatSettings() = saved;
}

TEST(Times, WaitBlocksForTheDelay) {
  uint64_t start = GetMilliSecondTime();
  WaitMS(20);
  // Only a lower bound is checked, since a sleep may last longer than asked.
  EXPECT_GE(GetMilliSecondTime() - start, 20u);
  TTimeRecord now;
  GetCurrentTimeRec(now);
  EXPECT_LT(now.Hour, 24);
  TDateRecord today;
  GetCurrentDate(today);
  EXPECT_GE(today.Year, 2024);
}

TEST(Processes, RunRegEditImportsSilentlyIntoTheStore) {
  std::string dir = TempDir();
  TEnv env("QUILLMARK_REGISTRY", dir.c_str());
  platform::ClearRegistryCache();
  // The store before the import: Old is to vanish as a whole, while Keep loses one value and
  // retains the other.
  std::ofstream(dir + "/HKEY_CURRENT_USER.ini") << "[Software\\Quorin\\Old]\nx=1\n[Software\\Quorin\\Keep]\nGone=bye\nStay=here\n";
  // In this format "@" is the default value of a key, a backslash in a text is doubled, and dword
  // digits are hexadecimal, so 0000000a is 10. A minus before a key deletes the key, and "=-"
  // deletes a value.
  std::ofstream(dir + "/in.reg") << "REGEDIT4\n\n"
                                    "[HKEY_CURRENT_USER\\Software\\Quorin\\New]\n"
                                    "@=\"default\"\n"
                                    "\"Folder\"=\"C:\\\\Quorin\\\\Bin\"\n"
                                    "\"Level\"=dword:0000000a\n"
                                    "[-HKEY_CURRENT_USER\\Software\\Quorin\\Old]\n"
                                    "[HKEY_CURRENT_USER\\Software\\Quorin\\Keep]\n"
                                    "\"Gone\"=-\n"
                                    "[HKEY_LOCAL_MACHINE\\Software\\Quorin]\n"
                                    "\"Owner\"=\"Ada\"\n";
  ASSERT_TRUE(RunRegEdit("/s \"" + dir + "/in.reg\""));

  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Quorin\\New"));
  EXPECT_EQ(reg.ReadString(""), "default");
  EXPECT_EQ(reg.ReadString("Folder"), "C:\\Quorin\\Bin");
  EXPECT_EQ(reg.ReadInteger("Level"), 10);
  // The leading backslash names the path from the root key, although another key is open.
  EXPECT_FALSE(reg.KeyExists("\\Software\\Quorin\\Old"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Quorin\\Keep"));
  EXPECT_FALSE(reg.ValueExists("Gone"));
  EXPECT_EQ(reg.ReadString("Stay"), "here");
  // The file also writes below a second root key, which is stored separately and opened by name
  // here.
  platform::TRegistry machine(platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(machine.OpenKeyReadOnly("Software\\Quorin"));
  EXPECT_EQ(machine.ReadString("Owner"), "Ada");

  // A fault on the last line: nothing of the file is stored.
  auto storeText = [&] {
    // Read in binary so that the comparison below covers every byte of the store.
    std::ifstream in(dir + "/HKEY_CURRENT_USER.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  std::string before = storeText();
  // The lines before the fault are valid: applied one by one, they would set Level to 1 and delete
  // Keep.
  std::ofstream(dir + "/bad.reg") << "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quorin\\New]\n\"Level\"=dword:1\n"
                                     "[-HKEY_CURRENT_USER\\Software\\Quorin\\Keep]\n\"x\"=hex:00\n";
  EXPECT_FALSE(RunRegEdit("/s " + dir + "/bad.reg"));
  EXPECT_EQ(storeText(), before);

  // Refused are empty parameters, a file without "/s", another switch, a missing file, and an
  // extra word behind the file name.
  for (const std::string& params : {std::string(""), dir + "/in.reg", "/e " + dir + "/out.reg",
                                    "/s " + dir + "/missing.reg", "/s " + dir + "/in.reg extra"})
    EXPECT_FALSE(RunRegEdit(params)) << params;
  platform::ClearRegistryCache();
  fs::remove_all(dir);
}
