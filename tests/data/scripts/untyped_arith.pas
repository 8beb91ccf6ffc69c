{ Untyped variables: a variable := an operation on two others, as loops in option scripts do it. Integers of
  32 bits wrap around, div and mod follow the dividend's sign, shifts count mod 32, an integer meets a double
  as a double, and div or mod by 0 raises. }
var A, B, X, Y, Z, F, I;
begin
  A := 2147483647;
  B := 1;
  X := A + B;
  Y := A * 2;
  Z := X - B;
  Writeln(X, ' ', Y, ' ', Z);
  A := -7;
  B := 2;
  X := A div B;
  Y := A mod B;
  Writeln(X, ' ', Y);
  A := 7;
  B := -2;
  X := A div B;
  Y := A mod B;
  Writeln(X, ' ', Y);
  A := -7;
  X := A div B;
  Y := A mod B;
  Writeln(X, ' ', Y);
  A := -2147483647 - 1;
  B := -1;
  X := A div B;
  Y := A mod B;
  Z := -A;
  Writeln(X, ' ', Y, ' ', Z);
  A := 1;
  B := 32;
  X := A shl B;
  Y := A shl 33;
  Z := A shl 31;
  Writeln(X, ' ', Y, ' ', Z);
  A := -1;
  X := A shr 28;
  A := -16;
  B := 36;
  Y := A shr B;
  Writeln(X, ' ', Y);
  A := 12;
  B := 10;
  X := A and B;
  Y := A or B;
  Z := A xor B;
  Writeln(X, ' ', Y, ' ', Z, ' ', not A);
  { and, or where their first operand decides alone }
  A := 0;
  B := -1;
  X := A and 5;
  Y := B or 6;
  Z := A or 6;
  Writeln(X, ' ', Y, ' ', Z, ' ', B and A, ' ', B and 9);
  A := 3;
  F := 0.5;
  X := A + F;
  Y := A * F;
  Z := F - A;
  Writeln(X, ' ', Y, ' ', Z, ' ', A / 2, ' ', A > F, ' ', F < A, ' ', A = 3.0);
  { a sum kept in a variable, wrapping in the loop }
  X := 2147483600;
  for I := 1 to 10 do
    X := X + I;
  Writeln(X);
  Z := 0;
  try
    X := A div Z;
    Writeln('not here');
  except
    Writeln(ExceptionMessage);
  end;
  try
    Y := A mod Z;
    Writeln('not here');
  except
    Writeln(ExceptionMessage);
  end;
  Writeln(X, ' ', Y);
end.
