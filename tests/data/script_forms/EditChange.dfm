object Form1: TForm1
  Caption = 'Change'
  ClientWidth = 200
  ClientHeight = 40
  object Edit1: TXPEdit
    Left = 8
    Top = 8
    Width = 184
    Height = 21
    Text = 'abc'
    OnChange = Edit1Change
  end
end
