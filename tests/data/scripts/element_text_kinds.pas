{ Characters of a text read at one place of the code while the value read there changes kind: a text, an array,
  a number (the characters of its text form), an empty text; indexes before, at and past both ends, a real
  index, an index plus a number, an index out of an array's bounds, and a text that takes its own character. }
var A: array[1..3] of Integer;
    I, R, S;

function At(X, N);
begin
  Result := X[N];
end;

function Next(X, N);
begin
  Result := X[N + 1];
end;

begin
  A[1] := 10;
  A[2] := 20;
  A[3] := 30;
  for I := -1 to 4 do
    Writeln('text ', I, ': [', At('abc', I), '] [', Next('abc', I), ']');
  Writeln('array: ', At(A, 2), ' ', Next(A, 2));
  Writeln('text again: ', At('xyz', 3), Next('xyz', 1));
  Writeln('number: ', At(12345, 3), Next(12345, 4));
  Writeln('empty: [', At('', 1), '] [', Next('', 0), ']');
  R := 4;
  R := R / 2;
  Writeln('real index: ', At('abc', R), Next('abc', R));
  try
    Writeln(Next(A, 3));
  except
    Writeln('out: ', ExceptionMessage);
  end;
  S := 'hello';
  S := S[2];
  Writeln('own character: ', S);
end.
