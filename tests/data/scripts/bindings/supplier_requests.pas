// The requests a supplier's worker thread takes, filled and read by their fields' names, and the entries of an
// encoded parameter list as objects: a name, a value without its outer blanks and whether it is shown.
var
  K, S, M, L, P, E;
begin
  K := TSearchByKeywordArgs.Create;
  Writeln('new: [', K.Keywords, '] ', K.RecordCount, ' ', K.StartRecord, ' [', K.Options, ']');
  K.Keywords := 'resistor 10k 0603';
  K.RecordCount := 25;
  K.StartRecord := 50;
  K.Options := 'InStock';
  Writeln(K.ClassName, ': ', K.Keywords, ' | ', K.RecordCount, ' | ', K.StartRecord, ' | ', K.Options);
  K.Free;

  // skip options are a set of TSkipOption: pricing (1) and data sheets (3) are bits 1 and 3
  S := TSearchBySupplierPartNumberArgs.Create;
  S.PartNumber := '311-10.0KHRCT-ND';
  S.SkipOptions := [eSkipPricing, eSkipDatasheets];
  Writeln(S.ClassName, ': ', S.PartNumber, ' | ', S.SkipOptions);
  S.SkipOptions := 0;
  Writeln('no skip options: ', S.SkipOptions);
  try
    S.SkipOptions := 32;
  except
    Writeln('refused: ', S.SkipOptions);
  end;
  S.Free;

  M := TSearchByManufacturerPartNumberArgs.Create;
  M.ManufacturerPartNumber := 'RC0603FR-0710KL';
  Writeln(M.ClassName, ': ', M.ManufacturerPartNumber);
  M.Free;

  L := TEncodedParameterList.Create;
  L.SetState_AddEncodedParameter(EncodeSupplierNameParameterName(0), '  Digi-Key  ', True);
  L.SetState_AddEncodedParameter('ComponentLink1URL', 'https://example.com/r.pdf', False);
  P := L.GetState_ParameterByName('supplier 1');
  Writeln(P.ClassName, ': [', P.Name, '] [', P.Value, '] ', P.Visible);
  P.Visible := False;
  Writeln('hidden now: ', L.GetState_ParameterByName('Supplier 1').Visible);
  Writeln('missing: ', L.GetState_ParameterByName('Supplier 2') = nil);
  L.Free;

  E := TEncodedParameter.Create('Manufacturer 1', ' Yageo ', True);
  Writeln(E.ClassName, ': [', E.Name, '] [', E.Value, '] ', E.Visible);
  E.Free;
end.
