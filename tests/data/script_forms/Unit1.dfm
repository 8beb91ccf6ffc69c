object Form1: TForm1
  Left = 200
  Top = 120
  Caption = 'Script form'
  ClientWidth = 320
  ClientHeight = 220
  OnCreate = Form1Create
  object Button1: TXPBitBtn
    Left = 16
    Top = 16
    Width = 90
    Height = 25
    Caption = 'Press'
    OnClick = Button1Click
  end
  object Edit1: TXPEdit
    Left = 120
    Top = 18
    Width = 184
    Height = 21
    Text = 'untouched'
  end
  object CheckBox1: TXPCheckBox
    Left = 16
    Top = 52
    Width = 150
    Height = 17
    Caption = 'Keep settings'
    Checked = True
  end
  object PageControl1: TWinXPPageControl
    Left = 16
    Top = 80
    Width = 288
    Height = 124
    ActivePage = TabSheet2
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
      Caption = 'Advanced'
      object Label2: TLabel
        Left = 8
        Top = 8
        Width = 200
        Height = 17
        Caption = 'Second page'
      end
    end
  end
end
