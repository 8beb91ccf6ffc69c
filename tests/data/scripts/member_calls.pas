{ Calls of a string list's methods and properties from the same place, again and again: the first call finds the
  member by name, the later ones go straight to it, and they give the same results and the same errors. }
var L, M, R, Idx;

procedure Show(Text);
begin
  Writeln(StringReplace(Text, #13#10, ' / ', [rfReplaceAll]));
end;

procedure Count(X);
begin
  try Writeln('count ', X.Count); except Show(ExceptionMessage); end;
end;

procedure Item(X, I);
begin
  try Writeln('item ', X[I]); except Show(ExceptionMessage); end;
end;

procedure SetItem(X, I, V);
begin
  try X[I] := V; except Show(ExceptionMessage); end;
end;

procedure Named(X, I);
begin
  try Writeln('strings ', X.Strings[I]); except Show(ExceptionMessage); end;
end;

procedure Delete(X, I);
begin
  try X.Delete(I); Writeln('deleted ', I); except Show(ExceptionMessage); end;
end;

procedure AddTwo(X);
begin
  try X.Add('a', 'b'); except Show(ExceptionMessage); end;
end;

procedure SetCount(X);
begin
  try X.Count := 1; except Show(ExceptionMessage); end;
end;

procedure Word(X, W);
begin
  if X.Find(W, Idx) then
    Writeln(W, ' at ', Idx)
  else
    Writeln(W, ' added at ', X.Add(W));
end;

begin
  L := TStringList.Create;
  L.Sorted := True;
  Word(L, 'pear'); Word(L, 'apple'); Word(L, 'pear'); Word(L, 'fig'); Word(L, 'apple');
  Count(L);
  Item(L, 0); Item(L, 2); Item(L, 3); Item(L, -1);
  Named(L, 1); Named(L, 5);
  M := TStringList.Create;
  M.Add('one'); M.Add('two');
  Count(M);
  SetItem(M, 1, 'deux'); Item(M, 1); SetItem(M, 2, 'trois');
  Delete(M, 0); Delete(M, 4);
  Count(M);
  for R := 1 to 2 do
  begin
    AddTwo(M);
    SetCount(M);
  end;
  M.Free;
  Count(M); Item(M, 0); SetItem(M, 0, 'x'); Named(M, 0); Delete(M, 0);
  Count(L);
  L.Free;
end.
