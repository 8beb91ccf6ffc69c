// The PDF reader's warning as a script shows it; what the person answered and whether the box was ticked.
var
  W, R;
begin
  W := TAcrobatReaderWarning.Create(nil);
  R := W.ShowModal;
  Writeln('answered ', R, ' ', W.DontShowAgain);
  W.Free;
end.
