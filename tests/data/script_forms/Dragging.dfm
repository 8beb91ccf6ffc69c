object DraggingForm: TDraggingForm
  Caption = 'Dragging events'
  ClientWidth = 320
  ClientHeight = 220
  object ListBox1: TXPListBox
    Left = 8
    Top = 8
    Width = 140
    Height = 100
    DragMode = dmAutomatic
    Items.Strings = (
      'Debug'
      'Release'
      'Profile')
    OnStartDrag = ListBox1StartDrag
    OnEndDrag = ListBox1EndDrag
  end
  object ListBox2: TXPListBox
    Left = 170
    Top = 8
    Width = 140
    Height = 100
    OnDragOver = ListBox2DragOver
    OnDragDrop = ListBox2DragDrop
  end
  object Label1: TLabel
    Left = 8
    Top = 120
    Width = 300
    Height = 17
    Caption = 'Nothing dropped yet'
  end
  object Button1: TXPBitBtn
    Left = 235
    Top = 185
    Width = 75
    Height = 25
    Caption = 'OK'
    ModalResult = 1
  end
end
