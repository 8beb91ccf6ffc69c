{ Word frequencies with a sorted string list: Find and Add build the list of words, a parallel array counts
  them, and the list is read back by index. }
var Syllables: array[0..11] of String;
    Counts: array[0..4999] of Integer;
    L, I, W, Idx, Seed, Best, BestWord, Total, Round;

function NextWord: String;
begin
  Seed := (Seed * 75 + 74) mod 65537;
  Result := Syllables[Seed mod 12] + Syllables[(Seed div 12) mod 12];
  if Seed mod 5 = 0 then
    Result := Result + Syllables[(Seed div 144) mod 12];
end;

begin
  Syllables[0] := 'ka'; Syllables[1] := 'lo'; Syllables[2] := 'mi'; Syllables[3] := 'ne';
  Syllables[4] := 'ru'; Syllables[5] := 'sa'; Syllables[6] := 'to'; Syllables[7] := 'vi';
  Syllables[8] := 'dor'; Syllables[9] := 'en'; Syllables[10] := 'gul'; Syllables[11] := 'pha';
  L := TStringList.Create;
  L.Sorted := True;
  Seed := 1;
  for I := 1 to 40000 do
  begin
    W := NextWord;
    if not L.Find(W, Idx) then
      L.Add(W);
  end;
  for I := 0 to L.Count - 1 do
    Counts[I] := 0;
  Total := 0;
  for Round := 1 to 12 do
  begin
    Seed := Round;
    for I := 1 to 40000 do
    begin
      W := NextWord;
      if L.Find(W, Idx) then
        Counts[Idx] := Counts[Idx] + 1;
    end;
    Best := 0;
    BestWord := '';
    for I := 0 to L.Count - 1 do
    begin
      if Counts[I] > Best then
      begin
        Best := Counts[I];
        BestWord := L[I];
      end;
      Total := Total + Length(L[I]);
    end;
  end;
  Writeln(L.Count, ' ', BestWord, ' ', Best, ' ', Total);
  L.Free;
end.
