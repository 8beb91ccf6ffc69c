{ Works out compiler flags from option values with nested ifs, as a toolchain's option scripts do. }
var Opts: array[0..2] of String;
    Archs: array[0..3] of String;
    I, J, K, W, Total, F;

function Flags(Opt, Debug, Arch: String; Warn: Integer): String;
begin
  Result := '';
  if Opt = 'None' then
    Result := '-O0'
  else if Opt = 'Size' then
    Result := '-Os'
  else if Opt = 'Speed' then
  begin
    if Arch = 'cortex-m0' then
      Result := '-O2'
    else
      Result := '-O3';
  end;
  if Debug = 'Yes' then
  begin
    if Opt = 'None' then
      Result := Result + ' -g3'
    else
      Result := Result + ' -g';
  end;
  if Warn > 0 then
  begin
    Result := Result + ' -Wall';
    if Warn > 1 then Result := Result + ' -Wextra';
    if Warn > 2 then Result := Result + ' -Werror';
  end;
  if (Arch = 'cortex-m0') or (Arch = 'cortex-m3') then
    Result := Result + ' -mthumb'
  else if Arch = 'riscv' then
    Result := Result + ' -march=rv32imac';
end;

begin
  Opts[0] := 'None'; Opts[1] := 'Size'; Opts[2] := 'Speed';
  Archs[0] := 'cortex-m0'; Archs[1] := 'cortex-m3'; Archs[2] := 'riscv'; Archs[3] := 'x86';
  Total := 0;
  for K := 1 to 4000 do
    for I := 0 to 2 do
      for J := 0 to 3 do
        for W := 0 to 3 do
        begin
          if (K + W) mod 2 = 0 then
            F := Flags(Opts[I], 'Yes', Archs[J], W)
          else
            F := Flags(Opts[I], 'No', Archs[J], W);
          Total := Total + Length(F);
        end;
  Writeln(Total);
end.
