{ Collects names with repeats into a sorted list without duplicates, then tallies them by first letter. }
var Names, Tally, I, K, N, First, Total, Seed;
const Parts = 'ada,bert,cleo,dina,emil,fred,gina,hugo,ida,jan,kai,lea,mo,nils,olga,pia';

begin
  Names := TStringList.Create;
  Names.Sorted := True;
  Names.Duplicates := dupIgnore;
  Tally := TStringList.Create;
  Tally.CommaText := Parts;
  Seed := 3;
  Total := 0;
  for K := 1 to 20 do
  begin
    Names.Clear;
    for I := 1 to 3000 do
    begin
      Seed := (Seed * 75 + 74) mod 65537;
      Names.Add(Tally[Seed mod Tally.Count] + IntToStr(Seed mod 97));
    end;
    for I := 0 to Names.Count - 1 do
    begin
      First := Copy(Names[I], 1, 1);
      N := Names.IndexOf(Names[I]);
      if N = I then
        Total := Total + Ord(First[1]);
    end;
  end;
  Writeln(Names.Count, ' ', Total, ' ', Names[0], ' ', Names[Names.Count - 1]);
  Names.Free;
  Tally.Free;
end.
