{ Reads and writes of a one-dimensional array. }
var A: array[0..999] of Integer;
    I, J, S;
begin
  for I := 0 to 999 do
    A[I] := I;
  for J := 1 to 2000 do
    for I := 1 to 999 do
      A[I] := (A[I] + A[I - 1]) and 1023;
  S := 0;
  for I := 0 to 999 do
    S := S + A[I];
  Writeln(S);
end.
