{ Two-index element reads and writes whose indexes are a variable plus or minus a number, in the shapes a loop
  body has: the write's indexes worked out before the reads, a read added to or subtracted from what came
  before it, a number or a Boolean written. Global and local arrays, every index position at both ends of its
  bounds, 32-bit wrap-around of an index, and every way off the fast path (real indexes, texts and reals as
  elements, a shared array, a var parameter). The last read is out of bounds and not caught. }
var M: array[1..3, 5..8] of Integer;
    W: array[-3..3, 0..1] of Integer;
    Q: array[1..4, 1..4] of Integer;
    B, I, J, K, S, X;

procedure Fill;
begin
  for I := 1 to 3 do
    for J := 5 to 8 do
      M[I, J] := I * 10 + J;
end;

procedure Rows(Tag);
begin
  Writeln(Tag, ': ', M[1, 5], ' ', M[1, 6], ' ', M[1, 7], ' ', M[1, 8], ' | ', M[2, 5], ' ', M[2, 6], ' ',
          M[2, 7], ' ', M[2, 8], ' | ', M[3, 5], ' ', M[3, 6], ' ', M[3, 7], ' ', M[3, 8]);
end;

procedure Twice(var A);
begin
  I := 1;
  J := 6;
  A[I + 1, J] := A[I, J - 1] + A[I + 2, J + 2];
end;

procedure Local;
var N: array[1..3, 5..8] of Integer;
    P, Q, R, T;
begin
  for P := 1 to 3 do
    for Q := 5 to 8 do
      N[P, Q] := P * 10 + Q;
  for P := 2 to 3 do
    for Q := 6 to 8 do
      N[P, Q] := N[P - 1, Q] + N[P, Q - 1];
  Writeln('local sums: ', N[2, 5], ' ', N[2, 6], ' ', N[2, 7], ' ', N[2, 8], ' | ', N[3, 5], ' ', N[3, 6], ' ',
          N[3, 7], ' ', N[3, 8]);
  Q := 6;
  for P := 0 to 4 do
  begin
    try
      R := N[P - 1, Q];
      Writeln('local low ', P, ': ', R);
    except
      Writeln('local low ', P, ': ', ExceptionMessage);
    end;
    try
      N[P + 1, Q - 1] := P;
      Writeln('local high ', P, ': ', N[P + 1, Q - 1]);
    except
      Writeln('local high ', P, ': ', ExceptionMessage);
    end;
  end;
  T := 2;
  for P := 0 to 4 do
  begin
    try
      R := 100 - N[T, P + 4];
      Writeln('local column ', P, ': ', R);
    except
      Writeln('local column ', P, ': ', ExceptionMessage);
    end;
    try
      N[T + 1, P + 5] := True;
      Writeln('local column ', P, ' written');
    except
      Writeln('local column ', P, ': ', ExceptionMessage);
    end;
  end;
  Writeln('local row 3: ', N[3, 5], ' ', N[3, 6], ' ', N[3, 7], ' ', N[3, 8]);
end;

begin
  Fill;
  I := 2;
  J := 6;
  Writeln('reads: ', M[I - 1, J], ' ', M[I + 1, J], ' ', M[I, J - 1], ' ', M[I, J + 2], ' ', M[I - 1, J + 2], ' ',
          M[I + 1, J - 1]);
  for I := 2 to 3 do
    for J := 6 to 8 do
      M[I, J] := M[I - 1, J] + M[I, J - 1];
  Rows('sums');
  Fill;
  K := 3;
  for I := 2 to 3 do
    for J := 6 to 8 do
      M[I, J] := M[I - 1, J] + M[I, J - 1] - K;
  Rows('then');
  Fill;
  K := 0.5;
  for I := 2 to 3 do
    for J := 6 to 8 do
      M[I, J] := M[I - 1, J] + M[I, J - 1] + K;
  Rows('real then');
  Fill;
  for I := 2 to 3 do
    for J := 6 to 8 do
      M[I, J] := M[I - 1, J] - M[I, J - 1];
  Rows('differences');
  Fill;
  I := 1;
  J := 6;
  M[I + 2, J - 1] := 7;
  M[I, J + 2] := True;
  M[I + 1, J] := -5;
  Rows('written');
  for I := 1 to 4 do
    for J := 1 to 4 do
      Q[I, J] := I * 10 + J;
  I := 2;
  J := 3;
  Q[I + 1, J - 1] := 99;
  Writeln('square: ', Q[I - 1, J], ' ', Q[I, J + 1], ' ', Q[I + 1, J - 2], ' ', Q[I + 1, J - 1]);

  { both ends of each bound, reads and writes }
  Fill;
  J := 6;
  for K := 0 to 4 do
  begin
    try
      S := M[K - 1, J];
      Writeln('row low ', K, ': ', S);
    except
      Writeln('row low ', K, ': ', ExceptionMessage);
    end;
    try
      S := M[K + 1, J];
      Writeln('row high ', K, ': ', S);
    except
      Writeln('row high ', K, ': ', ExceptionMessage);
    end;
  end;
  I := 2;
  for K := 0 to 4 do
  begin
    try
      S := M[I, K + 4];
      Writeln('column low ', K, ': ', S);
    except
      Writeln('column low ', K, ': ', ExceptionMessage);
    end;
    try
      S := M[I, K + 5];
      Writeln('column high ', K, ': ', S);
    except
      Writeln('column high ', K, ': ', ExceptionMessage);
    end;
  end;
  for K := 0 to 4 do
  begin
    try
      M[K - 1, J] := K;
    except
      Writeln('write row low ', K, ': ', ExceptionMessage);
    end;
    try
      M[I, K + 5] := 0 - K;
    except
      Writeln('write column high ', K, ': ', ExceptionMessage);
    end;
  end;
  Rows('after writes');

  { an index that wraps around }
  for I := -3 to 3 do
  begin
    W[I, 0] := I * 2;
    W[I, 1] := I * 3;
  end;
  I := 2147483647;
  J := 1;
  Writeln('wrapped: ', W[I + 2147483647, J], ' ', W[I - 2147483647, J - 1]);
  try
    S := W[I + 2, J];
  except
    Writeln('wrapped out: ', ExceptionMessage);
  end;

  { off the fast path }
  Fill;
  X := 4; X := X / 2;  { a real at run time: a whole literal compiles as an integer }
  I := 2147483647;
  J := 6;
  Writeln('real index: ', M[X, J], ' ', M[X + 1, J - 1], ' ', M[I - 2147483645, X + 4]);
  M[1, 5] := 'ab';
  M[1, 6] := 'cd';
  M[2, 5] := 2.5;
  I := 1;
  Writeln('texts: ', M[I, J - 1] + M[I, J]);
  Writeln('reals: ', M[I + 1, J - 1] + M[I + 1, J], ' ', 10 - M[I + 1, J - 1]);
  M[X, J] := 0.5;
  Writeln('real index written: ', M[2, 6]);
  Fill;
  B := M;
  I := 1;
  J := 6;
  M[I + 1, J] := 0;
  Writeln('shared: ', B[2, 6], ' ', M[2, 6]);
  Twice(M);
  Writeln('var parameter: ', M[2, 6], ' ', B[2, 6]);
  Local;
  I := 3;
  J := 5;
  S := M[I - 1, J] + M[I + 1, J];
  Writeln('not reached');
end.
