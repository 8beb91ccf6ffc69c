{ Reads and writes of a two-dimensional array. }
var M: array[0..99, 0..99] of Integer;
    I, J, K, S;
begin
  for I := 0 to 99 do
    for J := 0 to 99 do
      M[I, J] := I + J;
  for K := 1 to 100 do
    for I := 1 to 99 do
      for J := 1 to 99 do
        M[I, J] := (M[I - 1, J] + M[I, J - 1] + K) and 4095;
  S := 0;
  for I := 0 to 99 do
    for J := 0 to 99 do
      S := S + M[I, J];
  Writeln(S);
end.
