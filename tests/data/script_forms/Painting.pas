// The cell painters and a gradient on a panel's canvas in its paint handler; what the first paint left at
// three pixels is written once. Colours: white $FFFFFF, red $0000FF, lime $00FF00, blue $FF0000, navy $800000.
var
  Told;

procedure CellsPaint(Sender: TObject);
var
  C;
begin
  C := Cells.Canvas;
  DrawClearCell(C, Rect(0, 0, 260, 60), $FFFFFF);
  DrawClearCell(C, Rect(0, 0, 40, 20), $0000FF);
  DrawColor(C, Rect(40, 0, 100, 20), $00FF00);
  DrawDisableCell(C, Rect(0, 20, 40, 40), $FF0000);
  DrawHorizontalGradient(C.Handle, Rect(0, 40, 256, 50), 0, $FFFFFF);
  DrawString(C, Rect(100, 0, 200, 20), $800000, 'a cell', 2);
  if Told then Exit;
  Told := True;
  Writeln('painted ', C.Pixels[10, 10], ' ', C.Pixels[70, 10], ' ', C.Pixels[128, 45]);
end;

procedure Button1Click(Sender: TObject);
begin
  PaintingForm.ModalResult := 1;
end;

begin
  Told := False;
end.
