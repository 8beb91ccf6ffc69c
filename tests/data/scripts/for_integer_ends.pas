// For loops whose last value is the largest or the smallest integer run once for each value and stop; the
// loop variable then holds the last value plus (minus) one, wrapped as every 32-bit step is.
var I, C, N, R;

procedure ByReference(var V);
var K;
begin
  K := 0;
  for V := 2147483645 to 2147483647 do K := K + 1;
  Writeln('by reference ', K, ' ', V);
end;

function Down(Last);
begin
  Result := 0;
  for I := -2147483647 downto Last do Result := Result + 1;
end;

begin
  C := 0;
  for I := 2147483646 to 2147483647 do C := C + 1;
  Writeln('up to the largest ', C, ' ', I);
  C := 0;
  for I := -2147483647 downto -2147483648 do C := C + 1;
  Writeln('down to the smallest ', C, ' ', I);
  C := 0;
  for I := 2147483647 to 2147483647 do C := C + 1;
  Writeln('the largest alone ', C, ' ', I);
  N := 2147483647;
  C := 0;
  for I := 2147483640 to N do C := C + 1;
  Writeln('to a variable ', C, ' ', I);
  C := 0;
  for I := 2147483646 to 2147483647 do
  begin
    C := C + 1;
    if C > 4 then Break;
  end;
  Writeln('with a break ', C, ' ', I);
  N := 2147483647.5;
  C := 0;
  for I := 2147483646 to N do
  begin
    C := C + 1;
    if C > 4 then Break;
  end;
  Writeln('to a real ', C, ' ', I);
  N := -2147483648.5;
  C := 0;
  for I := -2147483647 downto N do
  begin
    C := C + 1;
    if C > 4 then Break;
  end;
  Writeln('down to a real ', C, ' ', I);
  Writeln('down in a function ', Down(-2147483648));
  ByReference(R);
  C := 0;
  for I := 2147483647 to 2147483646 do C := C + 1;
  Writeln('none ', C, ' ', I);
  C := 0;
  for I := 1 to 10 do C := C + I;
  Writeln('ordinary ', C, ' ', I);
  C := 0;
  for I := 10 downto 1 do
  begin
    if I = 5 then Continue;
    C := C + I;
  end;
  Writeln('continue ', C, ' ', I);
  // 2^53: a step of 1 does not change it
  R := 9007199254740992.0;
  C := 0;
  for I := R to R + 8 do
  begin
    C := C + 1;
    if C > 4 then Break;
  end;
  Writeln('a real too large to step ', C);
end.
