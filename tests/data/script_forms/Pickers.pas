// A form with the three edits that browse: for a file to open, a file to save and a folder.
begin
end.
