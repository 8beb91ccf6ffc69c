{ The sum of I mod 7 with untyped variables. }
var I, S;
begin
  S := 0;
  for I := 1 to 20000000 do
    S := S + I mod 7;
  Writeln(S);
end.
