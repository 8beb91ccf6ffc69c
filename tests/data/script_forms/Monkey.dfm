object MonkeyForm: TMonkeyForm
  Caption = 'Every control at once'
  ClientWidth = 380
  ClientHeight = 300
  object Button1: TXPBitBtn
    Left = 12
    Top = 12
    Width = 90
    Height = 25
    Caption = '&Press'
    OnClick = Button1Click
  end
  object Edit1: TXPEdit
    Left = 112
    Top = 14
    Width = 256
    Height = 21
    Text = 'type here'
  end
  object CheckBox1: TXPCheckBox
    Left = 12
    Top = 46
    Width = 160
    Height = 17
    Caption = 'Keep settings'
    Checked = True
  end
  object ComboBox1: TXPComboBox
    Left = 200
    Top = 44
    Width = 168
    Height = 21
    Items.Strings = (
      'Debug'
      'Release'
      'Size')
    ItemIndex = 0
  end
  object ListBox1: TXPListBox
    Left = 12
    Top = 74
    Width = 170
    Height = 90
    Items.Strings = (
      'alpha'
      'beta'
      'gamma'
      'delta')
    ItemIndex = 1
  end
  object ScrollBar1: TXPScrollBar
    Left = 200
    Top = 74
    Width = 168
    Height = 17
    Max = 10
    Position = 3
  end
  object PageControl1: TWinXPPageControl
    Left = 12
    Top = 172
    Width = 356
    Height = 80
    object TabSheet1: TWinXPTabSheet
      Caption = 'General'
      object Label1: TLabel
        Left = 8
        Top = 8
        Width = 200
        Height = 17
        Caption = 'First page'
      end
    end
    object TabSheet2: TWinXPTabSheet
      Caption = 'More'
      object Edit2: TXPEdit
        Left = 8
        Top = 8
        Width = 200
        Height = 21
        Text = 'second page'
      end
    end
  end
  object ButtonOK: TXPBitBtn
    Left = 196
    Top = 264
    Width = 80
    Height = 25
    Caption = 'OK'
    ModalResult = 1
    Default = True
  end
  object ButtonCancel: TXPBitBtn
    Left = 288
    Top = 264
    Width = 80
    Height = 25
    Caption = 'Cancel'
    ModalResult = 2
    Cancel = True
  end
end
