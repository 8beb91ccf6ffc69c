// A script that uses a unit sees its routines and constants before those of the same names that another
// unit registered first; the other unit's stay reachable by their unit's name.
uses Rt_Schematic;
var C;
begin
  Writeln(CoordUnitToString(25400, eMil));
  Writeln(IntToStr(eMetric) + ' ' + IntToStr(eImperial));
  Writeln(RT_PCBProcs.CoordUnitToString(25400, RT_PCBProcs.eMetric));
  // the schematic's parse: blanks removed, 10 mm from a default of mils
  C := 0;
  Writeln(BoolToStr(StringToCoordUnit('1 0 mm', C, eMil), True) + ' ' + IntToStr(C));
  Writeln(BoolToStr(StringToCoordUnit('mm10', C, eMil), True) + ' ' + IntToStr(C));
  Writeln(CoordUnitToString(5000000, eAutoImperial) + ' ' + CoordUnitToString(4999999, eAutoImperial));
end.
