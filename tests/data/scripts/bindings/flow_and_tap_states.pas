// The states scripts receive from the host's flow nodes, JTAG channels and devices, by name: a flow's run
// results and states in their declared order, the TAP states numbered as the serial-vector names are, and a
// device without a driver in the unknown state.
begin
  Writeln(eFlowRun_DidNotRun, ' ', eFlowRun_Cancelled, ' ', eFlowRun_Failure, ' ', eFlowRun_Success);
  Writeln(eFlowState_UpToDate, ' ', eFlowState_OutOfDate, ' ', eFlowState_Missing, ' ', eFlowState_None);
  Writeln(TapState_Undefined, ' ', TEST_LOGIC_RESET, ' ', RUN_TEST_IDLE, ' ', SHIFT_DR, ' ', PAUSE_DR, ' ', SELECT_IR, ' ',
    PAUSE_IR, ' ', UPDATE_IR);
  // the names as the serial-vector files write them give the same numbers
  Writeln(TapStateFromName('IDLE') = RUN_TEST_IDLE, ' ', TapStateFromName('IRPAUSE') = PAUSE_IR, ' ',
    NextTapState(RUN_TEST_IDLE, True) = SELECT_DR, ' ', NextTapState(EXIT1_DR, False) = PAUSE_DR);
  Writeln(XilinxFPGA_GetDeviceState(nil, 1) = eDeviceState_Unknown, ' ', eDeviceState_Reset <> eDeviceState_Programmed);
end.
