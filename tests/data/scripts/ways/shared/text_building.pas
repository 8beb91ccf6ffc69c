program text_building;

// Texts built from pieces: a sum whose result is one of its own operands, texts shared by two variables and
// then appended to, function results taken by variables, a text kept while another grows on from it, and texts
// made and let go in a loop.

var
  S, T, U, V: String;
  Parts: array[0..2] of String;
  I, N: Integer;

function Word3(A, B, C: Integer): String;
begin
  Result := Parts[A] + Parts[B] + Parts[C];
end;

function Twice(X: String): String;
begin
  Result := X + X;
end;

begin
  S := 'ab';
  T := 'cd';
  S := S + T + S;
  Writeln(S);
  T := T + S + T;
  Writeln(T);
  U := S;
  S := S + 'x';
  U := U + 'y';
  Writeln(S, ' ', U);
  V := U;
  V := V + V + V;
  Writeln(U, ' ', V);
  Parts[0] := 'an';
  Parts[1] := 'bel';
  Parts[2] := 'cor';
  S := Word3(0, 1, 2);
  T := Word3(0, 2, 1);
  U := Word3(0, 0, 0);
  Writeln(S, ' ', T, ' ', U, ' ', Parts[0]);
  S := Twice(S);
  Writeln(S);
  S := Parts[1];
  S := S + Parts[1];
  Writeln(S, ' ', Parts[1]);
  S := '';
  for I := 1 to 40 do
  begin
    S := S + Parts[I mod 3];
    if I = 20 then V := S;
  end;
  Writeln(Length(S), ' ', Length(V), ' ', Copy(V, 1, 10), ' ', Copy(V, 52, 3));
  V := V + '!';
  Writeln(Copy(V, 52, 4), ' ', Copy(S, 55, 2));
  N := 0;
  T := '';
  for I := 1 to 200 do
  begin
    S := Word3(I mod 3, (I div 3) mod 3, (I div 9) mod 3);
    U := S + S;
    if Length(U) = 2 * Length(S) then N := N + Length(S);
    if I mod 50 = 0 then T := T + S + ',';
  end;
  Writeln(N, ' ', T);
end.
