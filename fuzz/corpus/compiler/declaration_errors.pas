const K: Integer = 1;
var Y, Y;
procedure A;
var L;
  procedure N; begin L := ; end;
begin
  X := ; Y := 'abc
end;
type T = class public F; property P; end;
function B(var V = 1): Integer;
begin
  {$I nothere.inc}
  Inc V;
end;
procedure C;
begin
end;
begin
  goto 10;
end.
