// Files and folders in the script's own folder: made, listed, renamed and removed.
var L, M;
begin
  Writeln(BoolToStr(FileExists('files.pas'), True) + ' ' + BoolToStr(FileExists('nothere.txt'), True));
  Writeln(BoolToStr(DirectoryExists('out/none'), True) + ' ' + BoolToStr(ForceDirectories('out\gen/obj'), True) + ' ' +
          BoolToStr(DirectoryExists('out/gen\obj'), True) + ' ' + BoolToStr(FileExists('out/gen'), True));
  L := TStringList.Create;
  L.Add('CFLAGS=-O2');
  L.Add('LDFLAGS=');
  L.SaveToFile('out\gen/flags.txt');
  M := TStringList.Create;
  M.LoadFromFile('out/gen/flags.txt');
  Writeln(IntToStr(M.Count) + ' ' + M.Values['CFLAGS']);
  Writeln(BoolToStr(RenameFile('out/gen/flags.txt', 'out/flags.ini'), True) + ' ' +
          BoolToStr(FileExists('out/flags.ini'), True) + ' ' + BoolToStr(FileExists('out/gen/flags.txt'), True));
  Writeln(BoolToStr(DeleteFile('out/flags.ini'), True) + ' ' + BoolToStr(DeleteFile('out/flags.ini'), True));
  Writeln(ExtractFileName(ExcludeTrailingPathDelimiter(GetCurrentDir)) = ExtractFileName(ExpandFileName('.')));
  Writeln(ExpandFileName('out/gen/../x.c') = IncludeTrailingPathDelimiter(GetCurrentDir) + 'out/x.c');
  M.LoadFromFile('out/missing.txt');
end.
