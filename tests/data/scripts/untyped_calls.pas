{ Untyped parameters given a value computed in the call: integers (wrapping in 32 bits), a double, texts,
  and a recursion that counts down. }
function Twice(N);
begin
  Result := N + N;
end;

function Down(N);
begin
  if N <= 0 then
    Result := 0
  else
    Result := 1 + Down(N - 1);
end;

var X, S;
begin
  X := 20;
  S := 'ab';
  Writeln(Twice(X + 1), ' ', Twice(X - 1.5), ' ', Twice(S + 'c'), ' ', Twice(X + 2147483647));
  Writeln(Down(1000), ' ', Down(X - 25));
end.
