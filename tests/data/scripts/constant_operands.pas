{ Integer operations and tests whose other operand is a number in the code, each at one place run again and
  again while what it meets changes: integers at the 32-bit edges, a negative one, a real, and integers again;
  a divisor 0 and -1; for loops up to and down to a number whose variable the body turns into a real. First in
  a routine (its parameter and temporaries in the frame), then in the main block (its variables and
  temporaries among the statics). }
var I, N, V;

procedure Show(X);
begin
  Writeln(X + 1, ' ', X - 3, ' ', X * 65536, ' ', X div 7, ' ', X mod 7, ' ', X div -1, ' ', X mod -1);
  Writeln(X shl 4, ' ', X shr 28, ' ', X and 12, ' ', X or 3, ' ', X xor -1);
  try
    Writeln(X div 0);
  except
    Writeln('div 0: ', ExceptionMessage);
  end;
  try
    Writeln(X mod 0);
  except
    Writeln('mod 0: ', ExceptionMessage);
  end;
  if X < 5 then Writeln('below 5') else Writeln('not below 5');
  if X <> -1 then Writeln('not -1') else Writeln('-1');
  Writeln(X = 20, ' ', X >= 20);
end;

procedure Loop;
var J, M;
begin
  M := 0;
  for J := 1 to 10 do
  begin
    M := M + 1;
    if J = 3 then J := J + 0.5;
  end;
  Writeln(M, ' ', J);
end;

begin
  Show(20);
  Show(2147483647);
  Show(-2147483648);
  Show(-1);
  Show(10.25);
  Show(20);
  Loop;
  N := 0;
  for I := 10 downto 1 do
  begin
    N := N + 1;
    if I = 8 then I := I - 0.25;
  end;
  Writeln(N, ' ', I);
  V := 5;
  for I := 1 to 6 do
  begin
    if I = 3 then V := V + 1.0;
    if I = 5 then V := 2147483646;
    V := V + 1;
    if V > 8 then Writeln(I, ': ', V, ' over 8') else Writeln(I, ': ', V);
    if V = 9 then Writeln('nine');
  end;
end.
