var I, S: Integer;
begin
  S := 0;
  for I := 1 to 10000000 do
    S := S + I;
  Writeln(S);
end.
