{ Breadth-first walks over a grid from its corner, the walls the only places assigned: a neighbour is taken when
  `not Wall[P] and not Seen[P]`, over elements never assigned and True ones. Each walk's Seen is a new local
  array. Prints the sum of the distances and the places reached. }
const W = 200; H = 200;
var Wall: array[0..39999] of Boolean;
    I, Seed, Round, Total;

function Walk(Start: Integer): Integer;
var Seen: array[0..39999] of Boolean;
    Queue, Dist: array[0..39999] of Integer;
    Head, Tail, P, Q, X, Sum;
begin
  Head := 0;
  Tail := 1;
  Queue[0] := Start;
  Dist[Start] := 0;
  Seen[Start] := True;
  Sum := 0;
  while Head < Tail do
  begin
    P := Queue[Head];
    Head := Head + 1;
    Sum := Sum + Dist[P];
    X := P mod W;
    if X > 0 then
    begin
      Q := P - 1;
      if not Wall[Q] and not Seen[Q] then
      begin
        Seen[Q] := True; Dist[Q] := Dist[P] + 1; Queue[Tail] := Q; Tail := Tail + 1;
      end;
    end;
    if X < W - 1 then
    begin
      Q := P + 1;
      if not Wall[Q] and not Seen[Q] then
      begin
        Seen[Q] := True; Dist[Q] := Dist[P] + 1; Queue[Tail] := Q; Tail := Tail + 1;
      end;
    end;
    if P >= W then
    begin
      Q := P - W;
      if not Wall[Q] and not Seen[Q] then
      begin
        Seen[Q] := True; Dist[Q] := Dist[P] + 1; Queue[Tail] := Q; Tail := Tail + 1;
      end;
    end;
    if P < W * (H - 1) then
    begin
      Q := P + W;
      if not Wall[Q] and not Seen[Q] then
      begin
        Seen[Q] := True; Dist[Q] := Dist[P] + 1; Queue[Tail] := Q; Tail := Tail + 1;
      end;
    end;
  end;
  Result := (Sum mod 10000) * 100000 + Tail;
end;

begin
  Seed := 11;
  for I := 1 to W * H - 1 do
  begin
    Seed := (Seed * 75 + 74) mod 65537;
    if Seed mod 4 = 0 then Wall[I] := True;
  end;
  Total := 0;
  for Round := 1 to 20 do
    Total := (Total + Walk(0)) mod 1000000007;
  Writeln(Total);
end.
