{ Wildcard matching of file names against patterns, a character at a time, with small helper routines. }
var Names: array[0..199] of String;
    Patterns: array[0..7] of String;
    I, K, R, Count;

function IsStar(C): Boolean;
begin
  Result := C = '*';
end;

function Fits(P, C): Boolean;
begin
  Result := (P = '?') or (P = C);
end;

function Match(P, S): Boolean;
var I, J, Star, Mark, PL, SL;
begin
  I := 1;
  J := 1;
  Star := 0;
  Mark := 0;
  PL := Length(P);
  SL := Length(S);
  Result := True;
  while J <= SL do
  begin
    if (I <= PL) and IsStar(P[I]) then
    begin
      Star := I;
      Mark := J;
      I := I + 1;
    end
    else if (I <= PL) and Fits(P[I], S[J]) then
    begin
      I := I + 1;
      J := J + 1;
    end
    else if Star > 0 then
    begin
      I := Star + 1;
      Mark := Mark + 1;
      J := Mark;
    end
    else
    begin
      Result := False;
      Exit;
    end;
  end;
  while (I <= PL) and IsStar(P[I]) do
    I := I + 1;
  Result := I > PL;
end;

begin
  for I := 0 to 199 do
    Names[I] := 'src/mod' + IntToStr(I mod 13) + '/file_' + IntToStr(I * 7 mod 100) + '.' + Copy('chsx', I mod 4 + 1, 1);
  Patterns[0] := '*.c';
  Patterns[1] := 'src/mod1*/*';
  Patterns[2] := '*file_?3.h';
  Patterns[3] := 'src/*/file_*1.?';
  Patterns[4] := '*mod?/*_4*';
  Patterns[5] := 'src/mod12/file_9?.x';
  Patterns[6] := '*';
  Patterns[7] := '*/*/*.s';
  Count := 0;
  for R := 1 to 60 do
    for K := 0 to 7 do
      for I := 0 to 199 do
        if Match(Patterns[K], Names[I]) then
          Count := Count + K + 1;
  Writeln(Count);
end.
