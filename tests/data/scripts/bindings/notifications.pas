// Notifications made by a script, each read back through the getters of its interface.
var N, D, R, L;
begin
  N := TNotificationWithCode.Create(301);
  Writeln(IntToStr(N.GetCode));
  N := TViewNotification.Create(7);
  Writeln(IntToStr(N.GetCode) + ' [' + N.GetText + ']');
  N := TSystemNotification.Create(12);
  Writeln(IntToStr(N.GetCode));
  N := TModuleNotification.Create('Kelvra', 4);
  Writeln(N.GetModuleName + ' ' + IntToStr(N.GetCode));
  N := TQuorinPortalNotification.Create(5, 'Portal');
  Writeln(IntToStr(N.GetCode) + ' ' + N.GetApplicationName);
  N := TVCSNotification.Create(6, 'a.c;b.c');
  Writeln(N.GetFileNames + ' [' + N.GetStatusText + ']');
  N := TVCSNotification.CreateForStatusChanged(6, 'a.c', 'modified');
  Writeln(N.GetFileNames + ' ' + N.GetStatusText);
  N := TFastCrossSelectNotification.Create(8, 'Part', 'U1', 'SCH', True, 'p=1', 'Lib', 'lib/x', 'id7');
  Writeln(N.GetState_ObjectType + ',' + N.GetState_ObjectDesignator + ',' + N.GetState_SourceKind + ',' +
          BoolToStr(N.GetState_SelectionState, True) + ',' + N.GetState_ParameterString + ',' +
          N.GetState_LibIdentifierKind + ',' + N.GetState_LibIdentifier + ',' + N.GetState_DesignItemId);
  N := TFastCrossSelectNotification.CreateBatch(9, 'PCB');
  Writeln('[' + N.GetState_ObjectType + '] ' + N.GetState_SourceKind + ' ' +
          BoolToStr(N.GetState_SelectionState, True) + ' [' + N.GetState_DesignItemId + ']');
  N := TSoftDesignNotification.Create(10);
  N.AddBoardUniqueId('B1');
  N.AddBoardUniqueId('B2');
  N.AddFirmwareVersion('1.0');
  Writeln(IntToStr(N.GetBoardUniqueIdCount) + ' ' + N.GetBoardUniqueIds(1) + ' ' + N.GetFirmwareVersions(0));
  // the object handed over comes back
  D := TDragDropNotification.Create(11, N);
  Writeln(IntToStr(D.GetCode) + ' ' + IntToStr(D.GetDragDropObject.GetCode));
  R := TDocumentRequest.Create(12, 0, N);
  R.SetRequestResult(3);
  Writeln(IntToStr(R.GetRequestResult) + ' ' + IntToStr(R.GetDocument.GetCode));
  N := TDocumentNotification.CreateForRename(13, Nil, 'old.c');
  Writeln(IntToStr(N.GetCode) + ' ' + N.GetOldFileName + ' [' + N.GetVcsRevisionString + ']');
  N := TDocumentNotification.CreateForVCSStatusChange(14, Nil, 'r42');
  Writeln('[' + N.GetOldFileName + '] ' + N.GetVcsRevisionString);
  L := TStringList.Create;
  L.Add('carried');
  N := TOrlixNotificationWithObject.Create(15, L);
  Writeln(IntToStr(N.GetCode) + ' ' + N.GetData.Strings[0]);
  N := TOrlixNotificationWithInterface.Create(16, R);
  Writeln(IntToStr(N.GetCode) + ' ' + IntToStr(N.GetData.GetRequestResult));
  L.Free;
end.
