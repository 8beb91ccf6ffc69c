/*
 * Checks date-time values held as a count of days, whole part for the date and fraction for the
 * time of day. Calendar parts are encoded and decoded back, then packed into 32-bit file dates and
 * formatted as text. Formatting reads process-wide settings, so the test that changes them also
 * puts them back.
 */
#include "classlib/date_time.h"

#include <gtest/gtest.h>

#include "classlib/exception.h"

using namespace classlib;

TEST(DateTime, EncodeAndDecode) {
  struct Case {
    int Y, M, D;
    double Days;
  } cases[] = {
      {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1970, 1, 1, 25569}, {2000, 1, 1, 36526}, {1899, 12, 29, -1},
      {2024, 2, 29, 45351},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Days);
    EXPECT_EQ(EncodeDate(c.Y, c.M, c.D), c.Days);
    int y, m, d;
    DecodeDate(c.Days, y, m, d);
    // Folds the three parts into one number, so 2024-02-29 compares as 20240229.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.Y * 10000 + c.M * 100 + c.D);
  }
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  int y, mo, d, h, n, s, z;
  DecodeDateTime(36526.75, y, mo, d, h, n, s, z);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, n, s, z}), std::vector<int>({2000, 1, 1, 18, 0, 0, 0}));
  // The sum is an inexact binary fraction, yet decoding must still give exactly 250 milliseconds.
  DecodeDateTime(EncodeDate(2024, 5, 17) + EncodeTime(13, 45, 30, 250), y, mo, d, h, n, s, z);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, n, s, z}), std::vector<int>({2024, 5, 17, 13, 45, 30, 250}));
  DecodeDateTime(-1.25, y, mo, d, h, n, s, z);  // before the epoch the fraction still counts from midnight
  EXPECT_EQ(std::vector<int>({y, mo, d, h}), std::vector<int>({1899, 12, 29, 6}));

  EXPECT_TRUE(IsLeapYear(2000));
  // A century year is a leap year only when 400 divides it, so 29 February 1900 is refused below.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(DateTime, PackedFileDates) {
  TDateTime t = EncodeDate(2024, 5, 17) + EncodeTime(13, 45, 31, 0);
  // date (44 << 9 | 5 << 5 | 17) = 0x58B1, time (13 << 11 | 45 << 5 | 31 / 2) = 0x6DAF
  EXPECT_EQ(DateTimeToFileDate(t), static_cast<int32_t>(0x58B16DAF));
  // Seconds are packed in twos: 31 is stored as 15 and comes back as 30.
  EXPECT_EQ(FileDateToDateTime(static_cast<int32_t>(0x58B16DAF)), EncodeDate(2024, 5, 17) + EncodeTime(13, 45, 30, 0));
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(1980, 1, 1)), 0x00210000);
  // The year takes seven bits counted from 1980, so dates before 1980 or after 2107 give -1.
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), -1);
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(2108, 1, 1)), -1);
  EXPECT_THROW(FileDateToDateTime(0), EConvertError);  // month 0
}

TEST(DateTime, Formatting) {
  TFormatSettings saved = FormatSettings();
  TDateTime t = EncodeDate(2024, 5, 17) + EncodeTime(13, 5, 9, 250);
  // A slash prints the date separator, and mm means minutes after an hour but months elsewhere.
  struct Case {
    const char* Format;
    const char* Text;
  } cases[] = {
      {"yyyy/mm/dd hh:nn:ss.zzz", "2024-05-17 13:05:09.250"},
      {"d/m/yy", "17-5-24"},
      {"h:mm am/pm", "1:05 pm"},
      {"hh:mm AM/PM", "01:05 PM"},
      {"h a/p", "1 p"},
      {"dddd d mmmm", "Friday 17 May"},
      {"ddd mmm", "Fri May"},
      {"\"at\" hh 'o''clock'", "at 13 oclock"},
      {"n:s:z", "5:9:250"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.Format, t), c.Text) << c.Format;
  EXPECT_EQ(FormatDateTime("hh am/pm", EncodeTime(0, 30, 0, 0)), "12 am");
  EXPECT_EQ(DateToStr(t), "2024-05-17");
  EXPECT_EQ(TimeToStr(t), "13:05:09");
  EXPECT_EQ(DateTimeToStr(t), "2024-05-17 13:05:09");
  // A time of exactly midnight is left out of the text.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 5, 17)), "2024-05-17");
  FormatSettings().DateSeparator = '.';
  FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  EXPECT_EQ(DateToStr(t), "17.05.2024");
  FormatSettings() = saved;
}
