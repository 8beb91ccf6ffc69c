{ One-index updates of an element from two others, the loop body's form A[I] := (A[I] + A[I - 1]) and N: sums
  and differences with and without a mask, the written index apart from both read ones, one element on all
  three places, 32-bit wrap-around, global and local arrays, and every way off the fast path (a real element,
  texts, a text replaced by a number, a real index, a shared array, a var parameter, an index out of bounds at
  either end). Then the two-index form M[I, J] := (M[I - 1, J] + M[I, J - 1] + K) and N and its like, along
  the same ways. }
var A: array[1..5] of Integer;
    B: array[0..5] of Integer;
    N: array[0..2, 0..3] of Integer;
    C, I, J, K, R;

procedure Show(Tag);
begin
  Writeln(Tag, ': ', A[1], ' ', A[2], ' ', A[3], ' ', A[4], ' ', A[5]);
end;

procedure Fill;
begin
  for I := 1 to 5 do
    A[I] := I * 10;
end;

procedure Local;
var L: array[-2..1] of Integer;
    P, Q;
begin
  for P := -2 to 1 do
    L[P] := P + 3;
  for P := -1 to 1 do
    L[P] := (L[P] + L[P - 1]) and 5;
  Writeln('local: ', L[-2], ' ', L[-1], ' ', L[0], ' ', L[1]);
  P := -2;
  Q := 1;
  L[P + 3] := L[Q - 1] - L[P + 1];
  Writeln('local apart: ', L[1]);
  for P := -2 to 2 do
  begin
    try
      L[P] := L[P] + L[P - 1];
      Writeln('local at ', P, ': ', L[P]);
    except
      Writeln('local at ', P, ': ', ExceptionMessage);
    end;
  end;
end;

procedure Twice(var V);
begin
  I := 2;
  V[I] := (V[I] + V[I - 1]) and 1023;
end;

procedure FillN;
begin
  for I := 0 to 2 do
    for J := 0 to 3 do
      N[I, J] := I * 10 + J;
end;

procedure ShowN(Tag);
begin
  Writeln(Tag, ': ', N[0, 0], ' ', N[0, 1], ' ', N[0, 2], ' ', N[0, 3], ' | ', N[1, 0], ' ', N[1, 1], ' ', N[1, 2],
    ' ', N[1, 3], ' | ', N[2, 0], ' ', N[2, 1], ' ', N[2, 2], ' ', N[2, 3]);
end;

procedure Twice2(var V);
begin
  I := 1;
  J := 1;
  V[I, J] := (V[I - 1, J] + V[I, J - 1] + K) and 4095;
end;

procedure LocalN;
var L: array[-1..0, 1..2] of Integer;
    P, Q, T;
begin
  for P := -1 to 0 do
    for Q := 1 to 2 do
      L[P, Q] := P * 4 + Q;
  T := 7;
  P := 0;
  Q := 2;
  L[P, Q] := (L[P - 1, Q] + L[P, Q - 1] + T) and 6;
  Writeln('local grid: ', L[-1, 1], ' ', L[-1, 2], ' ', L[0, 1], ' ', L[0, 2]);
  for P := -1 to 1 do
  begin
    try
      L[P, 2] := (L[P - 1, 2] + L[P, 1] + T) and 4095;
      Writeln('local grid at ', P, ': ', L[P, 2]);
    except
      Writeln('local grid at ', P, ': ', ExceptionMessage);
    end;
  end;
end;

