{ Jumps taken from every kind of branch, forward and back: short-circuit tests of Booleans jumping over their
  operation, compares and skips on texts and reals branching in loops, for loops with real limits (the general
  back edge), a case chain left through its default and its labels, continue and break leaving try/finally
  blocks (the jump runs the finally block first), and an exit from inside nested loops. }
var I, J, S, T, B, R, N;

function Word(K);
begin
  case K of
    0: Result := 'ant';
    1: Result := 'cow';
    2: Result := 'bee';
    3: Result := 'yak';
  else
    Result := '';
  end;
end;

function FirstPair(Limit);
var A, C;
begin
  Result := -1;
  for A := 1 to 9 do
    for C := A downto 1 do
      if A * C >= Limit then
      begin
        Result := A * 10 + C;
        exit;
      end;
end;

begin
  S := '';
  I := 0;
  while I < 6 do
  begin
    B := (I > 1) and (I < 4);
    if B or (I = 5) then S := S + 'y' else S := S + 'n';
    I := I + 1;
  end;
  Writeln(S);

  T := '';
  I := 0;
  while Word(I) <> '' do
  begin
    if Word(I) < 'c' then T := T + 'L' else T := T + 'H';
    if Word(I) = 'bee' then T := T + '!';
    I := I + 1;
  end;
  Writeln(T, I);

  R := 0.5;
  N := 0;
  while R < 3 do
  begin
    R := R + 1;
    N := N + 1;
  end;
  repeat
    R := R - 0.75;
    N := N + 10;
  until R <= 1;
  Writeln(N, ' ', R);

  S := '';
  for I := 1 to 3.5 do S := S + IntToStr(I);
  for I := 3 downto 0.5 do S := S + IntToStr(I);
  Writeln(S, ' ', I);

  S := '';
  for J := -1 to 5 do S := S + Word(J) + '/';
  Writeln(S);

  S := '';
  I := 0;
  while True do
  begin
    I := I + 1;
    try
      if I = 2 then continue;
      if I = 4 then break;
      S := S + IntToStr(I);
    finally
      S := S + '.';
    end;
  end;
  Writeln(S, I);

  Writeln(FirstPair(1), ' ', FirstPair(12), ' ', FirstPair(50), ' ', FirstPair(100));
end.
