object CellsForm: TCellsForm
  Caption = 'Painted cells'
  ClientWidth = 280
  ClientHeight = 80
  object Cells: TXPExtPanel
    Left = 10
    Top = 10
    Width = 260
    Height = 60
    OnPaint = CellsPaint
  end
end
