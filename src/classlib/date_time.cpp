/*
 * Converts between TDateTime, calendar fields, system clock times, packed DOS dates and text.
 * Decoding goes through Split, which yields whole days and milliseconds, and then through the
 * day-count arithmetic; encoding checks the fields and runs the same arithmetic the other way.
 * Formatting decodes once and then walks the format string. The clock reader and the format
 * settings are state shared by the whole process.
 */
#include "classlib/date_time.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "classlib/exception.h"
#include "classlib/sysutils.h"

namespace classlib {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the usual era/day-of-era arithmetic).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so the leap day falls at the end of a year and the month lengths
  // follow one formula. For 1970-01-01 y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // Division truncates toward zero, so a negative z is shifted first to get the floor; otherwise
  // dates before the first era would land in the wrong one.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March as 0, so 10 and 11 are January and February of the next calendar
  // year. Day 0 gives doy 306 and mp 10, hence January 1, and the year is raised from 1969 to
  // 1970.
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

constexpr int64_t kUnixToDateDelta = 25569;  // days from 1899-12-30 to 1970-01-01

// Days and milliseconds of the day; before 1899-12-30 the fraction still counts forward from midnight.
void Split(TDateTime value, int64_t& days, int64_t& msec) {
  if (value >= 0) {
    // Rounding the whole value, not just its fraction, lets a time within half a millisecond of
    // midnight carry into the next day.
    int64_t total = std::llround(value * static_cast<double>(MSecsPerDay));
    days = total / MSecsPerDay;
    msec = total % MSecsPerDay;
    return;
  }
  // Truncation picks the day and the distance from it is the time: -1.25 is day -1 (1899-12-29) at
  // 06:00, not 18:00 of the day before.
  double whole = std::trunc(value);
  days = static_cast<int64_t>(whole);
  msec = std::llround(std::fabs(value - whole) * static_cast<double>(MSecsPerDay));
  if (msec >= MSecsPerDay) {
    msec -= MSecsPerDay;
    days -= 1;
  }
}

TDateTime Compose(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A bad month gives 0 and never reaches the table.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// On failure value is left untouched. 1970-01-01 encodes as 25569.
bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  value = static_cast<double>(DaysFromCivil(year, month, day) + kUnixToDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  // The milliseconds are summed as a 64-bit integer and divided once, so 06:00 is 21600000 /
  // 86400000 = 0.25.
  value = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000LL + msec) / static_cast<double>(MSecsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime v;
  if (!TryEncodeDate(year, month, day, v)) throw EConvertError("Invalid argument to date encode");
  return v;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime v;
  if (!TryEncodeTime(hour, min, sec, msec, v)) throw EConvertError("Invalid argument to time encode");
  return v;
}

// Date and time come from the same Split, so a value rounded up to midnight shows the new day
// together with 00:00:00.
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec) {
  int64_t days, ms;
  Split(value, days, ms);
  CivilFromDays(days - kUnixToDateDelta, year, month, day);
  hour = static_cast<int>(ms / 3600000);
  min = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int h, n, s, z;
  DecodeDateTime(value, year, month, day, h, n, s, z);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  int y, m, d;
  DecodeDateTime(value, y, m, d, hour, min, sec, msec);
}

TDateTime TimeSpecToDateTime(const timespec& t, bool local) {
  struct tm tm {};
  time_t secs = t.tv_sec;
  if (local)
    localtime_r(&secs, &tm);
  else
    gmtime_r(&secs, &tm);
  TDateTime date = EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  int ms = static_cast<int>(t.tv_nsec / 1000000);
  // A leap second arrives as 60, which EncodeTime would reject, so it is held at 59. Compose keeps
  // moments before 1899-12-30 right.
  return Compose(date, EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, ms));
}

namespace {
std::atomic<TClockReader> gClockReader{nullptr};
}  // namespace

void SetClockReader(TClockReader Reader) { gClockReader = Reader; }

TDateTime Now() {
  // The pointer is loaded once into a local, so a reader reset by another thread between the test
  // and the call cannot turn it null.
  if (TClockReader reader = gClockReader) return reader();
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return TimeSpecToDateTime(t, true);
}

// Date and Time each read the clock. Code that needs both parts of one moment should split a
// single Now, or midnight may pass between the calls.
TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  TDateTime n = Now();
  return n - std::trunc(n);
}

int32_t DateTimeToFileDate(TDateTime value) {
  int y, m, d, h, n, s, z;
  DecodeDateTime(value, y, m, d, h, n, s, z);
  // No valid date packs to -1, since that would need month 15. Years from 2044 set the top bit and
  // give other negative numbers, so test for -1, not for less than zero.
  if (y < 1980 || y > 2107) return -1;
  uint32_t date = static_cast<uint32_t>(((y - 1980) << 9) | (m << 5) | d);
  // Seconds are halved to fit five bits, so an odd second is lost. 2000-01-02 03:04:06 packs to
  // date 0x2822 and time 0x1883.
  uint32_t time = static_cast<uint32_t>((h << 11) | (n << 5) | (s / 2));
  return static_cast<int32_t>((date << 16) | time);
}

