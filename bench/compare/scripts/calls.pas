{ A small routine with three parameters and a local, called a million times. }
function Mix(A, B, C);
var T;
begin
  T := A * 3 + B;
  Result := T - C;
end;

var I, S;
begin
  S := 0;
  for I := 1 to 1000000 do
    S := S + Mix(I and 7, I mod 5, 3);
  Writeln(S);
end.
