{ What scripts reach of the controls the form file filled: a tree list's columns and nodes, an inspector's
  rows, an edit's text. }
function Report: String;
begin
  Result := TreeList1.Columns[0].Caption + ',' + TreeList1.Columns.Items[1].Caption + ' ' +
    Chr(48 + TreeList1.Nodes.Count) + ' ' + Inspector1.Rows[1].Caption + ' ' + FileNameEdit1.Text;
end;

begin
end.
