{ A type declaration without a name: the tokenizer's own error, with its place. }
type = class end;
begin
end.
