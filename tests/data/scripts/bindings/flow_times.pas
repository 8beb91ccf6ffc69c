// The process-flow unit's time routines (TDateTime values, 0 for none).
begin
  Writeln(FileTimeOrZero('no/such/file.bit'), ' ', LaterTime(5, 0), ' ', LaterTime(0, 3), ' ', LaterTime(5, 3), ' ', LaterTime(5, 7), ' ', LaterTime(5, 5));
end.
