var Flags: array[0..1000000] of Boolean;
    I, J, Count: Integer;
begin
  for I := 2 to 1000000 do
    Flags[I] := True;
  Count := 0;
  for I := 2 to 1000000 do
    if Flags[I] then
    begin
      Count := Count + 1;
      J := I + I;
      while J <= 1000000 do
      begin
        Flags[J] := False;
        J := J + I;
      end;
    end;
  Writeln(Count);
end.
