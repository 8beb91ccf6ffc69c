#pragma once
// Small services that ask the system about itself and about the host process, measure and print times and
// dates, and start other programs. Failures are reported by results (False, 0, -1 or empty text); only
// GetFileVersion raises.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/interface_list.h"
#include "classlib/interfaces.h"

namespace rtl {

// Base of objects that hand out interfaces without being counted: AddRef and Release answer 1 and never
// free the object; its owner does. A class lists its interfaces with
// QL_IMPLEMENT_IINTERFACE(rtl::TNonRefCountedInterfacedObject, IFoo, ...); a missing one is E_NOINTERFACE.
class TNonRefCountedInterfacedObject : public classlib::TNonCountedInterfacedObject {
  QL_DECLARE_CLASS(TNonRefCountedInterfacedObject)
 protected:
  int32_t DoAddRef() { return 1; }
  int32_t DoRelease() { return 1; }
};

// ---- the system ----

// The system is taken as a current one: not Windows 2000, XP or later, Vista or later.
bool UnderWin2000();
bool UnderXP();
bool UnderVista();
// Whether the system runs 64-bit programs: True unless a query is installed (tests).
bool Under64bitOS();
using TUnder64bitOSQuery = std::function<bool()>;
void SetUnder64bitOSQuery(TUnder64bitOSQuery Query);  // empty: the default
// The host executable's module handle (the main program's), and the file of this module.
uintptr_t GetClientModuleHandle();
std::string GetServerFileName();
// The running program's file (the host's, when the module runs in one); empty when it cannot be told.
std::string ApplicationFileName();
std::string GetServerName();  // without folder and extension
std::string ComputerName();   // at most 255 characters
std::string GetLocalComputerName();
std::string GetLocalUserName();
// From the registry store: "RegisteredOrganization" / "RegisteredOwner" of
// Software\Microsoft\Windows NT\CurrentVersion under HKEY_LOCAL_MACHINE; empty when missing.
std::string GetRegisteredCompany();
std::string GetRegisteredOwner();
std::string GetEnvVar(const std::string& VarName);  // the whole value; empty when unset
// Looks for the file S as named, then in each folder listed in the variable (":" or ";" separated); on
// success S becomes the path found.
bool ExistInEnvVar(std::string& S, const std::string& EnvVar);
bool SystemUsesDoubleCharacters();  // False: texts are UTF-8
std::string SystemResurcesPercent();  // "100.00%"
// Drives are numbered 0 (the current folder's) and up; there are no lettered drives here, so only 0
// answers. Free bytes as a real, -1 on failure.
double GetDiskFree(int Drive);
std::string GetFreeDiskSpaceString(int DiskNumber);
std::string GetDiskSizeString(int DiskNumber);
// 1 when the handle is that of a loaded module, else 0.
int GetModuleUsage(uintptr_t Handle);
// Locale identifiers in the Windows numbering, from the process's locale settings (LC_ALL, LC_MESSAGES,
// LANG); the C locale counts as English (United States).
int32_t GetSystemLocaleID();
int32_t GetLocaleID();         // the primary language: bits 10 to 15 cleared
std::string GetLocaleData();   // the two-letter country code
bool CurrentLocaleIsUS();
// The decimal separator of the locale the process's settings name for numbers (LC_ALL, LC_NUMERIC, LANG):
// "," for de_DE; "." for the C locale and for a locale the system does not have. For number texts that are
// only shown; texts that are stored or read back keep ".".
std::string GetLocaleDecimalSeparator();
// Programs here carry no version resource: 0 for an existing regular file; a file that cannot be opened
// (a folder among them) raises EOSError, one that is no regular file (a FIFO, a device) EFOpenError.
uint64_t GetFileVersion(const std::string& FileName);

// ---- starting programs ----

// The command line is split by the Windows quoting rules and run without a shell, on its own; True when it
// started.
bool RunSystemCommand(const std::string& CommandLine);
// The same with the program looked up only in the system's program folders.
bool RunSystemCommandInSystemDirectory(const std::string& CommandLine);
// Starts a program on its own, without a shell: Argv[0] is the program (looked up in PATH), the rest its
// arguments, each passed as it is. True when it started. Every program that the module opens for the user
// (readers, the desktop's handler, the mail composer) starts here; tests install a launcher of their own.
using TProgramLauncher = std::function<bool(const std::vector<std::string>& Argv)>;
bool LaunchProgram(const std::vector<std::string>& Argv);
void SetProgramLauncher(TProgramLauncher Launcher);  // empty: a detached child process
// Hands a file or folder to the desktop's handler for it (xdg-open, the file as one argument); True when
// the handler started.
bool OpenWithDesktopHandler(const std::string& Target);
// Opens the file with the desktop's handler for it.
void LowLevelRunTextEditorWithFile(const std::string& FileName);
// The registry editor's silent import, "/s FILE.reg", done here into the registry store (there is no
// editor program; the import runs at once instead of within the editor's five seconds). True when the
// whole file was imported; a file that cannot be read or parsed changes nothing and answers False, as
// does any other parameter text.
bool RunRegEdit(const std::string& AParameters);
// Frees a loaded module once and reports it in the host's shut-down messages; a module that is not
// loaded is left alone.
void UnloadDll(const std::string& DllName);
classlib::IPtr<classlib::IInterfaceList> CreateInterfaceList();

// ---- time ----

uint64_t GetMilliSecondTime();  // a steady millisecond count
// Blocks the calling thread for N milliseconds; nothing is dispatched meanwhile.
void WaitMilliSecondDelay(int32_t N);
void WaitMS(int32_t N);

struct TTimeRecord {
  uint16_t Hour = 0, Minute = 0, Second = 0, MSec = 0;  // Hour may exceed 23 in an elapsed time
};
struct TDateRecord {
  uint16_t Year = 0, Month = 0, Day = 0;
};

void GetCurrentTimeRec(TTimeRecord& TimeRecord);
void GetCurrentDate(TDateRecord& DateRecord);
void TimeRecordToSeconds(const TTimeRecord& TimeRecord, int32_t& Seconds);  // MSec ignored
// MSec is left as it was; a negative count gives 0 and hours are held to 65535.
void SecondsToTimeRecord(TTimeRecord& TimeRecord, int32_t Seconds);
// Stop earlier than Start means Stop is on the next day.
void GetElapsedTime(const TTimeRecord& Start, const TTimeRecord& Stop, TTimeRecord& Elapsed);
void GetElapsedTimeDate(const TTimeRecord& Start, const TTimeRecord& Stop, TTimeRecord& Elapsed,
                        const TDateRecord& StartDate, const TDateRecord& StopDate);
std::string TimeString(const TTimeRecord& TimeRecord);          // long time format, after carrying over
std::string TimeString_Elapsed(const TTimeRecord& TimeRecord);  // "01:02:03", at least 8 characters
std::string DateString(const TDateRecord& DateRecord);          // short date format; empty when invalid
std::string GetFileDateString(const std::string& FileName);     // today's when the file is missing
std::string GetCurrentDateString();
std::string GetCurrentTimeString();
// The current date and time for a file name: * / : < > ? \ | become "-".
std::string GetDateAndTimeStamp();
std::string MakeDateAndTimeStampedFileName(const std::string& FileName);

}  // namespace rtl
