{ A repeat loop with a test on mod. }
var I, S;
begin
  I := 0;
  S := 0;
  repeat
    I := I + 1;
    if I mod 3 = 0 then
      S := S + 2
    else
      S := S - 1;
  until I >= 10000000;
  Writeln(S);
end.
