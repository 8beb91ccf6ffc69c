label L, 10;
type = class end;
var I;
begin
  Inc I;
  L: goto L;
end.
