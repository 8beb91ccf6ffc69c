{ An array larger than memory allows raises an error that the script can handle. }
procedure Make;
var A: array[0..2000000000] of Integer;
begin
  Writeln('not reached');
end;

begin
  try
    Make;
  except
    Writeln('caught ', ExceptionMessage);
  end;
  Writeln('after');
end.
