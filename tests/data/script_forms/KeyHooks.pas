var Blocked: Boolean;

{ While the form previews keys: Delete and Down never reach a control. }
procedure FormKeyDown(Sender: TObject; var Key: Word; Shift: TShiftState);
begin
  if (Key = 46) or (Key = 40) then Key := 0;
end;

procedure Edit1KeyPress(Sender: TObject; var Key: Char);
begin
  if Key = Ord('z') then
    Key := 'Z'
  else if (Key >= Ord('a')) and (Key <= Ord('y')) then
    Key := Key - 32
  else if (Key >= Ord('0')) and (Key <= Ord('9')) then
    Key := 0;
end;

procedure ListBox1KeyDown(Sender: TObject; var Key: Word; Shift: TShiftState);
begin
  if Blocked and (Key = 40) then Key := 0;
end;

procedure BlockDown;
begin
  Blocked := True;
end;

procedure PreviewKeys;
begin
  Form1.KeyPreview := True;
end;

procedure StopPreview;
begin
  Form1.KeyPreview := False;
end;

begin
end.
