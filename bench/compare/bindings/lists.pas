// A hundred thousand texts added to a string list, then walked by Count and Strings.
var L, I, N;
begin
  L := TStringList.Create;
  for I := 1 to 100000 do L.Add(IntToStr(I));
  N := 0;
  for I := 0 to L.Count - 1 do N := N + Length(L.Strings[I]);
  Writeln(N);
  L.Free;
end.
