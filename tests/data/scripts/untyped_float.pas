{ Untyped variables holding reals: an operation on two of them stored into a third, sums kept in a variable,
  comparisons in conditions and loops, with integers and reals mixed on either side and constants of both
  kinds; values of other kinds on the same paths. }
var A, B, F, G, X, Y, Z, I, N, S, T, L;
begin
  A := 3;
  F := 0.5;
  G := 2.25;
  X := F + G;
  Y := G - A;
  Z := A * F;
  Writeln(X, ' ', Y, ' ', Z);
  X := F + 1;
  Y := G - 0.25;
  Z := G * 4;
  Writeln(X, ' ', Y, ' ', Z);
  X := A + 0.5;
  Y := 2 - F;
  Z := A * 1.5;
  Writeln(X, ' ', Y, ' ', Z);
  { a real sum kept in a variable and a product of two reals }
  X := 0.0;
  for I := 1 to 8 do
    X := X + I / 4;
  Y := X * G;
  Writeln(X, ' ', Y);
  { the same slot turns from integer to real and back }
  Z := 7;
  Z := Z + F;
  Writeln(Z);
  Z := Z * 2;
  Z := 7 - Z;
  Writeln(Z);
  Z := 10;
  Z := Z div 4;
  Writeln(Z);
  { comparisons of reals and integers in conditions }
  S := '';
  if F < A then S := S + 'a';
  if A < F then S := S + 'b';
  if G > 2 then S := S + 'c';
  if G >= 2.25 then S := S + 'd';
  if G <= 2.2 then S := S + 'e';
  if A = 3.0 then S := S + 'f';
  if A <> 3.0 then S := S + 'g';
  if F <> 0.5 then S := S + 'h';
  Writeln(S);
  { loops on reals }
  X := 0.0;
  N := 0;
  while X < 3 do
  begin
    X := X + 0.75;
    N := N + 1;
  end;
  Writeln(X, ' ', N);
  N := 0;
  repeat
    X := X - G;
    N := N + 1;
  until X <= -1.5;
  Writeln(X, ' ', N);
  { real division: of two variables, by a constant, of a number in the code, by zero }
  X := A / F;
  Y := G / 4;
  Z := 9 / A;
  Writeln(X, ' ', Y, ' ', Z, ' ', 1 / F, ' ', 2 * G, ' ', 10 - G, ' ', 1 + A);
  Z := 0;
  try
    X := 1 / Z;
    Writeln('not here');
  except
    Writeln(ExceptionMessage);
  end;
  try
    Y := G / Z;
    Writeln('not here');
  except
    Writeln(ExceptionMessage);
  end;
  Writeln(X, ' ', Y);
  { texts on the same paths: a copy keeps its own value }
  T := 'ab';
  L := T;
  L := L + 'c';
  S := T + L;
  Writeln(T, ' ', L, ' ', S, ' ', T < L, ' ', L > 'abd');
  { a Boolean on the compare path, a text and a real mixed }
  B := True;
  X := '1.5';
  Y := X + F;
  Writeln(B = True, ' ', Y);
  { negation and not of a copy: a real, an integer, a Boolean }
  Writeln(-F, ' ', -A, ' ', not A, ' ', not B, ' ', -G * 2);
end.
