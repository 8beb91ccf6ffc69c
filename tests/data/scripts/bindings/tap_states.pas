// The TAP controller's next state (IEEE 1149.1; states numbered from 1, RESET, IDLE, DRSELECT ... IRUPDATE)
// and its states by their serial-vector names; an empty option set.
var O;
begin
  Writeln(NextTapState(1, False), ' ', NextTapState(1, True), ' ', NextTapState(2, True), ' ', NextTapState(3, True), ' ',
    NextTapState(5, True), ' ', NextTapState(5, False), ' ', NextTapState(16, False), ' ', NextTapState(0, True), ' ',
    NextTapState(17, False));
  Writeln(TapStateFromName('idle'), ' ', TapStateFromName('DRPAUSE'), ' ', TapStateFromName('Reset'), ' ',
    TapStateFromName('x'));
  O := TFPGAOptions.Create;
  Writeln(O.Count, ' [', O.GetState, ']');
  O.Free;
end.
