{ A 0/1 knapsack over a table of best values: each row read from the row before, at the same capacity and at
  the capacity less the item's weight, whose index is itself an element read. }
var Best: array[0..150, 0..2500] of Integer;
    W, V: array[1..150] of Integer;
    I, C, Seed, Take, Keep;
begin
  Seed := 11;
  for I := 1 to 150 do
  begin
    Seed := (Seed * 75 + 74) mod 65537;
    W[I] := Seed mod 97 + 3;
    V[I] := Seed div 97 mod 500 + 1;
  end;
  for C := 0 to 2500 do Best[0, C] := 0;
  for I := 1 to 150 do
    for C := 0 to 2500 do
    begin
      Keep := Best[I - 1, C];
      if W[I] <= C then
      begin
        Take := Best[I - 1, C - W[I]] + V[I];
        if Take > Keep then Keep := Take;
      end;
      Best[I, C] := Keep;
    end;
  Writeln(Best[150, 2500]);
end.
