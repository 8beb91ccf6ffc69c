{ Counts places whose flag is not set and whose value passes a test, the flags the reals 0.5 and 1.5: the
  condition `not X[I] and (...)` over real elements. A real goes to `not` as its nearest integer, a half to the
  even one: not 0.5 is not 0, -1, and not 1.5 is not 2, -3; and with the test's Boolean their bits stay -1 only
  where the test holds and the flag is 0.5 (an `if` takes -1 alone). }
var Done: array[0..999] of Variant;
    Value: array[0..999] of Integer;
    I, K, Count, Seed;
begin
  Seed := 7;
  for I := 0 to 999 do
  begin
    Seed := (Seed * 75 + 74) mod 65537;
    Value[I] := Seed mod 1000;
    if Seed mod 3 = 0 then Done[I] := 1.5 else Done[I] := 0.5;
  end;
  Count := 0;
  for K := 1 to 5000 do
    for I := 0 to 999 do
      if not Done[I] and (Value[I] > K mod 700) then
        Count := Count + 1;
  Writeln(Count);
end.
