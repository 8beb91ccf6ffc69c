{ Ackermann's function and a recursive count of the partitions of a number. }
function Ack(M, N: Integer): Integer;
begin
  if M = 0 then
    Result := N + 1
  else if N = 0 then
    Result := Ack(M - 1, 1)
  else
    Result := Ack(M - 1, Ack(M, N - 1));
end;

function Ways(N, Largest: Integer): Integer;
begin
  if N = 0 then
    Result := 1
  else if (N < 0) or (Largest = 0) then
    Result := 0
  else
    Result := Ways(N - Largest, Largest) + Ways(N, Largest - 1);
end;

begin
  Writeln(Ack(2, 500), ' ', Ack(3, 7), ' ', Ways(53, 22));
end.
