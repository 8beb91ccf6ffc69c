{ Numbers and Booleans written into elements at a variable's index, as fills and sieves do: globals and
  routine locals, bounds not starting at 0, the while loop's last step, old texts and reals replaced, a real
  index, a shared array, a var parameter, and indexes out of range at both ends, which raise and change
  nothing. }
var F: array[-3..4] of Boolean;
    N: array[2..6] of Integer;
    P: array[0..100] of Boolean;
    B, I, J, S, X;

procedure Show(Title, A, Lo, Hi);
var I, S;
begin
  S := '';
  for I := Lo to Hi do
    if A[I] then S := S + '1' else S := S + '0';
  Writeln(Title, ': ', S);
end;

procedure Mark(var A; Lo, Hi);
var I;
begin
  for I := Lo to Hi do A[I] := True;
end;

procedure LocalSieve(Limit);
var L: array[0..50] of Boolean;
    M: array[1..4] of Integer;
    I, J, C;
begin
  for I := 2 to 50 do L[I] := True;
  C := 0;
  for I := 2 to Limit do
    if L[I] then
    begin
      C := C + 1;
      J := I * I;
      while J <= Limit do
      begin
        L[J] := False;
        J := J + I;
      end;
    end;
  Writeln('local primes to ', Limit, ': ', C, ', J ', J);
  Show('local 20..35', L, 20, 35);
  for I := 1 to 4 do M[I] := 8;
  I := 2;
  M[I] := -5;
  I := 4;
  M[I] := 0;
  Writeln('local numbers: ', M[1], ' ', M[2], ' ', M[3], ' ', M[4]);
  try
    I := 51;
    L[I] := False;
  except
    Writeln('local caught ', ExceptionMessage);
  end;
  try
    I := 0;
    M[I] := 1;
  except
    Writeln('local caught ', ExceptionMessage);
  end;
  Writeln('local kept: ', L[50], ' ', M[1]);
end;

begin
  for I := -3 to 4 do F[I] := False;
  I := -3;
  F[I] := True;
  I := 4;
  F[I] := True;
  I := 1;
  F[I] := True;
  Show('ends', F, -3, 4);
  for I := 2 to 6 do N[I] := 1;
  I := 4;
  N[I] := 0;
  I := 6;
  N[I] := -7;
  I := 2;
  N[I] := 2147483647;
  Writeln('numbers: ', N[2], ' ', N[3], ' ', N[4], ' ', N[5], ' ', N[6]);

  for I := 2 to 100 do P[I] := True;
  S := 0;
  for I := 2 to 100 do
    if P[I] then
    begin
      S := S + 1;
      J := I + I;
      while J <= 100 do
      begin
        P[J] := False;
        J := J + I;
      end;
    end;
  Writeln('primes to 100: ', S, ', J ', J);
  Show('90..100', P, 90, 100);
  LocalSieve(50);
  LocalSieve(30);

  F[0] := 'abc';
  F[-1] := 1.5;
  I := 0;
  F[I] := True;
  I := -1;
  F[I] := False;
  Writeln('replaced: ', F[0], ' ', F[-1]);
  N[3] := 'xyz';
  I := 3;
  N[I] := 9;
  Writeln('replaced number: ', N[3] + 1);

  I := 4;
  X := I / 2;
  F[X] := True;
  Show('real index', F, -3, 4);

  B := F;
  I := 1;
  F[I] := False;
  I := -2;
  F[I] := True;
  Show('shared old', B, -3, 4);
  Show('shared new', F, -3, 4);

  Mark(F, -1, 0);
  Show('var', F, -3, 4);

  try
    I := -4;
    F[I] := False;
  except
    Writeln('caught ', ExceptionMessage);
  end;
  try
    I := 5;
    F[I] := False;
  except
    Writeln('caught ', ExceptionMessage);
  end;
  try
    I := 1;
    N[I] := 0;
  except
    Writeln('caught ', ExceptionMessage);
  end;
  try
    I := 7;
    N[I] := 0;
  except
    Writeln('caught ', ExceptionMessage);
  end;
  Show('kept', F, -3, 4);
  Writeln('kept numbers: ', N[2], ' ', N[6], ', I ', I);
end.
