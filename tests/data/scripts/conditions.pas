{ A condition counts as true only when it is True or -1. }
var I, N: Integer;
    S: String;
begin
  if 1 then Writeln('then') else Writeln('else');
  if -1 then Writeln('then') else Writeln('else');
  if True then Writeln('true');
  N := 5;
  if N < 10 then Writeln('small') else Writeln('big');
  if (N > 1) and (N < 3) then Writeln('between') else Writeln('outside');
  if (N = 5) or Undefined then Writeln('short circuit');
  S := '';
  for I := 1 to 12 do
    case I of
      1: S := S + 'a';
      2, 3: S := S + 'b';
      5..7, 10: S := S + 'c';
    else
      S := S + '.';
    end;
  Writeln(S);
  I := 0;
  while I < 3 do I := I + 1;
  repeat
    I := I - 1;
  until I = 0;
  for N := 3 downto 1 do S := S + 'x';
  Writeln(I, ' ', N);
  Writeln(5 between 1 and 10, ' ', 11 between 1 and 10);
end.
