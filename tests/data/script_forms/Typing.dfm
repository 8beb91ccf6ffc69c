object TypingForm: TTypingForm
  Caption = 'Typing events'
  ClientWidth = 300
  ClientHeight = 200
  OnShow = FormShow
  OnClose = FormClose
  object Edit1: TXPEdit
    Left = 8
    Top = 8
    Width = 200
    Height = 21
    OnChange = Edit1Change
    OnEnter = Edit1Enter
    OnKeyPress = Edit1KeyPress
  end
  object ListBox1: TXPListBox
    Left = 8
    Top = 40
    Width = 200
    Height = 80
    Items.Strings = (
      'Debug'
      'Release'
      'Profile')
    OnClick = ListBox1Click
    OnMouseDown = ListBox1MouseDown
  end
  object Label1: TLabel
    Left = 8
    Top = 130
    Width = 284
    Height = 17
    Caption = 'Nothing typed yet'
  end
  object Button1: TXPBitBtn
    Left = 215
    Top = 165
    Width = 75
    Height = 25
    Caption = 'OK'
    ModalResult = 1
    OnClick = Button1Click
  end
end
