// A tool the script started, ended from the script's own event handler: while Run waits for the tool, the
// form's timer fires, and its handler ends the tool with Terminate, with Close, or by freeing the runner. Each
// Run then answers the stopped code, 143, long before the tool would have ended by itself.
var
  Tool, Way;

procedure StopTimerTimer(Sender: TObject);
begin
  StopTimer.Enabled := False;
  if Way = 'terminate' then
    Tool.Terminate
  else if Way = 'close' then
    Tool.Close(5000)
  else
    Tool.Free;
end;

procedure RunUntilStopped(AWay);
begin
  Way := AWay;
  Tool := TConsoleAppWrapper.Create('sleep', '600', '', '', nil, nil, True, 0, True);
  StopTimer.Enabled := True;
  Writeln(AWay, ' ', Tool.Run(2147483647, False, 0));
end;

procedure StartTimerTimer(Sender: TObject);
begin
  StartTimer.Enabled := False;
  RunUntilStopped('terminate');
  // with nothing running, Terminate does nothing
  Tool.Terminate;
  Tool.Free;
  RunUntilStopped('close');
  Tool.Free;
  RunUntilStopped('free');
  ToolForm.ModalResult := 1;
end;

begin
end.
