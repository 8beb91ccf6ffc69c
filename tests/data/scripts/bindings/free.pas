// A list goes at Free; using it afterwards is an error, not a crash.
var L, N;
begin
  L := TStringList.Create;
  L.Add('a');
  N := L;
  L.Free;
  Writeln('freed');
  N.Add('b');
end.
