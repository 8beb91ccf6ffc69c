// The archive wrapper driven from a script: a zip below a base path, the listed names, an unzip of one
// entry into a new folder, and a failure with its text.
var L, Z, Code;
begin
  L := TStringList.Create;
  L.Add('alpha');
  ForceDirectories('src\sub');
  L.SaveToFile('src/a.c');
  L.SaveToFile('src\sub\b.c');
  L.SaveToFile('src/c.h');
  L.Free;
  Z := TXCeedZip.Create('w.zip');
  Z.BasePath := 'src';
  Z.ProcessSubfolders := True;
  Z.AddFilesToProcess('*.c');
  Writeln(IntToStr(Z.Zip));
  Z.Free;
  Z := TXCeedZip.Create('w.zip');
  Writeln(IntToStr(Z.List));
  Z.ListResults.Sorted := True;
  Writeln(Z.ListResults.CommaText);
  Z.UnzipToFolder := 'out\w';
  Z.PreservePaths := False;
  Z.ProcessSubfolders := True;
  Z.AddFilesToProcess('b.c');
  Writeln(IntToStr(Z.UnZip) + ' ' + BoolToStr(FileExists('out/w/b.c'), True) + ' ' +
          BoolToStr(FileExists('out/w/a.c'), True));
  Z.Free;
  // nothing matches
  Z := TXCeedZip.Create('w.zip');
  Z.AddFilesToProcess('*.h');
  Code := Z.UnZip;
  Writeln(BoolToStr(Code <> 0, True) + ' ' + BoolToStr(Z.GetErrorMessage(Code) <> '', True));
  Z.Free;
end.
