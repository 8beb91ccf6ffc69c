{ Square roots by Newton's method, and the series of e and of pi, in reals. }
function Root(X: Double): Double;
var R, Last;
begin
  R := X;
  Last := 0;
  while Abs(R - Last) > 1e-12 * R do
  begin
    Last := R;
    R := (R + X / R) / 2;
  end;
  Result := R;
end;

var I, K, Sum, E, Term, Pi, Sign;
begin
  Sum := 0;
  for I := 1 to 60000 do
    Sum := Sum + Root(I);
  E := 0;
  for K := 1 to 2000 do
  begin
    Term := 1;
    E := 1;
    for I := 1 to 20 do
    begin
      Term := Term / I;
      E := E + Term;
    end;
  end;
  Pi := 0;
  Sign := 1;
  for I := 0 to 1200000 do
  begin
    Pi := Pi + Sign * 4 / (2 * I + 1);
    Sign := -Sign;
  end;
  Writeln(Trunc(Sum * 10), ' ', Trunc(E * 1000000), ' ', Trunc(Pi * 1000000));
end.
