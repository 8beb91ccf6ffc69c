object ShortPathForm: TShortPathForm
  Caption = 'Short path'
  ClientWidth = 280
  ClientHeight = 120
  object Path: TXPExtPanel
    Left = 10
    Top = 10
    Width = 260
    Height = 60
    OnPaint = PathPaint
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
