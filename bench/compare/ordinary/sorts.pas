{ Sorts 2000 numbers by insertion, then again and again by a recursive quicksort of fresh copies. }
var A: array[1..2000] of Integer;
    B: array[1..2000] of Integer;
    Seed, I, J, X, Check, Round;

function NextRandom: Integer;
begin
  Seed := (Seed * 75 + 74) mod 65537;
  Result := Seed;
end;

procedure QuickSort(Lo, Hi: Integer);
var I, J, P, T;
begin
  I := Lo;
  J := Hi;
  P := B[(Lo + Hi) div 2];
  repeat
    while B[I] < P do I := I + 1;
    while B[J] > P do J := J - 1;
    if I <= J then
    begin
      T := B[I];
      B[I] := B[J];
      B[J] := T;
      I := I + 1;
      J := J - 1;
    end;
  until I > J;
  if Lo < J then QuickSort(Lo, J);
  if I < Hi then QuickSort(I, Hi);
end;

begin
  Seed := 42;
  Check := 0;
  for Round := 1 to 2 do
  begin
    for I := 1 to 2000 do A[I] := NextRandom;
    for I := 2 to 2000 do
    begin
      X := A[I];
      J := I - 1;
      while (J >= 1) and (A[J] > X) do
      begin
        A[J + 1] := A[J];
        J := J - 1;
      end;
      A[J + 1] := X;
    end;
    Check := Check + A[1] + A[1000] + A[2000];
  end;
  for Round := 1 to 40 do
  begin
    for I := 1 to 2000 do B[I] := NextRandom;
    QuickSort(1, 2000);
    for I := 1 to 1999 do
      if B[I] > B[I + 1] then Check := Check - 1;
    Check := Check + B[1] + B[1000] + B[2000];
  end;
  Writeln(Check);
end.