procedure Grid;
var X, Y;
begin
  FillN;
  K := 100;
  for I := 1 to 2 do
    for J := 1 to 3 do
      N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 255;
  ShowN('grid');
  FillN;
  K := -1;
  for I := 1 to 2 do
    for J := 1 to 3 do
      N[I, J] := N[I - 1, J - 1] + N[I - 1, J] + K;
  ShowN('grid unmasked');
  FillN;
  for I := 0 to 1 do
    for J := 0 to 2 do
      N[I, J] := (N[I + 1, J] + N[I, J + 1] + K) and 4095;
  ShowN('grid ahead');
  FillN;
  N[0, 1] := 2147483647;
  N[1, 0] := 1;
  K := 5;
  I := 1;
  J := 1;
  N[I, J] := N[I - 1, J] + N[I, J - 1] + K;
  Writeln('grid wrapped: ', N[1, 1]);
  { each end of each dimension, for a read and for the write }
  FillN;
  K := 0;
  for X := 0 to 4 do
  begin
    I := X - 1;
    J := 2;
    try
      N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 4095;
      Writeln('grid row ', I, ': ', N[I, J]);
    except
      Writeln('grid row ', I, ': ', ExceptionMessage);
    end;
  end;
  for Y := 0 to 5 do
  begin
    I := 1;
    J := Y - 1;
    try
      N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 4095;
      Writeln('grid column ', J, ': ', N[I, J]);
    except
      Writeln('grid column ', J, ': ', ExceptionMessage);
    end;
  end;
  FillN;
  for X := 1 to 4 do
  begin
    I := X;
    J := 1;
    try
      N[I, J] := N[I - 1, J] + N[I - 1, J - 1] + K;
      Writeln('grid write row ', I, ': ', N[I, J]);
    except
      Writeln('grid write row ', I, ': ', ExceptionMessage);
    end;
  end;
  I := 1;
  for Y := 3 to 4 do
  begin
    J := Y;
    try
      N[I, J] := N[I, J - 1] + N[I - 1, J - 1] + K;
      Writeln('grid write column ', J, ': ', N[I, J]);
    except
      Writeln('grid write column ', J, ': ', ExceptionMessage);
    end;
  end;
  ShowN('grid after errors');
  { off the fast path }
  FillN;
  N[0, 1] := 1.5;
  K := 100;
  I := 1;
  J := 1;
  N[I, J] := N[I - 1, J] + N[I, J - 1] + K;
  Writeln('grid real element: ', N[1, 1]);
  FillN;
  K := 0.25;
  I := 1;
  J := 1;
  N[I, J] := N[I - 1, J] + N[I, J - 1] + K;
  Writeln('grid real term: ', N[1, 1]);
  FillN;
  K := 100;
  C := N;
  I := 1;
  J := 1;
  N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 4095;
  Writeln('grid shared: ', C[1, 1], ' ', N[1, 1]);
  K := 1000;
  Twice2(N);
  Writeln('grid var parameter: ', N[1, 1], ' ', C[1, 1]);
  LocalN;
end;

begin
  Fill;
  for I := 2 to 5 do
    A[I] := (A[I] + A[I - 1]) and 1023;
  Show('sums');
  for I := 2 to 5 do
    A[I] := (A[I] - A[I - 1]) and 7;
  Show('masked differences');

  for J := 0 to 5 do
    B[J] := J * J;
  I := 1;
  J := 3;
  K := 5;
  B[J + 1] := B[I] + B[K - 1];
  B[J - 3] := (B[K] - B[I + 1]) and 255;
  Writeln('apart: ', B[0], ' ', B[4]);
  I := 2;
  B[I] := B[I] + B[I];
  Writeln('same element: ', B[2]);
  B[1] := 2147483647;
  B[2] := 1;
  I := 1;
  B[I] := B[I] + B[I + 1];
  Writeln('wrapped: ', B[1]);
  B[I] := B[I] - B[I + 1];
  Writeln('wrapped back: ', B[1]);
  B[3] := -3;
  B[4] := -5;
  I := 4;
  B[I] := (B[I] + B[I - 1]) and 255;
  Writeln('negative masked: ', B[4]);

  { off the fast path }
  Fill;
  A[1] := 1.5;
  I := 2;
  A[I] := A[I] + A[I - 1];
  Writeln('real element: ', A[2]);
  A[3] := 'ab';
  A[4] := 'cd';
  I := 4;
  A[I - 2] := A[I - 1] + A[I];
  Writeln('texts: ', A[2]);
  Fill;
  A[5] := 'x';
  I := 5;
  A[I] := A[I - 4] + A[I - 3];
  Writeln('text replaced: ', A[5]);
  Fill;
  R := 3.0;
  A[R] := A[R] + A[R - 1];
  Writeln('real index: ', A[3]);
  Fill;
  C := A;
  I := 2;
  A[I] := (A[I] + A[I - 1]) and 1023;
  Writeln('shared: ', C[2], ' ', A[2]);
  Twice(A);
  Writeln('var parameter: ', A[2], ' ', C[2]);
  Local;
  Grid;
end.
