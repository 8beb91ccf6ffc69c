// The device families by name, numbered in the families' order (Actel's eight, then Altera's from MAX3000A),
// and the report levels of a tool's output line.
begin
  Writeln(eDeviceFamily_ProAsicPlus, ' ', eDeviceFamily_Fusion, ' ', eDeviceFamily_Max3000A, ' ', eDeviceFamily_Cyclone, ' ',
    eDeviceFamily_AMCC_PPC405);
  Writeln(GetDeviceFamilyFromName('spartan3') = eDeviceFamily_Spartan3, ' ', GetDeviceFamilyFromName('BLUESTREAK') = eDeviceFamily_BlueStreak, ' ',
    GetDeviceFamilyFromName('none') = eDeviceFamily_ProAsicPlus);
  Writeln(eReportLevelNoReport, ' ', eReportLevelInfo, ' ', eReportLevelWarning, ' ', eReportLevelError);
end.
