{ Days of the months over the years, and Boolean algebra on flags. }
function DaysIn(M, Y: Integer): Integer;
var Leap: Boolean;
begin
  Leap := ((Y mod 4 = 0) and (Y mod 100 <> 0)) or (Y mod 400 = 0);
  if M = 2 then
  begin
    if Leap then Result := 29 else Result := 28;
  end
  else if (M = 4) or (M = 6) or (M = 9) or (M = 11) then
    Result := 30
  else
    Result := 31;
end;

var Y, M, Total, A, B, C, Count, I;
begin
  Total := 0;
  for Y := 1 to 50000 do
    for M := 1 to 12 do
      Total := Total + DaysIn(M, Y);
  Count := 0;
  A := False;
  B := True;
  C := False;
  for I := 1 to 1000000 do
  begin
    if (A or B) and not (A and B) then Count := Count + 1;
    if A <> B then Count := Count + 2;
    if not A then Count := Count + 3;
    if A xor C then Count := Count + 4;
    A := I mod 3 = 0;
    B := I mod 5 = 0;
    C := not C;
  end;
  Writeln(Total, ' ', Count);
end.
