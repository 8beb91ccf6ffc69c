// A form with one of each control and OK and Cancel, for random clicks and keys.
var Presses: Integer;

procedure Button1Click(Sender: Variant);
begin
  Presses := Presses + 1;
  Edit1.Text := 'pressed ' + IntToStr(Presses);
end;

begin
end.
