{ Element reads and writes of arrays whose bounds do not start at 0, held in globals and in routine locals:
  integer, real and computed indexes, texts and reals as elements, a shared array, a var parameter, and
  indexes out of range, which raise and change nothing. }
var G: array[-2..3] of Integer;
    M: array[1..3, 5..8] of Integer;
    B, I, J, S, X;

procedure Bump(var A);
begin
  A[1] := A[1] + 100;
end;

procedure Local;
var L: array[-2..3] of Integer;
    N: array[1..3, 5..8] of Integer;
    I, J, S;
begin
  for I := -2 to 3 do L[I] := I * I;
  S := 0;
  for I := -2 to 3 do S := S * 10 + L[I];
  Writeln('local 1: ', S);
  for I := 1 to 3 do
    for J := 5 to 8 do
      N[I, J] := I * 10 + J;
  Writeln('local 2: ', N[1, 5], ' ', N[2, 8], ' ', N[3, 6], ' ', N[3, 8]);
  I := 2;
  J := 7;
  N[I, J] := N[I - 1, J] + N[I + 1, J - 2];
  Writeln('local 3: ', N[2, 7], ' ', N[2, 6], ' ', N[2, 8]);
  try
    N[4, 5] := 0;
  except
    Writeln('local caught ', ExceptionMessage);
  end;
  try
    S := L[4];
  except
    Writeln('local caught ', ExceptionMessage);
  end;
  Writeln('local kept: ', S, ' ', N[3, 8], ' ', L[3]);
end;

begin
  for I := -2 to 3 do G[I] := I * 3;
  S := 0;
  for I := -2 to 3 do S := S + G[I] * (I + 3);
  Writeln('global 1: ', S);
  Writeln('ends: ', G[-2], ' ', G[3]);
  for I := 1 to 3 do
    for J := 5 to 8 do
      M[I, J] := I * 10 + J;
  for I := 1 to 3 do
  begin
    S := 0;
    for J := 5 to 8 do S := S * 100 + M[I, J];
    Writeln('row ', I, ': ', S);
  end;
  I := 2;
  J := 7;
  M[I, J] := M[I - 1, J] + M[I + 1, J - 2];
  Writeln('update: ', M[2, 7], ' ', M[2, 6], ' ', M[2, 8]);
  X := 4; X := X / 2;  { a real at run time: a whole literal compiles as an integer }
  Writeln('real: ', G[X], ' ', M[X, 5.0 + X]);
  G[-1] := 2.5;
  Writeln('real element: ', G[-1] * 2, ' ', G[-1] + G[0]);
  G[0] := 'abc';
  Writeln('text: ', G[0], G[0 + 1]);
  G[0] := 7;
  Writeln('after: ', G[0] + 1);
  B := G;
  G[1] := 99;
  Writeln('shared: ', B[1], ' ', G[1]);
  Bump(G);
  Writeln('var: ', G[1], ' ', B[1]);
  try
    G[4] := 1;
  except
    Writeln('caught ', ExceptionMessage);
  end;
  try
    S := G[-3];
  except
    Writeln('caught ', ExceptionMessage);
  end;
  try
    M[I, 9] := 1;
  except
    Writeln('caught ', ExceptionMessage);
  end;
  try
    S := M[0, 5];
  except
    Writeln('caught ', ExceptionMessage);
  end;
  try
    S := M[1, 4];
  except
    Writeln('caught ', ExceptionMessage);
  end;
  Writeln('kept: ', S, ' ', G[-2], ' ', G[3], ' ', M[2, 8], ' ', M[3, 8]);
  Local;
end.
