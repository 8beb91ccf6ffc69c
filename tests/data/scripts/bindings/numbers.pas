// Numbers as texts and back, and Format's widths, precisions and left alignment.
begin
  Writeln(IntToHex(255, 4));
  Writeln(IntToHex(4096, 2));
  Writeln(IntToStr(StrToIntDef('x', 7)));
  Writeln(IntToStr(StrToIntDef('-12', 7)));
  Writeln(IntToStr(StrToInt('$10') + StrToInt(' 16')));
  Writeln(FloatToStr(StrToFloat('0.125') * 4));
  Writeln(Format('[%6d][%-6d][%.6d]', [42, 42, 42]));
  Writeln(Format('[%8.3f][%-8.1f][%.0f]', [3.14159, 2.26, 2.6]));
  Writeln(Format('[%5s][%-5s][%.2s]', ['ab', 'ab', 'abc']));
  Writeln(Format('%s=%d%%', ['rate', 50]));
  Writeln(BoolToStr(True) + ' ' + BoolToStr(True, True));
  Writeln(HexL(305419896) + ' ' + GetHexStringFromCardinal(305419896));
end.
