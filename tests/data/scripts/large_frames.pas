{ Routines whose frames hold more than a few values: on each call every local starts Empty again, whatever the
  last call left in it (numbers, texts, Booleans, references) and wherever in the frame it lay. }
var G, I;

procedure Many(Step: Integer; var Into: Integer);
var A, B, C, D, E, F, H, J, K, L, M, N;
begin
  Writeln(Step, ': [', A, '] [', F, '] [', K, '] [', N, ']');
  A := 1; B := 2; C := 3; D := 4; E := 5; F := 6; H := 7; J := 8; K := 9; L := 10; M := 11;
  if Step = 1 then
    N := 'text at the top'
  else if Step = 2 then
  begin
    K := 'text in the middle';
    N := True;
  end
  else
    F := 'text low down';
  Into := Into + Step;
end;

function Deep(Level): Integer;
var P, Q, R, S, T, U, V, W, X;
begin
  Writeln('level ', Level, ' [', X, ']');
  X := 'left by level ' + IntToStr(Level);
  if Level > 0 then
    Result := Deep(Level - 1) + 1
  else
    Result := 0;
end;

begin
  G := 0;
  for I := 1 to 4 do
    Many(I, G);
  Writeln('G=', G);
  Writeln(Deep(2));
  Writeln(Deep(1));
end.
