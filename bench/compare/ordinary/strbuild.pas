{ Builds command lines out of many small pieces, as option scripts do. }
var I, J, S, Total;
begin
  Total := 0;
  for I := 1 to 60000 do
  begin
    S := 'gcc';
    for J := 1 to 8 do
      S := S + ' -D' + 'NAME' + IntToStr(J) + '=' + IntToStr(I mod (J + 3));
    S := S + ' -c main.c -o main.o';
    Total := Total + Length(S);
  end;
  Writeln(Total);
end.
