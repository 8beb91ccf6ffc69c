{ Values a routine keeps in the compiler's temporaries while it calls others (an expression's operands around
  calls, a call's earlier arguments), among declared variables, and in recursion. }
function Twice(X: Integer): Integer;
begin
  Result := X + X;
end;

function Join(A, B, C: String): String;
begin
  Result := A + '/' + B + '/' + C;
end;

function Sum3(A, B, C: Integer): Integer;
begin
  Result := A * 100 + B * 10 + C;
end;

function Spread(N: Integer): Integer;
var Keep: Integer;
    Name: String;
begin
  Keep := N * 3;
  Name := 'n' + IntToStr(N);
  Result := Twice(N) * 1000 + Sum3(Twice(1), Twice(Twice(1)), N) + Twice(Keep) * (Twice(2) - Twice(1));
  Writeln(Name, ' ', Join(IntToStr(N), Name + '!', IntToStr(Twice(N))), ' ', Keep);
end;

function Nest(N: Integer): Integer;
begin
  if N = 0 then
    Result := 1
  else
    Result := N * 10 + Nest(N - 1) * 2 + Twice(N) - Nest(N - 1);
end;

begin
  Writeln(Spread(4));
  Writeln(Spread(-2));
  Writeln(Nest(3));
end.
