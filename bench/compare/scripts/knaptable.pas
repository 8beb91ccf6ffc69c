{ A 0/1 knapsack in a routine: a table of best values local to it, each row read from the row before at the same
  capacity and at the capacity less the item's weight, whose index is an element read of a var parameter. }
var Weights, Values: array[1..80] of Integer;
    I, Seed, Total;

function Best(var W, V; Count, Capacity: Integer): Integer;
var Table: array[0..80, 0..2000] of Integer;
    I, C, Keep, Take;
begin
  for C := 0 to Capacity do Table[0, C] := 0;
  for I := 1 to Count do
    for C := 0 to Capacity do
    begin
      Keep := Table[I - 1, C];
      if W[I] <= C then
      begin
        Take := Table[I - 1, C - W[I]] + V[I];
        if Take > Keep then Keep := Take;
      end;
      Table[I, C] := Keep;
    end;
  Result := Table[Count, Capacity];
end;

begin
  Seed := 5;
  for I := 1 to 80 do
  begin
    Seed := (Seed * 75 + 74) mod 65537;
    Weights[I] := Seed mod 61 + 5;
    Values[I] := Seed div 61 mod 300 + 1;
  end;
  Total := 0;
  for I := 1 to 24 do
    Total := Total + Best(Weights, Values, 80 - I mod 6 * 5, 1000 + I * 40);
  Writeln(Total);
end.
