{ Option look-ups by name in a string list of name=value lines, and searches for whole lines. }
var L, I, K, Total, Name;
begin
  L := TStringList.Create;
  for I := 1 to 200 do
    L.Add('opt' + IntToStr(I) + '=' + IntToStr(I * 3));
  Total := 0;
  for K := 1 to 40 do
    for I := 1 to 200 do
    begin
      Name := 'opt' + IntToStr((I * 7) mod 200 + 1);
      Total := Total + StrToInt(L.Values[Name]);
      if L.IndexOf(Name + '=' + IntToStr(I * 3)) >= 0 then
        Total := Total + 1;
    end;
  Writeln(Total, ' ', L.Count);
  L.Free;
end.
