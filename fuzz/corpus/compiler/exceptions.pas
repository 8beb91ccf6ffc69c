{ Finally blocks run on exit, break and errors; a finally block that completes keeps an outer error. }
var I: Integer;

procedure LeaveEarly;
begin
  try
    Writeln('body');
    exit;
  finally
    Writeln('finally');
  end;
  Writeln('not reached');
end;

procedure Fail;
begin
  raise('deep');
end;

begin
  LeaveEarly;
  for I := 1 to 3 do
  begin
    try
      if I = 2 then break;
      Writeln('loop ', I);
    finally
      Writeln('fin ', I);
    end;
  end;
  Writeln('after ', I);
  for I := 1 to 3 do
    try
      if I = 2 then break;
    except
      Writeln('handler');
    end;
  Writeln('I=', I);
  try
    try
      raise('outer');
    finally
      try
        Writeln('inner body');
      finally
        Writeln('inner finally');
      end;
      Writeln('outer finally');
    end;
  except
    Writeln('caught ', ExceptionMessage);
  end;
  try
    raise('boom');
  except
    Writeln('got ', ExceptionMessage);
    try
      raise;
    except
      Writeln('again ', ExceptionMessage);
    end;
  end;
  try
    Fail;
    Writeln('no');
  except
    Writeln('caught ', ExceptionMessage);
  end;
  try
    I := 1 div (I - I);
  except
    Writeln(ExceptionMessage);
  end;
end.
