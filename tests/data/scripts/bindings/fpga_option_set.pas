// A vendor stage's option set built by a script: each option takes the next index and its kind, a boolean
// option shows its second text for True, the kinds check their values, the set's state joins Id=Value behind
// bars, and the command lines take the options' values for "$flag.Value" and lose their comments.
var O, B, E, N, S, C, L, I;
begin
  O := TFPGAOptions.Create;
  B := O.AddBooleanOption('Main', 'Verbose', 'v', 'False', 'Quiet,Loud');
  E := O.AddEnumOption('Main', 'Effort', 'e', 'std', 'std,high');
  N := O.AddIntegerOption('Timing', 'Delay', 'd', '5', '1', '10');
  S := O.AddStringOption('Main', 'Top', 't', 'top');
  Writeln(O.Count, ' ', B.Index, ' ', E.Index, ' ', N.Index, ' ', S.Index);
  Writeln(B.ClassName, ' ', B.Kind, ' ', E.Kind, ' ', N.Kind, ' ', S.Kind, ' ', N.SectionId, ' ', N.Flag);
  Writeln(B.GetValueText, ' ', B.GetValues, ' ', B.GetDefaultValue);
  B.Value := 'true';
  Writeln(B.GetValueText);
  Writeln(N.IsValidValue('7'), ' ', N.IsValidValue('x'), ' ', N.IsValidValue(''), ' ', E.IsValidValue('HIGH'), ' ',
    E.IsValidValue('low'), ' ', B.IsValidValue('FALSE'), ' ', B.IsValidValue('yes'), ' ', S.IsValidValue('any'));
  Writeln(N.GetMinValue, ' ', N.GetMaxValue, ' ', N.MinValue, ' [', S.GetMinValue, ']');
  Writeln(O.GetState);
  Writeln(O.FindById('Delay').Id, ' ', O.FindById('none') = nil, ' ', O.Items(3).Id);
  // the message after the error's class
  try O.Items(4); except Writeln(Copy(ExceptionMessage, Pos('Items', ExceptionMessage), 100)); end;
  // a copy is the script's own
  C := E.Clone;
  Writeln(C.ClassName, ' ', C.Id, ' ', C.GetValues, ' ', C.Index);
  C.Free;

  O.CommandHead := 'run -v $v.Value' + #13#10 + '# only a comment' + #13#10 + 'effort $E.VALUE # trailing';
  O.CommandTail := 'delay $d.value';
  O.CommentMarker := '#';
  L := TStringList.Create;
  L.Add('kept');
  Writeln(O.BuildCommandLines(L, ''), ' ', L.Count);
  for I := 0 to L.Count - 1 do Writeln('[', L[I], ']');
  O.ScriptHead := 'begin';
  O.ScriptTail := 'end $t.Value';
  Writeln(O.BuildScript(L, ''), ' ', L.Count, ' [', L[0], '] [', L[1], ']');
  L.Free;
  O.Free;
end.
