// An archive built in a temporary folder of its own and moved into place; without a temporary file it is
// written the same way (the library cannot change an archive in place).
var L, Z;
begin
  ForceDirectories('work');
  L := TStringList.Create;
  L.Add('alpha');
  L.SaveToFile('a.txt');
  L.Free;
  Z := TXCeedZip.Create('t.zip');
  Z.TempFolder := 'work';
  Z.PreservePaths := False;
  Z.UseTempFile := False;
  Writeln(Z.TempFolder, ' ', Z.UseTempFile);
  Z.AddFilesToProcess('a.txt');
  Writeln(IntToStr(Z.Zip));
  Z.Free;
  L := TStringList.Create;
  Writeln(ListFilesFromArchive('t.zip', L), ' ', L.CommaText);
  L.Free;
  Z := TXCeedZip.Create('u.zip');
  Z.TempFolder := 'missing';
  Z.AddFilesToProcess('a.txt');
  Writeln(IntToStr(Z.Zip), ' ', FileExists('u.zip'));
  Z.Free;
end.
