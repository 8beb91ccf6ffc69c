// A form with the three edits that browse, the two for files with a list of file types: names typed into
// their dialogs, and the list shown.
begin
end.
