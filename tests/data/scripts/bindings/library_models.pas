// The supplier search's result objects and the component library's model objects, made by a script.
var S, E, R, M, P;
begin
  S := TSearchStatistics.Create(40, 3, 'Stub');
  Writeln(S.RecordCount, ' ', S.SearchResultCount, ' ', S.SupplierName);
  E := TSearchError.Create('timed out', 'Stub');
  Writeln(E.ErrorMessage, ' ', E.SupplierName);
  R := TSupplierSearchResults.Create;
  R.SetSearchError(E);
  R.SetSearchStatistics(S);
  Writeln(R.GetSearchError.ErrorMessage, ' ', R.GetSearchStatistics.RecordCount);
  M := TModelDatafile.Create('lib/models.vhd');
  M.AddEntity('U1'); M.AddEntity('U2');
  Writeln(M.FullPath, ' ', M.EntityCount, ' ', M.EntityName(1));
  try M.EntityName(2); except Writeln('bad index'); end;
  P := TServerModel.Create('ADC', True, False);
  P.AddPort('CLK');
  Writeln(P.GetName, ' ', P.PortCount, ' ', P.PortName(0), ' ', P.CheckSchPins, ' ', P.CheckModelPins);
  // the library kinds and model-edit contexts, in their declared order
  Writeln(eLibIntegrated, ' ', eLibDatabase, ' ', eLibDesignItems, ' ', eModelEditContext_Schematic, ' ', eModelEditContext_QuorinLibrary);
end.
