{ A small routine with Boolean locals, called in a loop. }
function Grade(N, Limit: Integer): Integer;
var Even, Large: Boolean;
begin
  Even := N mod 2 = 0;
  Large := N > Limit;
  if Even and Large then
    Result := 3
  else if Large then
    Result := 2
  else if Even then
    Result := 1
  else
    Result := 0;
end;

var I, Total;
begin
  Total := 0;
  for I := 1 to 5000000 do
    Total := Total + Grade(I mod 1000, 500);
  Writeln(Total);
end.
