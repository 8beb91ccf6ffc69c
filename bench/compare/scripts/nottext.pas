{ Counts places whose flag is not set and whose value passes a test, the flags the texts 'True' and 'False':
  the condition `not X[I] and (...)` over text elements (not 'True' is False, not 'False' is True). }
var Done: array[0..999] of Variant;
    Value: array[0..999] of Integer;
    I, K, Count, Seed;
begin
  Seed := 7;
  for I := 0 to 999 do
  begin
    Seed := (Seed * 75 + 74) mod 65537;
    Value[I] := Seed mod 1000;
    if Seed mod 3 = 0 then Done[I] := 'True' else Done[I] := 'False';
  end;
  Count := 0;
  for K := 1 to 5000 do
    for I := 0 to 999 do
      if not Done[I] and (Value[I] > K mod 700) then
        Count := Count + 1;
  Writeln(Count);
end.
