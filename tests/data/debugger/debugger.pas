// A script driving the debugger base: its answers to execution questions, breakpoints matched with case
// ignored, watches with the bulk add, items made for the debugger or for none, and a failing operation at
// the end.
var
  D, B, W, I, F, L;
begin
  D := TDebugger.Create;
  Writeln(D.State, ' ', D.Previous_State, ' [', D.CurrentSourceFullPath, '] ', eDSDisabled, ' ', eDSBusy);
  D.Configure;
  D.Session_Begin;
  D.Execution_Run;
  D.Execution_RunTo('main.c', 3);
  D.Execution_StepInto;
  D.Execution_StepOver;
  D.Execution_Break;
  D.Execution_Reset;
  D.Execution_ShowExecutionPoint;
  D.Session_End;
  F := 'none';
  L := -1;
  Writeln(D.Execution_GetExectionPoint(F, L), ' ', F, ' ', L);
  Writeln(D.CodePoint_IsCodePoint('main.c', 1), ' ', D.CodePoint_Count('main.c'), ' ', D.CodePoint_At('main.c', 0));

  B := D.BreakPoint_Add('main.c', 10);
  D.BreakPoint_Add('MAIN.C', 10);
  D.BreakPoint_Add('util.c', 3);
  D.BreakPoint_Add('Main.c', 12);
  Writeln(D.BreakPoint_Count, ' ', D.BreakPoint_CountForFile('MAIN.c'), ' ', D.BreakPoint_AtForFile('main.C', 1).GetLine);
  Writeln(D.BreakPoint_At(1).GetFileName, ' ', D.BreakPoint_Find('UTIL.C', 3).GetLine);
  B.SetLine(11);
  Writeln(D.BreakPoint_Find('main.c', 11).GetFileName, ':', B.GetLine);
  D.BreakPoint_Remove('main.c', 10);
  Writeln(D.BreakPoint_Count);
  D.BreakPoint_Remove('MAIN.C', 11);
  Writeln(D.BreakPoint_Count, ' ', D.BreakPoint_At(0).GetFileName, ' ', B.GetFileName);
  B.SetEnabled(False);
  B.SetValid(False);
  Writeln(B.GetEnabled, ' ', B.GetValid);

  W := D.Watch_Add('Counter');
  Writeln(W.GetExpression, ' [', W.GetValue, '] [', W.GetType, '] ', W.GetEnable, ' ', W.GetValid, ' [',
          W.GetFullPath, '] ', W.GetLineNumber);
  D.Watch_Add('counter');
  Writeln(D.Watch_Count);
  W := D.Watch_Add_Ext('total', 'src/main.c', 42);
  Writeln(W.GetFullPath, ':', W.GetLineNumber, ' ', D.Watch_Count, ' ', D.Watch_At(0).GetExpression, ' ',
          D.Watch_At(1).GetExpression);
  D.Watch_Add_BeginUpdate;
  D.Watch_Add('b');
  D.Watch_Add('B');
  D.Watch_Add('a');
  Writeln(D.Watch_Count, ' ', D.Watch_At(2).GetExpression);
  D.Watch_Add_EndUpdate;
  Writeln(D.Watch_At(0).GetExpression, ' ', D.Watch_At(3).GetExpression, ' ', D.Watch_Find('TOTAL').GetLineNumber);
  W.SetValue('7');
  W.SetType('int');
  Writeln(D.Watch_Find('total').GetValue, ' ', W.GetType);
  D.Watch_Remove('COUNTER');
  D.Watch_UpdateAllValues;
  Writeln(D.Watch_Count);
  D.Watch_ClearAll;
  Writeln(D.Watch_Count, ' ', W.GetExpression);

  I := TWatch.Create('x', D);
  I.SetEnable(False);
  Writeln(I.GetEnable, ' ', D.Watch_Count);
  I := TBreakpoint.Create('lib.c', 5, D);
  Writeln(I.GetFileName, ':', I.GetLine, ' ', D.BreakPoint_Count);
  Writeln(D.CreateBreakpoint('x.c', 1).GetLine, ' ', D.BreakPoint_Count);
  Writeln(D.CreateWatchExt('y', 'p.c', 9).GetLineNumber, ' ', D.Watch_Count);
  I := TBreakpoint.Create('a.c', 1, nil);
  I.SetEnabled(False);
  Writeln(I.GetFileName, ' ', I.GetEnabled);
  Writeln('last');
  D.BreakPoint_At(2);
  Writeln('not reached');
end.
