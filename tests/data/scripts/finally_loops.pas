{ For loops whose end is worked out once (the loop keeps it in a temporary) around try/finally and try/except
  blocks that continue, break, a caught error and an exit leave; element writes inside the blocks. }
var A: array[0..9] of Integer;
    I, J, N, S;

function Find(Limit): Integer;
var K, M;
begin
  Result := -1;
  M := 0;
  for K := Limit - 5 to Limit do
    try
      M := M + 1;
      if K > Limit - 3 then
      begin
        Result := K;
        exit;
      end;
    finally
      Writeln('f', K, ' ', M);
    end;
end;

begin
  N := 3;
  S := '';
  for I := 1 to N + 2 do
  begin
    try
      if I = 2 then continue;
      if I = 5 then break;
      S := S + IntToStr(I);
    finally
      S := S + '.';
    end;
  end;
  Writeln(S, ' ', I);
  S := '';
  for I := 0 to N * 3 do
    for J := N - 3 to I div 2 do
    begin
      try
        A[I] := A[I] + J;
        if J = 2 then raise('two');
        S := S + IntToStr(J);
      except
        S := S + '!';
      end;
    end;
  Writeln(S);
  S := IntToStr(A[0]);
  for I := 1 to 9 do S := S + ' ' + IntToStr(A[I]);
  Writeln(S);
  Writeln('found ', Find(10));
end.
