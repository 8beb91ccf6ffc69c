// The cell painters and a gradient on a panel's canvas in its paint handler, each checked at a pixel; the
// first paint ends the form's run. Colours: white $FFFFFF, red $0000FF, lime $00FF00, blue $FF0000, navy
// $800000, black 0.
var
  Painted;

procedure CellsPaint(Sender: TObject);
var
  C;
begin
  C := Cells.Canvas;
  DrawClearCell(C, Rect(0, 0, 260, 60), $FFFFFF);
  DrawClearCell(C, Rect(0, 0, 40, 20), $0000FF);
  // a square as high as the cell, centred: x from 70 - 10 to 70 + 10
  DrawColor(C, Rect(40, 0, 100, 20), $00FF00);
  // lines at 45 degrees from the left edge's bottom and every 8 pixels along the bottom edge
  DrawDisableCell(C, Rect(0, 20, 40, 40), $FF0000);
  // 256 bands of one pixel: band x is grey x
  DrawHorizontalGradient(C.Handle, Rect(0, 40, 256, 50), 0, $FFFFFF);
  // centred (taCenter)
  DrawString(C, Rect(100, 0, 200, 20), $800000, 'cell', 2);
  if Painted then Exit;
  Painted := True;
  Writeln('clear cell ', C.Pixels[10, 10] = $0000FF, ' ', C.Pixels[40, 10] = $0000FF);
  Writeln('colour square ', C.Pixels[59, 10] = $FFFFFF, ' ', C.Pixels[60, 10] = $00FF00, ' ',
    C.Pixels[79, 19] = $00FF00, ' ', C.Pixels[80, 10] = $FFFFFF);
  Writeln('disabled cell ', C.Pixels[0, 39] = $FF0000, ' ', C.Pixels[1, 38] = $FF0000, ' ', C.Pixels[8, 39] = $FF0000,
    ' ', C.Pixels[4, 39] = $FFFFFF, ' ', C.Pixels[3, 20] = $FF0000);
  Writeln('gradient ', C.Pixels[0, 45], ' ', C.Pixels[128, 45], ' ', C.Pixels[255, 45], ' ', C.Pixels[256, 45] = $FFFFFF);
  Writeln('outside ', C.Pixels[260, 0], ' ', C.Pixels[0, -1]);
  CellsForm.ModalResult := 1;
end;

begin
  Painted := False;
end.
