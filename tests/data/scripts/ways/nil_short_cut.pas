program nil_short_cut;

// nil is the integer 0, which `and` takes as it takes the integer 0 and False: the right side is not run (a
// routine there is not called, a text there, which `and` could not take, raises nothing) and the result is 0.
// `or` is decided by True or -1 alone, so after nil its right side runs.

var
  Calls, V, R;

function F(N);
begin
  Calls := Calls + 1;
  Result := N;
end;

begin
  Calls := 0;
  R := nil and F(5);
  Writeln('nil and F(5): ', R, ', calls ', Calls);
  V := nil;
  R := V and 'abc';
  Writeln('V and ''abc'': ', R);
  R := V and F(5);
  Writeln('V and F(5): ', R, ', calls ', Calls);
  if nil and F(5) then Writeln('taken') else Writeln('if nil and F(5): not taken, calls ', Calls);
  if V and F(5) then Writeln('taken') else Writeln('if V and F(5): not taken, calls ', Calls);
  R := nil or F(5);
  Writeln('nil or F(5): ', R, ', calls ', Calls);
  R := V or F(6);
  Writeln('V or F(6): ', R, ', calls ', Calls);
end.
