{ A list's item dragged by a person onto the other list: each event says what it saw. }

procedure ListBox1StartDrag(Sender: TObject; var DragObject: TDragObject);
begin
  Writeln('start ' + ListBox1.Items[ListBox1.ItemIndex]);
end;

{ Only the first list's items are taken; entering says where. }
procedure ListBox2DragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
begin
  Accept := Source.Name = 'ListBox1';
  if State = dsDragEnter then
    Writeln('over ' + IntToStr(X) + ' ' + IntToStr(Y));
end;

procedure ListBox2DragDrop(Sender, Source: TObject; X, Y: Integer);
begin
  ListBox2.Items.Add(ListBox1.Items[ListBox1.ItemIndex]);
  Label1.Caption := 'Dropped ' + ListBox1.Items[ListBox1.ItemIndex];
  Writeln('dropped at ' + IntToStr(X) + ' ' + IntToStr(Y));
end;

procedure ListBox1EndDrag(Sender, Target: TObject; X, Y: Integer);
begin
  Writeln('end ' + Target.Name + ' ' + IntToStr(X) + ' ' + IntToStr(Y));
end;

begin
end.
