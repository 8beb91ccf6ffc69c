// The text-file I/O state: reading a missing file leaves its error (file not found, 2) for ClearIOResult,
// which clears it; each open-mode setter answers the error it cleared.
var L;
begin
  L := TStringList.Create;
  ReadTextFromFile('missing.txt', L);
  Writeln(L.Count, ' ', ClearIOResult, ' ', ClearIOResult);
  ReadTextFromFile('missing.txt', L);
  Writeln(SetFileModeForReading, ' ', ResetIOChecker);
  ReadTextFromFile('missing.txt', L);
  Writeln(ResetIOChecker, ' ', SetFileModeForWriting, ' ', SetFileModeForReadingAndWriting);
  ReadTextFromFile('missing.txt', L);
  ResetFileMode;
  Writeln(ClearIOResult);
  L.Free;
end.
