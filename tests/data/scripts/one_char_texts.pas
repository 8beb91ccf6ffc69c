{ Characters read from texts are texts of their own: changing one never changes another that holds the same
  character. }
var S, C, D, E, I, T;
begin
  S := 'abcab';
  C := S[2];
  D := C;
  E := S[5];
  C := C + 'x';
  D[1] := 'z';
  Writeln(S, ' ', C, ' ', D, ' ', E);
  T := '';
  for I := 1 to Length(S) do
  begin
    C := S[I];
    T := T + C + C;
  end;
  C[1] := 'q';
  Writeln(T, ' ', C, ' ', S[1], S[2], ' ', Chr(98) + S[2]);
end.
