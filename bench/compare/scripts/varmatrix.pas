{ The product of two square matrices, handed to the routine that works it out as var parameters, again and
  again: the inner loop reads an element of each. }
const N = 50;
var A, B, C: array[0..49, 0..49] of Integer;
    I, J, R, Check;

procedure Multiply(var X, Y, Z; Size: Integer);
var I, J, K, S;
begin
  for I := 0 to Size - 1 do
    for J := 0 to Size - 1 do
    begin
      S := 0;
      for K := 0 to Size - 1 do
        S := S + X[I, K] * Y[K, J];
      Z[I, J] := S;
    end;
end;

begin
  for I := 0 to N - 1 do
    for J := 0 to N - 1 do
    begin
      A[I, J] := (I + 2 * J) mod 11;
      B[I, J] := (3 * I + J) mod 13;
    end;
  Check := 0;
  for R := 1 to 40 do
  begin
    A[R mod N, (R * 7) mod N] := R;
    Multiply(A, B, C, N);
    for I := 0 to N - 1 do
      Check := (Check * 31 + C[I, (I + R) mod N]) mod 1000003;
  end;
  Writeln(Check);
end.
