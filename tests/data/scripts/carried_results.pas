{ Results that go straight from one operation to the next: chains of integer operations and of element reads
  and writes, in a routine (locals), in the main block (globals) and in a routine that mixes both. Between
  rounds an operand changes kind (integers, a real, a text, integers again), a chain wraps at 32 bits, divides
  by zero inside a try block, takes an `and` whose left side decides, reads an array holding values of several
  kinds and writes an integer over a text. }
var A: array[0..4] of Integer;
    M: array[0..2, 0..3] of Integer;
    G, I, J, T, X;

procedure Kinds;
var K, X, T;
begin
  for K := 1 to 6 do
  begin
    case K of
      1, 2: X := K * 10;
      3: X := 2.5;
      4: X := '7';
      5: X := -2147483647 - 1;
      6: X := 2147483647;
    end;
    T := (X + 1) * 2 - 3;
    Writeln('kinds ', K, ': ', T);
  end;
end;

procedure Mixed(Y);
var K, T;
begin
  for K := -1 to 1 do
    try
      T := ((100 div (K + G)) + 5) mod 7;
      Writeln('mixed ', K, ': ', T);
    except
      Writeln('mixed ', K, ': caught');
    end;
  for K := 1 to 3 do
    try
      T := (G - K) and Y;
      Writeln('and ', K, ': ', T);
    except
      Writeln('and ', K, ': caught');
    end;
end;

begin
  Kinds;
  G := 0;
  Mixed(6);
  G := 2;
  Mixed('abc');
  A[0] := 5;
  A[1] := 'x';
  A[2] := 2.5;
  A[3] := 7;
  A[4] := 4;
  for I := 0 to 4 do
    try
      Writeln('element ', I, ': ', A[I] * 2 + 1);
    except
      Writeln('element ', I, ': caught');
    end;
  A[1] := 'text';
  for I := 0 to 4 do A[I] := (I + 1) * 3;
  Writeln('written: ', A[0], ' ', A[1], ' ', A[2], ' ', A[3], ' ', A[4]);
  for I := 0 to 2 do
    for J := 0 to 3 do M[I, J] := I + J;
  M[0, 3] := '5';
  for I := 1 to 2 do
    for J := 1 to 3 do M[I, J] := (M[I - 1, J] + M[I, J - 1] + 1) and 7;
  for I := 0 to 2 do Writeln('row ', I, ': ', M[I, 0], ' ', M[I, 1], ' ', M[I, 2], ' ', M[I, 3]);
  T := 0;
  for I := 1 to 100000 do T := (T * 31 + I) xor (I shl 3);
  Writeln('wrapped: ', T);
end.
