program array_writes;

// Element writes after element reads of arrays of 65,536 elements, in the main block and in a routine: each
// write changes one element; an array assigned to another variable is copied when one of them is written.

var
  A, B: array[0..65535] of Integer;
  M: array[0..255, 0..255] of Integer;
  I, J, S: Integer;

procedure Local;
var
  L: array[0..65535] of Integer;
  K, T: Integer;
begin
  for K := 0 to 65535 do L[K] := 1;
  for K := 65535 downto 1 do L[K - 1] := L[K] + L[K - 1];
  T := 0;
  for K := 0 to 65535 do
    if L[K] > 65535 then T := T + 1;
  Writeln('local ', L[0], ' ', L[65535], ' ', T);
end;

begin
  for I := 0 to 65535 do A[I] := 0;
  // each round reads the element before and writes the next
  for I := 0 to 65534 do A[I + 1] := A[I] + 1;
  S := 0;
  for I := 0 to 65535 do S := S + (A[I] and 1);
  Writeln('chain ', A[65535], ' ', S);
  B := A;
  A[0] := 7;
  B[65535] := B[65535] - A[0];
  Writeln('copies ', A[0], ' ', B[0], ' ', A[65535], ' ', B[65535]);
  for I := 0 to 255 do M[I, 0] := I;
  for I := 0 to 255 do
    for J := 1 to 255 do M[I, J] := M[I, J - 1] + I;
  Writeln('rows ', M[1, 255], ' ', M[255, 255], ' ', M[0, 255]);
  Local;
end.
