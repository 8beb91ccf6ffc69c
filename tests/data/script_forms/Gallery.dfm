object GalleryForm: TGalleryForm
  Caption = 'Every control'
  ClientWidth = 550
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
    BorderStyle = bsSingle
    LookAndFeel = lfUltraFlat
    BorderColor = clNavy
    ShowRoot = True
    Columns = <
      item
        Caption = 'Device'
        Width = 200
      end
      item
        Caption = 'Family'
        Kind = tckPick
        Items.Strings = (
          'Cortex-M'
          'RISC-V')
      end>
    Nodes = (
      ('STM32F4' 'Cortex-M')
      ('GD32VF103' 'RISC-V'))
  end
  object Inspector1: TInspector
    Left = 360
    Top = 10
    Width = 180
    Height = 120
    Rows = <
      item
        Caption = 'Build'
        Kind = irkCategory
      end
      item
        Caption = 'Optimise'
        Kind = irkPick
        Value = '-O2'
        Items.Strings = (
          '-O0'
          '-O2')
      end
      item
        Caption = 'Warnings'
        Kind = irkCheck
        Value = 'True'
      end>
  end
  object FileNameEdit1: TXPFileNameEdit
    Left = 360
    Top = 140
    Width = 180
    Text = 'main.c'
  end
  object DirectoryEdit1: TXPDirectoryEdit
    Left = 360
    Top = 170
    Width = 180
    Text = 'src'
  end
  object ButtonEdit1: TXPButtonEdit
    Left = 360
    Top = 200
    Width = 140
    Text = 'Device'
  end
  object UpDown1: TXPUpDown
    Left = 508
    Top = 200
  end
  object GridCombo1: TXPDXCombobox
    Left = 360
    Top = 230
    Width = 180
    Text = 'grid combo'
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 250
  end
end
