{ The ways to set N queens on an N by N board, none taking another, the places taken marked 1 and free 0 in three
  integer arrays tested in one condition (not 0 is -1 and not 1 is -2: only three free places give -1). }
const N = 10;
var Column: array[0..9] of Integer;
    Down, Up: array[0..18] of Integer;
    I, Round, Total;

function Place(Row: Integer): Integer;
var C;
begin
  if Row = N then
  begin
    Result := 1;
    Exit;
  end;
  Result := 0;
  for C := 0 to N - 1 do
    if not Column[C] and not Down[Row + C] and not Up[Row - C + N - 1] then
    begin
      Column[C] := 1;
      Down[Row + C] := 1;
      Up[Row - C + N - 1] := 1;
      Result := Result + Place(Row + 1);
      Column[C] := 0;
      Down[Row + C] := 0;
      Up[Row - C + N - 1] := 0;
    end;
end;

begin
  for I := 0 to N - 1 do Column[I] := 0;
  for I := 0 to 2 * N - 2 do
  begin
    Down[I] := 0;
    Up[I] := 0;
  end;
  Total := 0;
  for Round := 1 to 10 do
    Total := Total + Place(0);
  Writeln(Total);
end.
