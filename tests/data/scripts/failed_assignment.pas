// An assignment whose expression fails leaves its variable as it was, whatever the operation and wherever its
// operand comes from; one that works writes it.
var X, S;
    A: array[0..2] of Integer;

function Same(Q);
begin
  Result := Q;
end;

function Fails(Q);
begin
  Result := Q;
  Result := -Q;
end;

procedure Local(Q);
var L;
begin
  L := 'kept';
  try L := -Q; except end;
  try L := not Q; except end;
  try L := -Same(Q); except end;
  Writeln('local ', L);
end;

begin
  S := 'abc';
  A[0] := 'x';
  X := 1;
  try X := -S; except Writeln('negation failed'); end;
  Writeln(X);
  X := 2;
  try X := not S; except Writeln('not failed'); end;
  Writeln(X);
  X := 3;
  try X := -A[0]; except end;
  Writeln(X);
  X := 4;
  try X := not A[0]; except end;
  Writeln(X);
  X := 5;
  try X := -Same(S); except end;
  Writeln(X);
  X := 6;
  try X := -Copy(S, 1, 2); except end;
  Writeln(X);
  X := 7;
  try X := not UpperCase(S); except end;
  Writeln(X);
  X := 8;
  try X := Fails(S); except end;
  Writeln(X);
  X := 9;
  try X := S * 2; except end;
  Writeln(X);
  X := 10;
  try X := X + S; except end;
  Writeln(X);
  X := 11;
  try X := X div 0; except end;
  Writeln(X);
  X := 12;
  try
    X := -X;
    X := X - S;
  except
  end;
  Writeln(X);
  X := 13;
  try X := -S[1]; except end;
  Writeln(X);
  Local('q');
  S := '5';
  X := -S;
  Writeln(X);
  X := 0;
  X := not X;
  Writeln(X);
end.
