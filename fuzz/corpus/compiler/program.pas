{ Compiled routines: recursion, var parameters, defaults, nested routines, constants, arrays. }
const Limit = 3;
var Total: Integer;
    Grid: array[1..2, 1..3] of Integer;
    List: Variant;

function Fact(N: Integer): Integer;
begin
  if N <= 1 then Result := 1 else Result := N * Fact(N - 1);
end;

procedure Swap(var A, B: Integer);
var T: Integer;
begin
  T := A;
  A := B;
  B := T;
end;

function Greet(Name: String; Punct: String = '!'): String;
begin
  Result := 'Hi ' + Name + Punct;
end;

function Outer(X: Integer): Integer;
const Step = 10;
  function Inner(Y: Integer): Integer;
  begin
    Result := Y * 2;
  end;
begin
  Result := Inner(X) + Step;
end;

var A, B, I, J: Integer;
begin
  Writeln(Fact(10));
  A := 1;
  B := 2;
  Swap(A, B);
  Writeln(A, ' ', B);
  Writeln(Greet('Ann'), ' ', Greet('Bob', '?'));
  Writeln(Outer(5), ' ', Limit, ' ', pi);
  for I := 1 to 2 do
    for J := 1 to 3 do
      Grid[I, J] := I * 10 + J;
  Writeln(Grid[2, 3], ' ', Grid[1, 1]);
  List := [1, 'two', 3.5];
  Writeln(List[0], ' ', List[1], ' ', List[2]);
  Total := 0;
  for I := 1 to Limit do Total := Total + I;
  Writeln(Total);
end.
