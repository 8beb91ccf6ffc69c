// Adds a data sheet to the first component of the current schematic.
var
  Doc, It, U1;
begin
  Doc := SchServer.GetCurrentSchDocument;
  Writeln(CoordUnitToStringWithAccuracy(254000, GetCurrentDocumentUnit, 1, 0));
  It := Doc.SchIterator_Create;
  U1 := It.FirstSchObject;
  Writeln(U1.GetState_Text, ' ', U1.GetState_ObjectId = eSchComponent, ' ', FindParameterByName(U1, 'VALUE').GetState_Text);
  AddDataSheetToSchComponent('https://example.com/r10k.pdf', U1);
  Writeln(EncodeSupplierPartNumberParameterName(0), ' ', GetSchObjectOwnerDocumentUnit(U1));
  Doc.SchIterator_Destroy(It);
end.
