{ Element reads and writes whose index is a variable plus or minus a number: one and two indexes, alone and in
  loops, at both ends of what a two-index form keeps with the index (J + 127, J - 128) and just past them
  (J + 128, J - 129), indexes that wrap at 32 bits, a real and a text as the variable, a text's characters, a local array,
  a var parameter, an object's default property, an Empty variable, and indexes out of bounds. The work is done
  in routines without try blocks, as loops are. The last read takes a number away from a text that is none,
  and nothing catches the error. }
var A: array[1..10] of Integer;
    M: array[1..3, 1..300] of Integer;
    W: array[-2147483648..-2147483645] of Integer;
    V: array[-2147483648..-2147483646, 1..2] of Integer;
    I, J, K, S, X, T;

procedure Ones;
begin
  for I := 1 to 10 do A[I] := I * I;
  I := 5;
  Writeln('one: ', A[I - 1], ' ', A[I + 1], ' ', A[I + 5], ' ', A[I - 4]);
  for I := 2 to 9 do A[I] := A[I - 1] + A[I + 1];
  Writeln('sums: ', A[1], ' ', A[2], ' ', A[3], ' ', A[4], ' ', A[5], ' ', A[6], ' ', A[7], ' ', A[8], ' ', A[9],
          ' ', A[10]);
  I := 3;
  A[I + 1] := 7;
  A[I - 2] := -1;
  Writeln('written: ', A[1], ' ', A[4]);
end;

procedure Twos;
begin
  for I := 1 to 3 do
    for J := 1 to 300 do
      M[I, J] := I * 1000 + J;
  I := 2;
  J := 3;
  Writeln('two: ', M[I - 1, J], ' ', M[I + 1, J], ' ', M[I, J + 7], ' ', M[I - 1, J + 8], ' ', M[I + 1, J - 1]);
  J := 150;
  Writeln('two ends: ', M[I, J + 127], ' ', M[I - 1, J - 128], ' ', M[I + 1, J + 128], ' ', M[I, J - 129]);
  M[I + 1, J + 127] := 0;
  M[I - 1, J - 128] := -5;
  M[I, J + 128] := -8;
  Writeln('two written: ', M[3, 277], ' ', M[1, 22], ' ', M[2, 278]);
  for I := 2 to 3 do
    for J := 2 to 4 do
      M[I, J] := M[I - 1, J] + M[I, J - 1];
  Writeln('rows: ', M[2, 1], ' ', M[2, 2], ' ', M[2, 3], ' ', M[2, 4], ' | ', M[3, 1], ' ', M[3, 2], ' ', M[3, 3],
          ' ', M[3, 4]);
end;

procedure Wraps;
begin
  W[-2147483648] := 11;
  W[-2147483647] := 12;
  W[-2147483646] := 13;
  W[-2147483645] := 14;
  I := 2147483647;
  Writeln('wrapped: ', W[I + 1], ' ', W[I + 3]);
  V[-2147483647, 2] := 21;
  J := 2;
  Writeln('wrapped two: ', V[I + 2, J]);
  V[I + 1, J - 1] := 22;
  Writeln('wrapped two written: ', V[-2147483648, 1]);
  I := 2147483522;
  Writeln('wrapped wide: ', V[I + 127, J]);
end;

function Below(N);
begin
  Result := W[N - 1];
end;

procedure Kinds;
begin
  X := 4;
  X := X / 2;  { a real at run time }
  Writeln('real: ', A[X + 1], ' ', M[X + 1, X - 1]);
  A[X - 1] := 50;
  Writeln('real written: ', A[1]);
  T := '3';
  Writeln('text: ', A[T - 1], ' ', M[T - 2, T + 7]);
  T := 'abcdef';
  I := 3;
  Writeln('characters: ', T[I - 1], T[I + 2], '|', T[I + 7], '|');
end;

procedure Objects;
var L, Q;
begin
  L := TStringList.Create;
  L.Add('a');
  L.Add('b');
  L.Add('c');
  I := 1;
  Writeln('default property: ', L[I - 1], L[I + 1]);
  L[I + 1] := 'z';
  Writeln('default property written: ', L[2]);
  L.Free;
  Writeln('empty: ', A[Q + 1], ' ', A[Q + 10]);
end;

procedure Local(N);
var L: array[0..5] of Integer;
    P;
begin
  for P := 0 to 5 do L[P] := P * N;
  for P := 1 to 4 do L[P] := L[P - 1] + L[P + 1];
  Writeln('local: ', L[0], ' ', L[1], ' ', L[2], ' ', L[3], ' ', L[4], ' ', L[5]);
end;

procedure ByRef(var B; var N);
begin
  Writeln('by reference: ', B[N - 1], ' ', B[N + 1]);
  B[N + 1] := N;
  N := N + 1;
end;

function Past(N);
begin
  Result := A[N + 6];
end;

procedure PastTwo(N, P);
begin
  M[N - 2, P + 7] := 1;
end;

procedure NoNumber;
begin
  S := 'x';
  Writeln(A[S - 1]);
end;

begin
  Ones;
  Twos;
  Wraps;
  try
    S := Below(-2147483647 - 1);
    Writeln('not reached');
  except
    Writeln('wrapped out: ', ExceptionMessage);
  end;
  Kinds;
  Objects;
  Local(3);
  I := 5;
  ByRef(A, I);
  Writeln('after: ', A[6], ' ', I);
  try
    S := Past(5);
    Writeln('not reached');
  except
    Writeln('out: ', ExceptionMessage);
  end;
  try
    PastTwo(5, 294);
    Writeln('not reached');
  except
    Writeln('out two: ', ExceptionMessage);
  end;
  NoNumber;
end.
