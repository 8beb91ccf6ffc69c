{ Frames: locals start empty on every call, texts held by frames go with them, errors and exits leave the
  frames in order, var parameters reach the caller's variable through several frames. }
var Count, X: Integer;
    Log: String;

function Fresh(N: Integer): String;
var S: String;
    I: Integer;
begin
  S := S + 'x';
  I := I + N;
  Count := I;
  Result := S;
end;

function Stars(N: Integer): String;
begin
  if N = 0 then Result := '' else Result := Stars(N - 1) + '*';
end;

function Dive(N: Integer): Integer;
var Tag: String;
begin
  Tag := 'level';
  if N = 0 then raise('bottom');
  Result := Dive(N - 1) + 1;
end;

procedure Nest(N: Integer);
begin
  try
    if N = 0 then exit;
    Nest(N - 1);
    Log := Log + 'b';
  finally
    Log := Log + 'f';
  end;
end;

procedure Bump(var V: Integer; N: Integer);
begin
  if N > 0 then
  begin
    V := V + N;
    Bump(V, N - 1);
  end;
end;

function Total(N: Integer): Integer;
var Acc: Integer;
begin
  Acc := 0;
  Bump(Acc, N);
  Result := Acc;
end;

function Safe(N: Integer): String;
begin
  try
    Dive(N);
    Result := 'no';
  except
    Result := 'caught in frame';
  end;
end;

function Early(N: Integer): Integer;
begin
  Result := 1;
  try
    if N > 0 then
    begin
      Result := 2;
      exit;
    end;
    Result := 3;
  except
    Result := 4;
  end;
  Result := 5;
end;

begin
  Writeln(Fresh(5), Fresh(7), ' ', Count);
  Writeln(Stars(5));
  Writeln(Length(Stars(3000)));
  try
    Dive(50);
  except
    Writeln('caught ', ExceptionMessage);
  end;
  Writeln(Stars(2));
  Log := '';
  Nest(2);
  Writeln(Log);
  X := 10;
  Bump(X, 3);
  Writeln(X, ' ', Total(4));
  Writeln(Safe(3), ' ', Stars(1));
  try
    Writeln(Early(1), ' ', Early(0));
    raise('after');
  except
    Writeln('main ', ExceptionMessage);
  end;
end.
