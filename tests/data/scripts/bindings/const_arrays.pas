// An element of a library's constant array, read directly, through an expression and through a variable.
const Top = 1;
var Names, I, S;
begin
  Writeln(cLayerStrings[0]);
  Writeln(cLayerStrings[Top]);
  I := 32;
  Writeln(cLayerStrings[I] + '/' + cLayerStrings[I + 50]);
  Writeln(Length(cLayerStrings[74]));
  Names := cLayerStrings;
  Writeln(Names[56]);
  S := '';
  for I := 79 to 80 do S := S + cLayerStrings[I] + ';';
  Writeln(S);
  Writeln(Copy(cLayerStrings[39], 1, 8));
end.
