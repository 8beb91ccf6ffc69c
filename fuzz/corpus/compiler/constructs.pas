unit U;
const K = 3; S = 'text';
label Again;
var G: array[1..K] of Integer; N;
type T = class(TObject) public F: Integer; procedure M; end;
procedure T.M; begin F := 1; end;
function Sum(A: Integer; B: Integer = 2): Integer;
  function Twice(X): Integer; begin Result := X * 2; end;
begin
  Result := Twice(A) + B;
end;
begin
  N := 0;
Again:
  Inc(N);
  if N < K then goto Again;
  for N := 1 to K do G[N] := Sum(N);
  case G[1] of 1..3, 5: N := -1; else N := $FF shl 2; end;
  with Obj, Other do N := [1, 'a', 2.5];
  try raise('x') except Writeln(ExceptionMessage) end;
  try repeat N := N - 1 until not (N > 0) finally Dec(N, 2) end;
  while N < 10 do begin N := N + 1; if N = 5 then continue else break; end;
  Evaluate('1 + 2');
end.
