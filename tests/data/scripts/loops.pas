{ A for loop that reaches the end of the 32-bit integers runs its last value and ends, whether its limit is a
  constant or a variable; the variable then holds the next value wrapped around. Integer arithmetic wraps
  around in 32 bits on every path, so a saved program (whose small constants come back as small integers)
  computes as the fresh one. }
var I, N, C, X;
begin
  C := 0;
  for I := 2147483645 to 2147483647 do C := C + 1;
  Writeln(C, ' ', I);
  N := 2147483647;
  C := 0;
  for I := 2147483645 to N do C := C + 1;
  Writeln(C, ' ', I);
  C := 0;
  for I := -2147483646 downto -2147483647 - 1 do C := C + 1;
  Writeln(C, ' ', I);
  N := -2147483647 - 1;
  C := 0;
  for I := -2147483646 downto N do C := C + 1;
  Writeln(C, ' ', I);
  for I := 1 to 3 do C := C + I;
  Writeln(C, ' ', I);
  N := 0;
  for I := 5 to N do C := 0;
  Writeln(C, ' ', I);
  X := 2147483000;
  X := X + 1000;
  Writeln(X);
  X := 2147483000 + 1000;
  Writeln(X);
  X := -2147483000;
  X := X - 1000;
  Writeln(X);
  X := 3000000;
  X := X * 1000;
  Writeln(X);
  X := -2147483647 - 1;
  X := -X;
  Writeln(X);
end.
