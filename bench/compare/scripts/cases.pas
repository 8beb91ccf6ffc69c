{ A case over integers. }
var I, S;
begin
  S := 0;
  for I := 1 to 3000000 do
    case I mod 6 of
      0: S := S + 1;
      1, 2: S := S + 2;
      3: S := S - 1;
    else
      S := S + 3;
    end;
  Writeln(S);
end.
