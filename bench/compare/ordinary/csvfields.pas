{ Splits lines of comma-separated fields, quoted fields among them, and adds up the numeric ones. }
var Lines: array[0..49] of String;
    I, K, Sum, Fields, Texts;

function IsDigit(C): Boolean;
begin
  Result := (C >= '0') and (C <= '9');
end;

function NumberOf(F): Integer;
var I, N, Ok;
begin
  N := 0;
  Ok := Length(F) > 0;
  for I := 1 to Length(F) do
    if IsDigit(F[I]) then
      N := N * 10 + Ord(F[I]) - Ord('0')
    else
      Ok := False;
  if Ok then Result := N else Result := -1;
end;

procedure SplitLine(S);
var I, F, Quoted, C, N;
begin
  F := '';
  Quoted := False;
  for I := 1 to Length(S) + 1 do
  begin
    if I > Length(S) then C := ',' else C := S[I];
    if C = '"' then
      Quoted := not Quoted
    else if (C = ',') and not Quoted then
    begin
      Fields := Fields + 1;
      N := NumberOf(F);
      if N >= 0 then Sum := Sum + N else Texts := Texts + 1;
      F := '';
    end
    else
      F := F + C;
  end;
end;

begin
  for I := 0 to 49 do
    Lines[I] := IntToStr(I * 17) + ',"name ' + IntToStr(I) + ', the ' + IntToStr(I mod 7) + 'th",' +
                IntToStr(I * I) + ',x' + IntToStr(I) + ',' + IntToStr(1000 - I) + ',"",42';
  Sum := 0;
  Fields := 0;
  Texts := 0;
  for K := 1 to 300 do
    for I := 0 to 49 do
      SplitLine(Lines[I]);
  Writeln(Sum, ' ', Fields, ' ', Texts);
end.
