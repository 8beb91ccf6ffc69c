{ Returns of routines with and without try blocks of their own, placed between each other, called from inside
  the try and finally blocks of others, left by exit and by an exception. }
var Log;
function Plain(N);
begin
  Result := N * 2;
end;
procedure Guarded(N);
begin
  try
    Log := Log + IntToStr(Plain(N));
    if N > 1 then exit;
    Log := Log + 'a';
  finally
    Log := Log + 'f';
  end;
  Log := Log + 'b';
end;
function Raiser(N);
begin
  if N = 0 then raise('zero');
  Result := 10 div N;
end;
function Catcher(N);
begin
  try
    Result := Raiser(N) + Plain(N);
  except
    Result := -1;
  end;
end;
function Depth(N);
begin
  if N = 0 then Result := 0 else Result := Depth(N - 1) + 1;
end;
function InFinally(N);
begin
  Result := 0;
  try
    Result := Depth(N);
    exit;
  finally
    Result := Result + Depth(N + 1) * 100;
  end;
end;
begin
  Log := '';
  Guarded(1);
  Log := Log + '|';
  Guarded(2);
  Writeln(Log);
  Writeln(Catcher(2), ' ', Catcher(0), ' ', Catcher(5));
  Writeln(InFinally(3));
  try
    Writeln(Plain(21));
    Writeln(Raiser(0));
  except
    Writeln('caught ', Depth(4));
  end;
  Writeln(Plain(Depth(2)));
  { the main code's own exit: there is no frame to return to }
  if Plain(1) = 2 then exit;
  Writeln('not reached');
end.
