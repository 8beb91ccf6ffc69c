// Archives made, listed and unpacked from a script, with either separator in the names.
var L, N;
begin
  DeleteFile('t.zip');
  L := TStringList.Create;
  L.Add('alpha');
  L.SaveToFile('a.src');
  L.SaveToFile('b.log');
  ForceDirectories('sub');
  L.SaveToFile('sub\c.src');
  // no archive: the list keeps what it had
  Writeln(BoolToStr(ListFilesFromArchive('t.zip', L), True) + ' ' + IntToStr(L.Count));
  Writeln(BoolToStr(AddFilesToArchive('t.zip', '*.src'), True));
  Writeln(BoolToStr(ListFilesFromArchive('t.zip', L), True) + ' ' + L.CommaText);
  Writeln(BoolToStr(ExtractFilesFromArchive('t.zip', 'out\x', '*.src'), True) + ' ' +
          BoolToStr(FileExists('out/x/a.src'), True));
  N := TStringList.Create;
  N.Add('sub/*.src');
  N.Add('b.log');
  CreateZipFile('u.zip', N, False);
  ListFilesFromArchive('u.zip', L);
  L.Sorted := True;
  Writeln(L.CommaText);
  Writeln(BoolToStr(ExtractFilesFromArchive('none.zip', 'out', '*'), True));
  DeleteFile('p.zip');
  Writeln(BoolToStr(AddFilesToArchiveUsingPassword('p.zip', 'a.src', 'pw'), True));
  Writeln(BoolToStr(ExtractFilesFromArchiveUsingPassword('p.zip', 'outp', '*', 'bad', False), True) + ' ' +
          BoolToStr(ExtractFilesFromArchiveUsingPassword('p.zip', 'outp', '*', 'pw', False), True) + ' ' +
          BoolToStr(FileExists('outp\a.src'), True));
  N.Free;
  L.Free;
end.
