// The schematic editor's hit-test answers by name, each with its cursor: size-all, I-beam, multi-drag, the
// two diagonals, north-south and west-east, and the default for no action; the sheet styles' numbers.
begin
  Writeln(HitTestResultToCursor(eHitTest_Move), ' ', HitTestResultToCursor(eHitTest_Resize_Any), ' ',
    HitTestResultToCursor(eHitTest_InPlaceEdit), ' ', HitTestResultToCursor(eHitTest_CopyPaste));
  Writeln(HitTestResultToCursor(eHitTest_Resize_CornerTopLeft), ' ', HitTestResultToCursor(eHitTest_Resize_SE_NW), ' ',
    HitTestResultToCursor(eHitTest_Resize_StartAngle), ' ', HitTestResultToCursor(eHitTest_Resize_SW_NE));
  Writeln(HitTestResultToCursor(eHitTest_Resize_SecondaryRadius), ' ', HitTestResultToCursor(eHitTest_Resize_HarnessConnectorPrimaryLeft), ' ',
    HitTestResultToCursor(eHitTest_Resize_Radius), ' ', HitTestResultToCursor(eHitTest_Resize_HarnessConnectorPrimaryBottom), ' ',
    HitTestResultToCursor(eHitTest_NoAction));
  Writeln(eSheetA4, ' ', eSheetA);
end.
