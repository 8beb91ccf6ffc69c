{ Integer arithmetic on the fast path wraps; div and mod follow the dividend's sign. }
var X, A, B: Integer;
    D: Double;
begin
  X := 2147483647;
  X := X + 1;
  Writeln(X);
  A := -7;
  Writeln(A div 2, ' ', A mod 2, ' ', 7 div 2, ' ', -7 mod 2);
  B := -1;
  Writeln(B shr 28, ' ', 1 shl 4, ' ', 6 and 3, ' ', 6 or 3, ' ', 6 xor 3);
  D := 7 / 2;
  Writeln(D, ' ', 1 + 2 * 3, ' ', (1 + 2) * 3);
  A := 10;
  A := A / 4;
  Writeln(A);
  Writeln('a' + 'b', ' ', '1' + 2, ' ', 2.5 * 2);
  Inc(A);
  Dec(B, 4);
  Writeln(A, ' ', B);
end.
