object GalleryForm: TGalleryForm
  Caption = 'Every control'
  ClientWidth = 360
  ClientHeight = 260
  object Label1: TLabel
    Left = 12
    Top = 10
    Width = 160
    Height = 17
    Caption = 'Controls from a form file'
  end
  object ListBox1: TXPListBox
    Left = 12
    Top = 34
    Width = 150
    Height = 80
    Items.Strings = (
      'alpha'
      'beta'
      'gamma')
    ItemIndex = 1
  end
  object ComboBox1: TXPComboBox
    Left = 180
    Top = 34
    Width = 168
    Height = 21
    Items.Strings = (
      'Debug'
      'Release')
    ItemIndex = 1
  end
  object ProgressBar1: TXPProgressBar
    Left = 180
    Top = 66
    Width = 168
    Height = 18
    Max = 200
    Position = 50
  end
  object ScrollBar1: TXPScrollBar
    Left = 180
    Top = 96
    Width = 168
    Height = 17
    Max = 10
    Position = 7
  end
  object ExtPanel1: TXPExtPanel
    Left = 12
    Top = 124
    Width = 336
    Height = 60
    BorderWidth = 2
    object Panel1: TPanel
      Left = 8
      Top = 8
      Width = 120
      Height = 40
    end
  end
  object TreeList1: TXPTreeList
    Left = 12
    Top = 192
    Width = 336
    Height = 60
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 250
  end
end
