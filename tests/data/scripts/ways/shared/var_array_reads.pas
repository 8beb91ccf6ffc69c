{ Arrays read through var parameters at indexes that are element reads, then written through them; a second
  variable that took the array before keeps what it held. }
var A, B, W: array[0..9] of Integer;
    I, S: Integer;

function SumAt(var X, Idx: array of Integer): Integer;
var K, T: Integer;
begin
  T := 0;
  for K := 0 to 9 do
    T := T + X[Idx[K]] * (K + 1);
  Result := T;
end;

procedure Shift(var X, Idx: array of Integer);
var K: Integer;
begin
  for K := 0 to 9 do
    X[K] := X[Idx[K]] + 1;
end;

begin
  for I := 0 to 9 do
  begin
    A[I] := I * I;
    W[I] := 9 - I;
  end;
  B := A;
  S := SumAt(A, W);
  Shift(A, W);
  Writeln(S);
  for I := 0 to 9 do Write(A[I], ' ');
  Writeln;
  for I := 0 to 9 do Write(B[I], ' ');
  Writeln;
end.
