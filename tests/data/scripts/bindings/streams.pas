// Streams of a text, in memory and in a file: read and written as texts, sought, copied into one another,
// and string lists saved into them and loaded back.
var S, M, F, L, K;
begin
  S := TStringStream.Create('hello world');
  Writeln(S.Size, ' ', S.Position);
  Writeln(S.ReadString(5), ' ', S.Position);
  Writeln(S.Seek(1, soCurrent), ' ', S.ReadString(100), ' ', S.Position, ' [', S.ReadString(3), ']');
  Writeln(S.Seek(-5, soEnd));
  S.WriteString('W');
  Writeln(S.DataString, ' ', S.Position);
  S.Position := 0;
  S.WriteString('J');
  Writeln(S.DataString, ' ', S.Seek(0, soBeginning));

  M := TMemoryStream.Create;
  Writeln(M.CopyFrom(S, 0), ' ', M.Size, ' ', M.Position);
  M.Position := 6;
  Writeln(M.ReadString(5));
  S.Position := 6;
  M.Clear;
  Writeln(M.Size, ' ', M.CopyFrom(S, 2), ' ', M.Size, ' ', S.Position);

  L := TStringList.Create;
  L.Text := 'a' + #10 + 'b';
  M.Clear;
  L.SaveToStream(M);
  Writeln(M.Size);
  M.Position := 0;
  K := TStringList.Create;
  K.LoadFromStream(M);
  Writeln(K.Count, ' ', K.Equals(L), ' ', M.Position);

  F := TFileStream.Create('data.bin', fmCreate);
  F.WriteString('abc');
  Writeln(F.CopyFrom(M, 0), ' ', F.Size, ' ', F.FileName);
  F.Free;
  F := TFileStream.Create('data.bin', fmOpenRead or fmShareDenyNone);
  Writeln(F.Size, ' ', Copy(F.ReadString(10), 1, 4), ' ', F.Position);
  F.Free;
  M.LoadFromFile('data.bin');
  Writeln(M.Size, ' ', M.Position);
  F := TFileStream.Create('data.bin', fmOpenReadWrite);
  F.Seek(0, soEnd);
  F.WriteString('!');
  F.Free;
  K.LoadFromFile('data.bin');
  Writeln(K.Count, ' ', K[0], ' ', K[2]);
  M.LoadFromStream(S);
  Writeln(M.Size, ' ', S.Position);

  try
    TFileStream.Create('missing.bin', fmOpenRead);
  except
    Writeln(ExceptionMessage);
  end;
  try
    S.Seek(0, 3);
  except
    Writeln(ExceptionMessage);
  end;
  try
    S.ReadString(-1);
  except
    Writeln(ExceptionMessage);
  end;
  try
    S.Position := 1.5;
  except
    Writeln(ExceptionMessage);
  end;
  S.Position := 0;
  try
    M.CopyFrom(S, 100);
  except
    Writeln(ExceptionMessage);
  end;
  try
    M.CopyFrom(nil, 1);
  except
    Writeln(ExceptionMessage);
  end;
  S.Free;
  M.Free;
  L.Free;
  K.Free;
end.
