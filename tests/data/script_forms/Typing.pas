{ A form typed at and clicked by a person: each event says what it saw. }

procedure FormShow(Sender: TObject);
begin
  Writeln('shown');
end;

procedure FormClose(Sender: TObject; var Action: TCloseAction);
begin
  Writeln('closed ' + IntToStr(Action));
end;

procedure Edit1Enter(Sender: TObject);
begin
  Writeln('entered ' + Sender.Name);
end;

{ Letters typed become capitals. }
procedure Edit1KeyPress(Sender: TObject; var Key: Char);
begin
  if (Key >= Ord('a')) and (Key <= Ord('z')) then
    Key := Key - 32;
  Writeln('key ' + Chr(Key));
end;

procedure Edit1Change(Sender: TObject);
begin
  Label1.Caption := 'Typed ' + Edit1.Text;
  Writeln('changed ' + Edit1.Text);
end;

procedure ListBox1MouseDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);
begin
  Writeln('mouse down ' + IntToStr(Button) + ' ' + IntToStr(Shift));
end;

procedure ListBox1Click(Sender: TObject);
begin
  Label1.Caption := Label1.Caption + ', chose ' + ListBox1.Items[ListBox1.ItemIndex];
  Writeln('chose ' + ListBox1.Items[ListBox1.ItemIndex]);
end;

procedure Button1Click(Sender: TObject);
begin
  Writeln('ok clicked');
end;

begin
end.
