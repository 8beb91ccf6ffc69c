// String lists moved about, searched and compared; components owning components.
var L, M, I, A, B, C, D, X;
begin
  L := TStringList.Create;
  L.CommaText := 'b,a,c';
  L.Append('d');
  L.Exchange(0, 1);
  L.Move(3, 0);
  Writeln(L.CommaText);
  L.NameValueSeparator := ':';
  L.Add('cpu:m4');
  Writeln(L.Values['CPU'], ' ', L.Names[4], ' ', L.NameValueSeparator);
  M := TStringList.Create;
  M.Assign(L);
  Writeln(M.Equals(L), ' ', L.Equals(M));
  M.Add('x');
  Writeln(M.Equals(L));
  M.Sorted := True;
  Writeln(M.CommaText);
  I := -1;
  Writeln(M.Find('CPU:M4', I), ' ', I);
  Writeln(M.Find('bb', I), ' ', I);
  Writeln(M.Find('zz', I), ' ', I);
  try
    L.Exchange(0, 9);
  except
    Writeln(ExceptionMessage);
  end;
  try
    L.Equals(nil);
  except
    Writeln(ExceptionMessage);
  end;
  L.Free;
  M.Free;

  A := TComponent.Create(nil);
  A.Name := 'Root';
  B := TComponent.Create(A);
  B.Name := 'Child1';
  C := TComponent.Create(A);
  C.Name := 'Child2';
  Writeln(A.ComponentCount, ' ', B.Owner.Name, ' ', C.ComponentIndex, ' ', A.ComponentIndex, ' ', A.Components[0].Name,
    ' ', A.FindComponent('CHILD2').Name, ' ', C.ClassName);
  Writeln(Assigned(A.FindComponent('none')), ' ', Assigned(A.Owner));
  D := TComponent.Create(nil);
  D.Name := 'Loose';
  B.InsertComponent(D);
  Writeln(A.ComponentCount, ' ', B.ComponentCount, ' ', D.Owner.Name, ' ', B.FindComponent('loose').Name);
  // a component that owned its owner would free it twice
  try
    D.InsertComponent(A);
  except
    Writeln(ExceptionMessage);
  end;
  try
    A.InsertComponent(A);
  except
    Writeln(ExceptionMessage);
  end;
  try
    A.InsertComponent(nil);
  except
    Writeln(ExceptionMessage);
  end;
  try
    X := A.Components[2];
  except
    Writeln(ExceptionMessage);
  end;
  A.RemoveComponent(B);
  Writeln(A.ComponentCount, ' ', Assigned(B.Owner), ' ', A.Components[0].Name);
  A.InsertComponent(B);
  Writeln(A.ComponentCount, ' ', B.ComponentIndex, ' ', B.Owner.Name);
  // freeing the owner frees what it owns, the children's children too
  A.Free;
  Writeln('freed');
end.
