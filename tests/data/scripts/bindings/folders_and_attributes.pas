// Folders made, entered and removed, a file's attributes and age, and the separators of a path.
var L, A;
begin
  Writeln(CreateDir('made'), ' ', CreateDir('made'), ' ', CreateDir('no/such/deep'), ' ', DirectoryExists('made'));
  Writeln(FileGetAttr('made') and faDirectory, ' ', FileGetAttr('nothere'));
  Writeln(SetCurrentDir('made'), ' ', ExtractFileName(GetCurrentDir), ' ', SetCurrentDir('nothere'));
  Writeln(SetCurrentDir('..'), ' ', RemoveDir('made'), ' ', RemoveDir('made'), ' ', DirectoryExists('made'));

  L := TStringList.Create;
  L.Add('x');
  L.SaveToFile('ro.txt');
  L.SaveToFile('.hidden');
  Writeln(FileIsReadOnly('ro.txt'), ' ', FileSetReadOnly('ro.txt', True), ' ', FileIsReadOnly('ro.txt'), ' ',
    FileGetAttr('ro.txt') and faReadOnly);
  Writeln(FileSetReadOnly('ro.txt', False), ' ', FileIsReadOnly('ro.txt'), ' ', FileGetAttr('ro.txt') and faReadOnly, ' ',
    FileSetReadOnly('nothere', True));
  Writeln(FileGetAttr('.hidden') and faHidden, ' ', FileGetAttr('ro.txt') and faHidden, ' ', faSymLink);
  // the age has a two-second step: the file was written within the last minute
  A := FileAge('ro.txt');
  Writeln(A <> -1, ' ', Abs(Now - FileDateToDateTime(A)) < 1 / 24 / 60, ' ', FileAge('nothere'));
  L.Free;

  Writeln(IsPathDelimiter('a/b\c', 2), ' ', IsPathDelimiter('a/b\c', 4), ' ', IsPathDelimiter('a/b\c', 1), ' ',
    IsPathDelimiter('a/b\c', 9), ' ', IsPathDelimiter('a/b\c', 0), ' ', PathDelim);
  Writeln(ExcludeTrailingBackslash('out\'), ' ', ExcludeTrailingBackslash('out/obj/'), ' ', ExcludeTrailingBackslash('out'));
end.
