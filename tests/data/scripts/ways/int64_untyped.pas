program int64_untyped;

// Untyped variables: an Int64 keeps its kind whatever it meets and whatever its value; 32-bit integers still
// wrap. Constants folded from a text's large number keep theirs in a saved program too.

function Twice(A);
begin
  Result := A + A;
end;

var
  X, Y, I, C, N;
  E: array[0..1] of Integer;
begin
  X := ('3000000000' + 0) - 1000000000;
  X := X + 2000000000;
  Writeln('folded ', X);
  X := -('2147483648' + 0);
  X := X - 1;
  Writeln('folded negation ', X);
  X := StrToInt64('2147483646');
  X := X + 1;
  X := X + 1;
  Writeln('untyped ', X);
  X := StrToInt64('2147483647');
  X := X - True;
  Writeln('Boolean ', X);
  X := StrToInt64('2147483646') + '1';
  X := X - 1;
  X := X + 2;
  Writeln('text ', X);
  X := StrToInt64('1073741824');
  X := Twice(X);
  Writeln('call ', X);
  N := 2147483647;
  N := N + 1;
  Writeln('Integer wraps ', N);
  N := 2147483647;
  Inc(N);
  Writeln('Inc of an Integer wraps ', N);
  X := StrToInt64('2147483646') + 1;
  case X of
    2147483647: Writeln('case matched');
  else
    Writeln('case missed');
  end;
  C := 0;
  for I := StrToInt64('2147483645') to StrToInt64('2147483648') do C := C + 1;
  Writeln('for ', C);
  C := 0;
  for I := StrToInt64('-2147483646') downto StrToInt64('-2147483649') do C := C + 1;
  Writeln('downto ', C);
  C := 0;
  for I := StrToInt64('2147483645') to 2147483647 do C := C + 1;
  Writeln('for to the largest Integer ', C, ' ', I);
  X := StrToInt64('2147483646');
  I := X;
  C := 0;
  while (I <= X + 3) and (C < 100) do
  begin
    Inc(I);
    C := C + 1;
  end;
  Writeln('while ', C, ' ', I);
  E[0] := StrToInt64('2147483647');
  E[0] := E[0] + 1;
  Writeln('element ', E[0]);
  Y := StrToInt64('0');
  try
    X := X div Y;
  except
    Writeln('div by 0 failed');
  end;
  Writeln('kept ', X);
end.
