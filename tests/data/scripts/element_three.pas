{ An array of three dimensions: every element written and read back by its three indexes, and indexes out of
  bounds on reading and on writing. }
var C: array[0..2, 1..3, -1..0] of Integer;
    I, J, K, S;
begin
  for I := 0 to 2 do
    for J := 1 to 3 do
      for K := -1 to 0 do
        C[I, J, K] := I * 100 + J * 10 + K;
  Writeln(C[0, 1, -1], ' ', C[2, 3, 0], ' ', C[1, 2, -1]);
  S := 0;
  for I := 0 to 2 do
    for J := 1 to 3 do
      for K := -1 to 0 do
        S := S + C[I, J, K];
  Writeln(S);
  try
    Writeln(C[3, 1, 0]);
  except
    Writeln('caught read');
  end;
  try
    C[0, 0, 0] := 1;
  except
    Writeln('caught write');
  end;
  Writeln(C[0, 1, 0]);
end.
