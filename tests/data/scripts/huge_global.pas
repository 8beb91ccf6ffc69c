{ A global array that cannot be made stops the program before its main block runs. }
var A: array[1..2000000000] of Integer;
begin
  Writeln('main block');
end.
