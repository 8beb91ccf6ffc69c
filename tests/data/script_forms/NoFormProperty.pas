function Caption: String;
begin
  Result := B.Caption;
end;

begin
end.
