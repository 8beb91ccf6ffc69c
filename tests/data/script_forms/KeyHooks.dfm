object Form1: TForm1
  Caption = 'Keys'
  ClientWidth = 300
  ClientHeight = 140
  OnKeyDown = FormKeyDown
  object Edit1: TXPEdit
    Left = 8
    Top = 8
    Width = 150
    OnKeyPress = Edit1KeyPress
  end
  object ListBox1: TXPListBox
    Left = 8
    Top = 40
    Width = 150
    Height = 80
    Items.Strings = (
      'one'
      'two'
      'three')
    OnKeyDown = ListBox1KeyDown
  end
end
