{ Comparisons and arithmetic on copies of variables in conditions, loops and expressions, with integers and
  with reals, texts and Booleans; element reads and writes of arrays, also of shared copies. }
var A: Variant;
    Grid: array[0..4] of Integer;
    I, K: Integer;
    S: String;

function Order(X, Y: Variant): String;
begin
  Result := '';
  if X < Y then Result := Result + '<';
  if X <= Y then Result := Result + 'l';
  if X = Y then Result := Result + '=';
  if X <> Y then Result := Result + '#';
  if X >= Y then Result := Result + 'g';
  if X > Y then Result := Result + '>';
end;

function Against3(X: Variant): String;
begin
  Result := '';
  if X < 3 then Result := Result + '<';
  if X <= 3 then Result := Result + 'l';
  if X = 3 then Result := Result + '=';
  if X <> 3 then Result := Result + '#';
  if X >= 3 then Result := Result + 'g';
  if X > 3 then Result := Result + '>';
end;

function Steps(X, Y: Variant): Integer;
begin
  Result := 0;
  while X < Y do
  begin
    X := X + 1;
    Result := Result + 1;
  end;
  while X > Y do
  begin
    X := X - 1;
    Result := Result + 10;
  end;
  while X <> Y do
  begin
    X := Y;
    Result := Result + 100;
  end;
end;

function Halve(X: Variant): Integer;
begin
  Result := 0;
  while X >= 2 do
  begin
    X := X - 2;
    Result := Result + 1;
  end;
  while X <= -1 do
  begin
    X := X + 1;
    Result := Result - 1;
  end;
  if X = 1 then Result := Result * 10;
end;

function Mix(X, Y: Variant): Variant;
begin
  Result := (X + Y) * (X - Y);
end;

function Bits(X, Y: Variant): Variant;
begin
  Result := (X and 12) or (Y xor 5);
end;

function Logic(X, Y: Variant): Variant;
begin
  Result := (X and Y) or (X xor Y);
end;

begin
  Writeln(Order(1, 2), ' ', Order(2, 2), ' ', Order(3, 2));
  Writeln(Order(1.5, 2), ' ', Order('b', 'a'), ' ', Order('a', 'a'));
  Writeln(Against3(3), ' ', Against3(2.5), ' ', Against3(4));
  Writeln(Steps(1, 4), ' ', Steps(1.5, 4), ' ', Steps(6, 4));
  Writeln(Halve(7), ' ', Halve(6.5), ' ', Halve(-3));
  Writeln(Mix(5, 3), ' ', Mix(2.5, 0.5), ' ', Mix('4', 2));
  Writeln(Bits(10, 3), ' ', Logic(True, False), ' ', Logic(False, False), ' ', Logic(6, 3));
  for I := 0 to 4 do
    Grid[I] := I * I;
  K := 0;
  for I := 0 to 4 do
    K := K + Grid[I];
  S := '3';
  Writeln(K, ' ', Grid[S], ' ', Grid['4']);
  A := Grid;
  Grid[2] := 100;
  Writeln(Grid[2], ' ', A[2], ' ', Grid[Grid[2] div 50]);
  A[0] := 'text';
  Writeln(A[0], ' ', Grid[0]);
  S := 'hello';
  Writeln(S[2]);
  try
    K := Grid[5];
  except
    Writeln(ExceptionMessage);
  end;
end.
