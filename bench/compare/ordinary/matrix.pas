{ The product of two 60 by 60 matrices, worked out again and again. }
var A: array[0..59, 0..59] of Integer;
    B: array[0..59, 0..59] of Integer;
    C: array[0..59, 0..59] of Integer;
    I, J, K, S, R, Check;
begin
  for I := 0 to 59 do
    for J := 0 to 59 do
    begin
      A[I, J] := (I + J) mod 10;
      B[I, J] := (I * J) mod 7;
    end;
  for R := 1 to 25 do
    for I := 0 to 59 do
      for J := 0 to 59 do
      begin
        S := 0;
        for K := 0 to 59 do
          S := S + A[I, K] * B[K, J];
        C[I, J] := S + R;
      end;
  Check := 0;
  for I := 0 to 59 do
    for J := 0 to 59 do
      Check := (Check * 7 + C[I, J]) mod 1000003;
  Writeln(Check);
end.
