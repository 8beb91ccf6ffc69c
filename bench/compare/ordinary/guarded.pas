{ The work of the main program inside a try/finally block, as option scripts guard a list they create: an
  array filled and updated in loops, then a list of texts built from it and read back. }
var A: array[0..999] of Integer;
    L, I, J, S;
begin
  L := TStringList.Create;
  try
    for I := 0 to 999 do
      A[I] := I mod 7;
    for J := 1 to 2000 do
      for I := 1 to 999 do
        A[I] := (A[I - 1] + A[I] + J) mod 1000;
    for I := 0 to 99 do
      L.Add(IntToStr(A[I * 10]));
    S := 0;
    for I := 0 to L.Count - 1 do
      S := S + StrToInt(L[I]);
    Writeln(S);
  finally
    L.Free;
  end;
end.
