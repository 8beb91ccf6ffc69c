{ Procedures that hand results back through var parameters. }
procedure DivMod(A, B: Integer; var Q, R: Integer);
begin
  Q := A div B;
  R := A mod B;
end;

procedure Swap(var X, Y);
var T;
begin
  T := X;
  X := Y;
  Y := T;
end;

procedure Accumulate(var Sum: Integer; Value: Integer);
begin
  Sum := Sum + Value;
end;

var I, Q, R, A, B, S;
begin
  S := 0;
  A := 1;
  B := 2;
  for I := 1 to 900000 do
  begin
    DivMod(I * 7, 13, Q, R);
    Accumulate(S, (Q - R) mod 100);
    if R > 6 then
      Swap(A, B);
    Accumulate(S, A);
  end;
  Writeln(S, ' ', A, ' ', B);
end.
