{ Conway's game of life on a small wrapped board of Boolean cells. }
var Board: array[0..31, 0..31] of Boolean;
    Next: array[0..31, 0..31] of Boolean;
    X, Y, Gen, Alive, Seed;

function Neighbours(X, Y: Integer): Integer;
var DX, DY, N;
begin
  N := 0;
  for DY := -1 to 1 do
    for DX := -1 to 1 do
      if ((DX <> 0) or (DY <> 0)) and Board[(X + DX + 32) mod 32, (Y + DY + 32) mod 32] then
        N := N + 1;
  Result := N;
end;

begin
  Seed := 11;
  for X := 0 to 31 do
    for Y := 0 to 31 do
    begin
      Seed := (Seed * 75 + 74) mod 65537;
      Board[X, Y] := Seed mod 4 = 0;
    end;
  for Gen := 1 to 200 do
  begin
    for X := 0 to 31 do
      for Y := 0 to 31 do
      begin
        Alive := Neighbours(X, Y);
        Next[X, Y] := (Alive = 3) or (Board[X, Y] and (Alive = 2));
      end;
    for X := 0 to 31 do
      for Y := 0 to 31 do
        Board[X, Y] := Next[X, Y];
  end;
  Alive := 0;
  for X := 0 to 31 do
    for Y := 0 to 31 do
      if Board[X, Y] then Alive := Alive + 1;
  Writeln(Alive);
end.
