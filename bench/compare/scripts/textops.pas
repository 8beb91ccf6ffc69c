{ Text comparison and Copy, Pos and Length in a loop. }
var I, S, T, C;
begin
  S := 'the quick brown fox jumps over the lazy dog';
  C := 0;
  for I := 1 to 300000 do
  begin
    T := Copy(S, I mod 40 + 1, 4);
    if T < 'm' then
      C := C + 1;
    C := C + Pos('o', T) + Length(T);
  end;
  Writeln(C);
end.
