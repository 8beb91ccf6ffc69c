{ Counts places whose flag is not set and whose value passes a test, only the set flags assigned: the condition
  `not X[I] and (...)` over elements that were never assigned (not of nothing is -1) and True ones. }
var Done: array[0..999] of Boolean;
    Value: array[0..999] of Integer;
    I, K, Count, Seed;
begin
  Seed := 7;
  for I := 0 to 999 do
  begin
    Seed := (Seed * 75 + 74) mod 65537;
    Value[I] := Seed mod 1000;
    if Seed mod 3 = 0 then Done[I] := True;
  end;
  Count := 0;
  for K := 1 to 5000 do
    for I := 0 to 999 do
      if not Done[I] and (Value[I] > K mod 700) then
        Count := Count + 1;
  Writeln(Count);
end.
