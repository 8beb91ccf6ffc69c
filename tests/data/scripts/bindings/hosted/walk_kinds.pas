// Walks the current schematic with the iterator's object-set filter: a set as MkSet makes it (an Integer up to
// member 31, a text of bytes above) or an array of kinds, at every level and at the first; a set with a member
// no object set holds is refused.
var
  Doc;

function Described(O): String;
begin
  Result := GetStateString_ObjectId(O.GetState_ObjectId);
  if O.GetState_ObjectId = eSchComponent then Result := Result + ' ' + O.GetState_Text;
  if O.GetState_ObjectId = ePin then Result := Result + ' ' + O.GetState_Designator;
end;

procedure Walk(Title, Kinds, Depth);
var
  It, O, S;
begin
  It := Doc.SchIterator_Create;
  It.SetState_IterationDepth(Depth);
  It.AddFilter_ObjectSet(Kinds);
  S := '';
  O := It.FirstSchObject;
  while O <> nil do
  begin
    S := S + ' [' + Described(O) + ']';
    O := It.NextSchObject;
  end;
  Doc.SchIterator_Destroy(It);
  Writeln(Title, ':', S);
end;

begin
  Doc := SchServer.GetCurrentSchDocument;
  Walk('components', MkSet(eSchComponent), eIterateAllLevels);
  Walk('components of the sheet', MkSet(eSchComponent), eIterateFirstLevel);
  Walk('pins and ports', MkSet(ePin, ePellivarPort), eIterateAllLevels);
  Walk('parameters and libraries', [eParameter, eSchLib], eIterateAllLevels);
  Walk('nothing', MkSet, eIterateAllLevels);
  try
    Walk('past the set', MkSet(eSchComponent, 64), eIterateAllLevels);
  except
    Writeln('past the set refused: ', Pos('Set element out of range: 64', ExceptionMessage) > 0);
  end;
end.
