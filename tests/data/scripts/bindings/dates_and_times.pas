// Dates and times made from their parts and taken apart, their texts and the packed form of file ages.
var D, T, Y, M, Dd, H, N, S, Z, Ok;
begin
  D := EncodeDate(2024, 2, 29);
  Writeln(D, ' ', EncodeTime(6, 0, 0, 0), ' ', EncodeTime(18, 30, 0, 0), ' ', EncodeDate(1899, 12, 30));
  try
    EncodeDate(2023, 2, 29);
  except
    Writeln(ExceptionMessage);
  end;
  try
    EncodeTime(12, 60, 0, 0);
  except
    Writeln(ExceptionMessage);
  end;
  T := 5;
  Writeln(TryEncodeDate(2023, 2, 29, T), ' ', T);
  Writeln(TryEncodeDate(1899, 12, 31, T), ' ', T);
  Writeln(TryEncodeTime(24, 0, 0, 0, T), ' ', T);
  Writeln(TryEncodeTime(12, 0, 0, 0, T), ' ', T);

  DecodeDate(D + 0.75, Y, M, Dd);
  DecodeTime(D + 0.75, H, N, S, Z);
  Writeln(Y, ' ', M, ' ', Dd, ' ', H, ' ', N, ' ', S, ' ', Z);
  DecodeDateTime(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999), Y, M, Dd, H, N, S, Z);
  Writeln(Y, ' ', M, ' ', Dd, ' ', H, ' ', N, ' ', S, ' ', Z);
  // before the day 0 the fraction still counts forward from midnight
  DecodeDateTime(-1.25, Y, M, Dd, H, N, S, Z);
  Writeln(Y, ' ', M, ' ', Dd, ' ', H, ' ', N, ' ', S, ' ', Z);
  try
    DecodeDate(1E10, Y, M, Dd);
  except
    Writeln(ExceptionMessage);
  end;

  Writeln(IsLeapYear(1900), ' ', IsLeapYear(2000), ' ', IsLeapYear(2024), ' ', IsLeapYear(2023));
  Writeln(DaysInAMonth(2024, 2), ' ', DaysInAMonth(2023, 2), ' ', DaysInAMonth(2023, 4), ' ', DaysInAMonth(2023, 13));
  Writeln(DateTimeToStr(D + 0.75), '|', DateTimeToStr(D), '|', MSecsPerDay, ' ', SecsPerDay);

  Writeln(DateTimeToFileDate(D + EncodeTime(18, 30, 4, 0)), ' ', DateTimeToFileDate(D + EncodeTime(18, 30, 5, 0)), ' ',
    DateTimeToFileDate(EncodeDate(1979, 12, 31)), ' ', DateTimeToFileDate(1E10));
  Writeln(FormatDateTime('yyyy-mm-dd hh:nn:ss', FileDateToDateTime(1482527682)));
  try
    FileDateToDateTime(0);
  except
    Writeln(ExceptionMessage);
  end;
end.
