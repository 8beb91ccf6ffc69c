{ Every integer operator on untyped variables in a tight while loop. }
var I, S, T, U;
begin
  S := 0;
  I := 0;
  while I < 3000000 do
  begin
    T := (I * 7 + 3) div 5 - I mod 9;
    U := ((T shl 3) xor (I shr 2)) and 65535;
    U := U or (not I and 255);
    S := (S + U - T + (-T and 15)) and 16777215;
    I := I + 1;
  end;
  Writeln(S);
end.
