var X: Integer;
begin
  X := 1
  Writeln(X);
end.
