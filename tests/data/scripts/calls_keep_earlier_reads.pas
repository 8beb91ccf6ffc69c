{ A variable read before a call in the same expression keeps the value it had then: whether the routine called
  changes it itself, through a routine it calls (by recursion, or one declared after it), through a var
  parameter, through an evaluated text, or not at all; in the main block and in a routine. }
var G, H, S;

function Plain(X);  { changes nothing but its own frame }
var T;
begin
  T := X * 2;
  Result := T + 1;
end;

function Counted(N);  { the same, by recursion }
begin
  if N = 0 then
    Result := 0
  else
    Result := Counted(N - 1) + 1;
end;

function Bump;
begin
  G := G + 100;
  Result := 1;
end;

function Deep(N);  { changes G two calls down }
begin
  if N = 0 then
    Result := Bump
  else
    Result := Deep(N - 1) + 1;
end;

function AddOne(var V);
begin
  V := V + 10;
  Result := 0;
end;

function ByRef;  { changes H through another routine's var parameter }
begin
  Result := AddOne(H) + 2;
end;

function Loud(X);  { runs code by name }
begin
  Writeln('loud ', X);
  Result := X;
end;

function ViaText;
begin
  Result := Evaluate('Bump');
  Result := Result + 1;
end;

function Late; forward;

function Early;
begin
  Result := Late + 1;
end;

function Late;
begin
  G := G + 1000;
  Result := 1;
end;

function InRoutine;
begin
  Result := G + Bump;
end;

procedure Local;
var L, R;
begin
  L := 1;
  R := L + AddOne(L);
  Writeln(R, ' ', L);
  R := L + Plain(L) + L;
  Writeln(R);
end;

begin
  G := 5;
  S := G + Plain(G);
  Writeln(S, ' ', G);
  S := G + Bump;
  Writeln(S, ' ', G);
  S := G + Deep(2);
  Writeln(S, ' ', G);
  H := 7;
  S := H + ByRef;
  Writeln(S, ' ', H);
  S := G + Counted(3) + G;
  Writeln(S);
  S := G + Loud(1);
  Writeln(S);
  S := InRoutine;
  Writeln(S, ' ', G);
  S := G + ViaText;
  Writeln(S, ' ', G);
  S := G + Early;
  Writeln(S, ' ', G);
  Local;
end.
