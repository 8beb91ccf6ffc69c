// String lists: sorted without duplicates, names and values, the comma and delimited text forms.
var L, M, I;
begin
  L := TStringList.Create;
  L.Sorted := True;
  L.Duplicates := dupIgnore;
  L.Add('main.c'); L.Add('Uart.c'); L.Add('adc.c'); L.Add('main.c');
  Writeln(IntToStr(L.Count) + ' ' + L.CommaText);
  for I := 0 to L.Count - 1 do Writeln(IntToStr(I) + ': ' + L.Strings[I]);
  Writeln(IntToStr(L.IndexOf('UART.C')));

  M := TStringList.Create;
  M.Add('CPU=cortex-m4');
  M.Add('FPU=');
  M.Values['Opt'] := '-O2';
  Writeln(M.Values['cpu'] + '|' + M.Values['FPU'] + '|' + M.Names[2] + '|' + M.ValueFromIndex[2] + '|' + M.Values['none'] + '|');
  M.Values['FPU'] := '';
  Writeln(IntToStr(M.Count) + ' ' + IntToStr(M.IndexOfName('opt')));

  M.CommaText := 'one, "two words" ,"say ""hi""",,last';
  Writeln(IntToStr(M.Count));
  for I := 0 to M.Count - 1 do Writeln('<' + M[I] + '>');
  Writeln(M.CommaText);

  M.Clear;
  M.Delimiter := ';';
  M.DelimitedText := 'a;b c;"d;e"';
  Writeln(IntToStr(M.Count) + ' <' + M[1] + '> <' + M[2] + '>');
  Writeln(M.DelimitedText);

  M.Text := 'x' + #10 + 'y';
  M.AddStrings(L);
  M.Insert(1, 'mid');
  M.Delete(0);
  Writeln(IntToStr(M.Count) + ' ' + M.CommaText);
  M.Sorted := True;
  Writeln(M.CommaText + ' ' + M.ClassName);
  M.Free;
  L.Free;
end.
