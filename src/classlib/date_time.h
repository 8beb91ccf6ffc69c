#pragma once
// Date and time values as the class library keeps them: TDateTime is a count of days since 30 December
// 1899, the fraction being the time of day. Plus the packed DOS date-time of file ages and the formatting
// of dates and times through settings that this process owns (no system locale is consulted).

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace classlib {

using TDateTime = double;

constexpr int64_t MSecsPerDay = 86400000;
constexpr int64_t SecsPerDay = 86400;

// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

// The local date and time now, and its parts.
TDateTime Now();
// Where Now reads the time: the system clock, unless a test fixes it (nullptr: the system clock again).
using TClockReader = TDateTime (*)();
void SetClockReader(TClockReader Reader);
TDateTime Date();
TDateTime Time();

// A moment of the system clock (seconds and nanoseconds since 1970 UTC) as a local or UTC date-time,
// milliseconds kept.
TDateTime TimeSpecToDateTime(const timespec& t, bool local);

// The packed DOS form of file ages: the DOS date in the high 16 bits, the DOS time (two-second steps) in the
// low 16. Years outside 1980..2107 have no such form: -1.
int32_t DateTimeToFileDate(TDateTime value);
TDateTime FileDateToDateTime(int32_t fileDate);  // raises EConvertError for a value that is no DOS date

// Formatting. Specifiers: d dd ddd dddd, m mm mmm mmmm (minutes right after an hour), yy yyyy, h hh,
// n nn, s ss, z zzz, am/pm and a/p (12-hour clock), "/" the date separator, ":" the time separator, text in
// double or single quotes taken as it stands; any other character is copied.
struct TFormatSettings {
  char DateSeparator = '-';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "yyyy/mm/dd";
  std::string LongDateFormat = "dddd, d mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
};
// The process's settings; callers may change them (tests do).
TFormatSettings& FormatSettings();

std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value);      // ShortDateFormat
std::string TimeToStr(TDateTime value);      // LongTimeFormat
std::string DateTimeToStr(TDateTime value);  // date, a blank, and the time when it is not midnight

}  // namespace classlib
