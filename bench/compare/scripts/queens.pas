{ The ways to set N queens on an N by N board, none taking another: a place is free when its column and both
  its diagonals are, three Boolean arrays tested in one condition. }
const N = 10;
var Column: array[0..9] of Boolean;
    Down, Up: array[0..18] of Boolean;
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
      Column[C] := True;
      Down[Row + C] := True;
      Up[Row - C + N - 1] := True;
      Result := Result + Place(Row + 1);
      Column[C] := False;
      Down[Row + C] := False;
      Up[Row - C + N - 1] := False;
    end;
end;

begin
  for I := 0 to N - 1 do Column[I] := False;
  for I := 0 to 2 * N - 2 do
  begin
    Down[I] := False;
    Up[I] := False;
  end;
  Total := 0;
  for Round := 1 to 10 do
    Total := Total + Place(0);
  Writeln(Total);
end.
