program int64_routine_arguments;

// A routine's Integer parameter takes an Int64 only when its value fits 32 bits: one that does not fails with
// the conversion error an array index gives, never passing its low 32 bits, and leaves the variables it would
// have changed as they were. A constant folded to an Int64 does the same, also once saved and loaded.

var
  K, T, S;
  A: array[0..2] of Integer;

procedure CopyCount(Count);
begin
  try
    Writeln(Count, ': ''', Copy('abcdef', 2, StrToInt64(Count)), '''');
  except
    Writeln(Count, ': ', ExceptionMessage);
  end;
end;

begin
  // the count of Copy at the edges of 32 and 64 bits
  CopyCount('2147483647');
  CopyCount('2147483648');
  CopyCount('4294967295');
  CopyCount('4294967296');
  CopyCount('-1');
  CopyCount('-2147483648');
  CopyCount('-2147483649');
  CopyCount('9223372036854775807');
  CopyCount('-9223372036854775808');
  // each routine with K, as an array index has it
  K := StrToInt64('4294967298');
  try A[K] := 1; except Writeln('index: ', ExceptionMessage); end;
  try Writeln(Copy('abcdef', K, 2)); except Writeln('Copy: ', ExceptionMessage); end;
  try Writeln(StringOfChar('x', K)); except Writeln('StringOfChar: ', ExceptionMessage); end;
  try Writeln(Chr(K + 65)); except Writeln('Chr: ', ExceptionMessage); end;
  try Writeln(Succ(StrToInt64('4294967296'))); except Writeln('Succ: ', ExceptionMessage); end;
  try Writeln(Pred(StrToInt64('-2147483649'))); except Writeln('Pred: ', ExceptionMessage); end;
  try Writeln(IntToHex(1, K)); except Writeln('IntToHex: ', ExceptionMessage); end;
  try Writeln(MkSet(1, K)); except Writeln('MkSet: ', ExceptionMessage); end;
  try Writeln(InSet(1, K)); except Writeln('InSet: ', ExceptionMessage); end;
  try Writeln(SetUnion(K, 1)); except Writeln('SetUnion: ', ExceptionMessage); end;
  T := 'abcdef';
  try SetLength(T, K); except Writeln('SetLength: ', ExceptionMessage); end;
  try Delete(T, 2, K); except Writeln('Delete: ', ExceptionMessage); end;
  try Insert('x', T, K); except Writeln('Insert: ', ExceptionMessage); end;
  S := 1;
  try Include(S, K); except Writeln('Include: ', ExceptionMessage); end;
  Writeln('kept ', T, ' ', S);
  // values that fit 32 bits pass as before, Int64s among them
  Writeln(Copy('abcdef', StrToInt64('2'), StrToInt64('3')), ' ', StringOfChar('y', StrToInt64('3')), ' ',
    Chr(StrToInt64('65')), Chr(322), ' ', Succ(StrToInt64('2147483646')), ' ', Pred(StrToInt64('-2147483647')), ' ',
    InSet(1, StrToInt64('4294967294')), ' ', SetUnion(StrToInt64('4294967294'), 1));
  // constants folded to an Int64
  try Writeln(Copy('abcdef', 1, '4294967298' + 0)); except Writeln('folded Copy: ', ExceptionMessage); end;
  try Writeln(Chr('4294967361' + 0)); except Writeln('folded Chr: ', ExceptionMessage); end;
  Writeln(IntToHex('4294967296' + 0, 1), ' ', Format('%x %u', [('4294967296' + 0) - '4294967297', '4294967295' + 0]));
end.
