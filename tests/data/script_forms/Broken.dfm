object Form1: TForm1
  Caption = 'Broken'
  object Button1: TXPBitBtn
    Caption = 'Ok'
  end
  object Gauge1: TNoSuchGauge
  end
end
