// A TList holds a script's integers and objects: an integer reads back as itself, an object as the object, and
// an object freed meanwhile as nil.
var
  L, S, T;
begin
  S := TStringList.Create;
  S.Add('first');
  T := TStringList.Create;
  L := TList.Create;
  Writeln(L.Add(42), ' ', L.Add(S), ' ', L.Add(nil), ' ', L.Count);
  Writeln(L[0], ' ', L.Items[1].Strings[0], ' ', L[2] = nil);
  Writeln(L.IndexOf(S), ' ', L.IndexOf(T), ' ', L.IndexOf(42), ' ', L.IndexOf(nil));
  L.Insert(0, T);
  L[1] := -7;
  Writeln(L.Count, ' ', L.IndexOf(T), ' ', L[1], ' ', L.Remove(S), ' ', L.Remove(S), ' ', L.Count);
  L.Add(S);
  S.Free;
  Writeln('freed: ', L[3] = nil, ' ', L.IndexOf(T));
  L.Delete(0);
  Writeln(L.Count, ' ', L[0]);
  try
    L[3] := 1;
  except
    Writeln('write past the end');
  end;
  try
    L.Insert(4, 1);
  except
    Writeln('insert past the end');
  end;
  L.Insert(3, 1);
  L.Clear;
  Writeln(L.Count);
  T.Free;
  L.Free;
end.
