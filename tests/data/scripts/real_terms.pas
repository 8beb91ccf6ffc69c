{ Products with a real constant added to or subtracted from a value at once: stored into a variable or used
  further, the value an integer, a real or a text, the factor an integer, a real or a text; in a routine and
  at unit level. Then reals divided from a number in the code, and sums and differences of such quotients.
  Unused variables hold numbers, so that an operand read from the wrong place gives another result. }
var A, B, T, X, Y, Z, I, S, U1, U2, U3, U4, U5, U6, U7, U8;

function Terms(P, Q);
var R;
begin
  R := P + Q * 0.5;
  Result := R - Q * 0.25;
end;

function Inverse(N);
begin
  Result := 1 / N;
end;

procedure Accumulate(N);
begin
  X := X + 1.0 / N;
end;

begin
  A := 3;
  B := 1.5;
  Z := 7;
  T := 0.25;
  U1 := 100; U2 := 200; U3 := 300; U4 := 400; U5 := 500; U6 := 600; U7 := 700; U8 := 800;
  { quotients of a number in the code }
  X := 0;
  I := 1;
  while I <= 8 do
  begin
    X := X + 1.0 / I;
    I := I * 2;
  end;
  Writeln(X, ' ', I, ' ', Inverse(4), ' ', Inverse(0.5), ' ', Inverse(-8));
  { a global's sum in a routine }
  X := 0.5;
  Accumulate(2);
  Accumulate(-8);
  Writeln(X);
  try
    Writeln(Inverse(0));
  except
    Writeln(ExceptionMessage);
  end;
  X := A + B * 0.5;
  Y := B - A * 0.5;
  Z := A - A * 0.5 + 1;
  Writeln(X, ' ', Y, ' ', Z);
  { an integer factor stays on the integer path: 32-bit wrap-around }
  X := 1000000000;
  Y := A + X * 3;
  Writeln(Y);
  { the value or the factor a text that holds a number }
  T := '2';
  X := T + B * 0.5;
  Y := A + T * 0.5;
  Writeln(X, ' ', Y, ' ', T);
  { sums of terms in a loop, kept in a variable }
  X := 0;
  Y := 0.5;
  for I := 1 to 8 do
  begin
    X := X - I * 0.25;
    Y := Y + I * 0.5;
  end;
  Writeln(X, ' ', Y);
  { in a routine }
  Writeln(Terms(2, 4), ' ', Terms(0.5, 1.5), ' ', Terms('1', 2), ' ', Terms(-1, 0.5));
  { quotients of a number in the code subtracted, used further, of a text, by zero }
  X := 2;
  Y := X - 3 / B;
  Z := X + 3 / B + 1;
  T := '4';
  S := X + 1 / T;
  Writeln(Y, ' ', Z, ' ', S);
  T := 0;
  try
    X := X + 1 / T;
    Writeln('not here');
  except
    Writeln(ExceptionMessage);
  end;
  Writeln(X);
  { texts moved on their way into a sum keep their own values }
  T := 'ab';
  S := 'cd';
  X := T + S;
  Writeln(X, ' ', T, ' ', S);
end.
