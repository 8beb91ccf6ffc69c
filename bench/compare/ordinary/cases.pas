{ Sorts words and numbers into classes with case statements over texts and over ranges. }
var Words: array[0..9] of String;
    I, K, N, Total;

function WordClass(W: String): Integer;
begin
  case W of
    'if', 'then', 'else': Result := 1;
    'begin', 'end': Result := 2;
    'var', 'const': Result := 3;
    'while', 'do': Result := 4;
  else
    Result := 0;
  end;
end;

function NumberClass(N: Integer): Integer;
begin
  case N of
    0..9: Result := 1;
    10..99: Result := 2;
    100..999: Result := 3;
    1000..9999: Result := 4;
  else
    Result := 5;
  end;
end;

begin
  Words[0] := 'begin'; Words[1] := 'x'; Words[2] := 'if'; Words[3] := 'while';
  Words[4] := 'end'; Words[5] := 'const'; Words[6] := 'count'; Words[7] := 'do';
  Words[8] := 'else'; Words[9] := 'repeat';
  Total := 0;
  for K := 1 to 80000 do
    for I := 0 to 9 do
      Total := Total + WordClass(Words[I]);
  for N := 1 to 800000 do
    Total := Total + NumberClass(N * 7 mod 20011);
  Writeln(Total);
end.
