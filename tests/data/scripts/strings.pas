{ Texts: element reads and writes, the Pascal routines, and appends. }
var S, T: String;
    I, P: Integer;
begin
  S := 'abc';
  Writeln(S[1], S[3], '[', S[0], S[4], ']');
  S[2] := 'X';
  Writeln(S);
  try
    S[0] := 'x';
  except
    Writeln(ExceptionMessage);
  end;
  T := 'Hello, World';
  Writeln(Copy(T, 1, 5), '|', Copy(T, 8, 100), '|', Pos('World', T), '|', Pos('xyz', T));
  Delete(T, 6, 7);
  Writeln(T, ' ', Length(T));
  Insert(' there', T, 6);
  Writeln(T);
  SetLength(T, 3);
  Writeln(T, '.');
  S := '';
  for I := 1 to 1000 do
    S := S + Chr(65 + I mod 26);
  Writeln(Length(S), ' ', Copy(S, 1, 5));
  P := Ord('A');
  Writeln(P, ' ', Ord(''), ' ', Ord(True), ' ', Ord(2.5));
  Writeln('it''s', ' ', #72#105, ' ', 'A' < 'B');
end.
