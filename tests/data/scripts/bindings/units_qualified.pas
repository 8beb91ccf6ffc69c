// The board units and the schematic units both register CoordUnitToString, eMetric and eImperial among
// others: a plain name is the first registration's (the board's), a unit's name reaches each unit's own.
begin
  Writeln(CoordUnitToString(25400, eMil));
  Writeln(CoordUnitToString(25400, eImperial));
  Writeln(RT_PCBProcs.CoordUnitToString(25400, RT_PCBProcs.eImperial));
  Writeln(Rt_Schematic.CoordUnitToString(25400, eMil));
  Writeln(Rt_Schematic.CoordUnitToString(10000, eAutoMetric));
  Writeln(IntToStr(eMetric) + ' ' + IntToStr(RT_PCBProcs.eMetric) + ' ' + IntToStr(Rt_Schematic.eMetric));
  Writeln(IntToStr(Rt_Schematic.MilsToCoord(2.5)) + ' ' + IntToStr(RT_PCBProcs.MMsToCoord(0.254)));
  // a name of one unit alone answers either way
  Writeln(Rt_Schematic.GetStateString_DisplayMode(2) + '/' + GetStateString_DisplayMode(0));
  // the host client layer registered its GetLocaleData (the country code) before the board units
  Writeln(BoolToStr(GetLocaleData = Rt_Util.GetLocaleData, True));
end.
