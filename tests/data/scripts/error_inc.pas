{ Inc and Dec are statements of the compiler: their parenthesis is required. }
var I;
begin
  I := 1;
  Inc I;
end.
