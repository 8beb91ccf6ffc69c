{ Calls four deep, each with several parameters. }
function Scale(X, Factor, Offset: Integer): Integer;
begin
  Result := X * Factor + Offset;
end;

function Mix(A, B, C: Integer): Integer;
begin
  Result := Scale(A, 3, B) + Scale(C, 2, 1);
end;

function Blend(A, B: Integer; Flag: Boolean): Integer;
begin
  if Flag then
    Result := Mix(A, B, A + B)
  else
    Result := Mix(B, A, A * 2);
end;

function Step(I, Acc: Integer): Integer;
begin
  Result := (Acc + Blend(I mod 100, I mod 7, I mod 2 = 0)) mod 1000003;
end;

var I, Acc;
begin
  Acc := 0;
  for I := 1 to 400000 do
    Acc := Step(I, Acc);
  Writeln(Acc);
end.
