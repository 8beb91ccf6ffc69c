{ An element write on a variable that holds no array: a number is taken as its text, and the character is
  written into that text; an index past the text's end is a range error. }
var X;
begin
  X := 5;
  X[1] := 2;
  Writeln(X);
  X := 123;
  X[2] := 9;
  Writeln(X);
  X := 2.5;
  X[1] := 7;
  Writeln(X);
  X := 5;
  try
    X[3] := 1;
  except
    Writeln('past the end: ', ExceptionMessage);
  end;
end.
