{ For loops whose whole body is a two-index update M[I, J] := (M[I + a, J + b] + M[I + c, J + d] + V) [and N]:
  up and down, a limit that is a number, a variable or a real, an empty loop, the loop variable as the added
  term, nested loops, 32-bit wrap-around of the sum and of the loop variable at the top, and every way off the
  fast path in the middle of a loop: an index out of bounds at each end of each dimension (reads and the write),
  a real element, a text element, a shared array, a var parameter; the loop variable's value afterwards tells at
  which turn the loop ended. Globals, and locals in a routine. }
var N: array[0..2, 0..3] of Integer;
    C, I, J, K, L, X;

procedure FillN;
var P, Q;
begin
  for P := 0 to 2 do
    for Q := 0 to 3 do
      N[P, Q] := P * 10 + Q;
end;

procedure ShowN(Tag);
begin
  Writeln(Tag, ': ', N[0, 0], ' ', N[0, 1], ' ', N[0, 2], ' ', N[0, 3], ' | ', N[1, 0], ' ', N[1, 1], ' ', N[1, 2],
    ' ', N[1, 3], ' | ', N[2, 0], ' ', N[2, 1], ' ', N[2, 2], ' ', N[2, 3]);
end;

procedure RowOf(var V);
begin
  for J := 1 to 3 do
    V[I, J] := (V[I - 1, J] + V[I, J - 1] + K) and 4095;
end;

procedure Local;
var L: array[1..3, -1..2] of Integer;
    P, Q, T, H;
begin
  for P := 1 to 3 do
    for Q := -1 to 2 do
      L[P, Q] := P * 10 + Q;
  T := 100;
  H := 2;
  for P := 2 to 3 do
    for Q := 0 to H do
      L[P, Q] := (L[P - 1, Q] + L[P, Q - 1] + T) and 255;
  Writeln('local: ', L[2, -1], ' ', L[2, 0], ' ', L[2, 1], ' ', L[2, 2], ' | ', L[3, -1], ' ', L[3, 0], ' ',
    L[3, 1], ' ', L[3, 2], ' | ', P, ' ', Q);
  P := 3;
  try
    for Q := 1 downto -3 do
      L[P, Q] := L[P, Q + 1] + L[P - 1, Q + 1] + T;
  except
    Writeln('local write low: ', ExceptionMessage);
  end;
  Writeln('local down: ', L[3, -1], ' ', L[3, 0], ' ', L[3, 1], ' ', L[3, 2], ' | ', Q);
end;

begin
  FillN;
  K := 1;
  L := 3;
  I := 1;
  for J := 1 to L do
    N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 4095;
  ShowN('limit variable');
  Writeln('after: ', J);

  FillN;
  K := 2;
  for J := 2 downto 0 do
    N[I, J] := N[I, J + 1] + N[I - 1, J] + K;
  ShowN('down');
  Writeln('after: ', J);

  FillN;
  for J := 3 to 1 do
    N[I, J] := N[I, J + 1] + N[I - 1, J] + K;
  ShowN('empty');
  Writeln('after: ', J);

  FillN;
  X := 1;
  for K := 1 to 4 do
    N[I, X] := N[I, X] + N[I - 1, X] + K;
  ShowN('loop variable as the term');
  Writeln('after: ', K);

  FillN;
  for K := 1 to 2 do
    for I := 1 to 2 do
      for J := 1 to 3 do
        N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 63;
  ShowN('nested');

  FillN;
  N[0, 1] := 2147483647;
  I := 1;
  for K := 1 to 2 do
    N[I, X] := N[I - 1, X] + N[I, X - 1] + K;
  Writeln('wrapped: ', N[1, 1]);
  N[0, 1] := 1;
  for K := 2147483646 to 2147483647 do
    N[I, X] := (N[I - 1, X] + N[I, X - 1] + K) and 15;
  Writeln('at the top: ', N[1, 1], ' after: ', K);

  FillN;
  K := 1;
  L := 2.5;
  for J := 1 to L do
    N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 4095;
  ShowN('real limit');
  Writeln('after: ', J);

  { out of bounds in the middle of a loop, at each end of each dimension }
  FillN;
  try
    for J := 2 downto 0 do
      N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 4095;
  except
    Writeln('column low: ', ExceptionMessage);
  end;
  ShowN('column low');
  Writeln('stopped at: ', J);
  FillN;
  I := 2;
  try
    for J := 1 to 5 do
      N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 4095;
  except
    Writeln('column high: ', ExceptionMessage);
  end;
  ShowN('column high');
  Writeln('stopped at: ', J);
  FillN;
  J := 2;
  try
    for I := 1 to 4 do
      N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 4095;
  except
    Writeln('row high: ', ExceptionMessage);
  end;
  ShowN('row high');
  Writeln('stopped at: ', I);
  FillN;
  J := 1;
  try
    for I := 2 downto 0 do
      N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 4095;
  except
    Writeln('row low: ', ExceptionMessage);
  end;
  ShowN('row low');
  Writeln('stopped at: ', I);
  { the write alone out of bounds }
  FillN;
  K := 5;
  I := 1;
  try
    for J := 2 to 9 do
      N[I, J] := N[I, J - 1] + N[I - 1, J - 1] + K;
  except
    Writeln('write column high: ', ExceptionMessage);
  end;
  ShowN('write column high');
  Writeln('stopped at: ', J);
  FillN;
  K := 3;
  try
    for J := 1 downto -3 do
      N[I, J] := N[I, J + 1] + N[I - 1, J + 1] + K;
  except
    Writeln('write column low: ', ExceptionMessage);
  end;
  ShowN('write column low');
  Writeln('stopped at: ', J);
  FillN;
  K := 0;
  J := 1;
  try
    for I := 1 to 5 do
      N[I, J] := N[I - 1, J] + N[I - 1, J - 1] + K;
  except
    Writeln('write row high: ', ExceptionMessage);
  end;
  ShowN('write row high');
  Writeln('stopped at: ', I);
  FillN;
  J := 2;
  try
    for I := 1 downto -2 do
      N[I, J] := N[I + 1, J] + N[I + 1, J - 1] + K;
  except
    Writeln('write row low: ', ExceptionMessage);
  end;
  ShowN('write row low');
  Writeln('stopped at: ', I);

  { other values in the middle of a loop }
  FillN;
  N[0, 2] := 0.5;
  K := 1;
  I := 1;
  for J := 1 to 3 do
    N[I, J] := N[I - 1, J] + N[I, J - 1] + K;
  ShowN('real element');
  FillN;
  N[0, 2] := '5';
  for J := 1 to 3 do
    N[I, J] := N[I - 1, J] + N[I, J - 1] + K;
  ShowN('text element');
  FillN;
  C := N;
  for J := 1 to 3 do
    N[I, J] := (N[I - 1, J] + N[I, J - 1] + K) and 4095;
  ShowN('shared');
  Writeln('copy: ', C[1, 0], ' ', C[1, 1], ' ', C[1, 2], ' ', C[1, 3]);
  FillN;
  K := 2;
  I := 2;
  RowOf(N);
  ShowN('var parameter');
  Local;
end.