TDateTime FileDateToDateTime(int32_t fileDate) {
  auto bits = static_cast<uint32_t>(fileDate);
  uint32_t date = bits >> 16, time = bits & 0xFFFF;
  // The bit fields can hold values such as month 0 or second 62; EncodeDate and EncodeTime reject
  // them by raising. A plain sum is enough because the year is at least 1980.
  return EncodeDate(static_cast<int>(date >> 9) + 1980, static_cast<int>((date >> 5) & 15),
                    static_cast<int>(date & 31)) +
         EncodeTime(static_cast<int>(time >> 11), static_cast<int>((time >> 5) & 63),
                    static_cast<int>(time & 31) * 2, 0);
}

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

// Reads the format as runs of one letter, case ignored, where the run length selects the form.
// Quoted text and the am/pm markers are taken out before the switch, because they do not follow
// the run rule.
std::string FormatDateTime(std::string_view format, TDateTime value) {
  int year, month, day, hour, min, sec, msec;
  DecodeDateTime(value, year, month, day, hour, min, sec, msec);
  int64_t days, ms;
  Split(value, days, ms);
  // The remainder of a negative day count is negative, so 7 is added before the final modulo. Day
  // 0 gives -5 + 7 + 4 = 6, a Saturday.
  int weekday = static_cast<int>(((days - kUnixToDateDelta) % 7 + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  const TFormatSettings& fs = FormatSettings();
  bool twelveHour = false;
  {
    std::string upper = UpperCase(format);
    // Looked up ahead of the loop because the hour normally stands before the marker that changes
    // how it is written.
    twelveHour = upper.find("AM/PM") != std::string::npos || upper.find("A/P") != std::string::npos;
  }
  auto two = [](int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return std::string(b);
  };
  std::string out;
  // Set by an hour and cleared by the other date and time specifiers, but not by separators or
  // literals, so the "mm" in "hh:mm" means minutes.
  bool afterHour = false;
  size_t i = 0, n = format.size();
  while (i < n) {
    char c = format[i];
    char u = UpCase(c);
    size_t run = 1;
    while (i + run < n && UpCase(format[i + run]) == u) ++run;
    if (c == '"' || c == '\'') {
      size_t close = format.find(c, i + 1);
      // An unclosed quote takes the rest of the format.
      if (close == std::string_view::npos) close = n;
      out.append(format.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    if (u == 'A' && SameText(format.substr(i, 5), "am/pm")) {
      std::string_view marker = format.substr(i, 5);
      // The text is cut from the format itself, so "AM/PM" and "am/pm" keep their case.
      out += hour < 12 ? std::string(marker.substr(0, 2)) : std::string(marker.substr(3, 2));
      i += 5;
      continue;
    }
    if (u == 'A' && SameText(format.substr(i, 3), "a/p")) {
      out += hour < 12 ? format[i] : format[i + 2];
      i += 3;
      continue;
    }
    switch (u) {
      case 'Y':
        out += run <= 2 ? two(year % 100) : std::to_string(year);
        afterHour = false;
        break;
      case 'M':
        // Three or more letters mean a month name even right after an hour.
        if (afterHour && run <= 2) {
          out += run == 1 ? std::to_string(min) : two(min);
        } else {
          out += run == 1 ? std::to_string(month)
                 : run == 2 ? two(month)
                 : run == 3 ? kShortMonths[month - 1]
                            : kLongMonths[month - 1];
        }
        afterHour = false;
        break;
      case 'D':
        out += run == 1 ? std::to_string(day)
               : run == 2 ? two(day)
               : run == 3 ? kShortDays[weekday]
                          : kLongDays[weekday];
        afterHour = false;
        break;
      case 'H': {
        int h = hour;
        if (twelveHour) {
          h %= 12;
          // Hours 0 and 12 both show as 12, and 13 shows as 1.
          if (h == 0) h = 12;
        }
        out += run == 1 ? std::to_string(h) : two(h);
        afterHour = true;
        break;
      }
      case 'N':
        out += run == 1 ? std::to_string(min) : two(min);
        afterHour = false;
        break;
      case 'S':
        out += run == 1 ? std::to_string(sec) : two(sec);
        afterHour = false;
        break;
      case 'Z': {
        char b[16];
        // 5 milliseconds read "005" with zzz and "5" with a shorter run.
        std::snprintf(b, sizeof b, run >= 3 ? "%03d" : "%d", msec);
        out += b;
        afterHour = false;
        break;
      }
      case '/':
        out.append(run, fs.DateSeparator);
        break;
      case ':':
        out.append(run, fs.TimeSeparator);
        break;
      default:
        out.append(format.substr(i, run));
        break;
    }
    i += run;
  }
  return out;
}

std::string DateToStr(TDateTime value) { return FormatDateTime(FormatSettings().ShortDateFormat, value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime(FormatSettings().LongTimeFormat, value); }

std::string DateTimeToStr(TDateTime value) {
  int64_t days, ms;
  Split(value, days, ms);
  std::string s = DateToStr(value);
  // The test is on milliseconds, so half a second past midnight still adds " 00:00:00".
  if (ms != 0) s += " " + TimeToStr(value);
  return s;
}

}  // namespace classlib
