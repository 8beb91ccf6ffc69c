object Form1: TForm1
  object B: TXPBitBtn
    Caption = 'B'
  end
end
