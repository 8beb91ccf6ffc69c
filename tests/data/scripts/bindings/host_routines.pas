// Host interaction without a window system, a PDF reader or a mail composer: no abort key and no key
// held, key tests by code, and nothing sent.
begin
  Writeln(ProcessUserAbortMessages, ' ', EscKeyDown, ' ', ControlKeyDown, ' ', ShiftKeyDown, ' ', AltKeyDown);
  ProcessPaintMessages;
  Writeln(IsTreeListHotKey(112), ' ', IsTreeListHotKey(113));
  Writeln(GetAltCtrlShift(True, False, True));
  Writeln(IsControlKey('a', Ord('A'), MkSet(ssCtrl)), ' ', IsShiftKey('a', Ord('A'), MkSet(ssCtrl)));
  SendPDFReaderCommand('[DocGoTo(NULL, 0)]');
  ShowAcrobatReaderWarning;
  SendEmail('', 'Subject', 'Body', nil);
  Writeln('nothing sent');
end.
