{ A call by name whose result goes straight into a variable. Where the call fails and a try block of a caller
  takes the error, the variable keeps what it held; where the call succeeds, the variable takes the result, also
  when the call reads the variable itself. }
var T, N, R, I;

procedure WrongCount;
begin
  T := Copy('abc', 1);
end;

procedure Unknown;
begin
  N := NoSuchRoutine(3);
end;

procedure BadRound;
begin
  R := Round('many');
end;

procedure BadNumber(var V);
begin
  V := StrToInt('twelve');
end;

function Twice(V);
begin
  Result := V + V;
end;

begin
  T := 'old';
  try
    WrongCount;
  except
    Writeln('wrong count caught');
  end;
  Writeln('T=', T);
  N := 7;
  try
    Unknown;
  except
    Writeln('unknown caught');
  end;
  Writeln('N=', N);
  R := 2.5;
  try
    BadRound;
  except
    Writeln('round caught');
  end;
  Writeln('R=', R);
  N := 12;
  try
    BadNumber(N);
  except
    Writeln('convert caught');
  end;
  Writeln('N=', N);
  T := 'abcdef';
  for I := 1 to 3 do
  begin
    T := Copy(T, 2, 10);
    Writeln(T, ' ', Length(T));
  end;
  T := Twice(Copy(T, 1, 1));
  Writeln(T);
end.
