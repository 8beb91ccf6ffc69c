// The recent and favourite filter expressions as a script keeps them, without a host (so nothing is stored):
// the recent list starts with its all-entry, an empty expression is not added, Move keeps each item's entry,
// a full list makes room, the old plain-text file gives one expression per block of lines, and the entries
// stay the list's.
var R, F, T, E, I;

procedure Show(L);
var I, E;
begin
  for I := 0 to L.Count - 1 do
  begin
    E := L.GetExpression(I);
    Writeln(I, ' [', L.Strings[I], '] ', E.Description, ' ', E.HighlightFlags, ' ', E.ClearExisting, ' ', E.AllEntry);
  end;
end;

begin
  R := TRecentExpressionList.Create;
  Writeln(R.ClassName, ' ', R.Prefix, ' ', R.FirstStoredIndex, ' ', R.Count);
  R.AddExpression('IsPad', 'pads', 7, True);
  R.AddExpression('', 'nothing', 1, False);
  R.AddExpression('IsVia', 'vias', 1, False);
  Show(R);
  // to the front of the stored ones, with its entry
  R.Move(2, 1);
  Show(R);
  if R.GetExpression(3) = nil then Writeln('none at 3');
  if R.GetExpression(-1) = nil then Writeln('none at -1');
  // the list compares with case
  Writeln(R.IndexOf('IsVia'), ' ', R.IndexOf('isvia'));
  try R.Move(1, 3); except Writeln('no place 3'); end;
  Writeln(R.Strings[1], ' ', R.Count);
  // 97 more make 100 items; the next one pushes out the oldest stored expression, never the all-entry
  for I := 1 to 97 do R.AddExpression('R' + IntToStr(I), '', 7, True);
  Writeln(R.Count, ' ', R.Strings[99]);
  R.AddExpression('R98', '', 7, True);
  Writeln(R.Count, ' ', R.GetExpression(0).AllEntry, ' ', R.Strings[1], ' ', R.Strings[98], ' ', R.Strings[99]);
  R.Destroy;

  F := TFavoriteExpressionList.Create;
  Writeln(F.ClassName, ' ', F.Prefix, ' ', F.FirstStoredIndex, ' ', F.Count);
  F.AddAllEntry;
  F.LoadDefaults;
  Writeln(F.Count);
  // a full favourites list refuses the new expression
  for I := 1 to 101 do F.AddExpression('F' + IntToStr(I), '', 7, True);
  Writeln(F.Count, ' ', F.Strings[0], ' ', F.Strings[99], ' ', F.IndexOf('F101'));
  F.Delete(0);
  Writeln(F.Count, ' ', F.Strings[0]);
  E := F.GetExpression(0);
  try E.Free; except Writeln('the entry stays the list''s'); end;
  F.Clear;
  Writeln(F.Count);

  // the old format: blocks of lines, an empty line between them, the last one without
  T := TStringList.Create;
  T.Add('IsPad');
  T.Add('And IsTop');
  T.Add('');
  T.Add('');
  T.Add('IsVia');
  T.SaveToFile('old.txt');
  T.Free;
  F.LoadFromFile('old.txt');
  Writeln(F.Count, ' ', F.Strings[0] = 'IsPad' + #13#10 + 'And IsTop', ' ', F.Strings[1]);
  // read from the old file: no description, mask, zoom and select, clear existing
  E := F.GetExpression(1);
  Writeln('[', E.Description, '] ', E.HighlightFlags, ' ', E.ClearExisting, ' ', E.AllEntry);
  F.LoadOldFormat('missing.txt');
  Writeln(F.Count);
  F.Free;

  CreateExpressionLists;
  FreeExpressionLists;
  Writeln('lists made and freed');
end.
