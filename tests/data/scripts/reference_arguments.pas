{ Routines that change a variable given to them: a global, a local, a var parameter, and the same variable
  given twice, once as a value. }
var S, L;

procedure Cut(var V);
begin
  Delete(V, 1, 2);
  Insert('<', V, 1);
end;

procedure Local;
var T;
begin
  T := 'abcdef';
  Delete(T, 2, 3);
  Writeln(T);
  SetLength(T, 1);
  Writeln(T, Length(T));
end;

begin
  S := 'hello';
  Delete(S, 1, 1);
  Writeln(S);
  Insert('J', S, 1);
  Writeln(S);
  Cut(S);
  Writeln(S);
  Local;
  L := 'xyz';
  Insert(L, L, 2);
  Writeln(L);
end.
