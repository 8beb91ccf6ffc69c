// Parsing numbers from text, measure units and the small integer routines.
var I, J, H, B, V, N, S, U, D;

// the parser's answer and the value it leaves in a variable that held 7
procedure Parsed(Hex: Boolean; S);
var I;
begin
  I := 7;
  if Hex then Writeln(HexToInt(S, I), ' ', I) else Writeln(BinToInt(S, I), ' ', I);
end;

begin
  Parsed(True, '0x1F');
  Parsed(True, '0X1F');
  Parsed(True, ' $ff ');
  Writeln(HexToIntDef('0X1F', -1), ' ', HexToIntDef('1G', -1), ' ', HexToIntDef('', 5), ' ', HexToIntDef('0x', 5));
  Writeln(HexToInt64Def('FFFFFFFFFF', 0), ' ', HexToInt64Def('0xZ', -3));
  Writeln(HexToInteger('1fz9'), ' ', HexToInteger('FFFFFFFF'));
  Writeln(BinToIntDef('B1010', -1), ' ', BinToIntDef('1-0 1', -1), ' ', BinToIntDef('102', -1));
  Parsed(False, 'b11');
  Parsed(False, '12');
  H := 9;
  Writeln(Str2Huge('2.5', H), ' ', H);
  Str2Huge('3.5', H);
  Writeln(H);
  Writeln(Str2Huge('1 0', H), ' ', H);
  B := False;
  Writeln(Str2Bool('true', B), ' ', B);
  Writeln(Str2Bool('yes', B), ' ', B);
  Writeln(TryStrToFloatDot('2.25', V), ' ', V);
  N := 3;
  String2Unit('12 mil', N);
  Writeln(N);
  String2Unit('x mil', N);
  Writeln(N);
  Writeln(EngToExtended('10k'), ' ', EngToExtended('1meg'), ' ', EngToExtended('2m'), ' ', EngToExtended('1e3'), ' ',
    EngToExtended('abc'), ' ', EngToExtended(''));
  Writeln(Round(EngToExtended('4.7u') * 1E7));
  S := '10.5mm';
  D := 1;
  U := 9;
  Writeln(StripMeasureUnits(S, D, U), ' ', S, ' ', U, ' ', D);
  S := '3in';
  Writeln(StripMeasureUnits(S, D, U), ' ', S, ' ', U);
  S := 'abc';
  Writeln(StripMeasureUnits(S, D, U), ' ', S, ' ', U);
  Writeln(ConvertMeasureUnits(1, cUnitIN, cUnitMil), ' ', ConvertMeasureUnits(10, cUnitQel, cUnitMil), ' ',
    ConvertMeasureUnits(2.5, cUnitMM, cUnitMM), ' ', ConvertMeasureUnits(3, cUnitM, cUnitCM));
  Writeln(IntMax(3, 9), ' ', IntMin(3, 9), ' ', IntMax(-4, -8), ' ', IntMin(-4, -8));
  I := 1;
  J := 2;
  IntSwap(I, J);
  Writeln(I, ' ', J);
  Writeln(LimitInt(50, 0, 10), ' ', LimitInt(-5, 0, 10), ' ', LimitInt(10, 0, 10), ' ', LimitInt(0, 0, 10), ' ',
    LimitInt(5, 10, 0));
  Writeln(HexL(ReverseBits(1)), ' ', HexL(ReverseBits($F0)), ' ', HexL(ReverseBits($80000000)), ' ',
    HexL(ReverseBits(0)));
  Writeln(RoundSaturate(1E12), ' ', RoundSaturate(-1E12), ' ', RoundSaturate(2.5), ' ', RoundSaturate(3.5), ' ',
    RoundSaturate(-2.5), ' ', RoundSaturate(2147483647.0), ' ', RoundSaturate(2147483646.5));
end.
