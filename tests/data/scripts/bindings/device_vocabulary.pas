// The device chain's vocabulary as a script reaches it without a device manager: actions, targets and
// core kinds from parameter strings, board controllers by their codes, FPGA pins without a device, and
// the processor-core lists.
var L;
begin
  Writeln(IntToStr(GetOrlixActionFromParameters('Action=ResetDevice|Target=HardChain')) + ' ' +
          IntToStr(GetOrlixActionFromParameters('downloadtodevice')) + ' ' +
          IntToStr(GetOrlixActionFromParameters('Action=Dance')));
  Writeln(IntToStr(GetOrlixActionTargetFromParameters('Action=ResetDevice|Target=HardChain')) + ' ' +
          IntToStr(GetOrlixActionTargetFromParameters('Target=Nowhere')));
  Writeln(IntToStr(GetOrlixCoreKindFromParameters('ORLIX_CORE=Memory_Data')) + ' ' +
          IntToStr(GetOrlixCoreKindFromParameters('Other=1')) + ' ' +
          IntToStr(GetOrlixCoreKindFromString('processor_standard')) + ' ' +
          IntToStr(GetOrlixCoreKindFromString('')));
  // a board code with a version in its top four bits is the board's; a code of no board gives kind 2
  Writeln(IntToStr(GetVelmorantKindFromIdCode($54B0514B)) + ' ' + IntToStr(GetVelmorantKindFromIdCode($12345678)));
  Writeln(DeviceIsVelmorantController(nil));
  Writeln(GetFPGAPinNumber('12', nil) + ' ' + GetFPGASchPinNumber('P12', nil) + ' ' + GetFPGAVendorPinNumber('P7', nil));
  Writeln('[' + GetDeviceNameForProcessor(nil) + '] ', Assigned(GetDeviceMemoryInfoForProcessor(nil)));
  Writeln(ProcessorCores_PPC405.CommaText + ' ' + ProcessorCores_Microblaze.CommaText + ' ' +
          ProcessorCores_Nios.CommaText + ' ' + ProcessorCores_CoreMP7.CommaText);
  L := ProcessorCores_ARM;
  Writeln(IntToStr(L.Count) + ' ' + L[0] + ' ' + L[27]);
  // the 32-bit family of the system's own cores, then PPC405, Microblaze, Nios, CoreMP7 and ARM
  L := ProcessorCores_Wishbone32;
  Writeln(IntToStr(L.Count) + ' ' + IntToStr(L.IndexOf('PPC405A')) + ' ' + L[8] + ' ' + L[9] + ' ' + L[10] + ' ' +
          L[11] + ' ' + L[38]);
  // the lists are the library's: a script cannot free them
  try
    L.Free;
  except
    Writeln(ExceptionMessage);
  end;
end.
