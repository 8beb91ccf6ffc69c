{ One element read or write at one place, run again and again while what it meets changes: integer indexes
  into an array first, then a real index, an index past the end, texts and arrays as values, a shared array,
  a text in place of the array, and the array back again; then the same for two indexes and through a var
  parameter. }
var A: array[0..3] of Integer;
    M: array[0..1, 0..1] of Integer;
    C, I, X;

procedure Get;
begin
  X := A[I];
end;

procedure Put;
begin
  A[I] := X;
end;

procedure Get2;
begin
  X := M[I, 1];
end;

procedure Put2;
begin
  M[I, 1] := X;
end;

procedure PutV(var V);
begin
  V[I] := X;
end;

begin
  for I := 0 to 3 do
    A[I] := I + 1;
  I := 1;
  Get;
  Writeln('first: ', X);
  I := 2;
  Get;
  Writeln('again: ', X);
  I := 1.0;
  Get;
  Writeln('real index: ', X);
  I := 4;
  try
    Get;
  except
    Writeln('past: ', ExceptionMessage);
  end;
  I := 0;
  Get;
  Writeln('back: ', X);

  I := 3;
  X := 40;
  Put;
  I := 2;
  X := 'ab';
  Put;
  Writeln('text value: ', A[2], ' ', A[3]);
  X := 7;
  Put;
  Writeln('over a text: ', A[2]);
  C := A;
  I := 0;
  X := 9;
  Put;
  Writeln('shared: ', C[0], ' ', A[0]);
  X := C;
  I := 1;
  Put;
  C[0] := 5;
  Get;
  Writeln('array value: ', X[0], ' ', X[3], ' ', C[0]);
  I := -1;
  try
    Put;
  except
    Writeln('before the start: ', ExceptionMessage);
  end;

  A := 'hello';
  I := 2;
  Get;
  Writeln('text: ', X);
  A := C;
  I := 3;
  Get;
  Writeln('array again: ', X);

  I := 0;
  X := 5;
  Put2;
  I := 1;
  X := 6;
  Put2;
  Get2;
  Writeln('grid: ', M[0, 1], ' ', M[1, 1], ' ', X);
  C := M;
  I := 0;
  X := 7;
  Put2;
  Writeln('grid shared: ', C[0, 1], ' ', M[0, 1]);
  I := 2;
  try
    Put2;
  except
    Writeln('grid past: ', ExceptionMessage);
  end;
  I := 0;
  Get2;
  Writeln('grid read: ', X);

  I := 0;
  X := 11;
  PutV(A);
  I := 1;
  X := 12;
  C := A;
  PutV(A);
  Writeln('var: ', A[0], ' ', A[1], ' ', C[0], ' ', C[1]);
end.
