// A recursion without end ends with a script error (no try block can hold it up), never with a crash.
var Depth;

function Forever(N);
begin
  Depth := N;
  Result := Forever(N + 1) + 1;
end;

begin
  Writeln('before');
  try
    Forever(0);
  except
    Writeln('caught at a depth over 100000: ', Depth > 100000);
  end;
  Writeln('after');
  Forever(0);
  Writeln('not reached');
end.
