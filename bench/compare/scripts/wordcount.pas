{ Distinct words of a generated text, case ignored, in a sorted string list: Add puts a new word in its place
  and leaves one already there (in any case) alone; then every word is counted by Find, and the list is read
  back in order. }
var Parts: array[0..9] of String;
    Counts: array[0..9999] of Integer;
    L, I, K, Idx, Seed, Most, MostWord, Letters;

function NextWord: String;
begin
  Seed := (Seed * 75 + 74) mod 65537;
  Result := Parts[Seed mod 10] + Parts[(Seed div 10) mod 10];
  if Seed mod 3 = 0 then
    Result := UpperCase(Result)
  else if Seed mod 7 = 0 then
    Result := Parts[(Seed div 100) mod 10] + Result;
end;

begin
  Parts[0] := 'an'; Parts[1] := 'bel'; Parts[2] := 'cor'; Parts[3] := 'da'; Parts[4] := 'est';
  Parts[5] := 'fi'; Parts[6] := 'gon'; Parts[7] := 'ha'; Parts[8] := 'ix'; Parts[9] := 'jul';
  L := TStringList.Create;
  L.Sorted := True;
  L.Duplicates := dupIgnore;
  Seed := 3;
  for I := 1 to 30000 do
    L.Add(NextWord);
  for I := 0 to L.Count - 1 do
    Counts[I] := 0;
  for K := 1 to 8 do
  begin
    Seed := K;
    for I := 1 to 30000 do
      if L.Find(NextWord, Idx) then
        Counts[Idx] := Counts[Idx] + 1;
  end;
  Most := 0;
  MostWord := '';
  Letters := 0;
  for I := 0 to L.Count - 1 do
  begin
    if Counts[I] > Most then
    begin
      Most := Counts[I];
      MostWord := L[I];
    end;
    Letters := Letters + Length(L[I]);
  end;
  Writeln(L.Count, ' ', MostWord, ' ', Most, ' ', Letters);
  L.Free;
end.
