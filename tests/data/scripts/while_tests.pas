{ While loops whose jump back runs the loop's test: every comparison against a number and against a variable,
  globals and routine locals, the last step of each loop, 32-bit wrap-around, reals and texts in the test,
  a var parameter, continue and break, a loop inside try, a loop never entered. }
var I, J, N, S, C, X, Y, T;

function Steps(From, Limit, Stepv);
var C;
begin
  C := 0;
  while From < Limit do
  begin
    From := From + Stepv;
    C := C + 1;
  end;
  Result := C * 1000 + From;
end;

function Halvings(N);
var C;
begin
  C := 0;
  while N >= 1 do
  begin
    N := N div 2;
    C := C + 1;
  end;
  Result := C;
end;

function Collatz(N);
var C;
begin
  C := 0;
  while N <> 1 do
  begin
    if N mod 2 = 0 then N := N div 2 else N := 3 * N + 1;
    C := C + 1;
  end;
  Result := C;
end;

function Same(A, B);
var C;
begin
  C := 0;
  while A = B do
  begin
    A := A + 1;
    B := B + 1;
    if A > 5 then A := 0;
    C := C + 1;
  end;
  Result := C * 100 + B;
end;

function SubMod(A, B);
begin
  while A > B do A := A - B;
  Result := A;
end;

function UpTo(A, B);
var C;
begin
  C := 0;
  while A <= 20 do
  begin
    A := A + B;
    C := C + 1;
  end;
  Result := C * 100 + A;
end;

procedure Up(var V; L);
begin
  while V < L do V := V + 1;
end;

begin
  I := 0;
  S := 0;
  while I < 10 do
  begin
    S := S + I;
    I := I + 1;
  end;
  Writeln('lt: ', I, ' ', S);
  C := 0;
  while I >= 3 do
  begin
    I := I - 2;
    C := C + 1;
  end;
  Writeln('ge: ', I, ' ', C);
  N := 7;
  I := 0;
  while I <= N do I := I + 3;
  Writeln('le: ', I);
  C := 0;
  while I <> 20 do
  begin
    I := I + 1;
    C := C + 1;
  end;
  Writeln('ne: ', I, ' ', C);
  while I > N do I := I - 4;
  Writeln('gt: ', I);
  C := 0;
  while I = 4 do
  begin
    I := 5;
    C := C + 1;
  end;
  Writeln('eq: ', I, ' ', C);
  I := 5;
  while I < 5 do I := 0;
  Writeln('never: ', I);

  I := 2147483640;
  C := 0;
  while I > 0 do
  begin
    I := I + 3;
    C := C + 1;
  end;
  Writeln('wrap: ', I, ' ', C);

  X := 0.5;
  while X < 3 do X := X + 1;
  Writeln('real: ', X);
  Y := 2.5;
  I := 0;
  while I < Y do I := I + 1;
  Writeln('real limit: ', I);
  T := 'a';
  while T < 'aaaa' do T := T + 'a';
  Writeln('text: ', T);

  I := 0;
  S := 0;
  while I < 10 do
  begin
    I := I + 1;
    if I mod 2 = 0 then continue;
    if I > 7 then break;
    S := S + I;
  end;
  Writeln('continue and break: ', I, ' ', S);

  try
    I := 0;
    while I < 5 do I := I + 2;
  finally
    Writeln('try: ', I);
  end;

  J := 3;
  Up(J, 9);
  Writeln('var: ', J);

  Writeln('steps: ', Steps(0, 10, 3), ' ', Steps(5, 5, 1), ' ', Steps(1.5, 4, 1), ' ', Steps(-10, -2, 4));
  Writeln('halvings: ', Halvings(1000), ' ', Halvings(1), ' ', Halvings(0), ' ', Halvings(-5));
  Writeln('collatz: ', Collatz(6), ' ', Collatz(27), ' ', Collatz(1));
  Writeln('same: ', Same(3, 3), ' ', Same(2, 3));
  Writeln('submod: ', SubMod(17, 5), ' ', SubMod(15, 5), ' ', SubMod(4, 5));
  Writeln('upto: ', UpTo(0, 5), ' ', UpTo(20, 1), ' ', UpTo(21, 1));
end.
