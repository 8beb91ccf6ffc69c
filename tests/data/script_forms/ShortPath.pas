// A long path drawn on a panel as wide as its shortened forms allow: the whole path, then the path shortened to
// fit the width of "/.../beta/file.txt" and of ".../file.txt", one a row. What the first paint chose is
// written once.
var
  Told;

procedure PathPaint(Sender: TObject);
var
  C, P, A, B;
begin
  C := Path.Canvas;
  P := '/home/alpha/beta/file.txt';
  A := MinimizePath(P, C, C.TextWidth('/.../beta/file.txt'));
  B := MinimizePath(P, C, C.TextWidth('.../file.txt'));
  DrawClearCell(C, Rect(0, 0, 260, 60), $FFFFFF);
  DrawString(C, Rect(0, 0, 260, 20), 0, P, 0);
  DrawString(C, Rect(0, 20, 260, 40), $0000FF, A, 0);
  DrawString(C, Rect(0, 40, 260, 60), $FF0000, B, 0);
  if Told then Exit;
  Told := True;
  Writeln('shortened ', A, ' ', B);
end;

procedure Button1Click(Sender: TObject);
begin
  ShortPathForm.ModalResult := 1;
end;

begin
  Told := False;
end.
