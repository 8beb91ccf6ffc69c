// Changes the current schematic's component, then fails.
var
  Doc, It, O;
begin
  Doc := SchServer.GetCurrentSchDocument;
  It := Doc.SchIterator_Create;
  O := It.FirstSchObject;
  AddDataSheetToSchComponent('https://example.com/r10k.pdf', O);
  Writeln(FindParameterByName(O, 'none').GetState_Text);
end.
