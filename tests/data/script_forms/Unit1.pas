var Created: Integer;

procedure Form1Create(Sender: Variant);
begin
  Created := Created + 1;
end;

procedure Button1Click(Sender: Variant);
begin
  Edit1.Text := 'clicked ' + Button1.Caption;
end;

function CreatedCount: Integer;
begin
  Result := Created;
end;

function ButtonCaption: String;
begin
  Result := Button1.Caption;
end;

begin
end.
