{ Functions called inside expressions whose arguments hold a short cut of `and` or `or`, taken or not, with
  Booleans and with integers, nested calls among them. }
var A, B, I, S, T;

function Pick(Flag, X, Y);
begin
  if Flag then
    Result := X
  else
    Result := Y;
end;

function Mix(P, Q, R);
begin
  Result := P * 100 + Q * 10 + R;
end;

function Count(N);
begin
  if N <= 0 then
    Result := 0
  else
    Result := Count(N - 1) + Pick((N > 2) and (N < 5), 1, 0);
end;

begin
  S := 0;
  for I := 0 to 3 do
  begin
    A := I mod 2 = 1;
    B := I >= 2;
    S := S + Pick(A and B, 1000, 1) + Pick(A or B, 10, 0);
    Writeln(I, ' ', Pick(A and B, 'both', 'not both'), ' ', Pick(A or B, 'some', 'none'));
  end;
  Writeln('S=', S);
  T := 0;
  for I := 0 to 3 do
    T := T + Mix(I and 6, I or 1, (I and 1) or (I and 2));
  Writeln('T=', T);
  Writeln(Mix(Pick(True or B, 1, 2), Pick(False and A, 3, 4), Count(6)));
end.
