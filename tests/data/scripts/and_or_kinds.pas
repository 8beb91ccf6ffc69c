{ `and` and `or` as values, in assignments and as arguments, with their operands in locals, in globals or
  numbers in the code. The unused variables first in each place make a slot taken from the wrong place hold
  a different value. }
var H1, H2, H3, GA, GB, GT, GF;

function Pair(X, Y);
begin
  Result := X * 100 + Y;
end;

procedure Local(A, B);
var D1, D2, LA, LB, P, Q;
begin
  D1 := 1000;
  D2 := 2000;
  LA := A;
  LB := B;
  P := LA and LB;
  Q := LA or LB;
  Writeln('locals: ', P, ' ', Q, ' ', Pair(LA and 6, LB or 1), ' ', Pair(LA and LB, LA or LB));
  P := LA and 5;
  Q := LB or 5;
  Writeln('local numbers: ', P, ' ', Q, ' ', D1 + D2);
end;

procedure Bools(A, B);
var D1, LA, LB;
begin
  D1 := 7;
  LA := A;
  LB := B;
  Writeln('booleans: ', LA and LB, ' ', LA or LB, ' ', LA and True, ' ', LB or False, ' ', D1);
end;

begin
  H1 := 1000;
  H2 := 2000;
  H3 := 3000;
  GA := 12;
  GB := 10;
  GT := GA and GB;
  GF := GA or GB;
  Writeln('globals: ', GT, ' ', GF, ' ', Pair(GA and 6, GB or 1), ' ', Pair(GA and GB, GA or GB));
  GT := GA and 5;
  GF := GB or 5;
  Writeln('global numbers: ', GT, ' ', GF);
  GA := -12;
  GT := GA and GB;
  GF := GA or GB;
  Writeln('negative: ', GT, ' ', GF, ' ', Pair(GA and GB, GA or GB), ' ', Pair(GA and 6, GA or 1));
  Local(12, 10);
  Local(-12, 10);
  Bools(True, False);
  Writeln(H1 + H2 + H3);
end.
