// nil and Assigned over every kind of value a script holds: nil itself, a list object, nothing (Unassigned),
// a memory block, numbers and a file variable.
var V, L, M, P, F;
begin
  V := nil;
  Writeln(Assigned(V), ' ', Assigned(nil), ' ', V = nil, ' ', V <> nil);
  L := TStringList.Create;
  Writeln(Assigned(L), ' ', L <> nil, ' ', L = nil, ' ', nil = L, ' ', nil <> L);
  M := L;
  L.Free;
  // a reference to a freed object still refers to it: its use is the error
  Writeln(Assigned(M), ' ', M <> nil);
  V := Unassigned;
  Writeln(Assigned(Unassigned), ' ', Assigned(V));
  GetMem(P, 4);
  Writeln(Assigned(P), ' ', P <> nil);
  FreeMem(P);
  Writeln(Assigned(0), ' ', Assigned(7));
  AssignFile(F, 'nil.txt');
  Writeln(Assigned(F), ' ', F <> nil, ' ', F = nil);
end.
