{ Elements as conditions (if A[I] then, while A[I] do): Booleans in globals and routine locals, bounds not
  starting at 0, integers 0 and -1 as conditions, a real index, a shared array, a var parameter, an index out
  of range at both ends, which raises. }
var F: array[-2..5] of Boolean;
    N: array[1..3] of Integer;
    B, I, S, X;

function Pattern(A, Lo, Hi);
var I, S;
begin
  S := 0;
  for I := Lo to Hi do
  begin
    S := S * 2;
    if A[I] then S := S + 1;
  end;
  Result := S;
end;

procedure Flip(var A; I);
begin
  if A[I] then A[I] := False else A[I] := True;
end;

procedure LocalFlags;
var L: array[0..4] of Boolean;
    I, C;
begin
  for I := 0 to 4 do L[I] := I mod 2 = 0;
  C := 0;
  for I := 0 to 4 do
    if L[I] then C := C + I;
  Writeln('local: ', C);
end;

begin
  for I := -2 to 5 do F[I] := False;
  F[-2] := True;
  F[1] := True;
  F[2] := True;
  F[5] := True;
  S := 0;
  for I := -2 to 5 do
  begin
    S := S * 2;
    if F[I] then S := S + 1;
  end;
  Writeln('global: ', S);
  Writeln('routine: ', Pattern(F, -2, 5), ' ', Pattern(F, 0, 2));
  S := 0;
  for I := -2 to 5 do
    if F[I] then S := S + 10 else S := S - 1;
  Writeln('else: ', S);
  LocalFlags;

  N[1] := 0;
  N[2] := -1;
  N[3] := 0;
  S := '';
  for I := 1 to 3 do
    if N[I] then S := S + 'y' else S := S + 'n';
  Writeln('numbers: ', S);

  I := 2;
  X := I / 2;
  if F[X] then Writeln('real index: yes') else Writeln('real index: no');

  B := F;
  I := 1;
  F[I] := False;
  if B[I] then Writeln('shared: old kept') else Writeln('shared: lost');
  if F[I] then Writeln('shared: wrong') else Writeln('shared: new');

  Flip(F, 2);
  Flip(F, 3);
  Writeln('after: ', Pattern(F, -2, 5));
  I := -2;
  while F[I] do I := I + 1;
  Writeln('while: ', I);

  try
    I := -3;
    if F[I] then Writeln('no');
  except
    Writeln('caught ', ExceptionMessage);
  end;
  try
    I := 6;
    if F[I] then Writeln('no');
  except
    Writeln('caught ', ExceptionMessage);
  end;
end.
