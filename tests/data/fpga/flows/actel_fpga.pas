// The actel FPGA flow of the project's device, as the host's flow workbench builds it.
function CreateFlow(Driver);
begin
  Result := TProcessFlow_ACTELFPGA.Create(Driver);
end;
