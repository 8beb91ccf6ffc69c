// An object from a pointer, the exported-interrupts builder and the encoded parameter list.
var L, P, B, E, O, V;
begin
  L := TStringList.Create;
  L.Add('x');
  Writeln(PointerToObject(L).Count, ' ', Assigned(PointerToObject(nil)), ' ', Assigned(PointerToObject(7)));
  // a memory block is no object
  GetMem(P, 4);
  Writeln(Assigned(PointerToObject(P)));
  FreeMem(P);
  L.Free;

  B := TPellivarExportedInterruptsBuilder.Create('3,1,1');
  Writeln(B.GetEncodedString);
  Writeln(IntToStr(B.GetMask_Control) + ' ' + IntToStr(B.GetMask_Kinds) + ' ' + IntToStr(B.GetMask_EdgeKinds) + ' ' +
          IntToStr(B.GetMask_LevelKinds));
  B.InterruptExportType[2] := ietExportedAsInput;
  B.InterruptPolarity[2] := ipPositive;
  Writeln(IntToStr(B.InterruptExportType[2]) + ' ' + IntToStr(B.InterruptKind[2]) + ' ' + B.GetEncodedString);
  Writeln(IntToStr(B.GetMask_Control) + ' ' + IntToStr(B.GetMask_Kinds) + ' ' + IntToStr(B.GetMask_EdgeKinds) + ' ' +
          IntToStr(B.GetMask_LevelKinds));
  B.Free;
  B := TPellivarExportedInterruptsBuilder.Create('1,2');
  Writeln(B.GetEncodedString);
  B.Free;

  E := TEncodedParameterList.Create;
  E.SetState_AddEncodedParameter('Supplier 1', '  Digi-Key ', False);
  E.SetState_AddEncodedParameter('', 'lost', True);
  E.SetState_AddEncodedParameter('Supplier Part Number 1', 'P5555', True);
  V := '';
  Writeln(E.Count, ' ', E.GetState_ParameterAsString('supplier 1', V), ' [' + V + ']');
  O := TParameterList.Create;
  O.SetState_AddParameter('First', 'x');
  E.GetState_AsOrdinaryParameterList(O);
  Writeln(O.GetState_ToString);
  E.Free;
  O.Free;
end.
