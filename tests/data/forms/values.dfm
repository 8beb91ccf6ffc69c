object Form1: TForm1
  Left = 10
  Caption = 'It''s'#13'ok'
  Tag = -2
  Ratio = 1.5
  Hint = 'a' +
    'b'
  Color = clBtnFace
  Font.Style = [fsBold, fsItalic]
  Items.Strings = (
    'one'
    'two')
  Columns = <
    item
      Width = 300
    end
    item
    end>
  Data = {
    0A0bFF}
  Enabled = False
  object Button1: TButton
    OnClick = Button1Click
  end
end
