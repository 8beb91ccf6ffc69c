var Changes: Integer;
var Seen: String;

procedure Edit1Change(Sender: TObject);
begin
  Changes := Changes + 1;
  Seen := Edit1.Text;
end;

function ChangeCount: Integer;
begin
  Result := Changes;
end;

function SeenText: String;
begin
  Result := Seen;
end;

procedure SetFromScript;
begin
  Edit1.Text := 'set';
end;

begin
end.
