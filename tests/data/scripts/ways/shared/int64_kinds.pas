program int64_kinds;
uses SysUtils;

// An Int64 stays an Int64 when its value comes back into the 32-bit range: the next step does not wrap.

function Next(A: Int64): Int64;
begin
  Result := A + 1;
end;

procedure Bump(var V: Int64; N: Integer);
begin
  V := V + N;
end;

var
  X, Y, I, K, C: Int64;
  N: Integer;
  E: array[0..2] of Int64;
begin
  // the issue's program: two steps up across the largest Integer
  X := StrToInt64('2147483646');
  X := X + 1;
  X := X + 1;
  Writeln('add ', X);
  X := StrToInt64('-2147483647');
  X := X - 1;
  X := X - 1;
  Writeln('sub ', X);
  // a value from beyond the range comes back into it, then leaves it again
  X := StrToInt64('2147483648');
  X := X - 1;
  X := X + 1;
  Writeln('back ', X);
  X := StrToInt64('65536');
  X := X * 16384;
  X := X * 2;
  Writeln('mul ', X);
  N := 1;
  X := StrToInt64('2147483646');
  X := X + N;
  X := X + N;
  Writeln('mixed ', X);
  Y := StrToInt64('2');
  X := N + Y;
  X := X + 2147483647;
  Writeln('integer first ', X);
  // Inc and Dec
  X := StrToInt64('2147483646');
  Inc(X);
  Inc(X);
  Writeln('inc ', X);
  X := StrToInt64('-2147483647');
  Dec(X);
  Dec(X);
  Writeln('dec ', X);
  X := StrToInt64('2147483640');
  Inc(X, 5);
  Inc(X, 5);
  Dec(X, N);
  Writeln('inc by ', X);
  // negation
  X := StrToInt64('-2147483647');
  X := X - 1;
  X := -X;
  Writeln('neg ', X);
  X := StrToInt64('2147483647');
  Y := -X;
  Y := Y - 1;
  Y := Y - 1;
  Writeln('neg sub ', Y);
  // div, mod, shifts and logic with an Int64 operand
  X := StrToInt64('4294967294');
  X := X div 2;
  X := X + 1;
  Writeln('div ', X);
  X := StrToInt64('6442450943');
  Y := StrToInt64('4294967296');
  X := X mod Y;
  X := X + 1;
  Writeln('mod ', X);
  X := StrToInt64('1');
  X := X shl 31;
  Writeln('shl ', X);
  X := StrToInt64('1');
  X := X shl 33;
  Writeln('shl past 32 ', X);
  X := StrToInt64('8589934592');
  X := X shr 2;
  Writeln('shr ', X);
  X := StrToInt64('-1');
  X := X shr 33;
  Writeln('shr of -1 ', X);
  X := StrToInt64('2147483647');
  X := X and 2147483647;
  X := X + 1;
  Writeln('and ', X);
  X := StrToInt64('2147483646');
  X := X or 1;
  X := X + 1;
  Writeln('or ', X);
  X := StrToInt64('2147483646');
  X := X xor 1;
  X := X + 1;
  Writeln('xor ', X);
  X := StrToInt64('0');
  X := not X;
  X := X - 2147483647;
  X := X - 2;
  Writeln('not ', X);
  // comparisons with a step on an Int64
  X := StrToInt64('2147483647');
  if X + 1 > X then Writeln('compare greater') else Writeln('compare wrapped');
  if X + 1 = StrToInt64('2147483648') then Writeln('compare equal') else Writeln('compare unequal');
  N := 2147483647;
  if X = N then Writeln('Int64 = Integer') else Writeln('Int64 <> Integer');
  // through a call, a var parameter and an element
  X := StrToInt64('2147483646');
  X := Next(Next(X));
  Writeln('call ', X);
  X := StrToInt64('2147483646');
  Bump(X, 1);
  Bump(X, 1);
  Writeln('var parameter ', X);
  E[1] := StrToInt64('2147483646');
  E[1] := E[1] + 1;
  E[1] := E[1] + 1;
  Writeln('element ', E[1]);
  Writeln('in Writeln ', StrToInt64('2147483647') + 1);
  // while loops that compare with an Int64 expression end
  X := StrToInt64('2147483646');
  I := X;
  C := 0;
  while I <= X + 3 do
  begin
    I := I + 1;
    C := C + 1;
  end;
  Writeln('while ', C, ' ', I);
  X := StrToInt64('-2147483647');
  I := X;
  C := 0;
  while I >= X - 3 do
  begin
    I := I - 1;
    C := C + 1;
  end;
  Writeln('while down ', C, ' ', I);
  I := StrToInt64('2147483645');
  C := 0;
  repeat
    Inc(I);
    C := C + 1;
  until I >= StrToInt64('2147483649');
  Writeln('repeat ', C, ' ', I);
  // for loops whose bounds are Int64s, up and down, across the 32-bit ends and beyond them
  K := StrToInt64('2147483646');
  C := 0;
  for I := K to K + 3 do
  begin
    C := C + 1;
    Writeln('for ', I);
  end;
  Writeln('for rounds ', C);
  K := StrToInt64('3000000000');
  C := 0;
  for I := K to K + 3 do C := C + 1;
  Writeln('for beyond rounds ', C);
  K := StrToInt64('-2147483647');
  C := 0;
  for I := K downto K - 3 do
  begin
    C := C + 1;
    Writeln('downto ', I);
  end;
  Writeln('downto rounds ', C);
  K := StrToInt64('2147483647');
  C := 0;
  for I := K - 1 to K + 1 do C := C + I;
  Writeln('for sum ', C);
  K := StrToInt64('2147483640');
  C := 0;
  for I := K to K + 10 do
  begin
    C := C + 1;
    if I = K + 9 then Break;
  end;
  Writeln('for break ', C, ' ', I);
end.
