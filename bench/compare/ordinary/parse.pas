{ Parses a line of comma-separated numbers again and again, one character at a time. }
var Line, I, K, N, Total, Ch;
begin
  Line := '';
  for I := 1 to 200 do
    Line := Line + IntToStr(I * 37 mod 1000) + ',';
  Total := 0;
  for K := 1 to 2000 do
  begin
    N := 0;
    for I := 1 to Length(Line) do
    begin
      Ch := Line[I];
      if Ch = ',' then
      begin
        Total := Total + N;
        N := 0;
      end
      else
        N := N * 10 + Ord(Ch) - Ord('0');
    end;
  end;
  Writeln(Total);
end.
