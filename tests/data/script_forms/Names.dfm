object NamesForm: TNamesForm
  Caption = 'Name files and folders'
  ClientWidth = 380
  ClientHeight = 150
  object OpenEdit: TXPFileNameEdit
    Left = 12
    Top = 12
    Width = 356
    Title = 'Open a file'
    Filter = 'C sources (*.c)|*.c|All files|*'
  end
  object SaveEdit: TXPFileNameEdit
    Left = 12
    Top = 44
    Width = 356
    Title = 'Save as'
    Filter = 'C sources (*.c)|*.c|All files|*'
    UseSaveDialog = True
  end
  object FolderEdit: TXPDirectoryEdit
    Left = 12
    Top = 76
    Width = 356
    DialogText = 'Pick a folder'
  end
  object ButtonOK: TXPBitBtn
    Left = 196
    Top = 114
    Width = 80
    Height = 25
    Caption = 'OK'
    ModalResult = 1
  end
  object ButtonCancel: TXPBitBtn
    Left = 288
    Top = 114
    Width = 80
    Height = 25
    Caption = 'Cancel'
    ModalResult = 2
  end
end
