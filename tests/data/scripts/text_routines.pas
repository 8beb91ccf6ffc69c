{ Copy, Pos, Length and comparisons of texts: parts of 0, 1, 15, 16, 17 and 40 bytes (a text's first buffer
  holds 16), parts past the end, counts of 0 and below, a variable copied into itself, texts that two
  variables share, numbers and Null where texts are expected, and the same calls on a routine's locals, a var
  parameter and inside a with block. Everything runs twice: the first run of a call finds its routine, the
  second takes the way kept for it. }
var S, T, A, B, E, N, L, I, R, Pass;
    G: array[1..3] of Integer;

procedure Show(X);
begin
  Writeln('[', X, '] ', Length(X));
end;

{ T takes a part of S, or of itself }
procedure Part(I, N);
begin
  T := Copy(S, I, N);
  Show(T);
end;

procedure Step(I, N);
begin
  T := Copy(T, I, N);
  Show(T);
end;

procedure Cut(var X);
begin
  X := Copy(X, 2, 3);
end;

procedure Cmp(X, Y);
begin
  Write(X < Y, ' ', X <= Y, ' ', X = Y, ' ', X <> Y, ' ', X >= Y, ' ', X > Y, ' ');
  if X < Y then
    Writeln('less')
  else if X = Y then
    Writeln('same')
  else
    Writeln('more');
end;

{ a value against text constants in every comparison: texts by bytes, other values by the variant rules }
procedure Against(X);
var R;
begin
  R := '';
  if X < 'm' then R := R + '<';
  if X <= 'm' then R := R + 'l';
  if X = 'm' then R := R + '=';
  if X <> 'm' then R := R + '#';
  if X >= 'm' then R := R + 'g';
  if X > 'm' then R := R + '>';
  Writeln('[', X, '] ', R);
end;

procedure AgainstTen(X);
var R;
begin
  R := '';
  if X < '10' then R := R + '<';
  if X = '10' then R := R + '=';
  if X > '10' then R := R + '>';
  Writeln('[', X, '] ', R);
end;

{ the benchmark's loop on a routine's locals: parts of Step bytes from each place }
function Count(S, Step);
var I, T, R;
begin
  R := 0;
  for I := 1 to Length(S) do
  begin
    T := Copy(S, I, Step);
    if T < 'm' then
      R := R + 1;
    R := R + Pos('o', T) * 10;
  end;
  Result := R;
end;

begin
  for Pass := 1 to 2 do
  begin
    S := 'abcdefghijklmnopqrstuvwxyz0123456789ABCD';
    Part(1, 0);
    Part(3, 1);
    Part(2, 15);
    Part(1, 16);
    Part(10, 17);
    Part(1, 40);
    Part(5, 3);
    { past the end, from before the start, counts of 0 and below }
    Writeln('[', Copy(S, 38, 10), '] [', Copy(S, 40, 1), '] [', Copy(S, 41, 1), '] [', Copy(S, 0, 3), '] [',
            Copy(S, -5, 2), '] [', Copy(S, 3, 0), '] [', Copy(S, 3, -2), '] [', Copy('', 1, 5), ']');
    Writeln(Copy(S, 37, 2147483647), ' ', Copy(S, -2147483648, 3), ' [', Copy(S, 2147483647, 1), ']');
    { a variable copied into itself, overlapping its own bytes }
    T := 'abcdefghij';
    Step(2, 100);
    Step(3, 4);
    Step(1, 3);
    Step(2, 1);
    Step(2, 1);
    T := 'ABCDEFGHIJKLMNOPQRST';
    Step(2, 16);
    Step(2, 12);
    Step(3, 9);
    Step(2, 5);
    T := Copy(S, 1, 40);
    Step(3, 30);
    Step(2, 20);
    { texts two variables share keep their bytes }
    A := 'shared text';
    B := A;
    A := Copy(A, 1, 6);
    Writeln(A, '|', B);
    B := Copy(A, 2, 3);
    Writeln(A, '|', B);
    A := 'abc';
    B := A + 'def';
    A := Copy(B, 4, 3);
    Writeln(A, '|', B);
    B := Copy(B, 1, 2);
    Writeln(A, '|', B);
    A := 'abcdef';
    Cut(A);
    Writeln(A);
    { Pos: at both ends, absent, longer than the text, empty }
    Writeln(Pos('a', 'abc'), ' ', Pos('c', 'abc'), ' ', Pos('bc', 'abcbc'), ' ', Pos('x', 'abc'), ' ',
            Pos('abc', 'abc'), ' ', Pos('abcd', 'abc'), ' ', Pos('', 'abc'), ' ', Pos('a', ''), ' ', Pos('O', 'foo'),
            ' ', Pos('b', 'aBb'));
    T := 'hello world';
    Writeln(Pos('o', T), ' ', Pos('world', T), ' ', Pos('d', T), ' ', Pos('h', T), ' ', Length(T));
    { numbers where texts are expected, and texts where numbers are }
    Writeln(Copy(12345, 2, 3), ' ', Copy('abcdef', 2.5, 2), ' ', Copy('abcdef', 3.5, 2), ' ', Copy('abcdef', '2', '3'));
    Writeln(Length(12345), ' ', Length(''), ' ', Length(E), ' ', Pos(3, 12345), ' ', Pos('2', 123), ' ', Length(G));
    N := CreateObject;  { without a class: Null }
    try
      Writeln(Copy(N, 1, 2));
    except
      Writeln('Copy: ', Pos('Null', ExceptionMessage) > 0);
    end;
    try
      Writeln(Length(N));
    except
      Writeln('Length: ', Pos('Null', ExceptionMessage) > 0);
    end;
    try
      Writeln(Pos('a', N));
    except
      Writeln('Pos: ', Pos('Null', ExceptionMessage) > 0);
    end;
    { comparisons: by bytes, capitals before small letters, a prefix before the longer text }
    Cmp('abc', 'abcd');
    Cmp('abcd', 'abc');
    Cmp('abc', Copy('xabc', 2, 3));
    Cmp('B', 'a');
    Cmp('a', 'B');
    Cmp('', 'a');
    Cmp('', '');
    Cmp('Abc', 'abc');
    Cmp('10', '9');
    Cmp('10', 9);
    Cmp('abc', E);
    Against('m');
    Against('l');
    Against('n');
    Against('ma');
    Against('');
    Against('M');
    Against(E);
    AgainstTen(9);
    AgainstTen('9');
    AgainstTen('10');
    AgainstTen(10.5);
    { the loop on locals, and inside a with block }
    Writeln(Count('dog on log', 3));
    L := TStringList.Create;
    R := 0;
    with L do
      for I := 1 to 4 do
      begin
        T := Copy('abcdef', I, 2);
        R := R * 10 + Pos('c', T) + Length(T);
      end;
    Writeln(T, ' ', R);
    L.Free;
  end;
end.
