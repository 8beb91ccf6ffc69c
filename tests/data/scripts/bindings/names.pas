// File names with either separator, and the texts option scripts build from them.
var F;
begin
  F := 'src\drivers/uart.c';
  Writeln(ExtractFileName(F));
  Writeln(ExtractFilePath(F));
  Writeln(ExtractFileDir(F));
  Writeln(ExtractFileExt(F));
  Writeln(ChangeFileExt(F, '.o'));
  Writeln(ExtractFileName('lib\startup.s') + ' ' + ExtractFileExt('noext') + '|');
  Writeln(IncludeTrailingPathDelimiter('out') + ' ' + IncludeTrailingPathDelimiter('out\'));
  Writeln(ExcludeTrailingPathDelimiter('out/') + ' ' + ExcludeTrailingPathDelimiter('out\'));
  Writeln(UpperCase(ExtractFileName(F)) + ' ' + LowerCase('MAIN.C'));
  Writeln('[' + Trim(#9' -O2 '#13) + ']');
  Writeln(StringReplace('-I a -I b', '-I ', '-I', [rfReplaceAll]));
  Writeln(StringReplace('-i a -I b', '-I ', '-I', [rfIgnoreCase]));
  Writeln(StringReplace('-i a -I b', '-I ', '-I', [rfReplaceAll, rfIgnoreCase]));
  Writeln(QuotedStr('it''s') + ' ' + StringOfChar('=', 4));
  Writeln(IntToStr(CompareText('abc', 'ABC')) + ' ' + BoolToStr(SameText('a', 'b'), True));
end.
