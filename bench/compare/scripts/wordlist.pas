{ A sorted word list: words made of syllables are looked up with Find, the new ones added, and the list is
  asked where words lie and which word lies at a place. }
var Parts: array[0..9] of String;
    L, I, K, W, Idx, Seed, Found, Missed, Sum;

function MakeWord: String;
begin
  Seed := (Seed * 75 + 74) mod 65537;
  Result := Parts[Seed mod 10] + Parts[(Seed div 10) mod 10] + Parts[(Seed div 100) mod 10];
end;

begin
  Parts[0] := 'an'; Parts[1] := 'bel'; Parts[2] := 'cor'; Parts[3] := 'di'; Parts[4] := 'est';
  Parts[5] := 'fa'; Parts[6] := 'gri'; Parts[7] := 'hol'; Parts[8] := 'in'; Parts[9] := 'jo';
  L := TStringList.Create;
  L.Sorted := True;
  Seed := 3;
  for I := 1 to 700 do
  begin
    W := MakeWord;
    if not L.Find(W, Idx) then
      L.Add(W);
  end;
  Found := 0;
  Missed := 0;
  Sum := 0;
  for K := 1 to 100 do
  begin
    Seed := K;
    for I := 1 to 2000 do
    begin
      W := MakeWord;
      if L.Find(W, Idx) then
      begin
        Found := Found + 1;
        Sum := (Sum + Idx * 7 + Length(L[Idx])) mod 1000003;
      end
      else
        Missed := Missed + 1;
    end;
  end;
  Writeln(L.Count, ' ', Found, ' ', Missed, ' ', Sum, ' ', L[0], ' ', L[L.Count - 1]);
  L.Free;
end.
