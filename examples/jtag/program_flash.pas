{ Erases the FPGA's in-system flash, writes a small image into it and reads the FPGA's user code, over
  device 0 of the chain that qhost jtag --chain gives. Paths are relative to the folder qhost runs in. }
var D;
begin
  D := ChainDriver(0);
  if XilinxFPGA_ResetFlash(D) then Writeln('Flash erased');
  XilinxFPGA_ProgramFlash(D, 'examples/jtag/image.txt');
  Writeln('User code: ', IntToHex(XilinxFPGA_ReadUserCode(D, 8), 8));
end.
