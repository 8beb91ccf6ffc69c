// MinimizePath in a panel's paint handler: the path shortened folder by folder until it fits the width, as
// the canvas measures it in the font it draws with. Each width is that of one shortened form, so the answer
// is that form whatever the font; a pixel less gives the next form. The first paint ends the form's run.
var
  Painted;

procedure Fits(C, P, Shorter);
begin
  Writeln(MinimizePath(P, C, C.TextWidth(Shorter)), ' | ', MinimizePath(P, C, C.TextWidth(Shorter) - 1));
end;

procedure PathsPaint(Sender: TObject);
var
  C, P, Plain;
begin
  C := Paths.Canvas;
  P := '/home/alpha/beta/file.txt';
  DrawClearCell(C, Rect(0, 0, 260, 60), $FFFFFF);
  DrawString(C, Rect(0, 0, 260, 20), 0, MinimizePath(P, C, 120), 0);
  if Painted then Exit;
  Painted := True;
  Fits(C, P, P);
  Fits(C, P, '/.../alpha/beta/file.txt');
  Fits(C, P, '/.../beta/file.txt');
  Fits(C, P, '/.../file.txt');
  Fits(C, P, '.../file.txt');
  // too narrow for the file name: the file name all the same
  Writeln(MinimizePath(P, C, 0));
  // a drive and backslashes: the drive goes with the last folder
  Writeln(MinimizePath('C:\a\b\file.txt', C, 0), ' | ', MinimizePath('C:\a\b\file.txt', C, C.TextWidth('...\file.txt')),
    ' | ', MinimizePath('C:\a\b\file.txt', C, 100000));
  // nothing before the one separator, or no separator: as it is
  Writeln(MinimizePath('/file.txt', C, 0), ' | ', MinimizePath('file.txt', C, 0));
  // in a larger font every text is wider, and the widths are measured in it
  Plain := C.TextWidth(P);
  C.Font.Size := 24;
  Writeln(C.TextWidth(P) > Plain);
  Fits(C, P, '/.../beta/file.txt');
  PathsForm.ModalResult := 1;
end;

begin
  Painted := False;
end.
