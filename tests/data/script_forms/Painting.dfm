object PaintingForm: TPaintingForm
  Caption = 'Painted cells'
  ClientWidth = 280
  ClientHeight = 120
  object Cells: TXPExtPanel
    Left = 10
    Top = 10
    Width = 260
    Height = 60
    OnPaint = CellsPaint
  end
  object Button1: TXPBitBtn
    Left = 195
    Top = 85
    Width = 75
    Height = 25
    Caption = 'OK'
    OnClick = Button1Click
  end
end
