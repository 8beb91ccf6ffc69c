{ Element writes whose value reads a list's items by its default property (code of the list runs for each
  read) and elements of arrays, the indexes of the writes global variables, in loops and alone. }
var T: array[0..3] of String;
    M: array[0..2, 0..2] of String;
    L, I, J;
begin
  L := TStringList.Create;
  L.Add('a');
  L.Add('b');
  L.Add('c');
  for I := 0 to 2 do
    T[I] := L[I] + L[2 - I];
  for I := 0 to 2 do
    for J := 0 to 2 do
      M[I, J] := L[I] + L[J] + T[J];
  I := 1;
  J := 2;
  M[I, J] := L[I];
  T[3] := M[2, 1] + M[1, 2];
  for I := 0 to 3 do Writeln(T[I]);
  for I := 0 to 2 do Writeln(M[I, 0], ' ', M[I, 1], ' ', M[I, 2]);
  L.Free;
end.
