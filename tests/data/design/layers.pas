// Layer sets, layer constants, the layer record and a layer hash, as a script sees them.
var
  S, T, A, H, I, L, N;
begin
  S := LayerSetUtils.CreateLayerSet;
  S.Include(1);
  S.Include(32);
  Writeln(S.SerializeToString);
  Writeln(S.Contains(1), ' ', S.Contains(2));
  T := LayerSetUtils.SignalLayers;
  T.ExcludeA(1);
  Writeln(T.GetFirstLayer, ' ', T.IsFinite);
  A := TPCB_LayerSetBase.Union(S, T);
  Writeln(A.EqualTo(LayerSetUtils.SignalLayers));
  A := TPCB_LayerSetBase.Create(V6_SignalLayers);
  Writeln(A.Contains(17), ' ', A.Contains(33), ' ', A.IsFinite);
  Writeln(V7_MultiLayers, ' ', V7_SignalLayers, ' ', MultiLayers);
  Writeln(cMidLayer30, ' ', eV7_Mechanical16, ' ', eBoardOutlineObject, ' ', SIGNAL_LAYER_FLAGS);
  L := TV7_Layer;
  L.ID := 16842792;
  Writeln(L.Flags, ' ', L.Species, ' ', L.Family);
  Writeln(LayerSetUtils.SingleLayer(L).Contains(16842792));
  H := TLayerHash.Create(True, 8, 0);
  H.SetLayerValue(16842752, 5);
  H.SetLayerValue(33, 7);
  Writeln(H.GetLayerValue(7), ' ', H.GetLayerValue(34), ' ', H.Count);
  I := H.LayerIterator;
  I.AddFilter_SignalLayers;
  while I.Next do Writeln(I.Layer, '=', I.GetValue);
  Writeln(ObjectKindsToString(18, True));
  N := 0;
  StringToObjectKinds('Pad, Via', N);
  Writeln(N, ' ', GetStateString_PcbObjectId(eViaObject));
  H.Free;
  Writeln(LayerSetUtils.AllLayers.LayerIterator.Next);
end.
