// Walks a component of the current schematic through the lists the schematic routines give: its pins (all of
// them and those of its display mode), its parameters and implementations, the components of the sheet's
// library, and what a find over the whole sheet collects. Each entry is the object itself.
var
  Doc, It, O, U1, Lib, Pins, L, P, I;

// The list's count, then each entry's text (or, for pins, designator).
function Listed(L, Pins): String;
var
  I;
begin
  Result := IntToStr(L.Count) + ':';
  for I := 0 to L.Count - 1 do
    if Pins then
      Result := Result + ' ' + L[I].GetState_Designator
    else
      Result := Result + ' ' + L[I].GetState_Text;
end;

begin
  Doc := SchServer.GetCurrentSchDocument;
  It := Doc.SchIterator_Create;
  U1 := nil;
  O := It.FirstSchObject;
  while O <> nil do
  begin
    if (O.GetState_ObjectId = eSchComponent) and (U1 = nil) then U1 := O;
    if O.GetState_ObjectId = eSchLib then Lib := O;
    O := It.NextSchObject;
  end;
  Doc.SchIterator_Destroy(It);

  Pins := GetState_AllPins(U1);
  Writeln('pins ', Listed(Pins, True));
  L := GetState_PinsForCurrentMode(U1);
  Writeln('pins of the display mode ', Listed(L, True));
  L.Free;
  // an entry goes where the object goes
  for I := 0 to Pins.Count - 1 do
    Writeln('harness entry of ', Pins[I].GetState_Designator, ': ', GetState_PellivarPin_HarnessEntry(Pins[I]));
  L := GetState_AllParameters(U1);
  Writeln('parameters ', Listed(L, False));
  for I := 0 to L.Count - 1 do
    Writeln('  ', L[I].GetState_Name, '=', L[I].GetState_Text);
  L.Free;
  L := GetState_AllParameters(Pins[2]);
  Writeln('parameters of pin 3 ', L[0].GetState_Name, '=', L[0].GetState_Text);
  L.Free;
  L := GetState_AllImplementations(U1);
  Writeln('implementations ', L.Count, ': ', GetStateString_ObjectId(L[0].GetState_ObjectId));
  L.Free;
  L := GetState_AllComponents(Lib);
  Writeln('library ', Lib.GetState_Text, ' ', Listed(L, False));
  L.Free;

  // the finds add to a list of the script's own
  L := TList.Create;
  L.Add(7);
  FindAllObjectsByID(U1, eParameter, L);
  Writeln('found ', L.Count, ': ', L[0], ' ', L[1].GetState_Name, ' ', L[2].GetState_Name);
  L.Clear;
  FindAllObjectsByIDAndDepth(Doc, ePin, eIterateAllLevels, L);
  Writeln('pins of the sheet ', Listed(L, True));
  Writeln('the first is the first of U1: ', L.IndexOf(Pins[0]), ' ', L.IndexOf(Pins[2]));

  L.Free;
  // a parameter destroyed through an entry is gone from its component
  L := GetState_AllParameters(U1);
  P := L[1];
  DestroySchParameter(P);
  L.Free;
  L := GetState_AllParameters(U1);
  Writeln('after destroying Tolerance ', Listed(L, False), ' ', P = nil);
  L.Free;
  Pins.Free;
end.
