{ A routine's test of its parameter against a number, for every comparison, given integers on either side
  of the number, the number itself and numbers that are no integers; and a call's result added on or taken
  away at once: integers that wrap around, doubles, texts, recursions. }
function Lt(N); begin if N < 2 then Result := 'y' else Result := 'n'; end;
function Le(N); begin if N <= 2 then Result := 'y' else Result := 'n'; end;
function Eq(N); begin if N = 2 then Result := 'y' else Result := 'n'; end;
function Ne(N); begin if N <> 2 then Result := 'y' else Result := 'n'; end;
function Gt(N); begin if N > 2 then Result := 'y' else Result := 'n'; end;
function Ge(N); begin if N >= 2 then Result := 'y' else Result := 'n'; end;
function Neg(N); begin if N > -3 then Result := 'y' else Result := 'n'; end;

procedure Row(Name, N);
begin
  Writeln(Name, ' ', Lt(N), Le(N), Eq(N), Ne(N), Gt(N), Ge(N), Neg(N));
end;

function Sq(N); begin Result := N * N; end;
function Half(N); begin Result := N / 2; end;
function Letter(N); begin Result := Copy('xyz', N, 1); end;

function Fib(N);
begin
  if N < 2 then
    Result := N
  else
    Result := Fib(N - 1) + Fib(N - 2);
end;

function Alt(N);
begin
  if N < 1 then
    Result := 0
  else
    Result := N - Alt(N - 1);
end;

var S, T, I;
begin
  Row('one', 1);
  Row('two', 2);
  Row('three', 3);
  Row('minus three', -3);
  Row('minus four', -4);
  Row('least', -2147483647 - 1);
  Row('one and a half', 1.5);
  Row('two as double', Half(4));
  Row('two and a half', 2.5);
  S := 0;
  for I := 1 to 4 do S := S + Sq(I);
  Writeln(S);
  S := 100;
  for I := 1 to 4 do S := S - Sq(I);
  Writeln(S);
  S := 1;
  S := S + Half(3);
  Writeln(S);
  S := S - Half(1);
  Writeln(S);
  T := 'a';
  for I := 1 to 3 do T := T + Letter(I);
  Writeln(T);
  S := 2147483647;
  S := S + Sq(1);
  Writeln(S);
  S := -2147483647 - 1;
  S := S - Sq(1);
  Writeln(S);
  Writeln(Fib(15), ' ', Fib(3.5), ' ', Alt(10), ' ', Alt(11));
end.
