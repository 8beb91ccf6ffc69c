// Texts to numbers and Booleans that may fail, reals in their four forms, case-exact comparisons, quoting
// and searching.
var I, F, B;
begin
  I := 7;
  Writeln(TryStrToInt(' 42', I), ' ', I);
  Writeln(TryStrToInt('4x', I), ' ', I);
  Writeln(TryStrToInt('2147483648', I), ' ', I);
  Writeln(StrToInt64('9007199254740993'), ' ', StrToInt64('$FF'), ' ', StrToInt64Def('x', -1));
  Writeln(IntToStr(StrToInt64('-9007199254740993')), ' ', IntToStr(2147483647), ' ', IntToStr(-7));
  try
    StrToInt64('1.5');
  except
    Writeln(ExceptionMessage);
  end;

  F := 1;
  Writeln(TryStrToFloat(' 0.25 ', F), ' ', F);
  Writeln(TryStrToFloat('', F), ' ', F);
  Writeln(StrToFloatDef('1.5e2', 0), ' ', StrToFloatDef('1,5', -1));
  Writeln(FloatToStrF(1234.5678, ffFixed, 15, 2), ' ', FloatToStrF(1234.5678, ffNumber, 15, 2), ' ',
    FloatToStrF(1234.5678, ffExponent, 4, 2));
  Writeln(FloatToStrF(2.5, ffFixed, 15, 0), ' ', FloatToStrF(-2.5, ffFixed, 15, 0), ' ',
    FloatToStrF(0.000125, ffGeneral, 15, 0), ' ', FloatToStrF(0.0000125, ffGeneral, 15, 0), ' ',
    FloatToStrF(1E20, ffGeneral, 15, 0));
  try
    FloatToStrF(1.5, 7, 15, 0);
  except
    Writeln(ExceptionMessage);
  end;

  Writeln(StrToBool('true'), ' ', StrToBool('0'), ' ', StrToBool('-1'), ' ', StrToBool('2.5'));
  B := True;
  Writeln(TryStrToBool('FALSE', B), ' ', B);
  Writeln(TryStrToBool('maybe', B), ' ', B);
  try
    StrToBool('yes');
  except
    Writeln(ExceptionMessage);
  end;

  Writeln(CompareStr('a', 'B') > 0, ' ', CompareText('a', 'B') < 0, ' ', CompareStr('abc', 'abc'));
  Writeln(SameStr('Main.c', 'main.c'), ' ', SameText('Main.c', 'main.c'), ' ', SameStr('x', 'x'));
  Writeln(AnsiQuotedStr('say "hi"', '"'), ' ', AnsiQuotedStr('it''s', ''''));
  Writeln(AnsiDequotedStr('"a""b"', '"'), ' ', AnsiDequotedStr('plain', '"'), ' ', AnsiDequotedStr('''x''', '"'));
  Writeln(LastDelimiter('/\', 'a/b\c.txt'), ' ', LastDelimiter('.', 'noext'), ' ', LastDelimiter('.', 'a.b.c'));
  Writeln(PosEx('ab', 'xabab'), ' ', PosEx('ab', 'xabab', 3), ' ', PosEx('ab', 'xabab', 4), ' ', PosEx('ab', 'xabab', 0),
    ' ', PosEx('ab', 'xabab', 9));
  Writeln(StartsText('MAIN', 'main.c'), ' ', EndsText('.C', 'main.c'), ' ', StartsText('main.c.bak', 'main.c'));
end.
