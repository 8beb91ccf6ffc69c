{ Pending actions of finally blocks belong to their frame: an exit in a finally block that a pending exit
  entered leaves the routine with that pending action undone, and a finally block that calls routines with
  finally blocks of their own takes back its own pending action afterwards. }
var Log;
procedure Inner(N);
begin
  try
    if N > 0 then Inner(N - 1);
    Log := Log + 'i';
    exit;
  finally
    Log := Log + 'f';
  end;
end;
function Twice(N);
begin
  Result := 0;
  try
    Result := 1;
    exit;
  finally
    Result := Result + 10;
    if N > 0 then exit;
  end;
  Result := 99;
end;
function Loop(N);
var I;
begin
  Result := 0;
  for I := 1 to 5 do
    try
      if I = N then break;
      Result := Result + I;
    finally
      Result := Result + 100;
    end;
end;
function Outer;
begin
  Result := '';
  try
    Result := Result + IntToStr(Twice(1));
    exit;
  finally
    Result := Result + '/' + IntToStr(Twice(0)) + '/' + IntToStr(Loop(3));
  end;
end;
begin
  Log := '';
  Inner(2);
  Writeln(Log);
  Writeln(Twice(0), ' ', Twice(1));
  Writeln(Loop(3));
  Writeln(Outer);
  Writeln(Twice(1) + Twice(1));
end.
