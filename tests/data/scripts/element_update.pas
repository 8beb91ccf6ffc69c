{ One-index updates of an element from two others, the loop body's form A[I] := (A[I] + A[I - 1]) and N: sums
  and differences with and without a mask, the written index apart from both read ones, one element on all
  three places, 32-bit wrap-around, global and local arrays, and every way off the fast path (a real element,
  texts, a text replaced by a number, a real index, a shared array, a var parameter, an index out of bounds at
  either end). }
var A: array[1..5] of Integer;
    B: array[0..5] of Integer;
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
end.
