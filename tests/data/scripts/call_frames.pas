{ Frames of one to twelve entries, each routine reading its topmost local before anything is stored there:
  every call starts with empty locals, whatever the call before left behind (only numbers, or a Boolean or
  a text somewhere in the frame). The last argument of a call in each of the forms it takes: a
  variable, a parameter, an integer, a text or real constant, another call's result, a worked-out value. }
var G, Log;

function Mark(V);
begin
  if V = Unassigned then Result := '-' else Result := V;
end;

function T1;
var L1;
begin
  Result := L1;
  L1 := 5;
end;

function T3(A);
var L1, L2;
begin
  Result := L2;
  L2 := True;
  L1 := 'low';
end;

function T5(A, B);
var L1, L2, L3;
begin
  Result := L3;
  L3 := 'five';
  L1 := A;
end;

function T7(A, B, C);
var L1, L2, L3, L4;
begin
  Result := L4;
  L4 := 2.5;
  L2 := 7;
end;

function T8(A, B, C);
var L1, L2, L3, L4, L5;
begin
  Result := L5;
  L5 := 8;
  L3 := 0.5;
end;

function T9(A, B, C, D);
var L1, L2, L3, L4, L5;
begin
  Result := L5;
  L5 := 9;
  L1 := 1;
end;

function T12(A, B, C, D);
var L1, L2, L3, L4, L5, L6, L7, L8;
begin
  Result := L8;
  L8 := 'twelve';
  L7 := 7;
end;

function Echo(V);
begin
  Result := V;
end;

function Second(A, B);
begin
  Result := B;
end;

function Relay(N);
begin
  Result := Echo(N);
end;

var K, X, Y;
begin
  { each routine twice in a row: the second call's frame lies where the first one's was }
  X := T1; Y := T1; Writeln(Mark(X), Mark(Y));
  X := T3(1); Y := T3(2); Writeln(Mark(X), Mark(Y));
  X := T5(1, 'b'); Y := T5(2, 'b'); Writeln(Mark(X), Mark(Y));
  X := T7(1, 2, 3); Y := T7(1, 2, 3); Writeln(Mark(X), Mark(Y));
  X := T8(1, 2, 3); Y := T8(1, 2, 3); Writeln(Mark(X), Mark(Y));
  X := T9(1, 2, 3, 4); Y := T9(1, 2, 3, 4); Writeln(Mark(X), Mark(Y));
  X := T12(1, 2, 3, 'd'); Y := T12(1, 2, 3, 'd'); Writeln(Mark(X), Mark(Y));
  G := 'global';
  X := 41;
  Writeln(Echo(G), ' ', Echo(X), ' ', Echo(7), ' ', Echo(-3), ' ', Echo('text'), ' ', Echo(0.25), ' ', Echo(True));
  Writeln(Echo(Echo(X)), ' ', Echo(Echo('inner')), ' ', Echo(X + 1), ' ', Echo(X * 0.5), ' ', Echo(G + '!'));
  Writeln(Second(X, 'b'), ' ', Second('a', X), ' ', Second(1, 2147483647), ' ', Second(Echo(1), Echo(2)));
  Writeln(Relay(X), ' ', Relay('p'), ' ', Relay(1.75), ' ', Relay(Relay(-8)));
  Log := 0;
  for K := 1 to 3 do Log := Log + Echo(K) * Second(K, 10);
  Writeln(Log);
end.
