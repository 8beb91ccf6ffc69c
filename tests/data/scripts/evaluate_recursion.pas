// A routine that recurses through Evaluate goes deeper on the native stack at each level: the recursion ends in a
// "Stack overflow" that the script catches, long before the stack runs out, and the script goes on (and can do
// the same again).
var Depth;

function Down(N);
begin
  Depth := N;
  if N >= 100000 then
    Result := N
  else
    Result := Evaluate('Down(' + IntToStr(N + 1) + ')');
end;

procedure Attempt;
begin
  Depth := 0;
  try
    Writeln('reached ', Down(1));
  except
    Writeln('caught: ', ExceptionMessage, ', deeper than 100: ', Depth > 100, ', short of 100000: ', Depth < 100000);
  end;
end;

begin
  Attempt;
  Attempt;
  Writeln('one level: ', Evaluate('Down(99999)'));
end.
