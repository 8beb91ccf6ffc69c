object PathsForm: TPathsForm
  Caption = 'Short paths'
  ClientWidth = 280
  ClientHeight = 80
  object Paths: TXPExtPanel
    Left = 10
    Top = 10
    Width = 260
    Height = 60
    OnPaint = PathsPaint
  end
end
