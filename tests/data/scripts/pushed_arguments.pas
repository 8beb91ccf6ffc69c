{ Arguments worked out on their way into a call: X op N and X op Y for every operator, from locals and from
  globals, in each position of the call; 32-bit wrap-around, negative operands, a shift count past 31; reals
  and a zero divisor leave the integer way. }
var GX, GY, GR;

function Three(A, B, C);
begin
  Result := A * 10000 + B * 100 + C;
end;

procedure Show(A, B, C);
begin
  Writeln(A, ' ', B, ' ', C);
end;

procedure Locals(X, Y);
var LX, LY;
begin
  LX := X;
  LY := Y;
  Show(LX + 3, LX - 3, LX * 3);
  Show(LX div 3, LX mod 3, LX and 3);
  Show(LX or 3, LX xor 3, LX shl 3);
  Show(LX shr 3, LX + LY, LX - LY);
  Show(LX * LY, LX div LY, LX mod LY);
  Show(LX and LY, LX or LY, LX xor LY);
  Show(LX shl LY, LX shr LY, Three(LX + 1, LX - 1, LX mod 4));
end;

begin
  GX := 17;
  GY := 5;
  Show(GX + 3, GX - 3, GX * 3);
  Show(GX div 3, GX mod 3, GX and 3);
  Show(GX or 3, GX xor 3, GX shl 3);
  Show(GX shr 3, GX + GY, GX - GY);
  Show(GX * GY, GX div GY, GX mod GY);
  Show(GX and GY, GX or GY, GX xor GY);
  Show(GX shl GY, GX shr GY, Three(GX + 1, GX - 1, GX mod 4));
  Locals(17, 5);
  Locals(-17, 5);
  GX := 2147483647;
  Show(GX + 3, GX - 3, GX * 3);
  GX := 17;
  GY := 33;
  Show(GX shl GY, GX shl 33, GX shr 33);
  GR := 2.5;
  Show(GR + 3, GR - 3, GR * 3);
  Show(GX + GR, GX - GR, GX * GR);
  GY := 0;
  try
    Show(1, GX div GY, 2);
  except
    Writeln('div: ', ExceptionMessage);
  end;
  try
    Show(1, 2, GX mod GY);
  except
    Writeln('mod: ', ExceptionMessage);
  end;
  Writeln(Three(GX and 7, GX mod 5, 3), ' ', Three(GX or 8, GX xor 1, GX - 20));
end.
