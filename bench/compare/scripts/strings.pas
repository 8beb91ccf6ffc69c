var I: Integer;
    S: String;
begin
  S := '';
  for I := 1 to 100000 do
    S := S + 'x';
  Writeln(Length(S));
end.
