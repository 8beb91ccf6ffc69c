// A million calls each of IntToStr and UpperCase, with the engine's Length.
var I, N, S;
begin
  N := 0;
  for I := 1 to 1000000 do
  begin
    S := UpperCase(IntToStr(I));
    N := N + Length(S);
  end;
  Writeln(N);
end.
