{ Floating-point arithmetic mixed with integers. }
var I, X, Y;
begin
  X := 0.0;
  Y := 1.0;
  for I := 1 to 3000000 do
  begin
    X := X + 1.0 / I;
    Y := Y * 0.999999 + X * 0.5 - I / 4000000;
  end;
  Writeln(Trunc(X * 1000), ' ', Trunc(Y));
end.
