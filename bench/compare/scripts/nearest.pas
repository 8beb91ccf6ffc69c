{ The nearest place not yet done, as a shortest-path search picks its next node: 6,000 scans of 1,000 places
  with the test `not Done[I] and (Dist[I] < Best)`. }
var Done: array[0..999] of Boolean;
    Dist: array[0..999] of Integer;
    I, K, Best, Pick, Seed, Total;
begin
  Seed := 5;
  for I := 0 to 999 do
  begin
    Seed := (Seed * 75 + 74) mod 65537;
    Dist[I] := Seed mod 10000;
    Done[I] := False;
  end;
  Total := 0;
  for K := 1 to 6000 do
  begin
    Best := 10000;
    Pick := -1;
    for I := 0 to 999 do
      if not Done[I] and (Dist[I] < Best) then
      begin
        Best := Dist[I];
        Pick := I;
      end;
    if Pick >= 0 then
    begin
      Total := Total + Best;
      Done[Pick] := True;
      if K mod 1000 = 0 then
        for I := 0 to 999 do Done[I] := False;
    end;
  end;
  Writeln(Total);
end.
